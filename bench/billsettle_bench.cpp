// The settlement of a plan of 100 000 customer meters in 500 groups, a third of them
// with a prepaid balance: billing::planSettlement sent as the module sends it (one
// logged, guarded batch in a transaction) against the same statements sent bare, one
// by one, on the same server, with the ratio.
// Run through bench/run-bench.sh, which starts a private durable server.

#include "bench/benchtiming.h"
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/billformula.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/plantables.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {

using bench::seconds;

// fillBooks spells out 500 in its own statements (seq_1_to_500, seq mod 500), so a new value here
// needs the same change there; otherwise the plans would name groups that have no master meter, or
// leave some out.
constexpr int kGroups = 500;

using testsupport::exec;
using testsupport::scalar;

void bare(db::Connection &connection, const QStringList &statements)
{
    for (const QString &statement : statements)
        exec(connection, statement);
}

// A meter's data follows from its number: M1 belongs to U1 in group G2, is 商业 and starts at
// reading 1 with a subsidy of 1. Balances go to numbers divisible by 3, which are also the 居民
// meters, since elt(1+0) picks the first entry.
void fillBooks(db::Connection &c, int meters)
{
    // Order counts: bench_deposits is copied last, once the balances exist, because main refills
    // E_预存水费 from it between the two settlements.
    bare(c, {
        // 500 groups do not fit the 1000 characters of 抄表范围 and 加锁总表.
        u"ALTER TABLE J_抄表计划 MODIFY 抄表范围 varchar(4000), MODIFY 加锁总表 varchar(4000)"_qs,
        u"insert into B_用水性质 values ('居民',2.5,0.8,0.2),('商业',4,1,0.3),('工业',5,1.2,0.4)"_qs,
        u"insert into D_总表信息(总表名称,总表别名,水表编号,管理人员,总表性质,抄表示数,贴补水量) "
        "select concat('G',seq),concat('Z',seq),concat('ZM',seq),concat('K',seq mod 50),"
        "'一级总表',1000,0 from seq_1_to_500"_qs,
        QStringLiteral("insert into G_抄表信息(水表编号,用户编号,用水性质,最小需量,所属总表,收费模式,"
                       "水表示数,贴补水量,累积欠费,抄表状态) select concat('M',seq),concat('U',seq),"
                       "elt(1+seq mod 3,'居民','商业','工业'),5,concat('G',1+seq mod 500),"
                       "elt(1+seq mod 3,'基数*用水单价','(基数+用水量)*用水单价','用水量*用水单价'),"
                       "seq mod 1000,seq mod 7,0.35,'正常' from seq_1_to_%1")
            .arg(meters),
        QStringLiteral("insert into H_用户信息(用户编号,户主姓名,本组序号) "
                       "select concat('U',seq),concat('户',seq),seq div 500 from seq_1_to_%1")
            .arg(meters),
        QStringLiteral("insert into E_预存水费(用户编号,水表编号,预存金额) select concat('U',seq),"
                       "concat('M',seq),(seq mod 400)+0.5 from seq_1_to_%1 where seq mod 3=0")
            .arg(meters),
        u"create table bench_deposits as select * from E_预存水费"_qs,
    });
}

// Gives G1&G2& and so on to G500&, the last name closed by & too. That is 27 + 360 + 2005 = 2392
// characters, within the 4000 set in fillBooks.
QString lockList()
{
    QString list;
    for (int i = 1; i <= kGroups; ++i)
        list += QStringLiteral("G%1&").arg(i);
    return list;
}

// Leaves a plan ready to settle: made by createPlan, then given its readings and locks by direct
// updates in place of reading entry. An empty result means createPlan refused, and then no
// readings are written.
std::optional<billing::Plan> readPlan(db::Connection &c, db::Query &query, const QString &name,
                                      int step)
{
    billing::PlanRequest request;
    request.name = name;
    request.readingDate = QStringLiteral("2017/02/20");
    for (int i = 1; i <= kGroups; ++i)
        request.groups << QStringLiteral("G%1").arg(i);
    request.startMonth = 11;
    request.endMonth = 2;
    const billing::Runner run{QStringLiteral("bench"), false};
    std::optional<billing::Plan> plan = billing::createPlan(run, query, request).plan;
    if (!plan)
        return plan;
    // MariaDB assigns from left to right in a single-table update, so 抄表水量 already sees the new
    // 本期示数, and 抄表水费 the new 抄表水量; another order would use old values. With step 5, meter M1 has a
    // number of length 2 and uses 5 + 2 = 7.
    bare(c, {QStringLiteral("update %1 set 本期示数=上期示数+%2+(length(水表编号) mod 9),"
                            "抄表水量=本期示数-上期示数,抄表水费=(抄表水量+贴补水量)*水费单价,"
                            "容量水费=12,水资源费=(抄表水量+贴补水量)*0.2")
                 .arg(plan->billTable())
                 .arg(step),
             QStringLiteral("update J_抄表计划 set 加锁总表='%1' where 计划名称='%2'")
                 .arg(lockList(), name)});
    return plan;
}

// The settlement's statements without the guard of the plan state.
QStringList bareSettlement(const billing::Plan &plan, const QString &journal,
                           const QString &today)
{
    QStringList statements;
    const QString batch = billing::planSettlement(plan, journal, today);
    // Depends on the statements of the batch being parted by a semicolon and a line break.
    // Unsplit, the batch would be one string, and the test below would drop all of it along with
    // the guard.
    for (const QString &statement : batch.split(u";\n"_qs, Qt::SkipEmptyParts)) {
        if (!statement.contains(u"@wh_plan_state"_qs))
            statements << statement;
    }
    return statements;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int meters = qEnvironmentVariableIntValue("WATER_BENCH_METERS") > 0
                           ? qEnvironmentVariableIntValue("WATER_BENCH_METERS")
                           : 100000;
    testsupport::TestDatabase database(true);
    db::Connection &connection = database.connection();
    db::Query query(&connection);

    std::printf("seeding %d meters in %d groups ...\n", meters, kGroups);
    std::printf("fill books      %8.2f s\n", seconds([&] { fillBooks(connection, meters); }));
    const auto system = readPlan(connection, query, u"2016N11_2017N02"_qs, 5);
    // Two open plans may not read one group: the first is set aside while the second,
    // the bare side's copy of the bills, is made over the same groups.
    const QString firstPlan = QStringLiteral("计划名称='2016N11_2017N02'");
    const QString firstState = testsupport::scalar(
        connection, QStringLiteral("select 计划状态 from J_抄表计划 where ") + firstPlan);
    exec(connection, QStringLiteral("update J_抄表计划 set 计划状态='完成' where ") + firstPlan);
    // Only the name ends in 03: readPlan still asks for months 11 to 2, and the same step of 5
    // gives a meter the same usage in both plans.
    const auto bareOne = readPlan(connection, query, u"2016N11_2017N03"_qs, 5);
    exec(connection, QStringLiteral("update J_抄表计划 set 计划状态=%1 where %2")
                         .arg(quoted(firstState), firstPlan));
    if (!system || !bareOne) {
        std::printf("plan creation refused\n");
        return 1;
    }
    const QString journal = billing::ensureJournal(query);
    const QString today = QDate::currentDate().toString(u"yyyy/MM/dd"_qs);

    const billing::Runner run{QStringLiteral("bench")};
    const double systemTime = seconds([&] {
        // planSettlement runs inside the clock here and, through bareSettlement, on the other side
        // too, so building the text weighs on both. After a refusal the times are still printed,
        // but no longer compare two settlements.
        if (!run.guarded(query, billing::planSettlement(*system, journal, today), true))
            std::printf("settlement refused\n");
    });
    // The same balances for the bare run.
    bare(connection, {u"delete from E_预存水费"_qs,
                      u"insert into E_预存水费 select * from bench_deposits"_qs});
    const double bareTime =
        seconds([&] { bare(connection, bareSettlement(*bareOne, journal, today)); });

    // For a check by eye that both sides did the same work: bill count, billed total and deducted
    // prepayments of the two plans should agree. Nothing below compares them.
    const QString count = u"select count(*),sum(开票金额),sum(扣除预存) from K_欠费用户 "
                          "where 抄表计划='%1'"_qs;
    std::printf("open bills      %s | %s\n",
                qPrintable(testsupport::rows(connection, count.arg(system->name())).value(0)),
                qPrintable(testsupport::rows(connection, count.arg(bareOne->name())).value(0)));
    std::printf("\nstep            system(s)    bare(s)    ratio\n");
    std::printf("settle plan     %9.2f  %9.2f  %7.2f\n", systemTime, bareTime,
                systemTime / bareTime);
    return 0;
}
