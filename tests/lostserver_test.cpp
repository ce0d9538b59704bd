// A server that stops or stops answering, on a private server of the test's own (the
// shared test server must stay up for the other test programs): the action fails
// within the configured time-out, in Chinese, saying that nothing was saved (and it
// was not), or that this cannot be told when the commit got no answer, and the
// connection is used again once the server is back. The wait shows at once, and
// the main window's status bar says whether the server answers.
#include "tests/support/planfixture.h"
#include "tests/support/testsupport.h"

#include "waterhub/Main.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/guardedbatch.h"
#include "runtime/progress.h"
#include "runtime/servererrors.h"

#include "platform/db/dberror.h"
#include "platform/db/mariadbconnection.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port nobody listens on just now.
quint16 freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// A MariaDB server in a folder of its own, started, stopped, paused and resumed by
// the test. Anyone may log in (no grant tables): it holds nothing.
class PrivateServer
{
public:
    PrivateServer()
        : m_dir(QDir(QDir::tempPath()).filePath(QStringLiteral("lostserver-XXXXXX")))
    {
        m_port = freePort();
        const passwd *user = getpwuid(getuid());
        QFile cnf(cnfPath());
        cnf.open(QIODevice::WriteOnly);
        cnf.write(QStringLiteral("[mariadbd]\nuser=%1\ndatadir=%2/data\nsocket=%2/mariadb.sock\n"
                                 "pid-file=%2/mariadb.pid\nlog-error=%2/mariadb.err\nport=%3\n"
                                 "bind-address=127.0.0.1\nskip-name-resolve\nskip-log-bin\n"
                                 "skip-grant-tables\ninnodb_buffer_pool_size=16M\ninnodb_log_file_size=8M\n"
                                 "lower_case_table_names=1\ncharacter-set-server=gbk\n"
                                 "collation-server=gbk_chinese_ci\n")
                      .arg(QString::fromLocal8Bit(user->pw_name), m_dir.path())
                      .arg(m_port)
                      .toLocal8Bit());
        cnf.close();
        QProcess install;
        install.setStandardOutputFile(QProcess::nullDevice());
        install.setStandardErrorFile(m_dir.filePath(QStringLiteral("install.log")));
        install.start(QStringLiteral("mariadb-install-db"),
                      {QStringLiteral("--defaults-file=") + cnfPath(),
                       QStringLiteral("--skip-test-db")});
        EXPECT_TRUE(install.waitForFinished(120000) && install.exitCode() == 0)
            << "mariadb-install-db failed";
        start();
    }

    ~PrivateServer()
    {
        resume();
        stop();
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    void start()
    {
        m_server.setProgram(QStringLiteral("mariadbd"));
        m_server.setArguments({QStringLiteral("--defaults-file=") + cnfPath()});
        m_server.start();
        ASSERT_TRUE(m_server.waitForStarted());
        db::MariaDbConnection connection;
        connection.setParameters(host().toUtf8().constData(), "tester", "", "");
        for (int i = 0; i < 300 && !connection.open(); ++i)
            QThread::msleep(100);
        ASSERT_TRUE(connection.isOpen()) << "the private server did not start";
    }
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        m_server.waitForFinished(60000);
    }
    // Returns once every thread of the server has stopped: a busy machine lets a
    // thread finish a statement after the signal was sent.
    void pause()
    {
        const qint64 pid = m_server.processId();
        ::kill(pid_t(pid), SIGSTOP);
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (int i = 0; i < 200; ++i) {
            bool stopped = true;
            for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
                stat.open(QIODevice::ReadOnly);
                const QByteArray line = stat.readAll();
                const qsizetype state = line.lastIndexOf(") ") + 2;
                stopped &= state >= 2 && state < line.size() && line.at(state) == 'T';
            }
            if (stopped)
                return;
            QThread::msleep(10);
        }
    }
    void resume()
    {
        if (m_server.state() != QProcess::NotRunning)
            ::kill(pid_t(m_server.processId()), SIGCONT);
    }

