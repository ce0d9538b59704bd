#pragma once

// The date box of the system's screens and the check of what was typed into it.

#include <QDate>
#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

// The short date format of the workstation, which the server also reads.
inline constexpr char kShortDateFormat[] = "yyyy/MM/dd";

// A date box named as designed: the mask yyyy/mm/dd, today's date at creation, and a
// button at its right end that drops down a calendar to pick from.
QLineEdit *newDateEdit(QWidget *parent, const char *name);

// The date typed into a date box (blanks of the mask ignored); nullopt when it is no
// date of the calendar, e.g. 2024/02/30. The server would read such a text in a
// comparison as no date at all and find nothing.
std::optional<QDate> typedDate(const QLineEdit *edit);
// The same for a date text already taken from its box.
std::optional<QDate> typedDate(const QString &text);

// typedDate(), or the tip "请输入正确的<what>！" with the box focused and nullopt.
std::optional<QDate> checkedDate(QLineEdit *edit, const QString &what);

// The box holds no digit: no date was typed or picked (the mask's "/" alone).
bool noDateTyped(const QLineEdit *edit);

// The date of an optional date box in the short date format, or an empty text when the
// box holds no digit (no date); or the tip of checkedDate() with the box focused and
// nullopt when it holds no calendar date.
std::optional<QString> optionalDate(QLineEdit *edit, const QString &what);
// The value a statement stores for an optional date box: optionalDate() quoted, or
// "null" for no date (the server refuses an empty text for a date).
std::optional<QString> optionalDateValue(QLineEdit *edit, const QString &what);

// date in the short date format, as a statement sends it.
QString shortDate(const QDate &date);
