#pragma once

// The batches of the reading entry: a customer reading with its charges, a
// first-level master-meter reading, and the billing lock of a master-meter group.
//
// Each is one round trip. The checks that other workstations can invalidate (the plan
// submitted or deleted, the group locked for billing since its list was loaded) are
// made on the server inside the batch; a refusal rolls the whole batch back (run them
// through Runner::guarded).

#include "runtime/billing/plantables.h"

#include <QString>

namespace billing {

// --- The billing lock list (J_抄表计划.加锁总表) ------------------------------------

// True when one whole entry of list (names each followed by "&") equals group.
// Names compare without case, as the database compares them.
bool isGroupLocked(const QString &list, const QString &group);
// Whether group can enter the list: not empty, and without the separator "&".
bool canLockGroup(const QString &group);

// Appends group to the plan's stored list unless it is already there (entries that
// other workstations appended meanwhile stay), then selects the stored list and
// whether the group was already in it (1, else 0; another workstation may have locked
// it after this one read the list). Refused when the plan row is gone. The group must
// pass canLockGroup.
QString groupLock(const Plan &plan, const QString &group);

// --- Readings -------------------------------------------------------------------

// A reading committed from the grid: the key of the row (水表编号 of a bill row,
// 总表别名 of a master row), the previous and current reading, and for a roll-over
// the physical meter whose 最大示数 gives the volume.
struct Reading
{
    QString key;
    qint64 previous = 0;
    qint64 current = 0;
    bool rollOver = false;
    QString meter;
};

// The 13 columns of a customer row as the entry grid shows them.
QString customerColumns();
// The 10 columns of a master-meter row as the master grid shows them.
QString masterColumns();

// Customer reading: refused unless the plan is still 录入示数, the row's group is not
// locked and the row has no bill yet (a bill, open or collected, was made from the
// reading it holds; only the correction, which bills again, may change it), a current
// reading above the meter's 最大示数 is refused (registerlimit.h), and a roll-over is
// refused unless the meter's 最大示数 is known, above 0 and not below previous -
// current. Then 本期示数 and 抄表水量 (current - previous, or
// current + 最大示数 - previous), the charges (readingcharge.h), and the select of
// the row's 13 grid columns.
QString customerReading(const Plan &plan, const Reading &reading);

// Master-meter reading (CB_<plan>_C, row by 总表别名): refused unless the plan is
// still 录入示数 (a locked group's master meters may still be read); a reading above
// the 最大示数 of the meter the row names (水表编号 of CB_<plan>_C, the master meter's
// physical meter in E_水表信息) and a roll-over as above; then 本期示数, 抄表水量, 供水总量 = 抄表水量 + 贴补水量, and the select of the
// row's 10 grid columns.
QString masterReading(const Plan &plan, const Reading &reading);

// The refusals, as the operator sees them.
QString planClosedMessage();
QString groupLockedMessage();  // "该总表已经提交出票,该总表不可做任何数据改动！"
QString alreadyBilledMessage();
QString noLargestReadingMessage();
QString planGoneMessage();

} // namespace billing
