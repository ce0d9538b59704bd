// The reading plans' tables against a real server: names, creation all or nothing,
// deletion, the group summary and the roll-forward of submission.

#include "tests/support/planfixture.h"
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/billformula.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/plantables.h"
#include "runtime/billing/readingcharge.h"
#include "runtime/servererrors.h"

#include "platform/db/dberror.h"
#include "platform/db/mariadbconnection.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace testsupport;
using billing::Runner;

const Runner kPlain{QString(), false};

TEST(PlanNames, RuleNameMonthsAndPeriod)
{
    struct Case
    {
        const char *name;
        bool valid;
    };
    const Case cases[] = {
        {"2017N03_2017N05", true},  {"2016N11_2017N02", true},  {"2017N00_2017N05", false},
        {"2017N03_2017N13", false}, {"2017n03_2017n05", false}, {"2017N3_2017N05", false},
        {" 2017N03_2017N05", false}, {"2017N03_2017N05'", false}, {"", false},
        {"2017N03_2017N05_A", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(billing::isPlanName(QString::fromUtf8(c.name)), c.valid) << c.name;

    EXPECT_EQ(billing::planName(2017, 3, 3), u"2017N03_2017N03"_qs);
    EXPECT_EQ(billing::planName(2017, 3, 5), u"2017N03_2017N05"_qs);
    EXPECT_EQ(billing::planName(2017, 11, 2), u"2016N11_2017N02"_qs);
    EXPECT_EQ(billing::planMonths(3, 3), 1);
    EXPECT_EQ(billing::planMonths(3, 5), 3);
    EXPECT_EQ(billing::planMonths(11, 2), 4);
    EXPECT_EQ(billing::periodText(u"2016N11_2017N02"_qs), u"2016.11_2017.02"_qs);
}

// Three groups with customers in every reading state, and masters of both kinds.
class PlanTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db::Connection &c = m_database.checker();
        addCategories(c, {{u"居民"_qs, u"2.5"_qs, u"0"_qs, u"0.1"_qs},
                          {u"商业"_qs, u"4"_qs, u"0"_qs, u"0.2"_qs}});
        MasterRow z1(u"G1"_qs, u"Z1"_qs, u"王工"_qs, u"一级总表"_qs, u"100"_qs);
        z1.extra = u"3"_qs, z1.phone = u"110"_qs, z1.meter = u"ZM1"_qs;
        addMasters(c, {z1, {u"G2"_qs, u"Z2a"_qs, u"李工"_qs, u"一级总表"_qs, u"200"_qs},
                       {u"G2"_qs, u"Z2b"_qs, u"赵工"_qs, u"一级总表"_qs, u"300"_qs},
                       {u"G2"_qs, u"Z2c"_qs, u"李工"_qs, u"二级总表"_qs, u"400"_qs},
                       {u"G3"_qs, u"Z3"_qs, u"孙工"_qs},
                       {u"G4"_qs, u"Z4"_qs, u"周工"_qs, u"二级总表"_qs}});
        AccountRow m1(u"U1"_qs, u"M1"_qs, u"G1"_qs, u"居民"_qs, u"正常"_qs, u"1000"_qs);
        m1.arrears = u"1.5"_qs, m1.baseVolume = u"5"_qs;
        m1.holder = u"张三"_qs, m1.order = u"2"_qs, m1.model = u"LXS-15"_qs;
        AccountRow m2(u"U2"_qs, u"M2"_qs, u"G1"_qs, u"居民"_qs, u"正常"_qs, u"2000"_qs);
        m2.extra = u"5"_qs, m2.holder = u"李四"_qs, m2.order = u"1"_qs;
        m2.model = u"LXS-20"_qs, m2.chargeMode = u"按季"_qs, m2.extraNote = u"换表"_qs;
        AccountRow m3(u"U3"_qs, u"M3"_qs, u"G1"_qs, u"商业"_qs, u"正常"_qs, u"300"_qs);
        m3.holder = u"王五"_qs, m3.order = u"3"_qs;
        AccountRow m7(u"U7"_qs, u"M7"_qs, u"G4"_qs, u"居民"_qs);
        m7.extra = u"4"_qs, m7.extraNote = u"补4"_qs;
        addAccounts(c, {m1, m2, m3, {u"U4"_qs, u"M4"_qs, u"G1"_qs, u"居民"_qs, u"暂停"_qs},
                        {u"U5"_qs, u"M5"_qs, u"G2"_qs, u"居民"_qs, u"正常"_qs, u"50"_qs},
                        {u"U6"_qs, u"M6"_qs, u"G3"_qs, u"居民"_qs},
                        m7,
                        {u"U8"_qs, u"M8"_qs, u"G2"_qs, u"居民"_qs, u"销户"_qs}});
        // The pay quotas: G2 has no loss quota.
        exec(c, u"update D_总表信息 set 户头定额=2,容量定额=50,奖惩水损=25,水损奖=5,水损罚=10,"
                "水损定额=case when 总表名称='G1' then 35 else 0 end,水厂提留率=10,固定水价=1.5"_qs);
    }

    QStringList tables()
    {
        return rows(m_database.checker(),
                    u"select table_name from information_schema.tables where "
                    "table_schema=database() and table_name like 'cb\\_%' order by 1"_qs);
    }
    QString planRows()
    {
        return rows(m_database.checker(), u"select * from J_抄表计划"_qs).join(u'\n');
    }
    billing::PlanRequest request(const QString &name = u"2016N11_2017N02"_qs)
    {
        billing::PlanRequest r;
        r.name = name;
        r.readingDate = u"2017/05/20"_qs;
        r.groups = {u"G1"_qs, u"G2"_qs, u"G4"_qs};
        r.startMonth = 11;
        r.endMonth = 2;
        return r;
    }

    TestDatabase m_database;
    DialogResponder m_dialogs;
    db::Query m_query{&m_database.connection()};
};

