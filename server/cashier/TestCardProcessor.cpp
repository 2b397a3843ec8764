/*
 * Checks a deposit card the way a payment gateway would, without contacting one. Authorise runs
 * the checks in a fixed order and stops at the first refusal: brand, then number length, check
 * digit and brand prefix, then CVV, then expiry, and last the fixed approval list. The helpers in
 * the anonymous namespace are used only by Authorise and MatchesBrand. The caller passes today's
 * year and month, so the result depends only on its arguments, apart from the random reference of
 * an approved charge.
 */
#include "cashier/TestCardProcessor.h"

#include "protocol/ResultCodes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <random>

namespace cr {

namespace {

// Result code given when a FirePay account passes every check but is not on the approval list.
constexpr int FirePayFailed = 5016;

struct Brand {
    const char *Kind;
    const char *Caption;
    bool NeedsCvv;
};

constexpr std::array<Brand, 3> Brands{{
    {"visa", "VISA", true},
    {"mastercard", "MasterCard", true},
    {"firepay", "FirePay", false},
}};

// Approval needs the brand and the number to match together, so a listed VISA number sent as
// "mastercard" is declined.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> ApprovedNumbers{{
    {"visa", "4111111111111111"},
    {"visa", "4242424242424242"},
    {"visa", "4012888888881881"},
    {"mastercard", "5555555555554444"},
    {"mastercard", "5105105105105100"},
    {"firepay", "9000000000000001"},
}};

bool AllDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// At most four digits, so from_chars cannot overflow an int. Empty text or any non-digit gives
// nothing.
std::optional<int> ToInt(std::string_view s)
{
    if (!AllDigits(s) || s.size() > 4)
        return std::nullopt;
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// The number has the length and leading digits its brand issues.
bool MatchesBrand(std::string_view kind, std::string_view n)
{
    // Only called after the number passed the length and Luhn checks, so it has 12 to 19 digits,
    // front() exists and the four-digit prefix always parses.
    if (kind == "visa")
        return n.front() == '4' && (n.size() == 13 || n.size() == 16 || n.size() == 19);
    if (kind == "mastercard") {
        if (n.size() != 16)
            return false;
        // Either range admits the card, for example "5105…" gives two = 51 and "2221…" gives four
        // = 2221.
        const int two = (n[0] - '0') * 10 + (n[1] - '0');
        const int four = *ToInt(n.substr(0, 4));
        return (two >= 51 && two <= 55) || (four >= 2221 && four <= 2720);
    }
    return n.size() == 16 && n.front() == '9'; // FirePay account numbers
}

std::string NewReference()
{
    std::random_device rd;
    // Two draws are joined into one 64-bit value, printed as 16 zero-padded upper-case hex digits
    // after "TEST-".
    const unsigned long long id = (static_cast<unsigned long long>(rd()) << 32) | rd();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "TEST-%016llX", id);
    return buffer;
}

} // namespace

bool TestCardProcessor::LuhnValid(std::string_view digits)
{
    if (!AllDigits(digits))
        return false;
    int sum = 0;
    bool twice = false;
    // Digits are walked from the right, doubling every second one. For 4111111111111111 the eight
    // undoubled ones give 8, seven doubled ones give 14 and the doubled 4 gives 8, so the sum is
    // 30 and the number passes.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it - '0';
        if (twice) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
        twice = !twice;
    }
    return sum % 10 == 0;
}

CardDecision TestCardProcessor::Authorise(const CardDetails &card, int todayYear, int todayMonth)
{
    CardDecision d;
    const auto brand =
        std::find_if(Brands.begin(), Brands.end(), [&](const Brand &b) { return card.Kind == b.Kind; });
    if (brand == Brands.end()) {
        d.Result = result::UnknownCardType;
        d.Reason = "This kind of card is not accepted.";
        return d;
    }
    // Set before the number checks so that their refusal texts can name the brand.
    d.Caption = brand->Caption;
    const std::string_view number = card.Number;
    if (number.size() < 12 || number.size() > 19 || !LuhnValid(number) || !MatchesBrand(card.Kind, number)) {
        d.Result = result::WrongCreditCard;
        d.Reason = "The card number is not a valid " + d.Caption + " number.";
        return d;
    }
    if (brand->NeedsCvv && !(card.Cvv.size() == 3 && AllDigits(card.Cvv))) {
        d.Result = result::WrongCreditCard;
        d.Reason = "The card's security code (CVV) must be its three digits.";
        return d;
    }
    const auto month = ToInt(card.ExpMonth);
    auto year = ToInt(card.ExpYear);
    // A two-digit year "27" becomes 2027. Lengths 1 and 3 are refused on the next line, so only
    // two- and four-digit years are read.
    if (year && card.ExpYear.size() == 2)
        *year += 2000;
    const bool expiryReadable =
        month && year && *month >= 1 && *month <= 12 && card.ExpYear.size() != 3 && card.ExpYear.size() != 1;
    // A card is good through the last day of its expiry month; nobody issues one for
    // more than twenty years.
    if (!expiryReadable || *year * 12 + *month < todayYear * 12 + todayMonth || *year > todayYear + 20) {
        d.Result = result::WrongCreditCard;
        d.Reason = expiryReadable && *year * 12 + *month < todayYear * 12 + todayMonth
                       ? "The card has expired."
                       : "The card's expiry date is not valid.";
        return d;
    }
    const bool approved = std::any_of(ApprovedNumbers.begin(), ApprovedNumbers.end(), [&](const auto &p) {
        return p.first == card.Kind && p.second == number;
    });
    if (!approved) {
        d.Result = card.Kind == "firepay" ? FirePayFailed : result::WrongCreditCard;
        d.Reason = "The card's issuer declined the payment.";
        return d;
    }
    // An approved decision keeps Result at 0, and only the last four digits and a fresh reference
    // leave this method.
    d.LastFour = std::string(number.substr(number.size() - 4));
    d.Reference = NewReference();
    return d;
}

} // namespace cr
