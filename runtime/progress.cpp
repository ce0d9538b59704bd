#include "runtime/progress.h"

#include "runtime/formhelpers.h"

#include <QApplication>
#include <QProgressDialog>
#include <QSet>

namespace progress {

namespace {

QSet<QString> &runningWork()
{
    static QSet<QString> keys;
    return keys;
}

QString doneText(const QString &what, int done, int total, const QString &unit)
{
    return QStringLiteral("%1……已完成%2/%3%4").arg(what).arg(done).arg(total).arg(unit);
}

} // namespace

Work::Work(const QString &key, const QString &what, int total, const QString &unit)
    : m_key(key)
    , m_unit(unit)
    , m_total(total)
{
    if (runningWork().contains(key)) {
        showTip(busyMessage(what));
        return;
    }
    runningWork().insert(key);
    m_started = true;
    // Without a screen (a batch program) the work runs all the same.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    m_dialog = new QProgressDialog(doneText(what, 0, total, unit), QString(), 0,
                                   qMax(total, 1), QApplication::activeWindow());
    m_dialog->setObjectName(QStringLiteral("ProgressDlg"));
    m_dialog->setWindowTitle(QStringLiteral("请稍候"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setCancelButton(nullptr);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setProperty("what", what);
    m_dialog->show();
    QCoreApplication::processEvents();
}

Work::~Work()
{
    if (!m_started)
        return;
    delete m_dialog;
    runningWork().remove(m_key);
}

void Work::advance(int done, int total)
{
    if (total >= 0)
        m_total = total;
    if (!m_dialog)
        return;
    m_dialog->setMaximum(qMax(m_total, 1));
    m_dialog->setLabelText(
        doneText(m_dialog->property("what").toString(), done, m_total, m_unit));
    m_dialog->setValue(qMin(done, qMax(m_total, 1)));
    QCoreApplication::processEvents();
}

bool busy()
{
    return !runningWork().isEmpty();
}

QString busyMessage(const QString &what)
{
    return what + QStringLiteral("正在进行中，请等它完成后再试！");
}

} // namespace progress
