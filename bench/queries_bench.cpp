// The six queries of the 数据查询 menu at 100 000 customers, 10 plans and 1 000 000
// bills: each module opened and a typical search or pick run through its own
// widgets, against the bare selects that give the same rows on the same server,
// with their ratio. Run through bench/run-bench.sh, which starts a private durable
// server.

#include "bench/benchtiming.h"
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"

#include "platform/ui/stringgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::seconds;

// Feeds the heading alone. The inserts in fillBooks spell the number out in seq_1_to_100000 and in
// their mod terms, so a change has to be made there too.
constexpr int kCustomers = 100000;
// Sets how many groups the plans ask for. The inserts carry the same 500 as a literal, which gives
// 200 customers to a group.
constexpr int kGroups = 500;
// Ten plans over 100000 customers make the million bills. The last index, 9, also picks the plan
// used by the arrears and shortfall steps.
constexpr int kPlans = 10;
// Odd, so that index kRounds / 2, here 2 of 0 to 4, is the middle run once nth_element has placed
// it.
constexpr int kRounds = 5;

using testsupport::exec;

// The median of kRounds runs, in milliseconds.
double medianMs(const std::function<void()> &work)
{
    // The work runs again from the state its previous run left, so a caller must pass something
    // repeatable, such as the same search clicked five times.
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i)
        times.push_back(seconds(work) * 1000.0);
    // A full sort is not needed: nth_element puts the right value at the middle index. Times of 9,
    // 5, 7, 30 and 6 ms give 7.
    std::nth_element(times.begin(), times.begin() + kRounds / 2, times.end());
    return times[kRounds / 2];
}

// The statements one after another, each read to its end, without log or transaction.
void bare(db::Connection &connection, const QStringList &statements)
{
    db::Query query(&connection);
    for (const QString &statement : statements) {
        // The one query is reused, so the previous result is closed and its text cleared before <<
        // adds the next statement.
        query.close();
        query.sql().clear();
        query.sql() << statement;
        // The first 200 characters tell which select failed. Rethrowing keeps a failed select from
        // entering the medians as a very fast one.
        try {
            query.open();
        } catch (const std::exception &error) {
            std::printf("bare select failed: %s\n  %s\n", error.what(),
                        qPrintable(statement.left(200)));
            throw;
        }
    }
}

// Plans follow each other in steps of two months. For i = 7, 2 * i is 14, which gives the year
// 2015 + 1 = 2016 and the months 3 and 4.
QString planName(int i)
{
    // Two-month plans from 2015N01_2015N02 on.
    const int start = 1 + (2 * i) % 12;
    // The start month is odd and at most 11, so the end month stays in the same year.
    return billing::planName(2015 + (2 * i) / 12, start, start + 1);
}

// Builds the name from the plan's index, where fillBooks takes it from the created plan when it
// sets the volumes. The two must agree, because the arrears insert and the bare selects read the
// tables by this name.
QString billTable(int i)
{
    return QStringLiteral("CB_%1_A").arg(planName(i));
}

