// The reading cycle at 100 000 customer meters in 500 master-meter groups: creating a
// plan and submitting it through the plan-table unit, each against the same work
// sent as bare set-based statements on the same server, with the ratio.
// Run through bench/run-bench.sh, which starts a private durable server.

#include "bench/benchtiming.h"
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"

#include "platform/db/dberror.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using bench::seconds;

// Seeds a temporary database, then in each round builds two plans over the same groups, fills both
// with made-up readings and submits both, timing creation and submission. One plan goes through
// billing::createPlan and billing::planSubmission; the other is made of statement lists from
// bareCreation and bareSubmission, which bare() sends. The data runs from the books into the
// plan's CB_ tables and, on submission, back into the books, so each round starts from what the
// last one left. Creation, readings and submission must follow in that order.
constexpr int kMeters = 100000;
// groups() follows this constant, but the seeding SQL spells out 500 and 100000 itself, and
// kMeters only feeds the opening message. Change the constants and the SQL together.
constexpr int kGroups = 500;

using testsupport::exec;

// Statements one by one, outside any transaction, without log or checks.
void bare(db::Connection &connection, const QStringList &statements)
{
    for (const QString &statement : statements)
        exec(connection, statement);
}

// The seq_1_to_N tables come from MariaDB's sequence engine. Meter M7 gets 商业 (1+7 mod 3 = 2) and
// group G8, and each group gets 200 meters. Every hundredth meter is 暂停, and these all fall into
// G1, G101, G201, G301 and G401, so those five groups have no 正常 meter at all.
void fillBooks(db::Connection &c)
{
    bare(c, {
        // 500 group names do not fit the 1000 characters of 抄表范围.
        u"ALTER TABLE J_抄表计划 MODIFY 抄表范围 varchar(4000)"_qs,
        u"insert into B_用水性质 values ('居民',2.5,0.8,0.2),('商业',4,1,0.3),('工业',5,1.2,0.4)"_qs,
        u"insert into D_总表信息(总表名称,总表别名,水表编号,管理人员,总表性质,抄表示数,贴补水量,"
        "户头定额,容量定额,奖惩水损,水损奖,水损罚,水损定额,水厂提留率,固定水价,报修电话) "
        "select concat('G',seq),concat('Z',seq),concat('ZM',seq),concat('K',seq mod 50),"
        "'一级总表',1000,0,1,30,20,5,8,15,10,1.2,'12345' from seq_1_to_500"_qs,
        u"insert into G_抄表信息(水表编号,用户编号,用水性质,最小需量,所属总表,收费模式,抄表计划,"
        "水表示数,贴补水量,累积欠费,抄表状态) select concat('M',seq),concat('U',seq),"
        "elt(1+seq mod 3,'居民','商业','工业'),5,concat('G',1+seq mod 500),'按月','New',"
        "seq mod 1000,seq mod 7,0,if(seq mod 100=0,'暂停','正常') from seq_1_to_100000"_qs,
        u"insert into H_用户信息(用户编号,户主姓名,本组序号) "
        "select concat('U',seq),concat('户',seq),seq div 500 from seq_1_to_100000"_qs,
        u"insert into E_水表信息(水表编号,规格型号,最大示数,水表状态) "
        "select concat('M',seq),'LXS-15',99999,'使用' from seq_1_to_100000"_qs,
    });
}

QStringList groups()
{
    // The names must equal concat('G',seq) in the seeding, or the plans would find no meters.
    QStringList names;
    for (int i = 1; i <= kGroups; ++i)
        names << QStringLiteral("G%1").arg(i);
    return names;
}

QString groupList()
{
    // Gives 'G1','G2',...,'G500' for an SQL in (...) list. Nothing is escaped, which suffices for
    // names made of a letter and digits.
    return u'\'' + groups().join(QStringLiteral("','")) + u'\'';
}

