// The reading cycle at the size of a city utility: WATER_BENCH_METERS customer meters
// (default 500 000) in master-meter groups of 200, with ten earlier plans on the
// books (ten bill rows per meter in K_欠费用户). Each round makes two plans over every
// group, one through the system's code as the modules run it (createPlan, the group
// locks of reading entry, the settlement and the submission in parts of one
// transaction each, with the operation log) and one by bare set-based statements for
// the same result, each bare step one transaction on a connection without statement
// limit or read time-out; the two sides take turns to go first. Last come one line
// per step, "<step>  <system s>  <bare s>  <ratio>", medians over the rounds
// (WATER_BENCH_ROUNDS, default 3). It exits non-zero when a step fails.
// Run through bench/run-bench.sh, which starts a private durable server.

#include "bench/benchtiming.h"
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/billformula.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/plantables.h"

#include "platform/db/dberror.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace billing {
// From readingentry.h, whose Reading cannot stand beside the one of billformula.h.
QString groupLock(const Plan &plan, const QString &group);
} // namespace billing

namespace {

using bench::median;
using bench::seconds;

constexpr int kMetersPerGroup = 200;
constexpr int kEarlierPlans = 10;

// A connection of its own for the bare side and the filling of the books: no
// statement limit and no read time-out, the way an administrator's client runs one
// big statement.
class BareConnection
{
public:
    explicit BareConnection(const QString &database)
    {
        const QString host = qEnvironmentVariable("WATER_TEST_HOST", u"127.0.0.1:3306"_qs);
        const QByteArray name = host.section(u':', 0, 0).toUtf8();
        const unsigned port = host.section(u':', 1, 1).toUInt();
        const QByteArray user = qEnvironmentVariable("WATER_TEST_USER", u"waterhub"_qs).toUtf8();
        const QByteArray password = qEnvironmentVariable("WATER_TEST_PASSWORD").toUtf8();
        const QByteArray db = database.toUtf8();
        m_mysql = mysql_init(nullptr);
        mysql_optionsv(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(m_mysql, name.constData(), user.constData(), password.constData(),
                                db.constData(), port, nullptr, 0))
            throw std::runtime_error(mysql_error(m_mysql));
        run(u"SET SESSION sql_mode='STRICT_ALL_TABLES,NO_BACKSLASH_ESCAPES,"
            "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION', max_statement_time=0"_qs);
    }
    ~BareConnection() { mysql_close(m_mysql); }

