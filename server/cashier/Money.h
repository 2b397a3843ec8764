#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cr {

// Amounts are whole ten-thousandths of a currency unit, the same fixed point the client
// keeps, so nothing is lost in either direction on the wire.
class Money {
public:
    static constexpr std::int64_t Unit = 10000;
    // The largest amount one request may move; keeps every sum far from overflow.
    static constexpr std::int64_t MaxAmount = 1'000'000'000LL * Unit;
    // The largest balance an account may hold.
    static constexpr std::int64_t MaxBalance = 1'000'000'000'000LL * Unit;

    // Reads an amount as the client writes it, strictly: an optional currency sign ("$"),
    // then digits with at most one point and two decimals ("$20.00", "20", "1.5"). Anything
    // else (blanks, other prefixes, a minus, more decimals) or an amount above MaxBalance
    // gives nothing.
    static std::optional<std::int64_t> Parse(std::string_view text);
    // Decimal text without sign: two decimals, or four when the amount has parts of a cent.
    static std::string Format(std::int64_t amount);
    static constexpr std::int64_t FromWhole(std::int64_t units) { return units * Unit; }

    // The currency types' names and the signs the client puts in front of their amounts
    // (empty for an unknown type).
    static const char *CurrencyName(int currency);
    static const char *Sign(int currency);
    // Amount as players read it on a table or in the lobby: the sign, then whole units
    // without decimals or else two decimals ("$1", "$0.25", "1500").
    static std::string Display(int currency, std::int64_t amount);
};

} // namespace cr
