/*
 * Runs a whole water utility in miniature and checks that its database agrees with an independent
 * model after the steps that record something. Settings read from the environment pick the cases
 * and step kinds; setUp then writes the same tariffs, meters and balances into the database and
 * into the model. Simulation::run goes month by month: a plan is made, water flows, random steps
 * drive the real screens, and the open plans are closed. Actions pass through step(), which runs
 * the checks, and a mismatch is thrown and becomes run's report. The plans, meters and clock are
 * shared by every step, and lookups return pointers into those lists.
 */
#include "tests/simulation/simulationprivate.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/plantables.h"
#include "runtime/clock.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <iostream>

namespace simulation {

using testsupport::rows;
using testsupport::scalar;

// --- settings -----------------------------------------------------------------------

namespace {

// The cases CI runs: enough to meet every step kind in several orders within about a
// minute of test time.
constexpr int kCiCases = 4;

// Ties the spelling used in the environment variables to the switch it sets, so set(), names(),
// replay() and disabled() all work from one table.
struct KindName
{
    const char *name;
    // A pointer to member, applied as this->*flag, so one table serves every Kinds object,
    // including the default one replay() compares against.
    bool Kinds::*flag;
};

// A switch in Kinds with no row here cannot be set by name, and neither the replay line nor the
// list of what was left out would mention it.
const KindName kKindNames[] = {
    {"lateFees", &Kinds::lateFees},
    {"heldListChanged", &Kinds::heldListChanged},
    {"correctBeforeLock", &Kinds::correctBeforeLock},
    {"correctAcrossYearEnd", &Kinds::correctAcrossYearEnd},
    {"unreadMeters", &Kinds::unreadMeters},
    {"unreadWithExtraVolume", &Kinds::unreadWithExtraVolume},
    {"sewage", &Kinds::sewage},
    {"sewageInPlan", &Kinds::sewageInPlan},
    {"suspension", &Kinds::suspension},
    {"closure", &Kinds::closure},
    {"reprint", &Kinds::reprint},
    {"meterSwap", &Kinds::meterSwap},
    {"swapWithOpenBills", &Kinds::swapWithOpenBills},
    {"newInstallation", &Kinds::newInstallation},
    {"archiveAfterSubmission", &Kinds::archiveAfterSubmission},
    {"postingListChanged", &Kinds::postingListChanged},
    {"swapSuspended", &Kinds::swapSuspended},
    {"swapAcrossSubmission", &Kinds::swapAcrossSubmission},
    {"surveyAcrossTurnover", &Kinds::surveyAcrossTurnover},
    {"surveyBelowAccountReading", &Kinds::surveyBelowAccountReading},
    {"severalPlans", &Kinds::severalPlans},
    {"planDeletion", &Kinds::planDeletion},
    {"customerChanges", &Kinds::customerChanges},
    {"regroup", &Kinds::regroup},
    {"quickInstallation", &Kinds::quickInstallation},
    {"priceChanges", &Kinds::priceChanges},
    {"lossAdjustment", &Kinds::lossAdjustment},
    {"masterClosure", &Kinds::masterClosure},
    {"deleteCollectedPlan", &Kinds::deleteCollectedPlan},
    {"regroupHeld", &Kinds::regroupHeld},
    {"clockSkew", &Kinds::clockSkew},
    {"connectionCuts", &Kinds::connectionCuts},
    {"sameNameRace", &Kinds::sameNameRace},
};

// Accepts positive whole numbers only: an unset variable, text, 0 or a negative value gives the
// fallback, so a count read here is never 0 unless the fallback is.
int envNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

// Ignores case, so "latefees" sets lateFees. An unknown name changes nothing and returns false,
// which fromEnvironment turns into a test failure.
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

// In table order; fromEnvironment prints the list when it meets a name it does not know.
QStringList Kinds::names()
{
    QStringList names;
    for (const KindName &kind : kKindNames)
        names << QLatin1String(kind.name);
    return names;
}

// Gives only the switches that differ from a default-built Kinds, so a run with default settings
// gives an empty string. Each part starts with a space because run() appends the result straight
// after the WATER_SIM_MONTHS value.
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

// Builds the settings of a test run. A bad number falls back silently, while an unknown step kind
// is reported.
Settings Settings::fromEnvironment()
{
    Settings settings;
    bool ok = false;
    // A valid WATER_SIM_CASE wins outright: only that case runs, and the count and first-case
    // variables are not read. Here 0 is accepted as a case number, unlike in envNumber.
    const quint64 one = qEnvironmentVariable("WATER_SIM_CASE").toULongLong(&ok);
    if (ok) {
        settings.cases.push_back(one);
    } else {
        // A run of consecutive numbers: WATER_SIM_FIRST_CASE=5 with WATER_SIM_CASES=3 gives cases
        // 5, 6 and 7.
        const int count = envNumber("WATER_SIM_CASES", kCiCases);
        const int first = envNumber("WATER_SIM_FIRST_CASE", 1);
        for (int number = first; number < first + count; ++number)
            settings.cases.push_back(quint64(number));
    }
    // The values already in settings are the fallbacks, so the defaults stay where Settings
    // declares them.
    settings.months = envNumber("WATER_SIM_MONTHS", settings.months);
    settings.steps = envNumber("WATER_SIM_STEPS", settings.steps);
    // Any text switches this on, "0" included; only an unset or empty variable leaves it off.
    settings.keepGoing = !qEnvironmentVariable("WATER_SIM_KEEP_GOING").isEmpty();
    // Disabling comes first, so a kind named in both variables ends up enabled.
    for (const auto &[variable, on] : {std::pair{"WATER_SIM_DISABLE", false},
                                        std::pair{"WATER_SIM_ENABLE", true}}) {
        for (const QString &name :
             qEnvironmentVariable(variable).split(u',', Qt::SkipEmptyParts)) {
            // ADD_FAILURE marks the test failed but does not stop it, so the remaining names are
            // still applied and every misspelt one is reported.
            if (!settings.kinds.set(name.trimmed(), on))
                ADD_FAILURE() << variable << ": no step kind " << name.toStdString()
                              << " (kinds: " << Kinds::names().join(u',').toStdString() << ")";
        }
    }
    return settings;
}

// One line for the test log. With no cases the first number is shown as 0, since front() must not
// be called on an empty list.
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

// --- the utility as the simulation knows it -------------------------------------------

Decimal money(const QString &text)
{
    // Blank text and text that does not parse both become zero, so a caller cannot tell a missing
    // amount from a zero one.
    return text.trimmed().isEmpty() ? Decimal() : Decimal::parse(text.trimmed()).value_or(Decimal());
}

// What the tariff model needs to plan a bill. The reading is the one rolled forward by the last
// submission, not the register's physical value: water used since then must appear as the new
// bill's volume, not vanish into its starting point.
model::Account Meter::account() const
{
    model::Account a;
    a.customer = customer;
    a.meter = number;
    a.group = group;
    a.category = category;
    a.model = model;
    a.mode = mode;
    a.reading = rolled;
    a.largest = largest;
    a.extra = extra;
    a.baseVolume = baseVolume;
    a.carried = carried;
    return a;
}

bool Meter::holds(const QString &meterNumber) const
{
    return largestOf(meterNumber).has_value();
}

// Looks at the meter now fitted, then at those the account had before, because a bill made before
// a swap keeps the old number. No value means the account never had that meter.
std::optional<qint64> Meter::largestOf(const QString &meterNumber) const
{
    if (number == meterNumber)
        return largest;
    for (const auto &[former, formerLargest] : this->former) {
        if (former == meterNumber)
            return formerLargest;
    }
    return std::nullopt;
}

// Null when there is no such plan. The pointer goes into the plans list, so it must not be kept
// across a step that adds or deletes a plan; closeMonth looks the plan up by name again in each
// step for that reason.
PlanState *Simulation::Private::planNamed(const QString &name)
{
    for (PlanState &plan : plans) {
        if (plan.name == name)
            return &plan;
    }
    return nullptr;
}

// The unsubmitted plan that bills this meter, or null. Submitted plans no longer hold their
// meters. The first match is enough because createPlan leaves out any meter another open plan
// still bills.
PlanState *Simulation::Private::holder(const QString &meter)
{
    for (PlanState &plan : plans) {
        if (!plan.submitted && plan.bills.contains(meter))
            return &plan;
    }
    return nullptr;
}

// Pointers into the plans list, good only until a plan is added or removed; run() copies the names
// out before it starts closing plans.
QList<PlanState *> Simulation::Private::openPlans()
{
    QList<PlanState *> open;
    for (PlanState &plan : plans) {
        if (!plan.submitted)
            open << &plan;
    }
    return open;
}

// Finds the account behind a bill by customer and meter together, former meters included, so a
// plan made before a swap still reaches the right account. Null when none matches, and settle,
// submit and lateFee use the result without testing it.
Meter *Simulation::Private::account(const QString &customer, const QString &meterNumber)
{
    for (Meter &m : meters) {
        if (m.customer == customer && m.holds(meterNumber))
            return &m;
    }
    return nullptr;
}

// Matches only the meter now fitted; for a number that may have been swapped out since, use
// account(). Null when no account has it.
Meter *Simulation::Private::meterNumbered(const QString &number)
{
    for (Meter &m : meters) {
        if (m.number == number)
            return &m;
    }
    return nullptr;
}

// --- reading the books --------------------------------------------------------------

QStringList Simulation::Private::planNames(const QString &state)
{
    // An empty state lists every plan; otherwise only those in that state. submit() uses it to
    // learn from the database, not from the screen, whether a plan is still in 录入示数.
    return rows(checker(), QStringLiteral("select 计划名称 from J_抄表计划%1 order by 计划名称")
                               .arg(state.isEmpty() ? QString()
                                                    : QStringLiteral(" where 计划状态=") + quoted(state)));
}

// The table of a plan's customer bills; the master meters of the same plan are in the one ending
// in _C, which readMasters queries.
QString Simulation::Private::billTable(const QString &plan)
{
    return quotedName(u"CB_"_qs + plan + u"_A"_qs);
}

QStringList Simulation::Private::journals()
{
    // Matches sf_ and exactly four digits, such as sf_2026, so other tables starting with sf_ stay
    // out. The name is lowered first because its stored case can differ between servers.
    return rows(checker(), QStringLiteral("select table_name from information_schema.tables "
                                          "where table_schema=database() and "
                                          "lower(table_name) regexp '^sf_[0-9]{4}$'"));
}

QStringList Simulation::Private::openCustomers()
{
    // distinct because a customer can have several open bills, and ordered so that a random pick
    // from the list comes out the same when a case is replayed.
    return rows(checker(), QStringLiteral("select distinct 用户编号 from K_欠费用户 where "
                                          "收费与否='未收' order by 1"));
}

// --- set-up -------------------------------------------------------------------------

Simulation::Simulation(quint64 caseNumber, const Settings &settings)
    : d(std::make_unique<Private>(caseNumber, settings))
{}

// The workstation clock is global and would otherwise keep the simulated moment after this case is
// over.
Simulation::~Simulation()
{
    workstation::setNow(QDateTime());
}

void Simulation::Private::setClock(const QDateTime &moment)
{
    // Must be worked out before clock is overwritten below. The very first setting of the clock is
    // not a new year, since there is no valid earlier date to compare.
    const bool newYear = clock.isValid() && moment.date().year() != clock.date().year();
    clock = moment;
    workstation::setNow(moment);
    // The server's now() of each workstation's session follows the workstation clock,
    // ahead or behind by the skew.
    const QString set = QStringLiteral("SET timestamp=UNIX_TIMESTAMP(%1)")
                            .arg(quoted(moment.addSecs(skew).toString(u"yyyy-MM-dd hh:mm:ss")));
    // In MySQL a session timestamp holds until it is set again, so now() stands still between two
    // calls. Both workstations' sessions must be moved together, or rows they write in the same
    // step would carry different times.
    testsupport::exec(conn(), set);
    testsupport::exec(*secondWorkstation, set);
    // Comes after the sessions have moved, so whatever the journal's creation takes from the
    // server clock is already in the new year.
    if (newYear) {
        // The first login of the year makes its journal.
        db::Query query(&conn());
        billing::ensureJournal(query, moment.date());
        note(QStringLiteral("login: the journal of %1").arg(moment.date().year()));
    }
}

void Simulation::Private::setUp()
{
    // Has to exist before the first setClock below, which sets the time on this connection as
    // well.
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
    // The model's tariff is filled first and the tables are written from it further down, so the
    // screens and the simulation cannot start from different prices.
    tariff.categories.insert(u"居民"_qs, {*Decimal::parse(u"2.35"_qs), *Decimal::parse(u"0.80"_qs),
                                          *Decimal::parse(u"0.27"_qs)});
    tariff.categories.insert(u"商业"_qs, {*Decimal::parse(u"4.15"_qs), *Decimal::parse(u"1.00"_qs),
                                          *Decimal::parse(u"0.33"_qs)});
    // A 居民 account on an LXS-20 meter has no capacity tariff: its bill charges none.
    tariff.capacity.insert(u"居民|LXS-15"_qs, *Decimal::parse(u"1.50"_qs));
    tariff.capacity.insert(u"商业|LXS-20"_qs, *Decimal::parse(u"6.25"_qs));
    for (auto it = tariff.categories.cbegin(); it != tariff.categories.cend(); ++it) {
        testsupport::exec(c, u"insert into B_用水性质(用水性质,水费单价,排污水费,水资源费) values "
                             "(%1,%2,%3,%4)"_qs.arg(quoted(it.key()), it->price.toString(2),
                                                    it->sewage.toString(2), it->resource.toString(2)));
    }
    // Keys join category and meter model with a bar: 居民|LXS-15 is split back into 居民 and LXS-15
    // for the insert.
    for (auto it = tariff.capacity.cbegin(); it != tariff.capacity.cend(); ++it) {
        testsupport::exec(c, u"insert into I_容量水费(用水性质,水表型号,容量水费) values (%1,%2,%3)"_qs
                                 .arg(quoted(it.key().section(u'|', 0, 0)),
                                      quoted(it.key().section(u'|', 1)), it->toString(2)));
    }
    groups = {QStringLiteral("北区"), QStringLiteral("南区"), QStringLiteral("东区")};
    const QStringList aliases = {QStringLiteral("B1"), QStringLiteral("N1"), QStringLiteral("D1")};
    // groups and aliases run in parallel, so a new group needs an alias at the same position.
    for (int g = 0; g < groups.size(); ++g) {
        masters.insert(groups[g], aliases[g]);
        testsupport::exec(c, u"insert into D_总表信息(总表名称,总表别名,管理人员,总表性质,抄表示数,"
                             "贴补水量) values (%1,%2,'王工','一级总表',%3,0)"_qs
                                 .arg(quoted(groups[g]), quoted(aliases[g]),
                                      QString::number(random.between(1000, 5000))));
    }
    const QString journal = YearTableName(clock.date());
    {
        // setClock makes a journal only when an already valid clock changes year, so the first
        // year's is made here, before the prepayment receipts below are inserted into it.
        db::Query query(&c);
        billing::ensureJournal(query, clock.date());
    }
    // The remainders of i spread the traits so that they meet in many combinations. Number 4 is a
    // 商业 account in 南区 on an LXS-20 with a large register and prepayments; number 5 is 居民 in 东区 on
    // an LXS-15 with a 99 register and the base mode. Changing a divisor changes which
    // combinations occur.
    for (int i = 1; i <= kCustomers; ++i) {
        Meter meter;
        meter.customer = QString::number(100000 + i);
        meter.number = u"SB%1"_qs.arg(i, 2, 10, QLatin1Char('0'));
        meter.group = groups[i % groups.size()];
        const bool business = i % 4 == 0;
        // A small register, near its top: it turns over every few months.
        const bool small = i % 5 == 0 || i % 5 == 3;
        meter.category = business ? u"商业"_qs : u"居民"_qs;
        meter.model = business || i % 9 == 0 ? u"LXS-20"_qs : u"LXS-15"_qs;
        meter.mode = i % 7 == 3   ? QString::fromUtf16(model::kModeBaseAndVolume)
                     : i % 7 == 5 ? QString::fromUtf16(model::kModeBase)
                                  : QString::fromUtf16(model::kModeVolume);
        // Uses the same remainders as the mode above and must stay in step with it: 2 for base and
        // volume, 8 for base alone, 0 for plain volume.
        meter.baseVolume = i % 7 == 3 ? 2 : i % 7 == 5 ? 8 : 0;
        meter.largest = small ? 99 : 99999;
        meter.physical = small ? random.between(60, 95) : random.between(0, 800);
        // The account's reading equals the register, so no water is waiting to be billed when the
        // books open.
        meter.rolled = meter.physical;
        // Half the accounts on average start with no arrears; the others owe between 0.01 and
        // 30.99. The cents are padded to two digits, or 7 cents would be read as 70.
        meter.arrears = random.chance(50) ? Decimal::fromInt(0)
                                          : *Decimal::parse(u"%1.%2"_qs.arg(random.between(0, 30))
                                                                .arg(random.between(1, 99), 2, 10,
                                                                     QLatin1Char('0')));
        // The same sum goes into 累积欠费 below, so the model and the table start from equal arrears.
        meter.carried = meter.arrears;
        testsupport::exec(
            c, u"insert into G_抄表信息(用户编号,水表编号,所属总表,用水性质,抄表状态,水表示数,贴补水量,"
               "累积欠费,最小需量,收费模式) values (%1,%2,%3,%4,'正常',%5,0,%6,%7,%8)"_qs
                   .arg(quoted(meter.customer), quoted(meter.number), quoted(meter.group),
                        quoted(meter.category), QString::number(meter.physical),
                        meter.arrears.toString(), QString::number(meter.baseVolume),
                        quoted(meter.mode)));
        testsupport::exec(c, u"insert into H_用户信息(用户编号,户主姓名,本组序号) values (%1,%2,%3)"_qs
                                 .arg(quoted(meter.customer), quoted(u"户"_qs + meter.customer),
                                      QString::number(i)));
        testsupport::exec(c, u"insert into E_水表信息(水表编号,规格型号,水表状态,最大示数) values "
                             "(%1,%2,'在用',%3)"_qs
                                 .arg(quoted(meter.number), quoted(meter.model),
                                      QString::number(meter.largest)));
        // Prepayments taken at the counter before the books were opened, each with its
        // receipt, as the reversal expects them.
        for (int k = 0; k < (i % 3 == 1 ? random.between(1, 2) : 0); ++k) {
            // The loop's bound is drawn again at each test: the first test passes whatever is
            // drawn, the second only on a 2, the third never. Such an account therefore gets one
            // or two prepayments, and altering the loop shifts every random draw after it.
            const int amount = random.between(10, 150);
            meter.balance += Decimal::fromInt(amount);
            // Customer number and counter make the mark unique, for example YC040 for the first
            // prepayment of account 4. It goes into both the ledger row and the receipt's 备注,
            // which is what links the two.
            const QString mark = u"YC%1%2"_qs.arg(i, 2, 10, QLatin1Char('0')).arg(k);
            testsupport::exec(c, u"insert into E_预存流水(用户编号,水表编号,预存金额,预存日期,预存人员,"
                                 "预存标识,ID) values (%1,%2,%3,%4,'admin',%5,%5)"_qs
                                     .arg(quoted(meter.customer), quoted(meter.number),
                                          QString::number(amount),
                                          quoted(clock.toString(u"yyyy/MM/dd")), quoted(mark)));
            // The method 预存 keeps these receipts out of run()'s final posting and its counter
            // check, which look only at 坐收.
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
    // Sums the ledger just written, so each account's stored balance equals what the loop added to
    // meter.balance. Accounts without prepayments get no row.
    testsupport::exec(c, u"insert into E_预存水费(用户编号,水表编号,预存金额) select 用户编号,水表编号,"
                         "sum(预存金额) from E_预存流水 group by 用户编号,水表编号"_qs);
    // New meters in stock for swaps and installations, and the standard opening fee.
    for (int k = 1; k <= 12; ++k) {
        // The starting reading is random but kept with the number, so a later swap can be followed
        // in the model from the same figure the table holds.
        stock.append({u"XB%1"_qs.arg(k, 2, 10, QLatin1Char('0')), random.between(1, 50)});
        testsupport::exec(c, u"insert into E_水表信息(水表编号,规格型号,水表状态,初始示数,最大示数) "
                             "values (%1,'LXS-15','正品',%2,99999)"_qs
                                 .arg(quoted(stock.last().first))
                                 .arg(stock.last().second));
    }
    testsupport::exec(c, u"insert into E_水表型号(水表型号) values ('LXS-15'),('LXS-20')"_qs);
    // Cleared first so that exactly one fee is on file, whatever the database was created with.
    testsupport::exec(c, u"delete from T_开户费用"_qs);
    testsupport::exec(c, u"insert into T_开户费用(开户费用) values (100)"_qs);
    // Proves that model and database agree before any step, so a later mismatch comes from the
    // steps and not from the set-up.
    checkBooks();
}

// --- screens ------------------------------------------------------------------------

QWidget *Simulation::Private::open(const QString &library, const QString &operatorName)
{
    return open(library, conn(), operatorName);
}

// Each module is loaded on first use and its host kept for later openings. The connection decides
// which workstation the screen works as.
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

// The events are processed before returning, so what the button queued has run by the time the
// caller looks at the page or the messages.
void Simulation::Private::click(QWidget *page, const char *button)
{
    control<QPushButton>(page, button)->click();
    testsupport::processEvents();
}

// Sends a real mouse click, so the grid's own selection handling runs. The row must be scrolled
// into view first: visualRect is in viewport coordinates, and a click outside the viewport would
// miss it.
void Simulation::Private::clickRow(QWidget *page, const char *grid, int row, int column)
{
    auto *table = control<QTableView>(page, grid);
    table->scrollTo(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, column)).center());
    testsupport::processEvents();
}

// Compares the trimmed text of one column, starting at row 1, so row 0 is never a match. Returns
// -1 when the key is absent and leaves the error to the caller, who can say what was being looked
// for.
int Simulation::Private::rowOf(QWidget *page, const char *grid, const QString &key, int column)
{
    auto *table = control<QTableView>(page, grid);
    for (int row = 1; row < table->model()->rowCount(); ++row) {
        if (table->model()->index(row, column).data().toString().trimmed() == key)
            return row;
    }
    return -1;
}

// Types into column 7 key by key, as an operator would, and Return commits the entry. Setting the
// model's data directly would pass by the screen's checks and questions.
void Simulation::Private::typeReading(QWidget *page, const char *grid, int row, qint64 value)
{
    auto *table = control<QTableView>(page, grid);
    table->setCurrentIndex(table->model()->index(row, 7));
    QTest::keyClicks(table, QString::number(value));
    QTest::keyClick(table, Qt::Key_Return);
    testsupport::processEvents();
}

// Finds an order in lists whose id column differs: in each row the last filled cell is taken as
// the id. Unlike rowOf it throws when nothing matches.
int Simulation::Private::orderRow(QWidget *page, const char *grid, const QString &id)
{
    const QAbstractItemModel *model = control<QTableView>(page, grid)->model();
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = model->columnCount() - 1; column > 0; --column) {
            const QString cell = model->index(row, column).data().toString().trimmed();
            if (cell.isEmpty())
                continue;
            if (cell == id)
                return row;
            // Only the rightmost filled cell counts. Searching further left could match another
            // column that happens to hold the same text.
            break;
        }
    }
    throw Failure(QStringLiteral("order %1 is not in the list %2").arg(id, QLatin1String(grid)));
}

