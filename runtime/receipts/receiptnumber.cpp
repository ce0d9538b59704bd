#include "runtime/receipts/receiptnumber.h"

#include "platform/text/inifile.h"

namespace receipts {

namespace {

const QString kSection = QStringLiteral("PRTPJH");
const QString kKey = QStringLiteral("PJH");
// The journal's 票据编号 holds 16 characters; 15 digits leave room for the numbers
// of a long collection.
constexpr int kMaxDigits = 15;

} // namespace

QString storedReceiptNumber(const QString &path)
{
    return text::IniFile(path).readString(kSection, kKey).trimmed();
}

std::optional<qint64> parseReceiptNumber(const QString &text)
{
    const QString number = text.trimmed();
    if (number.isEmpty() || number.size() > kMaxDigits)
        return std::nullopt;
    for (const QChar c : number) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return number.toLongLong();
}

ReceiptNumberClaim::ReceiptNumberClaim(const QString &path, int timeoutMs)
    : m_path(path), m_lock(path, timeoutMs)
{
}

QString ReceiptNumberClaim::stored() const
{
    return storedReceiptNumber(m_path);
}

bool ReceiptNumberClaim::store(qint64 next)
{
    text::IniFile file(m_path);
    return file.writeString(kSection, kKey, QString::number(next));
}

} // namespace receipts
