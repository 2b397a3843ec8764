// The cashier windows' texts and input rules: the total logged time with its
// thresholds, the cash-out limits, the deposit amount and the transfer checks.
#include "cashier/CashierRules.h"
#include "core/TConversions.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

using cr::CashierRules;

TCurrency Money(const char *Text)
{
    TCurrency value;
    EXPECT_TRUE(TCurrency::FromText(QString::fromLatin1(Text), value)) << Text;
    return value;
}

// name becomes the suffix of each generated test name, so it may hold only letters, digits and
// underscores.
struct LoggedCase {
    const char *name;
    long long seconds;
    const char *text;
};

class TotalLoggedTime : public ::testing::TestWithParam<LoggedCase> {};

TEST_P(TotalLoggedTime, Text)
{
    EXPECT_EQ(CashierRules::TotalLoggedText(GetParam().seconds).toStdString(), GetParam().text);
}

// A unit appears only when the value is above a whole unit, not equal to it. So 60 stays "60
// sec.", 3600 gives "60 min. 0 sec.", and 86400 gives "24 h. 0 min. 0 sec.". 90000 is 86400 +
// 3600, hence "1 d. 1 h. 0 min. 0 sec.".
INSTANTIATE_TEST_SUITE_P(Thresholds, TotalLoggedTime,
                         ::testing::Values(LoggedCase{"Zero", 0, "0 sec."}, LoggedCase{"S59", 59, "59 sec."},
                                           LoggedCase{"S60", 60, "60 sec."},
                                           LoggedCase{"S61", 61, "1 min. 1 sec."},
                                           LoggedCase{"S3599", 3599, "59 min. 59 sec."},
                                           LoggedCase{"S3600", 3600, "60 min. 0 sec."},
                                           LoggedCase{"S3661", 3661, "1 h. 1 min. 1 sec."},
                                           LoggedCase{"DayLessOne", 86399, "23 h. 59 min. 59 sec."},
                                           LoggedCase{"Day", 86400, "24 h. 0 min. 0 sec."},
                                           LoggedCase{"S90000", 90000, "1 d. 1 h. 0 min. 0 sec."}),
                         [](const auto &Info) { return std::string(Info.param.name); });

TEST(CashierRules, CashOutStartAndLimits)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<object name="conversions"><apgetcurrencies result="0">
        <currency id="2" sign="$"/><currency id="3" sign="B$"/></apgetcurrencies></object>)"));
    // Loads signs for currencies 2 ("$") and 3 ("B$") into the global Conversions, which
    // FormatMoney and the cash-out label use.
    Conversions.RunCommand(doc.document_element());

    // A 0.05 balance is below the smallest cash-out, so the window starts disabled and shows 0.00
    // without a sign.
    const auto small = CashierRules::StartCashOut(Money("0.05"));
    EXPECT_EQ(small.label, QStringLiteral("0.00"));
    EXPECT_EQ(small.amount, QStringLiteral("0.00"));
    EXPECT_FALSE(small.enabled);

    const auto big = CashierRules::StartCashOut(Money("120"));
    EXPECT_EQ(big.label, QStringLiteral("$120.00"));
    // With 120 held, the offered amount is the 50.00 default rather than the whole balance.
    EXPECT_EQ(big.amount, QStringLiteral("50.00"));
    EXPECT_TRUE(big.enabled);

    // Below the default the whole balance is offered, cut (not rounded) to cents.
    const auto odd = CashierRules::StartCashOut(Money("12.3456"));
    EXPECT_EQ(odd.amount, QStringLiteral("12.34"));

    struct Case {
        const char *text;
        bool accepted;
    };
    // Accepted amounts run from 0.10 up to the balance, both ends included; text that is not a
    // number, empty text and negative amounts are refused.
    for (const Case &c : {Case{"120.00", true}, Case{"120.01", false}, Case{"0.10", true},
                          Case{"0.09", false}, Case{"abc", false}, Case{"", false}, Case{"-5", false}}) {
        SCOPED_TRACE(c.text);
        TCurrency amount;
        EXPECT_EQ(CashierRules::AcceptCashOut(QString::fromLatin1(c.text), Money("120"), amount), c.accepted);
    }
    EXPECT_EQ(CashierRules::FormatMoney(3, TCurrency()), QStringLiteral("B$0.00"));
}

TEST(CashierRules, DepositAmountLimits)
{
    struct Case {
        const char *text;
        bool accepted;
        int amount;
    };
    // The deposit range is 20 to 600 inclusive. A parsed number is written out even when out of
    // range (19, 601), and text that does not parse writes 0.
    for (const Case &c : {Case{"20", true, 20}, Case{"600", true, 600}, Case{"19", false, 19},
                          Case{"601", false, 601}, Case{"", false, 0}, Case{"2a", false, 0}}) {
        SCOPED_TRACE(c.text);
        int amount = -1;
        EXPECT_EQ(CashierRules::AcceptDeposit(QString::fromLatin1(c.text), amount), c.accepted);
        EXPECT_EQ(amount, c.amount);
    }
}

TEST(CashierRules, TransferChecksInOrder)
{
    struct Case {
        const char *label;
        const char *amount;
        const char *player;
        const char *message; // empty: accepted
        int value;
    };
    // The integer check runs first, even when the player is also empty. Next the amount must be
    // positive, then a player is required. On any refusal value is set to 0, not left at -1.
    const Case cases[] = {
        {"decimal point", "10.5", "bob", CashierRules::NotIntegerText, 0},
        {"thousands comma", "1,000", "bob", CashierRules::NotIntegerText, 0},
        {"letter before empty player", "1o", "", CashierRules::NotIntegerText, 0},
        {"sign inside", "1-2", "bob", CashierRules::NotIntegerText, 0},
        {"empty amount", "", "bob", CashierRules::NoTransferAmountText, 0},
        {"zero", "0", "bob", CashierRules::NoTransferAmountText, 0},
        {"negative", "-5", "bob", CashierRules::NoTransferAmountText, 0},
        {"no player", "10", "", CashierRules::NoPlayerText, 0},
        {"good", "25", "bob", "", 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        int value = -1;
        EXPECT_EQ(
            CashierRules::CheckTransfer(QString::fromLatin1(c.amount), QString::fromLatin1(c.player), value)
                .toStdString(),
            c.message);
        EXPECT_EQ(value, c.value);
    }
}

} // namespace
