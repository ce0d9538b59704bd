// The faulty-meter replacement: an order driven through its five stages and the swap
// its archive makes, the corrections, the refusals that keep accounts and meters
// right (a closed account on a reused meter number, a second workstation, a meter no
// longer issued), and the printed sheet after each stage.

#include "tests/support/planfixture.h"
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
const QString kMoved = QStringLiteral(
    "该传票已经不在列表所示的阶段（可能已被其他工作站处理），本次操作没有保存，列表已经刷新，请重新选择！");
const QString kMeterMoved =
    QStringLiteral("该水表的状态已经改变（可能已被其他工作站处理），请刷新列表后重新选择！");

class FaultdeskTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        db::Connection &db = m_database.connection();
        addCategories(db, {{QStringLiteral("居民"), QStringLiteral("2.5"), QStringLiteral("0"),
                            QStringLiteral("0")}});
        addMasters(db, {{QStringLiteral("东区"), QStringLiteral("东区1"), QStringLiteral("王")}});
        AccountRow current(QStringLiteral("100001"), QStringLiteral("M000"), QStringLiteral("东区"),
                           QStringLiteral("居民"), QStringLiteral("正常"), QStringLiteral("100"));
        current.holder = QStringLiteral("张三");
        current.order = QStringLiteral("1");
        // The meter number was used before by a customer whose account is closed.
        AccountRow former(QStringLiteral("100000"), QStringLiteral("M000"), QStringLiteral("东区"),
                          QStringLiteral("居民"), QStringLiteral("销户"), QStringLiteral("900"));
        former.holder = QStringLiteral("张三丰");
        former.extra = QStringLiteral("4");
        addAccounts(db, {current, former});
        for (const char *sql : {
                 "update H_用户信息 set 联系电话='13800000000',家庭住址='东区3栋' "
                 "where 用户编号='100001'",
                 "insert into B_操作用户 (序号, 用户名) values (2, '收费员甲')",
                 "insert into E_预存水费 (用户编号,水表编号,预存金额) values "
                 "('100001','M000',20),('100000','M000',55)",
                 "insert into E_水表信息 (水表编号, 初始示数, 水表状态) values ('M000',0,'在用'),"
                 "('N001',5,'正品'),('N002',7,'正品'),('M009',0,'在用')",
             })
            exec(db, QString::fromUtf8(sql));
        openModule(QStringLiteral("ywgl/faultdesk.so"), QStringLiteral("GzglFrm"));
    }

    db::MariaDbConnection &checker() { return m_database.checker(); }
    QStringList query(const QString &sql) { return rows(checker(), sql); }
    QString value(const QString &sql) { return scalar(checker(), sql); }

    void show(const char *page) { showIn(control<QWidget>(page)); }

    void set(const char *name, const QString &text)
    {
        if (auto *box = control<QComboBox>(name))
            box->setEditText(text);
        else
            control(name)->setText(text);
    }
    QString text(const char *name)
    {
        if (auto *box = control<QComboBox>(name))
            return box->currentText();
        return control(name)->text();
    }
    // Commits with the print question answered m_printAnswer (No unless a test
    // prints).
    void commit(const char *button)
    {
        m_dialogs.queueMessageAnswer(m_printAnswer);
        click(button);
    }
    int m_printAnswer = 7;

    QString stage() { return value(QStringLiteral("select 传票状态 from F_故障营业")); }
    QString orderId() { return value(QStringLiteral("select max(传票ID) from F_故障营业")); }
    QString meterState(const char *meter)
    {
        return value(QStringLiteral("select 水表状态 from E_水表信息 where 水表编号='%1'")
                         .arg(QString::fromLatin1(meter)));
    }

    void apply(const QString &holder = QStringLiteral("张三"))
    {
        show("Sheet_A");
        control<QComboBox>("CmbBox_AA")->setCurrentText(QStringLiteral("户主姓名"));
        set("Edit_AA", holder);
        click("Bt_AA");
        clickRow("SGrid_A", 1);
        set("Edit_AG", QStringLiteral("表芯卡死"));
        commit("Bt_AB");
    }
    void survey(const QString &reading = QStringLiteral("130"))
    {
        show("Sheet_BA");
        clickRow("SGrid_B", 1);
        set("Edit_BAC", reading);
        commit("Bt_BAB");
    }
    void pay(const QString &fee = QStringLiteral("50"))
    {
        show("Sheet_CA");
        clickRow("SGrid_C", 1);
        set("CmbBox_CAG", QStringLiteral("收费员甲"));
        set("Edit_CAE", fee);
        QTest::keyClick(control("Edit_CAE"), Qt::Key_Return);
        commit("Bt_CAB");
    }
    void construct(const QString &meter = QStringLiteral("N001"))
    {
        show("Sheet_DA");
        clickRow("SGrid_D", 1);
        set("CmbBox_DAA", meter);
        commit("Bt_DAB");
    }
    void archive(const QString &note = QStringLiteral("换表前用水30吨"))
    {
        show("Sheet_E");
        clickRow("SGrid_E", 1);
        set("Edit_EAC", note);
        commit("bsSkinButton1");
    }

    // An order waiting for its archive, written as the earlier stages leave it: the
    // broken meter read reading over the base, used the water between.
    void orderAtArchive(const QString &newMeter, int base = 100, int reading = 112, int used = 12)
    {
        exec(checker(),
             QStringLiteral("insert into F_故障营业 (用户编号,申请户主,坏表编号,坏表底数,坏表示数,"
                            "已用水量,新表编号,新表底数,传票状态) values ('100001','张三','M000',"
                            "%2,%3,%4,%1,5,'归档')")
                 .arg(newMeter.isEmpty() ? QStringLiteral("NULL") : quoted(newMeter))
                 .arg(base)
                 .arg(reading)
                 .arg(used));
        if (!newMeter.isEmpty())
            exec(checker(), QStringLiteral("update E_水表信息 set 水表状态='领用' where 水表编号=%1")
                                .arg(quoted(newMeter)));
    }

    QString account(const char *customer)
    {
        return value(QStringLiteral("select concat_ws('|',水表编号,水表示数,贴补水量,抄表状态,"
                                    "coalesce(贴补说明,'')) from G_抄表信息 where 用户编号='%1'")
                         .arg(QString::fromLatin1(customer)));
    }
    QStringList journal()
    {
        return query(QStringLiteral("select 类型,用户编号,户主姓名,收费人,结算方式,收费类型,收款金额,"
                                    "收款时间,收费方式,备注 from %1")
                         .arg(YearTableName()));
    }
};

