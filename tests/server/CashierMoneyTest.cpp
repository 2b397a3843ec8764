// Amount texts in both directions, and the test card processor's checks.
#include "cashier/Money.h"
#include "cashier/TestCardProcessor.h"

#include <gtest/gtest.h>

namespace {

using cr::Money;

// Expected is the amount in ledger units, or nullopt where Parse must refuse the text.
struct ParseCase {
    const char *Label;
    const char *Text;
    std::optional<std::int64_t> Expected;
};

TEST(CashierMoney, ParsesTheAmountsTheClientWritesAndRefusesTheRest)
{
    // Amounts come out in ten-thousandths: 20 → 200000, 1.5 → 15000, 0.05 → 500. Only digits with
    // at most two decimals and an optional leading $ pass; blanks, other signs, separators,
    // exponents, a bare trailing point and a value past the largest balance are refused.
    const ParseCase cases[] = {
        {"plain", "20", 200000},
        {"two decimals", "20.00", 200000},
        {"dollar sign", "$600.00", 6000000},
        {"one decimal", "1.5", 15000},
        {"cents only", "0.05", 500},
        {"three decimals", "1.234", std::nullopt},
        {"four decimals", "0.1234", std::nullopt},
        {"negative", "-1.50", std::nullopt},
        {"letters before the digits", "abcd20", std::nullopt},
        {"leading blank", " 20", std::nullopt},
        {"trailing blank", "20 ", std::nullopt},
        {"blank after the sign", "$ 20", std::nullopt},
        {"two points", "1.2.3", std::nullopt},
        {"plus sign", "+20", std::nullopt},
        {"sign alone", "$", std::nullopt},
        {"other currency sign", "EUR20", std::nullopt},
        {"empty", "", std::nullopt},
        {"letters", "lots", std::nullopt},
        {"thousands separator", "1,234.56", std::nullopt},
        {"trailing text", "20abc", std::nullopt},
        {"point without decimals", "20.", std::nullopt},
        {"exponent", "1e9", std::nullopt},
        {"beyond the largest balance", "99999999999999999", std::nullopt},
        {"long sign", "USD $20", std::nullopt},
    };
    for (const ParseCase &c : cases) {
        // Labels each failure with the case that produced it.
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(Money::Parse(c.Text), c.Expected);
    }
}

TEST(CashierMoney, FormatsForTheWireAndForPlayers)
{
    // Format keeps at least two decimals and shows the third and fourth only when not zero:
    // 1234500 → 123.45 but 1234 → 0.1234.
    EXPECT_EQ(Money::Format(0), "0.00");
    EXPECT_EQ(Money::Format(1234500), "123.45");
    EXPECT_EQ(Money::Format(1234), "0.1234");
    EXPECT_EQ(Money::Format(-15000), "-1.50");
    // INT64_MIN + 1 is the most negative value whose negation fits in int64; only the sign of its
    // text is checked.
    EXPECT_EQ(Money::Format(INT64_MIN + 1).front(), '-');
    // Display puts $ before currency type 2 and drops .00 from whole amounts (20000 → $2), shows
    // currency type 1 without a sign, and puts a minus before the $.
    EXPECT_EQ(Money::Display(2, 20000), "$2");
    EXPECT_EQ(Money::Display(2, 2500), "$0.25");
    EXPECT_EQ(Money::Display(1, 15000000), "1500");
    EXPECT_EQ(Money::Display(2, -15000), "-$1.50");
}

struct CardCase {
    const char *Label;
    cr::CardDetails Card;
    int Expected;
    const char *Reason = ""; // what the player is told
};

// Authorise is given the year and month, so every case is judged against December 2026 whatever
// the real date; two-digit years count in the 2000s, as the expired year 10 shows.
TEST(CashierCards, ApprovesOnlyWellFormedTestCards)
{
    // Today is December 2026.
    const CardCase cases[] = {
        {"visa test number", {"visa", "4111111111111111", "123", "12", "30"}, 0},
        {"second visa test number", {"visa", "4242424242424242", "999", "01", "2031"}, 0},
        {"mastercard", {"mastercard", "5555555555554444", "321", "06", "28"}, 0},
        {"firepay needs no cvv", {"firepay", "9000000000000001", "", "06", "28"}, 0},
        {"expires this month", {"visa", "4111111111111111", "123", "12", "26"}, 0},
        {"expired last month",
         {"visa", "4111111111111111", "123", "11", "26"},
         5013,
         "The card has expired."},
        {"the client's old year list",
         {"visa", "4111111111111111", "123", "12", "10"},
         5013,
         "The card has expired."},
        {"month thirteen",
         {"visa", "4111111111111111", "123", "13", "30"},
         5013,
         "The card's expiry date is not valid."},
        {"expiry too far ahead",
         {"visa", "4111111111111111", "123", "12", "2099"},
         5013,
         "The card's expiry date is not valid."},
        {"check digit wrong",
         {"visa", "4111111111111112", "123", "12", "30"},
         5013,
         "The card number is not a valid VISA number."},
        {"mastercard number as visa",
         {"visa", "5555555555554444", "123", "12", "30"},
         5013,
         "The card number is not a valid VISA number."},
        {"visa without cvv",
         {"visa", "4111111111111111", "", "12", "30"},
         5013,
         "The card's security code (CVV) must be its three digits."},
        {"four digit cvv",
         {"visa", "4111111111111111", "1234", "12", "30"},
         5013,
         "The card's security code (CVV) must be its three digits."},
        {"number with spaces",
         {"visa", "4111 1111 1111 1111", "123", "12", "30"},
         5013,
         "The card number is not a valid VISA number."},
        {"well formed but not a test card",
         {"visa", "4000000000000002", "123", "12", "30"},
         5013,
         "The card's issuer declined the payment."},
        {"firepay account refused",
         {"firepay", "9999999999999995", "", "12", "30"},
         5016,
         "The card's issuer declined the payment."},
        {"unknown brand",
         {"amex", "378282246310005", "1234", "12", "30"},
         5014,
         "This kind of card is not accepted."},
    };
    for (const CardCase &c : cases) {
        SCOPED_TRACE(c.Label);
        const cr::CardDecision d = cr::TestCardProcessor::Authorise(c.Card, 2026, 12);
        // 0 approves; 5014 marks the brand not accepted, 5016 the refused firepay account, and
        // 5013 every other refusal listed.
        EXPECT_EQ(d.Result, c.Expected);
        EXPECT_EQ(d.Reason, c.Reason);
        // An approval reports the card's last four digits and a non-empty Reference; a refusal
        // reports no digits.
        if (c.Expected == 0) {
            EXPECT_EQ(d.LastFour, c.Card.Number.substr(c.Card.Number.size() - 4));
            EXPECT_FALSE(d.Reference.empty());
        } else {
            EXPECT_TRUE(d.LastFour.empty());
        }
    }
}

} // namespace
