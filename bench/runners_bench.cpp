// Cost of the operation log: 1 000 logged single-row selects and updates against
// the same statements sent bare, on a server reached over loopback.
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

double medianMicros(const std::function<void(int)> &statement)
{
    std::vector<double> times;
    times.reserve(kRounds);
    QElapsedTimer timer;
    for (int i = 0; i < kRounds; ++i) {
        timer.start();
        statement(i);
        times.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::nth_element(times.begin(), times.begin() + kRounds / 2, times.end());
    return times[kRounds / 2];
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

    const double bareSelect = medianMicros([&](int) { sendBare(connection, query, select, true); });
    const double plainSelect = medianMicros([&](int) { RunSql(query, select, true); });
    const double loggedSelect =
        medianMicros([&](int) { LogAndOpen(QStringLiteral("bench"), query, select); });
    const double bareUpdate =
        medianMicros([&](int i) { sendBare(connection, query, update(i), false); });
    const double plainUpdate = medianMicros([&](int i) { RunSql(query, update(i), false); });
    const double loggedUpdate =
        medianMicros([&](int i) { LogAndExec(QStringLiteral("bench"), query, update(i)); });

    // "bare" is the statement alone; "unlogged" the same runner batch without the
    // log row (transaction included), which isolates what the log itself costs.
    std::printf("statement        bare(us)  unlogged(us)  logged(us)  logged/bare  logged/unlogged\n");
    std::printf("select (1 row)   %8.1f  %12.1f  %10.1f  %11.2f  %15.2f\n", bareSelect, plainSelect,
                loggedSelect, loggedSelect / bareSelect, loggedSelect / plainSelect);
    std::printf("update (1 row)   %8.1f  %12.1f  %10.1f  %11.2f  %15.2f\n", bareUpdate, plainUpdate,
                loggedUpdate, loggedUpdate / bareUpdate, loggedUpdate / plainUpdate);
    return 0;
}
