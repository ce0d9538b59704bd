#include "tests/simulation/simulation.h"

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/plantables.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/receipts/receiptpage.h"

#include "platform/db/decimal.h"
#include "platform/ui/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <utility>

namespace simulation {

using db::Decimal;
using testsupport::rows;
using testsupport::scalar;

// --- settings -----------------------------------------------------------------------

namespace {

// The cases CI runs: enough to meet every step kind in several orders within about a
// minute of test time.
constexpr int kCiCases = 4;

struct KindName
{
    const char *name;
    bool Kinds::*flag;
};

const KindName kKindNames[] = {
    {"lateFees", &Kinds::lateFees},
    {"heldListChanged", &Kinds::heldListChanged},
    {"correctBeforeLock", &Kinds::correctBeforeLock},
    {"correctAcrossYearEnd", &Kinds::correctAcrossYearEnd},
    {"unreadMeters", &Kinds::unreadMeters},
    {"unreadWithExtraVolume", &Kinds::unreadWithExtraVolume},
    {"sewageInPlan", &Kinds::sewageInPlan},
    {"suspension", &Kinds::suspension},
    {"closure", &Kinds::closure},
    {"reprint", &Kinds::reprint},
    {"meterSwap", &Kinds::meterSwap},
    {"swapWithOpenBills", &Kinds::swapWithOpenBills},
    {"newInstallation", &Kinds::newInstallation},
    {"archiveAfterSubmission", &Kinds::archiveAfterSubmission},
    {"postingListChanged", &Kinds::postingListChanged},
};

int envNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

bool Kinds::set(const QString &name, bool on)
{
    for (const KindName &kind : kKindNames) {
        if (name.compare(QLatin1String(kind.name), Qt::CaseInsensitive) == 0) {
            this->*kind.flag = on;
            return true;
        }
    }
    return false;
}

QStringList Kinds::names()
{
    QStringList names;
    for (const KindName &kind : kKindNames)
        names << QLatin1String(kind.name);
    return names;
}

QString Kinds::replay() const
{
    const Kinds defaults;
    QStringList on, off;
    for (const KindName &kind : kKindNames) {
        if (this->*kind.flag != defaults.*kind.flag)
            (this->*kind.flag ? on : off) << QLatin1String(kind.name);
    }
    return (on.isEmpty() ? QString() : u" WATER_SIM_ENABLE="_qs + on.join(u','))
           + (off.isEmpty() ? QString() : u" WATER_SIM_DISABLE="_qs + off.join(u','));
}

QStringList Kinds::disabled() const
{
    QStringList off;
    for (const KindName &kind : kKindNames) {
        if (!(this->*kind.flag))
            off << QLatin1String(kind.name);
    }
    return off;
}

Settings Settings::fromEnvironment()
{
    Settings settings;
    bool ok = false;
    const quint64 one = qEnvironmentVariable("WATER_SIM_CASE").toULongLong(&ok);
    if (ok) {
        settings.cases.push_back(one);
    } else {
        const int count = envNumber("WATER_SIM_CASES", kCiCases);
        const int first = envNumber("WATER_SIM_FIRST_CASE", 1);
        for (int number = first; number < first + count; ++number)
            settings.cases.push_back(quint64(number));
    }
    settings.months = envNumber("WATER_SIM_MONTHS", settings.months);
    settings.steps = envNumber("WATER_SIM_STEPS", settings.steps);
    settings.keepGoing = !qEnvironmentVariable("WATER_SIM_KEEP_GOING").isEmpty();
    for (const auto &[variable, on] : {std::pair{"WATER_SIM_DISABLE", false},
                                        std::pair{"WATER_SIM_ENABLE", true}}) {
        for (const QString &name :
             qEnvironmentVariable(variable).split(u',', Qt::SkipEmptyParts)) {
            if (!settings.kinds.set(name.trimmed(), on))
                ADD_FAILURE() << variable << ": no step kind " << name.toStdString()
                              << " (kinds: " << Kinds::names().join(u',').toStdString() << ")";
        }
    }
    return settings;
}

QString Settings::describe() const
{
    const QStringList off = kinds.disabled();
    return QStringLiteral("cycle simulation: %1 case(s) from %2, %3 month(s), %4 steps a month%5")
        .arg(cases.size())
        .arg(cases.empty() ? 0 : cases.front())
        .arg(months)
        .arg(steps)
        .arg(off.isEmpty() ? QString() : QStringLiteral(", left out: ") + off.join(u','));
}

// --- the simulation -----------------------------------------------------------------

namespace {

// Thrown by a check or a step that cannot go on; run() turns it into the report.
struct Failure : std::runtime_error
{
    explicit Failure(const QString &what) : std::runtime_error(what.toStdString()) {}
};

// splitmix64: the same steps for a case number on every platform and library.
class Random
{
public:
    explicit Random(quint64 start) : m_state(start) { m_state = next(); }
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [low, high].
    int between(int low, int high) { return low + int(next() % quint64(high - low + 1)); }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <typename T>
    const T &pick(const QList<T> &list) { return list.at(between(0, int(list.size()) - 1)); }

private:
    quint64 m_state;
};

const QString kCashierA = QStringLiteral("admin");
const QString kCashierB = QStringLiteral("李四");
const QStringList kGroups = {QStringLiteral("北区"), QStringLiteral("南区"), QStringLiteral("东区")};
const QStringList kMasters = {QStringLiteral("B1"), QStringLiteral("N1"), QStringLiteral("D1")};
constexpr int kCustomers = 20;

struct Meter
{
    QString customer;
    QString number;
    QString group;
    qint64 largest = 0;  // 最大示数: the register turns over after it
    qint64 physical = 0; // what the register shows now
    qint64 rolled = 0;   // the reading the books should carry (G_抄表信息.水表示数)
    Decimal arrears;     // 累积欠费 when the books were opened
    qint64 extra = 0;    // 贴补水量 the account holds for its next plan (a sewage order's)
    qint64 planExtra = 0; // the extra volume the open plan bills
    QString state = QStringLiteral("正常"); // 抄表状态 as the work orders left it
    // The numbers a swap took off the account, each with its largest reading: their
    // bills and receipts stay under them.
    QList<std::pair<QString, qint64>> former;
    Decimal opened; // a balance an installation opened (no prepayment row of its own)
};

// The volume between two readings as reading entry counts it, a turn-over included.
qint64 advance(qint64 previous, qint64 current, qint64 largest)
{
    return current >= previous ? current - previous : largest - previous + current;
}

Decimal money(const QString &text)
{
    return text.trimmed().isEmpty() ? Decimal() : Decimal::parse(text.trimmed()).value_or(Decimal());
}

// One bill row read back: from the plan's table or from K_欠费用户 (same columns).
struct BillRow
{
    QString paid; // 收费与否
    Decimal carriedIn, total, prepaid, invoice, remainder;
    qint64 previous = 0, current = 0, volume = 0, extra = 0;
};

const QString kBillColumns =
    QStringLiteral("ifnull(收费与否,''),上期欠费,本期金额,扣除预存,开票金额,累积欠费,上期示数,"
                   "本期示数,抄表水量,贴补水量");

BillRow billRow(const QStringList &fields, int from)
{
    BillRow row;
    row.paid = fields.value(from);
    row.carriedIn = money(fields.value(from + 1));
    row.total = money(fields.value(from + 2));
    row.prepaid = money(fields.value(from + 3));
    row.invoice = money(fields.value(from + 4));
    row.remainder = money(fields.value(from + 5));
    row.previous = fields.value(from + 6).toLongLong();
    row.current = fields.value(from + 7).toLongLong();
    row.volume = fields.value(from + 8).toLongLong();
    row.extra = fields.value(from + 9).toLongLong();
    return row;
}

struct Receipt
{
    QString journal, kind, chargeType, remark, method, handover, customer, cashier;
    Decimal amount;
};

} // namespace

struct Simulation::Private
{
    Private(quint64 caseNumber, const Settings &settings)
        : caseNumber(caseNumber), settings(settings), random(caseNumber)
    {}

    quint64 caseNumber;
    Settings settings;
    Random random;
    testsupport::ProgramFolder folder;
    testsupport::DialogResponder dialogs;
    testsupport::TestDatabase database;
    std::unique_ptr<db::MariaDbConnection> secondWorkstation;
    std::map<QString, std::unique_ptr<testsupport::ModuleHost>> hosts;
    QDateTime clock;
    QStringList steps;
    qsizetype seenMessages = 0;

    QList<Meter> meters;
    QString plan; // the plan being read, empty between plans
    QSet<QString> entered; // meters of the plan read by reading entry
    QMap<QString, qint64> typed; // the last reading written into the plan, per meter
    QSet<QString> inPlan; // meters the open plan bills
    QSet<QString> waiting; // meters whose order waits for an archive a plan refused
    QList<std::pair<QString, qint64>> stock; // new meters in stock, with their first reading
    // A sewage order or a swap whose archive a plan refused, as it was surveyed.
    struct Waiting
    {
        bool swap = false;
        QString meter, id;
        qint64 base = 0, start = 0, end = 0; // sewage: base, start, end; swap: base, reading
        bool charged = false;
        QString fitted; // the swap's new meter, issued to the order
        qint64 first = 0;
    };
    QList<Waiting> waitingOrders;
    QMap<QString, QPointer<QWidget>> counters; // cashier -> 坐收水费 screen
    QSet<QString> holding;                     // cashiers holding a listed bill
    QMap<QString, QPointer<QWidget>> postings; // cashier -> a listed 收费销账 screen

    // --- set-up -------------------------------------------------------------------

    void setUp();
    void setClock(const QDateTime &moment);
    db::Connection &conn() { return database.connection(); }
    db::Connection &checker() { return database.checker(); }
    db::Connection &connectionOf(const QString &cashier)
    {
        return cashier == kCashierB ? *secondWorkstation : conn();
    }

    // --- screens ------------------------------------------------------------------

