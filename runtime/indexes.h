#pragma once

// The secondary indexes of an account set. The schema declares none, and at 100 000
// customers a lookup or join on an unindexed column scans for minutes. They change
// no result. Account-set creation makes them with the tables; the first login after
// an upgrade adds the ones an older account set lacks.

#include "platform/db/query.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace schema {

// A non-unique index of table over columns (names as the schema writes them).
struct Index
{
    QString table;
    QStringList columns;
};

// The index's name within its table: "ix_" and the columns joined by "_".
QString indexName(const QStringList &columns);
// "INDEX `ix_..` (`c1`,`c2`)", for the column list of a CREATE TABLE.
QString indexClause(const QStringList &columns);
// "CREATE INDEX IF NOT EXISTS `ix_..` ON [`database`.]`table` (`c1`,`c2`)". database
// may be empty (the connection's own). Tables that are made later than the account
// set (a plan's tables) take their indexes with this.
QString createIndexStatement(const QString &table, const QStringList &columns,
                             const QString &database = {});

// The indexes of the fixed tables of an account set.
QList<Index> accountSetIndexes();
// The indexes of a receipt journal SF_<yyyy>.
QList<Index> journalIndexes(const QString &journal);
// The indexes of a plan's bill table CB_<plan>_A (suffix 'A': the lookups of entry,
// collection, submission and a customer's bills) and of its summary table CB_<plan>_B
// ('B': the joins of the summary statements); none for others.
QList<QStringList> planIndexColumns(QChar suffix);
// The index clauses of a table that account-set creation or the journal writer makes:
// ", INDEX ..." for each index of that table (fixed or journal), empty for others.
QString indexClauses(const QString &table);
// createIndexStatement() for each of journalIndexes(journal).
QStringList journalIndexStatements(const QString &journal, const QString &database = {});

// The indexes database should have: accountSetIndexes() and those of every journal and
// plan table it holds, of tables that exist, minus those it has. Raises db::DbError.
QList<Index> missingIndexes(db::Query &query, const QString &database);
// Creates missingIndexes() (CREATE INDEX IF NOT EXISTS, so that two workstations
// logging in at once do not collide); returns how many were made. Raises db::DbError.
int ensureIndexes(db::Query &query, const QString &database);

// 抄表范围 and 加锁总表 of J_抄表计划 hold every group of a plan, up to the 2 500
// groups of a city's books; account sets made before hold 1 000 characters. Widens
// them where they are still that narrow; returns how many columns it widened.
// Raises db::DbError.
int ensureWidePlanColumns(db::Query &query, const QString &database);

} // namespace schema
