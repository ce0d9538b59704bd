// Clocks and faults: the server's clock ahead of or behind the workstation's, across the
// midnight of 31 December too, and the simulation's own session cut in the middle of a
// plan's creation, settlement and submission, the step then tried again; and another
// workstation making the same plan at the same moment.

#include "tests/simulation/simulationprivate.h"

#include "runtime/billing/plantables.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

namespace simulation {

using testsupport::rows;
using testsupport::scalar;

namespace {

// What every box of a lost connection says: nothing was saved or, when the cut fell on
// the commit, that whether it was saved cannot be told (the books then say which).
const QString kNothingSaved = QStringLiteral("本次操作没有保存任何内容");
const QString kSavedInDoubt = QStringLiteral("无法确认本次操作是否已经保存");

} // namespace

bool Simulation::Private::expectedFailure(const QString &text) const
{
    return cutting && (text.contains(kNothingSaved) || text.contains(kSavedInDoubt));
}

// A new skew of the server's clock for the month: seconds to minutes, ahead or behind.
void Simulation::Private::skewClocks()
{
    if (!settings.kinds.clockSkew)
        return;
    skew = random.between(3, 300) * (random.chance(50) ? 1 : -1);
    setClock(clock);
    note(QStringLiteral("服务器时钟: %1 s %2 the workstation's")
             .arg(std::abs(skew))
             .arg(skew > 0 ? u"ahead of"_qs : u"behind"_qs));
}

// The last seconds of the year: a cashier collects with the server already in the new
// year, and the first seconds of the next with the server still in the old one. Each
// receipt must be posted on the day its cashier took it.
void Simulation::Private::yearEnd(int year)
{
    const int kept = skew;
    const auto collectOne = [this] {
        QStringList owing;
        for (const PlanState &plan : std::as_const(plans)) {
            for (const model::Bill &bill : plan.bills) {
                if (bill.open == u"未收"_qs && !owing.contains(bill.customer))
                    owing << bill.customer;
            }
        }
        if (!owing.isEmpty())
            step([&] { collect(random.chance(50) ? kCashierA : kCashierB, random.pick(owing)); });
    };
    skew = random.between(30, 120);
    setClock(QDateTime(QDate(year, 12, 31), QTime(23, 59, random.between(30, 55))));
    collectOne();
    skew = -random.between(30, 120);
    setClock(QDateTime(QDate(year + 1, 1, 1), QTime(0, 0, random.between(5, 30))));
    collectOne();
    skew = kept;
}

// The session of the simulation's workstation taken up again after a cut: the first
// statement finds it lost, the next connects anew, and the clocks are set again.
void Simulation::Private::reviveSession()
{
    const QByteArray probe("do 0");
    if (!conn().execute(probe.constData(), static_cast<unsigned long>(probe.size()), nullptr,
                        nullptr))
        conn().execute(probe.constData(), static_cast<unsigned long>(probe.size()), nullptr,
                       nullptr);
    setClock(clock);
}

void Simulation::Private::press(QWidget *page, const char *button, int cutAt,
                                const std::function<void()> &meanwhile)
{
    QPushButton *pressed = control<QPushButton>(page, button);
    const int at = meanwhile ? 2 : cutAt;
    if (at == 0) {
        click(page, button);
        return;
    }
    // The program lets events through while long work goes on (its progress dialog is
    // painted between the parts of a batch); the at-th time, the session is killed from
    // the checker's connection, or another workstation acts.
    const QString session = meanwhile ? QString() : scalar(conn(), u"select connection_id()"_qs);
    int seen = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++seen < at)
            return;
        timer.stop();
        if (meanwhile) {
            meanwhile();
        } else {
            testsupport::exec(checker(), u"KILL "_qs + session);
            note(QStringLiteral("连接中断: the session is cut at the %1th wait").arg(at));
        }
    });
    cutting = !meanwhile;
    timer.start();
    pressed->click();
    timer.stop();
    testsupport::processEvents();
    if (!meanwhile)
        reviveSession();
}

// Another workstation makes the same plan while this one's creation is under way: it is
// told that the plan exists, never asked to clear away this one's tables.
void Simulation::Private::racePlan(const QString &name, int startMonth, int endMonth,
                                   const QStringList &planGroups)
{
    // The other workstation is a program of its own: the work running in this one does
    // not keep it from starting.
    QCoreApplication *application = QCoreApplication::instance();
    const QVariant running = application->property("waterRunningWork");
    application->setProperty("waterRunningWork", QVariant());
    QPointer<QWidget> page = open(u"csgl/readplan.so"_qs, *secondWorkstation, kCashierB);
    const auto month = [](int m) { return u"%1"_qs.arg(m, 2, 10, QLatin1Char('0')); };
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(month(startMonth));
    control<QComboBox>(page, "CmbBox_AB")->setCurrentText(month(endMonth));
    chooseGroups(page, planGroups);
    const qsizetype shown = dialogs.messages().size();
    control<QPushButton>(page, "Bt_AD")->click();
    close(page);
    application->setProperty("waterRunningWork", running);
    note(QStringLiteral("另一工作站: makes %1 at the same moment: %2")
             .arg(name, dialogs.lastMessage().left(60)));
    if (!refused(shown, billing::planExistsMessage()))
        throw Failure(QStringLiteral("a second creation of plan %1 at the same moment was told: %2")
                          .arg(name, dialogs.lastMessage()));
}

} // namespace simulation
