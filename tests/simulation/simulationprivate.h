#pragma once

// The inside of the cycle simulation, shared by its sources: the utility as the
// simulation knows it (accounts, plans, work orders, what each bill should be), the
// screens it drives and the checks it makes after every step.

#include "tests/simulation/model.h"
#include "tests/simulation/simulation.h"

#include "tests/support/testsupport.h"

#include "platform/db/decimal.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTableView>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QLineEdit;
class QPushButton;

namespace simulation {

using db::Decimal;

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

inline const QString kCashierA = QStringLiteral("admin");
inline const QString kCashierB = QStringLiteral("李四");
inline constexpr int kCustomers = 20;

inline const QString kNormal = QStringLiteral("正常");
inline const QString kSuspended = QStringLiteral("暂停");
inline const QString kClosed = QStringLiteral("销户");

// A customer's reading account (one meter in service) as the books should carry it.
struct Meter
{
    QString customer;
    QString number;
    QString group;
    qint64 largest = 0;  // 最大示数: the register turns over after it
    qint64 physical = 0; // what the register shows now
    qint64 rolled = 0;   // the reading the books should carry (G_抄表信息.水表示数)
    Decimal arrears;     // 累积欠费 when the books were opened
    qint64 extra = 0;    // 贴补水量 the account holds for its next plan
    QString state = kNormal; // 抄表状态 as the work orders left it
    // The numbers a swap took off the account, each with its largest reading: their
    // bills and receipts stay under them.
    QList<std::pair<QString, qint64>> former;
    Decimal opened; // a balance an installation opened (no prepayment row of its own)

    // What the plans bill it on.
    QString category; // 用水性质
    QString model;    // 规格型号 of the meter in service
    QString mode;     // 收费模式
    int baseVolume = 0; // 最小需量 a month

    // The simulation's own books of the account.
    Decimal carried;  // 累积欠费 the account should hold
    Decimal balance;  // the prepaid balance the bills may take from
    qint64 flow = 0;  // water through its registers since the books were opened
    // Water the account's register recorded while it was out of service (between a
    // suspension's survey and the resumption's survey, which re-bases the account):
    // by design no document charges it.
    qint64 outOfService = 0;
    // Water that work-order fees charged (a suspension's or closure's survey).
    qint64 feeVolume = 0;
    // A surveyed suspension, closure or swap stops the register (the valve is shut, the
    // broken register stands) until the order is archived.
    bool frozen = false;

    model::Account account() const;
    bool holds(const QString &meterNumber) const;
    // The largest reading of meterNumber, the meter in service or one a swap took off.
    std::optional<qint64> largestOf(const QString &meterNumber) const;
};

// A reading plan as the simulation made it.
struct PlanState
{
    QString name;
    QStringList groups;
    int months = 1;
    bool submitted = false;
    QSet<QString> locked;  // groups locked for billing
    QSet<QString> entered; // meters the reading screen was given a reading for
    QMap<QString, model::Bill> bills; // by meter number
};

// A work order under way, as the simulation applied for it and took it through its
// stages; it leaves the list at its archive.
struct WorkOrder
{
    enum class Kind { Sewage, Suspension, Closure, Resumption, Swap, Installation };
    Kind kind = Kind::Sewage;
    QString id;
    QString customer, meter; // the account and its meter at the application
    QString stage;           // the stage it is in: 勘查, 缴费, 施工 or 归档
    qint64 applied = 0;      // the account's reading at the application
    QString category;        // the account's water-use category at the application
    qint64 counted = 0;      // the account's reading when it was surveyed
    qint64 survey = 0;       // the reading on site
    qint64 start = 0, end = 0; // a discharge, charged or not
    bool charged = false;
    QString fitted; // the meter from stock, with its first reading
    qint64 first = 0;
    QString group;  // an installation's group and opening balance
    Decimal opened;
    bool waited = false;    // its archive waited for a plan
    bool abandoned = false; // never to go further (see Kinds): another of its kind on the
                            // meter is refused while it stays unarchived

    QString title() const;
    QString table() const;
    // A suspension or closure: its survey charges the water up to the reading on site.
    bool chargesWater() const;
};

// One bill row read back: from the plan's table or from K_欠费用户 (same columns).
struct BillRow
{
    QString paid; // 收费与否
    Decimal carriedIn, total, prepaid, invoice, remainder;
    qint64 previous = 0, current = 0, volume = 0, extra = 0;
};

struct Receipt
{
    QString journal, kind, chargeType, remark, method, handover, customer, cashier;
    Decimal amount;
};

Decimal money(const QString &text);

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

    model::Tariff tariff;
    QStringList groups;             // the master-meter groups, in order
    QMap<QString, QString> masters; // group -> alias of its first-level master meter
    QList<Meter> meters;
    QList<PlanState> plans; // every plan made and not deleted, oldest first
    // Plans of this month still to be made.
    struct PendingPlan
    {
        int startMonth = 1, endMonth = 1;
        QStringList groups;
    };
    QList<PendingPlan> pendingPlans;
    QList<std::pair<QString, qint64>> stock; // new meters in stock, with their first reading
    QList<WorkOrder> orders; // under way
    QMap<QString, QPointer<QWidget>> counters; // cashier -> 坐收水费 screen
    // cashier -> the bills its list showed (plan|meter -> the figures shown)
    QMap<QString, QMap<QString, QString>> holding;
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
    void click(QWidget *page, const char *button);
    void clickRow(QWidget *page, const char *grid, int row, int column = 1);
    int rowOf(QWidget *page, const char *grid, const QString &key, int column);
    void typeReading(QWidget *page, const char *grid, int row, qint64 value);
    // The row of an order in a work-order list, whose last column is the order's id.
    int orderRow(QWidget *page, const char *grid, const QString &id);
    void pickOrder(QWidget *page, const char *sheet, const char *grid, const QString &id);
    void showIn(QWidget *page, const char *name);
    QString newOrder(const QString &table, const Meter &m,
                     const QString &meterColumn = QStringLiteral("水表编号"));
    bool archived(const QString &table, const QString &id);
    // An archive that moves a meter's account is refused, naming the plan, while an
    // unsubmitted plan bills the meter (the order then waits); it is done otherwise.
    void expectArchive(const Meter &m, bool done, qsizetype since);
    // Whether a message shown since the first `since` messages is `text`.
    bool refused(qsizetype since, const QString &text) const;
    // A form may have closed itself (its tab freed): only a page still there goes.
    static void close(QPointer<QWidget> page) { delete page.data(); }
    void note(const QString &text) { steps << clock.toString(u"yyyy/MM/dd hh:mm ") + text; }

