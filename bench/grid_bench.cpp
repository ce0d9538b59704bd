// Lists of 100 000 rows: filling the string grid from a select against fetching the
// same rows bare (the dataset alone), with the grid's memory against the memory of
// the fetched data, and 预存查询 opening every balance against its selects. For
// comparison, the same rows in a table of one item per cell. System and bare
// alternate; medians of rounds. WATER_BENCH_ROWS sets another row count.
// Run through bench/run-bench.sh, which starts a private durable server.

#include "bench/benchtiming.h"
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"

#include "platform/ui/stringgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>

namespace {

using bench::median;
using bench::seconds;

// Shared by measureList and the 预存查询 loop in main. An odd count has one middle run, so one or two
// slow rounds out of five cannot become the median.
constexpr int kRounds = 5;

using testsupport::exec;

// Bytes of the heap in use.
double heapBytes()
{
    // The counter is unsigned. As a double, the difference of two readings can fall below zero
    // instead of wrapping when memory was given back in between.
    return double(mallinfo2().uordblks);
}

// Customer and meter share one number and have one row in each of the three tables, so the joins
// in main return exactly as many lines as rows asks for. Number 1001, for example, becomes U1001
// with M1001, 商业, G2, 本组序号 2, 街24号 and a balance of 10.01.
void fillBooks(db::Connection &c, int rows)
{
    // The count becomes part of a table name: seq_1_to_100000 is a virtual table of MariaDB's
    // Sequence engine that yields the numbers 1 to 100000.
    const QString n = QString::number(rows);
    // Zero lifts MariaDB's time limit for this session, since a large row count can make one
    // insert run long. The last statement sets ten seconds for the measured selects.
    exec(c, QStringLiteral("set session max_statement_time=0"));
    for (const QString &sql : QStringList{
             u"insert into G_抄表信息(水表编号,用户编号,用水性质,最小需量,所属总表,收费模式,收费方式,"
             "抄表计划,水表示数,贴补水量,累积欠费,抄表状态) select concat('M',seq),concat('U',seq),"
             "elt(1+seq mod 2,'居民','商业'),0,concat('G',1+seq mod 500),'按月','坐收','New',"
             "seq mod 1000,0,0,'正常' from seq_1_to_"_qs + n,
             u"insert into H_用户信息(用户编号,户主姓名,联系人,联系电话,家庭住址,本组序号,安装日期) "
             "select concat('U',seq),concat('户',seq),concat('联',seq),concat('138',seq),"
             "concat('街',seq mod 977,'号'),seq div 500,'2016-01-01' from seq_1_to_"_qs + n,
             u"insert into E_预存水费(用户编号,水表编号,预存金额) select concat('U',seq),"
             "concat('M',seq),(seq mod 20000)/100 from seq_1_to_"_qs + n,
         })
        exec(c, sql);
    exec(c, QStringLiteral("set session max_statement_time=10"));
}

struct List
{
    const char *name;
    QString select;
};

void printRow(const char *step, double systemMs, double bareMs)
{
    std::printf("%-34s %9.1f ms %9.1f ms %6.2f\n", step, systemMs, bareMs, systemMs / bareMs);
}

// The list's select logged and shown in a new grid, against the bare select; the
// grid's memory against the data's.
void measureList(db::Connection &connection, const List &list)
{
    std::vector<double> system, bare, fills, items;
    // Overwritten in each round, so the memory printed is that of the last round, while the times
    // are medians.
    double dataBytes = 0, gridBytes = 0, itemBytes = 0;
    int rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        {
            // The inner blocks destroy one side's query and widget before the next side starts, so
            // no side is measured with another's rows still held.
            db::Query query(&connection);
            query.sql() << list.select;
            // Read after the text is set and before the open, so the difference covers what
            // opening allocates, mainly the fetched rows.
            const double before = heapBytes();
            bare.push_back(seconds([&] { query.open(); }) * 1000.0);
            dataBytes = heapBytes() - before;
            rows = query.recordCount();
        }
        {
            db::Query query(&connection);
            ui::StringGrid grid;
            // Showing the grid and handling its first events before the clock starts keeps the
            // cost of creating the window out of the fill.
            grid.resize(1000, 600);
            grid.show();
            testsupport::processEvents();
            double afterSelect = 0;
            double fillSeconds = 0;
            // The outer time covers select and fill together; the inner one repeats the fill alone
            // for the second line of the report.
            system.push_back(seconds([&] {
                                 LogAndOpen(QStringLiteral("bench"), query, list.select);
                                 // Taken between select and fill, so that gridBytes leaves out the
                                 // rows the query itself holds.
                                 afterSelect = heapBytes();
                                 fillSeconds = seconds([&] {
                                     FillGridFromDataSet(query, &grid);
                                     // Layout and painting that the fill only scheduled happen
                                     // here, so they count as part of its time.
                                     testsupport::processEvents();
                                 });
                             })
                             * 1000.0);
            fills.push_back(fillSeconds * 1000.0);
            gridBytes = heapBytes() - afterSelect;
        }
        {
            // One item per cell, as a list was shown before.
            db::Query query(&connection);
            // Opened outside the clock: this side times the making of the items, to be set against
            // the fill alone and not against select and fill.
            query.sql() << list.select;
            query.open();
            QTableWidget table;
            table.resize(1000, 600);
            table.show();
            testsupport::processEvents();
            double afterSelect = heapBytes();
            items.push_back(seconds([&] {
                                // One extra column and row, because the data starts at cell (1,1).
                                // Five columns of 100000 rows give a table of 6 by 100001 with
                                // 500000 items, which the table owns and frees.
                                table.setColumnCount(query.fieldCount() + 1);
                                table.setRowCount(query.recordCount() + 1);
                                int row = 1;
                                for (query.first(); !query.eof(); query.next(), ++row) {
                                    for (int k = 0; k < query.fieldCount(); ++k)
                                        table.setItem(row, k + 1,
                                                      new QTableWidgetItem(
                                                          query.field(k).asString()));
                                }
                                testsupport::processEvents();
                            })
                            * 1000.0);
            itemBytes = heapBytes() - afterSelect;
        }
    }
    const double bareMs = median(bare);
    std::printf("%s: %d rows\n", list.name, rows);
    printRow("  select and fill the grid", median(system), bareMs);
    std::printf("  fill alone: the grid %.1f ms, one item per cell %.1f ms\n", median(fills),
                median(items));
    // Megabytes are decimal, and both factors are relative to the memory of the bare fetch.
    std::printf("  memory: data %.1f MB, grid %.1f MB (%.2f x), one item per cell %.1f MB "
                "(%.2f x)\n",
                dataBytes / 1e6, gridBytes / 1e6, gridBytes / dataBytes, itemBytes / 1e6,
                itemBytes / dataBytes);
}

} // namespace