// Plan creation written by hand: the tables, the plan row, the fill.
QStringList bareCreation(const QString &plan)
{
    const QString a = QStringLiteral("CB_%1_A").arg(plan);
    // The order matters: the tables come first, and CB_.._C is filled before CB_.._B, which is
    // selected from it. The marked group list is 2892 characters long (1892 for the names, 1000
    // for the marks and semicolons), hence the widened column. The subquery grouped by 总表名称 yields
    // one row per master meter name, so the join cannot multiply bill rows.
    return {
        billing::billTableDefinition(a, 11, 2),
        billing::summaryTableDefinition(QStringLiteral("CB_%1_B").arg(plan),
                                        {u"居民"_qs, u"商业"_qs, u"工业"_qs}),
        billing::masterTableDefinition(QStringLiteral("CB_%1_C").arg(plan)),
        QStringLiteral("insert into J_抄表计划(计划名称,抄表日期,抄表范围,时间跨度,抄表月份,计划状态) "
                       "values('%1','2017/02/20','%2','x','02','录入示数')")
            // Names marked apart: the system's plan of the round reads the same groups, and
            // creation refuses a group that another open plan reads.
            .arg(plan, u'~' + groups().join(u";~") + u';'),
        QStringLiteral(
            "insert into %1(用户编号,水表编号,用户姓名,所属总表,用水性质,本组序号,上期示数,贴补水量,"
            "水费单价,最小需量,上期欠费,抄表人员,报修电话,时间跨度,用户状态,收费模式,水表型号,收费方式,"
            "抄表计划,贴补说明) select g.用户编号,g.水表编号,h.户主姓名,g.所属总表,g.用水性质,"
            "h.本组序号,g.水表示数,g.贴补水量,p.水费单价,g.最小需量*4,g.累积欠费,d.管理人员,d.报修电话,"
            "'x',g.抄表状态,g.收费模式,e.规格型号,'现金','%2',g.贴补说明 from G_抄表信息 g "
            "left join H_用户信息 h on h.用户编号=g.用户编号 "
            "left join E_水表信息 e on e.水表编号=g.水表编号 "
            "left join (select 总表名称,管理人员,报修电话 from D_总表信息 group by 总表名称) d "
            "on d.总表名称=g.所属总表 left join B_用水性质 p on p.用水性质=g.用水性质 "
            "where g.所属总表 in (%3) and g.抄表状态='正常'")
            .arg(a, plan, groupList()),
        QStringLiteral("insert into CB_%1_C(总表名称,总表别名,管理人员,抄表计划,水表编号,上期示数,"
                       "贴补水量) select 总表名称,总表别名,管理人员,'%1',水表编号,抄表示数,贴补水量 "
                       "from D_总表信息 where 总表性质='一级总表' and 总表名称 in (%2)")
            .arg(plan, groupList()),
        QStringLiteral("insert into CB_%1_B(总表名称,抄表计划,管理人员) "
                       "select distinct 总表名称,抄表计划,管理人员 from CB_%1_C")
            .arg(plan),
    };
}

// Entry and settlement stand-in: every meter read, billed, every master read.
QStringList readings(const QString &plan, int step)
{
    // A single-table update assigns from left to right here, so each later expression sees the
    // values just set. With step 3, M7 (length 2) reads 5 above 上期示数; at price 4 and no 贴补水量 that
    // is 20 for water, 12 for capacity and 1 for resource, so 本期金额 is 33.
    return {QStringLiteral("update CB_%1_A set 本期示数=上期示数+%2+(length(水表编号) mod 9),"
                           "抄表水量=本期示数-上期示数,抄表水费=(抄表水量+贴补水量)*水费单价,"
                           "容量水费=12,水资源费=(抄表水量+贴补水量)*0.2,"
                           "本期金额=抄表水费+容量水费+水资源费,累积欠费=0.5")
                .arg(plan)
                .arg(step),
            QStringLiteral("update CB_%1_C set 本期示数=上期示数+%2*250,抄表水量=%2*250,"
                           "供水总量=%2*250")
                .arg(plan)
                .arg(step)};
}

