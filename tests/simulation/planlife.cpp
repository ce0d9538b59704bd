// The plans' whole life and what changes under them: several plans open at once, a
// plan deleted and made again, customers moved to other groups and their tariff
// attributes changed, the prices changed, a master meter closed, the loss of a group
// adjusted and customers put on the books in one step, all while plans are open.

#include "tests/simulation/simulationprivate.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <algorithm>

namespace simulation {

using testsupport::rows;
using testsupport::scalar;

// --- the month's plans ----------------------------------------------------------------

// The groups go into one plan, or into several plans of different spans (each plan
// ends this month and starts one, two or three months back, so the names differ),
// made one by one as the month goes on.
void Simulation::Private::planMonth(const QDate &month)
{
    QStringList left = groups;
    for (qsizetype i = left.size() - 1; i > 0; --i)
        left.swapItemsAt(i, random.between(0, int(i)));
    const int count =
        settings.kinds.severalPlans ? random.between(1, std::min<int>(3, int(left.size()))) : 1;
    for (int k = 0; k < count; ++k) {
        PendingPlan pending;
        pending.endMonth = month.month();
        pending.startMonth = (month.month() - k + 11) % 12 + 1;
        const qsizetype take = k + 1 == count ? left.size() : random.between(1, int(left.size()) - (count - k - 1));
        pending.groups = left.mid(0, take);
        left = left.mid(take);
        pendingPlans << pending;
    }
    createPending();
}

void Simulation::Private::createPending()
{
    if (pendingPlans.isEmpty())
        return;
    PendingPlan pending = pendingPlans.takeFirst();
    // A group whose master meter was closed meanwhile is no longer offered.
    pending.groups.removeIf([this](const QString &group) { return !groups.contains(group); });
    if (pending.groups.isEmpty())
        return;
    // Named by the workstation's year: a plan made in January for months of the year
    // before is named as ending in January's year.
    const QString name =
        billing::planName(clock.date().year(), pending.startMonth, pending.endMonth);
    const bool race = settings.kinds.sameNameRace && random.chance(15);
    if (!createPlan(name, pending.startMonth, pending.endMonth, pending.groups,
                    race ? 0 : cutAt(3), race))
        createPlan(name, pending.startMonth, pending.endMonth, pending.groups);
}

// --- deletion -------------------------------------------------------------------------

// 删除抄表计划: allowed only while none of the plan's bills has been made out (open,
// collected or paid from the balance): a plan whose bills were collected holds water
// that was billed, and making it again would bill it twice. A deleted plan is made again
// later in the month.
void Simulation::Private::deletePlan(PlanState *target)
{
    QList<PlanState *> candidates;
    for (PlanState *plan : openPlans()) {
        bool billed = false, open = false;
        for (const model::Bill &bill : std::as_const(plan->bills)) {
            billed |= bill.paid == u"未收"_qs || bill.paid == u"已收"_qs;
            open |= !bill.open.isEmpty();
        }
        if (!billed || open || settings.kinds.deleteCollectedPlan)
            candidates << plan;
    }
    if (target)
        candidates = candidates.contains(target) ? QList<PlanState *>{target} : QList<PlanState *>();
    if (candidates.isEmpty())
        return;
    PlanState &plan = *random.pick(candidates);
    bool billed = false;
    for (const model::Bill &bill : std::as_const(plan.bills))
        billed |= bill.paid == u"未收"_qs || bill.paid == u"已收"_qs;
    QPointer<QWidget> page = open(u"csgl/readplan.so"_qs);
    showIn(page, "Sheet_B");
    const int row = rowOf(page, "SGrid_A", plan.name, 1);
    if (row < 0)
        throw Failure(QStringLiteral("plan %1 is not listed for deletion").arg(plan.name));
    clickRow(page, "SGrid_A", row);
    click(page, "Bt_BA");
    close(page);
    const bool deleted = !planNames().contains(plan.name);
    note(QStringLiteral("抄表计划: delete %1%2: %3")
             .arg(plan.name, billed ? u" (billed)"_qs : QString(), dialogs.lastMessage().left(60)));
    if (deleted == billed)
        throw Failure(QStringLiteral("plan %1 was %2 though %3 of its bills had been made out")
                          .arg(plan.name, deleted ? u"deleted"_qs : u"kept"_qs,
                               billed ? u"some"_qs : u"none"_qs));
    if (!deleted)
        return;
    PendingPlan again;
    again.groups = plan.groups;
    again.endMonth = plan.name.mid(13, 2).toInt();
    again.startMonth = plan.name.mid(5, 2).toInt();
    pendingPlans.prepend(again);
    const QString name = plan.name;
    plans.removeIf([&](const PlanState &p) { return p.name == name; });
}

// Every bill of the plan collected at the counter, then the plan deleted: refused, since
// the water it billed was paid for.
void Simulation::Private::deleteCollected(const QString &name)
{
    QStringList customers;
    for (const model::Bill &bill : std::as_const(planNamed(name)->bills)) {
        if (bill.open == u"未收"_qs && !customers.contains(bill.customer))
            customers << bill.customer;
    }
    for (const QString &customer : std::as_const(customers))
        step([&] { collect(kCashierA, customer); });
    step([&] { deletePlan(planNamed(name)); });
}

// --- customers ------------------------------------------------------------------------

// 客户修改 of one meter: its tariff attributes, and sometimes its group; a plan that
// bills it keeps its copy, the next plan of its group takes the new values.
void Simulation::Private::changeCustomer()
{
    const bool regroup = settings.kinds.regroup && groups.size() > 1 && random.chance(50);
    Meter *picked = pickMeter([&](const Meter &m) {
        return !regroup || settings.kinds.regroupHeld || !holder(m.number);
    });
    if (!picked)
        return;
    Meter &m = *picked;
    QPointer<QWidget> page = open(u"xtsz/custedit.so"_qs);
    control<QComboBox>(page, "CmbBox_AA")->setEditText(u"用户编号"_qs);
    control(page, "Edit_AA")->setText(m.customer);
    click(page, "But_AA");
    const int row = rowOf(page, "SGrid_A", m.number, 1);
    if (row < 0)
        throw Failure(QStringLiteral("客户修改 does not find meter %1").arg(m.number));
    clickRow(page, "SGrid_A", row);
    QString group = m.group;
    if (regroup) {
        QStringList others = groups;
        others.removeAll(m.group);
        group = random.pick(others);
    }
    const QString category = random.pick(tariff.categories.keys());
    const QString mode = randomMode();
    const int base = mode == QStringView(model::kModeVolume) ? 0 : random.between(1, 10);
    control<QComboBox>(page, "CmbBox_BJ")->setEditText(group);
    control<QComboBox>(page, "CmbBox_BH")->setEditText(category);
    control(page, "Edit_BI")->setText(QString::number(base));
    control<QComboBox>(page, "CmbBox_BK")->setEditText(mode);
    const qsizetype shown = dialogs.messages().size();
    click(page, "Bt_BA");
    close(page);
    note(QStringLiteral("客户修改 %1: %2 %3 %4 base %5")
             .arg(m.number, group, category, mode)
             .arg(base));
    if (!refused(shown, u"客户信息数据已经成功修改，下次抄表时按照新信息计算!"_qs))
        throw Failure(QStringLiteral("客户修改 of %1 was refused: %2").arg(m.number, dialogs.lastMessage()));
    m.group = group;
    m.category = category;
    m.mode = mode;
    m.baseVolume = base;
}

QString Simulation::Private::randomMode()
{
    static const QStringList modes = {QString::fromUtf16(model::kModeVolume),
                                      QString::fromUtf16(model::kModeBaseAndVolume),
                                      QString::fromUtf16(model::kModeBase)};
    return random.chance(50) ? modes.first() : random.pick(modes);
}

// 客户修改's batch change of a group: category, base volume and charge mode for the
// meters marked (all of the group's but those the clerk unmarks).
void Simulation::Private::changeGroup()
{
    const QString group = random.pick(groups);
    QPointer<QWidget> page = open(u"xtsz/custedit.so"_qs);
    showIn(page, "Sheet_C");
    control<QComboBox>(page, "CmbBox_CA")->setEditText(group);
    click(page, "Bt_CA");
    auto *grid = control<QTableView>(page, "SGrid_C");
    QStringList marked;
    for (int row = 1; row < grid->model()->rowCount(); ++row) {
        const QString meter = grid->model()->index(row, 1).data().toString().trimmed();
        if (meter.isEmpty())
            continue;
        if (random.chance(30))
            clickRow(page, "SGrid_C", row);
        else
            marked << meter;
    }
    const QString category = random.pick(tariff.categories.keys());
    const QString mode = randomMode();
    const int base = mode == QStringView(model::kModeVolume) ? 0 : random.between(1, 10);
    control<QComboBox>(page, "CmbBox_CB")->setEditText(mode);
    control(page, "Edit_CA")->setText(QString::number(base));
    control<QComboBox>(page, "CmbBox_CC")->setEditText(category);
    if (marked.isEmpty()) {
        close(page);
        return;
    }
    click(page, "Bt_CB");
    close(page);
    note(QStringLiteral("客户修改 %1 batch: %2 to %3 %4 base %5")
             .arg(group, marked.join(u','), category, mode)
             .arg(base));
    for (Meter &m : meters) {
        if (marked.contains(m.number)) {
            m.category = category;
            m.mode = mode;
            m.baseVolume = base;
        }
    }
}

// 总表分割: some customers of a group, every meter of theirs, move to another group.
void Simulation::Private::splitGroup()
{
    if (groups.size() < 2)
        return;
    const QString source = random.pick(groups);
    QStringList targets = groups;
    targets.removeAll(source);
    const QString target = random.pick(targets);
    QStringList customers;
    for (const Meter &m : std::as_const(meters)) {
        if (m.group == source && !customers.contains(m.customer) && random.chance(40)
            && (settings.kinds.regroupHeld || !holder(m.number)))
            customers << m.customer;
    }
    moveCustomers(source, target, customers);
}

void Simulation::Private::moveCustomers(const QString &source, const QString &target,
                                        const QStringList &customers)
{
    if (customers.isEmpty())
        return;
    QPointer<QWidget> page = open(u"zbgl/mastersplit.so"_qs);
    control<QComboBox>(page, "CmbBox_AA")->setEditText(source);
    testsupport::processEvents();
    auto *grid = control<QTableView>(page, "SGrid_A");
    for (const QString &customer : customers) {
        const int row = rowOf(page, "SGrid_A", customer, 1);
        if (row < 0)
            throw Failure(QStringLiteral("总表分割 does not list customer %1 in %2").arg(customer, source));
        grid->setCurrentIndex(grid->model()->index(row, 1));
        click(page, "bsSkinButton1");
    }
    control<QComboBox>(page, "CmbBox_AB")->setEditText(target);
    click(page, "bsSkinButton3");
    close(page);
    note(QStringLiteral("总表分割 %1 to %2: %3").arg(source, target, customers.join(u',')));
    for (Meter &m : meters) {
        if (customers.contains(m.customer))
            m.group = target;
    }
}

// 总表销户 of a group emptied first (its customers moved elsewhere), between plans.
void Simulation::Private::closeMaster()
{
    if (groups.size() < 3 || !openPlans().isEmpty() || !pendingPlans.isEmpty())
        return;
    const QString group = random.pick(groups);
    QStringList others = groups;
    others.removeAll(group);
    QStringList customers;
    for (const Meter &m : std::as_const(meters)) {
        if (m.group == group && !customers.contains(m.customer))
            customers << m.customer;
    }
    moveCustomers(group, random.pick(others), customers);
    QPointer<QWidget> page = open(u"zbgl/masterclose.so"_qs);
    const int row = rowOf(page, "SGrid_A", masters.value(group), 2);
    if (row < 0)
        throw Failure(QStringLiteral("总表销户 does not list master meter %1").arg(masters.value(group)));
    clickRow(page, "SGrid_A", row);
    const qsizetype shown = dialogs.messages().size();
    click(page, "Bt_BA");
    close(page);
    note(QStringLiteral("总表销户 %1 (%2)").arg(group, masters.value(group)));
    if (!refused(shown, u"总表销户成功！"_qs))
        throw Failure(QStringLiteral("总表销户 of %1 was refused: %2").arg(group, dialogs.lastMessage()));
    groups.removeAll(group);
    masters.remove(group);
}

// 简化新装: a new customer with a meter from stock, on the books in one step.
void Simulation::Private::quickInstall()
{
    if (stock.isEmpty())
        return;
    const auto [fitted, first] = stock.takeFirst();
    QPointer<QWidget> page = open(u"xtsz/quickhookup.so"_qs);
    Meter m;
    m.customer = control(page, "Edit_AB")->text().trimmed();
    m.number = fitted;
    m.group = random.pick(groups);
    m.largest = 99999;
    m.physical = m.rolled = first;
    m.category = random.pick(tariff.categories.keys());
    m.model = u"LXS-15"_qs;
    m.mode = randomMode();
    m.baseVolume = m.mode == QStringView(model::kModeVolume) ? 0 : random.between(1, 6);
    const int opening = int(money(control(page, "Edit_CAD")->text()).units() / 10000);
    const int material = random.between(0, 60), other = random.between(0, 20);
    const int advance = opening + material + other + random.between(0, 200);
    const auto set = [&](const char *name, const QString &text) {
        if (auto *box = page->findChild<QComboBox *>(QLatin1String(name)))
            box->setEditText(text);
        else
            control(page, name)->setText(text);
        testsupport::processEvents();
    };
    set("Edit_AC", u"简户"_qs + m.customer);
    set("Edit_AD", u"简户"_qs);
    set("Edit_AE", u"13900000000"_qs);
    set("Edit_AF", m.group + u"2栋"_qs);
    set("Edit_AG", u"DQ"_qs + m.customer);
    set("CmbBox_AA", m.category);
    set("CmbBox_AB", m.mode);
    set("CmbBox_BAA", m.group);
    set("CmbBox_BAB", u"LXS-15"_qs);
    set("Edit_BAE", QString::number(m.baseVolume));
    set("CmbBox_BAC", u"同意"_qs);
    set("CmbBox_BAD", kCashierA);
    set("Edit_CAE", QString::number(material));
    set("Edit_CAF", QString::number(other));
    set("Edit_CAG", QString::number(advance));
    set("CmbBox_CAA", kCashierA);
    set("CmbBox_DAA", fitted);
    set("CmbBox_DAB", kCashierA);
    set("CmbBox_EAA", kCashierA);
    const qsizetype shown = dialogs.messages().size();
    click(page, "Bt_AAA");
    close(page);
    note(QStringLiteral("简化新装 %1 %2 in %3 from %4, %5 %6 base %7, advance %8 less fees %9")
             .arg(m.customer, fitted, m.group)
             .arg(first)
             .arg(m.category, m.mode)
             .arg(m.baseVolume)
             .arg(advance)
             .arg(opening + material + other));
    if (!refused(shown, u"客户信息已经成功保存！"_qs))
        throw Failure(QStringLiteral("简化新装 of %1 was refused: %2").arg(m.customer, dialogs.lastMessage()));
    m.opened = Decimal::fromInt(advance - opening - material - other);
    m.balance = m.opened;
    meters << m;
}

// --- the tariff -----------------------------------------------------------------------

namespace {

Decimal changed(Decimal price, Random &random)
{
    const Decimal step = Decimal::fromUnits(Decimal::Units(random.between(-30, 40)) * 100);
    const Decimal result = price + step;
    return result > Decimal::fromUnits(1000) ? result : price + Decimal::fromUnits(500);
}

} // namespace

// 用水性质 or 容量水费 changed while plans are open: a plan keeps the price it copied, the
// water-resource fee and the capacity charge are read at each reading.
void Simulation::Private::changePrice()
{
    if (random.chance(50)) {
        const QString category = random.pick(tariff.categories.keys());
        model::Rates &rates = tariff.categories[category];
        rates.price = changed(rates.price, random);
        rates.resource = changed(rates.resource, random);
        QPointer<QWidget> page = open(u"xtsz/usetype.so"_qs);
        showIn(page, "Sheet_B");
        const int row = rowOf(page, "SGrid_B", category, 1);
        if (row < 0)
            throw Failure(QStringLiteral("用水性质 does not list %1").arg(category));
        clickRow(page, "SGrid_B", row);
        control(page, "Edit_BB")->setText(rates.price.toString(2));
        control(page, "Edit_BD")->setText(rates.resource.toString(2));
        click(page, "Bt_BB");
        close(page);
        note(QStringLiteral("用水性质 %1: 水费单价 %2, 水资源费 %3")
                 .arg(category, rates.price.toString(2), rates.resource.toString(2)));
    } else {
        const QString key = random.pick(tariff.capacity.keys());
        Decimal &fee = tariff.capacity[key];
        fee = changed(fee, random);
        QPointer<QWidget> page = open(u"xtsz/capacityfee.so"_qs);
        showIn(page, "Sheet_B");
        auto *grid = control<QTableView>(page, "SGrid_B");
        int row = -1;
        for (int r = 1; r < grid->model()->rowCount(); ++r) {
            if (grid->model()->index(r, 1).data().toString().trimmed() == key.section(u'|', 0, 0)
                && grid->model()->index(r, 2).data().toString().trimmed() == key.section(u'|', 1))
                row = r;
        }
        if (row < 0)
            throw Failure(QStringLiteral("容量水费 does not list %1").arg(key));
        clickRow(page, "SGrid_B", row);
        control(page, "Edit_BA")->setText(fee.toString(2));
        click(page, "Bt_BB");
        close(page);
        note(QStringLiteral("容量水费 %1: %2").arg(key, fee.toString(2)));
    }
}

// 核加水损 of a group of an open plan: the keeper's figures change, no customer's.
void Simulation::Private::adjustLoss()
{
    const QList<PlanState *> unsubmitted = openPlans();
    if (unsubmitted.isEmpty())
        return;
    const PlanState &plan = *random.pick(unsubmitted);
    QPointer<QWidget> page = open(u"cwgl/masterrevenue.so"_qs);
    control<QComboBox>(page, "CmbBox_A")->setCurrentText(plan.name);
    click(page, "Bt_A");
    auto *grid = control<QTableView>(page, "SGrid_A");
    const int rowCount = grid->model()->rowCount();
    if (rowCount < 2 || grid->model()->index(1, 1).data().toString().trimmed().isEmpty()) {
        close(page);
        return;
    }
    click(page, "Bt_D");
    const int row = random.between(1, rowCount - 1);
    clickRow(page, "SGrid_A", row);
    const QString adjustment = QString::number(random.between(-3, 5));
    control(page, "Edit_C")->setText(adjustment);
    click(page, "Bt_E");
    close(page);
    note(QStringLiteral("核加水损 %1 row %2: %3").arg(plan.name).arg(row).arg(adjustment));
}

// One of the plan-life steps switched on.
void Simulation::Private::planLife()
{
    QList<std::function<void()>> kinds;
    if (!pendingPlans.isEmpty())
        kinds << [this] { createPending(); } << [this] { createPending(); };
    if (settings.kinds.planDeletion)
        kinds << [this] { deletePlan(); };
    if (settings.kinds.customerChanges)
        kinds << [this] { changeCustomer(); } << [this] { changeGroup(); };
    if (settings.kinds.regroup)
        kinds << [this] { splitGroup(); };
    if (settings.kinds.quickInstallation)
        kinds << [this] { quickInstall(); };
    if (settings.kinds.priceChanges)
        kinds << [this] { changePrice(); };
    if (settings.kinds.lossAdjustment)
        kinds << [this] { adjustLoss(); };
    if (settings.kinds.masterClosure)
        kinds << [this] { closeMaster(); };
    if (!kinds.isEmpty())
        kinds.at(random.between(0, int(kinds.size()) - 1))();
}

} // namespace simulation
