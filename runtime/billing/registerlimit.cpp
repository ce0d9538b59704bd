/*
 * Refuses impossible readings in two places: pattern and length tests on the typed text, and SQL
 * text that loads the register into a session variable and compares the reading with it inside the
 * caller's batch. readingValue expects text that readingTextProblem has passed. The two
 * refuseAboveRegister overloads share the read and the comparison and differ only in where the
 * refusal text comes from.
 */
#include "runtime/billing/registerlimit.h"

#include "runtime/U_subsoft.h"
#include "runtime/guardedbatch.h"

#include <QRegularExpression>

namespace billing {

namespace {

const QString kRegister = QStringLiteral("@wh_register");

// Reads the register into @wh_register. A shared lock: readings of one meter from
// several places do not wait for each other, an edit of the meter's register does.
QString readRegister(const QString &meter)
{
    // max() yields one row even when no meter matches, so the variable then holds null instead of
    // staying unassigned.
    return guard::resetVariable(kRegister)
           + QStringLiteral("select max(最大示数) into %1 from E_水表信息 where 水表编号=%2 "
                            "lock in share mode;\n")
                 .arg(kRegister, meter);
}

QString aboveRegister(const QString &reading)
{
    // A null register becomes 0 and fails the first test, so nothing is refused for it. With a
    // register of 9999, 9999 passes and 10000 is above.
    return QStringLiteral("coalesce(%1,0)>0 and (%2)>%1").arg(kRegister, reading);
}

} // namespace

std::optional<QString> readingTextProblem(const QString &text, const QString &caption)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Needs a nonzero digit after the minus: "-5" is reported as negative, "-0" falls through to
    // the whole-number message.
    static const QRegularExpression negative(QStringLiteral("^-[0-9]*[1-9][0-9]*$"));
    const QString value = text.trimmed();
    if (negative.match(value).hasMatch())
        return caption + QStringLiteral("不能是负数！");
    if (!digits.match(value).hasMatch())
        return caption + QStringLiteral("必须是整数！");
    QString significant = value;
    while (significant.size() > 1 && significant.startsWith(u'0'))
        significant.remove(0, 1);
    const QString largest = QString::number(kLargestStorableReading);
    // Digit strings of equal length sort as their numbers do, so no conversion can overflow:
    // "2147483648" fails by order, "99999999999" by length.
    if (significant.size() > largest.size()
        || (significant.size() == largest.size() && significant > largest))
        return caption + QStringLiteral("太大，不能大于%1！").arg(largest);
    return std::nullopt;
}

qint64 readingValue(const QString &text)
{
    return text.trimmed().toLongLong();
}

qint64 registerOf(const Runner &run, db::Query &query, const QString &meter)
{
    run.open(query, QStringLiteral("select coalesce(max(最大示数),0) from E_水表信息 where 水表编号=%1")
                        .arg(quoted(meter)));
    return query.isEmpty() ? 0 : query.field(0).asString().toLongLong();
}

QString aboveRegisterMessage(qint64 largest)
{
    return QStringLiteral("水表示数不能大于该水表的最大示数%1！").arg(largest);
}

QString refuseAboveRegister(const QString &meter, const QString &reading)
{
    // The refusal names the register read here, so its text is made on the server.
    const QString message =
        QStringLiteral("concat(%1,%2,%3)")
            .arg(quoted(QStringLiteral("水表示数不能大于该水表的最大示数")), kRegister,
                 quoted(QStringLiteral("！")));
    // SIGNAL takes a variable but no expression as its message, so the concat() result is stored
    // first.
    return readRegister(meter)
           + QStringLiteral("IF %1 THEN SET @wh_register_refusal=%2; SIGNAL SQLSTATE '45000' "
                            "SET MESSAGE_TEXT = @wh_register_refusal; END IF;\n")
                 .arg(aboveRegister(reading), message);
}

QString refuseAboveRegister(const QString &meter, const QString &reading, const QString &message)
{
    return readRegister(meter)
           + guard::refuseUnless(QStringLiteral("not (%1)").arg(aboveRegister(reading)), message);
}

} // namespace billing