TEST_F(PlanTablesTest, CreationTakesTheNormalAccountsOfTheChosenGroups)
{
    const billing::PlanCreated created = billing::createPlan(kPlain, m_query, request());
    ASSERT_TRUE(created.plan) << created.refusal.toStdString();
    EXPECT_EQ(created.plan->billTable(), u"`CB_2016N11_2017N02_A`"_qs);

    db::Connection &c = m_database.checker();
    EXPECT_EQ(rows(c, u"select 计划名称,抄表日期,抄表范围,时间跨度,抄表月份,计划状态,加锁总表 "
                      "from J_抄表计划"_qs),
              QStringList{u"2016N11_2017N02|2017/05/20|G1;G2;G4;|2016.11_2017.02|2|录入示数|"_qs});
    // Suspended, closed and unchosen accounts stay out; values as copied and defaulted.
    EXPECT_EQ(rows(c, u"select 水表编号,用户编号,用户姓名,所属总表,用水性质,本组序号,始抄月份,"
                      "终抄月份,上期示数,贴补水量,水费单价,最小需量,上期欠费,抄表人员,报修电话,"
                      "时间跨度,票据状态,用户状态,收费模式,水表型号,收费方式,抄表计划,贴补说明 "
                      "from CB_2016N11_2017N02_A order by 水表编号"_qs),
              (QStringList{
                  u"M1|U1|张三|G1|居民|2|11|2|1000|0|2.5|20|1.5|王工|110|2016.11_2017.02|未打印|"
                  "正常|按月|LXS-15|现金|2016N11_2017N02|"_qs,
                  u"M2|U2|李四|G1|居民|1|11|2|2000|5|2.5|0|0|王工|110|2016.11_2017.02|未打印|"
                  "正常|按季|LXS-20|现金|2016N11_2017N02|换表"_qs,
                  u"M3|U3|王五|G1|商业|3|11|2|300|0|4|0|0|王工|110|2016.11_2017.02|未打印|"
                  "正常|按月||现金|2016N11_2017N02|"_qs,
                  u"M5|U5||G2|居民|0|11|2|50|0|2.5|0|0|李工||2016.11_2017.02|未打印|"
                  "正常|按月||现金|2016N11_2017N02|"_qs,
                  u"M7|U7||G4|居民|0|11|2|0|4|2.5|0|0|周工||2016.11_2017.02|未打印|"
                  "正常|按月||现金|2016N11_2017N02|补4"_qs,
              }));
    EXPECT_EQ(rows(c, u"select 总表名称,总表别名,管理人员,抄表计划,水表编号,上期示数,贴补水量 "
                      "from CB_2016N11_2017N02_C order by 总表别名"_qs),
              (QStringList{u"G1|Z1|王工|2016N11_2017N02|ZM1|100|3"_qs,
                           u"G2|Z2a|李工|2016N11_2017N02||200|0"_qs,
                           u"G2|Z2b|赵工|2016N11_2017N02||300|0"_qs}));
    // One summary row per group and keeper; G4 has no first-level master meter.
    EXPECT_EQ(rows(c, u"select 总表名称,管理人员,抄表计划,商业量,居民费,收费户数 "
                      "from CB_2016N11_2017N02_B order by 总表名称,管理人员"_qs),
              (QStringList{u"G1|王工|2016N11_2017N02|0|0|0"_qs,
                           u"G2|李工|2016N11_2017N02|0|0|0"_qs,
                           u"G2|赵工|2016N11_2017N02|0|0|0"_qs}));
    EXPECT_EQ(scalar(c, u"select count(*) from information_schema.columns where "
                        "table_schema=database() and table_name='cb_2016n11_2017n02_a'"_qs),
              u"40"_qs);
    EXPECT_EQ(billing::summaryCategories(kPlain, m_query, *created.plan),
              (QStringList{u"居民"_qs, u"商业"_qs})) << "in the order of B_用水性质";
    EXPECT_EQ(scalar(c, u"select count(distinct index_name) from information_schema.statistics "
                        "where table_schema=database() and table_name='cb_2016n11_2017n02_a'"_qs),
              u"3"_qs);
}

TEST_F(PlanTablesTest, RefusalsWriteNothing)
{
    ASSERT_TRUE(makePlan(m_database.checker(), u"2017N03_2017N03"_qs, {u"G3"_qs}, 3, 3));
    const QStringList tablesBefore = tables();
    const QString plansBefore = planRows();
    struct Case
    {
        const char *label;
        billing::PlanRequest request;
        QString refusal;
    };
    billing::PlanRequest badName = request(u"2017N03_2017N05' or '1"_qs);
    billing::PlanRequest noGroups = request();
    noGroups.groups.clear();
    billing::PlanRequest badDate = request();
    badDate.readingDate = u"2017/02/30"_qs;
    // An account set that no login has widened yet holds 1 000 characters of groups.
    exec(m_database.checker(), u"ALTER TABLE J_抄表计划 MODIFY 抄表范围 varchar(1000)"_qs);
    billing::PlanRequest tooManyGroups = request();
    tooManyGroups.groups = QStringList(100, u"一二三四五六七八九十"_qs);
    billing::PlanRequest splitGroup = request();
    splitGroup.groups << u"东;西"_qs;
    billing::PlanRequest heldGroup = request();
    heldGroup.groups << u"g3"_qs;
    const Case cases[] = {
        {"name off the rule", badName, {}},
        {"no group", noGroups, billing::noGroupsMessage()},
        {"no such date", badDate, {}},
        {"groups beyond 抄表范围", tooManyGroups, {}},
        {"existing plan", request(u"2017N03_2017N03"_qs), billing::planExistsMessage()},
        {"a group name holding the list separator", splitGroup,
         u"总表名称[东;西]中含有字符;,请使用不含分号的总表名称!"_qs},
        {"a group an open plan reads", heldGroup,
         u"总表[g3]已经在抄表计划[2017N03_2017N03]中,该计划还没有提交,不能再生成包含该总表的计划!"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const billing::PlanCreated created = billing::createPlan(kPlain, m_query, c.request);
        EXPECT_FALSE(created.plan);
        EXPECT_FALSE(created.refusal.isEmpty());
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(created.refusal, c.refusal);
        }
        EXPECT_EQ(tables(), tablesBefore);
        EXPECT_EQ(planRows(), plansBefore);
    }

    // Once the open plan is submitted its groups may be read again.
    exec(m_database.checker(), u"update J_抄表计划 set 计划状态='完成'"_qs);
    heldGroup.name = u"2017N04_2017N04"_qs;
    EXPECT_TRUE(billing::createPlan(kPlain, m_query, heldGroup).plan);
}

// A creation cut off after its tables were made (a lost server, a killed program)
// leaves them without a plan row: the next creation of the plan removes them and goes
// on. Nothing is started for a creation refused before it starts.
TEST_F(PlanTablesTest, TablesLeftByACreationCutOffGiveWayToTheNext)
{
    db::Connection &c = m_database.checker();
    exec(c, u"create table CB_2016N11_2017N02_A (x int)"_qs);
    exec(c, u"create table CB_2016N11_2017N02_C (x int)"_qs);
    int started = 0;
    const auto start = [&] { return ++started > 0; };
    const billing::PlanCreated created =
        billing::createPlan(kPlain, m_query, request(), {}, start);
    ASSERT_TRUE(created.plan) << created.refusal.toStdString();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(scalar(c, u"select count(*) from CB_2016N11_2017N02_A"_qs), u"5"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from information_schema.columns where "
                        "table_schema=database() and table_name='cb_2016n11_2017n02_c'"_qs),
              u"10"_qs);

    // The plan's own tables are never taken for leftovers, and a refusal starts nothing.
    const billing::PlanCreated again =
        billing::createPlan(kPlain, m_query, request(), {}, start);
    EXPECT_EQ(again.refusal, billing::planExistsMessage());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(scalar(c, u"select count(*) from CB_2016N11_2017N02_A"_qs), u"5"_qs);

    // Abandoned when asked (the same work already running): nothing written.
    billing::PlanRequest other = request(u"2017N05_2017N05"_qs);
    other.groups = {u"G3"_qs};
    const billing::PlanCreated abandoned =
        billing::createPlan(kPlain, m_query, other, {}, [] { return false; });
    EXPECT_FALSE(abandoned.plan);
    EXPECT_TRUE(abandoned.refusal.isEmpty());
    EXPECT_EQ(tables().size(), 3);
}

