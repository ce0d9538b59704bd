/*
 * Converts between decimal text and a signed count of ten-thousandths, without passing through
 * floating point. Parsing gathers whole and fraction digits separately and joins them at the end;
 * formatting splits them again, and the shortest form trims the four-place form. The sign is kept
 * apart from the digits in both directions.
 */
#include "platform/db/decimal.h"

#include <cstdlib>

namespace db {

namespace {

constexpr Decimal::Units kScale = 10000;

QString digitsOf(Decimal::Units magnitude)
{
    QString digits;
    // The loop runs at least once, so zero gives "0" and not an empty string.
    do {
        digits.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return digits;
}

} // namespace

Decimal Decimal::fromInt(std::int64_t whole)
{
    return fromUnits(Units(whole) * kScale);
}

bool Decimal::isWhole() const
{
    return m_units % kScale == 0;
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
    Units whole = 0;
    int wholeDigits = 0;
    while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) {
        // Leading zeros count too. With 28 digits the scaled value stays below 10^32, far inside
        // 128 bits.
        if (++wholeDigits > kWholeDigits)
            return std::nullopt;
        whole = whole * 10 + (t[pos].unicode() - '0');
        ++pos;
    }
    Units fraction = 0;
    int places = 0;
    if (pos < t.size() && t[pos] == u'.') {
        ++pos;
        while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) {
            const int digit = t[pos].unicode() - '0';
            // Further zeros lose nothing, so "1.50000" is accepted while "1.00001" is refused.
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
    // Refuses leftover characters and text without a digit, such as "-" or "."; "5." and ".5" both
    // pass.
    if (pos != t.size() || (wholeDigits == 0 && places == 0))
        return std::nullopt;
    // Brings the fraction to four places: "3.5" gives 5, then 5000, and 35000 units in all.
    for (int i = places; i < kPlaces; ++i)
        fraction *= 10;
    const Units units = whole * kScale + fraction;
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
    const Units magnitude = m_units < 0 ? -m_units : m_units;
    QString text = digitsOf(magnitude / kScale);
    if (places > 0) {
        // The padding keeps leading zeros: 10500 units leave a remainder of 500, which must read
        // "0500" to give 1.05.
        const QString fraction = digitsOf(magnitude % kScale).rightJustified(kPlaces, u'0');
        text += u'.' + fraction.left(places);
    }
    return m_units < 0 ? u'-' + text : text;
}

} // namespace db
