#include "platform/db/decimal.h"

#include <cstdlib>

namespace db {

namespace {
constexpr std::int64_t kScale = 10000;
}

Decimal Decimal::fromInt(std::int64_t whole)
{
    return fromUnits(whole * kScale);
}

std::optional<Decimal> Decimal::parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int pos = 0;
    bool negative = false;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        ++pos;
    }
    std::int64_t whole = 0;
    int wholeDigits = 0;
    while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) {
        if (++wholeDigits > 14)
            return std::nullopt;
        whole = whole * 10 + (t[pos].unicode() - '0');
        ++pos;
    }
    std::int64_t fraction = 0;
    int places = 0;
    if (pos < t.size() && t[pos] == u'.') {
        ++pos;
        while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) {
            const int digit = t[pos].unicode() - '0';
            if (places == kPlaces) {
                if (digit != 0) // more places than we carry: not exact
                    return std::nullopt;
            } else {
                fraction = fraction * 10 + digit;
                ++places;
            }
            ++pos;
        }
    }
    if (pos != t.size() || (wholeDigits == 0 && places == 0))
        return std::nullopt;
    for (int i = places; i < kPlaces; ++i)
        fraction *= 10;
    const std::int64_t units = whole * kScale + fraction;
    return fromUnits(negative ? -units : units);
}

QString Decimal::toString() const
{
    QString text = toString(kPlaces);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString Decimal::toString(int places) const
{
    const std::int64_t magnitude = m_units < 0 ? -m_units : m_units;
    QString text = QString::number(magnitude / kScale);
    if (places > 0) {
        const QString fraction =
            QStringLiteral("%1").arg(magnitude % kScale, kPlaces, 10, QLatin1Char('0'));
        text += u'.' + fraction.left(places);
    }
    return m_units < 0 ? u'-' + text : text;
}

} // namespace db
