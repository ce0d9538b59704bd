// Intake of one delivery of 10 000 meters into a stock of 100 000, through the
// system's batch (numbers made by the server, the present ones locked and
// reported, the rest inserted, with its log row and transaction) against the
// bare INSERT ... SELECT of the same rows on the same server. Run through
// bench/run-bench.sh, which starts a private durable server.

#include "bench/benchtiming.h"
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/meterstock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::median;

constexpr int kDelivery = 10000;
constexpr int kStock = 100000;
constexpr int kRounds = 7;

// Milliseconds of one run of work; undo then removes what it entered.
double millis(const std::function<void()> &work, const std::function<void()> &undo)
{
    QElapsedTimer timer;
    timer.start();
    work();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    undo();
    return elapsed;
}

meterstock::Delivery delivery()
{
    meterstock::Delivery d;
    d.prefix = QStringLiteral("BN");
    d.firstSuffix = QStringLiteral("00001");
    d.count = kDelivery;
    d.model = QStringLiteral("LXS-15");
    d.initialReading = QStringLiteral("0");
    d.maximumReading = QStringLiteral("99999");
    d.initialDate = QStringLiteral("2024/03/01");
    d.calibrationDate = QStringLiteral("2030/03/01");
    d.manufacturer = QStringLiteral("宁波水表");
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testsupport::TestDatabase database(true);
    db::Connection &connection = database.connection();
    testsupport::exec(connection,
                      QStringLiteral("SET STATEMENT max_recursive_iterations = %1 FOR "
                                     "insert into E_水表信息 (水表编号,规格型号,水表状态) "
                                     "with recursive s(i) as (select 1 union all select i + 1 "
                                     "from s where i < %1) select concat('ST', i), 'LXS-15', "
                                     "'正品' from s")
                          .arg(kStock));
    db::Query query(&connection);
    const QString undo = QStringLiteral("delete from E_水表信息 where 水表编号 like 'BN%'");

    // The same rows, made by the server from the same digits, straight into the table.
    const QString bare = QStringLiteral(
        "insert into E_水表信息 (水表编号,规格型号,初始示数,最大示数,入库人员,初始日期,校验日期,"
        "水表状态,生产厂家) with wh_d(d) as (select 0 union all select 1 union all select 2 "
        "union all select 3 union all select 4 union all select 5 union all select 6 union all "
        "select 7 union all select 8 union all select 9) select concat('BN', substr(cast(100001 "
        "+ i as char), 2)), 'LXS-15', '0', '99999', 'bench', '2024/03/01', '2030/03/01', '正品', "
        "'宁波水表' from (select a.d + 10 * b.d + 100 * c.d + 1000 * e.d as i from wh_d a, wh_d b, "
        "wh_d c, wh_d e) s where i < 10000");
    const QString intake = meterstock::intakeStatement(delivery(), QStringLiteral("bench"));
    const auto removeDelivery = [&] { testsupport::exec(connection, undo); };
    int entered = 0;
    // The two take turns, so a busy machine disturbs both alike.
    std::vector<double> bareTimes;
    std::vector<double> systemTimes;
    for (int round = 0; round < kRounds; ++round) {
        bareTimes.push_back(millis([&] { testsupport::exec(connection, bare); }, removeDelivery));
        systemTimes.push_back(millis(
            [&] {
                LogAndOpen(QStringLiteral("bench"), query, intake);
                entered = kDelivery - query.recordCount();
            },
            removeDelivery));
    }
    const double bareMs = median(bareTimes);
    const double systemMs = median(systemTimes);

    std::printf("intake of %d meters into a stock of %d (median of %d rounds)\n", kDelivery, kStock,
                kRounds);
    std::printf("bare INSERT ... SELECT  %8.1f ms\n", bareMs);
    std::printf("system intake batch     %8.1f ms  (%d entered)\n", systemMs, entered);
    std::printf("ratio system/bare       %8.2f  (goal at most 1.5)\n", systemMs / bareMs);
    return 0;
}
