#pragma once

// The meter stock: the one state machine of 水表状态 in E_水表信息.
//
// Every screen that moves a meter on (intake, installations, replacements, master
// meters, return, calibration, closures) or deletes one does it through here, so the
// move is checked where it happens: the batch locks the meter's row and stops with a
// refusal (guard::runGuarded shows it, nothing is written) unless the meter still
// stands in the state its list showed. A meter taken from stock by one workstation is
// thus refused to every other, and no meter lands on two customers or master meters.
//
//     guard::runGuarded(OperatorName, *pQuery,
//                       meterstock::move(number, meterstock::kInStock, meterstock::kIssued)
//                           + <the rest of the batch>, true)

#include "platform/db/query.h"

#include <QString>
#include <QStringList>

namespace meterstock {

// The states, in the order a meter's life passes them.
inline const QString kInStock = QStringLiteral("正品");
inline const QString kReserved = QStringLiteral("待装"); // an installation's construction
inline const QString kIssued = QStringLiteral("领用");   // a replacement's or master meter's
inline const QString kInService = QStringLiteral("在用");
inline const QString kSuspended = QStringLiteral("暂停");
inline const QString kResumed = QStringLiteral("正常");
inline const QString kAwaitingReturn = QStringLiteral("待回"); // taken off by a replacement
inline const QString kAwaitingCalibration = QStringLiteral("待校");
inline const QString kScrapped = QStringLiteral("作废"); // final

// Widths of the meter columns.
inline constexpr int kNumberWidth = 16;

// Statements for a batch: lock the rows of meter number and stop the batch with
// stateChangedMessage() unless its state is one of expected. An empty text in
// expected stands for a meter without a state.
QString expectState(const QString &number, const QStringList &expected);

// The guarded move: expectState(number, from) and the change to `to`.
QString move(const QString &number, const QString &from, const QString &to);
QString move(const QString &number, const QStringList &from, const QString &to);

// The unguarded move: the meter changes to `to` only while it stands in one of from;
// a meter in another state, or not on the books, is left as it is and nothing is
// refused (a replacement takes a broken meter off whatever its record says).
QString moveWhileIn(const QString &number, const QStringList &from, const QString &to);

// The unguarded move of a meter whose holder leaves the books to calibration (待校): from
// any state in which a holder or the field has it (领用, 在用, 暂停, 正常, 待回, or no
// state). A meter in stock, reserved for an installation, already waiting for
// calibration, scrapped, or not on the books is left as it is and nothing is refused.
QString sendToCalibration(const QString &number);

// Whether a meter in state may be deleted: not while an installation, a
// replacement or a customer holds it (待装, 领用, 在用, 暂停, 正常).
bool deletable(const QString &state);
// The guarded delete of a meter listed in shownState: refused unless the meter
// still stands in that state and the state is deletable.
QString remove(const QString &number, const QString &shownState);

QString stateChangedMessage();

// --- Intake -----------------------------------------------------------------------------
// A delivery of new meters: numbers prefix + suffix, the suffixes counting up
// from firstSuffix at its width (leading zeros kept).
struct Delivery
{
    QString prefix;
    QString firstSuffix; // digits
    int count = 0;
    QString model;
    QString initialReading;
    QString maximumReading;
    QString initialDate;     // yyyy/MM/dd, or empty: stored as no date (NULL)
    QString calibrationDate; // the same
    QString manufacturer;
};

// The numbers of a delivery, or why it cannot be numbered: the texts below.
struct Numbering
{
    QString problem; // empty when the numbers are fine
    QString first;
    QString last;
};
Numbering numbering(const Delivery &delivery);
QString numberTooLongMessage();
QString suffixOverflowMessage();

// One set-based batch that takes the delivery into stock as 正品 with 入库人员
// operatorName: the numbers already present are locked and returned (the
// batch's data: one column 水表编号), the others inserted. Two workstations
// entering overlapping ranges are served one after the other (or the second
// gets a lock conflict and nothing of it is written); no number is entered
// twice. The delivery must have a positive count and numbering() without a
// problem.
QString intakeStatement(const Delivery &delivery, const QString &operatorName);

} // namespace meterstock