TEST_F(FaultdeskTest, ABrokenMeterIsReplacedAndTheNextPlanReadsTheNewMeter)
{
    apply();
    EXPECT_EQ(query(QStringLiteral("select 用户编号,申请户主,坏表编号,联系电话,联系地址,申请理由,"
                                   "坏表底数,用水性质,传票状态 from F_故障营业")),
              QStringList({"100001|张三|M000|13800000000|东区3栋|表芯卡死|100|居民|勘查"}))
        << "the base and the category are the current customer's, not the closed account's";
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("你是否需要打印报勘察单？"));
    EXPECT_EQ(gridRowCount(control<QWidget>("SGrid_A")), 2) << "the search list is emptied";

    survey();
    EXPECT_EQ(query(QStringLiteral("select 坏表示数,已用水量,勘查人员,传票状态 from F_故障营业")),
              QStringList({"130|30|admin|缴费"}));

    show("Sheet_CA");
    clickRow("SGrid_C", 1);
    EXPECT_EQ(text("Edit_CAD") + u'/' + text("Edit_CAE") + u'/' + text("Edit_CAF"),
              QStringLiteral("30/0/0"))
        << "the total is money: it starts at the fee, not at the volume";
    pay();
    EXPECT_EQ(query(QStringLiteral("select 材料费用,合计费用,收款人员,传票状态 from F_故障营业")),
              QStringList({"50|50|收费员甲|施工"}));
    const QString id = orderId();
    EXPECT_EQ(journal(), QStringList({"已收|100001|张三|收费员甲|现金|故障|50|" + kToday
                                      + "|坐收|故障" + id}));

    show("Sheet_DA");
    clickRow("SGrid_D", 1);
    auto *stock = control<QComboBox>("CmbBox_DAA");
    ASSERT_EQ(stock->count(), 2);
    EXPECT_EQ(stock->itemText(0) + u',' + stock->itemText(1), QStringLiteral("N001,N002"));
    set("CmbBox_DAA", QStringLiteral("N002"));
    EXPECT_EQ(text("Edit_DAC"), QStringLiteral("7")) << "the chosen meter's starting reading";
    set("CmbBox_DAA", QStringLiteral("N001"));
    EXPECT_EQ(text("Edit_DAC"), QStringLiteral("5"));
    commit("Bt_DAB");
    EXPECT_EQ(query(QStringLiteral("select 新表编号,新表底数,施工人员,传票状态 from F_故障营业")),
              QStringList({"N001|5|admin|归档"}));
    EXPECT_EQ(meterState("N001"), QStringLiteral("领用"));

    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("用户张三故障已经成功排除！"));
    EXPECT_EQ(query(QStringLiteral("select 传票状态,归档备注 from F_故障营业")),
              QStringList({"已归档|换表前用水30吨"}));
    EXPECT_EQ(account("100001"), QStringLiteral("N001|5|30|正常|换表前用水30吨"));
    EXPECT_EQ(account("100000"), QStringLiteral("M000|900|4|销户|"))
        << "the former customer's closed account on the reused number is untouched";
    EXPECT_EQ(query(QStringLiteral("select 用户编号,水表编号,预存金额 from E_预存水费 order by 用户编号")),
              QStringList({"100000|M000|55", "100001|N001|20"}));
    EXPECT_EQ(query(QStringLiteral("select 水表编号,水表状态 from E_水表信息 order by 水表编号")),
              QStringList({"M000|待回", "M009|在用", "N001|在用", "N002|正品"}));
    EXPECT_EQ(query(QStringLiteral("select * from F_故障归档")),
              QStringList({"100001|M000|N001|5|30|换表前用水30吨"}));
    EXPECT_EQ(journal().size(), 1);

    // The next reading plan reads the new meter from its starting reading and bills the
    // volume the broken meter did not record.
    const std::optional<billing::Plan> plan =
        makePlan(checker(), QStringLiteral("2017N05_2017N05"), {QStringLiteral("东区")}, 5, 5);
    ASSERT_TRUE(plan);
    EXPECT_EQ(query(QStringLiteral("select 用户编号,水表编号,上期示数,贴补水量 from %1")
                        .arg(plan->billTable())),
              QStringList({"100001|N001|5|30"}));
}

