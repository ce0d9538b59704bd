// 修改底数 through its real widgets: the corrected reading, the bill made again by the
// formula, the prepaid balance used once, the open bill and the receipts of the plan.
#include "tests/support/planfixture.h"
#include "tests/support/testsupport.h"

#include "runtime/billing/billformula.h"

#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kPlan = QStringLiteral("2017N03_2017N05");
const QString kTable = QStringLiteral("CB_2017N03_2017N05_A");
const QString kOtherPlan = QStringLiteral("2017N06_2017N08");

// Every row reads 100 to 120, price 2.50, base 10, 容量水费 5.00, 水资源费 3.00.
struct Correction
{
    const char *meter;
    const char *mode;      // 收费模式, "" for none
    const char *arrears;   // 上期欠费
    const char *balance;   // E_预存水费, "" for none
    bool previous;         // 修改上期, else 修改本期
    int value;
    // 抄表水量|抄表水费|本期金额|扣除预存|开票金额|预存余额|累积欠费|收费方式
    const char *row;
    const char *open;      // 收费与否|票据状态|收费人员 of the open bill
    const char *deposit;   // E_预存水费 afterwards, "" for no row
    const char *receipt;   // 收款金额 of the prepaid receipt, "" for none
};

const Correction kCorrections[] = {
    {"B1", "(基数+用水量)*用水单价", "1.20", "", false, 130,
     "30|75|109.2|0|109|0|0.2|现金", "未收|待出票|", "", ""},
    {"B2", "基数*用水单价", "1.20", "", false, 130, "30|75|34.2|0|34|0|0.2|现金",
     "未收|待出票|", "", ""},
    {"B3", "用水量*用水单价", "17.50", "", false, 130, "30|75|100.5|0|101|0|-0.5|现金",
     "未收|待出票|", "", ""},
    {"B4", "(基数+用水量)*用水单价", "1.20", "150", false, 130,
     "30|75|109.2|109|0|41|0.2|预存", "已收|待打印|预收", "41", "109"},
    {"B5", "(基数+用水量)*用水单价", "1.20", "50", false, 130,
     "30|75|109.2|50|59|0|0.2|现金", "未收|待出票|", "", "50"},
    {"B6", "(基数+用水量)*用水单价", "1.20", "50.50", false, 130,
     "30|75|109.2|50|59|0.5|0.2|现金", "未收|待出票|", "0.5", "50"},
    // The row never billed holds no balance: the meter's own is used, not wiped.
    {"B7", "(基数+用水量)*用水单价", "1.20", "20", false, 130,
     "30|75|109.2|20|89|0|0.2|现金", "未收|待出票|", "", "20"},
    {"B8", "(基数+用水量)*用水单价", "1.20", "", true, 120, "0|0|34.2|0|34|0|0.2|现金",
     "未收|待出票|", "", ""},
    {"B9", "", "1.20", "", false, 130, "30|75|12.34|0|12|0|0.34|现金", "未收|待出票|", "", ""},
};

class BaseeditTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        db::Connection &c = m_database.checker();
        addCategories(c, {{u"居民"_qs, u"2.5"_qs, u"0"_qs, u"3"_qs}});
        addMasters(c, {{u"北区"_qs, u"B1"_qs, u"王工"_qs}});
        for (const Correction &row : kCorrections) {
            const QString meter = QString::fromUtf8(row.meter);
            addAccounts(c, {{u"U"_qs + meter, meter, u"北区"_qs, u"居民"_qs}});
        }
        ASSERT_TRUE(makePlan(c, kPlan, {u"北区"_qs}, 3, 5));
        ASSERT_TRUE(makePlan(c, kOtherPlan, {u"北区"_qs}, 6, 8));
        int order = 0;
        for (const Correction &row : kCorrections) {
            const QString meter = QString::fromUtf8(row.meter);
            const QString mode = QString::fromUtf8(row.mode);
            for (const QString &table : {kTable, u"CB_2017N06_2017N08_A"_qs}) {
                exec(c, u"update %1 set 收费模式=%2,最小需量=10,水费单价=2.50,上期示数=100,"
                        "本期示数=120,容量水费=5,水资源费=3,上期欠费=%3,本期金额=12.34,"
                        "本组序号=%4,用户姓名='户%5' where 水表编号='%5'"_qs
                            .arg(table, mode.isEmpty() ? u"null"_qs : u"'"_qs + mode + u"'"_qs,
                                 QString::fromUtf8(row.arrears), QString::number(++order),
                                 meter));
            }
            if (*row.balance) {
                exec(c, u"insert into E_预存水费 (用户编号,水表编号,预存金额) values "
                        "('U%1','%1',%2)"_qs.arg(meter, QString::fromUtf8(row.balance)));
            }
        }
        openModule(QStringLiteral("cwgl/baseedit.so"), QStringLiteral("BaseeditFrm"));
    }

    QString journal() { return u"SF_"_qs + QString::number(QDate::currentDate().year()); }
    void query(const QString &plan = kPlan)
    {
        control<QComboBox>("CmbBox_B")->setCurrentIndex(0);
        control<QComboBox>("CmbBox_C")->setCurrentText(plan);
        click("Bt_C");
    }
    void pick(const QString &meter)
    {
        auto *grid = control<QTableView>("SGrid_A");
        for (int row = 1; row < gridRowCount(grid); ++row) {
            if (cell(grid, 2, row) == meter) {
                clickRow("SGrid_A", row);
                return;
            }
        }
        ADD_FAILURE() << "no row for " << meter.toStdString();
    }
    void correct(const QString &meter, bool previous, int value)
    {
        query();
        pick(meter);
        control<QRadioButton>(previous ? "RadBox_A" : "RadBox_B")->setChecked(true);
        control("Edit_F")->setText(QString::number(value));
        click("Bt_B");
    }
    QString bill(const QString &meter, const QString &table = kTable)
    {
        return rows(m_database.checker(),
                    u"select 抄表水量,抄表水费,本期金额,扣除预存,开票金额,预存余额,累积欠费,收费方式 "
                    "from %1 where 水表编号='%2'"_qs.arg(table, meter))
            .value(0);
    }
    QStringList openBill(const QString &meter)
    {
        return rows(m_database.checker(),
                    u"select 收费与否,票据状态,收费人员,开票金额,收滞金额 from K_欠费用户 "
                    "where 水表编号='%1' and 抄表计划='%2'"_qs.arg(meter, kPlan));
    }
    QStringList deposit(const QString &meter)
    {
        return rows(m_database.checker(),
                    u"select 预存金额 from E_预存水费 where 水表编号='%1'"_qs.arg(meter));
    }
    QStringList receipts(const QString &meter)
    {
        return rows(m_database.checker(),
                    u"select 类型,收款金额,收费方式,收款交接 from %1 where 备注='%2' "
                    "order by 收款金额"_qs.arg(journal(), meter));
    }
    QStringList snapshot()
    {
        db::Connection &c = m_database.checker();
        return rows(c, u"select * from K_欠费用户 order by 水表编号"_qs)
               + rows(c, u"select * from E_预存水费 order by 水表编号"_qs)
               + rows(c, u"select * from %1 order by 水表编号"_qs.arg(kTable))
               + rows(c, u"select * from CB_2017N06_2017N08_A order by 水表编号"_qs);
    }
};

