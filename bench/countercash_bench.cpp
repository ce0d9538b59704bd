// Counter collection at size: finding one customer's bills among 1 000 000 open bills
// of 10 plans (100 000 customers with one bill per plan), through the module's own
// 查询 against the same select sent bare; then one collection of a customer's ten
// bills, whose posting is a single batch.
// Run through bench/run-bench.sh, which starts a private durable server.

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace testsupport;

namespace {

constexpr int kCustomers = 100000;
constexpr int kPlans = 10;
constexpr int kRounds = 200;

double medianMillis(const std::function<void(int)> &work)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < kRounds; ++i) {
        timer.start();
        work(i);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // Only the middle place has to be right, so a full sort is not needed. With 200 rounds it is
    // index 100, the upper of the two middle values, not their mean.
    std::nth_element(times.begin(), times.begin() + kRounds / 2, times.end());
    return times[kRounds / 2];
}

// One argument fills both markers, padded to two digits: plan 0 gives 2023N01_2023N01, plan 9
// gives 2023N10_2023N10.
QString planName(int plan)
{
    return QStringLiteral("2023N%1_2023N%1").arg(plan + 1, 2, 10, QLatin1Char('0'));
}

// The factor 7919 * 13 = 102947 shares no divisor with 100000, so no customer repeats within the
// 200 rounds. Round 1 gives customer 102947, round 2 gives 105894.
QString customerOf(int round)
{
    // Spread over the whole table, the same customers for both runs.
    return QString::number(100000 + int((quint64(round) * 7919u * 13u) % kCustomers));
}