TEST_F(FaultdeskTest, ThePrepaymentsGoWithTheBalanceToTheNewMeter)
{
    // A reversal takes a prepayment back from the balance of the prepayment's meter.
    exec(checker(), QStringLiteral("insert into E_预存流水 (用户编号,水表编号,预存金额,预存标识) values "
                                   "('100001','M000',20,'YC1'),('100000','M000',55,'YC0')"));
    apply();
    survey();
    pay();
    construct();
    archive();
    EXPECT_EQ(query(QStringLiteral("select 用户编号,水表编号,预存金额 from E_预存流水 order by 用户编号")),
              QStringList({"100000|M000|55", "100001|N001|20"}));
    EXPECT_EQ(query(QStringLiteral("select 用户编号,水表编号,预存金额 from E_预存水费 order by 用户编号")),
              QStringList({"100000|M000|55", "100001|N001|20"}));
}

// The new meter's number once stood on a closed account of the same customer, whose
// balance row stayed: the customer meter keeps one row, holding both.
TEST_F(FaultdeskTest, TheBalanceJoinsTheRowTheCustomerHoldsUnderTheNewNumber)
{
    exec(checker(), QStringLiteral("insert into E_预存水费 (用户编号,水表编号,预存金额) values "
                                   "('100001','N001',30.50)"));
    orderAtArchive(QStringLiteral("N001"));
    archive();
    ASSERT_EQ(m_dialogs.lastMessage(), QStringLiteral("用户张三故障已经成功排除！"));
    EXPECT_EQ(query(QStringLiteral("select 用户编号,水表编号,预存金额 from E_预存水费 order by 用户编号")),
              QStringList({"100000|M000|55", "100001|N001|50.5"}));
}

TEST_F(FaultdeskTest, CorrectionsRewriteTheirStageAndKeepTheOrderWhereItIs)
{
    apply();
    survey(QStringLiteral("120"));
    // The correction stores the volume too, never volume times price.
    show("Sheet_BB");
    clickRow("SGrid_B", 1);
    EXPECT_EQ(text("Edit_BBE") + u'/' + text("Edit_BBC"), QStringLiteral("100/120"));
    set("Edit_BBC", QStringLiteral("130"));
    click("Bt_BBA");
    EXPECT_EQ(query(QStringLiteral("select 坏表示数,已用水量,传票状态 from F_故障营业")),
              QStringList({"130|30|缴费"}));

    pay();
    const QString id = orderId();
    // Another order's row in the journal is no business of this correction.
    exec(checker(), QStringLiteral("insert into %1 (类型,收款金额,备注) values ('已收',9,'新装%2')")
                        .arg(YearTableName(), id));
    show("Sheet_CB");
    clickRow("SGrid_C", 1);
    EXPECT_EQ(text("Edit_CBD") + u'/' + text("Edit_CBE") + u'/' + text("Edit_CBF"),
              QStringLiteral("30/50/50"));
    set("Edit_CBE", QStringLiteral("80"));
    click("Bt_CBA");
    EXPECT_EQ(query(QStringLiteral("select 材料费用,合计费用,传票状态 from F_故障营业")),
              QStringList({"80|80|施工"}));
    EXPECT_EQ(query(QStringLiteral("select 收款金额,备注 from %1 order by 备注").arg(YearTableName())),
              QStringList({"80|故障" + id, "9|新装" + id}));

    construct();
    show("Sheet_DB");
    clickRow("SGrid_D", 1);
    EXPECT_EQ(text("CmbBox_DBA") + u'/' + text("Edit_DBC"), QStringLiteral("N001/5"));
    click("Bt_DBA");
    EXPECT_EQ(meterState("N001"), QStringLiteral("领用")) << "the same meter keeps its state";
    clickRow("SGrid_D", 1);
    set("CmbBox_DBA", QStringLiteral("N002"));
    set("Edit_DBC", QStringLiteral("7"));
    click("Bt_DBA");
    EXPECT_EQ(query(QStringLiteral("select 新表编号,新表底数,传票状态 from F_故障营业")),
              QStringList({"N002|7|归档"}));
    EXPECT_EQ(meterState("N001") + u'/' + meterState("N002"), QStringLiteral("正品/领用"));
}