// Two workstations make one plan at one moment. The second is told that another
// workstation is making it (not that it exists, which it does not yet), and the first
// one's tables, which no committed plan row names yet, stay.
TEST_F(PlanTablesTest, ASecondCreationOfOnePlanAtOneMomentIsToldItIsBeingMade)
{
    db::Connection &c = m_database.checker();
    // Every plan row held by another session holds the first creation at its plan row.
    ASSERT_TRUE(makePlan(c, u"2016N01_2016N01"_qs, {u"G3"_qs}, 1, 1));
    exec(c, u"update J_抄表计划 set 计划状态='完成'"_qs);
    const auto blocker = connect(m_database.name());
    exec(*blocker, u"start transaction"_qs);
    exec(*blocker, u"select * from J_抄表计划 for update"_qs);

    const auto workstation = connect(m_database.name());
    billing::PlanCreated first;
    QString failure;
    std::thread making([&] {
        db::Query query(workstation.get());
        try {
            first = billing::createPlan(kPlain, query, request());
        } catch (const db::DbError &error) {
            failure = error.message();
        }
    });
    const QStringList itsTables = {u"cb_2016n01_2016n01_a"_qs, u"cb_2016n01_2016n01_b"_qs,
                                   u"cb_2016n01_2016n01_c"_qs, u"cb_2016n11_2017n02_a"_qs,
                                   u"cb_2016n11_2017n02_b"_qs, u"cb_2016n11_2017n02_c"_qs};
    QElapsedTimer waited;
    waited.start();
    while (tables() != itsTables && waited.elapsed() < 4000)
        QThread::msleep(10);
    billing::PlanCreated second;
    try {
        second = billing::createPlan(kPlain, m_query, request());
    } catch (const db::DbError &error) {
        second.refusal = error.message();
    }
    const QStringList tablesMeanwhile = tables();
    exec(*blocker, u"rollback"_qs);
    making.join();

    EXPECT_EQ(second.refusal, billing::planBeingMadeMessage(u"2016N11_2017N02"_qs));
    EXPECT_EQ(tablesMeanwhile, itsTables);
    ASSERT_TRUE(first.plan) << failure.toStdString() << first.refusal.toStdString();
    EXPECT_EQ(scalar(c, u"select count(*) from CB_2016N11_2017N02_A"_qs), u"5"_qs);
}

// A workstation that stops answering in the middle of a creation, between its
// transactions (here: as its progress dialog comes up), loses the plan's name within the
// server's bound, so that another workstation may make the plan. Going on, it is told
// that nothing was saved, and nothing was.
TEST_F(PlanTablesTest, ACreationThatStopsAnsweringLosesThePlanNameWithinTheBound)
{
    const auto other = connect(m_database.name());
    const QString isFree =
        u"select is_free_lock(left(concat('2016N11_2017N02','@',database()),64))"_qs;
    bool heldAtFirst = false;
    bool freed = false;
    const auto stopped = [&] {
        heldAtFirst = scalar(*other, isFree) == u"0"_qs;
        QElapsedTimer waited;
        waited.start();
        const qint64 bound = (db::MariaDbConnection::kIdleHoldSeconds + 3) * 1000;
        while (!(freed = scalar(*other, isFree) == u"1"_qs) && waited.elapsed() < bound)
            QThread::msleep(200);
        return true;
    };
    QString told;
    try {
        billing::createPlan(kPlain, m_query, request(), {}, stopped);
    } catch (const db::DbError &error) {
        told = serverErrorMessage(error);
    }
    EXPECT_TRUE(heldAtFirst);
    EXPECT_TRUE(freed);
    EXPECT_TRUE(told.contains(u"本次操作没有保存任何内容"_qs)) << told.toStdString();
    EXPECT_TRUE(tables().isEmpty());
    EXPECT_EQ(planRows(), QString());
}

TEST_F(PlanTablesTest, ACategoryNamedLikeAFixedSummaryColumnIsRefused)
{
    for (const QString &clash : {u"容量水"_qs, u"水资源"_qs, u"排污水"_qs, u"用户水"_qs,
                                 u"收费水"_qs, u"供水总"_qs}) {
        SCOPED_TRACE(clash.toStdString());
        EXPECT_TRUE(billing::categoryClash(clash));
    }
    EXPECT_FALSE(billing::categoryClash(u"居民"_qs));

    addCategories(m_database.checker(), {{u"供水总"_qs, u"1"_qs, u"0"_qs, u"0"_qs}});
    const billing::PlanCreated created = billing::createPlan(kPlain, m_query, request());
    EXPECT_FALSE(created.plan);
    EXPECT_TRUE(created.refusal.contains(u"供水总"_qs)) << created.refusal.toStdString();
    EXPECT_TRUE(tables().isEmpty());
    EXPECT_TRUE(planRows().isEmpty());
}

TEST_F(PlanTablesTest, ARepeatedCustomerOrMeterKeyStillGivesOneBillRowPerAccount)
{
    db::Connection &c = m_database.checker();
    exec(c, u"insert into H_用户信息(用户编号,户主姓名,本组序号) values('U1','张三旧',9),('U2','李四旧',8)"_qs);
    exec(c, u"insert into E_水表信息(水表编号,规格型号) values('M1','LXS-25'),('M2','LXS-10')"_qs);
    ASSERT_TRUE(billing::createPlan(kPlain, m_query, request()).plan);
    // The first customer row gives name and order together; one model of the meter's.
    EXPECT_EQ(rows(c, u"select 水表编号,用户姓名,本组序号,水表型号 from CB_2016N11_2017N02_A "
                      "where 所属总表='G1' order by 水表编号"_qs),
              (QStringList{u"M1|张三|2|LXS-15"_qs, u"M2|李四|1|LXS-10"_qs, u"M3|王五|3|"_qs}));
}

// Long work goes in parts of about kRowsPerPart rows, whole groups each.
TEST_F(PlanTablesTest, GroupsArePackedIntoPartsOfBoundedRows)
{
    const QString counts = u"select 'G1',5000 union all select 'G2',15000 union all "
                           "select 'G3',30000 union all select 'G4',1 union all select 'G5',19999"_qs;
    EXPECT_EQ(billing::partsOfGroups(kPlain, m_query, counts),
              (QList<QStringList>{{u"G1"_qs, u"G2"_qs}, {u"G3"_qs}, {u"G4"_qs, u"G5"_qs}}));
    // In the order asked for; a group without rows rides along.
    EXPECT_EQ(billing::partsOfGroups(kPlain, m_query, counts,
                                     {u"G5"_qs, u"G9"_qs, u"g1"_qs, u"G2"_qs}),
              (QList<QStringList>{{u"G5"_qs, u"G9"_qs}, {u"g1"_qs, u"G2"_qs}}));
}

