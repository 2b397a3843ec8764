// The variant, currency and date-time types under the data tree.
#include "core/DateTime.h"
#include "core/TCurrency.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <cmath>

// Currency values are held as raw integers of ten-thousandths: 12 is 120000 and -1.5 is -15000.
TEST(TCurrencyText, StrictReadingAndPlainWriting)
{
    const struct {
        const char *label;
        const char *text;
        bool ok;
        qint64 raw;
    } rows[] = {
        {"whole", "12", true, 120000},
        {"signed fraction", "-1.5", true, -15000},
        {"plus sign and blanks", " +3.25 ", true, 32500},
        {"fifth decimal rounds half to even down", "0.00005", true, 0},
        {"fifth decimal rounds half to even up", "0.00015", true, 2},
        {"fifth decimal above half", "0.000051", true, 1},
        {"no digits", ".", false, 0},
        {"letters", "12a", false, 0},
        {"comma", "1,5", false, 0},
        {"overflow", "9223372036854775807", false, 0},
    };
    // A fifth decimal rounds half to even: 0.00005 is half a unit and goes to 0, 0.00015 is 1.5
    // units and goes to 2, and 0.000051 is above half and goes to 1.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        // The -99 raw value shows that a failed read leaves the target untouched.
        TCurrency value = TCurrency::FromRaw(-99);
        // The overflow row fails because 9223372036854775807 times 10000 does not fit in 64 bits.
        EXPECT_EQ(TCurrency::FromText(row.text, value), row.ok);
        EXPECT_EQ(value.Raw(), row.ok ? row.raw : -99);
    }
    // Text output drops trailing zeros, so raw 100000 prints as 10.
    EXPECT_EQ(TCurrency::FromRaw(125000).ToText(), "12.5");
    EXPECT_EQ(TCurrency::FromRaw(-2500).ToText(), "-0.25");
    EXPECT_EQ(TCurrency::FromRaw(100000).ToText(), "10");
    // The smallest raw value still prints exactly, with all four decimals.
    EXPECT_EQ(TCurrency::FromRaw(INT64_MIN).ToText(), "-922337203685477.5808");
    // From a double, -0.00005 becomes raw -1, while the text 0.00005 rounds to 0.
    EXPECT_EQ(TCurrency::FromDouble(-0.00005).Raw(), -1);
}

TEST(VariantConversions, FollowTheUsualRules)
{
    using cr::Variant;
    std::int32_t i = 0;
    TCurrency c;
    TDateTime d = 0;

    EXPECT_TRUE(Variant(QString("42")).ToInteger(i));
    EXPECT_EQ(i, 42);
    EXPECT_FALSE(Variant(QString("4x")).ToInteger(i));
    EXPECT_FALSE(Variant(QString("")).ToInteger(i));
    EXPECT_TRUE(Variant(QString("2.5")).ToInteger(i));
    EXPECT_EQ(i, 2) << "decimal text rounds half to even";
    // Currency 3.5, raw 35000, also rounds half to even, to 4.
    EXPECT_TRUE(Variant(TCurrency::FromRaw(35000)).ToInteger(i));
    EXPECT_EQ(i, 4);
    // A null variant fails to convert, while a default-constructed one converts to 0.
    EXPECT_FALSE(Variant::Null().ToInteger(i));
    EXPECT_TRUE(Variant().ToInteger(i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(Variant::FromByte(200).ToCurrency(c));
    EXPECT_EQ(c, TCurrency::FromInteger(200));
    EXPECT_FALSE(Variant::Null().ToCurrency(c));
    // The date text is month first: 03/05/2007 is 5 March, and 06:00 adds a quarter of a day.
    EXPECT_TRUE(Variant(QString("03/05/2007 06:00")).ToDateTime(d));
    EXPECT_DOUBLE_EQ(d, cr::EncodeDate(2007, 3, 5) + 0.25);

    EXPECT_EQ(Variant(-5).ToString(), "-5");
    EXPECT_EQ(Variant::Null().ToString(), "");
    // A value with no time part prints as the date alone.
    EXPECT_EQ(Variant::FromDateTime(cr::EncodeDate(2007, 3, 5)).ToString(), "03/05/2007");
    EXPECT_EQ(Variant::FromDateTime(cr::EncodeDate(2007, 3, 5)).GetKind(), Variant::Kind::DateTime);
    // Equality compares kind as well as value, so the text 1 differs from the integer 1.
    EXPECT_FALSE(Variant(QString("1")) == Variant(1));
}

TEST(DateTimeParse, ReadsClientAndServerTexts)
{
    const struct {
        const char *label;
        const char *text;
        bool ok;
        TDateTime expected;
    } rows[] = {
        {"display date", "03/05/2007", true, cr::EncodeDate(2007, 3, 5)},
        {"display date and time", "03/05/2007 14:30:15", true, cr::EncodeDateTime(2007, 3, 5, 14, 30, 15)},
        {"log stamp", "03/05/2007 14:30:15.250", true, cr::EncodeDateTime(2007, 3, 5, 14, 30, 15, 250)},
        {"request date", "2007-03-05", true, cr::EncodeDate(2007, 3, 5)},
        {"iso with T", "2007-03-05T14:30:15", true, cr::EncodeDateTime(2007, 3, 5, 14, 30, 15)},
        {"server slashes", "2007/03/05 14:30", true, cr::EncodeDateTime(2007, 3, 5, 14, 30, 0)},
        {"twelve hour clock", "3/5/2007 2:30:15 PM", true, cr::EncodeDateTime(2007, 3, 5, 14, 30, 15)},
        {"two digit year", "3/5/07", true, cr::EncodeDate(2007, 3, 5)},
        {"time alone", "06:00", true, 0.25},
        {"day number", "39146.5", true, 39146.5},
        {"no such day", "02/30/2007", false, 0},
        {"bad hour", "2007-03-05 25:00", false, 0},
        {"words", "yesterday", false, 0},
        {"empty", "", false, 0},
    };
    // Client forms (month first, twelve-hour clock, two-digit year) and server forms (year first
    // with dashes or slashes, optional T) are all read; a plain number is a day count, and a bare
    // time is a fraction of day 0.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        // Failed rows check only the returned flag, not what value holds afterwards.
        TDateTime value = -1;
        EXPECT_EQ(cr::ParseDateTime(row.text, value), row.ok);
        if (row.ok) {
            EXPECT_NEAR(value, row.expected, 1e-9);
        }
    }
}

TEST(DateTimeText, RoundTripsAndDatesBeforeTheBaseDay)
{
    const TDateTime when = cr::EncodeDateTime(2026, 12, 16, 21, 5, 9);
    // Text output is month first with a 24-hour clock and zero-padded fields.
    EXPECT_EQ(cr::DateTimeToText(when), "12/16/2026 21:05:09");
    TDateTime back = 0;
    ASSERT_TRUE(cr::ParseDateTime(cr::DateTimeToText(when), back));
    EXPECT_NEAR(back, when, 1e-9);
    // The day before the base day at 06:00 counts as -1.25.
    EXPECT_NEAR(cr::EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25, 1e-12);
    // The negative value splits into day -1 and a positive quarter day, so it converts to 06:00 on
    // 29 December 1899.
    EXPECT_EQ(cr::DateTimeToQt(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // NaN gives an invalid QDateTime, and a value far out of range gives empty text.
    EXPECT_FALSE(cr::DateTimeToQt(NAN).isValid());
    EXPECT_EQ(cr::DateTimeToText(1e300), "");
}