void fillOpenBills(db::Connection &connection)
{
    db::Query query(&connection);
    const billing::Runner run{QStringLiteral("bench"), false};
    for (int plan = 0; plan < kPlans; ++plan) {
        exec(connection, QStringLiteral("insert into J_抄表计划 (计划名称,计划状态) values ('%1','录入示数')")
                             .arg(planName(plan)));
        // The plan's row has to be in place first, as findPlan looks it up by name; the result
        // then names the three tables created next.
        const std::optional<billing::Plan> found = billing::findPlan(run, query, planName(plan));
        exec(connection, billing::billTableDefinition(found->billTable(), plan + 1, plan + 1));
        exec(connection, billing::summaryTableDefinition(found->summaryTable(), {}));
        exec(connection, billing::masterTableDefinition(found->masterTable()));
        // Set-based, so the fill takes seconds, not hours.
        exec(connection,
             QStringLiteral("insert into K_欠费用户 (用户编号,水表编号,用户姓名,所属总表,本组序号,"
                            "开票金额,累积欠费,收费与否,抄表计划) select 100000+seq, concat('SB',seq),"
                            "'用户',concat('总表',seq div 200),seq mod 200,10+seq mod 50,0,'未收',"
                            "'%1' from seq_0_to_%2")
                 .arg(planName(plan))
                 .arg(kCustomers - 1));
        // The same bills again in the plan's own table, with the same expressions for customer,
        // meter and amount so that the two tables agree. Customer 102947 has seq 2947 and owes 10
        // + 47 = 57 in each plan, 570 over the ten.
        exec(connection, QStringLiteral("insert into %1 (用户编号,水表编号,开票金额,收费与否) "
                                        "select 100000+seq,concat('SB',seq),10+seq mod 50,'未收' "
                                        "from seq_0_to_%2")
                             .arg(found->billTable())
                             .arg(kCustomers - 1));
    }
    // Refreshes the index statistics after the bulk insert, so the optimizer plans the lookups by
    // the table's real size.
    exec(connection, QStringLiteral("analyze table K_欠费用户"));
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform when QApplication is constructed, so this has to come before it; the
    // module's page then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProgramFolder folder;
    DialogResponder dialogs;
    TestDatabase database(true);
    db::Connection &connection = database.connection();
    QElapsedTimer fillTimer;
    fillTimer.start();
    fillOpenBills(connection);
    std::printf("fill: %d open bills of %d plans in %.1f s\n", kCustomers * kPlans, kPlans,
                double(fillTimer.elapsed()) / 1000.0);

    // Declared after the database and so destroyed before it, while the connection handed to the
    // page still exists.
    ModuleHost host;
    if (!host.load(QStringLiteral("dtsf/countercash.so"))) {
        std::fprintf(stderr, "cannot load dtsf/countercash.so\n");
        return 1;
    }
    QWidget *page = host.open(&connection, QStringLiteral("bench"));
    auto *searchBox = widget<QLineEdit>(page, QStringLiteral("Edit_AA"));
    auto *searchButton = widget<QPushButton>(page, QStringLiteral("Bt_AA"));
    auto *count = widget<QLineEdit>(page, QStringLiteral("Edit_AE"));

    const QString bareSelect =
        QStringLiteral("select 收费与否,用户编号,水表编号,用户姓名,所属总表,用水性质,本组序号,始抄月份,"
                       "终抄月份,上期示数,本期示数,抄表水量,贴补水量,水费单价,抄表水费,容量水费,"
                       "水资源费,最低水费,排污水费,上期欠费,滞纳金,本期金额,扣除预存,开票金额,"
                       "预存余额,累积欠费,抄表人员,报修电话,收费人员,时间跨度,制据日期,抄表计划,"
                       "票据编号,票据状态,贴补说明 from K_欠费用户 where 收费与否='未收' and 用户编号='%1'");
    db::Query bare(&connection);
    const double bareMs = medianMillis([&](int round) {
        // The select is appended to the query's text, so without clearing, each round would also
        // carry those of the rounds before.
        bare.sql().clear();
        bare.sql() << bareSelect.arg(customerOf(round));
        bare.open();
    });
    bool allFound = true;
    const double lookupMs = medianMillis([&](int round) {
        searchBox->setText(customerOf(round) + u'/');
        searchButton->click();
        // Read right after the click, so it relies on the lookup being finished when click
        // returns. One round with a count other than 10 keeps the flag false to the end.
        allFound = allFound && count->text() == QString::number(kPlans);
    });
    std::printf("lookup of one customer's bills (%d rounds, medians)\n", kRounds);
    std::printf("  bare indexed select  %8.2f ms\n", bareMs);
    std::printf("  countercash 查询     %8.2f ms   (limit 50 ms: %s)\n", lookupMs,
                lookupMs < 50 ? "met" : "NOT MET");
    std::printf("  ratio system/bare    %8.2f\n", lookupMs / bareMs);
    if (!allFound)
        std::printf("  WARNING: a lookup did not list the customer's %d bills\n", kPlans);

    // One collection of ten bills, printed to PDF; the posting is the last logged batch.
    dialogs.setPrintFile(folder.path() + QStringLiteral("/bench.pdf"));
    QFile layout(folder.settingsPath(QStringLiteral("PrtInfo.ini")));
    if (layout.open(QIODevice::WriteOnly))
        layout.write("[Prt_Py]\r\nX=0\r\nY=0\r\n");
    layout.close();
    // The timed loop ended on another customer, so the page is brought to customer 102947 for the
    // collection.
    searchBox->setText(customerOf(1) + u'/');
    searchButton->click();
    // Marks the end of the log before the collection, so that the count below takes in later
    // entries only. An empty text becomes 0 in toLongLong.
    const QString logBefore =
        scalar(database.checker(), QStringLiteral("select max(ID) from C_操作日志"));
    widget<QLineEdit>(page, QStringLiteral("Edit_AI"))->setText(QStringLiteral("1"));
    QElapsedTimer collectTimer;
    collectTimer.start();
    widget<QPushButton>(page, QStringLiteral("Bt_AD"))->click();
    const double collectMs = double(collectTimer.nsecsElapsed()) / 1e6;
    // QString::arg replaces only a percent sign followed by a digit, so the LIKE wildcards stay as
    // they are. A result of 1 means the posting was logged as one batch.
    const QString batches = scalar(
        database.checker(),
        QStringLiteral("select count(*) from C_操作日志 where ID > %1 and 备注 like '%insert into SF_%'")
            .arg(logBefore.toLongLong()));
    // Counts the whole table, which works because nothing earlier in this run collects a bill; ten
    // rows are expected.
    const QString collected = scalar(
        database.checker(), QStringLiteral("select count(*) from %1").arg(YearTableName()));
    std::printf("collection of %d bills with printing: %.1f ms; journal rows %s, written by %s "
                "batch(es)\n",
                kPlans, collectMs, qPrintable(collected), qPrintable(batches));
    // Shows what the dialogs said during the run, as the exit code stays 0 whatever the collection
    // did.
    for (const QString &message : dialogs.messageTexts())
        std::printf("  message: %s\n", qPrintable(message));
    return 0;
}