TEST_F(FaultdeskTest, AnotherWorkstationNeitherArchivesTwiceNorOpensASecondOrder)
{
    // An order the former customer left open on the reused number blocks nothing.
    exec(checker(), QStringLiteral("insert into F_故障营业 (用户编号,坏表编号,传票状态) values "
                                   "('100000','M000','施工')"));
    apply();
    EXPECT_EQ(value(QStringLiteral("select count(*) from F_故障营业 where 用户编号='100001'")),
              QStringLiteral("1"));
    exec(checker(), QStringLiteral("delete from F_故障营业 where 用户编号='100000'"));
    // A second application for the same meter while the first order is open.
    apply();
    EXPECT_EQ(m_dialogs.lastMessage(),
              QStringLiteral("该水表已经有一张没有归档的故障传票，不能重复申请！"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from F_故障营业")), QStringLiteral("1"));

    survey();
    pay();
    construct();
    ModuleHost other;
    ASSERT_TRUE(other.load(QStringLiteral("ywgl/faultdesk.so")));
    QWidget *second = other.open(&checker(), QStringLiteral("admin"));
    showIn(widget<QWidget>(second, QStringLiteral("Sheet_E")));
    auto *secondList = widget<QTableView>(second, QStringLiteral("SGrid_E"));
    QTest::mouseClick(secondList->viewport(), Qt::LeftButton, {},
                      secondList->visualRect(secondList->model()->index(1, 1)).center());
    processEvents();
    widget<QLineEdit>(second, QStringLiteral("Edit_EAC"))->setText(QStringLiteral("第二次"));

    archive();
    ASSERT_EQ(stage(), QStringLiteral("已归档"));
    m_dialogs.clear();
    widget<QPushButton>(second, QStringLiteral("bsSkinButton1"))->click();
    processEvents();
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList({kMoved}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from F_故障归档")), QStringLiteral("1"));
    EXPECT_EQ(account("100001"), QStringLiteral("N001|5|30|正常|换表前用水30吨"));

    // Archived, the account may be applied for again, now with its new meter.
    apply();
    EXPECT_EQ(value(QStringLiteral("select 坏表编号 from F_故障营业 where 传票状态='勘查'")),
              QStringLiteral("N001"));
}

TEST_F(FaultdeskTest, TheArchiveRefusesWhatWouldSwapWrongly)
{
    const struct
    {
        const char *name;
        const char *newMeter;
        const char *prepare;
        QString message;
    } cases[] = {
        {"no new meter", "", nullptr, QStringLiteral("该传票还没有登记新表编号，不能归档！")},
        {"new meter back in stock", "N001", "update E_水表信息 set 水表状态='正品' where 水表编号='N001'",
         kMeterMoved},
        {"account closed meanwhile", "N001",
         "update G_抄表信息 set 抄表状态='销户' where 用户编号='100001'",
         QStringLiteral("该用户的这只水表已经销户或不在抄表信息中，不能换表归档！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(checker(), QStringLiteral("delete from F_故障营业"));
        exec(checker(), QStringLiteral("update G_抄表信息 set 抄表状态='正常' where 用户编号='100001'"));
        orderAtArchive(QString::fromLatin1(c.newMeter));
        if (c.prepare)
            exec(checker(), QString::fromUtf8(c.prepare));
        show("Sheet_E");
        click("bsSkinButton3");
        archive();
        EXPECT_EQ(m_dialogs.lastMessage(), c.message);
        EXPECT_EQ(stage(), QStringLiteral("归档"));
        EXPECT_EQ(account("100001").section(u'|', 0, 2), QStringLiteral("M000|100|0"));
        EXPECT_EQ(meterState("M000"), QStringLiteral("在用"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from F_故障归档")), QStringLiteral("0"));
    }
}

TEST_F(FaultdeskTest, TheArchiveWaitsForThePlanThatBillsTheBrokenMeter)
{
    // The plan billed M000 from 100; swapped now, its submission would miss the account
    // and the swap's used volume would bill that water a second time.
    const QString name = QStringLiteral("2017N05_2017N05");
    ASSERT_TRUE(makePlan(checker(), name, {QStringLiteral("东区")}, 5, 5));
    orderAtArchive(QStringLiteral("N001"));
    show("Sheet_E");
    click("bsSkinButton3");
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), billing::planHoldsMeterMessage(name));
    EXPECT_EQ(stage(), QStringLiteral("归档"));
    EXPECT_EQ(account("100001").section(u'|', 0, 2), QStringLiteral("M000|100|0"));
    EXPECT_EQ(meterState("N001"), QStringLiteral("领用"));

    exec(checker(), QStringLiteral("update J_抄表计划 set 计划状态='完成'"));
    click("bsSkinButton3");
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("用户张三故障已经成功排除！"));
    EXPECT_EQ(account("100001").section(u'|', 0, 2), QStringLiteral("N001|5|12"));
}

// Surveyed at base 100, the broken meter's last reading 112: a plan that read it at 108
// and was submitted before the archive has billed 8 t of the 12. Its register turns
// over after 999: surveyed at 5 over 990 (14 t), a plan that read it at 2 has billed
// 11 t of them.
TEST_F(FaultdeskTest, AnArchiveAfterAPlanReadTheBrokenMeterCountsFromThePlansReading)
{
    exec(checker(), QStringLiteral("update E_水表信息 set 最大示数=999 where 水表编号='M000'"));
    const struct
    {
        const char *label;
        int base, reading, used;
        int planReading;
        const char *accountAfter;
        const char *order; // 坏表底数|已用水量|传票状态
    } cases[] = {
        {"read across the top before the swap", 990, 5, 14, 2, "N001|5|3", "2|3|已归档"},
        {"read before the swap", 100, 112, 12, 108, "N001|5|4", "108|4|已归档"},
        {"read past the broken meter's last reading", 100, 112, 12, 115, "M000|115|0",
         "100|12|归档"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        exec(checker(), QStringLiteral("delete from F_故障营业"));
        exec(checker(), QStringLiteral("delete from F_故障归档"));
        exec(checker(), QStringLiteral("update G_抄表信息 set 水表编号='M000',水表示数=%1,贴补水量=0 "
                                       "where 用户编号='100001'")
                            .arg(c.planReading));
        exec(checker(), QStringLiteral("update E_水表信息 set 水表状态=if(水表编号='M000','在用','正品') "
                                       "where 水表编号 in ('M000','N001')"));
        orderAtArchive(QStringLiteral("N001"), c.base, c.reading, c.used);
        show("Sheet_E");
        click("bsSkinButton3");
        m_dialogs.clear();
        archive();
        EXPECT_EQ(account("100001").section(u'|', 0, 2), QString::fromUtf8(c.accountAfter))
            << m_dialogs.lastMessage().toStdString();
        EXPECT_EQ(value(QStringLiteral("select concat_ws('|',坏表底数,已用水量,传票状态) "
                                       "from F_故障营业")),
                  QString::fromUtf8(c.order));
    }
    EXPECT_TRUE(m_dialogs.lastMessage().contains(QStringLiteral("账上示数不在坏表底数和坏表示数之间")))
        << m_dialogs.lastMessage().toStdString();
}

// The used volume counts from the reading the account holds at the survey: a plan
// submitted since the application has billed the water up to its reading, which may lie
// past the top of the register (it turns over after 999). A reading below the account's
// is a turn-over when the water across the top is at most half the register.
TEST_F(FaultdeskTest, TheSurveyCountsFromTheAccountsReadingAcrossSubmissionsAndTurnOvers)
{
    exec(checker(), QStringLiteral("update E_水表信息 set 最大示数=999 where 水表编号='M000'"));
    const struct
    {
        const char *label;
        int applied, surveyed; // the account's reading at the application and the survey
        const char *reading;
        QString result; // 坏表底数|坏表示数|已用水量, or the refusal
    } cases[] = {
        {"a plan submitted since the application", 100, 120, "130", QStringLiteral("120|130|10")},
        {"a plan read past the top since the application", 990, 20, "30",
         QStringLiteral("20|30|10")},
        {"turned over since the last reading", 990, 990, "5", QStringLiteral("990|5|14")},
        {"a reading below the base is no turn-over", 100, 100, "99",
         QStringLiteral("你输入的坏表示数小于上次抄表底数，请查实后重新输入！")},
    };
    const QString account =
        QStringLiteral("update G_抄表信息 set 水表示数=%1 where 用户编号='100001'");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        exec(checker(), QStringLiteral("delete from F_故障营业"));
        exec(checker(), account.arg(c.applied));
        apply();
        exec(checker(), account.arg(c.surveyed));
        show("Sheet_BA");
        EXPECT_EQ(cell(control<QWidget>("SGrid_B"), 4, 1), QString::number(c.surveyed))
            << "the base the survey counts from";
        m_dialogs.clear();
        survey(QString::fromLatin1(c.reading));
        if (c.result.contains(u'|')) {
            EXPECT_EQ(value(QStringLiteral("select concat_ws('|',坏表底数,坏表示数,已用水量) "
                                           "from F_故障营业 where 传票状态='缴费'")),
                      c.result);
        } else {
            EXPECT_EQ(m_dialogs.lastMessage(), c.result);
            EXPECT_EQ(stage(), QStringLiteral("勘查"));
        }
    }
}

// A suspension surveyed and not yet archived has moved the account's reading to its
// survey reading, up to which its fee charged the water: the swap's survey counts from
// there at once, with no wait for the suspension that may never be paid.
TEST_F(FaultdeskTest, TheSurveyCountsFromASurveyedSuspensionsReading)
{
    apply();
    exec(checker(), QStringLiteral("insert into F_暂停营业 (用户编号,水表编号,水表底数,水表示数,传票状态) "
                                   "values ('100001','M000',100,106,'缴费')"));
    exec(checker(), QStringLiteral("update G_抄表信息 set 水表示数=106 where 用户编号='100001'"));
    survey(QStringLiteral("112"));
    EXPECT_EQ(value(QStringLiteral("select concat_ws('|',坏表底数,已用水量,传票状态) from F_故障营业")),
              QStringLiteral("106|6|缴费"));
}

// After a submission moved the account's reading since the application, the payment
// shows and the archive bills the water the survey counted, not the plan's again.
TEST_F(FaultdeskTest, ThePaymentAndTheArchiveCarryTheVolumeTheSurveyCounted)
{
    apply();
    exec(checker(), QStringLiteral("update G_抄表信息 set 水表示数=120 where 用户编号='100001'"));
    survey(QStringLiteral("130"));
    show("Sheet_CA");
    clickRow("SGrid_C", 1);
    EXPECT_EQ(text("Edit_CAD"), QStringLiteral("10"));
    pay();
    construct();
    archive(QStringLiteral("换表前用水10吨"));
    EXPECT_EQ(account("100001"), QStringLiteral("N001|5|10|正常|换表前用水10吨"));
    EXPECT_EQ(query(QStringLiteral("select 坏表底数,已用水量,贴补水量 from F_故障营业 join F_故障归档")),
              QStringList({"120|10|10"}));
}

TEST_F(FaultdeskTest, ASuspendedAccountStaysSuspendedWithItsNewMeter)
{
    // It also holds 7 of extra volume not billed yet, which the swap adds to.
    exec(checker(), QStringLiteral("update G_抄表信息 set 抄表状态='暂停',贴补水量=7 "
                                   "where 用户编号='100001'"));
    exec(checker(), QStringLiteral("update E_水表信息 set 水表状态='暂停' where 水表编号='M000'"));
    orderAtArchive(QStringLiteral("N001"));
    archive(QStringLiteral("停用期间换表"));
    EXPECT_EQ(account("100001"), QStringLiteral("N001|5|19|暂停|停用期间换表"));
    EXPECT_EQ(meterState("M000") + u'/' + meterState("N001"), QStringLiteral("待回/暂停"));
}

TEST_F(FaultdeskTest, AnAccountWithoutAReadingIsSurveyedFromZero)
{
    exec(checker(), QStringLiteral("update G_抄表信息 set 水表示数=null where 用户编号='100001'"));
    apply();
    survey(QStringLiteral("12"));
    EXPECT_EQ(query(QStringLiteral("select 坏表底数,已用水量,传票状态 from F_故障营业")),
              QStringList({"0|12|缴费"}));
}

TEST_F(FaultdeskTest, EntriesAreCheckedBeforeAnythingIsWritten)
{
    show("Sheet_A");
    control<QComboBox>("CmbBox_AA")->setCurrentText(QStringLiteral("户主姓名"));
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("请输入你需要查询条件的值！"));
    set("Edit_AA", QStringLiteral("张三"));
    // Enter in the value box searches, as 查找 does.
    QTest::keyClick(control("Edit_AA"), Qt::Key_Return);
    EXPECT_EQ(cell(control<QWidget>("SGrid_A"), 1, 1), QStringLiteral("100001"));
    EXPECT_EQ(gridRowCount(control<QWidget>("SGrid_A")), 2) << "the closed account is not listed";
    click("Bt_AB");
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("请选择申请水表故障的用户！"));
    EXPECT_TRUE(control("Edit_AD")->isReadOnly()) << "the meter is the picked one";

    apply();
    show("Sheet_BA");
    clickRow("SGrid_B", 1);
    const struct
    {
        const char *reading;
        QString message;
    } readings[] = {
        {"", QStringLiteral("你还没有输入坏表的示数，请输入坏表的示数！")},
        {"99", QStringLiteral("你输入的坏表示数小于上次抄表底数，请查实后重新输入！")},
        {"1a", QStringLiteral("坏表示数必须是整数！")},
    };
    for (const auto &c : readings) {
        SCOPED_TRACE(c.reading);
        set("Edit_BAC", QString::fromLatin1(c.reading));
        click("Bt_BAB");
        EXPECT_EQ(m_dialogs.lastMessage(), c.message);
        EXPECT_EQ(stage(), QStringLiteral("勘查"));
    }
    survey(QStringLiteral("100"));
    EXPECT_EQ(value(QStringLiteral("select 已用水量 from F_故障营业")), QStringLiteral("0"))
        << "a reading equal to the base passes";

    show("Sheet_CA");
    clickRow("SGrid_C", 1);
    set("Edit_CAE", QStringLiteral("50.5"));
    set("Edit_CAF", QStringLiteral("50.5"));
    click("Bt_CAB");
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("材料费用必须是整元金额（不能有角分）！"));
    EXPECT_EQ(stage(), QStringLiteral("缴费"));
    EXPECT_TRUE(journal().isEmpty());

    pay();
    for (const char *meter : {"M404", "M009", ""}) {
        SCOPED_TRACE(meter);
        construct(QString::fromLatin1(meter));
        EXPECT_EQ(m_dialogs.lastMessage(), *meter ? kMeterMoved
                                                  : QStringLiteral("请选择库存中的水表作为新表编号！"));
        EXPECT_EQ(stage(), QStringLiteral("施工"));
    }
    EXPECT_EQ(meterState("M009"), QStringLiteral("在用"));
}

TEST_F(FaultdeskTest, ThePaymentTakesItsTotalFromTheFeeAndRefusesANegativeFee)
{
    apply();
    survey();
    show("Sheet_CA");
    clickRow("SGrid_C", 1);
    EXPECT_TRUE(control("Edit_CAF")->isReadOnly()) << "the total is derived, never typed";
    set("CmbBox_CAG", QStringLiteral("收费员甲"));
    set("Edit_CAE", QStringLiteral("-50"));
    commit("Bt_CAB");
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("材料费用不能是负数！"));
    EXPECT_EQ(stage(), QStringLiteral("缴费"));
    EXPECT_TRUE(journal().isEmpty());

    // Whatever the total box still shows, what is received is the fee.
    set("Edit_CAE", QStringLiteral("50"));
    set("Edit_CAF", QStringLiteral("5050"));
    commit("Bt_CAB");
    EXPECT_EQ(query(QStringLiteral("select 材料费用,合计费用 from F_故障营业")),
              QStringList({"50|50"}));
    ASSERT_EQ(journal().size(), 1);
    EXPECT_EQ(journal().first().section(u'|', 6, 6), QStringLiteral("50"));
}

