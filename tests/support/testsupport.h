#pragma once

// What every test program shares: the test server, throw-away account-set
// databases, a temporary program folder, answers to message boxes and dialogs,
// widgets found by object name, and module libraries loaded like waterhub does.

#include "platform/db/mariadbconnection.h"
#include "platform/db/query.h"
#include "platform/os/modulelibrary.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>

class QLineEdit;
class QProgressDialog;
class QTabWidget;

// Failure messages show texts as text, not as code units.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace testsupport {

// --- Server ----------------------------------------------------------------------

// Settings of the server that test.sh started (WATER_TEST_HOST, _USER, _PASSWORD).
QString serverHost();
QString serverUser();
QString serverPassword();
// A new open connection on database (empty: none chosen); fails the test if it cannot.
std::unique_ptr<db::MariaDbConnection> connect(const QString &database = {});

// Runs a statement on its own (no log, no transaction).
void exec(db::Connection &connection, const QString &sql);
// First column of the first row, or a null QString when there is no row.
QString scalar(db::Connection &connection, const QString &sql);
// Every row, its columns joined by '|'.
QStringList rows(db::Connection &connection, const QString &sql);

// Runs action, a change through a runner, which must fail with its commit in doubt (the
// session lost while the commit was on its way), said so to the operator instead of
// "nothing saved".
void expectCommitInDoubt(const std::function<void()> &action);

// A throw-away database named zls_test_<pid>_<n>, dropped when the object goes.
class TestDatabase
{
public:
    // With accountSet, the tables and initial rows of a fresh account set.
    explicit TestDatabase(bool accountSet = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    QString name() const { return m_name; }
    // A connection of its own on this database (the system's side of a test).
    db::MariaDbConnection &connection() { return *m_connection; }
    // Another connection, for reading results back as an outsider would.
    db::MariaDbConnection &checker() { return *m_checker; }

private:
    QString m_name;
    std::unique_ptr<db::MariaDbConnection> m_connection;
    std::unique_ptr<db::MariaDbConnection> m_checker;
};

// Makes the account-set tables and initial rows in database (the fixture's hook):
// every table, the menu rows, "admin" with kAdminPassword, and sysfilename titled
// kAccountSetName.
void buildAccountSet(db::Connection &connection, const QString &database);
inline constexpr char kAdminPassword[] = "246810";
inline constexpr char kAccountSetName[] = "测试水务";

// --- Program folder --------------------------------------------------------------

// A temporary program folder with sjsz/ holding the four skins and skin.dt naming
// jszy.skn; it is the program folder of this process for as long as it lives.
class ProgramFolder
{
public:
    ProgramFolder();
    ~ProgramFolder();
    QString path() const { return m_dir.path(); }
    QString settingsPath(const QString &name) const;
    void setSkin(const QString &skinFile);
    // Writes dlinfo.dt for the test server (password protected).
    void writeServerSettings();

private:
    QTemporaryDir m_dir;
};

// The build's program folder (WATER_DIST_DIR), where the libraries are.
QString distFolder();

// --- Dialogs ----------------------------------------------------------------------

struct ShownMessage
{
    QString text;
    QString caption;
    int flags;
    bool progressShown = false; // a progress dialog ("请稍候") was showing behind it
};

// Answers every message box, input box, file dialog and print job of the process
// while it lives; records what was asked.
class DialogResponder : public QObject
{
    Q_OBJECT

public:
    DialogResponder();
    ~DialogResponder() override;

    // Answers given in order; when none is queued a box gets OK (or Yes).
    void queueMessageAnswer(int answer) { m_messageAnswers.push_back(answer); }
    void queueInput(const QVariant &answer) { m_inputs.push_back(answer); }
    void queueFileName(const QString &name) { m_fileNames.push_back(name); }
    void setPrintFile(const QString &pdf) { m_printFile = pdf; }
    // Runs while a print job is asked for, as if someone else acted during printing.
    void setPrintHook(std::function<void()> hook) { m_printHook = std::move(hook); }
    // Runs once, while the next message box is open, as if someone else acted before it
    // was answered.
    void setMessageHook(std::function<void()> hook) { m_messageHook = std::move(hook); }

