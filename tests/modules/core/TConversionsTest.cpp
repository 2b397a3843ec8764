/*
 * Tests TConversions: reading money text into TCurrency, formatting amounts per currency, two date
 * texts, and loading the currency table from an apgetcurrencies reply. Raw values keep four
 * decimal places, so "12.5" reads as 125000. Cur2Str needs the currency table that a RunCommand
 * call loads, which the fixture's SetUp supplies before each row. The last test checks that every
 * reply counts one step on OnSyncStep. It also checks that only a successful reply with readable
 * identifiers replaces the table.
 */
#include "core/TConversions.h"
#include "core/TLogger.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Str2CurCase {
    const char *name;
    QString text;
    qint64 raw;
};

void PrintTo(const Str2CurCase &c, std::ostream *os)
{
    *os << c.name;
}

class Str2Cur : public ::testing::TestWithParam<Str2CurCase> {};

TEST_P(Str2Cur, ReadsMoneyText)
{
    EXPECT_EQ(TConversions::Str2Cur(GetParam().text).Raw(), GetParam().raw);
}

// Traces from the rows: "12.34567" keeps four digits and drops the rest, giving 123456. The "$" is
// skipped, and a lone comma acts as the decimal point, so "$1,234" gives 12340. With both a comma
// and a point, "1,234.56" reads as 1.0000. Letters, a lone or inner minus and a value too large
// all read as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Str2Cur,
    ::testing::Values(
        Str2CurCase{"Plain", "12.5", 125000}, Str2CurCase{"FourDecimalsKeptNotRounded", "12.34567", 123456},
        Str2CurCase{"CommaIsDecimalPoint", "$1,234", 12340},
        Str2CurCase{"ThousandsSeparatorReadsFirstGroup", "1,234.56", 10000}, Str2CurCase{"Empty", "", 0},
        Str2CurCase{"Letters", "abc", 0}, Str2CurCase{"Negative", "-1.50", -15000},
        Str2CurCase{"NegativeBelowOne", "-0.25", -2500}, Str2CurCase{"Whole", "1000", 10000000},
        Str2CurCase{"OnlyFraction", ".5", 5000}, Str2CurCase{"LoneMinus", "-", 0},
        Str2CurCase{"MinusInsideIsNotANumber", "1-2", 0}, Str2CurCase{"Overflow", "99999999999999999999", 0}),
    [](const auto &info) { return info.param.name; });

struct Cur2StrCase {
    const char *name;
    int currency;
    int decimals;
    qint64 raw;
    QString expected;
};

void PrintTo(const Cur2StrCase &c, std::ostream *os)
{
    *os << c.name;
}

class Cur2Str : public ::testing::TestWithParam<Cur2StrCase> {
protected:
    void SetUp() override
    {
        pugi::xml_document doc;
        ASSERT_TRUE(
            doc.load_string(R"(<object name="conversions"><apgetcurrencies result="0">)"
                            R"(<currency id="2" sign="$" name="Real"/><currency id="1" sign="" name="Play"/>)"
                            R"(</apgetcurrencies></object>)"));
        // Loads currency 2 with sign "$" and currency 1 with an empty sign, so rows cover a sign,
        // an empty sign and the unknown id 7.
        FConversions.RunCommand(doc.document_element());
    }
    TConversions FConversions;
};

TEST_P(Cur2Str, FormatsAmounts)
{
    const Cur2StrCase &c = GetParam();
    EXPECT_EQ(FConversions.Cur2Str(c.currency, c.decimals, TCurrency::FromRaw(c.raw)), c.expected);
}