    QWidget *open(const QString &library, const QString &operatorName = kCashierA);
    QWidget *open(const QString &library, db::Connection &connection, const QString &operatorName);
    template <typename T = QLineEdit>
    T *control(QWidget *page, const char *name)
    {
        T *found = page ? page->findChild<T *>(QLatin1String(name)) : nullptr;
        if (!found)
            throw Failure(QStringLiteral("no control %1 on the screen").arg(QLatin1String(name)));
        return found;
    }
    void click(QWidget *page, const char *button)
    {
        control<QPushButton>(page, button)->click();
        testsupport::processEvents();
    }
    void clickRow(QWidget *page, const char *grid, int row, int column = 1)
    {
        auto *table = control<QTableView>(page, grid);
        table->scrollTo(table->model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, column)).center());
        testsupport::processEvents();
    }
    int rowOf(QWidget *page, const char *grid, const QString &key, int column)
    {
        auto *table = control<QTableView>(page, grid);
        for (int row = 1; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, column).data().toString().trimmed() == key)
                return row;
        }
        return -1;
    }
    void typeReading(QWidget *page, const char *grid, int row, qint64 value)
    {
        auto *table = control<QTableView>(page, grid);
        table->setCurrentIndex(table->model()->index(row, 7));
        QTest::keyClicks(table, QString::number(value));
        QTest::keyClick(table, Qt::Key_Return);
        testsupport::processEvents();
    }
    // The row of an order in a work-order list, whose last column is the order's id.
    int orderRow(QWidget *page, const char *grid, const QString &id)
    {
        const QAbstractItemModel *model = control<QTableView>(page, grid)->model();
        for (int row = 1; row < model->rowCount(); ++row) {
            for (int column = model->columnCount() - 1; column > 0; --column) {
                const QString cell = model->index(row, column).data().toString().trimmed();
                if (cell.isEmpty())
                    continue;
                if (cell == id)
                    return row;
                break;
            }
        }
        throw Failure(QStringLiteral("order %1 is not in the list %2").arg(id, QLatin1String(grid)));
    }
    void pickOrder(QWidget *page, const char *sheet, const char *grid, const QString &id)
    {
        showIn(page, sheet);
        clickRow(page, grid, orderRow(page, grid, id));
    }
    QString newOrder(const QString &table, const Meter &m,
                     const QString &meterColumn = QStringLiteral("水表编号"))
    {
        return scalar(checker(), u"select ifnull(max(传票ID),'') from %1 where 用户编号=%2 and "
                                 "%3=%4 and 传票状态='勘查'"_qs
                                     .arg(table, quoted(m.customer), meterColumn, quoted(m.number)));
    }
    bool archived(const QString &table, const QString &id)
    {
        return scalar(checker(), u"select 传票状态 from %1 where 传票ID=%2"_qs.arg(table, quoted(id)))
               == u"已归档"_qs;
    }
    // An archive that moves a meter's account is refused, naming the plan, while the
    // open plan bills the meter (the order then waits); it is done otherwise.
    void expectArchive(const Meter &m, bool done, qsizetype since)
    {
        const bool held = !plan.isEmpty() && inPlan.contains(m.number);
        if (held && done)
            throw Failure(QStringLiteral("the order of meter %1 was archived while plan %2 bills it")
                              .arg(m.number, plan));
        if (held && !refused(since, billing::planHoldsMeterMessage(plan)))
            throw Failure(QStringLiteral("the archive of meter %1 waits without naming plan %2: %3")
                              .arg(m.number, plan, dialogs.lastMessage()));
        if (!held && !done)
            throw Failure(QStringLiteral("the archive of meter %1 was refused: %2")
                              .arg(m.number, dialogs.lastMessage()));
        if (held)
            waiting.insert(m.number);
    }
    // Whether a message shown since the first `since` messages is `text`.
    bool refused(qsizetype since, const QString &text) const
    {
        const QList<testsupport::ShownMessage> &shown = dialogs.messages();
        for (qsizetype i = since; i < shown.size(); ++i) {
            if (shown[i].text == text)
                return true;
        }
        return false;
    }
    // A form may have closed itself (its tab freed): only a page still there goes.
    static void close(QPointer<QWidget> page) { delete page.data(); }
    void note(const QString &text) { steps << clock.toString(u"yyyy/MM/dd hh:mm ") + text; }

    // --- reading the books --------------------------------------------------------

    QStringList plans(const QString &state = {})
    {
        return rows(checker(), QStringLiteral("select 计划名称 from J_抄表计划%1 order by 计划名称")
                                   .arg(state.isEmpty() ? QString()
                                                        : QStringLiteral(" where 计划状态=")
                                                              + quoted(state)));
    }
    static QString billTable(const QString &plan) { return quotedName(u"CB_"_qs + plan + u"_A"_qs); }
    QStringList journals()
    {
        return rows(checker(), QStringLiteral("select table_name from information_schema.tables "
                                              "where table_schema=database() and "
                                              "lower(table_name) regexp '^sf_[0-9]{4}$'"));
    }
    QList<Receipt> receipts();
    QSet<QString> lockedGroups()
    {
        if (plan.isEmpty())
            return {};
        const QString list = scalar(checker(), QStringLiteral("select ifnull(加锁总表,'') from "
                                                              "J_抄表计划 where 计划名称=")
                                                   + quoted(plan));
        const QStringList groups = list.split(u'&', Qt::SkipEmptyParts);
        return QSet<QString>(groups.begin(), groups.end());
    }
    // Customers with a bill open at the counter.
    QStringList openCustomers()
    {
        return rows(checker(), QStringLiteral("select distinct 用户编号 from K_欠费用户 where "
                                              "收费与否='未收' order by 1"));
    }

    // --- the checks ---------------------------------------------------------------

    void checkMessages();
    void checkBooks();

    // --- steps --------------------------------------------------------------------

    void createPlan(int year, int month);
    // closing: the month's last round, which leaves unread only what may stay unread.
    void readGroup(const QString &group, bool closing);
    bool mustRead(const Meter &m) const
    {
        return !settings.kinds.unreadMeters
               || (m.planExtra != 0 && !settings.kinds.unreadWithExtraVolume);
    }
    void readMasters();
    void lockGroup(const QString &group);
    void correctReading();
    void correct(const QString &meter, qint64 value);
    void settle();
    void lateFee();
    void collect(const QString &cashier);
    void post(const QString &cashier, const QDate &day = {});
    void reverseDeposit();
    void prepaidReceipts();
    void changeHolder();
    // A random meter of those eligible that no work order holds waiting; nullptr when
    // there is none.
    Meter *pickMeter(const std::function<bool(const Meter &)> &eligible);
    void sewage();
    bool meterService(const QString &library, const QString &table, const QString &title,
                      Meter &m, qint64 reading);
    void suspend();
    void resume();
    void closeAccount();
    void reprint();
    void swapMeter();
    void archiveWaiting();
    void install();
    void workOrder();
    void showIn(QWidget *page, const char *name);
    void betweenPlans();
    void closeMonth();
    void submit();
    void randomStep();
    void step(const std::function<void()> &action);
};

Simulation::Simulation(quint64 caseNumber, const Settings &settings)
    : d(std::make_unique<Private>(caseNumber, settings))
{}

Simulation::~Simulation()
{
    workstation::setNow(QDateTime());
}

// --- set-up -------------------------------------------------------------------------

void Simulation::Private::setClock(const QDateTime &moment)
{
    const bool newYear = clock.isValid() && moment.date().year() != clock.date().year();
    clock = moment;
    workstation::setNow(moment);
    // The server's now() of each workstation's session follows the workstation clock:
    // counter receipts take their date from the server.
    const QString set = QStringLiteral("SET timestamp=UNIX_TIMESTAMP(%1)")
                            .arg(quoted(moment.toString(u"yyyy-MM-dd hh:mm:ss")));
    testsupport::exec(conn(), set);
    testsupport::exec(*secondWorkstation, set);
    if (newYear) {
        // The first login of the year makes its journal.
        db::Query query(&conn());
        billing::ensureJournal(query, moment.date());
        note(QStringLiteral("login: the journal of %1").arg(moment.date().year()));
    }
}

void Simulation::Private::setUp()
{
    secondWorkstation = testsupport::connect(database.name());
    dialogs.setPrintFile(folder.path() + QStringLiteral("/receipts.pdf"));
    {
        QFile layout(folder.settingsPath(QStringLiteral("PrtInfo.ini")));
        if (!layout.open(QIODevice::WriteOnly) || layout.write("[Prt_Py]\r\nX=0\r\nY=0\r\n") < 0)
            throw Failure(QStringLiteral("cannot write the receipt layout"));
    }
    setClock(QDateTime(QDate(2026, 10, 20), QTime(8, 30)));
    db::Connection &c = checker();
    testsupport::exec(c, u"insert into B_操作用户(用户名,密码) values ('李四','x')"_qs);
    testsupport::exec(c, u"insert into B_用水性质(用水性质,水费单价,排污水费,水资源费) values "
                         "('居民',2.35,0.80,0.27),('商业',4.15,1.00,0.33)"_qs);
    testsupport::exec(c, u"insert into I_容量水费(用水性质,水表型号,容量水费) values "
                         "('居民','LXS-15',1.50),('商业','LXS-20',6.25)"_qs);
    for (int g = 0; g < kGroups.size(); ++g) {
        testsupport::exec(c, u"insert into D_总表信息(总表名称,总表别名,管理人员,总表性质,抄表示数,"
                             "贴补水量) values (%1,%2,'王工','一级总表',%3,0)"_qs
                                 .arg(quoted(kGroups[g]), quoted(kMasters[g]),
                                      QString::number(random.between(1000, 5000))));
    }
    const QString journal = YearTableName(clock.date());
    {
        db::Query query(&c);
        billing::ensureJournal(query, clock.date());
    }
    for (int i = 1; i <= kCustomers; ++i) {
        Meter meter;
        meter.customer = QString::number(100000 + i);
        meter.number = u"SB%1"_qs.arg(i, 2, 10, QLatin1Char('0'));
        meter.group = kGroups[i % kGroups.size()];
        const bool business = i % 4 == 0;
        const bool small = i % 5 == 0; // a small register that turns over within months
        meter.largest = small ? 999 : 99999;
        meter.physical = small ? random.between(900, 990) : random.between(0, 800);
        meter.rolled = meter.physical;
        meter.arrears = random.chance(50) ? Decimal::fromInt(0)
                                          : *Decimal::parse(u"%1.%2"_qs.arg(random.between(0, 30))
                                                                .arg(random.between(1, 99), 2, 10,
                                                                     QLatin1Char('0')));
        const QString mode = i % 7 == 3 ? u"(基数+用水量)*用水单价"_qs : u"用水量*用水单价"_qs;
        testsupport::exec(
            c, u"insert into G_抄表信息(用户编号,水表编号,所属总表,用水性质,抄表状态,水表示数,贴补水量,"
               "累积欠费,最小需量,收费模式) values (%1,%2,%3,%4,'正常',%5,0,%6,%7,%8)"_qs
                   .arg(quoted(meter.customer), quoted(meter.number), quoted(meter.group),
                        business ? u"'商业'"_qs : u"'居民'"_qs, QString::number(meter.physical),
                        meter.arrears.toString(), i % 7 == 3 ? u"2"_qs : u"0"_qs, quoted(mode)));
        testsupport::exec(c, u"insert into H_用户信息(用户编号,户主姓名,本组序号) values (%1,%2,%3)"_qs
                                 .arg(quoted(meter.customer), quoted(u"户"_qs + meter.customer),
                                      QString::number(i)));
        testsupport::exec(c, u"insert into E_水表信息(水表编号,规格型号,水表状态,最大示数) values "
                             "(%1,%2,'在用',%3)"_qs
                                 .arg(quoted(meter.number),
                                      business ? u"'LXS-20'"_qs : u"'LXS-15'"_qs,
                                      QString::number(meter.largest)));
        // Prepayments taken at the counter before the books were opened, each with its
        // receipt, as the reversal expects them.
        for (int k = 0; k < (i % 3 == 1 ? random.between(1, 2) : 0); ++k) {
            const int amount = random.between(10, 150);
            const QString mark = u"YC%1%2"_qs.arg(i, 2, 10, QLatin1Char('0')).arg(k);
            testsupport::exec(c, u"insert into E_预存流水(用户编号,水表编号,预存金额,预存日期,预存人员,"
                                 "预存标识,ID) values (%1,%2,%3,%4,'admin',%5,%5)"_qs
                                     .arg(quoted(meter.customer), quoted(meter.number),
                                          QString::number(amount),
                                          quoted(clock.toString(u"yyyy/MM/dd")), quoted(mark)));
            testsupport::exec(c, u"insert into %1(类型,用户编号,户主姓名,收费人,结算方式,收费类型,"
                                 "收款金额,收款时间,收款交接,备注,收费方式) values ('已收',%2,%3,"
                                 "'admin','现金','预存',%4,%5,'未入账',%6,'预存')"_qs
                                     .arg(journal, quoted(meter.customer),
                                          quoted(u"户"_qs + meter.customer),
                                          QString::number(amount),
                                          quoted(clock.toString(u"yyyy/MM/dd")), quoted(mark)));
        }
        meters << meter;
    }
    testsupport::exec(c, u"insert into E_预存水费(用户编号,水表编号,预存金额) select 用户编号,水表编号,"
                         "sum(预存金额) from E_预存流水 group by 用户编号,水表编号"_qs);
    // New meters in stock for swaps and installations, and the standard opening fee.
    for (int k = 1; k <= 12; ++k) {
        stock.append({u"XB%1"_qs.arg(k, 2, 10, QLatin1Char('0')), random.between(1, 50)});
        testsupport::exec(c, u"insert into E_水表信息(水表编号,规格型号,水表状态,初始示数,最大示数) "
                             "values (%1,'LXS-15','正品',%2,99999)"_qs
                                 .arg(quoted(stock.last().first))
                                 .arg(stock.last().second));
    }
    testsupport::exec(c, u"insert into E_水表型号(水表型号) values ('LXS-15'),('LXS-20')"_qs);
    testsupport::exec(c, u"delete from T_开户费用"_qs);
    testsupport::exec(c, u"insert into T_开户费用(开户费用) values (100)"_qs);
    checkBooks();
}

