#pragma once

// The workstation's clock: the date and time the system stamps on what it writes and
// the year whose receipt journal it uses. Every module library carries its own copy
// of the runtime, so a clock set for the process lives on the application object,
// where every copy sees it; without one it is the real clock.

#include <QDate>
#include <QDateTime>

namespace workstation {

QDateTime now();
QDate today();
// Sets the clock of the whole process to moment (it stands still there until set
// again); an invalid moment gives the real clock back.
void setNow(const QDateTime &moment);

} // namespace workstation
