// The sewage order: a discharge applied for on a picked customer meter, surveyed (which
// books the water it exempts off the extra volume) and archived into the reading account
// (last reading and extra volume), the readings refused before anything is written, a
// closed account left alone, the stage check between two workstations, and the discharge
// exempted once whatever the order of the survey and the life of a plan that reads it.

#include "tests/support/planfixture.h"
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/billformula.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/plantables.h"
#include "runtime/billing/readingcharge.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
const QString kMoved = QStringLiteral(
    "该传票已经不在列表所示的阶段（可能已被其他工作站处理），本次操作没有保存，列表已经刷新，请重新选择！");
const QString kNothingPicked = QStringLiteral("请先在列表中选择一张传票，本次操作没有保存任何内容！");
const QString kNoAccount = QStringLiteral("该用户水表已经销户或没有抄表档案，本次操作没有保存！");
const QString kStartBelowBase = QStringLiteral("排污开始示数不能小于水表底数，请查实后重新输入！");

class SewagemgrTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        // Meter M001 came back on customer 100001 after 100009 closed its account on it.
        for (const char *sql : {
                 "insert into H_用户信息 (用户编号,户主姓名,联系人,联系电话,家庭住址,本组序号) values "
                 "('100001','张三','张三妻','13800000001','东区1栋',2),"
                 "('100002','李四','李四','13800000002','东区2栋',1),"
                 "('100009','王五','王五','13800000009','西区9栋',3)",
                 "insert into G_抄表信息 (水表编号,用户编号,水表示数,贴补水量,抄表状态) values "
                 "('M001','100001',100,7,'正常'),('M002','100002',100,0,'暂停'),"
                 "('M001','100009',5,0,'销户')",
             })
            exec(m_database.connection(), QString::fromUtf8(sql));
        openModule(QStringLiteral("ywgl/sewagemgr.so"), QStringLiteral("SewagemgrFrm"));
    }

    db::MariaDbConnection &checker() { return m_database.checker(); }
    QStringList query(const QString &sql) { return rows(checker(), sql); }

    void show(const char *page) { showIn(control<QWidget>(page)); }
    void set(const char *name, const QString &text) { control(name)->setText(text); }
    QString text(const char *name) { return control(name)->text(); }

    void search(const QString &column, const QString &value)
    {
        show("Sheet_BA");
        show("Sheet_A");
        control<QComboBox>("CmbBox_AA")->setCurrentText(column);
        set("Edit_AA", value);
        click("Bt_AA");
    }
    // Applies for the customer meter in row of the search by customer number.
    void apply(const QString &customer)
    {
        search(QStringLiteral("用户编号"), customer);
        clickRow("SGrid_A", 1);
        set("Edit_AG", QStringLiteral("管道冲洗"));
        click("Bt_AB");
    }
    void survey(const QString &start, const QString &end, bool charged = false)
    {
        show("Sheet_BA");
        clickRow("SGrid_B", 1);
        set("Edit_BAD", start);
        set("Edit_BAE", end);
        control<QCheckBox>("RadBox_BAA")->setChecked(charged);
        click("Bt_BAB");
    }
    void archive(const QString &note = QStringLiteral("已处理"))
    {
        show("Sheet_C");
        clickRow("SGrid_C", 1);
        set("Edit_CAC", note);
        click("Bt_CAA");
    }

    int orderCount()
    {
        return scalar(checker(), QStringLiteral("select count(*) from F_排污营业")).toInt();
    }
    QString stage() { return scalar(checker(), QStringLiteral("select 传票状态 from F_排污营业")); }
    QStringList accounts()
    {
        return query(QStringLiteral("select 用户编号,水表编号,水表示数,贴补水量,抄表状态 from G_抄表信息 "
                                    "order by 用户编号"));
    }
};