void Simulation::Private::pickOrder(QWidget *page, const char *sheet, const char *grid,
                                    const QString &id)
{
    // The sheet must be showing before clickRow works out where in the grid to click.
    showIn(page, sheet);
    clickRow(page, grid, orderRow(page, grid, id));
}

// Makes a page current at every level of tab controls above it.
void Simulation::Private::showIn(QWidget *root, const char *name)
{
    testsupport::showIn(control<QWidget>(root, name));
}

// The id of the account's order that is still at 勘查, or an empty string if there is none; with
// several, the greatest. meterColumn goes into the SQL as it is, because the order tables name
// their meter column differently.
QString Simulation::Private::newOrder(const QString &table, const Meter &m,
                                      const QString &meterColumn)
{
    return scalar(checker(), u"select ifnull(max(传票ID),'') from %1 where 用户编号=%2 and "
                             "%3=%4 and 传票状态='勘查'"_qs
                                 .arg(table, quoted(m.customer), meterColumn, quoted(m.number)));
}

// Asks the database, since the screen's message alone does not prove that the order was archived.
bool Simulation::Private::archived(const QString &table, const QString &id)
{
    return scalar(checker(), u"select 传票状态 from %1 where 传票ID=%2"_qs.arg(table, quoted(id)))
           == u"已归档"_qs;
}