QWidget *Simulation::Private::open(const QString &library, const QString &operatorName)
{
    return open(library, conn(), operatorName);
}

QWidget *Simulation::Private::open(const QString &library, db::Connection &connection,
                                   const QString &operatorName)
{
    auto &host = hosts[library];
    if (!host) {
        host = std::make_unique<testsupport::ModuleHost>();
        if (!host->load(library))
            throw Failure(QStringLiteral("cannot load ") + library);
    }
    QWidget *page = host->open(&connection, operatorName);
    if (!page)
        throw Failure(QStringLiteral("cannot open ") + library);
    return page;
}

// --- the checks ---------------------------------------------------------------------

// An error box is a statement that failed: never part of a legal step.
void Simulation::Private::checkMessages()
{
    const QList<testsupport::ShownMessage> &shown = dialogs.messages();
    for (qsizetype i = seenMessages; i < shown.size(); ++i) {
        steps << QStringLiteral("      message: ") + shown[i].text.left(200);
        if (shown[i].flags & ui::MbIconError)
            throw Failure(QStringLiteral("an error box: ") + shown[i].text);
    }
    seenMessages = shown.size();
}

QList<Receipt> Simulation::Private::receipts()
{
    QList<Receipt> all;
    for (const QString &journal : journals()) {
        for (const QString &line :
             rows(checker(), QStringLiteral("select ifnull(类型,''),ifnull(收费类型,''),"
                                            "ifnull(备注,''),ifnull(收费方式,''),收款金额,"
                                            "ifnull(收款交接,''),ifnull(用户编号,''),"
                                            "ifnull(收费人,'') from ")
                                 + journal)) {
            const QStringList f = line.split(u'|');
            Receipt receipt;
            receipt.journal = journal;
            receipt.kind = f.value(0);
            receipt.chargeType = f.value(1);
            receipt.remark = f.value(2);
            receipt.method = f.value(3);
            receipt.amount = money(f.value(4));
            receipt.handover = f.value(5);
            receipt.customer = f.value(6);
            receipt.cashier = f.value(7);
            all << receipt;
        }
    }
    return all;
}