TEST_F(PlanTablesTest, AFailureAfterTheTablesExistLeavesNothing)
{
    // The plan row is refused by the server only once the three tables are made.
    exec(m_database.checker(),
         u"create trigger refuse_plans before insert on J_抄表计划 for each row "
         "insert into no_such_table values(1)"_qs);
    EXPECT_THROW(billing::createPlan(kPlain, m_query, request()), db::DbError);
    EXPECT_TRUE(tables().isEmpty());
    EXPECT_TRUE(planRows().isEmpty());
}

TEST_F(PlanTablesTest, FindPlanNamesOnlyExistingPlansOfTheRule)
{
    ASSERT_TRUE(makePlan(m_database.checker(), u"2017N03_2017N03"_qs, {u"G1"_qs}, 3, 3));
    const auto found = billing::findPlan(kPlain, m_query, u" 2017N03_2017N03 "_qs);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name(), u"2017N03_2017N03"_qs);
    EXPECT_EQ(found->state(), u"录入示数"_qs);
    EXPECT_TRUE(found->hasTables());
    EXPECT_EQ(found->summaryTable(), u"`CB_2017N03_2017N03_B`"_qs);

    EXPECT_FALSE(billing::findPlan(kPlain, m_query, u"2017N04_2017N04"_qs));
    EXPECT_FALSE(billing::findPlan(kPlain, m_query, u"2017N03_2017N03' or ''='"_qs));

    exec(m_database.checker(), u"drop table CB_2017N03_2017N03_B"_qs);
    EXPECT_FALSE(billing::findPlan(kPlain, m_query, u"2017N03_2017N03"_qs)->hasTables());
}

TEST_F(PlanTablesTest, ReadingGuardStopsWritesOnceThePlanLeftReading)
{
    const auto plan = makePlan(m_database.checker(), u"2017N03_2017N03"_qs, {u"G1"_qs}, 3, 3);
    ASSERT_TRUE(plan);
    const QString write = billing::refuseUnlessReading(*plan, u"计划已经提交！"_qs)
                          + u"update CB_2017N03_2017N03_A set 本期示数=本期示数+1"_qs;
    const QString readings = u"select sum(本期示数) from CB_2017N03_2017N03_A"_qs;
    EXPECT_TRUE(kPlain.guarded(m_query, write));
    EXPECT_EQ(scalar(m_database.checker(), readings), u"3"_qs);
    exec(m_database.checker(), u"update J_抄表计划 set 计划状态='完成'"_qs);
    EXPECT_FALSE(kPlain.guarded(m_query, write));
    EXPECT_EQ(m_dialogs.lastMessage(), u"计划已经提交！"_qs);
    EXPECT_EQ(scalar(m_database.checker(), readings), u"3"_qs);
}

TEST_F(PlanTablesTest, DeletionOnlyWhileReadingAndWithoutOpenBills)
{
    const auto plan = makePlan(m_database.checker(), u"2017N03_2017N03"_qs, {u"G1"_qs}, 3, 3);
    ASSERT_TRUE(plan);
    db::Connection &c = m_database.checker();
    const QString deletion = billing::planDeletion(*plan);

    exec(c, u"insert into K_欠费用户(用户编号,水表编号,抄表计划,收费与否) "
            "values('U1','M1','2017N03_2017N03','未收')"_qs);
    EXPECT_FALSE(kPlain.guarded(m_query, deletion));
    EXPECT_EQ(m_dialogs.lastMessage(), billing::planBilledMessage());
    EXPECT_EQ(tables().size(), 3);
    EXPECT_FALSE(planRows().isEmpty());

    exec(c, u"delete from K_欠费用户"_qs);
    exec(c, u"update J_抄表计划 set 计划状态='完成'"_qs);
    EXPECT_FALSE(kPlain.guarded(m_query, deletion));
    EXPECT_EQ(m_dialogs.lastMessage(), billing::deletionRefusedMessage());
    EXPECT_EQ(tables().size(), 3);

    // A table already gone does not stop the rest.
    exec(c, u"update J_抄表计划 set 计划状态='录入示数'"_qs);
    exec(c, u"drop table CB_2017N03_2017N03_C"_qs);
    EXPECT_TRUE(kPlain.guarded(m_query, deletion));
    EXPECT_TRUE(tables().isEmpty());
    EXPECT_TRUE(planRows().isEmpty());
}

// Once a bill of the plan has been issued, collected or paid from the prepaid balance,
// deleting the plan would let its water be billed again: refused, whichever way the
// bill left the plan. Bills made and collected as the billing and counter modules do.
TEST_F(PlanTablesTest, DeletionRefusedOnceABillHasLeftThePlan)
{
    db::Connection &c = m_database.checker();
    const QString journal = billing::ensureJournal(m_query);
    exec(c, u"update G_抄表信息 set 收费模式='用水量*用水单价'"_qs);
    const auto read = [&](const billing::Plan &plan) {
        exec(c, u"update %1 set 本期示数=上期示数+10,抄表水量=10,抄表水费=25"_qs.arg(
                    plan.billTable()));
    };
    const auto settle = [&](const billing::Plan &plan) {
        exec(c, u"update J_抄表计划 set 加锁总表='G1&' where 计划名称='%1'"_qs.arg(plan.name()));
        ASSERT_TRUE(kPlain.guarded(
            m_query, billing::planSettlement(plan, journal, u"2017/05/20"_qs), true));
    };
    // The counter's posting: the bill row marked paid, the open bill gone.
    const auto collectAll = [&](const billing::Plan &plan) {
        exec(c, u"update %1 a join K_欠费用户 k on k.水表编号=a.水表编号 and k.抄表计划='%2' "
                "and k.收费与否='未收' set a.收费人员='收费员',a.票据状态='已打印',"
                "a.收费与否='已收',a.收费方式='坐收',a.票据编号=1001"_qs.arg(plan.billTable(),
                                                                       plan.name()));
        exec(c, u"delete from K_欠费用户 where 抄表计划='%1'"_qs.arg(plan.name()));
    };
    struct Case
    {
        const char *label;
        std::function<void(const billing::Plan &)> billing;
        QString refusal; // empty: deleted
    };
    const Case cases[] = {
        {"nothing billed", [](const billing::Plan &) {}, {}},
        {"readings typed, not billed", read, {}},
        {"settled, every bill still open",
         [&](const billing::Plan &p) {
             read(p);
             settle(p);
         },
         billing::planBilledMessage()},
        {"settled, every bill collected at the counter",
         [&](const billing::Plan &p) {
             read(p);
             settle(p);
             collectAll(p);
         },
         billing::planBilledMessage()},
        {"one meter re-billed by a correction",
         [&](const billing::Plan &p) {
             const auto seen = billing::receiptsSeen(kPlain, m_query, p, u"M1"_qs);
             ASSERT_TRUE(kPlain.guarded(
                 m_query, billing::meterRebilling(p, u"M1"_qs, billing::Reading::Current, 1008,
                                                  seen, journal, u"2017/05/20"_qs)));
         },
         billing::planBilledMessage()},
        {"settled, every total below 0: no bill",
         [&](const billing::Plan &p) {
             exec(c, u"update %1 set 上期欠费=-100"_qs.arg(p.billTable()));
             settle(p);
         },
         {}},
        {"paid from the prepaid balance, the rest collected at the counter",
         [&](const billing::Plan &p) {
             exec(c, u"insert into E_预存水费(用户编号,水表编号,预存金额) values('U1','M1',10)"_qs);
             read(p);
             settle(p);
             collectAll(p);
         },
         billing::planBilledMessage()},
        {"submitted",
         [&](const billing::Plan &p) {
             exec(c, u"update J_抄表计划 set 计划状态='完成' where 计划名称='%1'"_qs.arg(p.name()));
         },
         billing::deletionRefusedMessage()},
    };
    int month = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        ++month;
        const QString name = billing::planName(2017, month, month);
        const auto plan = makePlan(c, name, {u"G1"_qs}, month, month);
        ASSERT_TRUE(plan);
        k.billing(*plan);
        m_dialogs.clear();
        const bool deleted = billing::deletePlan(kPlain, m_query, *plan, {});
        EXPECT_EQ(deleted, k.refusal.isEmpty());
        EXPECT_EQ(m_dialogs.lastMessage(), k.refusal);
        const QString planTables =
            u"select count(*) from information_schema.tables where table_schema=database() "
            "and table_name in ('cb_%1_a','cb_%1_b','cb_%1_c')"_qs.arg(name.toLower());
        EXPECT_EQ(scalar(c, planTables), deleted ? u"0"_qs : u"3"_qs);
        EXPECT_EQ(scalar(c, u"select count(*) from J_抄表计划 where 计划名称='%1'"_qs.arg(name)),
                  deleted ? u"0"_qs : u"1"_qs);
    }
}