TEST_F(SewagemgrTest, TheArchiveWaitsForThePlanThatBillsTheMeter)
{
    // A plan made from the base reading holds M001; another plan does not.
    addCategories(checker(), {{u"居民"_qs, u"2.5"_qs, u"0"_qs, u"0"_qs}});
    exec(checker(), u"update G_抄表信息 set 所属总表='东区',用水性质='居民' "
                    "where 用户编号='100001'"_qs);
    exec(checker(), u"update G_抄表信息 set 所属总表='西区',抄表状态='正常',用水性质='居民' "
                    "where 用户编号='100002'"_qs);
    ASSERT_TRUE(makePlan(checker(), u"2017N05_2017N05"_qs, {u"东区"_qs}, 5, 5));
    ASSERT_TRUE(makePlan(checker(), u"2017N06_2017N06"_qs, {u"西区"_qs}, 6, 6));
    apply(u"100001"_qs);
    survey(u"130"_qs, u"180"_qs);
    EXPECT_EQ(scalar(checker(), u"select 贴补水量 from CB_2017N05_2017N05_A"_qs), u"-43"_qs)
        << "the plan's bill takes the 50 t exempted off the 7 t it holds";
    const QStringList before = accounts();
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), billing::planHoldsMeterMessage(u"2017N05_2017N05"_qs));
    EXPECT_EQ(stage(), u"归档"_qs);
    EXPECT_EQ(accounts(), before);

    exec(checker(), u"update J_抄表计划 set 计划状态='完成' where 计划名称='2017N05_2017N05'"_qs);
    archive();
    EXPECT_EQ(stage(), u"已归档"_qs);
    EXPECT_EQ(accounts().value(0), u"100001|M001|180|37|正常"_qs);
}

// A suspension of the meter surveyed and not yet archived has moved the account's
// reading to its survey reading, up to which its fee charged the water: the sewage
// archive counts from there at once, with no wait for the suspension that may never be
// paid.
TEST_F(SewagemgrTest, TheArchiveCountsFromASurveyedSuspensionsReading)
{
    apply(u"100001"_qs);
    survey(u"130"_qs, u"180"_qs);
    exec(checker(), u"insert into F_暂停营业 (用户编号,水表编号,水表底数,水表示数,传票状态) values "
                    "('100001','M001',100,120,'施工'),('100009','M001',5,9,'缴费')"_qs);
    exec(checker(), u"update G_抄表信息 set 水表示数=120 where 用户编号='100001'"_qs);
    archive();
    EXPECT_EQ(stage(), u"已归档"_qs);
    EXPECT_EQ(accounts().value(0), u"100001|M001|180|17|正常"_qs) << "7 + (130 - 120)";
}

// M001's register turns over after 999. The survey counts from the reading the account
// holds at the survey (a plan may have read the meter past the top since the
// application); base, start and end go round the register in order, a lower reading
// being a turn-over when the water across the top is at most half the register. The
// archive counts the same way from the reading held then.
TEST_F(SewagemgrTest, TheSurveyAndTheArchiveCountAcrossATurnOverOfTheRegister)
{
    exec(checker(), u"insert into E_水表信息 (水表编号,最大示数,水表状态) values ('M001',999,'在用')"_qs);
    const QString startBelowBase = kStartBelowBase;
    const QString badReadings = u"你输入的排污开始示数和终止示数不正确，请查实后重新输入！"_qs;
    const struct
    {
        const char *label;
        int applied;  // the account's reading at the application,
        int surveyed; // at the survey
        int archived; // and at the archive (a plan submitted in between)
        const char *start, *end;
        bool charged;
        QString result; // the account after the archive (水表示数|贴补水量), or the refusal
    } cases[] = {
        {"a plan read past the top since the application", 990, 20, 20, "30", "60", false,
         u"60|10"_qs},
        {"the register turned over since its last reading", 990, 990, 990, "5", "25", false,
         u"25|14"_qs},
        {"the discharge ran over the top, charged", 980, 980, 980, "990", "10", true, u"10|29"_qs},
        {"a plan read past the top since the survey", 980, 980, 5, "10", "20", false, u"20|5"_qs},
        {"a start below the base is no turn-over", 100, 100, 100, "50", "60", false,
         startBelowBase},
        {"the readings go more than once round", 100, 100, 100, "900", "150", false, badReadings},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        exec(checker(), u"delete from F_排污营业"_qs);
        const QString account = u"update G_抄表信息 set 水表示数=%1 where 用户编号='100001'"_qs;
        exec(checker(), u"update G_抄表信息 set 贴补水量=0 where 用户编号='100001'"_qs);
        exec(checker(), account.arg(c.applied));
        apply(u"100001"_qs);
        exec(checker(), account.arg(c.surveyed));
        show("Sheet_BA");
        EXPECT_EQ(cell(control<QWidget>("SGrid_B"), 4, 1), QString::number(c.applied))
            << "the order's base: a start from there on is taken";
        m_dialogs.clear();
        survey(QString::fromLatin1(c.start), QString::fromLatin1(c.end), c.charged);
        if (!c.result.contains(u'|')) {
            EXPECT_EQ(m_dialogs.lastMessage(), c.result);
            EXPECT_EQ(stage(), u"勘查"_qs);
            continue;
        }
        ASSERT_EQ(stage(), u"归档"_qs) << m_dialogs.lastMessage().toStdString();
        exec(checker(), account.arg(c.archived));
        archive();
        EXPECT_EQ(stage(), u"已归档"_qs) << m_dialogs.lastMessage().toStdString();
        EXPECT_EQ(accounts().value(0), u"100001|M001|%1|正常"_qs.arg(c.result));
        EXPECT_EQ(scalar(checker(), u"select 水表底数 from F_排污营业"_qs), QString::number(c.archived));
    }
}

