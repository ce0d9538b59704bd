#include "runtime/billing/plantables.h"

#include "runtime/billing/billformula.h"
#include "runtime/billing/readingcharge.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/indexes.h"
#include "runtime/servererrors.h"

#include "platform/db/dberror.h"
#include "platform/db/mariadbconnection.h"

#include <QDate>
#include <QRegularExpression>

#include <QHash>

#include <algorithm>
#include <iterator>

namespace billing {

namespace {

// clang-format off
// The bill table: 40 columns; K_欠费用户 repeats the first 39 in this order.
// Month defaults are filled in per plan (%1 start, %2 end).
const char16_t *const kBillColumns[] = {
    u"用户编号 varchar(16)", u"水表编号 varchar(20)", u"用户姓名 varchar(40)",
    u"所属总表 varchar(16)", u"用水性质 varchar(20)", u"本组序号 int DEFAULT 0",
    u"始抄月份 int DEFAULT %1", u"终抄月份 int DEFAULT %2",
    u"上期示数 numeric(19,0) DEFAULT 0", u"本期示数 numeric(19,0) DEFAULT 0",
    u"抄表水量 numeric(19,0) DEFAULT 0", u"贴补水量 numeric(19,0) DEFAULT 0",
    u"水费单价 numeric(19,2) DEFAULT 0", u"抄表水费 numeric(19,2) DEFAULT 0",
    u"容量水费 numeric(19,2) DEFAULT 0", u"水资源费 numeric(19,2) DEFAULT 0",
    u"最小需量 numeric(19,2) DEFAULT 0", u"最低水费 numeric(19,2) DEFAULT 0",
    u"排污水费 numeric(19,2) DEFAULT 0", u"上期欠费 numeric(19,2) DEFAULT 0",
    u"滞纳金 numeric(19,2) DEFAULT 0", u"本期金额 numeric(19,2) DEFAULT 0",
    u"扣除预存 numeric(19,2) DEFAULT 0", u"开票金额 numeric(19,0) DEFAULT 0",
    u"预存余额 numeric(19,2) DEFAULT 0", u"累积欠费 numeric(19,2) DEFAULT 0",
    u"抄表人员 varchar(16)", u"报修电话 varchar(16)", u"收费人员 varchar(16)",
    u"时间跨度 varchar(16)", u"制据日期 varchar(16)",
    u"票据编号 numeric(19,0) DEFAULT 0", u"票据状态 varchar(16) DEFAULT '未打印'",
    u"用户状态 varchar(10)", u"收费与否 varchar(10)", u"收费模式 varchar(30)",
    u"水表型号 varchar(20)", u"收费方式 varchar(10)", u"抄表计划 varchar(16)",
    u"贴补说明 varchar(400)",
};

const char16_t *const kSummaryHead[] = {
    u"总表名称 varchar(16)", u"管理人员 varchar(16)", u"抄表计划 varchar(16)",
};

const char16_t *const kSummaryTail[] = {
    u"供水总量 numeric(18,2)", u"用户水费 numeric(18,2)", u"容量水费 numeric(18,2)",
    u"水资源费 numeric(18,2)", u"排污水费 numeric(18,2)", u"实收金额 numeric(18,2)",
    u"收费水量 numeric(18,2)", u"固定水价 numeric(18,2)", u"户头金额 numeric(18,2)",
    u"水损奖惩 numeric(18,2)", u"水工应得 numeric(18,2)", u"水厂提留 numeric(18,2)",
    u"水工实得 numeric(18,2)", u"水厂实得 numeric(18,2)", u"本期水损 numeric(18,2)",
    u"加减水损 numeric(18,2)", u"计算水损 numeric(18,2)", u"考核水损 numeric(18,2)",
    u"收费户数 int", u"平均水价 numeric(18,2)", u"滞纳金 numeric(18,2)",
};

const char16_t *const kMasterColumns[] = {
    u"总表名称 varchar(20)", u"总表别名 varchar(20)", u"管理人员 varchar(16)",
    u"抄表计划 varchar(16)", u"水表编号 varchar(20)",
    u"上期示数 numeric(19,2) DEFAULT 0", u"本期示数 numeric(19,2) DEFAULT 0",
    u"抄表水量 numeric(19,2) DEFAULT 0", u"贴补水量 numeric(19,2) DEFAULT 0",
    u"供水总量 numeric(19,2) DEFAULT 0",
};
// clang-format on

QStringList indexClauses(QChar suffix)
{
    QStringList clauses;
    for (const QStringList &columns : schema::planIndexColumns(suffix))
        clauses << schema::indexClause(columns);
    return clauses;
}

// The plan tables' text columns compare like the schema's: the code page, without
// case, trailing blanks ignored.
QString columnDefinition(const QString &nameAndType)
{
    const qsizetype blank = nameAndType.indexOf(u' ');
    QString type = nameAndType.mid(blank + 1);
    if (type.startsWith(u"varchar")) {
        const qsizetype end = type.indexOf(u')') + 1;
        type.insert(end, QStringLiteral(" COLLATE gbk_chinese_ci"));
    }
    return quotedName(nameAndType.left(blank)) + u' ' + type + QStringLiteral(" NULL");
}

QString columnName(const char16_t *nameAndType)
{
    const QString text = QString::fromUtf16(nameAndType);
    return text.left(text.indexOf(u' '));
}

QString createTable(const QString &tableName, const QStringList &definitions)
{
    return QStringLiteral("CREATE TABLE ") + tableName + u'(' + definitions.join(u',')
           + QStringLiteral(") ENGINE=InnoDB");
}

// The name as information_schema holds it (lower_case_table_names=1).
QString storedTableName(const QString &planName, char16_t suffix)
{
    return (QStringLiteral("cb_") + planName + u'_' + suffix).toLower();
}

QString tableName(const QString &planName, char16_t suffix)
{
    return quotedName(QStringLiteral("CB_") + planName + u'_' + suffix);
}

QString tableCount(const QString &planName,
                   std::initializer_list<char16_t> suffixes = {u'a', u'b', u'c'})
{
    QStringList counts;
    for (char16_t suffix : suffixes) {
        counts << QStringLiteral("(select count(*) from information_schema.tables where "
                                 "table_schema=database() and table_name=%1)")
                      .arg(quoted(storedTableName(planName, suffix)));
    }
    return counts.join(u'+');
}

QString groupList(const QStringList &groups)
{
    QStringList literals;
    for (const QString &group : groups)
        literals << quoted(group);
    return literals.join(u',');
}

// The session that ran query is gone (the server stopped or stopped answering, the
// network dropped): the server undoes what it left open, and every further statement
// would only connect anew and wait once more for a server that has gone.
bool sessionLost(const db::Query &query, const db::DbError &error)
{
    return isConnectionLost(error) || !query.connection() || !query.connection()->isOpen();
}

// Creating and deleting a plan hold a lock on its name for the whole server session:
// it outlasts the transactions of the creation's steps, and the server drops it with
// the session when the connection is lost. So tables of a plan name that has no plan
// row, found while holding the lock, are leftovers of a creation cut off, never those
// of a creation running on another workstation (its plan row is committed only with
// its fill), and a deletion never drops the tables of a creation that follows it.
//
// Between the creation's transactions (its table definitions commit on their own) the
// session holds the lock with no transaction open, where the server's limit for an idle
// transaction does not reach. While the lock is held the session's idle limit is that
// same bound, so a workstation that stops answering loses the lock within it.
class PlanNameLock
{
public:
    // Waits up to waitSeconds for the lock (0: not at all).
    PlanNameLock(const Runner &run, db::Query &query, const QString &planName, int waitSeconds)
        : m_run(run)
        , m_query(query.connection())
        , m_name(QStringLiteral("left(concat(%1,'@',database()),64)").arg(quoted(planName)))
    {
        m_run.open(m_query,
                   QStringLiteral("select get_lock(%1,%2) into @wh_name_lock;\n"
                                  "set session wait_timeout = if(@wh_name_lock = 1, %3, "
                                  "@@session.wait_timeout);\n"
                                  "select @wh_name_lock")
                       .arg(m_name)
                       .arg(waitSeconds)
                       .arg(db::MariaDbConnection::kIdleHoldSeconds));
        m_held = m_query.field(0).asInteger() == 1;
    }
    ~PlanNameLock()
    {
        // A lost session took the lock with it.
        if (!m_held || !m_query.connection() || !m_query.connection()->isOpen())
            return;
        try {
            m_run.exec(m_query, QStringLiteral("do release_lock(%1);\n"
                                               "set session wait_timeout = default")
                                    .arg(m_name));
        } catch (const db::DbError &) {
            // Released with the session at the latest.
        }
    }
    PlanNameLock(const PlanNameLock &) = delete;
    PlanNameLock &operator=(const PlanNameLock &) = delete;