// An archive must wait exactly as long as an open plan bills the meter. With a plan, the order
// must be left unarchived and a message since the given index must name that plan; without one, it
// must have been archived.
void Simulation::Private::expectArchive(const Meter &m, bool done, qsizetype since)
{
    const PlanState *plan = holder(m.number);
    if (plan && done)
        throw Failure(QStringLiteral("the order of meter %1 was archived while plan %2 bills it")
                          .arg(m.number, plan->name));
    if (plan && !refused(since, billing::planHoldsMeterMessage(plan->name)))
        throw Failure(QStringLiteral("the archive of meter %1 waits without naming plan %2: %3")
                          .arg(m.number, plan->name, dialogs.lastMessage()));
    if (!plan && !done)
        throw Failure(QStringLiteral("the archive of meter %1 was refused: %2")
                          .arg(m.number, dialogs.lastMessage()));
}

// Whether exactly this text was shown from index since onwards. Take the message count before the
// action, or an earlier message with the same text would count. Despite the name it also serves
// for messages of success, as in correct().
bool Simulation::Private::refused(qsizetype since, const QString &text) const
{
    const QList<testsupport::ShownMessage> &shown = dialogs.messages();
    for (qsizetype i = since; i < shown.size(); ++i) {
        if (shown[i].text == text)
            return true;
    }
    return false;
}