// Per customer meter:
//   money    opening arrears + everything billed since (charges and late fees, that is
//            本期金额 less the remainder it carried in) = cash received + taken from the
//            prepaid balance + open invoices + the remainder carried now;
//   prepaid  prepayments kept (a reversal removes one) - deductions = the balance row;
//   water    the books carry the last reading the plans rolled forward, each plan row
//            starts where the last one ended, and every bill bills the advance of its
//            readings, the same readings as its plan row;
//   journal  receipts are not negative unless void; an open bill has no receipt, a
//            collected one exactly one of the amount its plan row shows; the prepaid
//            receipts of a bill add up to what it took from the balance.
void Simulation::Private::checkBooks()
{
    QStringList problems;
    const auto problem = [&](const Meter &m, const QString &text) {
        problems << QStringLiteral("%1 (%2): %3").arg(m.number, m.customer, text);
    };

    QHash<QString, QStringList> readings; // meter -> 水表示数|累积欠费
    for (const QString &line :
         rows(checker(), u"select 水表编号,水表示数,累积欠费,贴补水量 from G_抄表信息"_qs)) {
        const QStringList f = line.split(u'|');
        readings.insert(f.value(0), f.mid(1));
    }
    QHash<QString, Decimal> balances, prepayments;
    for (const QString &line : rows(checker(), u"select 水表编号,sum(预存金额) from E_预存水费 "
                                                "group by 水表编号"_qs))
        balances.insert(line.section(u'|', 0, 0), money(line.section(u'|', 1)));
    for (const QString &line : rows(checker(), u"select 水表编号,sum(预存金额) from E_预存流水 "
                                                "group by 水表编号"_qs))
        prepayments.insert(line.section(u'|', 0, 0), money(line.section(u'|', 1)));
    QHash<QString, BillRow> openBills; // plan|meter
    for (const QString &line :
         rows(checker(), u"select 抄表计划,水表编号,"_qs + kBillColumns + u" from K_欠费用户"_qs)) {
        const QStringList f = line.split(u'|');
        const QString key = f.value(0) + u'|' + f.value(1);
        if (openBills.contains(key))
            problems << QStringLiteral("two open bills of plan %1 for meter %2")
                            .arg(f.value(0), f.value(1));
        openBills.insert(key, billRow(f, 2));
    }
    const QList<Receipt> journal = receipts();
    QHash<QString, QList<Receipt>> cash, prepaidReceipts; // plan|meter
    for (const Receipt &r : journal) {
        if (r.kind != u"作废"_qs && r.amount < Decimal())
            problems << QStringLiteral("a negative receipt of %1 in %2 (%3)")
                            .arg(r.amount.toString(), r.journal, r.remark);
        if (r.kind != u"已收"_qs)
            continue;
        const QString key = r.chargeType + u'|' + r.remark;
        if (r.method == u"预存"_qs)
            prepaidReceipts[key] << r;
        else
            cash[key] << r;
    }
    struct PlanRows
    {
        QString name;
        bool open;
        QHash<QString, BillRow> rows;
    };
    QList<PlanRows> planRows;
    for (const QString &line :
         rows(checker(), u"select 计划名称,计划状态 from J_抄表计划 order by 计划名称"_qs)) {
        PlanRows p;
        p.name = line.section(u'|', 0, 0);
        p.open = line.section(u'|', 1) == u"录入示数"_qs;
        for (const QString &row : rows(checker(), u"select 水表编号,"_qs + kBillColumns
                                                      + u" from "_qs + billTable(p.name))) {
            const QStringList f = row.split(u'|');
            p.rows.insert(f.value(0), billRow(f, 1));
        }
        planRows << p;
    }

    for (const Meter &m : std::as_const(meters)) {
        const QStringList g = readings.value(m.number);
        if (g.value(0).toLongLong() != m.rolled)
            problem(m, QStringLiteral("the books carry reading %1, the plans rolled forward %2")
                           .arg(g.value(0))
                           .arg(m.rolled));
        if (g.value(2).toLongLong() != m.extra)
            problem(m, QStringLiteral("the account holds extra volume %1, the work orders left %2")
                           .arg(g.value(2))
                           .arg(m.extra));
        Decimal billed = m.arrears, collected, deducted, owed;
        std::optional<Decimal> carried;
        QList<std::pair<QString, qint64>> numbers = m.former;
        numbers.append({m.number, m.largest});
        for (const auto &[number, largest] : std::as_const(numbers)) {
            for (const PlanRows &p : std::as_const(planRows)) {
                if (!p.rows.contains(number))
                    continue;
                const BillRow row = p.rows.value(number);
                const QString key = p.name + u'|' + number;
                if (number != m.number && p.open)
                    problem(m, QStringLiteral("plan %1 bills %2, a meter the account no longer has")
                                   .arg(p.name, number));
                if (p.open && row.previous != m.rolled)
                    problem(m, QStringLiteral("plan %1 starts at reading %2, the books at %3")
                                   .arg(p.name)
                                   .arg(row.previous)
                                   .arg(m.rolled));
                if (p.open && row.extra != m.planExtra)
                    problem(m, QStringLiteral("plan %1 bills extra volume %2, the account held %3")
                                   .arg(p.name)
                                   .arg(row.extra)
                                   .arg(m.planExtra));
                if (p.open && typed.contains(m.number) && row.current != typed.value(m.number))
                    problem(m, QStringLiteral("plan %1 holds reading %2, %3 was written")
                                   .arg(p.name)
                                   .arg(row.current)
                                   .arg(typed.value(m.number)));
                const bool open = openBills.contains(key);
                const bool settled = open || row.paid == u"未收"_qs || row.paid == u"已收"_qs;
                const QList<Receipt> received = cash.value(key);
                // A remainder that changed after the open plan took it (a late fee on an
                // earlier plan's open bill) waits in the account for the next submission.
                const Decimal carriedSince = money(g.value(1)) - row.carriedIn;
                if (!settled) {
                    if (!received.isEmpty())
                        problem(m, QStringLiteral("plan %1 has no bill but a receipt").arg(p.name));
                    if (p.open)
                        carried = row.carriedIn + carriedSince;
                    continue;
                }
                const BillRow bill = open ? openBills.value(key) : row;
                billed += bill.total - bill.carriedIn;
                deducted += bill.prepaid;
                for (const Receipt &r : received)
                    collected += r.amount;
                if (open && bill.paid == u"未收"_qs)
                    owed += bill.invoice;
                if (p.open)
                    carried = bill.remainder + carriedSince;
                if (open && (bill.current != row.current || bill.volume != row.volume
                             || bill.extra != row.extra))
                    problem(m, QStringLiteral("the open bill of plan %1 bills reading %2 (%3 t), "
                                              "the plan holds %4 (%5 t)")
                                   .arg(p.name)
                                   .arg(bill.current)
                                   .arg(bill.volume)
                                   .arg(row.current)
                                   .arg(row.volume));
                // A meter nobody read is billed with 本期示数 0 and no water.
                const bool unread = bill.current == 0 && bill.volume == 0;
                if (!unread && bill.volume != advance(bill.previous, bill.current, largest))
                    problem(m, QStringLiteral("plan %1 bills %2 t from %3 to %4")
                                   .arg(p.name)
                                   .arg(bill.volume)
                                   .arg(bill.previous)
                                   .arg(bill.current));
                // The journal.
                if (open && bill.paid == u"未收"_qs && !received.isEmpty())
                    problem(m, QStringLiteral("the bill of plan %1 is open and collected").arg(p.name));
                if (!open && row.paid == u"未收"_qs)
                    problem(m, QStringLiteral("the bill of plan %1 is neither open nor collected")
                                   .arg(p.name));
                if (!open && row.paid == u"已收"_qs && row.invoice > Decimal()) {
                    if (received.size() != 1)
                        problem(m, QStringLiteral("the collected bill of plan %1 has %2 receipts")
                                       .arg(p.name)
                                       .arg(received.size()));
                    else if (received.first().amount != row.invoice)
                        problem(m, QStringLiteral("plan %1 shows %2 collected, its receipt %3")
                                       .arg(p.name, row.invoice.toString(),
                                            received.first().amount.toString()));
                }
                Decimal prepaidReceived;
                for (const Receipt &r : prepaidReceipts.value(key))
                    prepaidReceived += r.amount;
                if (prepaidReceived != bill.prepaid)
                    problem(m, QStringLiteral("plan %1 took %2 from the balance, its prepaid "
                                              "receipts say %3")
                                   .arg(p.name, bill.prepaid.toString(), prepaidReceived.toString()));
            }
        }
        const Decimal remainder = carried.value_or(money(g.value(1)));
        if (billed != collected + deducted + owed + remainder)
            problem(m, QStringLiteral("billed %1 (opening arrears included) but collected %2 + "
                                      "prepaid %3 + open %4 + carried %5")
                           .arg(billed.toString(), collected.toString(), deducted.toString(),
                                owed.toString(), remainder.toString()));
        // A swap moves the balance to the new number; the prepayments stay where they were.
        Decimal balance, prepaid = m.opened;
        for (const auto &[number, largest] : std::as_const(numbers)) {
            balance += balances.value(number);
            prepaid += prepayments.value(number);
        }
        if (prepaid - deducted != balance)
            problem(m, QStringLiteral("prepaid %1, deducted %2, but the balance is %3")
                           .arg(prepaid.toString(), deducted.toString(), balance.toString()));
        // The bills take the balance of the meter in service: none stays behind a swap.
        for (const auto &[number, largest] : std::as_const(m.former)) {
            if (balances.value(number) != Decimal())
                problem(m, QStringLiteral("a balance of %1 stays under %2, a meter the account "
                                          "no longer has")
                               .arg(balances.value(number).toString(), number));
        }
    }
    // Every work order past its payment has exactly one receipt, of what the order shows.
    QHash<QString, QList<Decimal>> orderReceipts; // 备注: the kind and the order's id
    for (const Receipt &r : journal) {
        if (r.kind == u"已收"_qs && r.method == u"坐收"_qs)
            orderReceipts[r.remark] << r.amount;
    }
    static const struct
    {
        const char16_t *table, *kind, *amount;
    } kOrders[] = {{u"F_暂停营业", u"暂停", u"应缴水费"}, {u"F_暂停恢复", u"恢复", u"应缴费用"},
                   {u"F_销户营业", u"销户", u"应缴水费"}, {u"F_故障营业", u"故障", u"合计费用"},
                   {u"F_报装申请", u"新装", u"预收费用"}};
    for (const auto &order : kOrders) {
        for (const QString &line :
             rows(checker(), u"select 传票ID,ifnull(%1,0) from %2 where 传票状态 in "
                             "('施工','归档','已归档')"_qs.arg(QString::fromUtf16(order.amount),
                                                           QString::fromUtf16(order.table)))) {
            const QString remark = QString::fromUtf16(order.kind) + line.section(u'|', 0, 0);
            const QList<Decimal> paid = orderReceipts.value(remark);
            if (paid.size() != 1 || paid.first() != money(line.section(u'|', 1)))
                problems << QStringLiteral("order %1 shows %2 paid, its receipts say %3")
                                .arg(remark, line.section(u'|', 1),
                                     paid.isEmpty() ? u"nothing"_qs : paid.first().toString()
                                         + (paid.size() > 1 ? u" and more"_qs : QString()));
        }
    }
    if (problems.isEmpty())
        return;
    // What the rows of the first meter named say (and of the numbers its account had
    // before), for the report.
    const QString meter = problems.first().section(u' ', 0, 0);
    QStringList numbers{meter};
    for (const Meter &m : std::as_const(meters)) {
        if (m.number == meter) {
            for (const auto &[number, largest] : m.former)
                numbers << number;
        }
    }
    QStringList quotedNumbers;
    for (const QString &number : std::as_const(numbers))
        quotedNumbers << quoted(number);
    const QString inNumbers = u" in ("_qs + quotedNumbers.join(u',') + u')';
    QStringList evidence;
    const QString columns = u"ifnull(收费与否,''),上期欠费,滞纳金,本期金额,扣除预存,开票金额,累积欠费,"
                            "上期示数,本期示数,抄表水量"_qs;
    for (const PlanRows &p : std::as_const(planRows)) {
        for (const QString &row : rows(checker(), u"select 水表编号,%1 from %2 where 水表编号%3"_qs.arg(
                                                      columns, billTable(p.name), inNumbers)))
            evidence << p.name + u" plan row: "_qs + row;
    }
    for (const QString &row :
         rows(checker(), u"select 抄表计划,水表编号,%1 from K_欠费用户 where 水表编号%2"_qs.arg(columns, inNumbers)))
        evidence << u"open bill: "_qs + row;
    for (const Receipt &r : journal) {
        if (numbers.contains(r.remark))
            evidence << u"receipt %1: %2 %3 %4 %5 %6 %7"_qs.arg(r.journal, r.remark, r.kind,
                                                                 r.chargeType, r.method,
                                                                 r.amount.toString(), r.handover);
    }
    throw Failure(QStringLiteral("the books do not balance:\n  ") + problems.join(u"\n  "_qs)
                  + u"\n  rows of %1 (水表编号|收费与否|上期欠费|滞纳金|本期金额|扣除预存|开票金额|累积欠费|"
                    "上期示数|本期示数|抄表水量):\n    "_qs.arg(meter)
                  + evidence.join(u"\n    "_qs));
}

// --- steps --------------------------------------------------------------------------

void Simulation::Private::step(const std::function<void()> &action)
{
    const qsizetype before = steps.size();
    action();
    checkMessages();
    if (steps.size() > before)
        checkBooks();
}

void Simulation::Private::createPlan(int year, int month)
{
    QPointer<QWidget> page = open(u"csgl/readplan.so"_qs);
    const QString mm = u"%1"_qs.arg(month, 2, 10, QLatin1Char('0'));
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(mm);
    control<QComboBox>(page, "CmbBox_AB")->setCurrentText(mm);
    click(page, "Bt_AA");
    click(page, "Bt_AD");
    const QString name = u"%1N%2_%1N%2"_qs.arg(year).arg(mm);
    note(QStringLiteral("抄表计划: create %1").arg(name));
    if (scalar(checker(), u"select count(*) from J_抄表计划 where 计划名称="_qs + quoted(name))
        != u"1"_qs)
        throw Failure(QStringLiteral("plan %1 was not made: %2").arg(name, dialogs.lastMessage()));
    plan = name;
    entered.clear();
    typed.clear();
    inPlan.clear();
    for (Meter &m : meters) {
        m.planExtra = 0;
        if (m.state == u"正常"_qs) {
            inPlan.insert(m.number);
            m.planExtra = m.extra;
        }
    }
    close(page);
    // Every account in service is billed, no other: not a suspended or closed one.
    const QStringList billed = rows(checker(), u"select 水表编号 from "_qs + billTable(plan));
    if (QSet<QString>(billed.begin(), billed.end()) != inPlan || billed.size() != inPlan.size())
        throw Failure(QStringLiteral("plan %1 bills the meters %2, the accounts in service are %3")
                          .arg(plan, billed.join(u' '), QStringList(inPlan.begin(), inPlan.end()).join(u' ')));
    // The month's water goes through the registers in service.
    for (Meter &m : meters) {
        if (m.state != u"正常"_qs)
            continue;
        const int used = random.chance(10) ? 0 : random.between(1, 45);
        m.physical += used;
        if (m.physical > m.largest)
            m.physical -= m.largest;
        if (m.physical == 0)
            m.physical = 1; // a register showing 0 reads as not read
    }
}