// Submission written by hand, statement by statement as the summary reads; the
// loss-and-pay updates touch only the 500 summary rows and are the unit's own.
QStringList bareSubmission(const billing::Plan &plan)
{
    const QString name = plan.name();
    const QString a = QStringLiteral("CB_%1_A").arg(name);
    const QString b = QStringLiteral("CB_%1_B").arg(name);
    const QString c = QStringLiteral("CB_%1_C").arg(name);
    QStringList sql;
    // Column names are built from the category (居民量, 居民费), so this list must match the one given
    // to summaryTableDefinition in bareCreation.
    for (const QString &k : {u"居民"_qs, u"商业"_qs, u"工业"_qs}) {
        // The volume is stored first because the second statement multiplies it by the price. The
        // category comes from the meter book, not from the bill row. Summary rows of groups
        // without matching bills are left as they are.
        sql << QStringLiteral("update %1 s join (select a.所属总表 g,sum(a.抄表水量+a.贴补水量) v "
                              "from %2 a join G_抄表信息 m on m.水表编号=a.水表编号 where "
                              "a.抄表水量>=0 and m.用水性质='%3' group by a.所属总表) t "
                              "on t.g=s.总表名称 set s.%3量=t.v")
                   .arg(b, a, k)
            << QStringLiteral("update %1 s join B_用水性质 p on p.用水性质='%2' "
                              "set s.%2费=s.%2量*p.水费单价")
                   .arg(b, k);
    }
    // Both totals must be in place before the loss is worked out from them: 750 supplied and 600
    // billed give (750-600)/750*100 = 20. The condition 供水总量>0 keeps the division away from zero.
    sql << QStringLiteral("update %1 s join (select 总表名称 g,sum(供水总量) v from %2 group by "
                          "总表名称) t on t.g=s.总表名称 set s.供水总量=t.v")
               .arg(b, c)
        << QStringLiteral("update %1 s join (select 所属总表 g,sum(抄表水费) f,count(*) n,"
                          "sum(容量水费) c,sum(水资源费) r,sum(本期金额) m,sum(抄表水量+贴补水量) v "
                          "from %2 where 本期金额>=0 group by 所属总表) t on t.g=s.总表名称 "
                          "set s.用户水费=t.f,s.收费户数=t.n,s.容量水费=t.c,s.水资源费=t.r,"
                          "s.实收金额=t.m,s.收费水量=t.v")
               .arg(b, a)
        << QStringLiteral("update %1 set 本期水损=(供水总量-收费水量)/供水总量*100 where 供水总量>0")
               .arg(b);
    sql << billing::lossAndPaySummary(plan).trimmed();
    // Carries the results back to the books: this reading becomes the start of the next plan, and
    // 贴补水量 is used up. The plan is marked 完成 last, once the books are written; until then its
    // groups count as taken by an open plan.
    sql << QStringLiteral("update G_抄表信息 g join %1 a on a.水表编号=g.水表编号 set "
                          "g.抄表状态='正常',g.贴补水量=0,g.累积欠费=a.累积欠费,g.水表示数=a.本期示数,"
                          "g.抄表时间=a.终抄月份,g.抄表计划='%2',g.贴补说明='' where a.本期金额>=0")
               .arg(a, name)
        << QStringLiteral("update D_总表信息 d join %1 c on c.总表别名=d.总表别名 set d.贴补水量=0,"
                          "d.抄表计划='%2',d.抄表示数=c.本期示数")
               .arg(c, name)
        << QStringLiteral("update J_抄表计划 set 计划状态='完成' where 计划名称='%1'").arg(name);
    return sql;
}

// The system's submission; with WATER_BENCH_DETAIL its statements one by one in one
// transaction, printing where the time goes.
double systemSubmission(db::Connection &connection, db::Query &query, const billing::Plan &plan,
                        const QStringList &categories)
{
    // Setting the variable to any value, even an empty one, selects the detailed path. Otherwise
    // the whole script goes out in one timed call.
    if (!qEnvironmentVariableIsSet("WATER_BENCH_DETAIL")) {
        return seconds([&] {
            PlainExec(QString(), query, billing::planSubmission(plan, categories));
        });
    }
    // Sums the statements only; the time of the start and the commit is not in it.
    double total = 0;
    exec(connection, u"start transaction"_qs);
    // Splits only at a semicolon followed by a line end, and drops the empty piece after the last
    // one.
    for (const QString &statement :
         billing::planSubmission(plan, categories).split(u";\n"_qs, Qt::SkipEmptyParts)) {
        const double t = seconds([&] { exec(connection, statement); });
        total += t;
        // Statements under 10 ms still count in the total but are not listed.
        if (t >= 0.01)
            std::printf("    %7.3f s  %s\n", t, qPrintable(statement.left(100)));
    }
    exec(connection, u"commit"_qs);
    return total;
}

struct Times
{
    // Seconds. The huge start value lets the first measured round win in std::min.
    double create = 1e9;
    double submit = 1e9;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testsupport::TestDatabase database(true);
    db::Connection &connection = database.connection();
    db::Query query(&connection);
    const billing::Runner run{QStringLiteral("bench"), false};
    // At least one round is needed, because the closing row count reads a table of the first
    // round's plan.
    const int rounds = qEnvironmentVariableIsSet("WATER_BENCH_ROUNDS")
                           ? qEnvironmentVariableIntValue("WATER_BENCH_ROUNDS")
                           : 3;