// The total shows what the payment will take as the fee is typed, in the entry and in
// the correction, without the box being left; a fee the payment would refuse shows no
// total at all.
TEST_F(FaultdeskTest, TheTotalFollowsTheFeeKeyByKey)
{
    apply();
    survey();
    const struct
    {
        const char *keys; // typed after what the box holds; '<' is a backspace
        const char *total;
    } steps[] = {
        {"5", "5"}, {"0", "50"},     {".", "50"}, {"5", ""},  {"<", "50"},
        {"<<<", "0"}, {"-", ""},  {"3", ""},   {"<<x", ""}, {"<12", "12"},
    };
    const struct
    {
        const char *page;
        const char *fee;
        const char *total;
    } areas[] = {{"Sheet_CA", "Edit_CAE", "Edit_CAF"}, {"Sheet_CB", "Edit_CBE", "Edit_CBF"}};
    for (const auto &area : areas) {
        SCOPED_TRACE(area.page);
        if (area.page == std::string("Sheet_CB"))
            pay(QStringLiteral("70"));
        show(area.page);
        clickRow("SGrid_C", 1);
        QLineEdit *fee = control(area.fee);
        fee->setFocus();
        fee->selectAll();
        QTest::keyClick(fee, Qt::Key_Delete);
        for (const auto &step : steps) {
            SCOPED_TRACE(step.keys);
            for (const char key : std::string(step.keys)) {
                if (key == '<')
                    QTest::keyClick(fee, Qt::Key_Backspace);
                else
                    QTest::keyClicks(fee, QString(QChar::fromLatin1(key)));
            }
            EXPECT_EQ(text(area.total), QString::fromLatin1(step.total));
        }
    }
    // What the box shows is what the correction takes.
    set("CmbBox_CBG", QStringLiteral("收费员甲"));
    click("Bt_CBA");
    EXPECT_EQ(query(QStringLiteral("select 材料费用,合计费用 from F_故障营业")),
              QStringList({"12|12"}));
}

