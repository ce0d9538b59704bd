/*
 * Reads form controls as trimmed text and checks them before a screen uses them. checkFields
 * applies problem() to the fields in the order given and stops at the first message. An empty
 * field passes there, so mandatory fields need checkFilled as well, which names all the missing
 * ones in a single tip. Both show the tip, focus the control concerned and return false.
 */
#include "runtime/entrychecks.h"

#include "runtime/billing/journal.h"
#include "runtime/billing/registerlimit.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/formhelpers.h"

#include "platform/db/decimal.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>

namespace entry {

namespace {

bool isAmount(const QString &text, int width)
{
    // Both digit groups may be empty, so the pattern alone would let "." or a bare sign through;
    // the text must also parse as a decimal.
    static const QRegularExpression amount(QStringLiteral("^[+-]?([0-9]*)(\\.([0-9]*))?$"));
    const QRegularExpressionMatch match = amount.match(text);
    if (!match.hasMatch() || !db::Decimal::parse(text))
        return false;
    // Leading zeros do not use up the width: with a width of 4, "0001234.50" passes and "12345"
    // does not.
    QString whole = match.captured(1);
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    // A width of 0 or less allows 16 whole digits. "1.234" fails on its third decimal.
    return whole.size() <= (width > 0 ? width : 16) && match.captured(3).size() <= 2;
}

// Selects an edit's text when it gets the focus. The click that gave the focus places
// the cursor after the focus event, so the selection waits for the event loop (and
// does no harm should the focus have moved on meanwhile).
class SelectOnFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            // The pointer turns null if the edit is destroyed before the timer fires.
            QPointer<QLineEdit> edit = qobject_cast<QLineEdit *>(watched);
            QTimer::singleShot(0, this, [edit] {
                if (edit)
                    edit->selectAll();
            });
        }
        // The event is only observed; false passes it on, so the edit still handles its focus as
        // usual.
        return false;
    }
};

// Reading is left out because readingTextProblem reports a negative reading itself.
bool isNumberRule(Rule rule)
{
    return rule == Rule::WholeNumber || rule == Rule::Amount || rule == Rule::WholeYuan
           || rule == Rule::NotNegative;
}

} // namespace

bool isNegative(const QString &text)
{
    // Looks for a nonzero digit behind the minus: "-0.5" and "- 3" are negative, "-0.00" is not.
    // The rest of the text is not examined, so "-5x" counts as negative too.
    static const QRegularExpression negative(QStringLiteral("^-\\s*0*\\.?0*[1-9]"));
    return negative.match(text.trimmed()).hasMatch();
}

QString negativeMessage(const QString &caption)
{
    return caption + QStringLiteral("不能是负数！");
}

QString numberOrZero(const QWidget *control)
{
    const QString value = text(control);
    return value.isEmpty() ? QStringLiteral("0") : value;
}

void selectWholeOnFocus(std::initializer_list<QLineEdit *> edits)
{
    for (QLineEdit *edit : edits)
        edit->installEventFilter(new SelectOnFocus(edit));
}

QString dateOf(const QWidget *dateEdit)
{
    // An empty box and an impossible date both give an empty text, without a tip; a caller that
    // must tell them apart needs the Date rule first.
    const std::optional<QDate> date = typedDate(text(dateEdit));
    return date ? shortDate(*date) : QString();
}

QString text(const QWidget *control)
{
    if (const auto *box = qobject_cast<const QComboBox *>(control))
        return box->currentText().trimmed();
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text().trimmed();
    return {};
}

void setText(QWidget *control, const QString &value)
{
    // Values set by the program do not raise the control's own change signals, so handlers
    // connected to them run only for the operator's input.
    const QSignalBlocker quiet(control);
    if (auto *box = qobject_cast<QComboBox *>(control))
        box->setEditText(value);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(value);
}

void clear(std::initializer_list<QWidget *> controls)
{
    for (QWidget *control : controls)
        setText(control, QString());
}

std::optional<QString> problem(const Field &field)
{
    const QString value = text(field.control);
    if (value.isEmpty())
        return std::nullopt;
    // Comes before the format tests, so "-12" is called negative and not malformed. Where the
    // field's sign allows it, the minus goes on to the patterns below, which accept it.
    if (isNumberRule(field.rule) && field.sign == Sign::NotNegative && isNegative(value))
        return negativeMessage(field.caption);
    switch (field.rule) {
    case Rule::Text:
        if (value.size() > field.width)
            return field.caption + QStringLiteral("太长，最多%1个字！").arg(field.width);
        break;
    case Rule::WholeNumber: {
        // Nine digits keep the value within a 32-bit integer: the largest is 999999999. Ten digits
        // are refused even where the number would still fit, and leading zeros count.
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,9}$"));
        if (!whole.match(value).hasMatch())
            return field.caption + QStringLiteral("必须是整数！");
        break;
    }
    case Rule::Amount:
        if (!isAmount(value, field.width))
            return field.caption + QStringLiteral("必须是数字，最多两位小数！");
        break;
    case Rule::WholeYuan:
        if (!isAmount(value, field.width))
            return field.caption + QStringLiteral("必须是数字！");
        // centsProblem sees only text that has already passed as an amount, and its answer is
        // final for this rule.
        return billing::centsProblem(field.caption, value);
    case Rule::Date:
        if (!typedDate(value))
            return QStringLiteral("请输入正确的") + field.caption + QStringLiteral("！");
        break;
    case Rule::NotNegative:
        break;
    case Rule::Reading:
        return billing::readingTextProblem(value, field.caption);
    case Rule::PaymentDate:
    // The two rules differ only in the year handed on. It comes from the workstation's clock, so a
    // moment fixed with setNow() counts here as well.
    case Rule::CorrectedPaymentDate: {
        const std::optional<QDate> date = typedDate(value);
        if (!date)
            return QStringLiteral("请输入正确的") + field.caption + QStringLiteral("！");
        return billing::paymentDateProblem(
            field.caption, *date,
            field.rule == Rule::PaymentDate ? workstation::today().year() : 0);
    }
    }
    return std::nullopt;
}

bool checkFields(std::initializer_list<Field> fields)
{
    for (const Field &field : fields) {
        if (const std::optional<QString> message = problem(field)) {
            showTip(*message);
            // Field holds its control as const because the checks only read it; setting the focus
            // needs the cast.
            const_cast<QWidget *>(field.control)->setFocus();
            return false;
        }
    }
    return true;
}

bool checkFilled(const QString &message, std::initializer_list<Required> fields)
{
    QStringList empty;
    // Holds the earliest empty control, which gets the focus, and stays null when nothing is
    // missing.
    const QWidget *first = nullptr;
    for (const Required &field : fields) {
        if (!text(field.control).isEmpty())
            continue;
        empty << field.caption;
        if (!first)
            first = field.control;
    }
    if (!first)
        return true;
    showTip(message + QStringLiteral("\n没有填写：") + empty.join(u'、'));
    const_cast<QWidget *>(first)->setFocus();
    return false;
}

} // namespace entry