private:
    QString cnfPath() const { return m_dir.filePath(QStringLiteral("my.cnf")); }

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QProcess m_server;
};

// Runs action, which must fail for a lost connection with the operator's message;
// gives the seconds it took.
double lostAfter(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    try {
        action();
        ADD_FAILURE() << "the action did not fail";
    } catch (const db::DbError &error) {
        EXPECT_TRUE(isConnectionLost(error)) << error.what();
        const QString message = serverErrorMessage(error);
        EXPECT_TRUE(message.contains(u"连接已经断开")) << message.toStdString();
        EXPECT_TRUE(message.contains(u"本次操作没有保存任何内容")) << message.toStdString();
    }
    return double(timer.elapsed()) / 1000.0;
}

TEST(ServerTimeout, TheSettingIsSecondsWithinItsBounds)
{
    const struct
    {
        const char *setting; // nullptr: unset
        unsigned int seconds;
    } cases[] = {
        {nullptr, 15}, {"", 15},  {"abc", 15}, {"20s", 15},   {"0", 15},
        {"-3", 15},    {"5", 12}, {"30", 30},  {"100000", 600},
    };
    const QByteArray kept = qgetenv("WATER_SERVER_TIMEOUT");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        if (c.setting)
            qputenv("WATER_SERVER_TIMEOUT", c.setting);
        else
            qunsetenv("WATER_SERVER_TIMEOUT");
        EXPECT_EQ(db::MariaDbConnection::configuredServerTimeout(), c.seconds);
        EXPECT_EQ(db::MariaDbConnection().serverTimeout(), c.seconds);
    }
    qputenv("WATER_SERVER_TIMEOUT", kept);
}

class LostServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("WATER_SERVER_TIMEOUT", QByteArray::number(kTimeout));
        m_connection = std::make_unique<db::MariaDbConnection>();
        m_connection->setParameters(m_server.host().toUtf8().constData(), "tester", "", "");
        m_query = std::make_unique<db::Query>(m_connection.get());
        ASSERT_EQ(answer(), QStringLiteral("2"));
    }
    void TearDown() override { qunsetenv("WATER_SERVER_TIMEOUT"); }

    // One action of the program: a batch through a runner.
    QString answer()
    {
        RunSql(*m_query, QStringLiteral("select 1 + 1"), true);
        return m_query->field(0).asString();
    }
    // A connection of its own on database of the private server.
    std::unique_ptr<db::MariaDbConnection> connectTo(const QString &database)
    {
        auto connection = std::make_unique<db::MariaDbConnection>();
        connection->setParameters(m_server.host().toUtf8().constData(), "tester", "",
                                  database.toUtf8().constData());
        EXPECT_TRUE(connection->open());
        return connection;
    }
    // Makes the books of an account set in database and moves the program's connection
    // onto them.
    void useBooks(const QString &database)
    {
        RunSql(*m_query, QStringLiteral("create database ") + database, false);
        testsupport::buildAccountSet(*connectTo(database), database);
        m_connection->close();
        m_connection->setParameters(m_server.host().toUtf8().constData(), "tester", "",
                                    database.toUtf8().constData());
    }

    static constexpr int kTimeout = 12;
    PrivateServer m_server;
    testsupport::DialogResponder m_dialogs;
    std::unique_ptr<db::MariaDbConnection> m_connection;
    std::unique_ptr<db::Query> m_query;
};

// A hung server (paused here) holds an action for the configured time-out (12 s, not
// the 15 s of the default), while long work keeps its dialog up and the window
// painted; connecting anew waits no longer; the server back, work goes on.
TEST_F(LostServerTest, AServerThatStopsAnsweringHoldsAnActionNoLongerThanTheTimeOut)
{
    m_server.pause();
    QString shown;
    testsupport::whileProgressShows(
        [&](QProgressDialog *dialog) { shown = dialog->labelText(); });
    const double inSession = lostAfter([&] {
        progress::Work work(QStringLiteral("lost server"), QStringLiteral("数据查询"));
        work.wait([&] { answer(); });
    });
    EXPECT_GE(inSession, kTimeout - 1);
    EXPECT_LE(inSession, kTimeout + 1.5);
    EXPECT_EQ(shown, QStringLiteral("数据查询……请稍候"));
    EXPECT_FALSE(m_connection->isOpen());

    const double connecting = lostAfter([&] { answer(); });
    EXPECT_LE(connecting, kTimeout + 1.5);

    m_server.resume();
    EXPECT_EQ(answer(), QStringLiteral("2"));
}

