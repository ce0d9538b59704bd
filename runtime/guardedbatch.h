#pragma once

// Several workstations work on one account set. A change that relies on what a list
// showed earlier (an order still at the stage shown, a bill still 未收, a meter still
// 正品, a number not yet taken, a plan still 录入示数) re-checks it inside its own
// batch: it locks the rows it relies on, and stops the batch with a refusal when they
// changed. The runner rolls the whole batch back, so nothing of it is written.
//
// A batch built with these pieces looks like
//     guard::lockInto("@wh_stage", "传票状态", "F_报装申请 where 传票号='XZ-100001-1'")
//     + guard::refuseUnless("@wh_stage = '勘察'", "该传票已经被其他工作站处理，请刷新后重试！")
//     + <the change> ...
// and is run through guard::runGuarded().

#include "platform/db/dberror.h"
#include "platform/db/query.h"

#include <QString>

#include <functional>

namespace guard {

// "select <expression> into <variable> from <fromWhere> for update;\n": reads one
// value and locks the rows read until the batch ends. fromWhere is SQL text with every
// value already quoted. A select that finds no row leaves the variable as it was, so
// a guard should count (count(*)) or first reset the variable (resetVariable).
QString lockInto(const QString &variable, const QString &expression, const QString &fromWhere);
// The same, giving up after waitSeconds (a lock wait, 1205) instead of the session's
// lock wait: for quick steps that should say at once that a long batch holds the rows.
QString lockIntoWaiting(const QString &variable, const QString &expression,
                        const QString &fromWhere, int waitSeconds);
// "set <variable> = null;\n"
QString resetVariable(const QString &variable);

// "IF NOT (condition) THEN SIGNAL ...; END IF;\n": stops the batch unless condition
// (SQL) holds. message is a fixed text of the program (at most 128 characters, never
// operator input); the refusal carries it.
QString refuseUnless(const QString &condition, const QString &message);

// The error a guard raised: its message() is the guard's text.
bool isRefusal(const db::DbError &error);
// The server gave up the batch for a deadlock, a lock wait or the statement limit
// (1213, 1205, 1969; a guarded batch that runs long is waiting for its locks): the
// whole batch was rolled back and may simply be tried again.
bool isLockConflict(const db::DbError &error);
// The plain message shown for a lock conflict.
QString lockConflictMessage();

// Runs statement as one logged batch (LogAndOpen when open, else LogAndExec). A
// refusal shows its own text, a lock conflict lockConflictMessage(), both through the
// "提示" tip box, and the result is false with nothing written. Any other failure is
// raised as db::DbError. True when the batch ran.
bool runGuarded(const QString &operatorName, db::Query &query, const QString &statement,
                bool open = false);
// Runs run (a batch through any runner): a refusal or a lock conflict is shown as
// runGuarded shows it and gives false; other failures are raised.
bool runShowingRefusals(const std::function<void()> &run);
// The same without the operation log (PlainOpen, PlainExec), for the few modules whose
// statements leave no log row.
bool runGuardedPlain(db::Query &query, const QString &statement, bool open = false);

// A logged batch whose transaction stays open after it ran, the rows it locked still
// locked, until commit() or rollback(): what it wrote is kept or undone after a quick
// step outside the database that needs no person, such as handing the receipts of what
// it posted to the printer's queue. No message or dialog may be shown while a batch is
// held, and a workstation that stops answering has it ended by the server within
// db::MariaDbConnection::kIdleHoldSeconds. Another workstation that needs those rows
// meanwhile waits no longer than its lock wait and is told so. Nothing else may use the
// connection while the batch is held: the next batch would end the transaction.
class HeldBatch
{
public:
    HeldBatch(const QString &operatorName, db::Query &query);
    // Undoes a batch still held.
    ~HeldBatch();
    HeldBatch(const HeldBatch &) = delete;
    HeldBatch &operator=(const HeldBatch &) = delete;

    // Starts the transaction and runs statement, opened, with its log row; the result
    // stays in the query. A failure (a refusal, a lock conflict, a lost server) is
    // raised as db::DbError with the batch undone and its log row stored, as the
    // runners do.
    void run(const QString &statement);
    // Keeps what the batch wrote. Raises db::DbError marked commitInDoubt() when the
    // commit did not answer or the transaction was no longer open (its session was
    // lost): whether the batch was kept is then not known to this connection. Any
    // other failure (the server refused the commit) leaves the batch undone.
    void commit();
    // Undoes the batch and stores its log row; never raises.
    void rollback();

private:
    static void sendShowingWait(const std::function<void()> &send);

    QString m_operatorName;
    db::Query &m_query;
    QString m_statement;
    bool m_held = false;
};

} // namespace guard