    // The system's default printer as the print scheduler answers for it: a queue
    // ready, paused (cupsdisable: takes jobs and holds them), rejecting jobs
    // (cupsreject), the scheduler stopped, or no default printer set. Ready at first.
    enum class Printer { Ready, Paused, Rejecting, SchedulerStopped, NoDefault };
    void setPrinter(Printer printer) { m_printer = printer; }
    // Runs while a job is handed to the scheduler (before it answers), as if someone
    // else acted meanwhile.
    void setSubmitHook(std::function<void()> hook) { m_submitHook = std::move(hook); }
    // The titles of the jobs the scheduler took.
    QStringList acceptedJobs() const { return m_acceptedJobs; }

    const QList<ShownMessage> &messages() const { return m_messages; }
    QStringList messageTexts() const;
    QString lastMessage() const;
    void clear() { m_messages.clear(); }
    QStringList printJobs() const { return m_printJobs; }
    // The caption and the file types of every file dialog asked for.
    QStringList fileDialogCaptions() const { return m_fileDialogCaptions; }
    QStringList fileDialogFilters() const { return m_fileDialogFilters; }
    // The page model of every receipt job that printed (receipts::pagesFromVariant).
    const QVariantList &receiptJobs() const { return m_receiptJobs; }

    Q_INVOKABLE int message(const QString &text, const QString &caption, int flags);
    Q_INVOKABLE QVariant input(const QString &caption, const QString &prompt,
                               const QString &value);
    Q_INVOKABLE QString fileName(const QString &kind, const QString &caption,
                                 const QString &folder, const QString &filter);
    Q_INVOKABLE QString printFile(const QString &title);
    Q_INVOKABLE void receiptPages(const QVariant &pages) { m_receiptJobs << pages; }
    // CUPS's answers for the printer set by setPrinter (platform/ui/printjob.h).
    Q_INVOKABLE QVariantMap cupsDestination();
    Q_INVOKABLE QVariantMap cupsSubmit(const QString &destination, const QString &file,
                                       const QString &title);

private:
    QList<ShownMessage> m_messages;
    std::deque<int> m_messageAnswers;
    std::deque<QVariant> m_inputs;
    std::deque<QString> m_fileNames;
    QStringList m_fileDialogCaptions;
    QStringList m_fileDialogFilters;
    QString m_printFile;
    std::function<void()> m_printHook;
    std::function<void()> m_messageHook;
    QStringList m_printJobs;
    QVariantList m_receiptJobs;
    Printer m_printer = Printer::Ready;
    std::function<void()> m_submitHook;
    QStringList m_acceptedJobs;
};

// --- Widgets and modules -------------------------------------------------------

template <typename T>
T *widget(QObject *root, const QString &name)
{
    return root ? root->findChild<T *>(name) : nullptr;
}

// Text of a grid cell addressed like Cells[col,row].
QString cell(QWidget *grid, int col, int row);
int gridRowCount(QWidget *grid);

// Loads <dist>/<relative> and opens it in a tab the way the module host does.
class ModuleHost
{
public:
    ModuleHost();
    ~ModuleHost();
    // relative to the build's program folder, like "xtsz/operatorsetup.so", or an
    // absolute path; false when it cannot be loaded.
    bool load(const QString &relative);
    QString describe(int size = 99);
    // Creates a tab page and calls ShowMDIForm with it; returns the page.
    QWidget *open(db::Connection *connection, const QString &operatorName);
    QTabWidget *tabs() { return m_tabs; }

private:
    os::ModuleLibrary m_library;
    QTabWidget *m_tabs;
};

// Lets deleteLater and queued work run.
void processEvents();
// Makes page current at every level of tab controls above it, top first.
void showIn(QWidget *page);
// Runs act once, as soon as the progress dialog of long work shows (long work keeps
// the event loop running); fails the test when none shows within 10 seconds.
void whileProgressShows(const std::function<void(QProgressDialog *)> &act);

// The fixture of a module's test: a fresh account set, a program folder, answered
// dialogs, and the module opened in a tab as admin; its controls found by name.
class ModuleTest : public ::testing::Test
{
protected:
    // Loads library (relative to the program folder) and opens it; fails the test
    // unless a form named formName came up.
    void openModule(const QString &library, const QString &formName);

    template <typename T = QLineEdit>
    T *control(const char *name)
    {
        return widget<T>(m_page, QString::fromLatin1(name));
    }
    void click(const char *buttonName);
    void showPage(const char *pageName);
    // A mouse click on the cell (column, row) of a grid.
    void clickRow(const char *gridName, int row, int column = 1);

    ProgramFolder m_folder;
    DialogResponder m_dialogs;
    TestDatabase m_database;
    ModuleHost m_host;
    QWidget *m_page = nullptr;
};

} // namespace testsupport