TEST_F(BaseeditTest, CorrectionBillsTheMeterAgainByTheFormula)
{
    EXPECT_EQ(m_host.describe(), u"修改底数"_qs);
    for (const Correction &row : kCorrections) {
        const QString meter = QString::fromUtf8(row.meter);
        SCOPED_TRACE(meter.toStdString());
        m_dialogs.clear();
        correct(meter, row.previous, row.value);
        EXPECT_EQ(m_dialogs.lastMessage(), u"底数修改成功，该户可以重新出票！"_qs);
        EXPECT_EQ(bill(meter), QString::fromUtf8(row.row));
        const QStringList parts = QString::fromUtf8(row.row).split(u'|');
        EXPECT_EQ(openBill(meter), (QStringList{QString::fromUtf8(row.open) + u'|' + parts[4]
                                                + u'|' + parts[2]}));
        const QString balance = QString::fromUtf8(row.deposit);
        EXPECT_EQ(deposit(meter), balance.isEmpty() ? QStringList{} : QStringList{balance});
        const QString paid = QString::fromUtf8(row.receipt);
        EXPECT_EQ(receipts(meter), paid.isEmpty()
                                       ? QStringList{}
                                       : QStringList{u"已收|%1|预存|未入账"_qs.arg(paid)});
        // The list shows the corrected meter alone; the entry is emptied.
        auto *grid = control<QTableView>("SGrid_A");
        EXPECT_EQ(gridRowCount(grid), 2);
        EXPECT_EQ(cell(grid, 2, 1), meter);
        EXPECT_TRUE(control("Edit_C")->text().isEmpty());
    }
    // Only the queried plan was billed.
    EXPECT_EQ(bill(u"B1"_qs, u"CB_2017N06_2017N08_A"_qs), u"0|0|12.34|0|0|0|0|现金"_qs);
}

TEST_F(BaseeditTest, SecondCorrectionUsesTheBalanceOnce)
{
    correct(u"B4"_qs, false, 130);
    correct(u"B4"_qs, false, 140);
    // 40 tons: 100.00 + 25.00 + 9.20 = 134.20 from 41 + the 109 given back.
    EXPECT_EQ(bill(u"B4"_qs), u"40|100|134.2|134|0|16|0.2|预存"_qs);
    EXPECT_EQ(deposit(u"B4"_qs), QStringList{u"16"_qs});
    EXPECT_EQ(receipts(u"B4"_qs),
              (QStringList{u"作废|109|预存|未入账"_qs, u"已收|134|预存|未入账"_qs}));
    EXPECT_EQ(openBill(u"B4"_qs).size(), 1);
}

TEST_F(BaseeditTest, CollectedMeterAsksAndNoChangesNothing)
{
    db::Connection &c = m_database.checker();
    correct(u"B1"_qs, false, 130);
    // Collected at the counter: the open bill gone, a counter receipt in the journal.
    exec(c, u"delete from K_欠费用户 where 水表编号='B1'"_qs);
    exec(c, u"update %1 set 收费与否='已收',收费方式='坐收',收费人员='张三' where 水表编号='B1'"_qs
                .arg(kTable));
    exec(c, u"insert into %1 (类型,用户编号,收费人,收费方式,结算方式,收费类型,收款金额,票据编号,"
            "收款时间,备注,收款交接) values ('已收','UB1','张三','坐收','现金','%2',109,8,"
            "'2017/06/01','B1','未入账')"_qs.arg(journal(), kPlan));
    const QStringList before = snapshot() + receipts(u"B1"_qs);
    m_dialogs.clear();
    m_dialogs.queueMessageAnswer(ui::IdNo);
    correct(u"B1"_qs, false, 140);
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_TRUE(m_dialogs.messages()[0].text.contains(u"票据编号8 收款金额109元"_qs));
    EXPECT_EQ(m_dialogs.messages()[0].flags & ui::MbYesNo, ui::MbYesNo);
    EXPECT_EQ(snapshot() + receipts(u"B1"_qs), before);

    m_dialogs.queueMessageAnswer(ui::IdYes);
    correct(u"B1"_qs, false, 140);
    EXPECT_EQ(receipts(u"B1"_qs), QStringList{u"作废|109|坐收|未入账"_qs});
    EXPECT_EQ(openBill(u"B1"_qs), QStringList{u"未收|待出票|张三|134|134.2"_qs});
    EXPECT_EQ(bill(u"B1"_qs), u"40|100|134.2|0|134|0|0.2|现金"_qs);
}