    std::printf("seeding %d meters in %d groups ...\n", kMeters, kGroups);
    std::printf("fill books %.2f s\n", seconds([&] { fillBooks(connection); }));

    // Each round makes one plan each way over every group (a plan ending in February,
    // starting in November, October, ...), reads it and submits it; the two take turns
    // to go first. A shared machine disturbs single runs, so the best of each counts.
    Times system;
    Times bareSql;
    std::printf("\nround  system create  submit   bare create  submit\n");
    for (int round = 0; round < rounds; ++round) {
        // Rounds start in months 11, 10, 9 and so on, which gives every round its own plan name
        // and tables.
        const int start = 11 - round;
        const QString systemName = billing::planName(2017, start, 2);
        // Ends in N03 where the system's plan ends in N02, so the two plans of a round never share
        // table names. The month is padded to two digits: 9 becomes 2016N09_2017N03.
        const QString bareName = QStringLiteral("2016N%1_2017N03").arg(start, 2, 10, QLatin1Char('0'));
        Times now;
        // Stays empty when creation is refused. It is declared out here because the submission
        // needs the plan later.
        std::optional<billing::Plan> plan;
        // The request is put together outside the timed call.
        const auto systemCreate = [&] {
            billing::PlanRequest request;
            request.name = systemName;
            request.readingDate = QStringLiteral("2017/02/20");
            request.groups = groups();
            request.startMonth = start;
            request.endMonth = 2;
            now.create = seconds([&] { plan = billing::createPlan(run, query, request).plan; });
        };
        Times bareNow;
        const auto bareCreate = [&] {
            bareNow.create = seconds([&] { bare(connection, bareCreation(bareName)); });
        };
        // Both creations come before either submission, since submitting rewrites the books they
        // read.
        if (round % 2 == 0) {
            systemCreate();
            bareCreate();
        } else {
            bareCreate();
            systemCreate();
        }
        if (!plan) {
            std::printf("creation refused\n");
            return 1;
        }
        // Other readings each time, so that every submission changes every account.
        bare(connection, readings(systemName, 2 * round + 3));
        // The steps are 3 and 4 in the first round, 5 and 6 in the second. Both plans start from
        // the same 上期示数, so the plan submitted second still moves each reading, by one unit per
        // customer meter.
        bare(connection, readings(bareName, 2 * round + 4));
        // The categories and the bare plan are looked up before the clock starts, so neither
        // side's submission pays for them.
        const QStringList categories = billing::summaryCategories(run, query, *plan);
        const auto barePlan = billing::findPlan(run, query, bareName);
        const auto systemSubmit = [&] {
            now.submit = systemSubmission(connection, query, *plan, categories);
        };
        // Building the SQL text is timed here, as it is for the system's undetailed submission.
        const auto bareSubmit = [&] {
            bareNow.submit = seconds([&] { bare(connection, bareSubmission(*barePlan)); });
        };
        if (round % 2 == 0) {
            systemSubmit();
            bareSubmit();
        } else {
            bareSubmit();
            systemSubmit();
        }
        std::printf("%5d  %13.2f  %6.2f   %11.2f  %6.2f\n", round + 1, now.create, now.submit,
                    bareNow.create, bareNow.submit);
        // The four minimums are kept apart, so the best creation and the best submission may come
        // from different rounds.
        system.create = std::min(system.create, now.create);
        system.submit = std::min(system.submit, now.submit);
        bareSql.create = std::min(bareSql.create, bareNow.create);
        bareSql.submit = std::min(bareSql.submit, bareNow.submit);
    }
    // Counts the bills of the first round's system plan. The filter in bareCreation lets 99 000 of
    // the 100 000 meters through, the rest being 暂停.
    std::printf("bill rows per plan: %s\n",
                qPrintable(testsupport::scalar(
                    connection, u"select count(*) from CB_2016N11_2017N02_A"_qs)));

    // The ratio is system over bare: 3.00 s against 2.00 s prints 1.50, and a value above 1 means
    // the system took longer.
    std::printf("\nbest of %d     system(s)    bare(s)    ratio\n", rounds);
    std::printf("create plan   %9.2f  %9.2f  %7.2f\n", system.create, bareSql.create,
                system.create / bareSql.create);
    std::printf("submit plan   %9.2f  %9.2f  %7.2f\n", system.submit, bareSql.submit,
                system.submit / bareSql.submit);
    return 0;
}