void Simulation::Private::readGroup(const QString &group, bool closing)
{
    if (lockedGroups().contains(group))
        return;
    QPointer<QWidget> page = open(u"csgl/volentry.so"_qs);
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(plan);
    control<QComboBox>(page, "CmbBox_AB")->setCurrentText(group);
    click(page, "Bt_AA");
    QStringList read;
    for (const Meter &m : std::as_const(meters)) {
        if (m.group != group || entered.contains(m.number) || !inPlan.contains(m.number))
            continue;
        if (!(closing && mustRead(m)) && !random.chance(settings.kinds.unreadMeters ? 70 : 85))
            continue;
        const int row = rowOf(page, "SGrid_A", m.number, 1);
        if (row < 0)
            throw Failure(QStringLiteral("meter %1 is not listed for reading").arg(m.number));
        // A turn-over is confirmed with 是 (the answer every question gets).
        const qsizetype shown = dialogs.messages().size();
        typeReading(page, "SGrid_A", row, m.physical);
        entered.insert(m.number);
        if (refused(shown, u"该用户本期已经出账单,示数只能在[修改底数]中修改后重新出票！"_qs)) {
            // Billed by a correction already: the reading stays what the correction wrote.
            read << u"%1=%2 refused"_qs.arg(m.number).arg(m.physical);
            continue;
        }
        typed.insert(m.number, m.physical);
        read << u"%1=%2"_qs.arg(m.number).arg(m.physical);
    }
    close(page);
    if (!read.isEmpty())
        note(QStringLiteral("水量录入 %1: %2").arg(group, read.join(u' ')));
}

void Simulation::Private::readMasters()
{
    QPointer<QWidget> page = open(u"csgl/volentry.so"_qs);
    control<QTabWidget>(page, "PageControl")->setCurrentWidget(control<QWidget>(page, "Sheet_B"));
    testsupport::processEvents();
    control<QComboBox>(page, "CmbBox_BA")->setCurrentText(plan);
    click(page, "Bt_BA");
    QStringList read;
    for (const QString &alias : kMasters) {
        const QString table = quotedName(u"CB_"_qs + plan + u"_C"_qs);
        const QStringList now = rows(checker(), u"select 上期示数,本期示数 from %1 where 总表别名=%2"_qs
                                                    .arg(table, quoted(alias)))
                                    .value(0)
                                    .split(u'|');
        if (now.value(1).toLongLong() != 0)
            continue;
        const int row = rowOf(page, "SGrid_B", alias, 2);
        if (row < 0)
            throw Failure(QStringLiteral("master meter %1 is not listed").arg(alias));
        const qint64 value = now.value(0).toLongLong() + random.between(200, 900);
        typeReading(page, "SGrid_B", row, value);
        read << u"%1=%2"_qs.arg(alias).arg(value);
    }
    close(page);
    if (!read.isEmpty())
        note(QStringLiteral("水量录入 masters: ") + read.join(u' '));
}

void Simulation::Private::lockGroup(const QString &group)
{
    if (lockedGroups().contains(group))
        return;
    for (const Meter &m : std::as_const(meters)) {
        if (m.group == group && inPlan.contains(m.number) && !entered.contains(m.number)
            && mustRead(m))
            return;
    }
    QPointer<QWidget> page = open(u"csgl/volentry.so"_qs);
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(plan);
    control<QComboBox>(page, "CmbBox_AB")->setCurrentText(group);
    click(page, "Bt_AC");
    close(page);
    note(QStringLiteral("水量录入: lock %1").arg(group));
}

void Simulation::Private::correct(const QString &meter, qint64 value)
{
    QPointer<QWidget> page = open(u"cwgl/baseedit.so"_qs);
    control<QComboBox>(page, "CmbBox_B")->setCurrentIndex(0);
    control<QComboBox>(page, "CmbBox_C")->setCurrentText(plan);
    click(page, "Bt_C");
    const int row = rowOf(page, "SGrid_A", meter, 2);
    if (row < 0)
        throw Failure(QStringLiteral("meter %1 is not listed for correction").arg(meter));
    clickRow(page, "SGrid_A", row);
    control<QRadioButton>(page, "RadBox_B")->setChecked(true);
    control(page, "Edit_F")->setText(QString::number(value));
    click(page, "Bt_B");
    close(page);
    note(QStringLiteral("修改底数 %1: 本期 %2").arg(meter).arg(value));
    if (dialogs.lastMessage() == u"底数修改成功，该户可以重新出票！"_qs)
        typed.insert(meter, value);
}

// A reading taken again, lower than the register (a misread, or a reading phoned in
// before the reader came): it never turns the register over.
void Simulation::Private::correctReading()
{
    const QSet<QString> locked = lockedGroups();
    QList<const Meter *> candidates;
    const QString thisYear = YearTableName(clock.date());
    const QList<Receipt> journal = receipts();
    for (const Meter &m : std::as_const(meters)) {
        if (m.physical < m.rolled || !inPlan.contains(m.number))
            continue;
        if (!locked.contains(m.group) && !settings.kinds.correctBeforeLock)
            continue;
        if (!settings.kinds.correctAcrossYearEnd) {
            bool earlier = false;
            for (const Receipt &r : journal) {
                earlier |= r.chargeType == plan && r.remark == m.number && r.kind == u"已收"_qs
                           && r.journal.compare(thisYear, Qt::CaseInsensitive) != 0;
            }
            if (earlier)
                continue;
        }
        candidates << &m;
    }
    if (candidates.isEmpty())
        return;
    const Meter *m = random.pick(candidates);
    correct(m->number, m->rolled + random.between(0, int(m->physical - m->rolled)));
}

void Simulation::Private::settle()
{
    QPointer<QWidget> page = open(u"cwgl/billsettle.so"_qs);
    control<QComboBox>(page, "CmbBox_A")->setCurrentText(plan);
    click(page, "Bt_A");
    close(page);
    note(QStringLiteral("水费结算 %1: %2").arg(plan, dialogs.lastMessage().left(60)));
}

void Simulation::Private::lateFee()
{
    const QStringList bills = rows(checker(), u"select 抄表计划,用户编号,收滞与否 from K_欠费用户 "
                                              "where 收费与否='未收' order by 1,2"_qs);
    if (bills.isEmpty())
        return;
    const QStringList bill = random.pick(bills).split(u'|');
    QPointer<QWidget> page = open(u"cwgl/latefeeset.so"_qs);
    const bool whole = random.chance(20);
    if (bill.value(2) == u"1"_qs && random.chance(50)) {
        control<QComboBox>(page, whole ? "CmbBox_BA" : "CmbBox_BB")->setCurrentText(bill.value(0));
        if (!whole)
            control(page, "Edit_BB")->setText(bill.value(1));
        click(page, whole ? "Bt_BA" : "Bt_BB");
        note(QStringLiteral("设置滞纳金: off %1 %2").arg(bill.value(0), whole ? u"all"_qs : bill.value(1)));
    } else {
        const QDate start = clock.date().addDays(-random.between(3, 120));
        control<QComboBox>(page, whole ? "CmbBox_AA" : "CmbBox_AB")->setCurrentText(bill.value(0));
        control(page, whole ? "DtEdit_AA" : "DtEdit_AB")->setText(shortDate(start));
        if (!whole)
            control(page, "Edit_AB")->setText(bill.value(1));
        click(page, whole ? "Bt_AA" : "Bt_AB");
        note(QStringLiteral("设置滞纳金: on %1 %2 from %3")
                 .arg(bill.value(0), whole ? u"all"_qs : bill.value(1), shortDate(start)));
    }
    close(page);
}

// A cashier's counter stays open all day. A list may be held (listed, not yet
// collected) while other steps run; it is collected as it stands at a later step.
void Simulation::Private::collect(const QString &cashier)
{
    QPointer<QWidget> &page = counters[cashier];
    if (!page) {
        page = open(u"dtsf/countercash.so"_qs, connectionOf(cashier), cashier);
        // The day starts with the first receipt number of the cashier's pad.
        dialogs.queueInput(cashier == kCashierA ? u"10001"_qs : u"50001"_qs);
        click(page, "Bt_AC");
    }
    const bool held = holding.contains(cashier);
    if (!held || !settings.kinds.heldListChanged) {
        const QStringList customers = openCustomers();
        const QString customer =
            held ? control(page, "Edit_AA")->text()
                 : (customers.isEmpty() ? QString() : random.pick(customers));
        holding.remove(cashier);
        if (customer.isEmpty())
            return;
        control<QRadioButton>(page, "RadBox_AB")->setChecked(true);
        control(page, "Edit_AA")->setText(customer);
        click(page, "Bt_AA");
        if (!held && settings.kinds.heldListChanged && random.chance(30)) {
            holding.insert(cashier);
            note(QStringLiteral("坐收水费 %1: list %2 and hold it (due %3)")
                     .arg(cashier, customer, control(page, "Edit_AF")->text()));
            return;
        }
    }
    holding.remove(cashier);
    const QString due = control(page, "Edit_AF")->text();
    control(page, "Edit_AK")->setText(due);
    click(page, "Bt_AD");
    note(QStringLiteral("坐收水费 %1: collect %2 for %3")
             .arg(cashier, due, control(page, "Edit_AA")->text()));
}

// 收费销账 of a cashier's counter receipts of today; the posted rows must be exactly the
// rows its list showed, whatever happened between the list and the posting.
void Simulation::Private::post(const QString &cashier, const QDate &chosen)
{
    const QDate date = chosen.isValid() ? chosen : clock.date();
    const QString listedRows = u"select 类型,用户编号,收费人,收费类型,收款金额,票据编号,备注 from %1 "
                               "where 收款时间=%2 and 收费人=%3 and 收款交接='未入账' and "
                               "类型='已收' and 收费方式='坐收' order by 1,2,3,4,5,6,7"_qs;
    QPointer<QWidget> &page = postings[cashier];
    if (!page) {
        page = open(u"cwgl/chargewriteoff.so"_qs);
        control(page, "DtEdit_AA")->setText(shortDate(date));
        control<QComboBox>(page, "CmbBox_AA")->setCurrentText(cashier);
        click(page, "Bt_AA");
        const QStringList listed = rows(
            checker(), listedRows.arg(YearTableName(date), quoted(shortDate(date)), quoted(cashier)));
        page->setProperty("listed", listed);
        page->setProperty("journal", YearTableName(date));
        page->setProperty("day", shortDate(date));
        if (!chosen.isValid() && settings.kinds.postingListChanged && random.chance(40)) {
            note(QStringLiteral("收费销账 %1: list %2 receipt(s) and hold the list")
                     .arg(cashier)
                     .arg(listed.size()));
            return;
        }
    }
    const QStringList listed = page->property("listed").toStringList();
    const QString journal = page->property("journal").toString();
    const QString day = page->property("day").toString();
    const QString query = listedRows.arg(journal, quoted(day), quoted(cashier));
    const QStringList before = rows(checker(), query);
    click(page, "Bt_AB");
    const QStringList after = rows(checker(), query);
    close(page);
    QStringList posted = before;
    for (const QString &row : after)
        posted.removeOne(row);
    note(QStringLiteral("收费销账 %1: post %2 listed, %3 posted")
             .arg(cashier)
             .arg(listed.size())
             .arg(posted.size()));
    if (!posted.isEmpty() && posted != listed)
        throw Failure(QStringLiteral("the posting marked other receipts than it listed:\n  "
                                     "listed %1\n  posted %2")
                          .arg(listed.join(u"; "_qs), posted.join(u"; "_qs)));
}