TEST_F(BaseeditTest, LastYearsReceiptIsAskedAboutAndVoidedAndOneCollectedMeanwhileIsNot)
{
    db::Connection &c = m_database.checker();
    const QString lastYear = u"SF_"_qs + QString::number(QDate::currentDate().year() - 1);
    exec(c, u"create table if not exists %1 like %2"_qs.arg(lastYear, journal()));
    correct(u"B1"_qs, false, 130);
    // Collected in December, in last year's journal.
    const auto collect = [&](const QString &into, int number) {
        exec(c, u"delete from K_欠费用户 where 水表编号='B1'"_qs);
        exec(c, u"update %1 set 收费与否='已收',收费方式='坐收',收费人员='张三' "
                "where 水表编号='B1'"_qs.arg(kTable));
        exec(c, u"insert into %1 (类型,用户编号,收费人,收费方式,结算方式,收费类型,收款金额,票据编号,"
                "收款时间,备注,收款交接) values ('已收','UB1','张三','坐收','现金','%2',109,%3,"
                "'2017/12/30','B1','未入账')"_qs.arg(into, kPlan).arg(number));
    };
    collect(lastYear, 8);
    const auto receiptsIn = [&](const QString &table) {
        return rows(c, u"select 类型,票据编号 from %1 where 备注='B1' order by 票据编号"_qs
                           .arg(table));
    };

    m_dialogs.clear();
    m_dialogs.queueMessageAnswer(ui::IdYes);
    correct(u"B1"_qs, false, 140);
    ASSERT_FALSE(m_dialogs.messages().isEmpty());
    EXPECT_TRUE(m_dialogs.messages()[0].text.contains(u"票据编号8 收款金额109元"_qs));
    EXPECT_EQ(receiptsIn(lastYear), QStringList{u"作废|8"_qs});
    EXPECT_EQ(openBill(u"B1"_qs), QStringList{u"未收|待出票|张三|134|134.2"_qs});

    // Collected again, and once more on another workstation while the question is open:
    // the correction is refused and both receipts stay collected.
    collect(lastYear, 9);
    m_dialogs.clear();
    m_dialogs.setMessageHook([&] { collect(journal(), 10); });
    m_dialogs.queueMessageAnswer(ui::IdYes);
    correct(u"B1"_qs, false, 150);
    EXPECT_EQ(m_dialogs.lastMessage(), billing::receiptsChangedMessage());
    EXPECT_EQ(receiptsIn(lastYear), (QStringList{u"作废|8"_qs, u"已收|9"_qs}));
    EXPECT_EQ(receiptsIn(journal()), QStringList{u"已收|10"_qs});
    EXPECT_EQ(bill(u"B1"_qs), u"40|100|134.2|0|134|0|0.2|坐收"_qs);
}