TEST_F(FaultdeskTest, TheSheetAfterEachStageHoldsTheSectionsUpToIt)
{
    QTemporaryDir folder;
    m_printAnswer = 6;
    const char *headings[] = {"【用户故障申请信息】", "【用户故障勘察信息】", "【用户故障交费信息】",
                              "【用户故障施工信息】", "【用户故障归档信息】"};
    const std::function<void()> stages[] = {
        [this] { apply(); }, [this] { survey(); }, [this] { pay(); },
        [this] { construct(); }, [this] { archive(); }};
    for (int stageNumber = 1; stageNumber <= 5; ++stageNumber) {
        SCOPED_TRACE(stageNumber);
        const QString pdf = folder.filePath(QStringLiteral("sheet%1.pdf").arg(stageNumber));
        m_dialogs.setPrintFile(pdf);
        stages[stageNumber - 1]();
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(pdftotext.waitForFinished(20000)) << "pdftotext (poppler-utils) is needed";
        const QString page = QString::fromUtf8(pdftotext.readAllStandardOutput());
        EXPECT_TRUE(page.contains(QStringLiteral("测试水务故障换表报告")));
        EXPECT_TRUE(page.contains(QStringLiteral("出工签字：")));
        EXPECT_TRUE(page.contains(QStringLiteral("坏表编号：M000")));
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(page.contains(QString::fromUtf8(headings[k])), k < stageNumber)
                << headings[k];
    }
    EXPECT_EQ(m_dialogs.printJobs().size(), 5);
}

