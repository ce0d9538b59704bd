#pragma once

// What a typed meter reading may be, wherever one is typed (reading entry, work-order
// surveys, the new meter of a swap, the sewage discharge, the correction of a plan's
// reading, the meter register's own readings): a whole number of digits, no larger
// than the books can hold, and never above the meter's register, 最大示数 of
// E_水表信息. A reading above the register is a misread (a digit too many) that would
// bill water nobody drew; a reading turned into another number ("130.5" kept as 1305)
// would too. Such a reading is refused with nothing stored.
//
// The text is checked on the workstation; the register is checked on the server, in
// the batch that stores the reading, from the meter's row read there (never from what
// a list showed). A meter without a row or without a 最大示数 (empty or 0) takes any
// reading that fits the books, as before.

#include "runtime/billing/plantables.h"

#include <QString>

#include <optional>

namespace billing {

// Readings are kept in int columns (G_抄表信息.水表示数, the orders' readings,
// E_水表信息's own): nothing larger is a reading.
inline constexpr qint64 kLargestStorableReading = 2147483647;

// The problem of text (trimmed) as a reading, or nullopt when it is one: digits only
// (no ".", sign, blank or other character) and at most kLargestStorableReading. An
// empty text is a problem too; a screen that lets a reading stay empty tests that first.
// caption names the field in the message ("水表示数" on most screens): "<caption>不能是
// 负数！", "<caption>必须是整数！", "<caption>太大，不能大于2147483647！".
std::optional<QString> readingTextProblem(const QString &text,
                                          const QString &caption = QStringLiteral("水表示数"));
// The reading of text that passed readingTextProblem.
qint64 readingValue(const QString &text);

// 最大示数 of the meter numbered meter as the books hold it now, 0 when it has none:
// for a screen that asks a question before its batch, so that a reading the batch will
// refuse is refused before the question.
qint64 registerOf(const Runner &run, db::Query &query, const QString &meter);

// "水表示数不能大于该水表的最大示数<largest>！": the one refusal of a reading above
// the register, on every screen.
QString aboveRegisterMessage(qint64 largest);

// Statements for a guarded batch (guardedbatch.h): read 最大示数 of the meter numbered
// meter (SQL: a quoted value, a column or a variable), keeping the meter's row locked
// against changes to the end of the batch, and stop the batch with
// aboveRegisterMessage() when reading (SQL) is above it. Several readings of one meter
// are checked at once with greatest(...).
QString refuseAboveRegister(const QString &meter, const QString &reading);
// The same with a fixed message of its own (at most 128 characters), for a reading
// nobody typed on the screen (a meter's initial reading taken at an installation).
QString refuseAboveRegister(const QString &meter, const QString &reading,
                            const QString &message);

} // namespace billing
