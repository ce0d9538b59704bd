#pragma once

// The reading plans and their three tables, the one place that names and shapes them.
//
// A plan is a row of J_抄表计划 named like 2017N03_2017N05, with three tables of its
// own: CB_<plan>_A (one bill row per customer meter, 40 columns, of which K_欠费用户
// repeats the first 39), CB_<plan>_B (one summary row per master-meter group and
// keeper, with a volume and a charge column per water-use category of the plan's
// creation) and CB_<plan>_C (one reading row per first-level master meter).
//
// A table name is built only from a Plan, and a Plan only from a name that matches
// the naming rule and names an existing J_抄表计划 row (findPlan) or from the plan
// this unit has just created. So no text typed or read from a list ever reaches SQL
// as an identifier.
//
// Statements run through a Runner: readplan sends its statements without the
// operation log, every other module through the logging runners.

#include "platform/db/query.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace billing {

// --- Running statements ---------------------------------------------------------

// How a module sends statements: logged with the operator's name (LogAndOpen,
// LogAndExec) or plain (PlainOpen, PlainExec). Failures raise db::DbError.
struct Runner
{
    QString operatorName;
    bool logged = true;

    void open(db::Query &query, const QString &statement) const;
    void exec(db::Query &query, const QString &statement) const;
    // A batch with guards (guardedbatch.h): a refusal or a lock conflict is shown in the
    // tip box and gives false with nothing written; other failures raise db::DbError.
    bool guarded(db::Query &query, const QString &statement, bool open = false) const;
    // Work too long for one statement limit as parts of one transaction (RunParts).
    void parts(db::Query &query, const QStringList &parts, bool openLast,
               const std::function<void(int)> &onPart = {}) const;
    // The same with the refusals and lock conflicts of guarded().
    bool guardedParts(db::Query &query, const QStringList &parts, bool openLast,
                      const std::function<void(int)> &onPart = {}) const;
};

// Work over a plan's groups goes in parts of about this many bill rows, so that each
// statement stays well within the statement limit however big the books grow.
inline constexpr qint64 kRowsPerPart = 20000;

// The groups packed, in order, into parts of about kRowsPerPart rows (a bigger group
// is a part of its own). counts is a select of group and row count; order gives the
// groups and their order, or when empty the groups of counts as they come.
QList<QStringList> partsOfGroups(const Runner &run, db::Query &query, const QString &counts,
                                 const QStringList &order = {});

class Plan;
// The select of the groups of plan's bill table with their rows, for partsOfGroups.
QString billGroupCounts(const Plan &plan);

// --- Plan names -----------------------------------------------------------------

// The plan states of 计划状态 (read back trimmed).
inline constexpr char16_t kStateReading[] = u"录入示数";
inline constexpr char16_t kStateDone[] = u"完成";
inline constexpr char16_t kStateSubmitted[] = u"已经提交";

// yyyyNmm_yyyyNmm with months 01 to 12, nothing else (no blanks, no lower-case n).
bool isPlanName(const QString &name);
// The name of a plan from startMonth to endMonth (1 to 12) ending in the given year;
// an end month before the start month makes the plan begin in the year before.
QString planName(int year, int startMonth, int endMonth);
// Months a plan covers: end - start + 1, or end - start + 13 across the new year.
int planMonths(int startMonth, int endMonth);
// The period text of 时间跨度: the name with every "N" replaced by ".".
QString periodText(const QString &name);

// --- A plan and its tables ------------------------------------------------------

class Plan
{
public:
    QString name() const { return m_name; }
    // 计划状态 trimmed, as it was when the plan was looked up.
    QString state() const { return m_state; }
    // All three tables existed when the plan was looked up (a plan row whose tables
    // are gone, e.g. left by an earlier installation's failed deletion, has none).
    bool hasTables() const { return m_hasTables; }
    // Its bill table CB_<plan>_A existed when the plan was looked up: enough for a
    // query that reads only the bills, whatever became of the other two tables.
    bool hasBillTable() const { return m_hasBillTable; }

    // Quoted identifiers, ready to stand in a statement.
    QString billTable() const;    // `CB_<plan>_A`
    QString summaryTable() const; // `CB_<plan>_B`
    QString masterTable() const;  // `CB_<plan>_C`

private:
    friend std::optional<Plan> findPlan(const Runner &, db::Query &, const QString &);
    friend class PlanCreation;
    Plan() = default;

    QString m_name;
    QString m_state;
    bool m_hasTables = false;
    bool m_hasBillTable = false;
};

