#pragma once

// What the operator is told when the server or the connector refuses a batch. The
// server's own texts are English and name columns, tables and limits; the operator
// needs to hear in Chinese what happened, that nothing of the action was saved (every
// batch runs in one transaction, committed only once all of it has answered) or, when
// the connection was lost while the commit was on its way, that this cannot be told,
// and what to do next.

#include "platform/db/dberror.h"

#include <QString>

#include <functional>

class QObject;

// The session is gone: the server stopped or restarted, the network dropped, the
// session was killed, or the server stayed silent past the connector's time-out.
// The next statement connects anew.
bool isConnectionLost(const db::DbError &error);

// The Chinese message for error, chosen by its error number. A commit in doubt says
// that whether the action was saved cannot be told. A refusal of a guard (SIGNAL) and
// the client's own complaints (code 0) are already the program's texts and come back
// unchanged; an error without a translation keeps the server's text behind a Chinese
// first line.
QString serverErrorMessage(const db::DbError &error);
// The same for a failure that ended an action after it had saved its change: a read
// that followed (a refresh) and lost the connection says that the change was saved.
QString serverErrorMessage(const db::DbError &error, bool savedBefore);

// --- Whether the server answers ------------------------------------------------------

// Tells the program's watcher (followServerState), when it has one, whether the server
// answered a batch: false after a lost connection, true after any answer, a refusal
// included. The runners report every batch. Each module carries its own copy of the
// runtime; all of them reach the one watcher through the application object.
void reportServerAnswered(bool answered);
// The same for a batch that raised error.
void reportServerAnswered(const db::DbError &error);
// The watcher of the program, held by owner (the main window): changed(answered) runs
// on the window's thread each time the server goes from answering to lost or back.
void followServerState(QObject *owner, const std::function<void(bool)> &changed);
