#pragma once

#include <QString>

#include <compare>
#include <cstdint>

// A money amount: a signed 64-bit fixed-point number with four decimal places
// (the raw value counts ten-thousandths). Arithmetic is exact; conversions to and
// from text keep all four places.
class TCurrency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr TCurrency() = default;

    static constexpr TCurrency FromRaw(std::int64_t raw) { return TCurrency(raw); }
    static constexpr TCurrency FromInteger(std::int64_t units) { return TCurrency(units * Scale); }
    // Rounds to the nearest ten-thousandth (halves away from zero).
    static TCurrency FromDouble(double value);

    constexpr std::int64_t Raw() const { return FRaw; }
    double ToDouble() const { return static_cast<double>(FRaw) / Scale; }

    // Plain decimal text with "." and no trailing zeros: 12.5, -0.25, 10.
    QString ToText() const;
    // Strict reading of a decimal number ("12", "-1.5", " 3.25 "); more than four
    // decimals are rounded half to even. False for anything else or on overflow.
    static bool FromText(const QString &text, TCurrency &out);

    constexpr auto operator<=>(const TCurrency &) const = default;

    constexpr TCurrency operator-() const { return TCurrency(-FRaw); }
    constexpr TCurrency operator+(TCurrency other) const { return TCurrency(FRaw + other.FRaw); }
    constexpr TCurrency operator-(TCurrency other) const { return TCurrency(FRaw - other.FRaw); }
    constexpr TCurrency operator*(std::int64_t factor) const { return TCurrency(FRaw * factor); }
    constexpr TCurrency &operator+=(TCurrency other)
    {
        FRaw += other.FRaw;
        return *this;
    }
    constexpr TCurrency &operator-=(TCurrency other)
    {
        FRaw -= other.FRaw;
        return *this;
    }

private:
    constexpr explicit TCurrency(std::int64_t raw) : FRaw(raw) {}

    std::int64_t FRaw = 0;
};