// A suspension's survey has moved the account's reading to where its fee charged the
// water up to: the swap of the suspended account counts only what the broken meter
// turned since, and the account stays suspended with its new meter.
TEST_F(FaultdeskTest, ASwapOfASuspendedAccountCountsFromTheSuspensionsSurvey)
{
    exec(checker(), QStringLiteral("insert into F_暂停营业 (用户编号,申请户主,水表编号,水表底数,水表示数,"
                                   "用水性质,应缴水费,传票状态) values ('100001','张三','M000',100,106,"
                                   "'居民',15,'归档')"));
    exec(checker(), QStringLiteral("update G_抄表信息 set 水表示数=106 where 用户编号='100001'"));
    orderAtArchive(QStringLiteral("N001")); // the broken meter read 112

    ModuleHost suspension;
    ASSERT_TRUE(suspension.load(QStringLiteral("ywgl/suspendmgr.so")));
    QWidget *form = suspension.open(&checker(), QStringLiteral("admin"));
    showIn(widget<QWidget>(form, QStringLiteral("Sheet_EA")));
    auto *grid = widget<QTableView>(form, QStringLiteral("SGrid_E"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 1)).center());
    widget<QLineEdit>(form, QStringLiteral("Edit_EAC"))->setText(QStringLiteral("外出"));
    widget<QPushButton>(form, QStringLiteral("bsSkinButton1"))->click();
    processEvents();
    ASSERT_EQ(m_dialogs.lastMessage(), QStringLiteral("用户张三已经成功暂停！"));

    archive();
    EXPECT_EQ(stage(), QStringLiteral("已归档"));
    EXPECT_EQ(account("100001"), QStringLiteral("N001|5|6|暂停|换表前用水30吨"))
        << "112 - 106, not 112 - 100";
    EXPECT_EQ(value(QStringLiteral("select concat_ws('|',坏表底数,已用水量) from F_故障营业")),
              QStringLiteral("106|6"));
}