TEST_F(BaseeditTest, RefusalsWriteNothing)
{
    db::Connection &c = m_database.checker();
    const QStringList before = snapshot();
    correct(u"B1"_qs, true, 121);
    EXPECT_EQ(m_dialogs.lastMessage(), u"你修改的上期示数大于本期示数，请重新输入数据！"_qs);
    EXPECT_EQ(m_dialogs.messages().last().caption, u"警告"_qs);
    EXPECT_TRUE(control("Edit_F")->text().isEmpty());
    correct(u"B1"_qs, false, 99);
    EXPECT_EQ(m_dialogs.lastMessage(), u"你修改的本期示数小于上期示数，请重新输入数据！"_qs);
    correct(u"B1"_qs, false, 0);
    m_dialogs.clear();
    control("Edit_F")->setText(u"12.5"_qs);
    click("Bt_B");
    EXPECT_EQ(m_dialogs.lastMessage(), u"修改值必须是整数！"_qs);
    // Below the current reading, but no register reads below 0.
    correct(u"B1"_qs, true, -5);
    EXPECT_EQ(m_dialogs.lastMessage(), u"修改值不能是负数！"_qs);
    EXPECT_EQ(snapshot(), before);

    // A total below 0 cannot be collected: refused whole.
    exec(c, u"update %1 set 上期欠费=-200 where 水表编号='B2'"_qs.arg(kTable));
    const QStringList negative = snapshot();
    correct(u"B2"_qs, false, 130);
    EXPECT_EQ(m_dialogs.lastMessage(),
              u"修改后该户的本期金额为空或者小于0,不能重新出票,请检查示数！"_qs);
    EXPECT_EQ(snapshot(), negative);

    // The plan box changed after the query: the queried plan is corrected.
    query();
    pick(u"B1"_qs);
    control<QComboBox>("CmbBox_C")->setCurrentText(kOtherPlan);
    control("Edit_F")->setText(u"130"_qs);
    click("Bt_B");
    EXPECT_EQ(bill(u"B1"_qs), u"30|75|109.2|0|109|0|0.2|现金"_qs);
    EXPECT_EQ(bill(u"B1"_qs, u"CB_2017N06_2017N08_A"_qs), u"0|0|12.34|0|0|0|0|现金"_qs);

    // A plan submitted meanwhile is no longer corrected.
    query();
    exec(c, u"update J_抄表计划 set 计划状态='完成' where 计划名称='%1'"_qs.arg(kPlan));
    pick(u"B1"_qs);
    control("Edit_F")->setText(u"140"_qs);
    click("Bt_B");
    EXPECT_EQ(m_dialogs.lastMessage(),
              u"该抄表计划已经提交或者被删除,不能再出账单,请刷新后重试！"_qs);
    EXPECT_EQ(bill(u"B1"_qs), u"30|75|109.2|0|109|0|0.2|现金"_qs);
}

// The corrected reading is the register's as typed: never above the meter's 最大示数,
// never a number the books cannot hold, never another number than the one typed.
TEST_F(BaseeditTest, AReadingAboveTheRegisterOrNoWholeNumberIsRefused)
{
    exec(m_database.checker(), u"insert into E_水表信息 (水表编号,最大示数) values ('B1',999)"_qs);
    const QStringList before = snapshot();
    const struct
    {
        const char *typed;
        QString message; // empty: nothing happens, without a word
    } cases[] = {
        {"1000", u"水表示数不能大于该水表的最大示数999！"_qs},
        {"2147483648", u"修改值太大，不能大于2147483647！"_qs},
        {"12345678901234567", u"修改值太大，不能大于2147483647！"_qs},
        {"130.5", u"修改值必须是整数！"_qs},
        {"", QString()},
    };
    for (const bool previous : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (previous ? " (previous)" : " (current)"));
            query();
            pick(u"B1"_qs);
            control<QRadioButton>(previous ? "RadBox_A" : "RadBox_B")->setChecked(true);
            control("Edit_F")->setText(QString::fromLatin1(c.typed));
            m_dialogs.clear();
            click("Bt_B");
            // A previous reading above the register is above the current one too.
            const QString expected = previous && c.message.startsWith(u"水表示数")
                                         ? u"你修改的上期示数大于本期示数，请重新输入数据！"_qs
                                         : c.message;
            EXPECT_EQ(m_dialogs.messageTexts(),
                      expected.isEmpty() ? QStringList() : QStringList{expected});
            EXPECT_EQ(snapshot(), before) << "nothing stored";
        }
    }
    correct(u"B1"_qs, false, 999);
    EXPECT_EQ(m_dialogs.lastMessage(), u"底数修改成功，该户可以重新出票！"_qs);
    EXPECT_EQ(bill(u"B1"_qs).section(u'|', 0, 0), u"899"_qs) << "the register's largest reading";
}

} // namespace