void Simulation::Private::reverseDeposit()
{
    const QStringList flows = rows(checker(), u"select 用户编号,预存标识 from E_预存流水 order by 2"_qs);
    if (flows.isEmpty())
        return;
    const QStringList flow = random.pick(flows).split(u'|');
    QPointer<QWidget> page = open(u"cwgl/depositreverse.so"_qs);
    control(page, "Et_Yhbh")->setText(flow.value(0));
    click(page, "Bt_CxA");
    const int row = rowOf(page, "SGrid_A", flow.value(1), 6);
    if (row < 0)
        throw Failure(QStringLiteral("prepayment %1 is not listed").arg(flow.value(1)));
    clickRow(page, "SGrid_A", row);
    click(page, "Bt_Cz");
    close(page);
    note(QStringLiteral("预存冲正 %1 %2").arg(flow.value(0), flow.value(1)));
}

// Receipts of the bills paid in full from the balance: printing writes nothing.
void Simulation::Private::prepaidReceipts()
{
    const QStringList paid = rows(checker(), u"select distinct 抄表计划 from K_欠费用户 where "
                                             "收费与否='已收' order by 1"_qs);
    if (paid.isEmpty())
        return;
    const QString chosen = random.pick(paid);
    QPointer<QWidget> page = open(u"dtsf/prepayfull.so"_qs);
    control<QComboBox>(page, "CmbBox_C")->setCurrentText(chosen);
    click(page, "Bt_C");
    click(page, "Bt_B");
    close(page);
    note(QStringLiteral("预存全收出票 %1").arg(chosen));
}

// 过户更名: the holder changes; bills, receipts and balances stay with the meter.
void Simulation::Private::changeHolder()
{
    QList<const Meter *> holders;
    for (const Meter &m : std::as_const(meters)) {
        if (m.state != u"销户"_qs)
            holders << &m;
    }
    const Meter &m = *random.pick(holders);
    const QString holder = u"户%1-%2"_qs.arg(m.customer).arg(random.between(1, 99));
    QPointer<QWidget> page = open(u"ywgl/ownertransfer.so"_qs);
    control<QComboBox>(page, "CmbBox_A")->setCurrentText(u"用户编号"_qs);
    control(page, "Edit_A")->setText(m.customer);
    click(page, "Bt_A");
    clickRow(page, "SGrid_A", 1);
    control(page, "Edit_E")->setText(holder);
    control(page, "Edit_H")->setText(u"买卖过户"_qs);
    click(page, "Bt_B");
    close(page);
    note(QStringLiteral("过户更名 %1: %2").arg(m.customer, holder));
}

// Makes a page current at every level of tab controls above it.
void Simulation::Private::showIn(QWidget *root, const char *name)
{
    testsupport::showIn(control<QWidget>(root, name));
}

Meter *Simulation::Private::pickMeter(const std::function<bool(const Meter &)> &eligible)
{
    QList<Meter *> candidates;
    for (Meter &m : meters) {
        if (!waiting.contains(m.number) && eligible(m))
            candidates << &m;
    }
    return candidates.isEmpty() ? nullptr : random.pick(candidates);
}

// 用户排污, applied, surveyed and archived: the discharge (start to end) is not billed
// unless it is charged; the water up to the start becomes extra volume of the next plan.
void Simulation::Private::sewage()
{
    Meter *picked = pickMeter([](const Meter &m) {
        return m.state == u"正常"_qs && m.physical >= m.rolled && m.physical + 30 <= m.largest;
    });
    if (!picked)
        return;
    Meter &m = *picked;
    const qint64 base = m.rolled;
    const qint64 start = base + random.between(0, int(m.physical - base));
    m.physical += random.between(5, 30);
    const qint64 end = m.physical;
    const bool charged = random.chance(25);
    const QString table = u"F_排污营业"_qs;
    QPointer<QWidget> page = open(u"ywgl/sewagemgr.so"_qs);
    showIn(page, "Sheet_BA");
    showIn(page, "Sheet_A");
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(u"用户编号"_qs);
    control(page, "Edit_AA")->setText(m.customer);
    click(page, "Bt_AA");
    const int found = rowOf(page, "SGrid_A", m.number, 5);
    if (found < 0)
        throw Failure(QStringLiteral("用户排污 does not find meter %1").arg(m.number));
    clickRow(page, "SGrid_A", found);
    control(page, "Edit_AG")->setText(u"管道冲洗"_qs);
    click(page, "Bt_AB");
    const QString id = newOrder(table, m);
    if (id.isEmpty())
        throw Failure(QStringLiteral("no sewage order for %1: %2").arg(m.number, dialogs.lastMessage()));
    pickOrder(page, "Sheet_BA", "SGrid_B", id);
    control(page, "Edit_BAD")->setText(QString::number(start));
    control(page, "Edit_BAE")->setText(QString::number(end));
    control<QCheckBox>(page, "RadBox_BAA")->setChecked(charged);
    click(page, "Bt_BAB");
    pickOrder(page, "Sheet_C", "SGrid_C", id);
    control(page, "Edit_CAC")->setText(u"已处理"_qs);
    const qsizetype shown = dialogs.messages().size();
    click(page, "Bt_CAA");
    close(page);
    const bool done = archived(table, id);
    note(QStringLiteral("用户排污 %1: base %2, discharge %3 to %4%5%6")
             .arg(m.number)
             .arg(base)
             .arg(start)
             .arg(end)
             .arg(charged ? u" charged"_qs : QString(), done ? QString() : u", waits"_qs));
    expectArchive(m, done, shown);
    if (done) {
        m.extra += (charged ? end : start) - base;
        m.rolled = end;
    } else {
        waitingOrders.append({false, m.number, id, base, start, end, charged, {}, 0});
    }
}

// 用户暂停, 暂停恢复 or 用户销户 from the application to the archive, the meter read on
// site at reading and the charge paid in whole yuan; true when archived.
bool Simulation::Private::meterService(const QString &library, const QString &table,
                                       const QString &title, Meter &m, qint64 reading)
{
    QPointer<QWidget> page = open(library);
    showIn(page, "Sheet_A");
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(u"用户编号"_qs);
    control(page, "Edit_AA")->setText(m.customer);
    click(page, "Bt_AA");
    const int found = rowOf(page, "SGrid_A", m.number, 5);
    if (found < 0)
        throw Failure(QStringLiteral("%1 does not find meter %2").arg(title, m.number));
    clickRow(page, "SGrid_A", found);
    control(page, "Edit_AG")->setText(u"外出"_qs);
    click(page, "Bt_AB");
    const QString id = newOrder(table, m);
    if (id.isEmpty())
        throw Failure(QStringLiteral("no %1 order for %2: %3").arg(title, m.number, dialogs.lastMessage()));
    const QString today = shortDate(clock.date());
    pickOrder(page, "Sheet_BA", "SGrid_B", id);
    control(page, "Edit_BAC")->setText(QString::number(reading));
    control(page, "DtEdit_BAA")->setText(today);
    click(page, "Bt_BAB");
    pickOrder(page, "Sheet_CA", "SGrid_C", id);
    // The charge shown, in whole yuan; where none is shown the cashier asks a fee.
    QLineEdit *amount = control(page, "Edit_CAD");
    const QString charge = amount->text().trimmed().isEmpty()
                               ? QString::number(random.between(0, 30))
                               : QString::number(qint64(money(amount->text()).units() / 10000));
    amount->setText(charge);
    control(page, "DtEdit_CAA")->setText(today);
    click(page, "Bt_CAB");
    pickOrder(page, "Sheet_DA", "SGrid_D", id);
    control(page, "Edit_DAD")->setText(u"已关阀"_qs);
    click(page, "Bt_DAB");
    pickOrder(page, "Sheet_EA", "SGrid_E", id);
    control(page, "Edit_EAC")->setText(u"完成"_qs);
    const qsizetype shown = dialogs.messages().size();
    click(page, "bsSkinButton1");
    close(page);
    const bool done = archived(table, id);
    note(QStringLiteral("%1 %2: read %3, paid %4%5")
             .arg(title, m.number)
             .arg(reading)
             .arg(charge, done ? QString() : u", waits"_qs));
    expectArchive(m, done, shown);
    return done;
}

// The account leaves the plans; the order charged the water up to the reading on site,
// and the account keeps its last reading.
void Simulation::Private::suspend()
{
    Meter *picked =
        pickMeter([](const Meter &m) { return m.state == u"正常"_qs && m.physical >= m.rolled; });
    if (!picked)
        return;
    Meter &m = *picked;
    if (meterService(u"ywgl/suspendmgr.so"_qs, u"F_暂停营业"_qs, u"用户暂停"_qs, m, m.physical))
        m.state = u"暂停"_qs;
}

// Back in the plans from the reading found on site.
void Simulation::Private::resume()
{
    Meter *picked = pickMeter([](const Meter &m) { return m.state == u"暂停"_qs; });
    if (!picked)
        return;
    Meter &m = *picked;
    if (meterService(u"ywgl/resumesvc.so"_qs, u"F_暂停恢复"_qs, u"暂停恢复"_qs, m, m.physical)) {
        m.state = u"正常"_qs;
        m.rolled = m.physical;
    }
}

// Closed for good: never billed again; its open bills and balance stay.
void Simulation::Private::closeAccount()
{
    Meter *picked =
        pickMeter([](const Meter &m) { return m.state != u"销户"_qs && m.physical >= m.rolled; });
    if (!picked)
        return;
    Meter &m = *picked;
    if (meterService(u"ywgl/closuremgr.so"_qs, u"F_销户营业"_qs, u"用户销户"_qs, m, m.physical))
        m.state = u"销户"_qs;
}

