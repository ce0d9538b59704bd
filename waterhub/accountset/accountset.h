#pragma once

// The schema of an account set: its tables, initial rows and first operator, and
// the yearly receipt journal. Linked by waterhub and by the test fixture.

#include "platform/db/dberror.h"
#include "platform/db/query.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace accountset {

// A creation's progress steps: the number, the register row, the database, the 33
// tables, the 68 menu rows, the first operator and the refilled list.
inline constexpr int kCreationSteps = 106;
inline constexpr int kTableCount = 33;
inline constexpr int kMenuRowCount = 68;

// The file in the program folder's sjsz/ holding the initial password of "admin".
inline constexpr char kInitialPasswordFile[] = "initpass.dt";

// Where account sets are registered and how their databases are named. Only tests
// use anything but the defaults, to number sets in a register of their own.
struct Register
{
    QString database = QStringLiteral("zls_ts_0");
    QString databasePrefix = QStringLiteral("zls_ts_");
};

// The CREATE TABLE statements of the schema in creation order, the journal of year
// among them, followed by the title table sysfilename.
QStringList tableStatements(const QString &database, int year);
// CREATE TABLE of the receipt journal SF_<year>.
QString journalTableStatement(const QString &database, int year);
// The inserts of the initial menu rows, in order.
QStringList menuRowStatements(const QString &database);

// Creates every table of a new account set in database (which must exist),
// then its initial menu rows and the first operator "admin" with the given initial
// password (hashed). step is called after each table, menu row and the operator.
// sysfilename gets an empty title prefix. Raises db::DbError.
void createTables(db::Query &query, const QString &database, const QString &adminPassword,
                  const std::function<void()> &step = {});
// The same, with the account set's name as the title prefix kept in sysfilename
// (printed at the head of work-order sheets).
void createTables(db::Query &query, const QString &database, const QString &adminPassword,
                  const QString &titlePrefix, const std::function<void()> &step);

// Creates SF_<year> in database when it is missing. Raises db::DbError.
void ensureYearJournal(db::Query &query, const QString &database, int year);
bool yearJournalExists(db::Query &query, const QString &database, int year);

// The initial password of "admin": six digits read from sjsz/initpass.dt of the
// program folder. nullopt, with the reason in error, when the file is missing,
// unreadable or holds anything but six digits. The value never enters error.
std::optional<QString> readInitialAdminPassword(QString *error);

// A creation that failed and was undone: serverMessage is the server's text;
// numberTaken tells that another workstation took the chosen number meanwhile;
// cleanupFailed that part of the undo could not be done.
class CreationError : public db::DbError
{
public:
    CreationError(const QString &serverMessage, unsigned int code, bool numberTaken,
                  bool cleanupFailed)
        : db::DbError(serverMessage, code)
        , m_numberTaken(numberTaken)
        , m_cleanupFailed(cleanupFailed)
    {}
    bool numberTaken() const { return m_numberTaken; }
    bool cleanupFailed() const { return m_cleanupFailed; }

private:
    bool m_numberTaken;
    bool m_cleanupFailed;
};

// Numbers, registers and creates the account set name (trimmed, not empty) with its
// tables, rows and first operator; returns its database. step is called after each
// of the first 105 steps. A failure drops the database made and removes the
// register row, then raises CreationError.
QString createAccountSet(db::Query &query, const QString &name, const QString &adminPassword,
                         const std::function<void()> &step = {}, const Register &where = {});

// The registered names in register order.
QStringList accountSetNames(db::Query &query, const Register &where = {});

} // namespace accountset
