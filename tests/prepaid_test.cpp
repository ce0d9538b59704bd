// A prepaid balance belongs to its customer meter (用户编号 + 水表编号), also when the
// meter number comes back from a closed account and is fitted at another customer:
// the settlement, the correction of a reading and the prepayment reversal each take
// the balance of the bill's or the prepayment's own customer, and a swap carries a
// balance to the new meter of the same customer only. Driven through the real modules.
//
// The books: customer 100001 张三 held meter SB7 and 105.00 prepaid (prepayment YC0);
// the closure of the account is archived (销户; the balance row stays) and the meter
// has been calibrated back to stock. Twenty installation orders are on the books, so
// the next customer is 100021.

#include "tests/support/planfixture.h"
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"

#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace testsupport;

namespace {

const QString kPlan = QStringLiteral("2017N05_2017N05");
const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));

// How customer 100021 comes to hold meter SB7, with 183.00 prepaid.
enum class Arrival
{
    Installation, // 简化新装 on SB7, 预收费用 283 less the opening fee 100
    Swap,         // 简化新装 on SB8 (183 prepaid), then 故障换表 from SB8 to SB7
};

// What is done with SB7's bill of 46 t at 2.50 (115.00) in the next plan.
enum class Step
{
    Settle,              // 水费结算 of the plan
    Correct,             // 修改底数 of SB7's current reading to 46 t above the previous one
    SettleThenReverse,   // 水费结算, then 预收冲正 of 100001's prepayment YC0
};

struct Case
{
    const char *name; // of the test
    Arrival arrival;
    Step step;
    // 本期金额|扣除预存|开票金额|预存余额|收费与否 of SB7's bill row
    const char *bill;
    // 用户编号|水表编号|预存金额 of every balance row afterwards
    QStringList balances;
};

const Case kCases[] = {
    {"SettledAfterAnInstallation", Arrival::Installation, Step::Settle, "115|115|0|68|已收",
     {u"100001|SB7|105"_qs, u"100021|SB7|68"_qs}},
    {"CorrectedAfterAnInstallation", Arrival::Installation, Step::Correct,
     "115|115|0|68|已收", {u"100001|SB7|105"_qs, u"100021|SB7|68"_qs}},
    {"FormerPrepaymentReversedAfterTheSettlement", Arrival::Installation,
     Step::SettleThenReverse, "115|115|0|68|已收", {u"100001|SB7|0"_qs, u"100021|SB7|68"_qs}},
    {"SettledAfterASwapToTheNumber", Arrival::Swap, Step::Settle, "115|115|0|68|已收",
     {u"100001|SB7|105"_qs, u"100021|SB7|68"_qs}},
};

