#pragma once

// The workstation's next counter-receipt number: key PJH of section PRTPJH of the
// layout file, read and written by the counter collection alone.
//
// Two windows of one workstation share the file. A collection holds the file's lock
// from before its receipts are printed until the next number is stored, and takes the
// number fresh from the file under that lock, so the two never hand out one number.

#include "runtime/receipts/layout.h"

#include <QString>

#include <optional>

namespace receipts {

// The stored number as text; empty when none is stored.
QString storedReceiptNumber(const QString &path = layoutPath());

// A number the posting can hand out: a whole number from 0 up, short enough that it
// and the numbers after it fit the journal's 票据编号. nullopt for anything else.
std::optional<qint64> parseReceiptNumber(const QString &text);

// Why count receipts cannot be numbered from text on: empty when they can, so that
// the number stored after them is one parseReceiptNumber accepts again.
QString receiptNumberProblem(const QString &text, int count);

// The lock of one collection, held while it lives.
class ReceiptNumberClaim
{
public:
    // Waits up to timeoutMs for another window's collection to end.
    explicit ReceiptNumberClaim(const QString &path = layoutPath(), int timeoutMs = 5000);
    bool isLocked() const { return m_lock.isLocked(); }
    // The cashier's message when the lock was not taken: another window's collection,
    // or a lock file that cannot be made or used.
    QString problem() const;
    // The number stored now, read under the lock (empty when none).
    QString stored() const;
    // Stores next as PJH; every other key of the file stays. False when it cannot.
    bool store(qint64 next);

private:
    QString m_path;
    LayoutFileLock m_lock;
};

} // namespace receipts