// Looks name (trimmed) up with one select: nullopt when it breaks the naming rule
// (nothing is sent then) or no J_抄表计划 row has it. Raises db::DbError.
std::optional<Plan> findPlan(const Runner &run, db::Query &query, const QString &name);

// Guard statements for the head of a batch that writes a plan's readings or bills:
// lock the plan row and refuse with message (a fixed text, guardedbatch.h) unless the
// row still exists in 录入示数. Run the batch through Runner::guarded.
QString refuseUnlessReading(const Plan &plan, const QString &message);

// --- Work orders on a meter that a plan bills ------------------------------------

// The plans still to be submitted (neither 完成 nor 已经提交), in name order.
struct UnsubmittedPlans
{
    QStringList names; // every such plan row, as read
    QList<Plan> plans; // those of them that have their tables
};
UnsubmittedPlans unsubmittedPlans(const Runner &run, db::Query &query);

// Guard statements for the head of a work order's batch that moves a customer
// meter's reading account (a sewage adjustment, a meter swap). A plan not yet
// submitted has billed the meter from the account as it was, and its submission would
// roll its own reading over the order's: the water would be billed twice. So the batch
// is refused, naming the plan, while one of open.plans is still unsubmitted and holds
// a bill row matching held (SQL over the bill table as alias a, every value quoted);
// and refused when a plan was made since open was read. The plan rows stay locked to
// the end of the batch, so no submission slips in between. The refusal asks to do step
// (the order's stage: 归档, 勘查) after the plan's submission.
QString refuseWhilePlanHolds(const UnsubmittedPlans &open, const QString &held,
                             const QString &step = QStringLiteral("归档"));
// The same with the refusal message(plan name) of the caller's own.
QString refuseWhilePlanHolds(const UnsubmittedPlans &open, const QString &held,
                             const std::function<QString(const QString &)> &message);
// Its first guard alone: every unsubmitted plan row locked to the end of the batch, and
// the batch refused (newPlanMessage) when a plan was made since open was read.
QString lockUnsubmittedPlans(const UnsubmittedPlans &open);

// Statements that take change (SQL, a whole volume, e.g. a user variable: evaluated by
// every statement, so it must not depend on what they write) off the extra volume
// 贴补水量 of one customer meter (customer, meter: quoted values or user variables): off
// its reading account (not 销户), and off its bill row in every plan of open whose bill
// can still change (the plan 录入示数, the row not billed: 收费与否 empty and no open
// bill), recharging a row already read through readingcharge.h. A plan's submission
// then takes off the account what the bill applied, so the change counts once whether
// the plan bills it or leaves it to the next. The extra volume may go below 0: a
// deduction the bills apply as readingcharge.h says. Put lockUnsubmittedPlans(open)
// (or refuseWhilePlanHolds) ahead of it in the batch, before the account is locked.
QString extraVolumeChange(const UnsubmittedPlans &open, const QString &customer,
                          const QString &meter, const QString &change);
QString planHoldsMeterMessage(const QString &planName,
                              const QString &step = QStringLiteral("归档"));
QString newPlanMessage();

// --- A valve shut by a suspension or closure ------------------------------------

// A suspension (用户暂停) or closure (用户销户) charges its fee for the water up to its
// survey reading, which the survey makes the account's reading; the plans bill on from
// there while the water still flows. The order's construction shuts the valve, and the
// water up to the shut is billed by the first plan that reads the meter after it; until
// then the account's 抄表计划 holds this mark instead of a plan's name, and the order
// is not archived. The mark is no plan name and not "New".
inline constexpr char16_t kValveShutMark[] = u"关阀待抄";

// SQL: the mark, quoted.
QString valveShutMark();

// --- Table definitions ----------------------------------------------------------

// The 40 columns of CB_<plan>_A in order, as "name type" pairs.
QStringList billColumnNames();
// The fixed columns that follow the category pairs in CB_<plan>_B, in order (21).
QStringList summaryTailColumns();
// Why category cannot have its column pair in CB_<plan>_B (its 量 or 费 column would
// be one of the fixed columns), or nullopt when it can. The message names it.
std::optional<QString> categoryClash(const QString &category);

// CREATE TABLE of each table; the month defaults of CB_<plan>_A are the plan's
// months, the category pairs of CB_<plan>_B follow categories in order (trimmed).
// CB_<plan>_A and CB_<plan>_B carry their indexes (schema::planIndexColumns).
QString billTableDefinition(const QString &tableName, int startMonth, int endMonth);
QString summaryTableDefinition(const QString &tableName, const QStringList &categories);
QString masterTableDefinition(const QString &tableName);