TEST_F(SewagemgrTest, TheArchiveLeavesTheDischargeOutOfTheNextBillUnlessItIsCharged)
{
    // Base 100, start 130, end 180: the last reading moves to 180; without the tick the
    // extra volume takes the 30 used before the discharge, so of the 80 used since the base
    // the discharge (end - start = 50) is not charged; with the tick all 80 are. The 7
    // M001 held before is not billed yet and stays.
    const struct
    {
        const char *customer;
        bool charged;
        const char *flag;
        const char *accountAfter;
    } cases[] = {
        {"100001", false, "否", "100001|M001|180|37|正常"},
        {"100002", true, "是", "100002|M002|180|80|暂停"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.customer);
        exec(checker(), QStringLiteral("delete from F_排污营业"));
        apply(QString::fromLatin1(c.customer));
        EXPECT_TRUE(text("Edit_AB").isEmpty()) << "the request is emptied";
        EXPECT_EQ(query(QStringLiteral("select 用户编号,水表编号,水表底数,申请理由,申请日期,传票状态 "
                                       "from F_排污营业")),
                  QStringList({QString::fromLatin1(c.customer) + u'|'
                               + (c.charged ? "M002" : "M001") + "|100|管道冲洗|" + kToday
                               + "|勘查"}));

        survey(QStringLiteral("130"), QStringLiteral("180"), c.charged);
        EXPECT_EQ(query(QStringLiteral("select 开始示数,终止示数,排污核减,勘查人员,传票状态 from F_排污营业")),
                  QStringList({QStringLiteral("130|180|") + QString::fromUtf8(c.flag)
                               + "|admin|归档"}));

        archive();
        EXPECT_EQ(query(QStringLiteral("select 归档备注,归档日期,传票状态 from F_排污营业")),
                  QStringList({"已处理|" + kToday + "|已归档"}));
        EXPECT_TRUE(accounts().contains(QString::fromUtf8(c.accountAfter)))
            << accounts().join(u';').toStdString();
        EXPECT_TRUE(accounts().contains(QStringLiteral("100009|M001|5|0|销户")))
            << "the closed account on the same meter number is left alone";
        EXPECT_EQ(gridRowCount(control<QWidget>("SGrid_C")), 2) << "the archive list is empty";
    }
}

