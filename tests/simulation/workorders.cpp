// The work orders: sewage adjustment, suspension, resumption, closure, meter swap and
// installation, driven through their stages and followed in the simulation's own books.

#include "tests/simulation/simulationprivate.h"

#include "runtime/U_subsoft.h"
#include "runtime/dateentry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace simulation {

using testsupport::rows;
using testsupport::scalar;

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
        return m.state == kNormal && !m.frozen && m.physical >= m.rolled
               && m.physical + 30 <= m.largest;
    });
    if (!picked)
        return;
    Meter &m = *picked;
    const qint64 base = m.rolled;
    const qint64 start = base + random.between(0, int(m.physical - base));
    const int discharge = random.between(5, 30);
    m.physical += discharge;
    m.flow += discharge;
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
// site at reading and the charge paid in whole yuan; true when archived. A suspension's
// or closure's charge (charged) is the water from the account's reading to the
// reading on site at the category's price.
bool Simulation::Private::meterService(const QString &library, const QString &table,
                                       const QString &title, Meter &m, qint64 reading,
                                       bool charged)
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
    if (charged) {
        const Decimal expected =
            model::serviceCharge(m.rolled, reading, tariff.categories.value(m.category).price);
        if (money(amount->text()) != expected || amount->text().trimmed().isEmpty())
            throw Failure(QStringLiteral("%1 of %2 from reading %3 to %4 charges %5, the tariff "
                                         "gives %6")
                              .arg(title, m.number)
                              .arg(m.rolled)
                              .arg(reading)
                              .arg(amount->text(), expected.toString()));
    }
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

// The account leaves the plans: the order charges the water from the account's reading
// to the reading on site, which the account then carries. Only a meter no plan bills is
// taken (a plan would bill the same water).
void Simulation::Private::suspend()
{
    Meter *picked = pickMeter([this](const Meter &m) {
        return m.state == kNormal && !m.frozen && m.physical >= m.rolled && !holder(m.number);
    });
    if (!picked)
        return;
    Meter &m = *picked;
    const qint64 reading = m.physical;
    if (meterService(u"ywgl/suspendmgr.so"_qs, u"F_暂停营业"_qs, u"用户暂停"_qs, m, reading, true)) {
        m.feeVolume += reading - m.rolled;
        m.rolled = reading;
        m.state = kSuspended;
    }
}

// Back in the plans from the reading found on site: what the register recorded while
// the account was out of service is charged by nobody.
void Simulation::Private::resume()
{
    Meter *picked = pickMeter([](const Meter &m) { return m.state == kSuspended; });
    if (!picked)
        return;
    Meter &m = *picked;
    if (meterService(u"ywgl/resumesvc.so"_qs, u"F_暂停恢复"_qs, u"暂停恢复"_qs, m, m.physical,
                     false)) {
        m.outOfService += model::advance(m.rolled, m.physical, m.largest);
        m.state = kNormal;
        m.rolled = m.physical;
    }
}

// Closed for good, the water up to the reading on site charged by the order: never
// billed again; its open bills and balance stay.
void Simulation::Private::closeAccount()
{
    Meter *picked = pickMeter([this](const Meter &m) {
        return m.state != kClosed && !m.frozen && m.physical >= m.rolled && !holder(m.number);
    });
    if (!picked)
        return;
    Meter &m = *picked;
    const qint64 reading = m.physical;
    if (meterService(u"ywgl/closuremgr.so"_qs, u"F_销户营业"_qs, u"用户销户"_qs, m, reading, true)) {
        m.feeVolume += reading - m.rolled;
        m.rolled = reading;
        m.state = kClosed;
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
        return m.state == kNormal && !m.frozen && m.physical >= m.rolled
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
    // The broken register stands from the survey on.
    m.frozen = true;
    pickOrder(page, "Sheet_CA", "SGrid_C", id);
    // The water since the account's reading becomes the extra volume of its next bill.
    if (control(page, "Edit_CAD")->text().trimmed() != QString::number(m.physical - m.rolled))
        throw Failure(QStringLiteral("故障换表 of %1 from reading %2 to %3 counts %4 t used")
                          .arg(m.number)
                          .arg(m.rolled)
                          .arg(m.physical)
                          .arg(control(page, "Edit_CAD")->text()));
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
    fitMeter(m, fitted, first);
}

// The account goes on under the new meter from its first reading; the balance follows.
void Simulation::Private::fitMeter(Meter &m, const QString &fitted, qint64 first)
{
    m.former.append({m.number, m.largest});
    m.number = fitted;
    m.largest = 99999;
    m.model = u"LXS-15"_qs;
    m.physical = m.rolled = first;
    m.frozen = false;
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
    if (!found || found->state != kNormal || holder(order.meter))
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
        fitMeter(m, order.fitted, order.first);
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
    const QString group = random.pick(groups);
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
    m.category = u"居民"_qs;
    m.model = u"LXS-15"_qs;
    m.mode = QString::fromUtf16(model::kModeVolume);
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
    m.balance = m.opened;
    meters << m;
}

// A work order of a kind switched on, at whatever moment the step comes.
void Simulation::Private::workOrder()
{
    QList<std::function<void()>> kinds;
    if (openPlans().isEmpty() || settings.kinds.sewageInPlan)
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

} // namespace simulation
