#pragma once

// The water a meter's register counted from one reading to a later one, as the reading
// entry counts it: current - previous, or across a turn-over of the register (it went
// past its largest reading, 最大示数 of E_水表信息, and on from 0) current + 最大示数 -
// previous.
//
// The reading entry asks the operator whether a lower reading is a turn-over. A work
// order's survey has nobody to ask: there a reading below the previous one is taken for
// a turn-over only when the volume across it is at most half the register's range. A
// reading nearer below the previous one than ahead of it across the top is a misread
// (or a register run back), and the volume is none.

#include <QString>

namespace billing {

// SQL: 最大示数 of the meter numbered meter (a quoted value, a column or a variable);
// 0 when the meter has no row or no largest reading.
QString largestReading(const QString &meter);

// SQL: the volume from previous to current (SQL expressions, each named more than
// once) on a register whose largest reading is largest; NULL when current lies below
// previous and is no turn-over as said above.
QString meterAdvance(const QString &previous, const QString &current, const QString &largest);

} // namespace billing