TEST_F(PlanTablesTest, AWorkOrderWaitsForAnUnsubmittedPlanHoldingItsMeter)
{
    db::Connection &c = m_database.checker();
    ASSERT_TRUE(makePlan(c, u"2017N03_2017N03"_qs, {u"G1"_qs}, 3, 3));
    const auto run = [&](const billing::UnsubmittedPlans &open, const QString &meter) {
        return kPlain.guarded(m_query, billing::refuseWhilePlanHolds(
                                           open, u"a.水表编号='%1'"_qs.arg(meter)));
    };
    const billing::UnsubmittedPlans open = billing::unsubmittedPlans(kPlain, m_query);
    EXPECT_FALSE(run(open, u"M1"_qs));
    EXPECT_EQ(m_dialogs.lastMessage(), billing::planHoldsMeterMessage(u"2017N03_2017N03"_qs));
    EXPECT_TRUE(run(open, u"M5"_qs));

    // A plan made after the list was read is not overlooked.
    ASSERT_TRUE(makePlan(c, u"2017N04_2017N04"_qs, {u"G2"_qs}, 4, 4));
    EXPECT_FALSE(run(open, u"M5"_qs));
    EXPECT_EQ(m_dialogs.lastMessage(), billing::newPlanMessage());
    EXPECT_FALSE(run(billing::unsubmittedPlans(kPlain, m_query), u"M5"_qs));
    EXPECT_EQ(m_dialogs.lastMessage(), billing::planHoldsMeterMessage(u"2017N04_2017N04"_qs));

    // Submitted plans, and a plan row whose tables are gone, hold nothing.
    exec(c, u"update J_抄表计划 set 计划状态='完成'"_qs);
    exec(c, u"insert into J_抄表计划(计划名称,计划状态) values ('2017N07_2017N07','录入示数')"_qs);
    EXPECT_TRUE(run(billing::unsubmittedPlans(kPlain, m_query), u"M1"_qs));
}

// An extra volume below 0 is a deduction (a sewage discharge exempted after a plan billed
// it): the reading charges and the bill apply it only as far as the volume read, and in
// the charge mode 基数*用水单价 the base, stay at 0 or more; the plan's summary counts what
// was applied and the submission carries the rest. A deduction booked after the plan's
// bill was made stays on the account whole.
TEST_F(PlanTablesTest, ADeductionIsAppliedAsFarAsTheBillAllowsAndTheRestCarried)
{
    db::Connection &c = m_database.checker();
    const QString account = u"update G_抄表信息 set 收费模式='%2',最小需量=%3,贴补水量=%4,累积欠费=0 "
                            "where 水表编号='%1'"_qs;
    exec(c, account.arg(u"M1", u"用水量*用水单价", u"5", u"-30"));
    exec(c, account.arg(u"M2", u"基数*用水单价", u"8", u"-30"));
    exec(c, account.arg(u"M3", u"基数*用水单价", u"8", u"-3"));
    const auto plan = makePlan(c, u"2017N03_2017N03"_qs, {u"G1"_qs}, 3, 3);
    ASSERT_TRUE(plan);
    const struct
    {
        const char *meter;
        qint64 previous, current;
    } readings[] = {{"M1", 1000, 1012}, {"M2", 2000, 2020}, {"M3", 300, 310}};
    for (const auto &r : readings) {
        const QString volume = QString::number(r.current - r.previous);
        kPlain.exec(m_query, billing::readingCharges(
                                 *plan, u"a.水表编号='%1'"_qs.arg(QString::fromLatin1(r.meter)),
                                 u"a.本期示数=%1,a.抄表水量=%2"_qs.arg(r.current).arg(volume),
                                 volume));
    }
    exec(c, u"update J_抄表计划 set 加锁总表='G1&'"_qs);
    ASSERT_TRUE(kPlain.guarded(
        m_query, billing::planSettlement(*plan, billing::ensureJournal(m_query), u"2017/03/20"_qs),
        true));
    // M1: 12 t read, all 12 taken off. M2: 20 t read, its base of 8 t lets 8 be taken off.
    // M3: the 3 t all taken off; its base bill is (8 - 3) t at 4.00.
    EXPECT_EQ(rows(c, u"select 水表编号,抄表水量,贴补水量,抄表水费,水资源费,本期金额 from "
                      "CB_2017N03_2017N03_A order by 水表编号"_qs),
              (QStringList{u"M1|12|-30|0|0|0"_qs, u"M2|20|-30|30|1.2|1.2"_qs,
                           u"M3|10|-3|28|1.4|21.4"_qs}));
    // A deduction booked on the account after M3's bill was made out.
    exec(c, u"update G_抄表信息 set 贴补水量=贴补水量-4 where 水表编号='M3'"_qs);

    exec(c, u"update CB_2017N03_2017N03_C set 本期示数=150,抄表水量=50,供水总量=50"_qs);
    const QStringList categories = billing::summaryCategories(kPlain, m_query, *plan);
    ASSERT_TRUE(kPlain.guarded(m_query, billing::planSubmission(*plan, categories)))
        << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(rows(c, u"select 总表名称,居民量,商业量,收费水量 from CB_2017N03_2017N03_B"_qs),
              QStringList{u"G1|12|7|19"_qs});
    EXPECT_EQ(rows(c, u"select 水表编号,水表示数,贴补水量 from G_抄表信息 where 水表编号 in "
                      "('M1','M2','M3') order by 水表编号"_qs),
              (QStringList{u"M1|1012|-18"_qs, u"M2|2020|-22"_qs, u"M3|310|-4"_qs}));
}