    void run(const QString &statement)
    {
        const QByteArray text = statement.toUtf8();
        if (mysql_real_query(m_mysql, text.constData(), text.size()) != 0)
            throw std::runtime_error(std::string(mysql_error(m_mysql)) + " in: "
                                     + statement.left(200).toStdString());
        if (MYSQL_RES *result = mysql_store_result(m_mysql))
            mysql_free_result(result);
    }
    // The statements as one transaction; with WATER_BENCH_DETAIL the slow ones are
    // printed with their time.
    void transaction(const QStringList &statements)
    {
        static const bool detail = qEnvironmentVariableIsSet("WATER_BENCH_DETAIL");
        run(u"start transaction"_qs);
        for (const QString &statement : statements) {
            QElapsedTimer timer;
            timer.start();
            run(statement);
            if (detail && timer.elapsed() >= 300) {
                std::printf("    %7.2f s  %s\n", double(timer.elapsed()) / 1000,
                            qPrintable(statement.simplified().left(150)));
            }
        }
        run(u"commit"_qs);
    }

private:
    MYSQL *m_mysql = nullptr;
};

QStringList groupNames(int groups)
{
    QStringList names;
    for (int i = 1; i <= groups; ++i)
        names << QStringLiteral("G%1").arg(i);
    return names;
}

QString groupList(const QStringList &groups)
{
    return u'\'' + groups.join(u"','"_qs) + u'\'';
}

void fillBooks(BareConnection &c, int meters, int groups)
{
    const QString n = QString::number(meters);
    const QString g = QString::number(groups);
    c.run(u"insert into B_用水性质 values ('居民',2.5,0.8,0.2),('商业',4,1,0.3),('工业',5,1.2,0.4)"_qs);
    c.run(u"insert into D_总表信息(总表名称,总表别名,水表编号,管理人员,总表性质,抄表示数,贴补水量,"
          "户头定额,容量定额,奖惩水损,水损奖,水损罚,水损定额,水厂提留率,固定水价,报修电话) "
          "select concat('G',seq),concat('Z',seq),concat('ZM',seq),concat('K',seq mod 50),"
          "'一级总表',1000,0,1,30,20,5,8,15,10,1.2,'12345' from seq_1_to_"_qs
          + g);
    // Meters spread over the groups; a few suspended; the three ways of charging.
    c.run(u"insert into G_抄表信息(水表编号,用户编号,用水性质,最小需量,所属总表,收费模式,抄表计划,"
          "水表示数,贴补水量,累积欠费,抄表状态) select concat('M',seq),concat('U',seq),"
          "elt(1+seq mod 3,'居民','商业','工业'),5,concat('G',1+seq mod "_qs
          + g
          + u"),elt(1+seq mod 3,'基数*用水单价','(基数+用水量)*用水单价','用水量*用水单价'),"
            "'2015N10_2015N12',seq mod 1000,seq mod 7,0.35,if(seq mod 100=0,'暂停','正常') "
            "from seq_1_to_"_qs
          + n);
    c.run(u"insert into H_用户信息(用户编号,户主姓名,本组序号) "
          "select concat('U',seq),concat('户',seq),seq div "_qs
          + g + u" from seq_1_to_"_qs + n);
    c.run(u"insert into E_水表信息(水表编号,规格型号,最大示数,水表状态) "
          "select concat('M',seq),'LXS-15',99999,'使用' from seq_1_to_"_qs
          + n);
    c.run(u"insert into E_预存水费(用户编号,水表编号,预存金额) select concat('U',seq),"
          "concat('M',seq),(seq mod 400)+0.5 from seq_1_to_"_qs
          + n + u" where seq mod 3=0"_qs);
    // Ten earlier plans, submitted; their bills on the books, a tenth still open.
    for (int p = 1; p <= kEarlierPlans; ++p) {
        const QString plan = billing::planName(2015, p, p);
        c.run(QStringLiteral("insert into J_抄表计划(计划名称,抄表日期,抄表范围,时间跨度,抄表月份,"
                             "计划状态) values('%1','2015/%2/20','','','%2','完成')")
                  .arg(plan)
                  .arg(p, 2, 10, QLatin1Char('0')));
        c.run(QStringLiteral("insert into K_欠费用户(用户编号,水表编号,用户姓名,所属总表,用水性质,"
                             "上期示数,本期示数,抄表水量,水费单价,抄表水费,本期金额,开票金额,"
                             "收费与否,收费模式,抄表计划,票据状态) select 用户编号,水表编号,"
                             "concat('户',用户编号),所属总表,用水性质,水表示数,水表示数+9,9,2.5,"
                             "22.5,22.5,22,if(crc32(concat(水表编号,%2)) mod 10=0,'未收','已收'),"
                             "收费模式,'%1','已打印' from G_抄表信息")
                  .arg(plan)
                  .arg(p));
    }
    c.run(u"create table bench_deposits as select * from E_预存水费"_qs);
}

// Every meter and master meter read (what reading entry leaves), not measured.
void readAll(BareConnection &c, const QString &plan, int step)
{
    c.transaction({QStringLiteral("update `CB_%1_A` set 本期示数=上期示数+%2+(length(水表编号) mod 9),"
                                  "抄表水量=本期示数-上期示数,抄表水费=(抄表水量+贴补水量)*水费单价,"
                                  "容量水费=12,水资源费=(抄表水量+贴补水量)*0.2")
                       .arg(plan)
                       .arg(step),
                   QStringLiteral("update `CB_%1_C` set 本期示数=上期示数+%2*250,抄表水量=%2*250,"
                                  "供水总量=%2*250")
                       .arg(plan)
                       .arg(step)});
}

// --- The bare side ----------------------------------------------------------------

QStringList bareCreation(const QString &plan, const QStringList &groups)
{
    const QString a = QStringLiteral("`CB_%1_A`").arg(plan);
    return {
        QStringLiteral("insert into J_抄表计划(计划名称,抄表日期,抄表范围,时间跨度,抄表月份,计划状态) "
                       "values('%1','2017/02/20','%2','x','02','完成')")
            // Names marked apart and the plan made as finished: the system's plan of the
            // round reads the same groups, and its creation refuses a group that another
            // open plan reads and leaves out the meters one holds. The bare plan is opened
            // once both creations are done.
            .arg(plan, u'~' + groups.join(u";~") + u';'),
        QStringLiteral(
            "insert into %1(用户编号,水表编号,用户姓名,所属总表,用水性质,本组序号,上期示数,贴补水量,"
            "水费单价,最小需量,上期欠费,抄表人员,报修电话,时间跨度,用户状态,收费模式,水表型号,收费方式,"
            "抄表计划,贴补说明) select g.用户编号,g.水表编号,h.户主姓名,g.所属总表,g.用水性质,"
            "h.本组序号,g.水表示数,g.贴补水量,p.水费单价,g.最小需量*2,g.累积欠费,d.管理人员,d.报修电话,"
            "'x',g.抄表状态,g.收费模式,e.规格型号,'现金','%2',g.贴补说明 from G_抄表信息 g "
            "left join H_用户信息 h on h.用户编号=g.用户编号 "
            "left join E_水表信息 e on e.水表编号=g.水表编号 "
            "left join (select 总表名称,管理人员,报修电话 from D_总表信息 group by 总表名称) d "
            "on d.总表名称=g.所属总表 "
            "left join B_用水性质 p on p.用水性质=g.用水性质 "
            "where g.所属总表 in (%3) and g.抄表状态='正常'")
            .arg(a, plan, groupList(groups)),
        QStringLiteral("insert into `CB_%1_C`(总表名称,总表别名,管理人员,抄表计划,水表编号,上期示数,"
                       "贴补水量) select 总表名称,总表别名,管理人员,'%1',水表编号,抄表示数,贴补水量 "
                       "from D_总表信息 where 总表性质='一级总表' and 总表名称 in (%2)")
            .arg(plan, groupList(groups)),
        QStringLiteral("insert into `CB_%1_B`(总表名称,抄表计划,管理人员) "
                       "select distinct 总表名称,抄表计划,管理人员 from `CB_%1_C`")
            .arg(plan),
    };
}

// The tables of a bare plan are made before its clock starts, as the definitions
// are the same on both sides.
void bareTables(BareConnection &c, const QString &plan)
{
    c.run(billing::billTableDefinition(QStringLiteral("`CB_%1_A`").arg(plan), 1, 2));
    c.run(billing::summaryTableDefinition(QStringLiteral("`CB_%1_B`").arg(plan),
                                          {u"居民"_qs, u"商业"_qs, u"工业"_qs}));
    c.run(billing::masterTableDefinition(QStringLiteral("`CB_%1_C`").arg(plan)));
}

// The settlement for the same result, one pass: the statements of the system's
// settlement over all groups at once, without the guard of the plan state.
QStringList bareSettlement(const billing::Plan &plan, const QString &journal, const QString &today)
{
    QStringList statements;
    for (const QString &part : billing::planSettlementParts(plan, journal, today, {QStringList()})) {
        for (const QString &statement : part.split(u";\n"_qs, Qt::SkipEmptyParts)) {
            if (!statement.contains(u"@wh_plan_state"_qs))
                statements << statement;
        }
    }
    return statements;
}

// The submission for the same result, one pass: the statements of the system's
// submission over all groups at once, without its guards.
QStringList bareSubmission(const billing::Plan &plan, const QStringList &categories)
{
    QStringList statements;
    for (const QString &part : billing::planSubmissionParts(plan, categories, {QStringList()})) {
        for (const QString &statement : part.split(u";\n"_qs, Qt::SkipEmptyParts)) {
            if (!statement.contains(u"@wh_"_qs))
                statements << statement;
        }
    }
    return statements;
}

// The program's start-up, timed through startup_probe (built beside this program) in
// a program folder holding every module library of the build and the settings of the
// bench's server: from the start of the process to the painted login dialog, and from
// the pick of the account set (the bench's books) to the painted main window. Medians
// of starts; empty when a start failed (said on the way).
struct StartUp
{
    double toLogin = 0;
    double toMainWindow = 0;
};

std::optional<StartUp> startUpTimes(const QString &database, int starts)
{
    testsupport::ProgramFolder folder;
    folder.writeServerSettings();
    const QDir dist(testsupport::distFolder());
    int libraries = 0;
    for (QDirIterator it(dist.path(), {u"*.so"_qs}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString source = it.next();
        const QString target = folder.path() + u'/' + dist.relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).path());
        if (QFile::copy(source, target))
            ++libraries;
    }
    const QString setName = QStringLiteral("性能测试账套_%1").arg(QCoreApplication::applicationPid());
    auto registry = testsupport::connect(u"zls_ts_0"_qs);
    testsupport::exec(*registry, QStringLiteral("insert into a_ztmc(账套名称,数据库) values('%1','%2')")
                                     .arg(setName, database));
    std::printf("\nstart-up: %d module libraries in the program folder\n", libraries);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"WATER_PROBE_PASSWORD"_qs, QString::fromLatin1(testsupport::kAdminPassword));
    if (!environment.contains(u"QT_QPA_PLATFORM"_qs))
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    std::vector<double> toLogin, toMainWindow;
    for (int start = 0; start < starts; ++start) {
        QProcess probe;
        probe.setProcessEnvironment(environment);
        // The platform's notes on its offscreen windows would fill the report.
        probe.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        probe.start(QCoreApplication::applicationDirPath() + u"/startup_probe"_qs,
                    {folder.path(), setName, u"admin"_qs});
        QString line;
        while (probe.waitForReadyRead(40000) || probe.canReadLine()) {
            if (!probe.canReadLine())
                continue;
            line = QString::fromUtf8(probe.readLine()).trimmed();
            if (line == u"login"_qs)
                toLogin.push_back(double(clock.nsecsElapsed()) / 1e6);
            else
                break;
        }
        probe.waitForFinished(10000);
        if (!line.startsWith(u"main "_qs) || toLogin.size() != size_t(start + 1)) {
            std::printf("start-up failed: %s\n", qPrintable(line.isEmpty() ? u"no answer"_qs : line));
            testsupport::exec(*registry, QStringLiteral("delete from a_ztmc where 账套名称='%1'").arg(setName));
            return std::nullopt;
        }
        toMainWindow.push_back(line.mid(5).toDouble());
        std::printf("%5d  start-up to login %7.1f ms   login to main window %7.1f ms\n", start + 1,
                    toLogin.back(), toMainWindow.back());
        std::fflush(stdout);
    }
    testsupport::exec(*registry, QStringLiteral("delete from a_ztmc where 账套名称='%1'").arg(setName));
    return StartUp{median(toLogin), median(toMainWindow)};
}

