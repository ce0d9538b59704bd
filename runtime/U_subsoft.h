#pragma once

// The shared helper unit that every deliverable carries: statement runners with
// the operation log, grid filling and export, message boxes, the year's receipt
// journal name, the keyless scrambled form of stored texts, passwords, and the
// connection with the server settings file.

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

class QMenu;
class QWidget;

namespace ui {
class StringGrid;
}

// --- SQL text -------------------------------------------------------------------

// Text the system's code page (GBK) cannot hold, an emoji or the euro sign: the
// server would refuse it mid-batch with an obscure complaint about collations or the
// log column, so it is refused before anything is sent. what() is the operator's
// message (UTF-8) and names the character.
class TextRefused : public std::invalid_argument
{
public:
    explicit TextRefused(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The one quoting helper: value as a string literal with its single quotes doubled.
// Safe because every session runs with NO_BACKSLASH_ESCAPES. Raises TextRefused for
// a value with a character GBK cannot hold.
QString quoted(const QString &value);
// An identifier in backquotes, backquotes doubled (names built from data). Raises
// TextRefused like quoted().
QString quotedName(const QString &name);
// Raises TextRefused when text holds a character GBK cannot hold. The runners check
// every batch with it before sending, so text that bypassed quoted() is refused too.
void refuseUnencodable(const QString &text);
// The connection probe's statement, the one statement LogAndRun leaves out of the log.
QString probeStatement();

// --- Statement runners ----------------------------------------------------------
// Each sends its statement as one batch inside a transaction, and the commit once
// every result of the batch has come back (commitTransaction): a batch that fails
// part-way is rolled back and leaves no change, and one the client gave up on was
// never committed. The logged runners put the log row into the batch; when the batch
// fails the log row is still stored. Failures raise db::DbError with the server's
// text, marked commitInDoubt() when the session was lost while the commit was on its
// way; a batch holding text GBK cannot hold raises TextRefused and is not sent. A
// batch the server is slow to answer shows the wait (progress::waitForServer), and
// every batch tells the status bar whether the server answered (reportServerAnswered).

void LogAndOpen(const QString &operatorName, db::Query &query, const QString &statement);
void LogAndExec(const QString &operatorName, db::Query &query, const QString &statement);
// Logs unless the statement is exactly probeStatement().
void LogAndRun(const QString &operatorName, db::Query &query, const QString &statement,
               bool open);
void PlainOpen(const QString &operatorName, db::Query &query, const QString &statement);
void PlainExec(const QString &operatorName, db::Query &query, const QString &statement);
void RunSql(db::Query &query, const QString &statement, bool open);
// Work too long for one statement limit, as parts of one transaction, one round trip
// each: the first part starts the transaction (with the log row of a logged run, the
// parts' text), the commit follows the last, and the last is opened when openLast.
// onPart(n) runs after n parts have run, for a progress display. A failure rolls the
// whole work back, like the runners above. The statement limit holds for each
// statement, so a part over a bounded number of rows stays within it at any size of
// the books.
void RunParts(const std::optional<QString> &operatorName, db::Query &query,
              const QStringList &parts, bool openLast,
              const std::function<void(int)> &onPart = {});
// Commits the transaction the connection's last batch left open, as a round trip of its
// own; check (SQL text, each statement ended by ";") runs first in the same round trip.
// Raises db::DbError: marked commitInDoubt() when the session was lost before the
// answer came (or before the commit could be sent), since the server may have kept the
// transaction; otherwise the server answered with a refusal (check's among them).
// changes: the transaction changed the books (counted by committedChanges()).
void commitTransaction(db::Connection *connection, const QString &check = {},
                       bool changes = true);
// Whether statement changes the books: false when each of its statements is a select
// (locking reads and selects into variables too), a show, a set of session values, a
// guard's refusal, or a table or index made when missing (CREATE … IF NOT EXISTS, which
// the next action makes again). Anything else, or text this cannot tell, counts as a
// change. A batch that changes no books keeps nothing that matters but its log row when
// its commit gets no answer: its failure is never in doubt (db::DbError::madeNoChange()).
bool changesBooks(const QString &statement);
// Batches with changes that this copy of the runtime has committed: a handler that
// fails on a read after it saved its change can tell so (serverErrorMessage).
long long committedChanges();
// Test seam: hook runs just before every commit is sent (an empty hook: none).
void setBeforeCommitHook(std::function<void()> hook);

// The log row's text: quotes turned into '|', cut to the 5000 characters of 备注.
QString logText(const QString &statement);
// The insert of the log row of statement by operatorName, as the logged runners send it.
QString logRow(const QString &operatorName, const QString &statement);

// --- Grids, export, messages ----------------------------------------------------

// Columns 70 pixels wide, or wider (to a limit) where the text of the header or of
// the first rows needs it.
void FillGridFromDataSet(db::Query &dataSet, ui::StringGrid *grid);
void RefillGrid(db::Query &dataSet, ui::StringGrid *grid, bool withHeader);
// Opens a list that may be long: statement through LogAndOpen, its result into grid
// through FillGridFromDataSet, as long work (progress::ListWork). A statement that
// takes more than a moment shows the list's name in the progress dialog with the
// window painted, a long list the rows filled of how many. False, with the operator
// told, when the same list is being opened already; the query is then untouched. When
// the statement fails, the grid keeps its headings and one blank row before the failure
// is raised: the rows of the search before are no answer to this one.
bool OpenAndFillGrid(const QString &operatorName, db::Query &query, const QString &statement,
                     ui::StringGrid *grid);
// Writes <path>.txt (GBK, CRLF, a comma after every cell of columns 1..) and says so.
// Raises std::runtime_error when the file cannot be written.
void ExportGridToText(ui::StringGrid *grid, const QString &pathWithoutExtension);
// The caption of the save dialog of every export.
QString exportDialogCaption();
// The file type the save dialog of every export offers: what ExportGridToText writes
// (comma-separated text, ".txt" added to the name), not a spreadsheet.
QString exportFileFilter();

int ShowMessageBox(const QString &text, const QString &caption, int flags);
int ShowTipBox(const QString &text, int flags);

QString YearTableName();
QString YearTableName(const QDate &date);

void PopupBelow(QMenu *menu, QWidget *control);

// --- Scrambled text -------------------------------------------------------------

// The GBK bytes of text, byte i raised by 2*i (mod 256). nullopt when the text has
// a character GBK cannot hold or its scrambled form would hold a zero byte (which
// every reader takes as the end).
std::optional<QByteArray> ScrambleText(const QString &text);
// Reads up to the first zero byte; never fails.
QString UnscrambleText(const QByteArray &scrambled);
// ScrambleText for a line of a settings file: also refuses CR and LF.
std::optional<QByteArray> scrambleLine(const QString &text);

// Reads a file of scrambled lines (missing file: empty list).
QList<QByteArray> readScrambledLines(const QString &path);
// Writes the lines (each ended by CRLF) atomically; false when it cannot.
bool writeScrambledLines(const QString &path, const QList<QByteArray> &lines);

// --- Passwords ------------------------------------------------------------------

// Argon2id with a random 16-byte salt: "$!1$" + salt + "$" + hash (base64url), 49
// characters. The marker cannot begin a scrambled password: its second byte would
// need a control character in the password.
QString HashPassword(const QString &password);
// Typed password against the hash form or the scrambled form of older account sets.
bool CheckPassword(const QString &typed, const QString &stored);
bool isPasswordHash(const QString &stored);

// --- Server settings and connection ---------------------------------------------

struct ServerSettings
{
    QString server;
    QString login;
    QString password;       // plain, after unprotecting
    bool passwordWasPlain = false; // the file held an unprotected password
};

// Steps of reading dlinfo.dt; nullopt when the file is missing or unreadable, or the
// protected password cannot be unprotected.
std::optional<ServerSettings> readServerSettings(const QString &path);
// Writes the three scrambled lines with the password protected; false on failure.
bool writeServerSettings(const QString &path, const QString &server, const QString &login,
                         const QString &password);

// (Re)opens the connection on database with the settings of <program>/sjsz/dlinfo.dt,
// creating an empty file when there is none. Reports nothing; false on any failure,
// with the connection closed but its settings kept for the next attempt. A file
// still holding a plain password is rewritten in the protected form once the
// connection is made.
bool ConnectDatabase(db::Connection *connection, const QString &database);