// The order matters: price classes, groups, customers and meters come first, then the plans made
// from them through billing::createPlan, then the volumes in their bill tables, and last the
// arrears copied from those bills.
void fillBooks(db::Connection &c, const billing::Runner &run, db::Query &query)
{
    // Seeding a million rows takes longer than a session's statement limit allows.
    exec(c, QStringLiteral("set session max_statement_time=0"));
    for (const QString &statement : {
             u"ALTER TABLE J_抄表计划 MODIFY 抄表范围 varchar(4000)"_qs,
             u"insert into B_用水性质 values ('居民',2.5,0.8,0.2),('商业',4,1,0.3)"_qs,
             u"insert into D_总表信息(总表名称,总表别名,管理人员,总表性质,抄表示数,贴补水量) "
             "select concat('G',seq),concat('Z',seq),'K','一级总表',1000,0 from seq_1_to_500"_qs,
             u"insert into G_抄表信息(水表编号,用户编号,用水性质,最小需量,所属总表,收费模式,"
             "收费方式,抄表计划,水表示数,贴补水量,累积欠费,抄表状态) select concat('M',seq),"
             "concat('U',seq),elt(1+seq mod 2,'居民','商业'),0,concat('G',1+seq mod 500),'按月',"
             "'坐收','New',seq mod 1000,0,0,'正常' from seq_1_to_100000"_qs,
             u"insert into H_用户信息(用户编号,户主姓名,联系人,联系电话,家庭住址,本组序号,安装日期) "
             "select concat('U',seq),concat('户',seq),concat('联',seq),concat('138',seq),"
             "concat('街',seq mod 977,'号'),seq div 500,'2016-01-01' from seq_1_to_100000"_qs,
             u"insert into E_水表信息(水表编号,规格型号,初始示数,最大示数,入库人员,初始日期,水表状态,"
             "生产厂家) select concat('M',seq),'DN15',0,99999,'admin','2015-12-01','在用','厂' "
             "from seq_1_to_100000"_qs,
             u"insert into E_预存水费(用户编号,水表编号,预存金额) select concat('U',seq),"
             "concat('M',seq),seq mod 200 from seq_1_to_100000"_qs,
             u"insert into E_预存流水(用户编号,水表编号,预存金额,预存日期,预存人员,预存标识) select "
             "concat('U',1+seq mod 100000),concat('M',1+seq mod 100000),50,'2016-03-01','admin',"
             "concat('YC',seq) from seq_1_to_200000"_qs,
         })
        exec(c, statement);
    // Two receipts a customer this year: a water charge naming the meter and a fee.
    exec(c, QStringLiteral("insert into %1(类型,用户编号,户主姓名,收费人,结算方式,收费类型,收款金额,"
                           "收款时间,收款交接,备注,收费方式) select '已收',concat('U',1+seq mod 100000),"
                           "'户','cashier','现金',if(seq>100000,'新装','水费'),30,"
                           "now()-interval seq minute,'未入账',if(seq>100000,concat('开户费',seq),"
                           "concat('M',1+seq mod 100000)),'坐收' from seq_1_to_200000")
                .arg(YearTableName()));

    // The same names G1 to G500 that the inserts give out with 1+seq mod 500, so that a plan
    // asking for the whole list reaches every customer.
    QStringList groups;
    for (int g = 1; g <= kGroups; ++g)
        groups << QStringLiteral("G%1").arg(g);
    // Volumes come from the meter's digits times 7 + i, modulo 60. M576 has 576*7 mod 60 = 12 in
    // plan 0 and 576*8 mod 60 = 48 in plan 1; the bill is three times the volume.
    for (int i = 0; i < kPlans; ++i) {
        billing::PlanRequest request;
        request.name = planName(i);
        // The 20th of the plan's second month, padded to two digits: i = 7 gives 2016/04/20, i = 5
        // gives 2015/12/20.
        request.readingDate = QStringLiteral("%1/%2/20").arg(2015 + (2 * i) / 12).arg(
            2 + (2 * i) % 12, 2, 10, QLatin1Char('0'));
        request.groups = groups;
        // Repeats the month arithmetic of planName; the two must change together, or a plan's name
        // and its months would differ.
        request.startMonth = 1 + (2 * i) % 12;
        request.endMonth = request.startMonth + 1;
        // Creation refuses groups an open plan reads: the earlier plans are set aside as
        // submitted while the next is made, and put back open after the last.
        exec(c, QStringLiteral("update J_抄表计划 set 计划状态='完成'"));
        const billing::PlanCreated created = billing::createPlan(run, query, request);
        // Without a plan there is no bill table to fill, and the later steps count on all ten, so
        // the run stops with the reason.
        if (!created.plan) {
            std::printf("plan %s refused: %s\n", qPrintable(request.name),
                        qPrintable(created.refusal));
            std::exit(1);
        }
        // Volumes that move between plans, so the jump query finds some.
        exec(c, QStringLiteral("update %1 set 抄表水量=(cast(substr(水表编号,2) as int)*%2) mod 60,"
                               "开票金额=抄表水量*3,制据日期='%3'")
                    .arg(created.plan->billTable())
                    .arg(7 + i)
                    .arg(request.readingDate));
    }
    exec(c, QStringLiteral("update J_抄表计划 set 计划状态='录入示数'"));
    // The open bills of the last two plans.
    for (int i = kPlans - 2; i < kPlans; ++i) {
        // Every bill of plans 8 and 9 is entered as unpaid with nothing deducted, so a customer
        // billed in both has two open bills. Earlier plans have no arrears, which is why the
        // arrears steps choose the last plan.
        exec(c, QStringLiteral("insert into K_欠费用户(用户编号,水表编号,用户姓名,所属总表,用水性质,"
                               "本组序号,抄表水量,开票金额,扣除预存,收费与否,抄表计划,制据日期) "
                               "select 用户编号,水表编号,用户姓名,所属总表,用水性质,本组序号,抄表水量,"
                               "开票金额,0,'未收',抄表计划,制据日期 from %1")
                    .arg(billTable(i)));
    }
    // The measured statements run under a limit of ten seconds again.
    exec(c, QStringLiteral("set session max_statement_time=10"));
}

