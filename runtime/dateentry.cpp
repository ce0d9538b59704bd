/*
 * Builds date boxes and turns their text into dates or SQL values. The checks all end in
 * typedDate(text); checkedDate adds the tip and the focus, optionalDate lets a box without digits
 * through, and optionalDateValue makes the result fit for a statement. Callers must keep two
 * outcomes apart: nullopt means stop, the operator has been told, while an empty text means there
 * is no date.
 */
#include "runtime/dateentry.h"

#include "runtime/U_subsoft.h"
#include "runtime/clock.h"
#include "runtime/formhelpers.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>

QString shortDate(const QDate &date)
{
    return date.toString(QString::fromLatin1(kShortDateFormat));
}

QLineEdit *newDateEdit(QWidget *parent, const char *name)
{
    auto *edit = named(new QLineEdit(parent), name);
    // The character after the semicolon fills the places not typed, so text() can return spaces
    // between the slashes.
    edit->setInputMask(QStringLiteral("0000/99/99; "));
    edit->setText(shortDate(workstation::today()));
    QAction *drop = edit->addAction(edit->style()->standardIcon(QStyle::SP_ArrowDown),
                                    QLineEdit::TrailingPosition);
    QObject::connect(drop, &QAction::triggered, edit, [edit] {
        // A new calendar is made for each drop-down and deletes itself on closing; as a child of
        // the box it also goes if the box is destroyed first.
        auto *calendar = new QCalendarWidget(edit);
        calendar->setWindowFlags(Qt::Popup);
        calendar->setAttribute(Qt::WA_DeleteOnClose);
        if (const std::optional<QDate> shown = typedDate(edit))
            calendar->setSelectedDate(*shown);
        QObject::connect(calendar, &QCalendarWidget::clicked, edit, [edit, calendar](QDate day) {
            edit->setText(shortDate(day));
            calendar->close();
        });
        calendar->move(edit->mapToGlobal(QPoint(0, edit->height())));
        calendar->show();
    });
    return edit;
}

std::optional<QDate> typedDate(const QLineEdit *edit)
{
    return typedDate(edit->text());
}

std::optional<QDate> typedDate(const QString &text)
{
    QString digits = text;
    // "2024/ 3/ 5" becomes "2024/3/5", which the one-letter month and day of the format accept, as
    // they do "2024/03/05".
    digits.remove(u' ');
    const QDate date = QDate::fromString(digits, QStringLiteral("yyyy/M/d"));
    // Four digits such as "0024" parse as the year 24, which is refused here.
    if (!date.isValid() || date.year() < 1000)
        return std::nullopt;
    return date;
}

std::optional<QDate> checkedDate(QLineEdit *edit, const QString &what)
{
    const std::optional<QDate> date = typedDate(edit);
    if (!date) {
        showTip(QStringLiteral("请输入正确的") + what + QStringLiteral("！"));
        edit->setFocus();
    }
    return date;
}

bool noDateTyped(const QLineEdit *edit)
{
    return !edit->text().contains(QRegularExpression(QStringLiteral("[0-9]")));
}

std::optional<QString> optionalDate(QLineEdit *edit, const QString &what)
{
    // Tested before the date itself: a half-filled box such as "2024/  /  " holds digits, so it
    // gets the tip and is not taken for no date.
    if (noDateTyped(edit))
        return QString();
    const std::optional<QDate> date = checkedDate(edit, what);
    if (!date)
        return std::nullopt;
    return shortDate(*date);
}

std::optional<QString> optionalDateValue(QLineEdit *edit, const QString &what)
{
    const std::optional<QString> date = optionalDate(edit, what);
    if (!date)
        return std::nullopt;
    // null stays unquoted, or the server would receive it as a text.
    return date->isEmpty() ? QStringLiteral("null") : quoted(*date);
}