// Applied for at base 100 (discharge 130 to 180 surveyed, which booked the 50 t it
// exempts off the extra volume), archived after a plan read the meter and was submitted:
// the plan billed up to its reading, so the archive moves the reading from there to the
// end and adds the water in between; a plan that read past the end leaves nothing to
// move. What the plan billed of the discharge is the deduction's to take off the next
// bill.
TEST_F(SewagemgrTest, AnArchiveAfterAPlanReadTheMeterCountsFromThePlansReading)
{
    const struct
    {
        const char *label;
        bool charged;
        int planReading;
        const char *accountAfter;
        const char *baseAfter;
    } cases[] = {
        {"exempt, read before the discharge", false, 120, "100001|M001|180|10|正常", "120"},
        {"charged, read during the discharge", true, 150, "100001|M001|180|30|正常", "150"},
        {"exempt, read during the discharge", false, 150, "100001|M001|180|-20|正常", "150"},
        {"exempt, read past the discharge", false, 200, "100001|M001|200|-50|正常", "100"},
        {"charged, read past the discharge", true, 200, "100001|M001|200|0|正常", "100"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        exec(checker(), u"delete from F_排污营业"_qs);
        exec(checker(), u"update G_抄表信息 set 水表示数=100,贴补水量=0 where 用户编号='100001'"_qs);
        apply(u"100001"_qs);
        survey(u"130"_qs, u"180"_qs, c.charged);
        exec(checker(), u"update G_抄表信息 set 水表示数=%1 where 用户编号='100001'"_qs.arg(
                            c.planReading));
        m_dialogs.clear();
        archive();
        EXPECT_EQ(stage(), u"已归档"_qs) << m_dialogs.lastMessage().toStdString();
        EXPECT_EQ(accounts().value(0), QString::fromUtf8(c.accountAfter));
        EXPECT_EQ(scalar(checker(), u"select 水表底数 from F_排污营业"_qs),
                  QString::fromUtf8(c.baseAfter));
    }
}

// A discharge of 10 t (671 to 681, not charged) while plan P1 holds M001 at 669: in
// whatever order the survey, its correction, P1's reading, settlement, submission and the
// archive come, the 10 t are billed by nobody and every other ton once. The price is
// 2.50 a ton and 0.12 a ton of water-resource fee.
class SewageInAPlanTest : public SewagemgrTest
{
protected:
    void SetUp() override
    {
        SewagemgrTest::SetUp();
        addCategories(checker(), {{u"居民"_qs, u"2.50"_qs, u"0"_qs, u"0.12"_qs}});
        exec(checker(), u"update G_抄表信息 set 所属总表='东区',用水性质='居民',收费模式='用水量*用水单价',"
                        "水表示数=669,贴补水量=0 where 用户编号='100001'"_qs);
        exec(checker(), u"insert into E_水表信息 (水表编号,最大示数,水表状态) values ('M001',9999,'在用')"_qs);
    }

    static QString planName(int month)
    {
        return u"2017N%1_2017N%1"_qs.arg(month, 2, 10, QLatin1Char('0'));
    }
    std::optional<billing::Plan> plan(int month)
    {
        return makePlan(checker(), planName(month), {u"东区"_qs}, month, month);
    }
    const billing::Runner m_run{u"admin"_qs};
    db::Query m_query{&checker()};

    // The reading and its charges, as the reading entry writes them.
    void read(int month, qint64 reading)
    {
        const auto p = billing::findPlan(m_run, m_query, planName(month));
        ASSERT_TRUE(p);
        const QString volume = u"%1-a.上期示数"_qs.arg(reading);
        m_run.exec(m_query, billing::readingCharges(*p, u"a.水表编号='M001'"_qs,
                                                    u"a.本期示数=%1,a.抄表水量=%2"_qs.arg(reading)
                                                        .arg(volume),
                                                    volume));
    }
    void settle(int month)
    {
        const auto p = billing::findPlan(m_run, m_query, planName(month));
        ASSERT_TRUE(p);
        exec(checker(), u"update J_抄表计划 set 加锁总表='东区&' where 计划名称='%1'"_qs.arg(p->name()));
        ASSERT_TRUE(m_run.guarded(
            m_query, billing::planSettlement(*p, billing::ensureJournal(m_query), u"2017/05/20"_qs),
            true))
            << m_dialogs.lastMessage().toStdString();
    }
    void submit(int month)
    {
        const auto p = billing::findPlan(m_run, m_query, planName(month));
        ASSERT_TRUE(p);
        ASSERT_TRUE(m_run.guarded(
            m_query, billing::planSubmission(*p, billing::summaryCategories(m_run, m_query, *p))))
            << m_dialogs.lastMessage().toStdString();
    }
    // 上期示数|本期示数|抄表水量|贴补水量|抄表水费|水资源费 of M001's bill in the plan.
    QString bill(int month)
    {
        return scalar(checker(), u"select concat_ws('|',上期示数,本期示数,抄表水量,贴补水量,"
                                 "抄表水费,水资源费) from CB_%1_A"_qs.arg(planName(month)));
    }
    QString account() { return accounts().value(0).section(u'|', 2, 3); }

    // No plan, no order, and M001's account at 669 as at the start.
    void startOver()
    {
        const QString tables = u"select table_name from information_schema.tables where "
                               "table_schema=database() and table_name like 'cb\\_%'"_qs;
        for (const QString &table : rows(checker(), tables))
            exec(checker(), u"drop table "_qs + table);
        for (const char16_t *sql : {u"delete from J_抄表计划", u"delete from K_欠费用户",
                                    u"delete from F_排污营业",
                                    u"update G_抄表信息 set 水表示数=669,贴补水量=0,累积欠费=0 "
                                    "where 用户编号='100001'"})
            exec(checker(), QString::fromUtf16(sql));
    }

    void correct(const QString &start, const QString &end)
    {
        show("Sheet_BB");
        clickRow("SGrid_B", 1);
        set("Edit_BBD", start);
        set("Edit_BBE", end);
        click("Bt_BBA");
    }
};

TEST_F(SewageInAPlanTest, TheDischargeIsExemptedOnceWhateverTheOrderOfTheSteps)
{
    enum Step { Survey, Ticked, Correct, Read, Settle, Submit, Archive };
    const struct
    {
        const char *label;
        std::initializer_list<Step> steps; // on P1, which holds the meter from 669
        const char *p1;      // P1's bill of M001 (after its reading 690)
        const char *account; // 水表示数|贴补水量 when all is done
        const char *p2;      // the next plan's bill after its reading 705
    } cases[] = {
        // The order of the issue: P1's bill, still unread, takes the 10 t off; the archive
        // waits for P1 and then has nothing to move.
        {"surveyed before P1 reads", {Survey, Archive, Read, Settle, Submit, Archive},
         "669|690|21|-10|27.50|1.32", "690|0", "690|705|15|0|37.50|1.80"},
        {"surveyed after P1 read", {Read, Survey, Settle, Submit, Archive},
         "669|690|21|-10|27.50|1.32", "690|0", "690|705|15|0|37.50|1.80"},
        // P1's bill is made out: the next bill takes the 10 t off.
        {"surveyed after P1's bill was made", {Read, Settle, Survey, Submit, Archive},
         "669|690|21|0|52.50|2.52", "690|-10", "690|705|15|-10|12.50|0.60"},
        // The survey typed after P1 read past the discharge and was submitted: the start
        // lies below the account's reading, after the order's base.
        {"surveyed after P1's submission", {Read, Settle, Submit, Survey, Archive},
         "669|690|21|0|52.50|2.52", "690|-10", "690|705|15|-10|12.50|0.60"},
        {"charged normally", {Ticked, Read, Settle, Submit, Archive},
         "669|690|21|0|52.50|2.52", "690|0", "690|705|15|0|37.50|1.80"},
        // The correction (end 685: 14 t) books only the 4 t it adds, after P1's bill took
        // the first 10 t off; the next bill takes the 4.
        {"corrected after the exemption went on a bill",
         {Survey, Read, Settle, Correct, Submit, Archive}, "669|690|21|-10|27.50|1.32",
         "690|-4", "690|705|15|-4|27.50|1.32"},
        // Corrected after P1's submission: the start is below the account's reading.
        {"corrected after P1's submission", {Survey, Read, Settle, Submit, Correct, Archive},
         "669|690|21|-10|27.50|1.32", "690|-4", "690|705|15|-4|27.50|1.32"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        startOver();
        ASSERT_TRUE(plan(1));
        apply(u"100001"_qs);
        for (Step step : c.steps) {
            m_dialogs.clear();
            switch (step) {
            case Survey:
            case Ticked:
                survey(u"671"_qs, u"681"_qs, step == Ticked);
                EXPECT_EQ(stage(), u"归档"_qs) << m_dialogs.lastMessage().toStdString();
                break;
            case Correct:
                correct(u"671"_qs, u"685"_qs);
                EXPECT_EQ(m_dialogs.messageTexts(), QStringList());
                break;
            case Read: read(1, 690); break;
            case Settle: settle(1); break;
            case Submit: submit(1); break;
            case Archive:
                archive();
                if (scalar(checker(), u"select 计划状态 from J_抄表计划"_qs) != u"完成"_qs) {
                    EXPECT_EQ(m_dialogs.lastMessage(), billing::planHoldsMeterMessage(planName(1)));
                    EXPECT_EQ(stage(), u"归档"_qs);
                } else {
                    EXPECT_EQ(stage(), u"已归档"_qs) << m_dialogs.lastMessage().toStdString();
                }
                break;
            }
        }
        EXPECT_EQ(bill(1), QString::fromUtf8(c.p1));
        EXPECT_EQ(account(), QString::fromUtf8(c.account));
        ASSERT_TRUE(plan(2));
        read(2, 705);
        EXPECT_EQ(bill(2), QString::fromUtf8(c.p2));
    }
}

// A deduction bigger than the water a bill reads takes that bill to 0 and leaves the rest
// for the next one; an unread bill takes none of it.
TEST_F(SewageInAPlanTest, ADeductionNeverTakesABillBelowZero)
{
    ASSERT_TRUE(plan(1));
    apply(u"100001"_qs);
    read(1, 690);
    settle(1);
    submit(1);
    survey(u"671"_qs, u"681"_qs);
    archive();
    ASSERT_EQ(account(), u"690|-10"_qs);

    ASSERT_TRUE(plan(2));
    settle(2);
    submit(2);
    EXPECT_EQ(bill(2), u"690|0|0|-10|0.00|0.00"_qs) << "nobody read the meter";
    EXPECT_EQ(account(), u"690|-10"_qs);

    ASSERT_TRUE(plan(3));
    read(3, 694);
    settle(3);
    submit(3);
    EXPECT_EQ(bill(3), u"690|694|4|-10|0.00|0.00"_qs);
    EXPECT_EQ(account(), u"694|-6"_qs);

    ASSERT_TRUE(plan(4));
    read(4, 700);
    EXPECT_EQ(bill(4), u"694|700|6|-6|0.00|0.00"_qs);
    settle(4);
    submit(4);
    EXPECT_EQ(account(), u"700|0"_qs);
}

TEST_F(SewagemgrTest, TheSearchListsOpenAccountsAndTheApplicationTakesThePickedMeter)
{
    search(QStringLiteral("家庭住址"), QStringLiteral("区"));
    auto *grid = control<QWidget>("SGrid_A");
    ASSERT_EQ(gridRowCount(grid), 3) << "the closed account is not listed";
    EXPECT_EQ(cell(grid, 1, 1) + u'/' + cell(grid, 1, 2), QStringLiteral("100002/100001"))
        << "ordered by the place in the group";
    clickRow("SGrid_A", 2);
    EXPECT_EQ(text("Edit_AB") + u'/' + text("Edit_AC") + u'/' + text("Edit_AD") + u'/'
                  + text("Edit_AE") + u'/' + text("Edit_AF"),
              QStringLiteral("100001/张三/M001/13800000001/东区1栋"));
    EXPECT_TRUE(control("Edit_AB")->isReadOnly());
    EXPECT_TRUE(control("Edit_AD")->isReadOnly());

    // Nothing picked: the application says so and writes nothing.
    show("Sheet_BA");
    show("Sheet_A");
    m_dialogs.clear();
    click("Bt_AB");
    ASSERT_EQ(m_dialogs.messageTexts(), QStringList({"请选择申请水表暂停的用户！"}));
    EXPECT_EQ(m_dialogs.messages().last().caption, QStringLiteral("泺芫自来水管理系统"));

    // A second order for a meter whose first is not archived yet is refused; an order the
    // closed account left on the meter number does not count.
    exec(checker(), QStringLiteral("insert into F_排污营业 (用户编号,水表编号,传票状态) "
                                   "values ('100009','M001','归档')"));
    apply(QStringLiteral("100001"));
    EXPECT_EQ(orderCount(), 2);
    apply(QStringLiteral("100001"));
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("该水表还有未归档的排污传票，不能再次申请！"));
    EXPECT_EQ(orderCount(), 2);
    EXPECT_EQ(text("Edit_AB"), QStringLiteral("100001")) << "the refused request stays on screen";

    // An account closed after the search is refused as well.
    search(QStringLiteral("用户编号"), QStringLiteral("100002"));
    clickRow("SGrid_A", 1);
    exec(checker(), QStringLiteral("update G_抄表信息 set 抄表状态='销户' where 用户编号='100002'"));
    click("Bt_AB");
    EXPECT_EQ(m_dialogs.lastMessage(), kNoAccount);
    EXPECT_EQ(orderCount(), 2);
}

TEST_F(SewagemgrTest, ReadingsAreCheckedBeforeAnythingIsWritten)
{
    show("Sheet_BA");
    click("Bt_BAB");
    EXPECT_EQ(m_dialogs.lastMessage(), kNothingPicked);

    apply(QStringLiteral("100001"));
    const struct
    {
        const char *start;
        const char *end;
        const char *date;
        const char *message;
    } cases[] = {
        {"130", "", "", "你还没有输入排污开始示数或终止示数！"},
        {"130", "129", "", "你输入的排污开始示数和终止示数不正确，请查实后重新输入！"},
        {"99", "180", "", "排污开始示数不能小于水表底数，请查实后重新输入！"},
        {"1百", "180", "", "开始示数必须是整数！"},
        {"130", "180.5", "", "终止示数必须是整数！"},
        {"130", "180", "2024/02/30", "请输入正确的勘查时间！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        show("Sheet_BA");
        clickRow("SGrid_B", 1);
        EXPECT_EQ(text("Edit_BAC"), QStringLiteral("100")) << "the base reading is shown";
        EXPECT_EQ(text("Edit_BAF"), QStringLiteral("admin"));
        set("Edit_BAD", QString::fromUtf8(c.start));
        set("Edit_BAE", QString::fromUtf8(c.end));
        if (*c.date)
            set("DtEdit_BAA", QString::fromLatin1(c.date));
        click("Bt_BAB");
        EXPECT_EQ(m_dialogs.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(m_dialogs.messages().last().caption, QStringLiteral("提示"));
        EXPECT_EQ(stage(), QStringLiteral("勘查"));
    }

    // Equal readings pass; the correction restores the tick and keeps the stored surveyor.
    show("Sheet_BA");
    clickRow("SGrid_B", 1);
    set("DtEdit_BAA", QStringLiteral("2016/03/15"));
    set("Edit_BAD", QStringLiteral("130"));
    set("Edit_BAE", QStringLiteral("130"));
    control<QCheckBox>("RadBox_BAA")->setChecked(true);
    click("Bt_BAB");
    ASSERT_EQ(stage(), QStringLiteral("归档"));
    exec(checker(), QStringLiteral("update F_排污营业 set 勘查人员='勘查员甲'"));
    show("Sheet_BB");
    clickRow("SGrid_B", 1);
    EXPECT_TRUE(control<QCheckBox>("RadBox_BBA")->isChecked());
    EXPECT_EQ(text("DtEdit_BBA"), QStringLiteral("2016/03/15"));
    set("Edit_BBE", QStringLiteral("150"));
    control<QCheckBox>("RadBox_BBA")->setChecked(false);
    click("Bt_BBA");
    EXPECT_EQ(query(QStringLiteral("select 开始示数,终止示数,排污核减,勘查人员,勘查日期,传票状态 "
                                   "from F_排污营业")),
              QStringList({"130|150|否|勘查员甲|2016/03/15|归档"}));
    EXPECT_FALSE(control<QCheckBox>("RadBox_BBA")->isChecked());

    // The archive with nothing picked says so and changes nothing.
    show("Sheet_C");
    click("Bt_CAA");
    EXPECT_EQ(m_dialogs.lastMessage(), kNothingPicked);
    EXPECT_EQ(stage(), QStringLiteral("归档"));
}

TEST_F(SewagemgrTest, AnOrderIsArchivedOnceAndNeverIntoAClosedAccount)
{
    apply(QStringLiteral("100001"));
    survey(QStringLiteral("130"), QStringLiteral("180"));

    // A second workstation lists and picks the same order for its archive.
    ModuleHost other;
    ASSERT_TRUE(other.load(QStringLiteral("ywgl/sewagemgr.so")));
    QWidget *second = other.open(&checker(), QStringLiteral("admin"));
    showIn(widget<QWidget>(second, QStringLiteral("Sheet_C")));
    auto *secondList = widget<QTableView>(second, QStringLiteral("SGrid_C"));
    QTest::mouseClick(secondList->viewport(), Qt::LeftButton, {},
                      secondList->visualRect(secondList->model()->index(1, 1)).center());
    processEvents();

    archive();
    ASSERT_EQ(stage(), QStringLiteral("已归档"));
    // A reading plan is submitted meanwhile: the extra volume has been billed.
    exec(checker(), QStringLiteral("update G_抄表信息 set 水表示数=200,贴补水量=0 where 用户编号='100001'"));
    m_dialogs.clear();
    widget<QLineEdit>(second, QStringLiteral("Edit_CAC"))->setText(QStringLiteral("重复"));
    widget<QPushButton>(second, QStringLiteral("Bt_CAA"))->click();
    processEvents();
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList({kMoved}));
    EXPECT_EQ(accounts().first(), QStringLiteral("100001|M001|200|0|正常"))
        << "the second archive does not set the account again";
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 归档备注 from F_排污营业")),
              QStringLiteral("已处理"));

    // An account closed while its order waited for the archive is not rewritten.
    exec(checker(), QStringLiteral("delete from F_排污营业"));
    apply(QStringLiteral("100001"));
    survey(QStringLiteral("210"), QStringLiteral("250"));
    EXPECT_EQ(accounts().first(), QStringLiteral("100001|M001|200|-40|正常"))
        << "the survey booked the 40 t exempted";
    exec(checker(), QStringLiteral("update G_抄表信息 set 抄表状态='销户' where 用户编号='100001'"));
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), kNoAccount);
    EXPECT_EQ(stage(), QStringLiteral("归档"));
    EXPECT_EQ(accounts().first(), QStringLiteral("100001|M001|200|-40|销户"));
}

