#pragma once

// What an entry area checks before anything is sent, so that the server never refuses
// an entry half-way and never turns a text silently into something else: texts that
// fit their column, whole numbers, amounts, whole-yuan amounts for the journal, and
// dates (the date box itself is newDateEdit of runtime/dateentry.h). Whether a field
// may be empty is the module's own check (with its own message); every rule here lets
// an empty text pass.
//
// Money and readings are never below zero where they are typed: a negative fee or
// payment would enter the journal as received, a negative reading or price would bill
// negative water. Every number rule refuses a negative entry unless the field says
// otherwise (an adjustment that may go either way); only a reversal writes a negative
// amount, and it computes it.

#include <QString>

#include <initializer_list>
#include <optional>

class QLineEdit;
class QWidget;

namespace entry {

// The trimmed text of a QLineEdit or the edit text of a QComboBox.
QString text(const QWidget *control);
// Sets it without firing the control's change handler.
void setText(QWidget *control, const QString &text);
void clear(std::initializer_list<QWidget *> controls);
// The date typed into a date box in the short date format a statement sends, or an
// empty text when it is no date.
QString dateOf(const QWidget *dateEdit);

enum class Rule {
    Text,        // at most width characters
    WholeNumber, // an int column: optional sign and up to 9 digits
    Amount,      // a decimal number with at most 2 decimals and width digits before them
    WholeYuan,   // an amount of whole yuan (it goes into the receipt journal)
    Date,        // a date of the calendar (typedDate of runtime/dateentry.h)
    NotNegative, // a number the server converts (rounding its places, refusing what is
                 // none): only its sign is checked here
    // A payment date going into this year's journal: a date of this year, not after
    // today (billing::paymentDateProblem).
    PaymentDate,
    // A corrected payment date: not after today; its year is checked in the batch
    // against the journal that holds the row (workorder::paymentCorrection).
    CorrectedPaymentDate,
    // A meter reading: digits only, no larger than the books hold
    // (billing::readingTextProblem); the register is checked in the batch.
    Reading,
};

enum class Sign {
    NotNegative, // money and readings
    Any,         // an adjustment that may go either way
};

struct Field
{
    const QWidget *control;
    Rule rule;
    QString caption; // the field's name in the message, e.g. "联系人"
    int width = 0;   // Text: the column's width; Amount: digits before the point
    Sign sign = Sign::NotNegative; // the number rules
};

// True when text reads as a number below zero: "-5", "-0.01", "-1e3"; not "-0", "0.00"
// or a text that is no number ("-", "-abc").
bool isNegative(const QString &text);
// "<caption>不能是负数！"
QString negativeMessage(const QString &caption);
// The trimmed text of control, or "0" when it is empty: what the server stored for an
// empty entry of a number column.
QString numberOrZero(const QWidget *control);

// The message for the first rule the control's text breaks, or nullopt.
std::optional<QString> problem(const Field &field);
// Checks the fields in order; shows the first problem (caption "提示"), puts the focus
// on its control and returns false. True when every field passes.
bool checkFields(std::initializer_list<Field> fields);

// A field that may not be left empty, and its name in the message.
struct Required
{
    const QWidget *control;
    QString caption;
};
// The module's own message for empty fields, naming them: when any of fields is empty
// (text()), shows message and below it "没有填写：<caption>、<caption>" (caption "提示"),
// puts the focus on the first empty one and returns false. True when all are filled.
bool checkFilled(const QString &message, std::initializer_list<Required> fields);

// A money box that the screen fills in advance (a fee from the order, a "0") takes its
// whole text as selected when it gets the focus by a click, as it already does by Tab:
// what the cashier types then replaces the amount instead of being appended to it
// (50 typed into "50" must not become 5050).
void selectWholeOnFocus(std::initializer_list<QLineEdit *> edits);

} // namespace entry