    // --- the utility as the simulation knows it -------------------------------------

    PlanState *planNamed(const QString &name);
    // The unsubmitted plan that bills meter, or nullptr.
    PlanState *holder(const QString &meter);
    QList<PlanState *> openPlans();
    Meter *account(const QString &customer, const QString &meterNumber);
    Meter *meterNumbered(const QString &number);

    // --- reading the books --------------------------------------------------------

    QStringList planNames(const QString &state = {});
    static QString billTable(const QString &plan);
    QStringList journals();
    QList<Receipt> receipts();
    // Customers with a bill open at the counter.
    QStringList openCustomers();

    // --- the checks ---------------------------------------------------------------

    void checkMessages();
    void checkBooks();
    void checkCharges();
    void checkEveryTon();

    // --- steps --------------------------------------------------------------------

    // cutAt: the session cut (press); race: another workstation makes the same plan
    // meanwhile. False when a cut left nothing made.
    bool createPlan(const QString &name, int startMonth, int endMonth,
                    const QStringList &planGroups, int cutAt = 0, bool race = false);
    void chooseGroups(QWidget *page, const QStringList &planGroups);
    // closing: the month's last round, which leaves unread only what may stay unread.
    void readGroup(PlanState &plan, const QString &group, bool closing);
    bool mustRead(const PlanState &plan, const QString &meter) const;
    void readMasters(PlanState &plan);
    void lockGroup(PlanState &plan, const QString &group);
    void correctReading(PlanState &plan);
    void correct(PlanState &plan, const QString &meter, qint64 value);
    // False when a cut left nothing done.
    bool settle(PlanState &plan, int cutAt = 0);
    void lateFee();
    // customer: whose bills to list; a random customer with open bills when empty.
    void collect(const QString &cashier, const QString &customer = {});
    void post(const QString &cashier, const QDate &day = {});
    void reverseDeposit();
    void prepaidReceipts();
    void changeHolder();
    void reprint();
    // A random meter of those eligible that no work order is under way on; nullptr when
    // there is none.
    Meter *pickMeter(const std::function<bool(const Meter &)> &eligible);
    WorkOrder *orderOn(const Meter &m);
    bool abandonedOn(const Meter &m, WorkOrder::Kind kind) const;
    Meter *accountOf(const WorkOrder &order);
    QString stageOf(const WorkOrder &order);
    void workOrder();
    void applyFor(WorkOrder::Kind kind);
    void advanceOrder(qsizetype at);
    void retryWaiting();
    void surveyOrder(WorkOrder &order);
    qsizetype typeSurvey(const WorkOrder &order, qint64 reading);
    static QString belowAccountReadingMessage(const WorkOrder &order, const Meter &m);
    void misreadSurvey(const WorkOrder &order, const Meter &m);
    void payOrder(WorkOrder &order);
    void constructOrder(WorkOrder &order);
    void archiveOrder(qsizetype at);
    void fitMeter(Meter &m, const QString &fitted, qint64 first);
    void applyForInstallation();
    void advanceInstallation(qsizetype at);
    void betweenPlans();
    void closeMonth(PlanState &plan);
    bool submit(PlanState &plan, int cutAt = 0);
    void randomStep();
    // The plans' life (planlife.cpp).
    void planMonth(const QDate &month);
    void createPending();
    void deletePlan(PlanState *target = nullptr);
    void deleteCollected(const QString &name);
    void changeCustomer();
    QString randomMode();
    void changeGroup();
    void splitGroup();
    void moveCustomers(const QString &source, const QString &target, const QStringList &customers);
    void closeMaster();
    void quickInstall();
    void changePrice();
    void adjustLoss();
    void planLife();
    void step(const std::function<void()> &action);
    // The water of the days since the last plan went through the registers in service.
    void useWater();

    // Clocks and faults (faults.cpp).
    int skew = 0;         // the server's clock less the workstation's, in seconds
    bool cutting = false; // the step cuts the session: its lost-connection box is expected
    bool expectedFailure(const QString &text) const;
    void skewClocks();
    void yearEnd(int year);
    // A point to cut the session at (1 to last) when the kind is on and the dice say so,
    // else 0.
    int cutAt(int last)
    {
        return settings.kinds.connectionCuts && random.chance(25) ? random.between(1, last) : 0;
    }
    // Presses button; with cutAt, the session is killed the cutAt-th time the program
    // lets events through during the press and taken up again after it; with meanwhile,
    // that runs at the second such moment instead.
    void press(QWidget *page, const char *button, int cutAt,
               const std::function<void()> &meanwhile = {});
    void reviveSession();
    void racePlan(const QString &name, int startMonth, int endMonth, const QStringList &planGroups);
};

} // namespace simulation
