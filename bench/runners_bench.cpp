// Cost of the operation log: 1 000 logged single-row selects and updates against
// the same statements sent bare, on a server reached over loopback. The bare update
// commits in a transaction of its own as the runners do (a write in autocommit costs
// several times a transaction's commit here), and the three ways take turns, each
// round in another order, so that a change of load falls on all of them; medians.
// Run through bench/run-bench.sh, which starts a private durable server.

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 1000;

double median(std::vector<double> &times)
{
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    return times[times.size() / 2];
}

// The median microseconds of each way, run in turns.
std::vector<double> medianMicros(const std::vector<std::function<void(int)>> &ways)
{
    std::vector<std::vector<double>> times(ways.size());
    QElapsedTimer timer;
    for (int i = 0; i < kRounds; ++i) {
        for (size_t k = 0; k < ways.size(); ++k) {
            const size_t way = (k + size_t(i)) % ways.size();
            timer.start();
            ways[way](i);
            times[way].push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
    }
    std::vector<double> medians;
    for (std::vector<double> &wayTimes : times)
        medians.push_back(median(wayTimes));
    return medians;
}

void sendBare(db::Connection &connection, db::Query &query, const QString &sql, bool open)
{
    query.sql().clear();
    query.sql() << sql;
    if (open)
        query.open();
    else
        query.execSql();
    (void)connection;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testsupport::TestDatabase database(true);
    db::Connection &connection = database.connection();
    testsupport::exec(connection, QStringLiteral(
        "CREATE TABLE bench_rows (id INT NOT NULL PRIMARY KEY, amount DECIMAL(18,2)) ENGINE=InnoDB"));
    testsupport::exec(connection, QStringLiteral(
        "INSERT INTO bench_rows VALUES (1, 0), (2, 0), (3, 0)"));
    db::Query query(&connection);

    const QString select = QStringLiteral("select id, amount from bench_rows where id = '2'");
    const auto update = [](int i) {
        return QStringLiteral("update bench_rows set amount = '%1' where id = '2'").arg(i);
    };

    const std::vector<double> selects = medianMicros({
        [&](int) { sendBare(connection, query, select, true); },
        [&](int) { RunSql(query, select, true); },
        [&](int) { LogAndOpen(QStringLiteral("bench"), query, select); },
    });
    const std::vector<double> updates = medianMicros({
        [&](int i) {
            sendBare(connection, query,
                     QStringLiteral("start transaction;%1;commit").arg(update(i)), false);
        },
        [&](int i) { RunSql(query, update(i), false); },
        [&](int i) { LogAndExec(QStringLiteral("bench"), query, update(i)); },
    });
    const double bareSelect = selects[0], plainSelect = selects[1], loggedSelect = selects[2];
    const double bareUpdate = updates[0], plainUpdate = updates[1], loggedUpdate = updates[2];

    // "bare" is the statement alone; "unlogged" the same runner batch without the
    // log row (transaction included), which isolates what the log itself costs.
    std::printf("statement        bare(us)  unlogged(us)  logged(us)  logged/bare  logged/unlogged\n");
    std::printf("select (1 row)   %8.1f  %12.1f  %10.1f  %11.2f  %15.2f\n", bareSelect, plainSelect,
                loggedSelect, loggedSelect / bareSelect, loggedSelect / plainSelect);
    std::printf("update (1 row)   %8.1f  %12.1f  %10.1f  %11.2f  %15.2f\n", bareUpdate, plainUpdate,
                loggedUpdate, loggedUpdate / bareUpdate, loggedUpdate / plainUpdate);
    return 0;
}