// A single action (a reading, a collection: one batch, no long work) on a server that
// stops answering shows the busy cursor and the waiting dialog within a second, not
// only when the time-out ends it; the status bar says the connection is lost, and
// that the server answers again with the next action that gets an answer.
TEST_F(LostServerTest, ASingleActionShowsItsWaitAndTheStatusBarFollows)
{
    testsupport::ProgramFolder folder;
    RunSql(*m_query, QStringLiteral("create database if not exists zls_ts_0"), false);
    writeServerSettings(folder.settingsPath(QStringLiteral("dlinfo.dt")), m_server.host(),
                        QStringLiteral("tester"), QString());
    TMainFrm mainFrm;
    ASSERT_EQ(mainFrm.startState(), QStringLiteral("CONNETED"));
    const QString fine = QStringLiteral("连接服务器正常");
    const QString lost = QStringLiteral("网络连接已断");
    EXPECT_EQ(answer(), QStringLiteral("2"));
    EXPECT_EQ(mainFrm.p_connet->text(), fine);

    // A runner's batch, and the held batch of a collection at the counter.
    const std::pair<const char *, std::function<void()>> actions[] = {
        {"runner", [&] { answer(); }},
        {"held batch",
         [&] {
             guard::HeldBatch held(QStringLiteral("tester"), *m_query);
             held.run(QStringLiteral("select 1 + 1"));
         }},
    };
    for (const auto &[what, action] : actions) {
        SCOPED_TRACE(what);
        m_server.pause();
        QElapsedTimer sinceStart;
        qint64 shownAfter = -1;
        QString label;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const QCursor *cursor = QApplication::overrideCursor();
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QProgressDialog *>(widget);
                if (dialog && dialog->isVisible() && cursor
                    && cursor->shape() == Qt::WaitCursor) {
                    shownAfter = sinceStart.elapsed();
                    label = dialog->labelText();
                    poll.stop();
                }
            }
        });
        poll.start();
        sinceStart.start();
        lostAfter(action);
        EXPECT_GE(shownAfter, 0) << "no wait showed";
        EXPECT_LE(shownAfter, 1000);
        EXPECT_EQ(label, QStringLiteral("等待数据库服务器响应……请稍候"));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(mainFrm.p_connet->text(), lost);

        m_server.resume();
        EXPECT_EQ(answer(), QStringLiteral("2"));
        EXPECT_EQ(mainFrm.p_connet->text(), fine);
    }
}

// A stopped server (the connection refused) fails an action at once; started again,
// it is used by the next action.
TEST_F(LostServerTest, AStoppedServerFailsAnActionAtOnceAndIsUsedWhenBack)
{
    m_server.stop();
    EXPECT_LE(lostAfter([&] { answer(); }), 2.0);
    EXPECT_LE(lostAfter([&] { answer(); }), 2.0) << "refused";

    m_server.start();
    EXPECT_EQ(answer(), QStringLiteral("2"));
}

// A change on the books of an account set, sent through the program's connection.
class LostChangeTest : public LostServerTest
{
protected:
    void SetUp() override
    {
        LostServerTest::SetUp();
        useBooks(u"zls_lost"_qs);
        m_books = connectTo(u"zls_lost"_qs);
        testsupport::exec(*m_books,
                          u"insert into D_总表信息(总表名称,总表别名) values('北区','B1')"_qs);
        RunSql(*m_query, QStringLiteral("select connection_id()"), true);
        m_session = m_query->field(0).asString();
    }
    void TearDown() override
    {
        setBeforeCommitHook({});
        LostServerTest::TearDown();
    }

