/*
 * Gives tests a real server database, a program folder, scripted answers to dialogs and printing,
 * and module libraries opened in tabs. The program folder and the responder are published as
 * properties of qApp, so a QApplication must exist before either object is made, and both withdraw
 * their property when they go. Database helpers report trouble as non-fatal test failures and
 * return, so a test runs on after one. Helpers that act on widgets finish with processEvents(), so
 * queued work is done before the test looks at the result.
 */
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/servererrors.h"

#include "platform/db/dberror.h"
#include "platform/os/programfolder.h"
#include "platform/text/gbk.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <unistd.h>

namespace testsupport {

namespace {

// A variable that is set but empty counts as unset and gives the fallback.
QString env(const char *name, const char *fallback = "")
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : QString::fromLocal8Bit(value);
}

struct CollectingSink final : db::ResultSink
{
    QStringList rows;
    void addColumn(const char *, unsigned long, db::FieldKind) override {}
    void addRow(const char *const *values, const unsigned long *lengths) override
    {
        (void)lengths;
        rows << QString::fromUtf8(values[0] ? values[0] : "");
    }
};

// Raised before use, so the first database of process 4711 is zls_test_4711_1. The process number
// keeps test programs running side by side apart.
std::atomic<int> databaseCounter{0};

} // namespace

QString serverHost() { return env("WATER_TEST_HOST", "127.0.0.1:3306"); }
QString serverUser() { return env("WATER_TEST_USER", "waterhub"); }
QString serverPassword() { return env("WATER_TEST_PASSWORD"); }

// The object comes back even when opening failed, so callers can dereference it without a null
// check; the failure is already recorded.
std::unique_ptr<db::MariaDbConnection> connect(const QString &database)
{
    auto connection = std::make_unique<db::MariaDbConnection>();
    connection->setParameters(serverHost().toUtf8().constData(), serverUser().toUtf8().constData(),
                              serverPassword().toUtf8().constData(),
                              database.toUtf8().constData());
    if (!connection->open())
        ADD_FAILURE() << "cannot connect to the test server: " << connection->lastError();
    return connection;
}

void exec(db::Connection &connection, const QString &sql)
{
    // Kept in a variable because both the call and the failure message use its bytes. The length
    // passed is in bytes, not characters: 居民 counts 6.
    const QByteArray text = sql.toUtf8();
    if (!connection.execute(text.constData(), static_cast<unsigned long>(text.size()), nullptr,
                            nullptr))
        ADD_FAILURE() << "statement failed: " << connection.lastError() << "\n" << text.constData();
}

namespace {

// Turns an exception from open() into a test failure that quotes the statement; false tells the
// caller there is nothing to read.
bool openOrFail(db::Query &query, const QString &sql)
{
    query.sql() << sql;
    try {
        query.open();
        return true;
    } catch (const std::exception &error) {
        ADD_FAILURE() << "query failed: " << error.what() << "\n" << sql.toStdString();
        return false;
    }
}

} // namespace

// A failed query and a query without rows both give an empty list; only the failed one also marks
// the test as failed.
QStringList rows(db::Connection &connection, const QString &sql)
{
    db::Query query(&connection);
    if (!openOrFail(query, sql))
        return {};
    QStringList result;
    for (query.first(); !query.eof(); query.next()) {
        QStringList values;
        for (int i = 0; i < query.fieldCount(); ++i)
            values << query.field(i).asString();
        result << values.join(u'|');
    }
    return result;
}

QString scalar(db::Connection &connection, const QString &sql)
{
    db::Query query(&connection);
    if (!openOrFail(query, sql) || query.eof())
        return {};
    const QString value = query.field(0).asString();
    // A null value in an existing row becomes an empty but non-null string, so isNull() on the
    // result means that no row was read.
    return value.isNull() ? QStringLiteral("") : value;
}

void expectCommitInDoubt(const std::function<void()> &action)
{
    try {
        action();
        // Reached only when action returned normally. An exception other than DbError is not
        // caught here and goes on to the caller.
        ADD_FAILURE() << "the change did not fail";
    } catch (const db::DbError &error) {
        EXPECT_TRUE(error.commitInDoubt()) << error.what();
        EXPECT_TRUE(isConnectionLost(error)) << error.what();
        const QString message = serverErrorMessage(error);
        EXPECT_TRUE(message.contains(u"无法确认本次操作是否已经保存")) << message.toStdString();
        EXPECT_FALSE(message.contains(u"没有保存任何内容")) << message.toStdString();
    }
}

