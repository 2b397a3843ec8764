#include "cashier/Money.h"

#include <cstdio>

namespace cr {

namespace {

struct CurrencyInfo {
    const char *Name;
    const char *Sign;
};

// Play money carries no sign, which also keeps the amounts the client sends (it always
// writes them as play money) plain numbers.
constexpr CurrencyInfo Currencies[] = {
    {"Play money", ""},
    {"Real money", "$"},
    {"Bonus money", "$"},
    {"Loyalty points", ""},
};

} // namespace

const char *Money::CurrencyName(int currency)
{
    return currency >= 1 && currency <= 4 ? Currencies[currency - 1].Name : "";
}

const char *Money::Sign(int currency)
{
    return currency >= 1 && currency <= 4 ? Currencies[currency - 1].Sign : "";
}

std::string Money::Display(int currency, std::int64_t amount)
{
    std::string text = Format(amount);
    if (amount % Unit == 0)
        text.erase(text.find('.'));
    const bool negative = !text.empty() && text.front() == '-';
    return (negative ? "-" : "") + std::string(Sign(currency)) + text.substr(negative ? 1 : 0);
}

std::optional<std::int64_t> Money::Parse(std::string_view text)
{
    // The client writes an amount as digits with at most two decimals, preceded by the sign
    // of the currency when it has one ("$20.00", "20", "1.5"). Nothing else is an amount: no
    // blanks, no other prefix, no minus, no exponent, no thousands separator.
    for (const CurrencyInfo &c : Currencies) {
        const std::string_view sign = c.Sign;
        if (!sign.empty() && text.substr(0, sign.size()) == sign) {
            text.remove_prefix(sign.size());
            break;
        }
    }
    const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    std::int64_t whole = 0;
    std::size_t digits = 0;
    while (!text.empty() && isDigit(text.front())) {
        if (++digits > 15)
            return std::nullopt;
        whole = whole * 10 + (text.front() - '0');
        text.remove_prefix(1);
    }
    if (digits == 0)
        return std::nullopt;
    std::int64_t cents = 0;
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        std::size_t decimals = 0;
        while (!text.empty() && isDigit(text.front())) {
            if (++decimals > 2)
                return std::nullopt;
            cents = cents * 10 + (text.front() - '0');
            text.remove_prefix(1);
        }
        if (decimals == 0)
            return std::nullopt;
        if (decimals == 1)
            cents *= 10;
    }
    if (!text.empty() || whole > MaxBalance / Unit)
        return std::nullopt;
    const std::int64_t amount = whole * Unit + cents * (Unit / 100);
    if (amount > MaxBalance)
        return std::nullopt;
    return amount;
}

std::string Money::Format(std::int64_t amount)
{
    const bool negative = amount < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(amount + 1)) + 1 : static_cast<std::uint64_t>(amount);
    const std::uint64_t whole = magnitude / Unit;
    const std::uint64_t fraction = magnitude % Unit;
    char buffer[48];
    if (fraction % 100 == 0)
        std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", negative ? "-" : "",
                      static_cast<unsigned long long>(whole),
                      static_cast<unsigned long long>(fraction / 100));
    else
        std::snprintf(buffer, sizeof buffer, "%s%llu.%04llu", negative ? "-" : "",
                      static_cast<unsigned long long>(whole), static_cast<unsigned long long>(fraction));
    return buffer;
}

} // namespace cr