// --- the months ---------------------------------------------------------------------

void Simulation::Private::step(const std::function<void()> &action)
{
    // The number of notes tells below whether the action did anything.
    const qsizetype before = steps.size();
    action();
    // Messages are checked even for an action that noted nothing, and while cutting still has the
    // value the action left.
    checkMessages();
    cutting = false;
    // The costly checks run only when the action wrote a note. An action that changes the books
    // without calling note() would go unchecked until a later step, which would then be blamed.
    if (steps.size() > before) {
        checkBooks();
        checkCharges();
        checkEveryTon();
    }
}

// Lets water flow through every meter in the model only. flow adds up all the water, while
// physical is what the register shows.
void Simulation::Private::useWater()
{
    for (Meter &m : meters) {
        qint64 used = 0;
        if (m.frozen || m.state == kClosed)
            used = 0;
        else if (m.state == kSuspended)
            used = random.chance(20) ? random.between(1, 3) : 0; // a valve that lets a little by
        else
            used = random.chance(10) ? 0 : random.between(1, 45);
        // The books cannot tell a register that went round more than once since the
        // account's reading, nor, archiving a surveyed sewage or swap order, since the
        // order's base: plans may have read it several times in between, and the archive
        // counts from the base to the account's reading round the register at most once.
        used = std::min(used, m.largest - 1 - model::advance(m.rolled, m.physical, m.largest));
        for (const WorkOrder &order : std::as_const(orders)) {
            if ((order.kind == WorkOrder::Kind::Sewage || order.kind == WorkOrder::Kind::Swap)
                && order.stage != u"勘查"_qs && !order.abandoned && order.meter == m.number)
                used = std::min(used, m.largest - 1
                                          - model::advance(order.counted, m.physical, m.largest));
        }
        // The caps above can reach 0 or less, and then the register stands still. With a largest
        // reading of 99, an account reading of 60 and a register at 95, the advance is 35 and at
        // most 98 - 35 = 63 more may flow.
        if (used <= 0)
            continue;
        // Counted in full before the register wraps: from 95, a use of 10 on a 99 register gives
        // 105 and so shows 6, but flow still grows by 10.
        m.flow += used;
        m.physical += used;
        if (m.physical > m.largest)
            m.physical -= m.largest;
        if (m.physical == 0) {
            // A register showing 0 reads as not read.
            m.physical = 1;
            m.flow += 1;
        }
    }
}