// Points at the responder that lives in main. It must be set before the first Row is made, because
// Row's constructor reads it without a check.
testsupport::DialogResponder *g_dialogs = nullptr;

// One line of the result. Making a Row prints its times at once as progress; the copies the vector
// makes use the implicit constructors and print nothing. The step name is kept as a pointer, so it
// has to be a string literal or live as long as the rows.
struct Row
{
    // By the time this runs, its arguments have been evaluated and both measurements are over, so
    // the messages found here were shown during them or since the previous Row, an opening in
    // between included.
    Row(const char *step, double system, double bare) : step(step), system(system), bare(bare)
    {
        std::printf("%-22s %9.1f ms %10.1f ms\n", step, system, bare);
        // A message box during a step means the step did not do its work.
        if (!g_dialogs->messages().isEmpty()) {
            std::printf("  shown: %s\n", qPrintable(g_dialogs->messageTexts().join(u" | "_qs)));
            // Cleared so that the next Row does not report the same messages again.
            g_dialogs->clear();
        }
    }
    const char *step;
    double system;
    double bare;
};

// Opens the query modules one at a time and keeps the host of the current one, so its page can be
// worked on after open() returns.
class Bench
{
public:
    Bench(db::Connection &connection) : m_connection(connection) {}

    // Opens library in a new tab kRounds times; ms is the median time of an opening.
    QWidget *open(const QString &library, double *ms)
    {
        // Assigning destroys the host of the previous module. A page is therefore used up in its
        // own block of main before the next open().
        m_host = std::make_unique<testsupport::ModuleHost>();
        m_host->load(library);
        std::vector<double> times;
        QWidget *page = nullptr;
        for (int i = 0; i < kRounds; ++i) {
            // The tab of the round before goes first, outside the time taken.
            delete page;
            // Events left over from closing the old tab are handled now, so they are not charged
            // to the next opening.
            testsupport::processEvents();
            times.push_back(seconds([&] {
                page = m_host->open(&m_connection, QStringLiteral("bench"));
            }) * 1000.0);
        }
        // Places the median as medianMs does; the loop is written out here because the page must
        // be deleted between the timed parts.
        std::nth_element(times.begin(), times.begin() + kRounds / 2, times.end());
        *ms = times[kRounds / 2];
        // The page of the last round stays open, and the steps that follow work on it.
        return page;
    }

    std::unique_ptr<testsupport::ModuleHost> m_host;
    // Borrowed from main's test database, which is declared earlier and so outlives the Bench.
    db::Connection &m_connection;
};

// Searches the whole widget tree below page by object name and type. It gives null if nothing
// matches, and the callers use the result directly, so name and type must be exactly those of the
// module's form.
template <typename T = QWidget>
T *child(QWidget *page, const char *name)
{
    return page->findChild<T *>(QString::fromLatin1(name));
}

// A directly connected handler runs inside click(); the repaint it asks for follows in
// processEvents. Both fall within the time when medianMs wraps this call.
void click(QWidget *page, const char *button)
{
    child<QPushButton>(page, button)->click();
    testsupport::processEvents();
}