// The column pair of a water-use category in CB_<plan>_B (the category trimmed and
// followed by 量 or 费), as quoted identifiers.
QString volumeColumn(const QString &category);
QString chargeColumn(const QString &category);

// The water-use categories whose column pairs CB_<plan>_B has, in column order (the
// categories of the plan's creation, whatever B_用水性质 holds now).
QStringList summaryCategories(const Runner &run, db::Query &query, const Plan &plan);

// --- Creating a plan ------------------------------------------------------------

struct PlanRequest
{
    QString name;        // must match the naming rule
    QString readingDate; // yyyy/MM/dd
    QStringList groups;  // master-meter groups in the order chosen, trimmed
    int startMonth = 0;  // 1 to 12
    int endMonth = 0;
};

// A customer meter of the chosen groups that a new plan left out, and the unsubmitted
// plan that holds it.
struct LeftOutMeter
{
    QString meter;
    QString customer;
    QString plan;
};

// The outcome of createPlan: the plan, or the message of why nothing was written.
struct PlanCreated
{
    std::optional<Plan> plan;
    QString refusal;
    QList<LeftOutMeter> leftOut; // in meter order
};

// Creates a plan all or nothing. Everything is checked first (name, groups, date,
// that the plan row does not exist, that no plan still open reads one of the groups,
// the category columns), refusals coming back as a message with nothing written; a
// creation of the same name running on another workstation meanwhile gives
// planExistsMessage(). Then onStart, when given, is asked whether to go on (false
// gives no plan and no refusal, nothing written). Tables of the plan that no plan row
// names are leftovers of a creation cut off and are dropped. Then the three tables are
// made (a table definition commits at once), and the plan row and the fill go in one
// transaction: one bill row per reading account of the groups in 抄表状态 "正常",
// one reading row per first-level master meter of the groups and one summary row
// per group and keeper. On any failure only the tables this call made are dropped
// (none once the connection is lost: the next creation removes them) and
// db::DbError is raised.
// A customer meter stands in one unsubmitted plan at most: an account that another
// such plan holds (moved to one of the groups since that plan was made) is left out;
// the result lists them.
// A plan made meanwhile on another workstation refuses the creation (newPlanMessage).
// The whole creation holds a lock on the plan's name for the session, so that two
// workstations never make, remove or drop the tables of one plan name at once.
// The fill goes in parts of groups (partsOfGroups) inside that one transaction;
// onPart(done, total) follows them.
PlanCreated createPlan(const Runner &run, db::Query &query, const PlanRequest &request,
                       const std::function<void(int, int)> &onPart = {},
                       const std::function<bool()> &onStart = {});

// A plan keeps its groups in one text, each followed by ";" (抄表范围), and reading
// entry splits it there: a group name holding ";" would come back as two groups. The
// refusal for such a name, for every screen that makes a group name and for
// createPlan; nullopt for a name that may be used.
std::optional<QString> groupNameProblem(const QString &group);

// The refusal texts of createPlan that callers and tests compare with.
QString planExistsMessage();   // "数据库中该计划已经存在!"
// Another workstation holds the plan's name: it is making (or deleting) that plan now.
QString planBeingMadeMessage(const QString &planName);
QString noGroupsMessage();     // "请选择你要抄表的所属总表"
// A group that a plan neither 完成 nor 已经提交 already reads, naming both; and the
// same found only inside the batch (a plan made meanwhile on another workstation).
QString groupHeldMessage(const QString &group, const QString &planName);
QString groupsTakenMessage();
// What the operator is told of the meters a creation left out (a handful listed, the
// rest counted); empty for none.
QString leftOutMessage(const QList<LeftOutMeter> &meters);

// --- Deleting a plan ------------------------------------------------------------