TestDatabase::TestDatabase(bool accountSet)
{
    m_name = QStringLiteral("zls_test_%1_%2").arg(getpid()).arg(++databaseCounter);
    auto admin = connect();
    // Process numbers are reused, so a run that ended without its destructor may have left a
    // database of this name behind.
    exec(*admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
    exec(*admin, QStringLiteral("CREATE DATABASE %1").arg(m_name));
    if (accountSet)
        buildAccountSet(*admin, m_name);
    // Both sessions name the database when they connect, so they can open only after it has been
    // created and filled.
    m_connection = connect(m_name);
    m_checker = connect(m_name);
}

TestDatabase::~TestDatabase()
{
    // Both sessions close before the drop: a transaction still open on one of them would hold
    // locks on its tables and keep DROP DATABASE waiting.
    m_connection.reset();
    m_checker.reset();
    auto admin = connect();
    exec(*admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
}

// --- Program folder --------------------------------------------------------------

QString distFolder()
{
    return env("WATER_DIST_DIR");
}

ProgramFolder::ProgramFolder()
{
    // The folder has to exist first, since neither the copies below nor the writing of skin.dt
    // would create it.
    QDir(m_dir.path()).mkpath(QStringLiteral("sjsz"));
    const QString skins = distFolder() + QStringLiteral("/sjsz/");
    for (const char *skin : {"wltk.skn", "jszy.skn", "jsst.skn", "ddyk.skn"})
        QFile::copy(skins + QLatin1String(skin), settingsPath(QLatin1String(skin)));
    setSkin(QStringLiteral("jszy.skn"));
    qApp->setProperty("programFolder", m_dir.path());
}

ProgramFolder::~ProgramFolder()
{
    // An invalid QVariant removes the property. This happens before m_dir is destroyed, so the
    // property never names a deleted folder.
    qApp->setProperty("programFolder", QVariant());
}

QString ProgramFolder::settingsPath(const QString &name) const
{
    return m_dir.path() + QStringLiteral("/sjsz/") + name;
}

void ProgramFolder::setSkin(const QString &skinFile)
{
    writeScrambledLines(settingsPath(QStringLiteral("skin.dt")), {*ScrambleText(skinFile)});
}

// The leading :: selects the free function of the same name; without it the call would resolve to
// this member.
void ProgramFolder::writeServerSettings()
{
    ::writeServerSettings(settingsPath(QStringLiteral("dlinfo.dt")), serverHost(), serverUser(),
                          serverPassword());
}

// --- Dialogs ----------------------------------------------------------------------

DialogResponder::DialogResponder()
{
    // The property holds a bare pointer, which is why the destructor must clear it. Only one
    // responder can be in force: a second would replace the first, and its end would leave none.
    qApp->setProperty("dialogResponder", QVariant::fromValue<QObject *>(this));
}

DialogResponder::~DialogResponder()
{
    qApp->setProperty("dialogResponder", QVariant());
}

QStringList DialogResponder::messageTexts() const
{
    QStringList texts;
    for (const ShownMessage &message : m_messages)
        texts << message.text;
    return texts;
}

QString DialogResponder::lastMessage() const
{
    return m_messages.isEmpty() ? QString() : m_messages.last().text;
}

int DialogResponder::message(const QString &text, const QString &caption, int flags)
{
    bool progressShown = false;
    for (QWidget *widget : QApplication::topLevelWidgets())
        progressShown |= widget->objectName() == QStringLiteral("ProgressDlg") && widget->isVisible();
    // Recorded before the hook runs, so the hook can already read this box through lastMessage().
    m_messages.append({text, caption, flags, progressShown});
    // The member is emptied before the call, so a box opened from within the hook does not run it
    // again, and the hook may install a successor. It runs before the queue is read and can
    // therefore still queue the answer to this very box.
    if (m_messageHook)
        std::exchange(m_messageHook, {})();
    if (!m_messageAnswers.empty()) {
        const int answer = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        return answer;
    }
    // The low four bits select the buttons, as in a Windows message box. Flags 0x24 give 4, a
    // Yes/No box, answered 6 for Yes; flags 0x40 give 0, answered 1 for OK.
    return (flags & 0x0F) == 4 ? 6 : 1;
}

// With nothing queued the proposed value is returned, as if the operator had accepted it
// unchanged.
QVariant DialogResponder::input(const QString &, const QString &, const QString &value)
{
    if (m_inputs.empty())
        return value;
    const QVariant answer = m_inputs.front();
    m_inputs.pop_front();
    return answer;
}

QString DialogResponder::fileName(const QString &, const QString &caption, const QString &,
                                  const QString &filter)
{
    m_fileDialogCaptions << caption;
    m_fileDialogFilters << filter;
    // The caption and filter are recorded even when no name is queued and the result is empty.
    if (m_fileNames.empty())
        return {};
    const QString answer = m_fileNames.front();
    m_fileNames.pop_front();
    return answer;
}

QString DialogResponder::printFile(const QString &title)
{
    m_printJobs << title;
    // Unlike the message hook, this one stays set and runs for every print job.
    if (m_printHook)
        m_printHook();
    return m_printFile;
}

// The print scheduler's words, as CUPS says them.
namespace {
constexpr char kQueue[] = "PDF";
constexpr int kIdle = 3;
constexpr int kStopped = 5;
constexpr int kNotAcceptingJobs = 0x0506;   // server-error-not-accepting-jobs
constexpr int kServiceUnavailable = 0x0503; // the library's word for no scheduler
} // namespace

QVariantMap DialogResponder::cupsDestination()
{
    if (m_printer == Printer::SchedulerStopped)
        return {{u"reached"_qs, false}};
    if (m_printer == Printer::NoDefault)
        return {{u"reached"_qs, true}, {u"name"_qs, QString()}};
    // Pausing and rejecting are independent: a paused queue is stopped but still accepts jobs,
    // while a rejecting one is idle and accepts none.
    return {{u"reached"_qs, true},
            {u"name"_qs, QString::fromLatin1(kQueue)},
            {u"acceptingJobs"_qs, m_printer != Printer::Rejecting},
            {u"state"_qs, m_printer == Printer::Paused ? kStopped : kIdle},
            {u"reasons"_qs, m_printer == Printer::Paused ? u"paused"_qs : u"none"_qs}};
}

QVariantMap DialogResponder::cupsSubmit(const QString &, const QString &file, const QString &title)
{
    // The hook comes before the printer is looked at, so a setPrinter() call inside it decides the
    // answer to this same job.
    if (m_submitHook)
        m_submitHook();
    if (m_printer == Printer::Rejecting) {
        return {{u"job"_qs, 0},
                {u"status"_qs, kNotAcceptingJobs},
                {u"error"_qs, u"Destination \"%1\" is not accepting jobs."_qs.arg(QLatin1String(kQueue))},
                {u"refused"_qs, true}};
    }
    if (m_printer == Printer::SchedulerStopped || m_printer == Printer::NoDefault) {
        return {{u"job"_qs, 0},
                {u"status"_qs, kServiceUnavailable},
                {u"error"_qs, u"No such file or directory"_qs},
                {u"refused"_qs, true}};
    }
    // A missing file also has size 0, so this catches both a file never written and an empty one.
    // Ready and Paused printers get this far.
    EXPECT_TRUE(QFileInfo(file).size() > 0) << "a job handed over unpainted";
    m_acceptedJobs << title;
    // The job number is the count of accepted titles, 1 for the first, so it never meets the 0
    // that marks a refusal.
    return {{u"job"_qs, int(m_acceptedJobs.size())}, {u"status"_qs, 0}};
}

// --- Widgets and modules -------------------------------------------------------

QString cell(QWidget *grid, int col, int row)
{
    auto *table = qobject_cast<QTableView *>(grid);
    if (!table || !table->model())
        return {};
    // The model takes the row first, the reverse of this function's arguments.
    return table->model()->index(row, col).data().toString();
}

int gridRowCount(QWidget *grid)
{
    auto *table = qobject_cast<QTableView *>(grid);
    // -1 tells a missing grid or model from a grid with 0 rows.
    return table && table->model() ? table->model()->rowCount() : -1;
}

ModuleHost::ModuleHost() : m_tabs(new QTabWidget)
{
    m_tabs->resize(1000, 700);
    m_tabs->addTab(new QWidget, QStringLiteral("欢迎使用"));
    m_tabs->show();
}

ModuleHost::~ModuleHost()
{
    delete m_tabs;
    // Runs the deletions the closed pages left queued while the module's code is still loaded.
    processEvents();
    // The library stays loaded, as in waterhub.
}

bool ModuleHost::load(const QString &relative)
{
    return m_library.load(QDir::isAbsolutePath(relative) ? relative
                                                         : distFolder() + u'/' + relative);
}

QString ModuleHost::describe(int size)
{
    using Describe = char *(*)(char *, int);
    auto describeFn = reinterpret_cast<Describe>(m_library.symbol("GetDescribe"));
    if (!describeFn)
        return {};
    // The zeroed buffer has 100 bytes and the default size is 99, so the last byte stays a
    // terminator if the library keeps to that limit. A larger size would give this up.
    char buffer[100] = {};
    describeFn(buffer, size);
    return text::fromGbkLossy(QByteArray(buffer));
}

QWidget *ModuleHost::open(db::Connection *connection, const QString &operatorName)
{
    using Show = void (*)(db::Connection *, QWidget *, const char *);
    auto showFn = reinterpret_cast<Show>(m_library.symbol("ShowMDIForm"));
    // Checked before the page is made, so a library without the entry point leaves no empty tab
    // behind.
    if (!showFn)
        return nullptr;
    auto *page = new QWidget;
    const int index = m_tabs->addTab(page, describe());
    m_tabs->setCurrentIndex(index);
    // The module takes the operator's name as GBK bytes; the variable keeps them alive throughout
    // the call.
    const QByteArray name = text::toGbkLossy(operatorName);
    showFn(connection, page, name.constData());
    processEvents();
    return page;
}

void ModuleTest::openModule(const QString &library, const QString &formName)
{
    // ASSERT_TRUE leaves only this method, not the test that called it. After a failed load m_page
    // is still null and control() finds nothing.
    ASSERT_TRUE(m_host.load(library));
    m_page = m_host.open(&m_database.connection(), QStringLiteral("admin"));
    ASSERT_NE(widget<QWidget>(m_page, formName), nullptr);
}

void ModuleTest::click(const char *buttonName)
{
    control<QPushButton>(buttonName)->click();
    processEvents();
}

void ModuleTest::showPage(const char *pageName)
{
    control<QTabWidget>("PageControl")->setCurrentWidget(control<QWidget>(pageName));
    processEvents();
}

void ModuleTest::clickRow(const char *gridName, int row, int column)
{
    auto *table = control<QTableView>(gridName);
    // visualRect() is in viewport coordinates, so the click goes to the viewport rather than the
    // table, and the cell has to be scrolled into view beforehand.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, column)).center());
    processEvents();
}

// Returns at once and only sets a timer, so it has to be called before the click that starts the
// long work; that work's own event loop then fires the timer.
void whileProgressShows(const std::function<void(QProgressDialog *)> &act)
{
    auto *poll = new QTimer;
    auto *waited = new QElapsedTimer;
    waited->start();
    poll->setInterval(20);
    // Everything is captured by value, because the timer fires after this function has returned.
    QObject::connect(poll, &QTimer::timeout, [poll, waited, act] {
        QProgressDialog *shown = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("ProgressDlg") && widget->isVisible())
                shown = qobject_cast<QProgressDialog *>(widget);
        }
        if (!shown && waited->elapsed() < 10000)
            return;
        // Stopped before act runs: act may spin the event loop, and another tick would use the
        // deleted clock. The timer itself goes through deleteLater() because this code runs inside
        // its signal.
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (!shown) {
            ADD_FAILURE() << "no progress dialog showed";
            return;
        }
        act(shown);
    });
    poll->start();
}

void processEvents()
{
    // A deleted object can queue further work, and that work can ask for further deletions, so
    // three rounds are made. Deferred deletions are sent explicitly because processEvents() alone
    // does not deliver them here.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void showIn(QWidget *page)
{
    QList<QWidget *> chain;
    for (QWidget *w = page; w; w = w->parentWidget()) {
        // A QTabWidget keeps its pages in an inner QStackedWidget, so a widget whose parent is
        // such a stack is a tab page, and its grandparent is the tab control. Prepending puts the
        // outermost page first. Each stack above page must belong to a tab control, as the cast
        // below is used directly.
        if (qobject_cast<QStackedWidget *>(w->parentWidget()))
            chain.prepend(w);
    }
    for (QWidget *w : chain)
        qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget())->setCurrentWidget(w);
    processEvents();
}

} // namespace testsupport
