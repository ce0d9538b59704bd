/*
 * Builds SQL text and sends nothing itself. readingCharges puts the other expressions into one
 * update of a plan's bill rows, with the same read volume going into both the water and the
 * water-resource charge. Its table aliases are fixed, so a caller's condition and assignments must
 * address the bill row as a.
 */
#include "runtime/billing/readingcharge.h"

#include "runtime/billing/billformula.h"

#include "runtime/U_subsoft.h"

namespace billing {

QString appliedExtraExpression(const QString &alias, const QString &read)
{
    // With 贴补水量 -50, 30 read and 最小需量 20.5 in base mode, greatest(-50,-30,-20) applies -20; in
    // other modes the third argument repeats the second, giving -30.
    return QStringLiteral("if(%1.贴补水量>=0,%1.贴补水量,greatest(%1.贴补水量,-(%2),"
                          "if(%1.收费模式=%3,-floor(coalesce(%1.最小需量,0)),-(%2))))")
        .arg(alias, read, quoted(QString::fromUtf16(kModeBase)));
}

QString waterChargeExpression(const QString &alias, const QString &volume)
{
    const QString read = volume.isEmpty() ? alias + QStringLiteral(".抄表水量") : volume;
    return QStringLiteral("(%1+%2)*%3.水费单价").arg(read, appliedExtraExpression(alias, read), alias);
}

QString billedMonthsExpression(const QString &alias)
{
    // Months 11 to 2 give 2-11+13 = 4; equal months give 1.
    return QStringLiteral("(%1.终抄月份-%1.始抄月份+if(%1.终抄月份>=%1.始抄月份,1,13))").arg(alias);
}

QString readingCharges(const Plan &plan, const QString &condition, const QString &assignments,
                       const QString &volume)
{
    // When assignments sets 抄表水量, volume must carry the same SQL, or the charges read a column
    // this update is writing.
    const QString read =
        volume.isEmpty() ? QStringLiteral("a.抄表水量") : QStringLiteral("(%1)").arg(volume);
    // One update instead of one per rate: the rates are joined, and a missing rate
    // row leaves its charge as it was. No assignment reads a column another one sets.
    return QStringLiteral("update %1 a left join I_容量水费 i on i.用水性质=a.用水性质 and "
                          "i.水表型号=a.水表型号 left join B_用水性质 p on p.用水性质=a.用水性质 "
                          "set %5a.抄表水费=%2,a.容量水费=coalesce(i.容量水费*%3,a.容量水费),"
                          "a.水资源费=coalesce((%6+%7)*p.水资源费,a.水资源费) "
                          "where %4;\n")
        .arg(plan.billTable(), waterChargeExpression(QStringLiteral("a"), read),
             billedMonthsExpression(QStringLiteral("a")), condition,
             assignments.isEmpty() ? QString() : assignments + u',', read,
             appliedExtraExpression(QStringLiteral("a"), read));
}

} // namespace billing