    // The program's change, logged as every module's.
    void change()
    {
        LogAndExec(u"甲"_qs, *m_query, u"update D_总表信息 set 总表名称='南区'"_qs);
    }
    // Once the server resumed: waits until it has ended the program's session, whose
    // transaction is then kept or undone for good, and gives the group's name and the
    // count of log rows.
    QString afterTheSessionEnded()
    {
        using testsupport::scalar;
        const QString alive =
            u"select count(*) from information_schema.processlist where id = "_qs + m_session;
        for (int i = 0; i < 500 && scalar(*m_books, alive) != u"0"_qs; ++i)
            QThread::msleep(20);
        EXPECT_EQ(scalar(*m_books, alive), u"0"_qs) << "the session did not end";
        return scalar(*m_books, u"select concat(总表名称, '/', (select count(*) from C_操作日志)) "
                                "from D_总表信息"_qs);
    }

    std::unique_ptr<db::MariaDbConnection> m_books;
    QString m_session;
};

// The server stops answering while a logged change is on its way to it; the client
// gives up, says that nothing was saved, and that must be so: resumed, the server runs
// the batch it had received, but its commit was never sent, so it undoes the change
// when it finds the session gone.
TEST_F(LostChangeTest, AChangeTheClientGaveUpOnIsNotKept)
{
    m_server.pause();
    lostAfter([&] { change(); });
    m_server.resume();
    EXPECT_EQ(afterTheSessionEnded(), u"北区/0"_qs);
}

// The server stops answering once it has the commit: whether the change was kept cannot
// be told, and the operator hears exactly that instead of "nothing saved". Resumed, the
// server does keep it.
TEST_F(LostChangeTest, AChangeWhoseCommitGotNoAnswerIsInDoubt)
{
    setBeforeCommitHook([this] {
        setBeforeCommitHook({});
        m_server.pause();
    });
    QElapsedTimer timer;
    timer.start();
    testsupport::expectCommitInDoubt([&] { change(); });
    EXPECT_LE(double(timer.elapsed()) / 1000.0, kTimeout + 1.5);
    EXPECT_FALSE(m_connection->isOpen());

    m_server.resume();
    EXPECT_EQ(afterTheSessionEnded(), u"南区/1"_qs);
}

// A plan creation cut off by a server that stops answering once the plan's tables are
// made fails within the time-out, trying no clean-up on the dead connection; with the
// server back, the next creation of the plan removes what was left and makes it.
TEST_F(LostServerTest, APlanCreationCutOffFailsWithinTheTimeOutAndBlocksNothing)
{
    using namespace testsupport;
    useBooks(u"zls_lost"_qs);
    const auto onBooks = [&] { return connectTo(u"zls_lost"_qs); };
    const auto books = onBooks();
    addCategories(*books, {{u"居民"_qs, u"2"_qs, u"0"_qs, u"0"_qs}});
    addMasters(*books, {{u"北区"_qs, u"B1"_qs, u"王工"_qs}});
    addAccounts(*books, {{u"U1"_qs, u"M1"_qs, u"北区"_qs, u"居民"_qs},
                         {u"U2"_qs, u"M2"_qs, u"北区"_qs, u"居民"_qs}});
    exec(*books, u"insert into J_抄表计划(计划名称,计划状态) values('2016N01_2016N01','完成')"_qs);
    // Another session holds every plan row: the creation waits there, its tables made.
    const auto blocker = onBooks();
    exec(*blocker, u"start transaction"_qs);
    exec(*blocker, u"select * from J_抄表计划 for update"_qs);
    std::thread pausing([&] {
        const auto watcher = onBooks();
        const QString made = u"select count(*) from information_schema.tables where "
                             "table_schema='zls_lost' and table_name like 'cb%'"_qs;
        for (int i = 0; i < 400 && scalar(*watcher, made) != u"3"_qs; ++i)
            QThread::msleep(10);
        m_server.pause();
    });
    billing::PlanRequest request;
    request.name = u"2017N03_2017N03"_qs;
    request.readingDate = u"2017/03/20"_qs;
    request.groups = {u"北区"_qs};
    request.startMonth = request.endMonth = 3;
    const billing::Runner plain{QString(), false};
    const double failed = lostAfter([&] { billing::createPlan(plain, *m_query, request); });
    pausing.join();
    EXPECT_LE(failed, kTimeout + 2.0);

    // The server restarted: the session of the creation is gone, its tables are not.
    m_server.resume();
    m_server.stop();
    m_server.start();
    const billing::PlanCreated created = billing::createPlan(plain, *m_query, request);
    ASSERT_TRUE(created.plan) << created.refusal.toStdString();
    EXPECT_EQ(scalar(*onBooks(), u"select count(*) from CB_2017N03_2017N03_A"_qs), u"2"_qs);
}