int main(int argc, char **argv)
{
    // Line buffering lets progress appear line by line even when the output goes to a pipe or
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Must precede QApplication, which chooses its platform plugin while being constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testsupport::ProgramFolder folder;
    testsupport::DialogResponder dialogs;
    testsupport::TestDatabase database(true);
    db::Connection &connection = database.connection();
    // An unset variable or one that is not a number reads as 0, so these, zero and negative values
    // fall back to 100000.
    const int rows = qEnvironmentVariableIntValue("WATER_BENCH_ROWS") > 0
        ? qEnvironmentVariableIntValue("WATER_BENCH_ROWS")
        : 100000;

    std::printf("filling the books: %d customers ...\n", rows);
    // The filling runs while the argument is evaluated, so the line appears once the books are
    // complete.
    std::printf("fill %8.1f s\n", seconds([&] { fillBooks(connection, rows); }));
    std::printf("%-34s %12s %12s %6s\n", "step", "system", "bare", "ratio");

    // Used twice: as a list of its own and as the first of the two bare selects that 预存查询 is
    // compared with.
    const QString balances =
        u"select E_预存水费.用户编号,H_用户信息.户主姓名,G_抄表信息.所属总表,H_用户信息.本组序号,"
        "E_预存水费.预存金额 from E_预存水费 join H_用户信息 on H_用户信息.用户编号=E_预存水费.用户编号 "
        "join G_抄表信息 on G_抄表信息.用户编号=E_预存水费.用户编号 order by 所属总表,本组序号"_qs;
    measureList(connection, {"balances (5 columns)", balances});
    measureList(connection,
                {"customers (8 columns)",
                 u"select h.用户编号,g.水表编号,h.户主姓名,h.联系人,h.联系电话,h.家庭住址,h.本组序号,"
                 "h.安装日期 from H_用户信息 h join G_抄表信息 g on h.用户编号=g.用户编号"_qs});

    // 预存查询 opens on every balance.
    testsupport::ModuleHost host;
    if (!host.load(QStringLiteral("sjcx/depositview.so"))) {
        std::printf("cannot load sjcx/depositview.so\n");
        return 1;
    }
    std::vector<double> opening, bare;
    QWidget *page = nullptr;
    for (int round = 0; round < kRounds; ++round) {
        // The previous page goes before the clock starts, so closing is not charged to the next
        // opening. In the first round page is null and the delete does nothing.
        delete page;
        testsupport::processEvents();
        opening.push_back(seconds([&] { page = host.open(&connection, QStringLiteral("bench")); })
                          * 1000.0);
        bare.push_back(seconds([&] {
                           db::Query query(&connection);
                           // One query runs both selects in turn; its text is cleared first
                           // because << adds to what is there.
                           for (const QString &select :
                                {balances, u"select 计划名称 from J_抄表计划 order by 抄表日期"_qs}) {
                               query.close();
                               query.sql().clear();
                               query.sql() << select;
                               query.open();
                           }
                       })
                       * 1000.0);
    }
    printRow("预存查询 open", median(opening), median(bare));
    // A message box means that something did not run as intended, so the texts are printed and the
    // run ends with a failure code.
    if (!dialogs.messages().isEmpty()) {
        std::printf("shown: %s\n", qPrintable(dialogs.messageTexts().join(u" | "_qs)));
        return 1;
    }
    return 0;
}
