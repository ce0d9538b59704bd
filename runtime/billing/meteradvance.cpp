#include "runtime/billing/meteradvance.h"

namespace billing {

QString largestReading(const QString &meter)
{
    return QStringLiteral("(select coalesce(max(最大示数),0) from E_水表信息 where 水表编号=%1)")
        .arg(meter);
}

QString meterAdvance(const QString &previous, const QString &current, const QString &largest)
{
    // Across the top the register counts largest - previous + current (not + 1, as the
    // reading entry counts it); at most half the range is a turn-over. A previous reading
    // at the largest itself turns over too: the reading entry takes it there.
    return QStringLiteral("(case when %2>=%1 then %2-%1 when %3>0 and %3>=%1 and 2*(%3-%1+%2)<=%3 "
                          "then %3-%1+%2 end)")
        .arg(previous, current, largest);
}

} // namespace billing