// 水量录入 on a server that stops: a reading lost with it leaves its row as the books
// hold it (the reading saved before, with its volume and charges), not an empty reading
// beside the charges of the earlier one.
TEST_F(LostServerTest, AReadingLostWithTheServerLeavesTheRowAsTheBooksHoldIt)
{
    using namespace testsupport;
    useBooks(u"zls_lost"_qs);
    {
        const auto books = connectTo(u"zls_lost"_qs);
        addCategories(*books, {{u"居民"_qs, u"2.50"_qs, u"0"_qs, u"0.30"_qs}});
        addMasters(*books, {{u"北区"_qs, u"B1"_qs, u"王工"_qs}});
        addAccounts(*books, {{u"U1"_qs, u"M1"_qs, u"北区"_qs, u"居民"_qs, u"正常"_qs, u"100"_qs}});
        ASSERT_TRUE(makePlan(*books, u"2017N03_2017N03"_qs, {u"北区"_qs}, 3, 3));
    }
    ProgramFolder folder;
    ModuleHost host;
    ASSERT_TRUE(host.load(u"csgl/volentry.so"_qs));
    QWidget *page = host.open(m_connection.get(), u"admin"_qs);
    widget<QComboBox>(page, u"CmbBox_AA"_qs)->setCurrentText(u"2017N03_2017N03"_qs);
    widget<QComboBox>(page, u"CmbBox_AB"_qs)->setCurrentText(u"北区"_qs);
    widget<QPushButton>(page, u"Bt_AA"_qs)->click();
    processEvents();
    auto *grid = widget<QTableView>(page, u"SGrid_A"_qs);
    const auto type = [&](const QString &reading) {
        grid->setCurrentIndex(grid->model()->index(1, 7));
        QTest::keyClicks(grid, reading);
        QTest::keyClick(grid, Qt::Key_Return);
        processEvents();
    };
    // 本期示数|抄表水量|抄表水费|水资源费 of the row on screen, and in the books.
    const auto shown = [&] {
        return QStringList{cell(grid, 7, 1), cell(grid, 8, 1), cell(grid, 11, 1), cell(grid, 13, 1)}
            .join(u'|');
    };
    const auto books = [&] {
        return scalar(*connectTo(u"zls_lost"_qs),
                      u"select concat_ws('|',本期示数,抄表水量,抄表水费,水资源费) "
                      "from CB_2017N03_2017N03_A"_qs);
    };
    type(u"130"_qs);
    ASSERT_EQ(shown(), u"130|30|75|9"_qs);

    m_server.stop();
    m_dialogs.clear();
    type(u"150"_qs);
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_TRUE(m_dialogs.lastMessage().contains(u"没有保存"_qs))
        << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(shown(), u"130|30|75|9"_qs) << "the row as the books hold it";
    m_server.start();
    EXPECT_EQ(books(), u"130|30|75.00|9.00"_qs);

    // The server back, the reading is saved and the row shows it.
    m_dialogs.clear();
    type(u"150"_qs);
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(shown(), u"150|50|125|15"_qs);
}

} // namespace