// The broken meter's reading and the new meter's start are the registers' as typed:
// 99999 on a 9 999 register (a digit too many) would bill 99 899 t. Nothing is stored
// and the order stays where it was.
TEST_F(FaultdeskTest, ReadingsAboveTheRegisterOrNoWholeNumberAreRefused)
{
    exec(checker(), QStringLiteral("update E_水表信息 set 最大示数=9999 where 水表编号='M000'"));
    exec(checker(), QStringLiteral("update E_水表信息 set 最大示数=999 where 水表编号='N001'"));
    apply();
    const struct
    {
        const char *typed;
        QString survey;       // the refusal of the broken meter's reading
        QString construction; // of the new meter's start (新表底数)
    } cases[] = {
        {"99999", QStringLiteral("水表示数不能大于该水表的最大示数9999！"),
         QStringLiteral("水表示数不能大于该水表的最大示数999！")},
        {"2147483648", QStringLiteral("坏表示数太大，不能大于2147483647！"),
         QStringLiteral("新表底数太大，不能大于2147483647！")},
        {"12345678901234567", QStringLiteral("坏表示数太大，不能大于2147483647！"),
         QStringLiteral("新表底数太大，不能大于2147483647！")},
        {"130.5", QStringLiteral("坏表示数必须是整数！"), QStringLiteral("新表底数必须是整数！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        show("Sheet_BA");
        clickRow("SGrid_B", 1);
        set("Edit_BAC", QString::fromLatin1(c.typed));
        m_dialogs.clear();
        click("Bt_BAB");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.survey});
        EXPECT_EQ(query(QStringLiteral("select concat_ws('|',坏表示数,已用水量,传票状态) from F_故障营业")),
                  QStringList{QStringLiteral("勘查")});
    }
    survey(QStringLiteral("9999"));
    EXPECT_EQ(query(QStringLiteral("select concat_ws('|',坏表示数,已用水量,传票状态) from F_故障营业")),
              QStringList{QStringLiteral("9999|9899|缴费")})
        << "the register's largest reading is taken";

    pay();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        show("Sheet_DA");
        clickRow("SGrid_D", 1);
        set("CmbBox_DAA", QStringLiteral("N001"));
        set("Edit_DAC", QString::fromLatin1(c.typed));
        m_dialogs.clear();
        click("Bt_DAB");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.construction});
        EXPECT_EQ(stage(), QStringLiteral("施工"));
        EXPECT_EQ(meterState("N001"), QStringLiteral("正品"));
    }
    show("Sheet_DA");
    clickRow("SGrid_D", 1);
    set("CmbBox_DAA", QStringLiteral("N001"));
    set("Edit_DAC", QStringLiteral("999"));
    commit("Bt_DAB");
    EXPECT_EQ(query(QStringLiteral("select concat_ws('|',新表编号,新表底数,传票状态) from F_故障营业")),
              QStringList{QStringLiteral("N001|999|归档")});

    // The correction of the construction checks the start the same way.
    show("Sheet_DB");
    clickRow("SGrid_D", 1);
    set("Edit_DBC", QStringLiteral("1000"));
    m_dialogs.clear();
    click("Bt_DBA");
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{QStringLiteral("水表示数不能大于该水表的最大示数999！")});
    EXPECT_EQ(value(QStringLiteral("select 新表底数 from F_故障营业")), QStringLiteral("999"));
}

} // namespace