// Sends a real mouse click, so the module reacts as it would to a user. The steps pass row 1 after
// a search that leaves a single customer or meter.
void pickRow(QWidget *page, const char *gridName, int row)
{
    auto *grid = child<QTableView>(page, gridName);
    // Item views receive the mouse on their viewport, and visualRect is in the viewport's
    // coordinates, so the row has to be scrolled into view for the click to land on it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 1)).center());
    testsupport::processEvents();
}

// Takes the entry whose text matches exactly, so that the box's index and its handlers follow, and
// otherwise types the text, which has an effect in an editable box alone.
void choose(QWidget *page, const char *box, const QString &text)
{
    auto *combo = child<QComboBox>(page, box);
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else
        combo->setEditText(text);
}

} // namespace

// Fills the books once, then runs one block per module: open it, set its fields outside the clock,
// and time its steps through the widgets and then the bare selects. Steps within a block build on
// each other, since a pick needs the list its search left behind.
int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Read by QApplication while it is constructed, so it has to be set before that line.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testsupport::ProgramFolder folder;
    testsupport::DialogResponder dialogs;
    // Has to come before the first Row, whose constructor looks for messages here.
    g_dialogs = &dialogs;
    testsupport::TestDatabase database(true);
    db::Connection &connection = database.connection();
    db::Query query(&connection);
    const billing::Runner run{QStringLiteral("bench"), false};

    std::printf("filling the books: %d customers, %d plans ...\n", kCustomers, kPlans);
    // The books are filled while this argument is evaluated; the line appears when that is done.
    std::printf("fill %8.1f s\n", seconds([&] { fillBooks(connection, run, query); }));
    // A quick check of the seeding: with every group in the plan, the table of plan 0 should hold
    // one bill per customer.
    std::printf("bills per plan %s\n", qPrintable(testsupport::scalar(
                                  connection, QStringLiteral("select count(*) from ") + billTable(0))));

    std::vector<Row> rows;
    Bench bench(connection);
    // Numbers end at 100000, so like '%U54321%' can match this customer alone, and row 1 of the
    // list found is the one the bare selects name.
    const QString customer = QStringLiteral("U54321");
    const QString meter = QStringLiteral("M54321");
    // The receipts table that fillBooks filled. U54321 has two entries there, from seq 54320 and
    // 154320: a water charge with M54321 in 备注 and a fee.
    const QString journal = YearTableName();

    // 客户查询: search by number, pick the customer.
    {
        double openMs = 0;
        QWidget *page = bench.open(QStringLiteral("sjcx/custfileview.so"), &openMs);
        // The form, its skin and its lists alone: what every opening costs before its SQL.
        std::printf("客户查询 open (a form without opening work) %.1f ms\n", openMs);
        choose(page, "CmbBox_AA", QStringLiteral("用户编号"));
        child<QLineEdit>(page, "Edit_AA")->setText(customer);
        // The braces evaluate left to right, so the five runs through the widgets come before the
        // five bare ones.
        rows.push_back({"客户查询 search", medianMs([&] { click(page, "Bt_AA"); }),
                        medianMs([&] {
                            bare(connection, {QStringLiteral(
                                "select h.用户编号,g.水表编号,h.户主姓名,h.联系人,h.联系电话,h.家庭住址,"
                                "h.本组序号,h.安装日期 from H_用户信息 h join G_抄表信息 g on "
                                "h.用户编号=g.用户编号 where h.用户编号 like '%U54321%'")});
                        })});
        // Clicks in the list that the last search run left. The bare side reads the tables behind
        // the details of one customer, six selects in a row.
        rows.push_back({"客户查询 pick", medianMs([&] { pickRow(page, "SGrid", 1); }),
                        medianMs([&] {
                            bare(connection,
                                 {u"select * from E_水表信息 where 水表编号='M54321'"_qs,
                                  u"select g.*,h.户主姓名 from G_抄表信息 g join H_用户信息 h on "
                                  "g.用户编号=h.用户编号 where g.用户编号='U54321'"_qs,
                                  QStringLiteral("select * from %1 where 用户编号='U54321' "
                                                 "order by 收款时间").arg(journal),
                                  u"select * from F_排污营业 where 用户编号='U54321'"_qs,
                                  u"select * from F_故障营业 where 用户编号='U54321'"_qs,
                                  u"select * from F_过户更名 where 用户编号='U54321'"_qs});
                        })});
    }
    // 水表查询: search by number, pick the meter.
    {
        double openMs = 0;
        QWidget *page = bench.open(QStringLiteral("sjcx/meterview.so"), &openMs);
        choose(page, "CmbBox_AA", QStringLiteral("水表编号"));
        child<QLineEdit>(page, "Edit_AA")->setText(meter);
        // The search text was set once, so each of the five clicks repeats the same search and
        // fills the list anew.
        rows.push_back({"水表查询 search", medianMs([&] { click(page, "Bt_AA"); }),
                        medianMs([&] {
                            bare(connection, {u"select * from E_水表信息 where 水表编号 like "
                                              "'%M54321%'"_qs});
                        })});
        rows.push_back({"水表查询 pick", medianMs([&] { pickRow(page, "SGrid", 1); }),
                        medianMs([&] {
                            // The last select finds receipts by 备注, which holds a meter number in
                            // water charges alone, so of the customer's two receipts it returns
                            // one.
                            bare(connection,
                                 {u"select g.水表编号,h.* from H_用户信息 h join G_抄表信息 g on "
                                  "h.用户编号=g.用户编号 where g.水表编号='M54321'"_qs,
                                  u"select g.*,h.户主姓名 from G_抄表信息 g join H_用户信息 h on "
                                  "g.用户编号=h.用户编号 where g.水表编号='M54321'"_qs,
                                  QStringLiteral("select * from %1 where 备注='M54321' "
                                                 "order by 收款时间").arg(journal)});
                        })});
    }
    // 欠费查询: opening, a customer, one group of a plan with its totals.
    {
        double openMs = 0;
        QWidget *page = bench.open(QStringLiteral("sjcx/arrearsview.so"), &openMs);
        // open() has already taken this median, so the number is passed in, and only the bare
        // selects are timed here.
        rows.push_back({"欠费查询 open", openMs, medianMs([&] {
                            bare(connection,
                                 {u"select 抄表计划 from K_欠费用户 group by 抄表计划"_qs,
                                  u"select 所属总表 from K_欠费用户 group by 所属总表"_qs});
                        })});
        choose(page, "CmbBox_AA", QStringLiteral("用户编号"));
        child<QLineEdit>(page, "Edit_AA")->setText(customer);
        rows.push_back({"欠费查询 customer", medianMs([&] { click(page, "Bt_AA"); }),
                        medianMs([&] {
                            // Returns the customer's two open bills, one from each of the plans
                            // copied into K_欠费用户.
                            bare(connection, {u"select * from K_欠费用户 where 用户编号='U54321' "
                                              "order by 所属总表,本组序号"_qs});
                        })});
        // Index 9, the plan for months 7 and 8 of 2016, is one of the two that have open bills.
        choose(page, "CmbBox_BA", planName(kPlans - 1));
        // G77 holds the 200 customers whose number leaves 76 when divided by 500, such as U76 and
        // U576.
        choose(page, "CmbBox_BB", QStringLiteral("G77"));
        rows.push_back({"欠费查询 plan+group", medianMs([&] { click(page, "Bt_BA"); }),
                        medianMs([&] {
                            bare(connection,
                                 {QStringLiteral("select * from K_欠费用户 where 抄表计划='%1' and "
                                                 "所属总表='G77' order by 所属总表,本组序号")
                                      .arg(planName(kPlans - 1))});
                        })});
    }
    // 缴费明细: search, pick (the bills of ten plans).
    {
        double openMs = 0;
        QWidget *page = bench.open(QStringLiteral("sjcx/paymentview.so"), &openMs);
        choose(page, "CmbBox_AA", QStringLiteral("用户编号"));
        child<QLineEdit>(page, "Edit_AA")->setText(customer);
        rows.push_back({"缴费明细 search", medianMs([&] { click(page, "Bt_AA"); }),
                        medianMs([&] {
                            bare(connection, {u"select h.用户编号,h.户主姓名,h.联系人,g.水表编号,"
                                              "h.本组序号,h.家庭住址 from H_用户信息 h join "
                                              "G_抄表信息 g on h.用户编号=g.用户编号 where h.用户编号 "
                                              "like '%U54321%' order by h.用户编号"_qs});
                        })});
        // Each plan keeps its bills in a table of its own, so the bare side joins ten selects with
        // union all and fetches the customer's bills in one statement.
        QStringList parts;
        for (int i = 0; i < kPlans; ++i)
            parts << QStringLiteral("select * from %1 where 用户编号='U54321'").arg(billTable(i));
        rows.push_back({"缴费明细 pick", medianMs([&] { pickRow(page, "SGrid_A", 1); }),
                        medianMs([&] {
                            bare(connection,
                                 {parts.join(QStringLiteral(" union all ")),
                                  u"select * from E_预存水费 where 用户编号='U54321'"_qs});
                        })});
    }
    // 预存查询: opening (every balance), a customer's journal, the shortfall of a plan.
    {
        double openMs = 0;
        QWidget *page = bench.open(QStringLiteral("sjcx/depositview.so"), &openMs);
        // The bare side has two selects, one for the list of balances and one for the plan names.
        rows.push_back({"预存查询 open", openMs, medianMs([&] {
                            bare(connection,
                                 {u"select e.用户编号,h.户主姓名,g.所属总表,h.本组序号,e.预存金额 from "
                                  "E_预存水费 e join H_用户信息 h on h.用户编号=e.用户编号 join "
                                  "G_抄表信息 g on g.用户编号=e.用户编号 order by 所属总表,本组序号"_qs,
                                  u"select 计划名称 from J_抄表计划 order by 抄表日期"_qs});
                        })});
        // Where the opening spends its time: the logged select, and filling a new list.
        {
            // Declared outside the timed work because the fills below read the rows that its last
            // opening left.
            db::Query balances(&connection);
            const double selectMs = medianMs([&] {
                LogAndOpen(QStringLiteral("bench"), balances,
                           u"select E_预存水费.用户编号,户主姓名,所属总表,本组序号,预存金额 from "
                           "E_预存水费 join H_用户信息 on H_用户信息.用户编号=E_预存水费.用户编号 "
                           "join G_抄表信息 on G_抄表信息.用户编号=E_预存水费.用户编号 "
                           "order by 所属总表,本组序号"_qs);
            });
            std::vector<double> fills;
            for (int i = 0; i < kRounds; ++i) {
                // A new grid in each round, so that every fill starts from an empty list; building
                // and showing it stay outside the clock.
                ui::StringGrid grid;
                grid.resize(800, 400);
                grid.show();
                fills.push_back(seconds([&] {
                    FillGridFromDataSet(balances, &grid);
                    testsupport::processEvents();
                }) * 1000.0);
            }
            std::nth_element(fills.begin(), fills.begin() + kRounds / 2, fills.end());
            // Printed as a detail of the opening and not as a Row, so it does not appear in the
            // final table.
            std::printf("  of which the logged select %.1f ms, filling a new list of %d rows "
                        "%.1f ms\n",
                        selectMs, balances.recordCount(), fills[kRounds / 2]);
        }
        choose(page, "CmbBox_AA", QStringLiteral("用户编号"));
        child<QLineEdit>(page, "Edit_AA")->setText(customer);
        rows.push_back({"预存查询 search", medianMs([&] { click(page, "Bt_AA"); }),
                        medianMs([&] {
                            bare(connection,
                                 {u"select e.用户编号,h.户主姓名,g.所属总表,h.本组序号,e.预存金额 from "
                                  "E_预存水费 e join H_用户信息 h on h.用户编号=e.用户编号 join "
                                  "G_抄表信息 g on g.用户编号=e.用户编号 where h.用户编号 like "
                                  "'%U54321%' order by 所属总表,本组序号"_qs});
                        })});
        // Depends on the search before it, which cut the list down to U54321; in the full list row
        // 1 would be whichever customer sorts first. The journal has two deposits for this
        // customer, from seq 54320 and 154320.
        rows.push_back({"预存查询 journal", medianMs([&] { pickRow(page, "SGrid_A", 1); }),
                        medianMs([&] {
                            bare(connection,
                                 {u"select * from E_预存流水 e join H_用户信息 h on "
                                  "h.用户编号=e.用户编号 join G_抄表信息 g on g.用户编号=e.用户编号 "
                                  "where e.用户编号='U54321'"_qs});
                        })});
        choose(page, "Cb_Readplan", planName(kPlans - 1));
        // Ten percent: a customer is listed when the balance is below a tenth of the bill. U205
        // has a balance of 5 and in plan 9 a volume of 205*16 mod 60 = 40, billed at 120; 5 is
        // less than 12, so the customer is listed.
        child<QLineEdit>(page, "Et_Bfb")->setText(QStringLiteral("10"));
        rows.push_back({"预存查询 shortfall", medianMs([&] { click(page, "Bt_Fx"); }),
                        medianMs([&] {
                            bare(connection,
                                 {QStringLiteral("select a.用户编号,a.用户姓名,a.抄表计划,a.开票金额,"
                                                 "e.预存金额,a.所属总表,a.本组序号 from %1 a join "
                                                 "E_预存水费 e on e.用户编号=a.用户编号 where "
                                                 "e.预存金额<a.开票金额*10/100 order by "
                                                 "a.所属总表,a.本组序号")
                                      .arg(billTable(kPlans - 1))});
                        })});
    }
    // 用水查询: opening, volumes of one group, the jumps of one group against a plan.
    {
        double openMs = 0;
        QWidget *page = bench.open(QStringLiteral("sjcx/usageview.so"), &openMs);
        rows.push_back({"用水查询 open", openMs, medianMs([&] {
                            bare(connection,
                                 {u"select 总表名称 from D_总表信息 group by 总表名称"_qs,
                                  u"select 计划名称 from J_抄表计划 order by 抄表日期"_qs});
                        })});
        choose(page, "CmbBox_AA", planName(0));
        choose(page, "CmbBox_AB", QStringLiteral("G77"));
        child<QCheckBox>(page, "Rad_AA")->setChecked(true);
        // The lower bound of the volume, matching >=30 in the bare select. In plan 0, M76 with a
        // volume of 52 is found and M576 with 12 is not.
        child<QLineEdit>(page, "Edit_AA")->setText(QStringLiteral("30"));
        rows.push_back({"用水查询 volume", medianMs([&] { click(page, "Bt_AA"); }),
                        medianMs([&] {
                            bare(connection, {QStringLiteral("select * from %1 where 所属总表='G77' "
                                                             "and 抄表水量>=30 order by 抄表水量")
                                                  .arg(billTable(0))});
                        })});
        // The jump step uses the fields of the second tab, which is brought forward before the
        // clock starts.
        child<QTabWidget>(page, "PageControl")->setCurrentIndex(1);
        choose(page, "CmbBox_BA", planName(0));
        choose(page, "CmbBox_BB", QStringLiteral("G77"));
        child<QLineEdit>(page, "Edit_BA")->setText(QStringLiteral("50"));
        QStringList parts;
        // Starts at 1 because plan 0 is the reference the other nine are compared with.
        for (int i = 1; i < kPlans; ++i) {
            // The bound is 150 percent of the reference volume. M576 in G77 has 12 in plan 0, so
            // the bound is 18, and its 48 in plan 1 is a jump.
            parts << QStringLiteral("select c.* from %1 c join %2 r on r.水表编号=c.水表编号 where "
                                    "c.抄表水量>=r.抄表水量*(100+50)/100 and r.所属总表='G77'")
                         .arg(billTable(i), billTable(0));
        }
        rows.push_back({"用水查询 jump", medianMs([&] { click(page, "Bt_BA"); }),
                        medianMs([&] {
                            // The union is wrapped as a derived table so that the order applies to
                            // the rows of all nine selects together.
                            bare(connection, {u"select * from ("_qs
                                              + parts.join(QStringLiteral(" union all "))
                                              + u") j order by 所属总表,本组序号"_qs});
                        })});
    }

    std::printf("\nstep                 system(ms)   bare(ms)   ratio\n");
    // The ratio is the system's time over the bare time, so 1.00 would mean that the widgets, the
    // log and the module's own work add nothing.
    for (const Row &row : rows) {
        std::printf("%-22s %9.1f %10.1f %7.2f\n", row.step, row.system, row.bare,
                    row.system / row.bare);
    }
    return 0;
}
