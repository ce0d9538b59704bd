// Entry of 100 000 customer readings, one at a time as the clerk commits them: each
// through the reading-entry batch of the module (guards, reading, charges, the row
// read back, the operation log, one transaction) against the same reading and
// charges sent as one bare update and select, on the same server, with the ratio.
// Both run in alternating slices on two identical plans, so a change of load on the
// machine falls on both. WATER_BENCH_READINGS sets another count; WATER_BENCH_DETAIL=1
// instead shows what one reading costs logged, without the log, and without the
// transaction.
// Run through bench/run-bench.sh, which starts a private durable server.

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/billing/readingcharge.h"
#include "runtime/billing/readingentry.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kGroups = 500;
constexpr int kSlice = 5000;

using testsupport::exec;

void fillBooks(db::Connection &c, int meters)
{
    const QString n = QString::number(meters);
    for (const QString &sql : QStringList{
             u"ALTER TABLE J_抄表计划 MODIFY 抄表范围 varchar(4000)"_qs,
             u"insert into B_用水性质 values ('居民',2.5,0.8,0.2),('商业',4,1,0.35),"
             "('工业',5,1.2,0.4)"_qs,
             u"insert into I_容量水费 values ('居民','LXS-15',5),('商业','LXS-15',8),"
             "('工业','LXS-20',12)"_qs,
             u"insert into D_总表信息(总表名称,总表别名,水表编号,管理人员,总表性质,抄表示数,贴补水量) "
             "select concat('G',seq),concat('Z',seq),concat('ZM',seq),'K','一级总表',1000,0 "
             "from seq_1_to_500"_qs,
             u"insert into G_抄表信息(水表编号,用户编号,用水性质,最小需量,所属总表,收费模式,水表示数,"
             "贴补水量,累积欠费,抄表状态) select concat('M',seq),concat('U',seq),"
             "elt(1+seq mod 3,'居民','商业','工业'),5,concat('G',1+seq mod 500),'按月',"
             "seq mod 1000,seq mod 7,0,'正常' from seq_1_to_"_qs + n,
             u"insert into H_用户信息(用户编号,户主姓名,本组序号) "
             "select concat('U',seq),concat('户',seq),seq div 500 from seq_1_to_"_qs + n,
             u"insert into E_水表信息(水表编号,规格型号,最大示数,水表状态) "
             "select concat('M',seq),if(seq mod 3=2,'LXS-20','LXS-15'),99999,'使用' "
             "from seq_1_to_"_qs + n,
         })
        exec(c, sql);
}

std::optional<billing::Plan> makePlan(db::Query &query, const QString &name)
{
    billing::PlanRequest request;
    request.name = name;
    request.readingDate = QStringLiteral("2017/02/20");
    for (int i = 1; i <= kGroups; ++i)
        request.groups << QStringLiteral("G%1").arg(i);
    request.startMonth = 11;
    request.endMonth = 2;
    return billing::createPlan(billing::Runner{QStringLiteral("bench"), false}, query, request)
        .plan;
}

struct Meter
{
    QString number;
    qint64 previous;
};

// The meters in the order a clerk goes through them: group by group.
std::vector<Meter> meters(db::Query &query, const billing::Plan &plan)
{
    PlainOpen(QString(), query,
              QStringLiteral("select 水表编号,上期示数 from %1 order by 所属总表,本组序号,用户编号")
                  .arg(plan.billTable()));
    std::vector<Meter> list;
    for (query.first(); !query.eof(); query.next())
        list.push_back({query.field(0).asString(), query.field(1).asString().toLongLong()});
    return list;
}

