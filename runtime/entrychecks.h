#pragma once

// What an entry area checks before anything is sent, so that the server never refuses
// an entry half-way and never turns a text silently into something else: texts that
// fit their column, whole numbers, amounts, whole-yuan amounts for the journal, and
// dates (the date box itself is newDateEdit of runtime/dateentry.h). Whether a field
// may be empty is the module's own check (with its own message); every rule here lets
// an empty text pass.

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
};

struct Field
{
    const QWidget *control;
    Rule rule;
    QString caption; // the field's name in the message, e.g. "联系人"
    int width = 0;   // Text: the column's width; Amount: digits before the point
};

// The message for the first rule the control's text breaks, or nullopt.
std::optional<QString> problem(const Field &field);
// Checks the fields in order; shows the first problem (caption "提示"), puts the focus
// on its control and returns false. True when every field passes.
bool checkFields(std::initializer_list<Field> fields);

} // namespace entry