// The start and the end of a discharge are the register's readings as typed: never
// above its 最大示数, never a number the books cannot hold, never another number.
TEST_F(SewagemgrTest, ReadingsAboveTheRegisterOrNoWholeNumberAreRefused)
{
    exec(checker(), u"insert into E_水表信息 (水表编号,最大示数,水表状态) values ('M001',999,'在用')"_qs);
    apply(QStringLiteral("100001"));
    const struct
    {
        const char *start, *end;
        QString message;
    } cases[] = {
        {"130", "1000", u"水表示数不能大于该水表的最大示数999！"_qs},
        {"1000", "1010", u"水表示数不能大于该水表的最大示数999！"_qs},
        {"130", "2147483648", u"终止示数太大，不能大于2147483647！"_qs},
        {"12345678901234567", "180", u"开始示数太大，不能大于2147483647！"_qs},
        {"130.5", "180", u"开始示数必须是整数！"_qs},
        {"130", "", u"你还没有输入排污开始示数或终止示数！"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + "/" + c.end);
        m_dialogs.clear();
        survey(QString::fromLatin1(c.start), QString::fromLatin1(c.end));
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.message});
        EXPECT_EQ(query(u"select concat_ws('|',开始示数,终止示数,传票状态) from F_排污营业"_qs),
                  QStringList{u"勘查"_qs});
    }
    survey(u"130"_qs, u"999"_qs);
    EXPECT_EQ(query(u"select concat_ws('|',开始示数,终止示数,传票状态) from F_排污营业"_qs),
              QStringList{u"130|999|归档"_qs})
        << "the register's largest reading is taken";
}

} // namespace