// The same reading and charges as one update and a select, sent bare: no guard and
// no log, in a transaction as the system's (a write in autocommit costs several times
// a transaction's commit here).
QString bareReading(const billing::Plan &plan, const Meter &meter, qint64 current)
{
    const QString volume = QString::number(current - meter.previous);
    return QStringLiteral("start transaction;\nupdate %1 a left join I_容量水费 i on i.用水性质=a.用水性质 and "
                          "i.水表型号=a.水表型号 left join B_用水性质 p on p.用水性质=a.用水性质 "
                          "set a.本期示数=%2,a.抄表水量=%3,a.抄表水费=(%3+a.贴补水量)*a.水费单价,"
                          "a.容量水费=coalesce(i.容量水费*%4,a.容量水费),"
                          "a.水资源费=coalesce((%3+a.贴补水量)*p.水资源费,a.水资源费) "
                          "where a.水表编号='%5';\n"
                          "select %6 from %1 where 水表编号='%5';\ncommit")
        .arg(plan.billTable(), QString::number(current), volume,
             billing::billedMonthsExpression(QStringLiteral("a")), meter.number,
             billing::customerColumns());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = qEnvironmentVariableIntValue("WATER_BENCH_READINGS") > 0
        ? qEnvironmentVariableIntValue("WATER_BENCH_READINGS")
        : 100000;
    testsupport::TestDatabase database(true);
    db::Connection &connection = database.connection();
    db::Query query(&connection);

    QElapsedTimer timer;
    timer.start();
    fillBooks(connection, count);
    const auto system = makePlan(query, QStringLiteral("2016N11_2017N02"));
    // Two open plans may not read one group: the first is set aside while the second,
    // the bare side's copy of the bills, is made over the same groups.
    const QString firstPlan = QStringLiteral("计划名称='2016N11_2017N02'");
    const QString firstState = testsupport::scalar(
        connection, QStringLiteral("select 计划状态 from J_抄表计划 where ") + firstPlan);
    exec(connection, QStringLiteral("update J_抄表计划 set 计划状态='完成' where ") + firstPlan);
    const auto bare = makePlan(query, QStringLiteral("2016N11_2017N03"));
    exec(connection, QStringLiteral("update J_抄表计划 set 计划状态=%1 where %2")
                         .arg(quoted(firstState), firstPlan));
    if (!system || !bare) {
        std::printf("plan creation refused\n");
        return 1;
    }
    const std::vector<Meter> systemMeters = meters(query, *system);
    const std::vector<Meter> bareMeters = meters(query, *bare);
    std::printf("filled the books: %zu meters in %d groups and two plans in %.1f s\n", systemMeters.size(),
                kGroups, double(timer.elapsed()) / 1000);

    const billing::Runner run{QStringLiteral("bench"), true};
    if (qEnvironmentVariableIsSet("WATER_BENCH_DETAIL")) {
        const auto probe = [&](const char *what, auto send) {
            QElapsedTimer t;
            t.start();
            for (std::size_t i = 0; i < 4000; ++i) {
                billing::Reading reading;
                reading.key = systemMeters[i].number;
                reading.previous = systemMeters[i].previous;
                reading.current = reading.previous + 1 + qint64(i % 40);
                send(billing::customerReading(*system, reading));
            }
            std::printf("%-28s %.3f ms\n", what, double(t.nsecsElapsed()) / 4000 / 1e6);
        };
        probe("logged", [&](const QString &b) { LogAndOpen(u"bench"_qs, query, b); });
        probe("plain (transaction)", [&](const QString &b) { PlainOpen(QString(), query, b); });
        probe("raw", [&](const QString &b) {
            query.close();
            query.sql().clear();
            query.sql() << b;
            query.open();
        });
        probe("build only", [&](const QString &b) { refuseUnencodable(b); logText(b); });
        return 0;
    }
    db::Query bareQuery(&connection);
    qint64 systemNs = 0;
    qint64 bareNs = 0;
    std::vector<double> ratios;
    const std::size_t total = std::min(systemMeters.size(), bareMeters.size());
    for (std::size_t start = 0; start < total; start += kSlice) {
        const std::size_t end = std::min(total, start + kSlice);
        // The two take turns to go first.
        const bool bareFirst = (start / kSlice) % 2 == 1;
        qint64 bareSliceNs = 0;
        const auto bareSlice = [&] {
            timer.restart();
            for (std::size_t i = start; i < end; ++i) {
                bareQuery.close();
                bareQuery.sql().clear();
                bareQuery.sql() << bareReading(*bare, bareMeters[i],
                                               bareMeters[i].previous + qint64(i % 40));
                bareQuery.open();
            }
            bareSliceNs = timer.nsecsElapsed();
        };
        if (bareFirst)
            bareSlice();
        timer.restart();
        for (std::size_t i = start; i < end; ++i) {
            billing::Reading reading;
            reading.key = systemMeters[i].number;
            reading.previous = systemMeters[i].previous;
            reading.current = reading.previous + qint64(i % 40);
            if (!run.guarded(query, billing::customerReading(*system, reading), true)
                || query.isEmpty()) {
                std::printf("reading of %s refused\n", qPrintable(reading.key));
                return 1;
            }
        }
        const qint64 systemSliceNs = timer.nsecsElapsed();
        if (!bareFirst)
            bareSlice();
        systemNs += systemSliceNs;
        bareNs += bareSliceNs;
        ratios.push_back(double(systemSliceNs) / double(bareSliceNs));
    }
    std::sort(ratios.begin(), ratios.end());

    // Both plans must hold the same charges, or the comparison is void.
    const QString differing = testsupport::scalar(
        connection, QStringLiteral("select count(*) from %1 s join %2 b on b.水表编号=s.水表编号 "
                                   "where not (s.抄表水量<=>b.抄表水量 and s.抄表水费<=>b.抄表水费 "
                                   "and s.容量水费<=>b.容量水费 and s.水资源费<=>b.水资源费)")
                        .arg(system->billTable(), bare->billTable()));
    std::printf("rows whose charges differ: %s\n", qPrintable(differing));

    const double systemS = double(systemNs) / 1e9;
    const double bareS = double(bareNs) / 1e9;
    std::printf("\nstep              count  system(s)    bare(s)    ratio\n");
    std::printf("enter readings  %7zu  %9.2f  %9.2f  %7.2f\n", total, systemS, bareS,
                systemS / bareS);
    std::printf("per reading (ms)         %9.3f  %9.3f\n", systemS * 1000 / double(total),
                bareS * 1000 / double(total));
    std::printf("median ratio of the %zu slices        %7.2f\n", ratios.size(),
                ratios[ratios.size() / 2]);
    return differing == QLatin1String("0") ? 0 : 1;
}
