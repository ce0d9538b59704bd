#pragma once

// How new customers and their installation orders are numbered. Every installation
// (the one-step one and the staged work orders) takes its numbers here, so that both
// count the same orders and skip the same taken numbers.
//
// A new customer gets the number of installation orders (rows of F_报装申请 with a
// customer number) plus 100001, as decimal text; its order gets "XZ-" + that number
// + "-1". Nothing reserves a number, so a number can be taken by the time it is
// used: the proposal skips numbers already held by an order or a customer, and the
// save guards against a number taken in the meantime (freeNumberGuard).

#include "platform/db/query.h"

#include <QString>

namespace db {
class DbError;
}

namespace customernumbers {

inline constexpr qint64 kFirstCustomerNumber = 100001;

// The count query whose YhCount numbers the next customer (logged as it stands).
QString countStatement();
// YhCount of a query that ran countStatement() (it may end a longer batch).
qint64 countFrom(const db::Query &query);
qint64 numberFromCount(qint64 count);

// "XZ-" + customer number + "-1": the order of a new customer.
QString voucherNumber(const QString &customerNumber);
// "ZB-" + customer number + "-1": every extra meter of an existing customer.
QString extraMeterVoucherNumber(const QString &customerNumber);

// Customer numbers from `from` upward that an order or a customer already holds.
QString takenNumbersStatement(qint64 from);
// The first number from `from` upward that is not among the rows of a query that
// ran takenNumbersStatement(from).
qint64 firstFreeNumber(qint64 from, db::Query &takenNumbers);

// The next customer number to propose: the count query, then the taken numbers from
// its result upward, both through LogAndOpen. Raises db::DbError.
qint64 proposeNumber(const QString &operatorName, db::Query &query);
// The same from a count already read (a save batch ends with the count query).
qint64 proposeNumberFromCount(const QString &operatorName, db::Query &query, qint64 count);

// Statements to put at the head of a save batch: they stop the batch with a refusal
// (see guard::isRefusal) when an order already holds the customer or voucher number, or a
// customer already holds the customer number. The rows read are locked until the
// batch ends, so two workstations saving the same number are served one after the
// other and the second is refused.
QString freeNumberGuard(const QString &customerNumber, const QString &voucherNumber);

// The refusal text of freeNumberGuard.
QString numberTakenMessage();

} // namespace customernumbers
