#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace db {

// An exact decimal amount with up to four places, for the few places where the
// client adds or compares money (totals, tender and change). Rounding of money is
// left to the server.
//
// It holds every value of the schema's decimal columns (numeric(18,2) has 16 digits
// before the point, decimal(19,2) 17), the server's sums of them and sums of billions
// of those: 64 bits of ten-thousandths stop at 922 337 203 685 477, which one column
// of ten large balances passes, so the units are 128 bits wide.
class Decimal
{
public:
    using Units = __int128; // ten-thousandths
    static constexpr int kPlaces = 4;
    // Digits before the point that parse() accepts: a server's SUM of a money column
    // grows past the column's 16; 10^28 leaves room for a billion such sums.
    static constexpr int kWholeDigits = 28;

    Decimal() = default;
    static Decimal fromUnits(Units units) { Decimal d; d.m_units = units; return d; }
    static Decimal fromInt(std::int64_t whole);
    // "12", "-3.5", "0.25"; nullopt for anything else, more than four places or more
    // than kWholeDigits digits before the point.
    static std::optional<Decimal> parse(const QString &text);

    Units units() const { return m_units; }
    bool isWhole() const;
    // Shortest form: "35.5", "100", "0.2", "-1.25".
    QString toString() const;
    // Fixed number of places (0 to 4), truncating nothing: places must cover the value.
    QString toString(int places) const;

    Decimal operator+(Decimal other) const { return fromUnits(m_units + other.m_units); }
    Decimal operator-(Decimal other) const { return fromUnits(m_units - other.m_units); }
    Decimal &operator+=(Decimal other) { m_units += other.m_units; return *this; }
    Decimal &operator-=(Decimal other) { m_units -= other.m_units; return *this; }
    Decimal operator-() const { return fromUnits(-m_units); }
    bool operator==(const Decimal &other) const { return m_units == other.m_units; }
    std::strong_ordering operator<=>(const Decimal &other) const
    {
        return m_units < other.m_units   ? std::strong_ordering::less
               : m_units > other.m_units ? std::strong_ordering::greater
                                         : std::strong_ordering::equal;
    }

private:
    Units m_units = 0;
};

} // namespace db
