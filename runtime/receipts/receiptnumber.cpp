/*
 * Reads, checks and advances the receipt number kept in the layout file. A collection creates a
 * ReceiptNumberClaim, tests isLocked(), takes stored(), checks it with receiptNumberProblem() and
 * finally calls store() with the following number, all while the claim lives.
 */
#include "runtime/receipts/receiptnumber.h"

#include "platform/text/inifile.h"

namespace receipts {

namespace {

const QString kSection = QStringLiteral("PRTPJH");
const QString kKey = QStringLiteral("PJH");
// The journal's 票据编号 holds 16 characters; 15 digits leave room for the numbers
// of a long collection.
constexpr int kMaxDigits = 15;
// The largest number of kMaxDigits digits; change the two together.
constexpr qint64 kMaxNumber = 999'999'999'999'999;

// Accepts ASCII digits alone, so a sign, an inner space or a full-width digit fails, as does an
// empty text.
bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

} // namespace

QString storedReceiptNumber(const QString &path)
{
    return text::IniFile(path).readString(kSection, kKey).trimmed();
}

std::optional<qint64> parseReceiptNumber(const QString &text)
{
    const QString number = text.trimmed();
    if (number.size() > kMaxDigits || !allDigits(number))
        return std::nullopt;
    // Fifteen digits always fit a qint64, so this cannot overflow. Leading zeros count towards the
    // length but are lost: 007 gives 7.
    return number.toLongLong();
}

QString receiptNumberProblem(const QString &text, int count)
{
    const QString number = text.trimmed();
    if (allDigits(number) && number.size() > kMaxDigits) {
        return QStringLiteral("当前票据编号超过%1位数字，请先设置票据编号后再收费！")
            .arg(kMaxDigits);
    }
    const std::optional<qint64> first = parseReceiptNumber(number);
    if (!first)
        return QStringLiteral("当前票据编号必须是整数，请先设置票据编号后再收费！");
    // Written as a subtraction to test the number after the last receipt: from 999999999999998 one
    // receipt passes and leaves 999999999999999, two are refused.
    if (*first > kMaxNumber - count) {
        return QStringLiteral("从票据编号%1起收%2张票据，下一张票据编号将超过%3位数字，"
                              "请先设置票据编号后再收费！")
            .arg(*first)
            .arg(count)
            .arg(kMaxDigits);
    }
    return {};
}

ReceiptNumberClaim::ReceiptNumberClaim(const QString &path, int timeoutMs)
    : m_path(path), m_lock(path, timeoutMs)
{
}

QString ReceiptNumberClaim::problem() const
{
    if (isLocked())
        return {};
    const QString lockFile = m_lock.lockFileProblem();
    if (!lockFile.isEmpty())
        return lockFile + QStringLiteral("\n票据编号无法领用，本次没有收费。");
    return QStringLiteral("另一个收费窗口正在使用票据编号，请稍后再收费！");
}

QString ReceiptNumberClaim::stored() const
{
    return storedReceiptNumber(m_path);
}

bool ReceiptNumberClaim::store(qint64 next)
{
    // Does not test the lock itself; call it only while isLocked() is true.
    text::IniFile file(m_path);
    return file.writeString(kSection, kKey, QString::number(next));
}

} // namespace receipts
