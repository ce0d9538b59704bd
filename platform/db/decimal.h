#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace db {

// An exact decimal amount with up to four places, for the few places where the
// client adds or compares money (totals, tender and change). Rounding of money is
// left to the server.
class Decimal
{
public:
    static constexpr int kPlaces = 4;

    Decimal() = default;
    static Decimal fromUnits(std::int64_t units) { Decimal d; d.m_units = units; return d; }
    static Decimal fromInt(std::int64_t whole);
    // "12", "-3.5", "0.25"; nullopt for anything else or more than four places.
    static std::optional<Decimal> parse(const QString &text);

    std::int64_t units() const { return m_units; }
    // Shortest form: "35.5", "100", "0.2", "-1.25".
    QString toString() const;
    // Fixed number of places (0 to 4), truncating nothing: places must cover the value.
    QString toString(int places) const;

    Decimal operator+(Decimal other) const { return fromUnits(m_units + other.m_units); }
    Decimal operator-(Decimal other) const { return fromUnits(m_units - other.m_units); }
    Decimal &operator+=(Decimal other) { m_units += other.m_units; return *this; }
    Decimal &operator-=(Decimal other) { m_units -= other.m_units; return *this; }
    Decimal operator-() const { return fromUnits(-m_units); }
    auto operator<=>(const Decimal &) const = default;

private:
    std::int64_t m_units = 0; // ten-thousandths
};

} // namespace db