QStringList leftOut(const billing::PlanCreated &created)
{
    QStringList meters;
    for (const billing::LeftOutMeter &m : created.leftOut)
        meters << QStringList{m.meter, m.customer, m.plan}.join(u'|');
    return meters;
}

// A meter moved to another group while a plan holds it would be billed twice: the new
// plan leaves it out and says why. A suspension or closure surveyed and not archived
// keeps its meter in the plans: its survey made the survey reading the account's, and
// the water from there flows until the valve is shut.
TEST_F(PlanTablesTest, ACustomerMeterStandsInOneUnsubmittedPlanAtMost)
{
    db::Connection &c = m_database.checker();
    ASSERT_TRUE(makePlan(c, u"2017N03_2017N03"_qs, {u"G1"_qs}, 3, 3));
    exec(c, u"update G_抄表信息 set 所属总表='G2' where 用户编号 in ('U1','U3')"_qs);
    // M2 again, on another customer: not the account the plan holds.
    addAccounts(c, {{u"U9"_qs, u"M2"_qs, u"G2"_qs, u"居民"_qs},
                    {u"U10"_qs, u"M10"_qs, u"G2"_qs, u"居民"_qs},
                    {u"U11"_qs, u"M11"_qs, u"G2"_qs, u"居民"_qs}});
    exec(c, u"insert into F_暂停营业(用户编号,水表编号,传票状态) values ('U5','M5','缴费'),"
            "('U1','M1','施工'),('U11','M11','勘查'),('U9','M2','已归档')"_qs);
    exec(c, u"insert into F_销户营业(用户编号,水表编号,传票状态) values ('U10','M10','归档'),"
            "('U5','M11','缴费')"_qs);

    billing::PlanRequest southern = request(u"2017N04_2017N04"_qs);
    southern.groups = {u"G2"_qs};
    const billing::PlanCreated created = billing::createPlan(kPlain, m_query, southern);
    ASSERT_TRUE(created.plan) << created.refusal.toStdString();
    EXPECT_EQ(leftOut(created), (QStringList{u"M1|U1|2017N03_2017N03"_qs,
                                             u"M3|U3|2017N03_2017N03"_qs}));
    EXPECT_EQ(rows(c, u"select 用户编号,水表编号 from CB_2017N04_2017N04_A order by 用户编号"_qs),
              (QStringList{u"U10|M10"_qs, u"U11|M11"_qs, u"U5|M5"_qs, u"U9|M2"_qs}));
    EXPECT_EQ(rows(c, u"select 用户编号 from CB_2017N03_2017N03_A order by 用户编号"_qs),
              (QStringList{u"U1"_qs, u"U2"_qs, u"U3"_qs}))
        << "the plan that holds them keeps its copies";
}

// A plan row that turns up unsubmitted only after the creation read the open plans, as
// one made meanwhile on another workstation does, is not overlooked.
TEST_F(PlanTablesTest, APlanMadeMeanwhileOnAnotherWorkstationIsNotOverlooked)
{
    db::Connection &c = m_database.checker();
    ASSERT_TRUE(makePlan(c, u"2017N03_2017N03"_qs, {u"G1"_qs}, 3, 3));
    exec(c, u"update J_抄表计划 set 计划状态='完成'"_qs);
    exec(c, u"update G_抄表信息 set 所属总表='G2' where 用户编号='U1'"_qs);
    exec(c, u"start transaction"_qs);
    exec(c, u"update J_抄表计划 set 计划状态='录入示数'"_qs);
    std::thread otherWorkstation([&c] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        exec(c, u"commit"_qs);
    });
    billing::PlanRequest southern = request(u"2017N04_2017N04"_qs);
    southern.groups = {u"G2"_qs};
    const QStringList tablesBefore = tables();
    const billing::PlanCreated refused = billing::createPlan(kPlain, m_query, southern);
    otherWorkstation.join();
    EXPECT_FALSE(refused.plan);
    EXPECT_EQ(refused.refusal, billing::newPlanMessage());
    EXPECT_EQ(tables(), tablesBefore);

    const billing::PlanCreated created = billing::createPlan(kPlain, m_query, southern);
    ASSERT_TRUE(created.plan) << created.refusal.toStdString();
    EXPECT_EQ(leftOut(created), QStringList{u"M1|U1|2017N03_2017N03"_qs});
}

TEST(PlanLeftOut, AHandfulIsListedAndTheRestCounted)
{
    QList<billing::LeftOutMeter> meters = {{u"M1"_qs, u"U1"_qs, u"2017N03_2017N03"_qs},
                                           {u"M2"_qs, u"U2"_qs, u"2017N04_2017N04"_qs}};
    EXPECT_EQ(billing::leftOutMessage(meters),
              u"下列2块水表没有放进新的抄表计划:\n"
              "水表[M1](用户编号U1)还在未提交的抄表计划[2017N03_2017N03]中\n"
              "水表[M2](用户编号U2)还在未提交的抄表计划[2017N04_2017N04]中\n"
              "未提交计划中的水表在该计划提交后再进入新计划。"_qs);
    for (int i = 3; i <= 25; ++i)
        meters << billing::LeftOutMeter{u"M%1"_qs.arg(i), u"U%1"_qs.arg(i),
                                        u"2017N03_2017N03"_qs};
    const QStringList lines = billing::leftOutMessage(meters).split(u'\n');
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines.first(), u"下列25块水表没有放进新的抄表计划:"_qs);
    EXPECT_EQ(lines[10], u"水表[M10](用户编号U10)还在未提交的抄表计划[2017N03_2017N03]中"_qs);
    EXPECT_EQ(lines[11], u"……另有15块水表没有列出"_qs);
    EXPECT_TRUE(billing::leftOutMessage({}).isEmpty());
}

// Readings and bills as entry and settlement would leave them.
class SubmissionTest : public PlanTablesTest
{
protected:
    void SetUp() override
    {
        PlanTablesTest::SetUp();
        auto made = makePlan(m_database.checker(), u"2016N11_2017N02"_qs,
                             {u"G1"_qs, u"G2"_qs, u"G4"_qs}, 11, 2);
        ASSERT_TRUE(made);
        m_plan = made;
        db::Connection &c = m_database.checker();
        const QString bill = u"update CB_2016N11_2017N02_A set 本期示数=%2,抄表水量=%3,抄表水费=%4,"
                             "容量水费=%5,水资源费=%6,本期金额=%7,累积欠费=%8,"
                             "收费与否=if(本期金额>=0,'未收',null) where 水表编号='%1'"_qs;
        exec(c, bill.arg(u"M1", u"1010", u"10", u"25", u"6", u"1", u"33.5", u"0.5"));
        exec(c, bill.arg(u"M2", u"2020", u"20", u"62.5", u"4", u"2.5", u"69", u"0"));
        exec(c, bill.arg(u"M3", u"304", u"4", u"16", u"0", u"0.8", u"-1", u"0"));
        exec(c, bill.arg(u"M5", u"57", u"7", u"17.5", u"0", u"0.7", u"-5", u"0"));
        exec(c, bill.arg(u"M7", u"9", u"9", u"22.5", u"0", u"0.9", u"0", u"0"));
        const QString master = u"update CB_2016N11_2017N02_C set 本期示数=%2,供水总量=%3 "
                               "where 总表别名='%1'"_qs;
        exec(c, master.arg(u"Z1", u"150.7", u"50"));
        exec(c, master.arg(u"Z2a", u"212", u"12"));
        exec(c, master.arg(u"Z2b", u"308", u"8"));
        exec(c, u"update CB_2016N11_2017N02_B set 加减水损=2 where 总表名称='G1'"_qs);
    }