// Traces: raw 1250 is 0.125, which rounds half up to $0.13. Raw 99999 is 9.9999, which rounds to
// 10.00 and carries into the whole part. Zero decimals act as one, so 12500 prints $1.3. Six
// decimals pad the four kept digits with zeros, and the minus goes before the sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cur2Str,
    ::testing::Values(Cur2StrCase{"PadsDecimals", 2, 2, 12345000, "$1234.50"},
                      Cur2StrCase{"RoundsHalfUp", 2, 2, 1250, "$0.13"},
                      Cur2StrCase{"RoundsDown", 2, 2, 1240, "$0.12"},
                      Cur2StrCase{"NegativeMinusBeforeSign", 2, 2, -15000, "-$1.50"},
                      Cur2StrCase{"Zero", 2, 2, 0, "$0.00"},
                      Cur2StrCase{"UnknownCurrencyHasNoSign", 7, 2, 12345000, "1234.50"},
                      Cur2StrCase{"EmptySign", 1, 2, 10000, "1.00"},
                      Cur2StrCase{"CarryIntoWholePart", 2, 2, 99999, "$10.00"},
                      Cur2StrCase{"ZeroDecimalsActAsOne", 2, 0, 12500, "$1.3"},
                      Cur2StrCase{"MoreDecimalsThanKept", 2, 6, 12345, "$1.234500"},
                      // Large balances (play chips) are not cut at 32 bits.
                      Cur2StrCase{"BeyondThirtyTwoBits", 2, 2, 500000000000000, "$50000000000.00"},
                      Cur2StrCase{"SmallestAmount", 2, 2, INT64_MIN, "-$922337203685477.58"}),
    [](const auto &info) { return info.param.name; });

} // namespace

TEST(TConversionsDates, RequestAndDisplayTexts)
{
    // The time of day is dropped from both texts, and the value 0 displays as 12/30/1899.
    const TDateTime date = cr::EncodeDateTime(2007, 3, 5, 23, 59, 59);
    EXPECT_EQ(TConversions::DateToRequestText(date), "2007-03-05");
    EXPECT_EQ(TConversions::DateToDisplayText(date), "03/05/2007");
    EXPECT_EQ(TConversions::DateToDisplayText(0), "12/30/1899");
}

TEST(TConversionsCurrencies, ReplyReplacesTableAndAlwaysCountsAStep)
{
    QTemporaryDir dir;
    TDataList settings;
    // RunCommand writes to the main log, so the logger is opened on a temporary directory and the
    // file is read back at the end.
    Logger.Open(dir.path(), settings);

    TConversions conversions;
    int steps = 0;
    conversions.OnSyncStep.Set(nullptr, [&] { ++steps; });
    const auto run = [&](const char *xml) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml));
        conversions.RunCommand(doc.document_element());
    };

    run(R"(<object name="conversions"><apgetcurrencies result="0"><c id="2" sign="$"/><c id="4" sign="LP "/>)"
        R"(</apgetcurrencies></object>)");
    EXPECT_EQ(steps, 1);
    ASSERT_EQ(conversions.Currencies().ChildCount(), 2);
    EXPECT_EQ(conversions.Cur2Str(4, 2, TCurrency::FromInteger(3)), "LP 3.00");

    // Each of these replies must leave the two-currency table as it was, yet still count one step.
    // A single child with a non-numeric id discards the whole reply, even though its other child
    // is readable.
    const struct {
        const char *label;
        const char *xml;
    } kept[] = {
        {"failed result",
         R"(<object><apgetcurrencies result="5003"><c id="9" sign="E"/></apgetcurrencies></object>)"},
        {"unreadable result",
         R"(<object><apgetcurrencies result="x"><c id="9"/></apgetcurrencies></object>)"},
        {"broken identifier",
         R"(<object><apgetcurrencies result="0"><c id="9"/><c id="nine"/></apgetcurrencies></object>)"},
    };
    for (const auto &row : kept) {
        SCOPED_TRACE(row.label);
        const int before = steps;
        run(row.xml);
        EXPECT_EQ(steps, before + 1);
        EXPECT_EQ(conversions.Currencies().ChildCount(), 2);
        EXPECT_EQ(conversions.Cur2Str(2, 2, TCurrency::FromInteger(1)), "$1.00");
    }

    // Unknown elements are skipped, and a successful reply with no children empties the table. The
    // count reaches 5: one from the first reply, three from the kept rows and one from this reply.
    run(R"(<object><unknown/><apgetcurrencies result="0"/></object>)");
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(conversions.Currencies().ChildCount(), 0);

    // Closes before reading so that the file is complete. Lines end in CR LF, and exactly one of
    // the five replies logs a failure line.
    Logger.Close();
    QFile log(dir.filePath("DAZ.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("] Conversions.RunCommand started\r\n"));
    EXPECT_TRUE(text.contains("] Conversions.RunCommand found apgetcurrencies\r\n"));
    EXPECT_EQ(text.count("] Conversions.RunCommand failed\r\n"), 1);
}