// 补打发票 of a group of a plan: every collected bill shows what was collected, in cash
// and from the balance.
void Simulation::Private::reprint()
{
    QStringList collected;
    for (const QString &name : plans()) {
        if (scalar(checker(), u"select count(*) from %1 where 收费与否='已收'"_qs.arg(billTable(name)))
            != u"0"_qs)
            collected << name;
    }
    if (collected.isEmpty())
        return;
    const QString chosen = random.pick(collected);
    const QString group = random.pick(kGroups);
    QPointer<QWidget> page = open(u"cwgl/billreprint.so"_qs);
    for (const auto &[box, text] : {std::pair{"CmbBox_A", chosen}, std::pair{"CmbBox_B", group}}) {
        auto *list = control<QComboBox>(page, box);
        const int index = list->findText(text);
        if (index < 0)
            throw Failure(QStringLiteral("补打发票 does not offer %1").arg(text));
        list->setCurrentIndex(index);
        emit list->activated(index);
        testsupport::processEvents();
    }
    control(page, "Edit_A")->clear();
    click(page, "Bt_A");
    const qsizetype jobs = dialogs.receiptJobs().size();
    click(page, "Bt_B");
    close(page);
    const QList<receipts::ReceiptPage> pages =
        dialogs.receiptJobs().size() > jobs
            ? receipts::pagesFromVariant(dialogs.receiptJobs().last())
            : QList<receipts::ReceiptPage>();
    note(QStringLiteral("补打发票 %1 %2: %3 page(s)").arg(chosen, group).arg(pages.size()));
    QHash<QString, Decimal> cash, prepaid; // meter
    for (const Receipt &r : receipts()) {
        if (r.kind == u"已收"_qs && r.chargeType == chosen)
            (r.method == u"预存"_qs ? prepaid : cash)[r.remark] += r.amount;
    }
    const auto text = [](const receipts::ReceiptPage &page, const char *item) {
        const receipts::PlacedText *placed = page.find(QLatin1String(item));
        if (!placed)
            throw Failure(QStringLiteral("a reprinted receipt has no %1").arg(QLatin1String(item)));
        return placed->text.trimmed();
    };
    for (const receipts::ReceiptPage &p : pages) {
        const QString meter = text(p, "Dt_Sbbh");
        const QString paid = scalar(checker(), u"select ifnull(收费与否,'') from %1 where 水表编号=%2"_qs
                                                   .arg(billTable(chosen), quoted(meter)));
        if (paid != u"已收"_qs)
            continue;
        if (money(text(p, "Dt_Kpje")) != cash.value(meter)
            || money(text(p, "Dt_Kcyc")) != prepaid.value(meter))
            throw Failure(QStringLiteral("the reprint of %1 in plan %2 shows %3 in cash and %4 "
                                         "from the balance, collected were %5 and %6")
                              .arg(meter, chosen, text(p, "Dt_Kpje"), text(p, "Dt_Kcyc"),
                                   cash.value(meter).toString(), prepaid.value(meter).toString()));
    }
}

// 故障换表: the broken meter read on site, a new one from stock fitted; the account
// goes on under the new number from its first reading, the water the broken meter
// recorded since the last plan becomes extra volume, and the balance moves with it.
void Simulation::Private::swapMeter()
{
    const QStringList openBills = rows(checker(), u"select distinct 水表编号 from K_欠费用户 "
                                                  "where 收费与否='未收'"_qs);
    if (stock.isEmpty())
        return;
    Meter *picked = pickMeter([&](const Meter &m) {
        return m.state == u"正常"_qs && m.physical >= m.rolled
            && (settings.kinds.swapWithOpenBills || !openBills.contains(m.number));
    });
    if (!picked)
        return;
    Meter &m = *picked;
    const auto [fitted, first] = stock.takeFirst();
    const QString table = u"F_故障营业"_qs;
    QPointer<QWidget> page = open(u"ywgl/faultdesk.so"_qs);
    showIn(page, "Sheet_A");
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(u"用户编号"_qs);
    control(page, "Edit_AA")->setText(m.customer);
    click(page, "Bt_AA");
    const int found = rowOf(page, "SGrid_A", m.number, 5);
    if (found < 0)
        throw Failure(QStringLiteral("故障换表 does not find meter %1").arg(m.number));
    clickRow(page, "SGrid_A", found);
    control(page, "Edit_AG")->setText(u"表芯卡死"_qs);
    click(page, "Bt_AB");
    const QString id = newOrder(table, m, u"坏表编号"_qs);
    if (id.isEmpty())
        throw Failure(QStringLiteral("no swap order for %1: %2").arg(m.number, dialogs.lastMessage()));
    pickOrder(page, "Sheet_BA", "SGrid_B", id);
    control(page, "Edit_BAC")->setText(QString::number(m.physical));
    click(page, "Bt_BAB");
    pickOrder(page, "Sheet_CA", "SGrid_C", id);
    control<QComboBox>(page, "CmbBox_CAG")->setCurrentText(kCashierA);
    const QString fee = QString::number(random.between(0, 80));
    control(page, "Edit_CAE")->setText(fee);
    QTest::keyClick(control(page, "Edit_CAE"), Qt::Key_Return);
    click(page, "Bt_CAB");
    pickOrder(page, "Sheet_DA", "SGrid_D", id);
    control<QComboBox>(page, "CmbBox_DAA")->setCurrentText(fitted);
    testsupport::processEvents();
    click(page, "Bt_DAB");
    pickOrder(page, "Sheet_E", "SGrid_E", id);
    control(page, "Edit_EAC")->setText(u"换表前用水%1吨"_qs.arg(m.physical - m.rolled));
    const qsizetype shown = dialogs.messages().size();
    click(page, "bsSkinButton1");
    close(page);
    const bool done = archived(table, id);
    note(QStringLiteral("故障换表 %1 at %2 for %3 from %4, fee %5%6")
             .arg(m.number)
             .arg(m.physical)
             .arg(fitted)
             .arg(first)
             .arg(fee, done ? QString() : u", waits"_qs));
    expectArchive(m, done, shown);
    if (!done) {
        waitingOrders.append({true, m.number, id, m.rolled, m.physical, 0, false, fitted, first});
        return;
    }
    m.extra += m.physical - m.rolled;
    m.former.append({m.number, m.largest});
    m.number = fitted;
    m.largest = 99999;
    m.physical = m.rolled = first;
}

// The archive of a sewage order or a swap that a plan refused, tried again once no plan
// bills the meter: it counts from the reading the account holds now, which the plans
// may have moved since the survey, and is refused when a plan read past what the order
// counts to.
void Simulation::Private::archiveWaiting()
{
    if (waitingOrders.isEmpty())
        return;
    const qsizetype at = random.between(0, int(waitingOrders.size()) - 1);
    const Waiting order = waitingOrders.at(at);
    Meter *found = nullptr;
    for (Meter &m : meters) {
        if (m.number == order.meter)
            found = &m;
    }
    if (!found || found->state != u"正常"_qs || (!plan.isEmpty() && inPlan.contains(order.meter)))
        return;
    Meter &m = *found;
    const QString table = order.swap ? u"F_故障营业"_qs : u"F_排污营业"_qs;
    QPointer<QWidget> page = open(order.swap ? u"ywgl/faultdesk.so"_qs : u"ywgl/sewagemgr.so"_qs);
    if (order.swap) {
        pickOrder(page, "Sheet_E", "SGrid_E", order.id);
        control(page, "Edit_EAC")->setText(u"换表"_qs);
        click(page, "bsSkinButton1");
    } else {
        showIn(page, "Sheet_BA");
        pickOrder(page, "Sheet_C", "SGrid_C", order.id);
        control(page, "Edit_CAC")->setText(u"已处理"_qs);
        click(page, "Bt_CAA");
    }
    close(page);
    const bool done = archived(table, order.id);
    const qint64 countedTo = order.swap ? order.start : order.charged ? order.end : order.start;
    const bool fits = m.rolled >= order.base && m.rolled <= countedTo;
    note(QStringLiteral("%1 %2: archive again at reading %3 (surveyed from %4 to %5)%6")
             .arg(order.swap ? u"故障换表"_qs : u"用户排污"_qs, m.number)
             .arg(m.rolled)
             .arg(order.base)
             .arg(countedTo)
             .arg(done ? QString() : u", refused"_qs));
    if (done != fits)
        throw Failure(QStringLiteral("the waiting order %1 of %2 was %3 at reading %4")
                          .arg(order.id, m.number, done ? u"archived"_qs : u"refused"_qs)
                          .arg(m.rolled));
    if (!done)
        return;
    waitingOrders.removeAt(at);
    waiting.remove(m.number);
    m.extra += countedTo - m.rolled;
    if (order.swap) {
        m.former.append({m.number, m.largest});
        m.number = order.fitted;
        m.largest = 99999;
        m.physical = m.rolled = order.first;
    } else {
        m.rolled = order.end;
        m.physical = std::max(m.physical, order.end);
    }
}

// 用户新装 from the application to the archive: a new customer in a group, a meter from
// stock at its first reading, the advance less the fees as the opening balance.
void Simulation::Private::install()
{
    if (stock.isEmpty())
        return;
    const auto [fitted, first] = stock.takeFirst();
    const QString group = random.pick(kGroups);
    const QString today = shortDate(clock.date());
    const QString table = u"F_报装申请"_qs;
    QPointer<QWidget> page = open(u"ywgl/newhookup.so"_qs);
    showIn(page, "Sheet_AA");
    click(page, "Bt_AAC");
    Meter m;
    m.customer = control(page, "Edit_AB")->text().trimmed();
    m.number = fitted;
    m.group = group;
    m.largest = 99999;
    m.physical = m.rolled = first;
    control(page, "Edit_AC")->setText(u"新户"_qs + m.customer);
    control(page, "Edit_AD")->setText(u"新户"_qs);
    control(page, "Edit_AE")->setText(u"13800000000"_qs);
    control(page, "Edit_AF")->setText(group + u"1栋"_qs);
    control(page, "Edit_AG")->setText(u"DL"_qs + m.customer);
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(u"居民"_qs);
    control<QComboBox>(page, "CmbBox_AB")->setCurrentText(u"用水量*用水单价"_qs);
    click(page, "Bt_AAA");
    const QString id = scalar(checker(), u"select ifnull(max(传票ID),'') from %1 where 用户编号=%2 "
                                         "and 传票状态='勘查'"_qs.arg(table, quoted(m.customer)));
    if (id.isEmpty())
        throw Failure(QStringLiteral("no installation order for %1: %2")
                          .arg(m.customer, dialogs.lastMessage()));
    pickOrder(page, "Sheet_BA", "SGrid_B", id);
    control<QComboBox>(page, "CmbBox_BAA")->setCurrentText(group);
    control(page, "Edit_BAD")->setText(QString::number(random.between(21, 99)));
    control<QComboBox>(page, "CmbBox_BAB")->setCurrentText(u"LXS-15"_qs);
    control(page, "Edit_BAE")->setText(u"0"_qs);
    control<QComboBox>(page, "CmbBox_BAC")->setCurrentText(u"同意"_qs);
    control<QComboBox>(page, "CmbBox_BAD")->setCurrentText(kCashierA);
    control(page, "Edit_BAG")->setText(u"可装"_qs);
    click(page, "Bt_BAB");
    pickOrder(page, "Sheet_CA", "SGrid_C", id);
    const int opening = int(money(control(page, "Edit_CAD")->text()).units() / 10000);
    const int material = random.between(0, 60), other = random.between(0, 20);
    const int advance = opening + material + other + random.between(0, 200);
    control(page, "Edit_CAE")->setText(QString::number(material));
    control(page, "Edit_CAF")->setText(QString::number(other));
    control(page, "Edit_CAG")->setText(QString::number(advance));
    control<QComboBox>(page, "CmbBox_CAA")->setCurrentText(kCashierA);
    control(page, "DtEdit_CAA")->setText(today);
    click(page, "Bt_CAA");
    pickOrder(page, "Sheet_DA", "SGrid_D", id);
    control<QComboBox>(page, "CmbBox_DAA")->setCurrentText(fitted);
    control<QComboBox>(page, "CmbBox_DAB")->setCurrentText(kCashierA);
    click(page, "Bt_DAA");
    pickOrder(page, "Sheet_E", "SGrid_E", id);
    control<QComboBox>(page, "CmbBox_EAA")->setCurrentText(kCashierA);
    control(page, "Edit_EAE")->setText(u"满意"_qs);
    control(page, "DtEdit_EAA")->setText(today);
    click(page, "bsSkinButton1");
    close(page);
    const bool done = archived(table, id);
    note(QStringLiteral("用户新装 %1 %2 in %3 from %4, advance %5 less fees %6%7")
             .arg(m.customer, fitted, group)
             .arg(first)
             .arg(advance)
             .arg(opening + material + other)
             .arg(done ? QString() : u": "_qs + dialogs.lastMessage()));
    if (!done)
        throw Failure(QStringLiteral("the installation of %1 was not archived: %2")
                          .arg(m.customer, dialogs.lastMessage()));
    m.opened = Decimal::fromInt(advance - opening - material - other);
    meters << m;
}