class PrepaidTest : public ModuleTest, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        db::Connection &c = m_database.checker();
        addCategories(c, {{u"居民"_qs, u"2.5"_qs, u"0"_qs, u"0"_qs}});
        addMasters(c, {{u"东区"_qs, u"东区1"_qs, u"王工"_qs}});
        AccountRow former(u"100001"_qs, u"SB7"_qs, u"东区"_qs, u"居民"_qs, u"销户"_qs, u"555"_qs);
        former.holder = u"张三"_qs;
        addAccounts(c, {former});
        db::Query query(&c);
        const QString journal = billing::ensureJournal(query);
        exec(c, u"insert into F_报装申请 (传票号,用户编号,传票状态) select concat('XZ-',100000+seq,"
                "'-1'),100000+seq,'已归档' from seq_1_to_20"_qs);
        exec(c, u"insert into E_水表信息 (水表编号,初始示数,水表状态) values ('SB7',5,'正品'),"
                "('SB8',0,'正品')"_qs);
        exec(c, u"insert into E_预存水费 (用户编号,水表编号,预存金额) values ('100001','SB7',105.00)"_qs);
        exec(c, u"insert into E_预存流水 (用户编号,水表编号,预存金额,预存日期,预存人员,预存标识,ID) "
                "values ('100001','SB7',105,%1,'收费员甲','YC0','1')"_qs.arg(quoted(kToday)));
        exec(c, u"insert into %1 (类型,用户编号,收款金额,收款时间,备注,收费方式) values "
                "('已收','100001',105,%2,'YC0','预存')"_qs.arg(journal, quoted(kToday)));
        exec(c, u"insert into B_操作用户 (序号,用户名) values (2,'收费员甲')"_qs);
        exec(c, u"update T_开户费用 set 开户费用=100"_qs);
    }

    // Opens library in a tab of its own, where a control named shown must come up; the
    // controls are then found on its page.
    void use(const QString &library, const QString &shown)
    {
        m_hosts.push_back(std::make_unique<ModuleHost>());
        ASSERT_TRUE(m_hosts.back()->load(library));
        m_page = m_hosts.back()->open(&m_database.connection(), u"admin"_qs);
        ASSERT_NE(widget<QWidget>(m_page, shown), nullptr);
    }
    void set(const char *name, const QString &text)
    {
        if (auto *box = control<QComboBox>(name))
            box->setEditText(text);
        else
            control(name)->setText(text);
        processEvents();
    }

    // 简化新装 of customer 100021 on meter with 预收费用 283 (opening fee 100).
    void install(const QString &meter)
    {
        use(u"xtsz/quickhookup.so"_qs, u"Edit_AA"_qs);
        ASSERT_EQ(control("Edit_AB")->text(), u"100021"_qs);
        for (const auto &[name, text] : std::initializer_list<std::pair<const char *, QString>>{
                 {"Edit_AC", u"王小二"_qs}, {"Edit_AD", u"王二"_qs}, {"Edit_AE", u"13800000000"_qs},
                 {"Edit_AF", u"东区3栋"_qs}, {"Edit_AG", u"DL001"_qs}, {"CmbBox_AA", u"居民"_qs},
                 {"CmbBox_AB", u"用水量*用水单价"_qs}, {"CmbBox_BAA", u"东区"_qs}, {"CmbBox_BAB", u"DN15"_qs},
                 {"CmbBox_BAC", u"同意"_qs}, {"CmbBox_BAD", u"admin"_qs}, {"Edit_CAE", u"0"_qs},
                 {"Edit_CAF", u"0"_qs}, {"Edit_CAG", u"283"_qs}, {"CmbBox_CAA", u"收费员甲"_qs},
                 {"CmbBox_DAA", meter}, {"CmbBox_DAB", u"admin"_qs}, {"CmbBox_EAA", u"admin"_qs}})
            set(name, text);
        click("Bt_AAA");
        ASSERT_EQ(m_dialogs.lastMessage(), u"客户信息已经成功保存！"_qs);
    }

    // 故障换表 of 100021's meter SB8 for SB7, archived from an order the earlier stages
    // left: nothing used between the account's reading and the removal.
    void swapToTheNumber()
    {
        exec(m_database.checker(),
             u"insert into F_故障营业 (用户编号,申请户主,坏表编号,坏表底数,坏表示数,已用水量,新表编号,"
             "新表底数,传票状态) values ('100021','王小二','SB8',0,0,0,'SB7',5,'归档')"_qs);
        exec(m_database.checker(), u"update E_水表信息 set 水表状态='领用' where 水表编号='SB7'"_qs);
        use(u"ywgl/faultdesk.so"_qs, u"GzglFrm"_qs);
        showIn(control<QWidget>("Sheet_E"));
        clickRow("SGrid_E", 1);
        set("Edit_EAC", u"换表"_qs);
        m_dialogs.queueMessageAnswer(ui::IdNo); // no sheet
        click("bsSkinButton1");
        ASSERT_EQ(m_dialogs.lastMessage(), u"用户王小二故障已经成功排除！"_qs);
    }

    // The next plan over 东区, its bill rows as the reading entry leaves them: SB7 read
    // 46 t above its previous reading, unless the correction is to enter it.
    void makeTheNextPlan(bool read)
    {
        ASSERT_TRUE(makePlan(m_database.checker(), kPlan, {u"东区"_qs}, 5, 5));
        ASSERT_EQ(rows(m_database.checker(), u"select 用户编号,水表编号,上期示数 from %1"_qs
                                                 .arg(billTable())),
                  QStringList{u"100021|SB7|5"_qs})
            << "the closed account is in no plan";
        if (read) {
            exec(m_database.checker(),
                 u"update %1 set 本期示数=51,抄表水量=46,抄表水费=115"_qs.arg(billTable()));
        }
        exec(m_database.checker(),
             u"update J_抄表计划 set 加锁总表='东区&' where 计划名称='%1'"_qs.arg(kPlan));
    }
    QString billTable() const { return u"CB_%1_A"_qs.arg(kPlan); }

    void settle()
    {
        use(u"cwgl/billsettle.so"_qs, u"BillsettleFrm"_qs);
        control<QComboBox>("CmbBox_A")->setCurrentText(kPlan);
        m_dialogs.queueMessageAnswer(ui::IdYes);
        click("Bt_A");
        ASSERT_EQ(m_dialogs.lastMessage(), u"抄表计划[%1]水费结算成功！"_qs.arg(kPlan));
    }
    void correct()
    {
        use(u"cwgl/baseedit.so"_qs, u"BaseeditFrm"_qs);
        control<QComboBox>("CmbBox_B")->setCurrentIndex(0);
        control<QComboBox>("CmbBox_C")->setCurrentText(kPlan);
        click("Bt_C");
        ASSERT_EQ(cell(control<QTableView>("SGrid_A"), 2, 1), u"SB7"_qs);
        clickRow("SGrid_A", 1);
        control<QRadioButton>("RadBox_B")->setChecked(true);
        control("Edit_F")->setText(u"51"_qs);
        click("Bt_B");
        ASSERT_EQ(m_dialogs.lastMessage(), u"底数修改成功，该户可以重新出票！"_qs);
    }
    void reverseTheFormerPrepayment()
    {
        use(u"cwgl/depositreverse.so"_qs, u"DepositreverseFrm"_qs);
        control("Et_Yhbh")->setText(u"100001"_qs);
        click("Bt_CxA");
        ASSERT_EQ(cell(control<QTableView>("SGrid_A"), 6, 1), u"YC0"_qs);
        clickRow("SGrid_A", 1);
        click("Bt_Cz");
        ASSERT_EQ(m_dialogs.lastMessage(), u"预存数据已经成功进行冲正！"_qs);
    }

    QStringList balances()
    {
        return rows(m_database.checker(), u"select 用户编号,水表编号,预存金额 from E_预存水费 "
                                          "order by 用户编号,水表编号"_qs);
    }

    std::vector<std::unique_ptr<ModuleHost>> m_hosts;
};