struct StepTimes
{
    std::vector<double> system;
    std::vector<double> bare;
};

const char *const kSteps[] = {"create plan", "lock groups", "settle plan", "submit plan"};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int meters = qEnvironmentVariableIntValue("WATER_BENCH_METERS") > 0
                           ? qEnvironmentVariableIntValue("WATER_BENCH_METERS")
                           : 500000;
    const int rounds = qEnvironmentVariableIntValue("WATER_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("WATER_BENCH_ROUNDS")
                           : 3;
    const int groups = std::max(1, meters / kMetersPerGroup);
    testsupport::TestDatabase database(true);
    db::Query query(&database.connection());
    BareConnection bare(database.name());
    const billing::Runner run{QStringLiteral("bench")};
    const QStringList names = groupNames(groups);

    std::printf("filling the books: %d meters in %d groups, %d earlier plans (%d bill rows) ...\n",
                meters, groups, kEarlierPlans, meters * kEarlierPlans);
    std::fflush(stdout);
    std::printf("fill books %.1f s\n", seconds([&] { fillBooks(bare, meters, groups); }));
    const QString journal = billing::ensureJournal(query);
    const QString today = QDate::currentDate().toString(u"yyyy/MM/dd"_qs);

    StepTimes times[4];
    bool failed = false;
    const auto fail = [&](const char *step, const QString &why) {
        std::printf("%s failed: %s\n", step, qPrintable(why));
        std::fflush(stdout);
        failed = true;
    };
    std::printf("\nround  step          system(s)    bare(s)\n");
    for (int round = 0; round < rounds && !failed; ++round) {
        const QString systemName = billing::planName(2020 + round, 1, 2);
        const QString bareName = billing::planName(2020 + round, 3, 4);
        bareTables(bare, bareName);
        double now[4][2] = {};
        // Each step: the system's and the bare way, in turns first.
        const auto both = [&](int step, const std::function<void()> &system,
                              const std::function<void()> &bareWay) {
            const auto runSystem = [&] {
                try {
                    now[step][0] = seconds(system);
                } catch (const db::DbError &error) {
                    fail(kSteps[step], error.message());
                }
            };
            const auto runBare = [&] {
                try {
                    now[step][1] = seconds(bareWay);
                } catch (const std::exception &error) {
                    fail(kSteps[step], u"bare: "_qs + QString::fromUtf8(error.what()));
                }
            };
            if ((round + step) % 2 == 0) {
                runSystem();
                runBare();
            } else {
                runBare();
                runSystem();
            }
            std::printf("%5d  %-12s %10.2f %10.2f\n", round + 1, kSteps[step], now[step][0],
                        now[step][1]);
            std::fflush(stdout);
            times[step].system.push_back(now[step][0]);
            times[step].bare.push_back(now[step][1]);
        };

        std::optional<billing::Plan> plan;
        both(0, [&] {
            billing::PlanRequest request;
            request.name = systemName;
            request.readingDate = u"2017/02/20"_qs;
            request.groups = names;
            request.startMonth = 1;
            request.endMonth = 2;
            const billing::PlanCreated created = billing::createPlan(run, query, request);
            plan = created.plan;
            if (!plan)
                fail(kSteps[0], created.refusal);
        }, [&] { bare.transaction(bareCreation(bareName, names)); });
        if (failed)
            break;
        bare.run(QStringLiteral("update J_抄表计划 set 计划状态='录入示数' where 计划名称='%1'")
                     .arg(bareName));
        const auto barePlan = billing::findPlan(run, query, bareName);
        readAll(bare, systemName, 2 * round + 3);
        readAll(bare, bareName, 2 * round + 3);

        // Reading entry locks each group once its readings are in.
        both(1, [&] {
            for (const QString &group : names) {
                run.open(query, billing::groupLock(*plan, group));
            }
        }, [&] {
            for (const QString &group : names) {
                bare.transaction({QStringLiteral("update J_抄表计划 set 加锁总表=concat("
                                                 "coalesce(加锁总表,''),'%1&') where 计划名称='%2'")
                                      .arg(group, bareName)});
            }
        });
        if (failed)
            break;

        // The same balances for both settlements.
        bare.transaction({u"delete from E_预存水费"_qs,
                          u"insert into E_预存水费 select * from bench_deposits"_qs});
        both(2, [&] {
            // The count the operator confirms comes first, as in 水费结算.
            run.open(query, billing::unsettledCount(*plan));
            const QStringList parts = billing::planSettlementParts(
                *plan, journal, today,
                billing::partsOfGroups(run, query, billing::billGroupCounts(*plan)));
            QElapsedTimer part;
            part.start();
            const bool detail = qEnvironmentVariableIsSet("WATER_BENCH_DETAIL");
            run.parts(query, parts, true, [&](int done) {
                if (detail)
                    std::printf("    part %d: %.2f s\n", done, double(part.restart()) / 1000);
            });
        }, [&] { bare.transaction(bareSettlement(*barePlan, journal, today)); });
        if (failed)
            break;

        const QStringList categories = billing::summaryCategories(run, query, *plan);
        both(3, [&] {
            const QStringList parts = billing::planSubmissionParts(
                *plan, categories,
                billing::partsOfGroups(run, query, billing::billGroupCounts(*plan)));
            run.parts(query, parts, false);
        }, [&] { bare.transaction(bareSubmission(*barePlan, categories)); });
    }
    std::printf("bill rows per plan: %s\n",
                qPrintable(testsupport::scalar(database.checker(),
                                               QStringLiteral("select count(*) from `CB_%1_A`")
                                                   .arg(billing::planName(2020, 1, 2)))));
    if (failed)
        return 1;
    const std::optional<StartUp> startUp = startUpTimes(database.name(), 10);
    if (!startUp)
        return 1;

    std::printf("\nmedian of %d   system(s)    bare(s)    ratio\n", rounds);
    for (int step = 0; step < 4; ++step) {
        const double system = median(times[step].system);
        const double bareTime = median(times[step].bare);
        std::printf("%-12s  %9.2f  %9.2f  %7.2f\n", kSteps[step], system, bareTime,
                    system / bareTime);
    }
    std::printf("start-up to login %.0f ms\n", startUp->toLogin);
    std::printf("login to main window %.0f ms\n", startUp->toMainWindow);
    return 0;
}