// Runs one case from set-up to the last posting. Returns an empty string when everything balanced,
// otherwise a report with the replay variables and the latest steps; it stops at the first
// failure.
QString Simulation::run()
{
    try {
        d->setUp();
        QDate month = d->clock.date();
        for (int k = 0; k < d->settings.months; ++k, month = month.addMonths(1)) {
            const QDateTime start(QDate(month.year(), month.month(), 20), QTime(8, 30));
            // Each month starts again from the 20th, whatever the clock reached in the month
            // before.
            d->setClock(start);
            d->skewClocks();
            d->step([&] { d->planMonth(month); });
            // Not wrapped in step(): it moves registers in the model and touches no table, so
            // there is nothing in the books to check yet.
            d->useWater();
            // The steps run from the 20th to about the 10th of the next month, so a
            // December plan is collected and corrected in January.
            for (int s = 0; s < d->settings.steps; ++s) {
                // Spreads the steps over 20 days with up to an hour of jitter: with 10 steps they
                // fall about two days apart. The product is 64-bit because 1,728,000 seconds times
                // more than 1242 steps would overflow an int.
                const QDateTime next = start.addSecs(qint64(s + 1) * 20 * 24 * 3600 / d->settings.steps
                                                     + d->random.between(0, 3600));
                // Called while the clock still stands in the old year; setClock below moves it
                // over and makes the new journal.
                if (next.date().year() != d->clock.date().year() && d->settings.kinds.clockSkew)
                    d->yearEnd(d->clock.date().year());
                d->setClock(next);
                d->step([&] { d->randomStep(); });
            }
            // Every plan still waiting must be made before the closing list is drawn up, or it
            // would miss this month's closing. createPending has to shorten the queue or throw,
            // otherwise this does not end.
            while (!d->pendingPlans.isEmpty())
                d->step([&] { d->createPending(); });
            // Inserting each name at a random place shuffles the closing order. Names are kept
            // instead of pointers because closeMonth can delete a plan and make another.
            QStringList closing;
            for (const PlanState *plan : d->openPlans())
                closing.insert(d->random.between(0, int(closing.size())), plan->name);
            for (const QString &name : std::as_const(closing))
                d->closeMonth(*d->planNamed(name));
            // Its own clock moves add at most 12 + 5 × 36 = 192 hours, eight days, to the twenty
            // the steps took; much more would run past the next month's start on the 20th.
            d->betweenPlans();
        }
        // After the last plan: what is still open is collected and posted.
        for (int s = 0; s < 6; ++s) {
            // Six rounds an hour apart, the two cashiers taking turns, so each collects and posts
            // three times.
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
            // The list of days is read in full before any posting, so posting one day does not
            // disturb the loop. Each row comes back as date and cashier joined by a bar.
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
            // Counted from the receipts themselves, so a posting that reported success but left a
            // receipt behind is still found.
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
        // Counts the notes by kind for the log: the third word of each line, cut at a colon so
        // that the kind is counted the same with or without one. Indented lines are details and
        // are skipped.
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
        // The messages of the step that failed, for the report.
        const QList<testsupport::ShownMessage> &messages = d->dialogs.messages();
        // Only messages not yet taken in by earlier checks are added, indented like details and
        // cut to 200 characters, so the report ends with what the failing step showed.
        for (qsizetype i = d->seenMessages; i < messages.size(); ++i)
            d->steps << QStringLiteral("      message: ") + messages[i].text.left(200);
        // At most the last 60 lines are printed, with the full count beside them; a shorter run is
        // shown whole.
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
