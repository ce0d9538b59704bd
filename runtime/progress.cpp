#include "runtime/progress.h"

#include "runtime/formhelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QStringList>
#include <QTabWidget>
#include <QThread>

#include <chrono>
#include <exception>
#include <future>
#include <thread>

namespace progress {

namespace {

// The keys of the work running in the whole program. Every module carries its own
// copy of this unit, so the list lives on the application object that they share.
constexpr char kRunningProperty[] = "waterRunningWork";

QStringList runningWork()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app ? app->property(kRunningProperty).toStringList() : QStringList();
}

void setRunningWork(const QStringList &keys)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(kRunningProperty, keys);
}

thread_local Work *t_current = nullptr;

// How long a statement of long work, and a statement on its own, may take before its
// dialog shows, and how many rows a list may have before filling it shows figures.
constexpr std::chrono::milliseconds kQuietWait{300};
constexpr std::chrono::milliseconds kQuietServerWait{500};
constexpr int kQuietRows = 20000;

bool onWindowThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return qobject_cast<const QApplication *>(app) && QThread::currentThread() == app->thread();
}

// The dialog stays until the work ends: closed early (Esc, the title bar), it would
// let clicks reach the connection the work is still using.
class WorkDialog : public QProgressDialog
{
public:
    using QProgressDialog::QProgressDialog;
    bool finished = false;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            event->accept();
        else
            QProgressDialog::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (finished)
            QProgressDialog::closeEvent(event);
        else
            event->ignore();
    }
};

} // namespace

Work::Work(const QString &key, const QString &what, int total, const QString &unit)
    : m_key(key)
    , m_what(what)
    , m_unit(unit)
    , m_total(total)
    , m_quietWait(kQuietWait)
{
    QStringList running = runningWork();
    if (running.contains(key)) {
        showTip(busyMessage(what));
        return;
    }
    running << key;
    setRunningWork(running);
    m_started = true;
    m_registered = true;
    m_outer = t_current;
    t_current = this;
    if (total > 0 || !unit.isEmpty())
        advance(0, total);
}

Work::Work(const QString &key, const QString &what)
    : Work(key, what, 0, QString())
{
}

Work::Work(const QString &what, std::chrono::milliseconds quietWait)
    : m_what(what)
    , m_started(true)
    , m_quietWait(quietWait)
{
    m_outer = t_current;
    t_current = this;
}

bool Work::ensureDialog()
{
    if (m_dialog) {
        // Closed for a message meanwhile: the work goes on, and says so again.
        if (!m_dialog->isVisible())
            m_dialog->show();
        return true;
    }
    // Without a screen (a batch program) the work runs all the same.
    if (!m_started || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    auto *dialog = new WorkDialog(QString(), QString(), 0, 1, QApplication::activeWindow());
    m_dialog = dialog;
    dialog->setObjectName(QStringLiteral("ProgressDlg"));
    dialog->setWindowTitle(QStringLiteral("请稍候"));
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowCloseButtonHint);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setCancelButton(nullptr);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setProperty("what", m_what);
    dialog->setLabelText(m_what + QStringLiteral("……请稍候"));
    dialog->setRange(0, 0);
    dialog->show();
    return true;
}

Work::~Work()
{
    if (!m_started)
        return;
    if (m_dialog) {
        static_cast<WorkDialog *>(m_dialog)->finished = true;
        delete m_dialog;
    }
    t_current = m_outer;
    if (!m_registered)
        return;
    QStringList running = runningWork();
    running.removeOne(m_key);
    setRunningWork(running);
}

Work *Work::current()
{
    return t_current;
}

void Work::showText(const QString &text, int done, int total)
{
    if (!ensureDialog())
        return;
    // A total of 0 shows the busy bar.
    m_dialog->setMaximum(qMax(total, 0));
    m_dialog->setLabelText(text);
    m_dialog->setValue(total > 0 ? qMin(done, total) : 0);
    QCoreApplication::processEvents();
}

void Work::advance(int done, int total)
{
    if (total >= 0)
        m_total = total;
    showText(QStringLiteral("%1……已完成%2/%3%4").arg(m_what).arg(done).arg(m_total).arg(m_unit),
             done, qMax(m_total, 1));
}

void Work::showRows(int done, int total)
{
    // A short list is shown at once, with no dialog of its own.
    if (!m_dialog && total <= kQuietRows)
        return;
    showText(QStringLiteral("%1……已显示%2/%3行").arg(m_what).arg(done).arg(total), done,
             qMax(total, 1));
}

void Work::wait(const std::function<void()> &piece)
{
    if (!m_started || !onWindowThread()) {
        piece();
        return;
    }
    std::exception_ptr failure;
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    QEventLoop loop;
    std::thread worker([&] {
        try {
            piece();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: the loop may not be running yet (the quit then waits for it), or may
        // never run when the work ended within the quiet wait.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        finished.set_value();
    });
    // Most statements answer at once: no dialog flashes up for them, and the window
    // takes no events meanwhile, as with any other statement.
    if (m_dialog || done.wait_for(m_quietWait) != std::future_status::ready) {
        if (!m_dialog)
            showText(m_what + QStringLiteral("……请稍候"), 0, 0);
        else
            ensureDialog();
        if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            loop.exec();
            QApplication::restoreOverrideCursor();
        }
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

ListWork::ListWork(const QWidget *list)
    : Work(QStringLiteral("list %1").arg(quintptr(list)),
           listCaption(list).isEmpty() ? QStringLiteral("数据查询")
                                       : QStringLiteral("查询“%1”").arg(listCaption(list)))
{
}

QString listCaption(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (const auto *box = qobject_cast<const QGroupBox *>(widget))
            return box->title();
        const QWidget *parent = widget->parentWidget();
        // A page of a QTabWidget sits in its stack, inside the tab widget.
        if (parent && parent->parentWidget()) {
            if (const auto *pages = qobject_cast<const QTabWidget *>(parent->parentWidget())) {
                const int index = pages->indexOf(const_cast<QWidget *>(widget));
                if (index >= 0)
                    return pages->tabText(index);
            }
        }
    }
    return {};
}

void waitForServer(const std::function<void()> &send)
{
    if (!onWindowThread()) {
        send();
        return;
    }
    if (Work *work = Work::current()) {
        work->wait(send);
        return;
    }
    Work wait(QStringLiteral("等待数据库服务器响应"), kQuietServerWait);
    wait.wait(send);
}

void beforeMessage()
{
    for (Work *work = t_current; work; work = work->m_outer) {
        if (work->m_dialog)
            work->m_dialog->hide();
    }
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
