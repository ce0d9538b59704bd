#pragma once

// The schema of an account set: its tables, initial rows and first operator, and
// the yearly receipt journal. Linked by waterhub and by the test fixture.

#include "platform/db/query.h"

#include <QString>

#include <functional>

namespace accountset {

// Creates every table of a new account set in database (which must exist),
// then its initial menu rows and the first operator "admin" with the given initial
// password (hashed). step is called after each statement. Raises db::DbError.
void createTables(db::Query &query, const QString &database, const QString &adminPassword,
                  const std::function<void()> &step = {});

// Creates SF_<year> in database when it is missing. Raises db::DbError.
void ensureYearJournal(db::Query &query, const QString &database, int year);

} // namespace accountset