    bool held() const { return m_held; }

private:
    const Runner &m_run;
    db::Query m_query;
    QString m_name;
    bool m_held = false;
};

// A deletion waits this long (seconds) for a creation of its plan's name, which finds
// the plan there and gives up at once.
constexpr int kNameLockWait = 5;
// The server's lock-wait error, which a name lock not had within its wait stands for.
constexpr unsigned int kLockWaitErrno = 1205;

// The part of a bill row's (alias) extra volume the bill charged. A bill charges its
// extra volume with the water read (抄表水费), or with the base in the charge mode
// 基数*用水单价; a meter nobody read was charged none of it in the other modes, and the
// account keeps it for the reading that charges it. A deduction is charged as far as
// readingcharge.h applies it.
QString chargedExtra(const QString &alias)
{
    return QStringLiteral("case when %1.贴补水量<0 then %2 when (%1.贴补水量=0 or %1.抄表水费<>0 "
                          "or %1.水费单价=0 or %1.收费模式=%3) then coalesce(%1.贴补水量,0) else 0 end")
        .arg(alias, appliedExtraExpression(alias, alias + QStringLiteral(".抄表水量")),
             quoted(QString::fromUtf16(kModeBase)));
}

// The volume a bill row (alias) charges: its volume read and the part of its extra volume
// the bill charged, so the tons an unread meter's next bill charges are counted once.
QString billedVolume(const QString &alias)
{
    return QStringLiteral("%1.抄表水量+%2").arg(alias, chargedExtra(alias));
}

// Per group of D_总表信息 the averaged quotas of the pay computation.
const QString kGroupQuotas = QStringLiteral(
    "(select 总表名称 g, avg(水损定额) quota, avg(奖惩水损) threshold, avg(水损奖) bonus, "
    "avg(水损罚) penalty, avg(户头定额) perAccount, avg(水厂提留率) retention "
    "from D_总表信息 group by 总表名称) d on d.g=s.总表名称");

} // namespace

// --- Runner ---------------------------------------------------------------------

void Runner::open(db::Query &query, const QString &statement) const
{
    if (logged)
        LogAndOpen(operatorName, query, statement);
    else
        PlainOpen(operatorName, query, statement);
}

void Runner::exec(db::Query &query, const QString &statement) const
{
    if (logged)
        LogAndExec(operatorName, query, statement);
    else
        PlainExec(operatorName, query, statement);
}

bool Runner::guarded(db::Query &query, const QString &statement, bool open) const
{
    return logged ? guard::runGuarded(operatorName, query, statement, open)
                  : guard::runGuardedPlain(query, statement, open);
}

bool Runner::guardedParts(db::Query &query, const QStringList &parts, bool openLast,
                          const std::function<void(int)> &onPart) const
{
    return guard::runShowingRefusals([&] { this->parts(query, parts, openLast, onPart); });
}

void Runner::parts(db::Query &query, const QStringList &parts, bool openLast,
                   const std::function<void(int)> &onPart) const
{
    RunParts(logged ? std::optional<QString>(operatorName) : std::nullopt, query, parts,
             openLast, onPart);
}

QList<QStringList> partsOfGroups(const Runner &run, db::Query &query, const QString &counts,
                                 const QStringList &order)
{
    run.open(query, counts);
    QHash<QString, qint64> rows;
    QStringList seen;
    for (query.first(); !query.eof(); query.next()) {
        const QString group = query.field(0).asString();
        rows.insert(group.trimmed().toLower(), query.field(1).asInteger());
        seen << group;
    }
    QList<QStringList> parts{QStringList()};
    qint64 inPart = 0;
    for (const QString &group : order.isEmpty() ? seen : order) {
        const qint64 count = rows.value(group.trimmed().toLower());
        if (!parts.last().isEmpty() && inPart + count > kRowsPerPart) {
            parts << QStringList();
            inPart = 0;
        }
        parts.last() << group;
        inPart += count;
    }
    return parts;
}

// --- Names ----------------------------------------------------------------------

bool isPlanName(const QString &name)
{
    static const QRegularExpression rule(
        QStringLiteral("^[0-9]{4}N(0[1-9]|1[0-2])_[0-9]{4}N(0[1-9]|1[0-2])$"));
    return rule.match(name).hasMatch();
}

QString planName(int year, int startMonth, int endMonth)
{
    const int startYear = endMonth >= startMonth ? year : year - 1;
    return QStringLiteral("%1N%2_%3N%4")
        .arg(startYear, 4, 10, QLatin1Char('0'))
        .arg(startMonth, 2, 10, QLatin1Char('0'))
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(endMonth, 2, 10, QLatin1Char('0'));
}

int planMonths(int startMonth, int endMonth)
{
    return endMonth >= startMonth ? endMonth - startMonth + 1 : endMonth - startMonth + 13;
}

QString periodText(const QString &name)
{
    QString text = name;
    return text.replace(u'N', u'.');
}

// --- Plan -----------------------------------------------------------------------

QString billGroupCounts(const Plan &plan)
{
    return QStringLiteral("select 所属总表,count(*) from %1 group by 所属总表 order by 所属总表")
        .arg(plan.billTable());
}

QString Plan::billTable() const
{
    return tableName(m_name, u'A');
}

QString Plan::summaryTable() const
{
    return tableName(m_name, u'B');
}

QString Plan::masterTable() const
{
    return tableName(m_name, u'C');
}

std::optional<Plan> findPlan(const Runner &run, db::Query &query, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (!isPlanName(trimmed))
        return std::nullopt;
    run.open(query, QStringLiteral("select 计划状态, %1 表数, %2 账单表数 from J_抄表计划 "
                                   "where 计划名称=%3 limit 1")
                        .arg(tableCount(trimmed), tableCount(trimmed, {u'a'}), quoted(trimmed)));
    if (query.isEmpty())
        return std::nullopt;
    Plan plan;
    plan.m_name = trimmed;
    plan.m_state = query.field(0).asString().trimmed();
    plan.m_hasTables = query.field(1).asInteger() == 3;
    plan.m_hasBillTable = query.field(2).asInteger() == 1;
    return plan;
}

QString refuseUnlessReading(const Plan &plan, const QString &message)
{
    return guard::resetVariable(QStringLiteral("@wh_plan_state"))
           + guard::lockInto(QStringLiteral("@wh_plan_state"), QStringLiteral("max(计划状态)"),
                             QStringLiteral("J_抄表计划 where 计划名称=") + quoted(plan.name()))
           + guard::refuseUnless(QStringLiteral("@wh_plan_state = ")
                                     + quoted(QString::fromUtf16(kStateReading)),
                                 message);
}

// --- Work orders on a meter that a plan bills ------------------------------------

namespace {

const QString kUnsubmitted =
    QStringLiteral("coalesce(计划状态,'') not in ('完成','已经提交')");

} // namespace

UnsubmittedPlans unsubmittedPlans(const Runner &run, db::Query &query)
{
    run.open(query, QStringLiteral("select 计划名称 from J_抄表计划 where %1 order by 计划名称")
                        .arg(kUnsubmitted));
    UnsubmittedPlans open;
    for (query.first(); !query.eof(); query.next())
        open.names << query.field(0).asString();
    for (const QString &name : open.names) {
        const std::optional<Plan> plan = findPlan(run, query, name);
        if (plan && plan->hasTables())
            open.plans << *plan;
    }
    return open;
}

QString planHoldsMeterMessage(const QString &planName, const QString &step)
{
    return QStringLiteral("抄表计划[%1]中有该水表的账单,计划还没有提交,请在该计划提交后再%2！")
        .arg(planName, step);
}

QString newPlanMessage()
{
    return QStringLiteral("刚刚生成了新的抄表计划,本次操作没有保存,请重试！");
}

QString lockUnsubmittedPlans(const UnsubmittedPlans &open)
{
    QStringList names = {QStringLiteral("''")};
    for (const QString &name : open.names)
        names << quoted(name);
    // Every unsubmitted plan row is locked by this read, the listed ones included.
    return guard::lockInto(QStringLiteral("@wh_new_plans"),
                           QStringLiteral("coalesce(sum(计划名称 not in (%1)),0)")
                               .arg(names.join(u',')),
                           QStringLiteral("J_抄表计划 where ") + kUnsubmitted)
           + guard::refuseUnless(QStringLiteral("@wh_new_plans = 0"), newPlanMessage());
}

QString refuseWhilePlanHolds(const UnsubmittedPlans &open, const QString &held,
                             const QString &step)
{
    return refuseWhilePlanHolds(open, held, [&step](const QString &planName) {
        return planHoldsMeterMessage(planName, step);
    });
}

QString refuseWhilePlanHolds(const UnsubmittedPlans &open, const QString &held,
                             const std::function<QString(const QString &)> &message)
{
    QString sql = lockUnsubmittedPlans(open);
    for (const Plan &plan : open.plans) {
        sql += QStringLiteral("set @wh_held=(select count(*) from J_抄表计划 where 计划名称=%1 and "
                              "%2)*(select count(*) from %3 a where %4);\n")
                   .arg(quoted(plan.name()), kUnsubmitted, plan.billTable(), held);
        sql += guard::refuseUnless(QStringLiteral("@wh_held = 0"), message(plan.name()));
    }
    return sql;
}

QString extraVolumeChange(const UnsubmittedPlans &open, const QString &customer,
                          const QString &meter, const QString &change)
{
    QString sql;
    for (const Plan &plan : open.plans) {
        // The bill can still change: its plan is still read and nothing has billed the
        // row, as the reading entry asks before it writes a reading. A row read already
        // is charged again for its new extra volume; an unread one is when it is read.
        const QString row =
            QStringLiteral("a.用户编号=%1 and a.水表编号=%2 and (%3)<>0 and a.收费与否 is null "
                           "and not exists (select 1 from K_欠费用户 k where k.抄表计划=%4 and "
                           "k.水表编号=a.水表编号) and exists (select 1 from J_抄表计划 j where "
                           "j.计划名称=%4 and j.计划状态=%5)")
                .arg(customer, meter, change, quoted(plan.name()),
                     quoted(QString::fromUtf16(kStateReading)));
        sql += QStringLiteral("update %1 a set a.贴补水量=a.贴补水量-(%2) where %3;\n")
                   .arg(plan.billTable(), change, row);
        sql += readingCharges(plan, row + QStringLiteral(" and not ")
                                        + unreadCondition(QStringLiteral("a")));
    }
    return sql
           + QStringLiteral("update G_抄表信息 set 贴补水量=coalesce(贴补水量,0)-(%3) where 用户编号=%1 "
                            "and 水表编号=%2 and 抄表状态<>'销户';\n")
                 .arg(customer, meter, change);
}

// --- A valve shut by a suspension or closure ------------------------------------

QString valveShutMark()
{
    return quoted(QString::fromUtf16(kValveShutMark));
}

// --- Definitions ----------------------------------------------------------------

QString volumeColumn(const QString &category)
{
    return quotedName(category.trimmed() + u'量');
}

QString chargeColumn(const QString &category)
{
    return quotedName(category.trimmed() + u'费');
}

QStringList billColumnNames()
{
    QStringList names;
    for (const char16_t *column : kBillColumns)
        names << columnName(column);
    return names;
}

QStringList summaryTailColumns()
{
    QStringList names;
    for (const char16_t *column : kSummaryTail)
        names << columnName(column);
    return names;
}

std::optional<QString> categoryClash(const QString &category)
{
    const QString trimmed = category.trimmed();
    QStringList fixed = summaryTailColumns();
    for (const char16_t *column : kSummaryHead)
        fixed << columnName(column);
    for (const QString &column : {trimmed + u'量', trimmed + u'费'}) {
        if (fixed.contains(column, Qt::CaseInsensitive)) {
            return QStringLiteral("用水性质[%1]与抄表计划汇总表的固定列[%2]同名,"
                                  "请先修改该用水性质的名称!")
                .arg(trimmed, column);
        }
    }
    return std::nullopt;
}

QString billTableDefinition(const QString &tableName, int startMonth, int endMonth)
{
    QStringList definitions;
    for (const char16_t *column : kBillColumns) {
        QString text = QString::fromUtf16(column);
        text.replace(QStringLiteral("%1"), QString::number(startMonth));
        text.replace(QStringLiteral("%2"), QString::number(endMonth));
        definitions << columnDefinition(text);
    }
    definitions << indexClauses(u'A');
    return createTable(tableName, definitions);
}

QString summaryTableDefinition(const QString &tableName, const QStringList &categories)
{
    QStringList definitions;
    for (const char16_t *column : kSummaryHead)
        definitions << columnDefinition(QString::fromUtf16(column));
    for (const QString &category : categories) {
        const QString trimmed = category.trimmed();
        definitions << volumeColumn(trimmed) + QStringLiteral(" numeric(19,2) NULL DEFAULT 0")
                    << chargeColumn(trimmed) + QStringLiteral(" numeric(19,2) NULL DEFAULT 0");
    }
    for (const char16_t *column : kSummaryTail)
        definitions << columnDefinition(QString::fromUtf16(column) + QStringLiteral(" DEFAULT 0"));
    definitions << indexClauses(u'B');
    return createTable(tableName, definitions);
}

QString masterTableDefinition(const QString &tableName)
{
    QStringList definitions;
    for (const char16_t *column : kMasterColumns)
        definitions << columnDefinition(QString::fromUtf16(column));
    return createTable(tableName, definitions);
}

QStringList summaryCategories(const Runner &run, db::Query &query, const Plan &plan)
{
    run.open(query, QStringLiteral("select column_name from information_schema.columns where "
                                   "table_schema=database() and table_name=%1 "
                                   "order by ordinal_position")
                        .arg(quoted(storedTableName(plan.name(), u'b'))));
    QStringList columns;
    for (query.first(); !query.eof(); query.next())
        columns << query.field(0).asString();
    const qsizetype head = std::size(kSummaryHead);
    const qsizetype tail = std::size(kSummaryTail);
    const qsizetype pairs = columns.size() - head - tail;
    QStringList categories;
    for (qsizetype i = head; pairs >= 0 && pairs % 2 == 0 && i < head + pairs; i += 2) {
        const QString volume = columns[i];
        const QString charge = columns[i + 1];
        if (!volume.endsWith(u'量') || !charge.endsWith(u'费')
            || volume.chopped(1) != charge.chopped(1)) {
            break;
        }
        categories << volume.chopped(1);
    }
    if (pairs < 0 || pairs % 2 != 0 || categories.size() * 2 != pairs) {
        throw db::DbError(QStringLiteral("抄表计划[%1]的汇总表%2不是本系统建立的格式!")
                              .arg(plan.name(), plan.summaryTable()));
    }
    return categories;
}

// --- Creation -------------------------------------------------------------------

QString planExistsMessage()
{
    return QStringLiteral("数据库中该计划已经存在!");
}

QString planBeingMadeMessage(const QString &planName)
{
    return QStringLiteral("其他工作站正在生成(或删除)抄表计划[%1],请等它完成后再试!").arg(planName);
}

QString noGroupsMessage()
{
    return QStringLiteral("请选择你要抄表的所属总表");
}

QString groupHeldMessage(const QString &group, const QString &planName)
{
    return QStringLiteral("总表[%1]已经在抄表计划[%2]中,该计划还没有提交,不能再生成包含该总表的计划!")
        .arg(group, planName);
}

QString groupsTakenMessage()
{
    return QStringLiteral("其他工作站刚刚生成了包含所选总表的抄表计划,本次没有生成计划,请刷新后重试!");
}

std::optional<QString> groupNameProblem(const QString &group)
{
    if (!group.contains(u';'))
        return std::nullopt;
    return QStringLiteral("总表名称[%1]中含有字符;,请使用不含分号的总表名称!").arg(group);
}

namespace {

// What createPlan checks of the request itself, before it asks the server anything.
std::optional<QString> checkRequestText(const PlanRequest &request)
{
    if (!isPlanName(request.name))
        return QStringLiteral("抄表计划名称[%1]不符合计划命名规则!").arg(request.name);
    if (request.groups.isEmpty())
        return noGroupsMessage();
    for (const QString &group : request.groups) {
        if (const auto problem = groupNameProblem(group))
            return problem;
    }
    if (!QDate::fromString(request.readingDate, QStringLiteral("yyyy/MM/dd")).isValid())
        return QStringLiteral("抄表日期[%1]不是有效的日期!").arg(request.readingDate);
    return std::nullopt;
}

// What createPlan checks on the server, holding the plan's name lock, before anything
// is written; the refusal or nothing. leftovers tells whether tables of the plan are
// there without its plan row.
std::optional<QString> checkRequest(const Runner &run, db::Query &query,
                                    const PlanRequest &request, QStringList *categories,
                                    QStringList *openPlans, bool *leftovers)
{
    run.open(query, QStringLiteral("select (select count(*) from J_抄表计划 where 计划名称=%1) 计划数,"
                                   "%2 表数,(select character_maximum_length from "
                                   "information_schema.columns where table_schema=database() "
                                   "and table_name='j_抄表计划' and column_name='抄表范围') 范围宽度")
                        .arg(quoted(request.name), tableCount(request.name)));
    if (query.field(0).asInteger() > 0)
        return planExistsMessage();
    *leftovers = query.field(1).asInteger() > 0;
    // 抄表范围 holds every group followed by ";"; the server would refuse a longer list
    // only after the tables were made.
    const qint64 rangeWidth = query.field(2).asInteger();
    if (request.groups.join(u';').size() + 1 > rangeWidth) {
        return QStringLiteral("选择的抄表总表太多,计划的抄表范围最多%1个字符,请分成几个计划!")
            .arg(rangeWidth);
    }
    // A group read by two open plans would be billed twice for one month's water. A
    // city's plan names 2 500 groups: they are looked up, not compared in pairs.
    run.open(query, QStringLiteral("select 计划名称,抄表范围 from J_抄表计划 where %1 "
                                   "order by 计划名称")
                        .arg(kUnsubmitted));
    QHash<QString, QString> heldBy;
    for (query.first(); !query.eof(); query.next()) {
        *openPlans << query.field(0).asString();
        for (const QString &held : query.field(1).asString().split(u';'))
            heldBy.insert(held.trimmed().toCaseFolded(), query.field(0).asString().trimmed());
    }
    for (const QString &group : request.groups) {
        const auto held = heldBy.constFind(group.trimmed().toCaseFolded());
        if (held != heldBy.cend())
            return groupHeldMessage(group.trimmed(), *held);
    }
    run.open(query, QStringLiteral("select 用水性质 from B_用水性质 order by 用水性质 "));
    // Read before the end is tested: an empty category table gives one blank category.
    query.first();
    do {
        *categories << (query.eof() ? QString() : query.field(0).asString().trimmed());
        if (const auto clash = categoryClash(categories->last()))
            return clash;
        query.next();
    } while (!query.eof());
    for (qsizetype i = 0; i < categories->size(); ++i) {
        for (qsizetype j = i + 1; j < categories->size(); ++j) {
            if (categories->at(i).compare(categories->at(j), Qt::CaseInsensitive) == 0)
                return QStringLiteral("用水性质[%1]重复,请先修改用水性质!").arg(categories->at(i));
        }
    }
    return std::nullopt;
}

// The plan row, one transaction with the fill that follows it.
QString planRowStatements(const Plan &plan, const PlanRequest &request,
                          const QStringList &openPlans)
{
    const QString name = quoted(plan.name());
    QString range;
    for (const QString &group : request.groups)
        range += group + u';';
    QString sql;
    sql += guard::lockInto(QStringLiteral("@wh_plans"), QStringLiteral("count(*)"),
                           QStringLiteral("J_抄表计划 where 计划名称=") + name);
    sql += guard::refuseUnless(QStringLiteral("@wh_plans = 0"), planExistsMessage());
    // Every open plan row is locked: a plan of the same groups made on another
    // workstation meanwhile waits for this one or is seen by it. Only a plan made since
    // the check is searched for the groups.
    QStringList seen = {QStringLiteral("''")};
    for (const QString &name : openPlans)
        seen << quoted(name);
    QStringList held;
    for (const QString &group : request.groups)
        held << QStringLiteral("locate(%1,concat(';',ifnull(抄表范围,'')))>0")
                    .arg(quoted(u';' + group.trimmed() + u';'));
    sql += guard::lockInto(QStringLiteral("@wh_held_groups"),
                           QStringLiteral("coalesce(sum(计划名称 not in (%1) and (%2)),0)")
                               .arg(seen.join(u','), held.join(QStringLiteral(" or "))),
                           QStringLiteral("J_抄表计划 where ") + kUnsubmitted);
    sql += guard::refuseUnless(QStringLiteral("@wh_held_groups = 0"), groupsTakenMessage());
    sql += QStringLiteral("insert into J_抄表计划(计划名称,抄表日期,抄表范围,时间跨度,抄表月份,计划状态) "
                          "values(%1,%2,%3,%4,%5,%6);\n")
               .arg(name, quoted(request.readingDate), quoted(range),
                    quoted(periodText(plan.name())),
                    quoted(QStringLiteral("%1").arg(request.endMonth, 2, 10, QLatin1Char('0'))),
                    quoted(QString::fromUtf16(kStateReading)));
    return sql;
}

// The customer meters of the chosen groups that the creation leaves out, for the
// session that creates the plan.
const QString kLeftOut = QStringLiteral("wh_plan_left_out");

// The bill rows of some of the plan's groups: one per reading account in 正常 that is
// not left out (heldByOpenPlans). Names, orders and models come from one row each where a key repeats in H_用户信息 or
// E_水表信息, so no account is billed twice; a copied empty number counts as 0 like the
// column defaults. The lookups are grouped joins on the key (the server evaluates
// them per account through the key's index), not a subquery per column and row.
QString billFill(const Plan &plan, const PlanRequest &request, const QStringList &groups)
{
    const QString months = QString::number(planMonths(request.startMonth, request.endMonth));
    return QStringLiteral(
               "insert into %1(用户编号,水表编号,用户姓名,所属总表,用水性质,本组序号,上期示数,"
               "贴补水量,水费单价,最小需量,上期欠费,抄表人员,报修电话,时间跨度,用户状态,收费模式,"
               "水表型号,收费方式,抄表计划,贴补说明) "
               "select g.用户编号,g.水表编号,h.户主姓名,g.所属总表,g.用水性质,coalesce(h.本组序号,0),"
               "coalesce(g.水表示数,0),coalesce(g.贴补水量,0),coalesce(p.水费单价,0),"
               "coalesce(g.最小需量,0)*%2,coalesce(g.累积欠费,0),d.管理人员,d.报修电话,%3,"
               "g.抄表状态,g.收费模式,e.规格型号,'现金',%4,g.贴补说明 "
               "from G_抄表信息 g "
               "left join (select 用户编号 k,min(ID) id from H_用户信息 group by 用户编号) hk "
               "on hk.k=g.用户编号 left join H_用户信息 h on h.ID=hk.id "
               "left join (select 水表编号 k,min(规格型号) 规格型号 from E_水表信息 "
               "group by 水表编号) e on e.k=g.水表编号 "
               "left join (select 总表名称,管理人员,报修电话 from D_总表信息 where 总表名称 in "
               "(%5) group by 总表名称) d on d.总表名称=g.所属总表 "
               "left join (select 用水性质,水费单价 from B_用水性质 group by 用水性质) p "
               "on p.用水性质=g.用水性质 "
               "where g.所属总表 in (%5) and g.抄表状态='正常' and not exists (select 1 from %6 t "
               "where t.水表编号=g.水表编号 and t.用户编号=g.用户编号);\n")
        .arg(plan.billTable(), months, quoted(periodText(plan.name())), quoted(plan.name()),
             groupList(groups), kLeftOut);
}

// The list is made afresh in the creation's transaction (a temporary table commits
// nothing).
QString leftOutStart()
{
    return QStringLiteral("drop temporary table if exists %1;\n"
                          "create temporary table %1 (水表编号 varchar(20),用户编号 varchar(16),"
                          "计划名称 varchar(16),key(水表编号)) ENGINE=InnoDB;\n")
        .arg(kLeftOut);
}

// After the plan rows are locked: a plan made since open was read would not be searched
// for the meters it holds (heldByOpenPlans), so the creation is refused, to be tried
// again.
QString unseenPlansGuard(const Plan &plan, const UnsubmittedPlans &open)
{
    QStringList seen = {quoted(plan.name())};
    for (const QString &name : open.names)
        seen << quoted(name);
    return guard::lockInto(QStringLiteral("@wh_unseen_plans"), QStringLiteral("count(*)"),
                           QStringLiteral("J_抄表计划 where %1 and 计划名称 not in (%2)")
                               .arg(kUnsubmitted, seen.join(u',')))
           + guard::refuseUnless(QStringLiteral("@wh_unseen_plans = 0"), newPlanMessage());
}

// The accounts of groups that an unsubmitted plan holds (moved here since it was made),
// one join per plan driven from the groups' accounts.
QString heldByOpenPlans(const Plan &plan, const UnsubmittedPlans &open, const QStringList &groups)
{
    QString sql;
    for (const Plan &other : open.plans) {
        if (other.name() == plan.name())
            continue;
        sql += QStringLiteral("insert into %1(水表编号,用户编号,计划名称) select g.水表编号,g.用户编号,%2 "
                              "from G_抄表信息 g join %3 a on a.水表编号=g.水表编号 and "
                              "a.用户编号=g.用户编号 where g.所属总表 in (%4) and "
                              "g.抄表状态='正常';\n")
                   .arg(kLeftOut, quoted(other.name()), other.billTable(), groupList(groups));
    }
    return sql;
}

QString leftOutSelect()
{
    return QStringLiteral("select 水表编号,用户编号,max(计划名称) from %1 "
                          "group by 水表编号,用户编号 order by 水表编号,用户编号;\n")
        .arg(kLeftOut);
}

// The master readings and the group summaries, after the bills.
QString masterStatements(const Plan &plan, const PlanRequest &request)
{
    const QString groups = groupList(request.groups);
    QString sql;
    sql += QStringLiteral("insert into %1(总表名称,总表别名,管理人员,抄表计划,水表编号,上期示数,"
                          "贴补水量) select 总表名称,总表别名,管理人员,%2,水表编号,"
                          "coalesce(抄表示数,0),coalesce(贴补水量,0) from D_总表信息 "
                          "where 总表性质='一级总表' and 总表名称 in (%3);\n")
               .arg(plan.masterTable(), quoted(plan.name()), groups);
    sql += QStringLiteral("insert into %1(总表名称,抄表计划,管理人员) "
                          "select distinct 总表名称,抄表计划,管理人员 from %2;\n")
               .arg(plan.summaryTable(), plan.masterTable());
    return sql;
}

} // namespace

class PlanCreation
{
public:
    static Plan plan(const QString &name)
    {
        Plan plan;
        plan.m_name = name;
        plan.m_state = QString::fromUtf16(kStateReading);
        plan.m_hasTables = true;
        plan.m_hasBillTable = true;
        return plan;
    }
};

PlanCreated createPlan(const Runner &run, db::Query &query, const PlanRequest &request,
                       const std::function<void(int, int)> &onPart,
                       const std::function<bool()> &onStart)
{
    if (auto refusal = checkRequestText(request))
        return {std::nullopt, *refusal, {}};
    // Held by another workstation making (or deleting) this very plan just now.
    const PlanNameLock lock(run, query, request.name, 0);
    if (!lock.held())
        return {std::nullopt, planBeingMadeMessage(request.name), {}};
    QStringList categories;
    QStringList openPlans;
    bool leftovers = false;
    if (auto refusal = checkRequest(run, query, request, &categories, &openPlans, &leftovers))
        return {std::nullopt, *refusal, {}};
    const UnsubmittedPlans open = unsubmittedPlans(run, query);
    if (onStart && !onStart())
        return {};

    const Plan plan = PlanCreation::plan(request.name);
    QStringList made;
    const auto dropMade = [&] {
        for (const QString &table : made) {
            try {
                run.exec(query, QStringLiteral("DROP TABLE IF EXISTS ") + table);
            } catch (const db::DbError &error) {
                // The first failure is the one reported. Without a session the next
                // creation of the plan removes them.
                if (sessionLost(query, error))
                    return;
            }
        }
    };
    try {
        // Left by a creation that was cut off (a lost server, a killed program): no
        // plan row names them, and the lock keeps every other creation of the plan out.
        if (leftovers) {
            run.exec(query, QStringLiteral("DROP TABLE IF EXISTS %1,%2,%3")
                                .arg(plan.billTable(), plan.summaryTable(), plan.masterTable()));
        }
        const QList<QStringList> groupParts = partsOfGroups(
            run, query,
            QStringLiteral("select 所属总表,count(*) from G_抄表信息 where 所属总表 in (%1) "
                           "and 抄表状态='正常' group by 所属总表")
                .arg(groupList(request.groups)),
            request.groups);
        run.exec(query, billTableDefinition(plan.billTable(), request.startMonth,
                                            request.endMonth));
        made << plan.billTable();
        run.exec(query, summaryTableDefinition(plan.summaryTable(), categories));
        made << plan.summaryTable();
        run.exec(query, masterTableDefinition(plan.masterTable()));
        made << plan.masterTable();
        QStringList parts;
        for (const QStringList &groups : groupParts)
            parts << heldByOpenPlans(plan, open, groups) + billFill(plan, request, groups);
        parts.first().prepend(leftOutStart()
                              + planRowStatements(plan, request, openPlans)
                              + unseenPlansGuard(plan, open));
        parts << masterStatements(plan, request) + leftOutSelect();
        run.parts(query, parts, true, [&](int done) {
            if (onPart)
                onPart(done, int(parts.size()));
        });
    } catch (const db::DbError &error) {
        if (!sessionLost(query, error))
            dropMade();
        if (guard::isRefusal(error))
            return {std::nullopt, error.message(), {}};
        throw;
    }
    PlanCreated created{plan, QString(), {}};
    for (query.first(); !query.eof(); query.next()) {
        created.leftOut << LeftOutMeter{query.field(0).asString(), query.field(1).asString(),
                                        query.field(2).asString()};
    }
    return created;
}

QString leftOutMessage(const QList<LeftOutMeter> &meters)
{
    if (meters.isEmpty())
        return {};
    constexpr qsizetype kListed = 10;
    QStringList lines = {QStringLiteral("下列%1块水表没有放进新的抄表计划:").arg(meters.size())};
    for (qsizetype i = 0; i < std::min(meters.size(), kListed); ++i) {
        const LeftOutMeter &meter = meters[i];
        lines << QStringLiteral("水表[%1](用户编号%2)还在未提交的抄表计划[%3]中")
                     .arg(meter.meter, meter.customer, meter.plan);
    }
    if (meters.size() > kListed)
        lines << QStringLiteral("……另有%1块水表没有列出").arg(meters.size() - kListed);
    lines << QStringLiteral("未提交计划中的水表在该计划提交后再进入新计划。");
    return lines.join(u'\n');
}

// --- Deletion -------------------------------------------------------------------

QString deletionRefusedMessage()
{
    return QStringLiteral("该计划已经不在录入示数状态,不能删除,请刷新列表!");
}

QString planBilledMessage()
{
    return QStringLiteral("该计划已经有账单开票、收费或者用预存抵扣,删除后这些水量会被重复收费,不能删除!");
}

namespace {

// A bill issued, collected or paid from the balance has left the plan: its open bill
// (未收, or 已收 from the balance) names the plan, or, once the counter took the open bill
// away, the bill row keeps the marks. Deleting the plan then would bill the same water
// again. Both are "table where condition" texts.
QString openBillsOf(const Plan &plan)
{
    return QStringLiteral("K_欠费用户 where 抄表计划=") + quoted(plan.name());
}

QString billedRowsOf(const Plan &plan)
{
    return plan.billTable()
           + QStringLiteral(" a where coalesce(a.收费与否,'') not in ('','不出票') "
                            "or coalesce(a.扣除预存,0)<>0 or coalesce(a.票据编号,0)<>0");
}

} // namespace

QString deletionRefusal(const Runner &run, db::Query &query, const Plan &plan)
{
    if (plan.state() != QStringView(kStateReading))
        return deletionRefusedMessage();
    QString count = QStringLiteral("select (select count(*) from %1)").arg(openBillsOf(plan));
    if (plan.hasBillTable())
        count += QStringLiteral(" + (select count(*) from %1)").arg(billedRowsOf(plan));
    run.open(query, count);
    return query.field(0).asInteger() > 0 ? planBilledMessage() : QString();
}

QString planDeletion(const Plan &plan)
{
    const QString name = quoted(plan.name());
    QString sql = guard::resetVariable(QStringLiteral("@wh_state"))
                  + guard::lockInto(QStringLiteral("@wh_state"), QStringLiteral("max(计划状态)"),
                                    QStringLiteral("J_抄表计划 where 计划名称=") + name)
                  + guard::refuseUnless(QStringLiteral("@wh_state = ")
                                            + quoted(QString::fromUtf16(kStateReading)),
                                        deletionRefusedMessage());
    // The locks hold off a settlement, a correction or a collection until the batch ends.
    sql += guard::lockInto(QStringLiteral("@wh_bills"), QStringLiteral("count(*)"),
                           openBillsOf(plan));
    if (plan.hasBillTable()) {
        sql += guard::lockInto(QStringLiteral("@wh_billed"), QStringLiteral("count(*)"),
                               billedRowsOf(plan));
    } else {
        sql += QStringLiteral("set @wh_billed = 0;\n");
    }
    sql += guard::refuseUnless(QStringLiteral("@wh_bills = 0 and @wh_billed = 0"),
                               planBilledMessage());
    return sql + QStringLiteral("delete from J_抄表计划 where 计划名称=%1;\n").arg(name)
           + QStringLiteral("DROP TABLE IF EXISTS %1,%2,%3;\n")
                 .arg(plan.billTable(), plan.summaryTable(), plan.masterTable());
}

bool deletePlan(const Runner &run, db::Query &query, const Plan &plan, const QString &then)
{
    // A refusal is said once the plan's name is let go: no lock waits on the operator.
    std::optional<db::DbError> refusal;
    {
        const PlanNameLock lock(run, query, plan.name(), kNameLockWait);
        if (!lock.held()) {
            refusal = db::DbError(guard::lockConflictMessage(), kLockWaitErrno);
        } else {
            try {
                if (then.isEmpty())
                    run.exec(query, planDeletion(plan));
                else
                    run.open(query, planDeletion(plan) + then);
            } catch (const db::DbError &error) {
                if (!guard::isRefusal(error) && !guard::isLockConflict(error))
                    throw;
                refusal = error;
            }
        }
    }
    return guard::runShowingRefusals([&] {
        if (refusal)
            throw *refusal;
    });
}

// --- Summaries ------------------------------------------------------------------

QString unreadCondition(const QString &alias)
{
    return QStringLiteral("(%1.本期示数=0 and %1.抄表水量=0 and %1.上期示数<>0)").arg(alias);
}

QString missingMasterReadings(const Plan &plan)
{
    return QStringLiteral("select * from ") + plan.masterTable()
           + QStringLiteral(" c where ") + unreadCondition(QStringLiteral("c"));
}

QString missingMasterReadingsNotice(const Plan &plan)
{
    return QStringLiteral("本期计划[") + plan.name()
           + QStringLiteral("]下还有一些总表没有输入水表示数!");
}

QString noFirstLevelMastersMessage(const Plan &plan, const QString &screen)
{
    return QStringLiteral("抄表计划[%1]所抄的总表中没有一级总表，%2中没有可以列出的总表：只有总表"
                          "性质为“一级总表”的总表在生成抄表计划时进入%2。")
        .arg(plan.name(), screen);
}

QString volumeSummary(const Plan &plan, const QStringList &categories)
{
    const QString bills = plan.billTable();
    const QString summary = plan.summaryTable();
    QString sql;
    if (!categories.isEmpty()) {
        // One pass over the bills for every category; the category is the reading
        // account's now. A group without bills of a category keeps that pair.
        QStringList sums;
        QStringList sets;
        for (qsizetype i = 0; i < categories.size(); ++i) {
            const QString k = categories[i].trimmed();
            sums << QStringLiteral("sum(case when m.用水性质=%1 then %3 end) v%2,"
                                   "sum(case when m.用水性质=%1 then (%3)*a.水费单价 end) c%2")
                        .arg(quoted(k))
                        .arg(i)
                        .arg(billedVolume(QStringLiteral("a")));
            // A category deleted since the plan was made has no price any more: its
            // charge is what its bills were charged, so volume and charge stay a pair.
            sets << QStringLiteral("s.%1=coalesce(t.v%3,s.%1),s.%2=if(exists(select 1 from "
                                   "B_用水性质 p where p.用水性质=%4),s.%2,coalesce(t.c%3,s.%2))")
                        .arg(volumeColumn(k), chargeColumn(k))
                        .arg(i)
                        .arg(quoted(k));
        }
        sql += QStringLiteral("update %1 s join (select a.所属总表 g,%2 from %3 a "
                              "join G_抄表信息 m on m.水表编号=a.水表编号 and m.用户编号=a.用户编号 "
                              "where a.抄表水量>=0 group by a.所属总表) t on t.g=s.总表名称 "
                              "set %4;\n")
                   .arg(summary, sums.join(u','), bills, sets.join(u','));
        for (const QString &category : categories) {
            const QString k = category.trimmed();
            sql += QStringLiteral("update %1 s join B_用水性质 p on p.用水性质=%2 "
                                  "set s.%3=s.%4*p.水费单价;\n")
                       .arg(summary, quoted(k), chargeColumn(k), volumeColumn(k));
        }
    }
    sql += QStringLiteral("update %1 s join (select 总表名称 g,sum(供水总量) v from %2 "
                          "group by 总表名称) t on t.g=s.总表名称 set s.供水总量=t.v;\n")
               .arg(summary, plan.masterTable());
    sql += QStringLiteral("update %1 s join (select a.所属总表 g,sum(a.抄表水费) f,count(a.本期示数) n,"
                          "sum(a.容量水费) c,sum(a.水资源费) r,sum(a.本期金额) m,"
                          "sum(%3) v from %2 a where a.本期金额>=0 group by a.所属总表) t "
                          "on t.g=s.总表名称 set s.用户水费=t.f,s.收费户数=t.n,s.容量水费=t.c,"
                          "s.水资源费=t.r,s.实收金额=t.m,s.收费水量=t.v;\n")
               .arg(summary, bills, billedVolume(QStringLiteral("a")));
    sql += QStringLiteral("update %1 set 本期水损=(供水总量-收费水量)/供水总量*100 "
                          "where 供水总量>0;\n")
               .arg(summary);
    return sql;
}

QString lossAndPaySummary(const Plan &plan)
{
    const QString b = plan.summaryTable();
    const QString oneRow = QStringLiteral("D_总表信息 d on d.总表名称=s.总表名称");
    const QStringList steps = {
        QStringLiteral("update %1 set 平均水价=case when 收费水量<>0 then 用户水费/收费水量 "
                       "else 平均水价 end,本期水损=(供水总量-收费水量)/供水总量*100 "
                       "where 供水总量>0"),
        QStringLiteral("update %1 s join %2 set s.固定水价=d.固定水价"),
        QStringLiteral("update %1 s join %3 set s.考核水损=d.quota"),
        QStringLiteral("update %1 set 计算水损=本期水损+加减水损"),
        QStringLiteral("update %1 s join %3 set s.水损奖惩=(d.threshold-s.计算水损)*d.bonus "
                       "where d.threshold>=s.计算水损"),
        QStringLiteral("update %1 s join %3 set s.水损奖惩=(d.threshold-s.计算水损)*d.penalty "
                       "where d.threshold<s.计算水损"),
        QStringLiteral("update %1 s join %3 set s.户头金额=s.收费户数*d.perAccount"),
        QStringLiteral("update %1 s join %2 set s.水工应得=s.供水总量*(s.考核水损-s.计算水损)/100"
                       "*s.固定水价+s.容量水费*d.容量定额/100+s.户头金额+s.水损奖惩"),
        QStringLiteral("update %1 s join %2 set s.水工应得=s.容量水费*d.容量定额/100+s.户头金额"
                       "+s.水损奖惩 where s.考核水损=0"),
        QStringLiteral("update %1 s join %3 set s.水厂提留=s.水工应得*d.retention/100"),
        QStringLiteral("update %1 set 水工实得=水工应得-水厂提留"),
        QStringLiteral("update %1 set 实收金额=用户水费+水资源费+容量水费+排污水费"),
        QStringLiteral("update %1 set 水厂实得=实收金额-水工应得"),
    };
    QString sql;
    for (QString step : steps) {
        step.replace(QStringLiteral("%1"), b);
        step.replace(QStringLiteral("%2"), oneRow);
        step.replace(QStringLiteral("%3"), kGroupQuotas);
        sql += step + QStringLiteral(";\n");
    }
    return sql;
}

// --- Submission -----------------------------------------------------------------

QString submissionRefusedMessage()
{
    return QStringLiteral("该计划已经被提交或删除,不能再次提交,请刷新列表!");
}

QString masterReadingMissingRefusal()
{
    return QStringLiteral("本期计划下还有一些总表没有输入水表示数!");
}

QString planSubmission(const Plan &plan, const QStringList &categories)
{
    return planSubmissionParts(plan, categories, {QStringList()}).join(QString());
}

QStringList planSubmissionParts(const Plan &plan, const QStringList &categories,
                                const QList<QStringList> &groupParts)
{
    const QString name = quoted(plan.name());
    const QString bills = plan.billTable();
    QString sql;
    // Marked 完成 first and only once: a second or stale submission stops here and
    // cannot roll older readings back over newer ones.
    sql += guard::resetVariable(QStringLiteral("@wh_state"));
    sql += guard::lockInto(QStringLiteral("@wh_state"), QStringLiteral("max(coalesce(计划状态,''))"),
                           QStringLiteral("J_抄表计划 where 计划名称=") + name);
    sql += guard::refuseUnless(QStringLiteral("@wh_state not in ('完成','已经提交')"),
                               submissionRefusedMessage());
    sql += QStringLiteral("update J_抄表计划 set 计划状态='完成' where 计划名称=%1;\n").arg(name);
    sql += guard::lockInto(QStringLiteral("@wh_missing"), QStringLiteral("count(*)"),
                           plan.masterTable() + QStringLiteral(" c where ")
                               + unreadCondition(QStringLiteral("c")));
    sql += guard::refuseUnless(QStringLiteral("@wh_missing = 0"), masterReadingMissingRefusal());
    sql += volumeSummary(plan, categories);
    sql += lossAndPaySummary(plan);
    QStringList parts{sql};
    // One pass over the accounts; every assignment reads the values from before the
    // update (MariaDB does not promise that for a multi-table update otherwise). The
    // extra volume the bill charged is taken off the account's: what a work order added
    // after the plan was made (work orders add to it) stays, with its note, and so does
    // what a deduction (an extra volume below 0) could not take off this bill; a meter
    // that a work order suspended or closed meanwhile keeps its state. A meter nobody
    // read keeps its last reading, so the next plan bills all its water since; one the
    // plan did not bill either keeps its arrears and extra volume.
    // A city's accounts go in parts of groups, each driven from the bills of its groups.
    //
    // The remainder carried is the open bill's where the bill is still open (a late fee
    // lives only there), and a change made to the carried remainder since the plan took
    // it (a late fee on an older plan's open bill) is kept on top. A row the plan never
    // billed (its group not settled) carries no remainder of its own: the account keeps
    // its arrears and extra volume for the next plan to bill.
    //
    // The account keeps what of its extra volume the bill did not charge (chargedExtra).
    //
    // A valve shut by a suspension or closure waits for a reading taken after the shut
    // (kValveShutMark): a meter nobody read keeps the mark.
    const QString unbilled = QStringLiteral("(a.收费与否 is null and k.水表编号 is null)");
    const QString extraLeft =
        QStringLiteral("(coalesce(g.贴补水量,0)-(%1))").arg(chargedExtra(QStringLiteral("a")));
    const QString unread = unreadCondition(QStringLiteral("a"));
    for (const QStringList &groups : groupParts) {
        const QString inPart = groups.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" and a.所属总表 in (%1)").arg(groupList(groups));
        parts << QStringLiteral("SET STATEMENT sql_mode='STRICT_ALL_TABLES,NO_BACKSLASH_ESCAPES,"
                                "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION,SIMULTANEOUS_ASSIGNMENT' "
                                "FOR update G_抄表信息 g join %1 a on a.水表编号=g.水表编号 "
                                "and a.用户编号=g.用户编号 left join K_欠费用户 k on k.抄表计划=%3 "
                                "and k.水表编号=a.水表编号 and k.收费与否='未收' set "
                                "g.贴补水量=if(%6,g.贴补水量,%2),g.贴补说明=if(not %6 and %2=0,'',g.贴补说明),"
                                "g.抄表状态=case when g.抄表状态 in ('暂停','销户') then g.抄表状态 "
                                "else '正常' end,g.累积欠费=if(%6,coalesce(g.累积欠费,0),"
                                "coalesce(k.累积欠费,a.累积欠费)+coalesce(g.累积欠费,0)"
                                "-coalesce(a.上期欠费,0)),"
                                "g.水表示数=if(%4,g.水表示数,a.本期示数),g.抄表时间=a.终抄月份,"
                                "g.抄表计划=if(%4 and g.抄表计划=%7,g.抄表计划,%3) "
                                "where a.本期金额>=0 and not (%4 and %6)%5;\n")
                     .arg(bills, extraLeft, name, unread, inPart, unbilled, valveShutMark());
    }
    // The register holds whole readings: cut, not rounded.
    parts.last() += QStringLiteral("update D_总表信息 d join %1 c on c.总表别名=d.总表别名 "
                                   "set d.贴补水量=0,d.抄表计划=%2,d.抄表示数=truncate(c.本期示数,0);\n")
                        .arg(plan.masterTable(), name);
    return parts;
}

} // namespace billing