// A work order of a kind switched on, at whatever moment the step comes.
void Simulation::Private::workOrder()
{
    QList<std::function<void()>> kinds;
    if (plan.isEmpty() || settings.kinds.sewageInPlan)
        kinds << [this] { sewage(); };
    if (settings.kinds.suspension)
        kinds << [this] { suspend(); } << [this] { resume(); };
    if (settings.kinds.closure)
        kinds << [this] { closeAccount(); };
    if (settings.kinds.reprint)
        kinds << [this] { reprint(); };
    if (settings.kinds.meterSwap)
        kinds << [this] { swapMeter(); } << [this] { swapMeter(); };
    if (settings.kinds.newInstallation)
        kinds << [this] { install(); };
    if (settings.kinds.archiveAfterSubmission)
        kinds << [this] { archiveWaiting(); } << [this] { archiveWaiting(); };
    if (!kinds.isEmpty())
        kinds.at(random.between(0, int(kinds.size()) - 1))();
}

// Between a submission and the next plan: the counters go on, work orders are done.
void Simulation::Private::betweenPlans()
{
    for (int s = random.between(2, 5); s > 0; --s) {
        setClock(clock.addSecs(random.between(3600, 36 * 3600)));
        const int roll = random.between(1, 100);
        step([&] {
            if (roll <= 30)
                workOrder();
            else if (roll <= 55)
                collect(random.chance(50) ? kCashierA : kCashierB);
            else if (roll <= 75)
                post(random.chance(50) ? kCashierA : kCashierB);
            else if (roll <= 85)
                changeHolder();
            else if (settings.kinds.lateFees)
                lateFee();
        });
    }
}

void Simulation::Private::submit()
{
    QPointer<QWidget> page = open(u"csgl/readplan.so"_qs);
    control<QTabWidget>(page, "PageControl")->setCurrentWidget(control<QWidget>(page, "Sheet_C"));
    testsupport::processEvents();
    const int row = rowOf(page, "SGrid_B", plan, 1);
    if (row < 0)
        throw Failure(QStringLiteral("plan %1 is not listed for submission").arg(plan));
    clickRow(page, "SGrid_B", row);
    click(page, "Bt_CA");
    close(page);
    note(QStringLiteral("抄表计划: submit %1: %2").arg(plan, dialogs.lastMessage().left(60)));
    if (plans(u"录入示数"_qs).contains(plan))
        return;
    for (Meter &m : meters) {
        // A meter nobody read was billed no water: its extra volume waits for a reading.
        if (typed.contains(m.number)) {
            m.rolled = typed.value(m.number);
            m.extra -= m.planExtra; // billed by the plan
        }
        m.planExtra = 0;
    }
    plan.clear();
    inPlan.clear();
}

// The month ends: every group read (or left unread), its masters read, locked and
// settled, and the plan submitted.
void Simulation::Private::closeMonth()
{
    for (const QString &group : kGroups) {
        step([&] { readGroup(group, true); });
        step([&] { lockGroup(group); });
    }
    step([&] { readMasters(); });
    step([&] { settle(); });
    // Corrections after the lock, of bills open and collected, before the submission.
    for (int s = random.between(0, 3); s > 0; --s) {
        step([&] { correctReading(); });
        step([&] { collect(random.chance(50) ? kCashierA : kCashierB); });
    }
    step([&] { submit(); });
    if (!plan.isEmpty()) {
        // Refused for meters left unread: read them by correction, as a clerk would.
        for (const Meter &m : std::as_const(meters)) {
            if (inPlan.contains(m.number) && !typed.contains(m.number) && m.physical >= m.rolled)
                step([&] { correct(m.number, m.physical); });
        }
        step([&] { submit(); });
    }
    if (!plan.isEmpty())
        throw Failure(QStringLiteral("plan %1 could not be submitted: %2")
                          .arg(plan, dialogs.lastMessage()));
}

void Simulation::Private::randomStep()
{
    const int roll = random.between(1, 112);
    const QString group = random.pick(kGroups);
    if (roll <= 18)
        readGroup(group, false);
    else if (roll <= 26)
        lockGroup(group);
    else if (roll <= 34)
        correctReading();
    else if (roll <= 39)
        settle();
    else if (roll <= 45) {
        if (settings.kinds.lateFees)
            lateFee();
    } else if (roll <= 60)
        collect(kCashierA);
    else if (roll <= 75)
        collect(kCashierB);
    else if (roll <= 83)
        post(random.chance(50) ? kCashierA : kCashierB);
    else if (roll <= 88)
        reverseDeposit();
    else if (roll <= 92)
        prepaidReceipts();
    else if (roll <= 95)
        readMasters();
    else if (roll <= 97)
        changeHolder();
    else
        workOrder();
}

QString Simulation::run()
{
    try {
        d->setUp();
        QDate month = d->clock.date();
        for (int k = 0; k < d->settings.months; ++k, month = month.addMonths(1)) {
            const QDateTime start(QDate(month.year(), month.month(), 20), QTime(8, 30));
            d->setClock(start);
            d->step([&] { d->createPlan(month.year(), month.month()); });
            // The steps run from the 20th to about the 10th of the next month, so a
            // December plan is collected and corrected in January.
            for (int s = 0; s < d->settings.steps; ++s) {
                d->setClock(start.addSecs(qint64(s + 1) * 20 * 24 * 3600 / d->settings.steps
                                          + d->random.between(0, 3600)));
                d->step([&] { d->randomStep(); });
            }
            d->closeMonth();
            d->betweenPlans();
        }
        // After the last plan: what is still open is collected and posted.
        for (int s = 0; s < 6; ++s) {
            d->setClock(d->clock.addSecs(3600));
            d->step([&] { d->collect(s % 2 ? kCashierA : kCashierB); });
            d->step([&] { d->post(s % 2 ? kCashierA : kCashierB); });
        }
        // Every day of every cashier is posted at last, last year's days included.
        for (const QString &cashier : {kCashierA, kCashierB}) {
            if (d->postings.value(cashier))
                d->step([&] { d->post(cashier); });
        }
        for (const QString &journal : d->journals()) {
            const QStringList days = rows(
                d->checker(), u"select distinct date_format(收款时间,'%Y/%m/%d'),收费人 from %1 "
                              "where 收款交接='未入账' and 类型='已收' and 收费方式='坐收' order by 1,2"_qs
                                  .arg(journal));
            for (const QString &day : days) {
                const QString cashier = day.section(u'|', 1);
                const QDate date = QDate::fromString(day.section(u'|', 0, 0), u"yyyy/MM/dd");
                d->step([&] { d->post(cashier, date); });
            }
        }
        // A run whose counters took no money proved nothing; every receipt is posted (a
        // work order's fee has no posting state and is never posted).
        for (const QString &cashier : {kCashierA, kCashierB}) {
            int received = 0, unposted = 0;
            QStringList left;
            for (const Receipt &r : d->receipts()) {
                if (r.method == u"坐收"_qs && r.kind == u"已收"_qs && r.cashier == cashier
                    && !r.handover.isEmpty()) {
                    ++received;
                    if (r.handover != u"已入账"_qs) {
                        ++unposted;
                        left << r.remark + u' ' + r.handover;
                    }
                }
            }
            if (received == 0)
                throw Failure(QStringLiteral("no counter receipt of %1 in the whole run").arg(cashier));
            if (unposted > 0)
                throw Failure(QStringLiteral("%1 counter receipt(s) of %2 could not be posted: %3")
                                  .arg(unposted)
                                  .arg(cashier, left.join(u", "_qs)));
        }
        QMap<QString, int> tally;
        for (const QString &line : std::as_const(d->steps)) {
            if (!line.startsWith(u' '))
                ++tally[line.section(u' ', 2, 2).section(u':', 0, 0)];
        }
        QStringList counts;
        for (auto it = tally.cbegin(); it != tally.cend(); ++it)
            counts << u"%1 %2"_qs.arg(it.key()).arg(it.value());
        std::cout << "case " << d->caseNumber << " balanced: " << counts.join(u", "_qs).toStdString()
                  << std::endl;
        return {};
    } catch (const std::exception &error) {
        const qsizetype shown = std::min<qsizetype>(d->steps.size(), 60);
        return QStringLiteral("case %1 (replay with WATER_SIM_CASE=%1 WATER_SIM_MONTHS=%2%3): %4\n"
                              "the last %5 of %6 steps:\n%7")
            .arg(d->caseNumber)
            .arg(d->settings.months)
            .arg(d->settings.kinds.replay())
            .arg(QString::fromStdString(error.what()))
            .arg(shown)
            .arg(d->steps.size())
            .arg(d->steps.mid(d->steps.size() - shown).join(u'\n'));
    }
}

} // namespace simulation