TEST_P(PrepaidTest, TheBalanceOfTheBillsOwnCustomerPaysIt)
{
    const Case &c = GetParam();
    if (c.arrival == Arrival::Installation) {
        install(u"SB7"_qs);
    } else {
        install(u"SB8"_qs);
        swapToTheNumber();
    }
    EXPECT_EQ(balances(), (QStringList{u"100001|SB7|105"_qs, u"100021|SB7|183"_qs}));
    makeTheNextPlan(c.step != Step::Correct);
    if (c.step == Step::Correct)
        correct();
    else
        settle();
    if (c.step == Step::SettleThenReverse)
        reverseTheFormerPrepayment();

    db::Connection &books = m_database.checker();
    EXPECT_EQ(rows(books, u"select 本期金额,扣除预存,开票金额,预存余额,收费与否 from %1"_qs
                              .arg(billTable())),
              QStringList{QString::fromUtf8(c.bill)});
    EXPECT_EQ(balances(), c.balances);
    // The open bill and the prepaid receipt are the new customer's.
    EXPECT_EQ(rows(books, u"select 用户编号,水表编号,扣除预存,预存余额,收费与否 from K_欠费用户"_qs),
              QStringList{u"100021|SB7|115|68|已收"_qs});
    EXPECT_EQ(rows(books, u"select 用户编号,收款金额,类型 from %1 where 收费类型=%2"_qs
                              .arg(YearTableName(), quoted(kPlan))),
              QStringList{u"100021|115|已收"_qs});
}

INSTANTIATE_TEST_SUITE_P(MeterNumberOfAClosedAccount, PrepaidTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