    bool submit()
    {
        return kPlain.guarded(m_query, billing::planSubmission(
                                           *m_plan, billing::summaryCategories(kPlain, m_query,
                                                                              *m_plan)));
    }
    QStringList accounts()
    {
        return rows(m_database.checker(),
                    u"select 水表编号,抄表状态,水表示数,累积欠费,抄表时间,抄表计划,贴补水量,贴补说明 "
                    "from G_抄表信息 order by 水表编号"_qs);
    }
    QStringList masters()
    {
        return rows(m_database.checker(), u"select 总表别名,抄表示数,贴补水量,抄表计划 "
                                          "from D_总表信息 order by 总表别名"_qs);
    }

    std::optional<billing::Plan> m_plan;
};

TEST_F(SubmissionTest, WritesTheGroupSummaryAndRollsForward)
{
    db::Connection &c = m_database.checker();
    // After the plan was made: a work order suspends M2 and records a newer extra volume.
    exec(c, u"update G_抄表信息 set 抄表状态='暂停',贴补水量=8,贴补说明='新贴补' "
            "where 水表编号='M2'"_qs);
    // A category added later has no columns in this plan and does not get in the way.
    addCategories(c, {{u"工业"_qs, u"3"_qs, u"0"_qs, u"0"_qs}});

    ASSERT_TRUE(submit()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(scalar(c, u"select 计划状态 from J_抄表计划"_qs), u"完成"_qs);

    // 居民 counts M3's volume too (categories filter on 抄表水量 only); G2's only bill
    // is negative, so its 收费水量 stays 0 and 平均水价 is not divided.
    EXPECT_EQ(rows(c, u"select 总表名称,管理人员,居民量,居民费,商业量,商业费,供水总量,用户水费,"
                      "容量水费,水资源费,实收金额,收费水量,固定水价,户头金额,水损奖惩,水工应得,"
                      "水厂提留,水工实得,水厂实得,本期水损,加减水损,计算水损,考核水损,收费户数,"
                      "平均水价 from CB_2016N11_2017N02_B order by 总表名称,管理人员"_qs),
              (QStringList{
                  u"G1|王工|35|87.5|4|16|50|87.5|10|3.5|101|35|1.5|4|-70|-58.75|-5.88|-52.87|"
                  "159.75|30|2|32|35|2|2.5"_qs,
                  u"G2|李工|7|17.5|0|0|20|0|0|0|0|0|1.5|0|-750|-750|-75|-675|750|100|0|100|0|0|0"_qs,
                  u"G2|赵工|7|17.5|0|0|20|0|0|0|0|0|1.5|0|-750|-750|-75|-675|750|100|0|100|0|0|0"_qs,
              }));
    // Negative bills (M3, M5) are not rolled; M2 keeps its suspension, and of its extra
    // volume what the work order added (the plan billed the 5 it held before), with the
    // note; M7's extra volume, billed by this plan, is cleared with its note.
    EXPECT_EQ(accounts(), (QStringList{
                              u"M1|正常|1010|0.5|2|2016N11_2017N02|0|"_qs,
                              u"M2|暂停|2020|0|2|2016N11_2017N02|3|新贴补"_qs,
                              u"M3|正常|300|0|||0|"_qs,
                              u"M4|暂停|0|0|||0|"_qs,
                              u"M5|正常|50|0|||0|"_qs,
                              u"M6|正常|0|0|||0|"_qs,
                              u"M7|正常|9|0|2|2016N11_2017N02|0|"_qs,
                              u"M8|销户|0|0|||0|"_qs,
                          }));
    // The register keeps whole readings: 150.7 is cut to 150.
    EXPECT_EQ(masters(), (QStringList{u"Z1|150|0|2016N11_2017N02"_qs,
                                      u"Z2a|212|0|2016N11_2017N02"_qs,
                                      u"Z2b|308|0|2016N11_2017N02"_qs, u"Z2c|400|0|"_qs,
                                      u"Z3|0|0|"_qs, u"Z4|0|0|"_qs}));

    // The next plan starts from what was rolled forward.
    auto next = makePlan(c, u"2017N03_2017N03"_qs, {u"G1"_qs}, 3, 3);
    ASSERT_TRUE(next);
    EXPECT_EQ(rows(c, u"select 水表编号,上期示数,上期欠费 from CB_2017N03_2017N03_A "
                      "order by 水表编号"_qs),
              (QStringList{u"M1|1010|0.5"_qs, u"M3|300|0"_qs}));
    EXPECT_EQ(scalar(c, u"select 上期示数 from CB_2017N03_2017N03_C"_qs), u"150"_qs);
}

// The remainder carried is what is really still owed: an open bill's (a late fee lives
// only there), the plan row's for a bill collected or paid from the balance, plus any
// change made to the reading account's remainder since the plan took it.
TEST_F(SubmissionTest, CarriesTheOpenBillsRemainderAndKeepsLaterChanges)
{
    db::Connection &c = m_database.checker();
    exec(c, u"insert into K_欠费用户 (抄表计划,水表编号,用户编号,收费与否,累积欠费) values "
            "('2016N11_2017N02','M1','U1','未收',0.06),('2016N11_2017N02','M7','U7','已收',0.9),"
            "('2016N09_2016N10','M7','U7','未收',0.3)"_qs);
    // A late fee on an older plan's open bill moved M2's carried remainder meanwhile.
    exec(c, u"update G_抄表信息 set 累积欠费=累积欠费+0.2 where 水表编号='M2'"_qs);
    ASSERT_TRUE(submit()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(rows(c, u"select 水表编号,累积欠费 from G_抄表信息 where 水表编号 in ('M1','M2','M7') "
                      "order by 水表编号"_qs),
              (QStringList{u"M1|0.06"_qs, u"M2|0.2"_qs, u"M7|0"_qs}));
}

// A meter read but never billed (its group locked after the settlement, or never
// settled): the plan's row has no remainder of its own to carry.
TEST_F(SubmissionTest, AMeterTheSettlementNeverBilledKeepsItsArrearsAndExtraVolume)
{
    db::Connection &c = m_database.checker();
    exec(c, u"update G_抄表信息 set 累积欠费=7.77,贴补水量=3 where 水表编号='M1'"_qs);
    exec(c, u"update CB_2016N11_2017N02_A set 收费与否=null,累积欠费=0,上期欠费=7.77,"
            "贴补水量=3 where 水表编号='M1'"_qs);
    ASSERT_TRUE(submit()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(accounts().value(0), u"M1|正常|1010|7.77|2|2016N11_2017N02|3|"_qs);
}

TEST_F(SubmissionTest, UnreadMetersKeepTheirReadingAndZeroReadingsCount)
{
    db::Connection &c = m_database.checker();
    // Master meters: Z2b rolled over to exactly 0, Z2a is new (previous 0) without flow.
    exec(c, u"update CB_2016N11_2017N02_C set 本期示数=0,抄表水量=9,供水总量=9 "
            "where 总表别名='Z2b'"_qs);
    exec(c, u"update CB_2016N11_2017N02_C set 上期示数=0,本期示数=0,供水总量=0 "
            "where 总表别名='Z2a'"_qs);
    // Customer meters nobody read: M5 never billed, with arrears carried in its account;
    // M1 billed all the same (base charge and arrears), its remainder 0.5.
    exec(c, u"update CB_2016N11_2017N02_A set 本期示数=0,抄表水量=0,本期金额=0 "
            "where 水表编号='M5'"_qs);
    exec(c, u"update G_抄表信息 set 累积欠费=33,贴补水量=2 where 水表编号='M5'"_qs);
    exec(c, u"update CB_2016N11_2017N02_A set 本期示数=0,抄表水量=0,收费与否='未收' "
            "where 水表编号='M1'"_qs);
    // M2 unread too, its account's extra volume (a sewage order's) on its bill but not
    // charged: no water was read to charge it with.
    exec(c, u"update G_抄表信息 set 贴补水量=6,贴补说明='排污' where 水表编号='M2'"_qs);
    exec(c, u"update CB_2016N11_2017N02_A set 本期示数=0,抄表水量=0,抄表水费=0,贴补水量=6,"
            "本期金额=6 where 水表编号='M2'"_qs);

    ASSERT_TRUE(submit()) << m_dialogs.lastMessage().toStdString();
    const QStringList after = accounts();
    EXPECT_EQ(after.value(0), u"M1|正常|1000|0.5|2|2016N11_2017N02|0|"_qs);
    EXPECT_EQ(after.value(1), u"M2|正常|2000|0|2|2016N11_2017N02|6|排污"_qs);
    // The summary counts no ton of M2's extra volume either: the next plan's bill charges
    // it, and counted here as well the group's billed volume and loss would be wrong twice.
    EXPECT_EQ(rows(c, u"select s.总表名称,s.收费水量 from CB_2016N11_2017N02_B s where "
                      "s.总表名称=(select 所属总表 from CB_2016N11_2017N02_A where 水表编号='M2')"_qs),
              rows(c, u"select 所属总表,sum(抄表水量) from CB_2016N11_2017N02_A where 本期金额>=0 "
                      "and 所属总表=(select 所属总表 from CB_2016N11_2017N02_A where 水表编号='M2') "
                      "group by 所属总表"_qs));
    EXPECT_EQ(after.value(4), u"M5|正常|50|33|||2|"_qs);
    EXPECT_EQ(masters().mid(0, 3), (QStringList{u"Z1|150|0|2016N11_2017N02"_qs,
                                                u"Z2a|0|0|2016N11_2017N02"_qs,
                                                u"Z2b|0|0|2016N11_2017N02"_qs}));
}

// A suspension's or closure's construction shut the valve and marked the account: only
// a reading rolled forward, taken after the shut, clears the mark. M1 unread but billed,
// M5 unread and unbilled, M7 read.
TEST_F(SubmissionTest, AValveShutMarkWaitsForAReading)
{
    db::Connection &c = m_database.checker();
    exec(c, u"update CB_2016N11_2017N02_A set 本期示数=0,抄表水量=0,收费与否='未收' "
            "where 水表编号='M1'"_qs);
    exec(c, u"update CB_2016N11_2017N02_A set 本期示数=0,抄表水量=0,本期金额=0 "
            "where 水表编号='M5'"_qs);
    exec(c, u"update G_抄表信息 set 抄表计划='关阀待抄' where 水表编号 in ('M1','M5','M7')"_qs);
    ASSERT_TRUE(submit()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(rows(c, u"select 水表编号,水表示数,抄表计划 from G_抄表信息 where 水表编号 in "
                      "('M1','M5','M7') order by 水表编号"_qs),
              (QStringList{u"M1|1000|关阀待抄"_qs, u"M5|50|关阀待抄"_qs,
                           u"M7|9|2016N11_2017N02"_qs}));
}

TEST_F(SubmissionTest, CategoryDeletedSinceCreationKeepsVolumeAndChargeTogether)
{
    db::Connection &c = m_database.checker();
    exec(c, u"delete from B_用水性质 where 用水性质='商业'"_qs);
    ASSERT_TRUE(submit()) << m_dialogs.lastMessage().toStdString();
    // M3's 4 t at the 4.00 its bill carries; 居民 at today's price as before.
    EXPECT_EQ(rows(c, u"select 总表名称,居民量,居民费,商业量,商业费,用户水费 from "
                      "CB_2016N11_2017N02_B where 总表名称='G1'"_qs),
              QStringList{u"G1|35|87.5|4|16|87.5"_qs});
}

TEST_F(SubmissionTest, HappensOnceAndNeverWithoutMasterReadings)
{
    db::Connection &c = m_database.checker();
    exec(c, u"update CB_2016N11_2017N02_C set 本期示数=0 where 总表别名='Z2b'"_qs);
    const QStringList accountsBefore = accounts();
    EXPECT_FALSE(submit());
    EXPECT_EQ(m_dialogs.lastMessage(), billing::masterReadingMissingRefusal());
    EXPECT_EQ(scalar(c, u"select 计划状态 from J_抄表计划"_qs), u"录入示数"_qs);
    EXPECT_EQ(accounts(), accountsBefore);
    EXPECT_EQ(scalar(c, u"select sum(供水总量) from CB_2016N11_2017N02_B"_qs), u"0"_qs);
    EXPECT_EQ(rows(c, billing::missingMasterReadings(*m_plan)).size(), 1);

    exec(c, u"update CB_2016N11_2017N02_C set 本期示数=308 where 总表别名='Z2b'"_qs);
    ASSERT_TRUE(submit());
    // A stale second submission with other readings changes nothing.
    exec(c, u"update CB_2016N11_2017N02_A set 本期示数=5000 where 水表编号='M1'"_qs);
    const QStringList after = accounts();
    m_dialogs.clear();
    EXPECT_FALSE(submit());
    EXPECT_EQ(m_dialogs.lastMessage(), billing::submissionRefusedMessage());
    EXPECT_EQ(accounts(), after);

    exec(c, u"update J_抄表计划 set 计划状态='已经提交'"_qs);
    EXPECT_FALSE(submit());
}

} // namespace