// One batch that deletes the plan row and drops its tables, guarded on the server:
// refused (the batch rolls back) with deletionRefusedMessage() unless the row is still
// in 录入示数, and with planBilledMessage() once a bill of the plan has been issued,
// collected or paid from the prepaid balance: an open bill of K_欠费用户 names the plan,
// or a bill row of it has 收费与否 (other than 不出票), 扣除预存 or 票据编号 set. The
// bill rows and open bills stay locked to the end. Missing tables are no error. A
// statement may follow it in the batch.
QString planDeletion(const Plan &plan);
// The refusal planDeletion() would give now, read without locks, so that the operator
// is refused before being asked to confirm: deletionRefusedMessage(),
// planBilledMessage(), or an empty text. The batch still checks again under its locks.
QString deletionRefusal(const Runner &run, db::Query &query, const Plan &plan);
// Runs planDeletion followed by then (a select, opened when given) through
// Runner::guarded, holding the plan's name lock (see createPlan): false, with the
// refusal or lock conflict shown, when nothing was deleted.
bool deletePlan(const Runner &run, db::Query &query, const Plan &plan, const QString &then);
QString deletionRefusedMessage();
QString planBilledMessage();

// --- Summary statements (submission, the operating and the revenue report) -------

// True (SQL) for a reading row of a plan table, bill row or master row, under alias,
// that nobody has read: 本期示数 still 0 with no volume over a previous reading that is
// not 0. A meter that rolled over to exactly 0 has its volume, and a reading of 0 over
// 0 (a new meter without flow) is a reading: rolling it forward loses nothing.
QString unreadCondition(const QString &alias);

// The master meters of the plan nobody has read (unreadCondition): a row means no
// summary may be written.
QString missingMasterReadings(const Plan &plan);
// The notice for them: "本期计划[<plan>]下还有一些总表没有输入水表示数!" (caption "提示!").
QString missingMasterReadingsNotice(const Plan &plan);
// Why a plan's master-meter list (总表水量录入) or its report by group (经营报表,
// 收益报表), named by screen, is empty: only first-level master meters ("一级总表")
// enter a plan, and its groups have none.
QString noFirstLevelMastersMessage(const Plan &plan, const QString &screen);

// The volume summary into CB_<plan>_B, one batch: per group and category the volume
// (read volume and the extra volume the bill applies, readingcharge.h)
// and charge (category of the reading account now, volume of bills with 抄表水量 not
// negative; the charge at the category's price, or for a category deleted since the
// plan was made at the prices the bills carry), 供水总量 from the master readings, then over the bills whose 本期金额 is
// not negative 用户水费, 收费户数, 容量水费, 水资源费, 实收金额 (sum of 本期金额),
// 收费水量, and 本期水损 where 供水总量 is above 0. A group without such rows keeps
// its values. categories are those of summaryCategories().
QString volumeSummary(const Plan &plan, const QStringList &categories);

// The loss-and-pay summary of CB_<plan>_B from its volumes and the quotas of the
// groups' D_总表信息 rows, 13 updates in one batch. 平均水价 divides only where
// 收费水量 is not 0 (it keeps its value there), so no division by zero can fail it.
QString lossAndPaySummary(const Plan &plan);

// --- Submitting a plan ----------------------------------------------------------

// The whole submission as one batch, for one transaction: the plan row locked and
// marked 完成 first, refused unless it exists and is neither 完成 nor 已经提交, and
// refused when a master reading is missing; then volumeSummary, lossAndPaySummary
// and the roll-forward. Each bill with 本期金额 not negative rolls into the reading
// account of the same meter and customer: 水表示数, 累积欠费, 抄表时间, 抄表计划; its
// 抄表状态 becomes 正常 unless a work order set 暂停 or 销户 meanwhile; the extra volume
// the bill charged (a deduction as far as the bill applied it, readingcharge.h) is taken
// off 贴补水量, and 贴补说明 is cleared when nothing is left. An unread
// meter (unreadCondition) keeps its last reading, and a valve-shut mark
// (kValveShutMark) in its 抄表计划, which only a reading clears; unless the plan billed
// it (收费与否 set) it is left out altogether, arrears and extra volume included. A read meter the
// plan never billed keeps its arrears and extra volume for the next plan, and so does
// the extra volume a bill did not charge (a meter nobody read, not charged by base).
// Each master meter of CB_<plan>_C gets its reading cut to a whole number, 贴补水量 0 and the
// plan. Run it through guard::runGuarded or catch the refusals.
QString planSubmission(const Plan &plan, const QStringList &categories);
// The same as parts of one transaction (Runner::parts) for a plan of many groups:
// the guards and summaries, then the roll-forward in the parts of groupParts (from
// partsOfGroups; an empty entry stands for all groups).
QStringList planSubmissionParts(const Plan &plan, const QStringList &categories,
                                const QList<QStringList> &groupParts);
QString submissionRefusedMessage();
QString masterReadingMissingRefusal();

} // namespace billing
