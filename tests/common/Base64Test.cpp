/*
 * Checks cr's Base64 codec against fixed pairs of plain and encoded text, against a list of
 * malformed inputs that decoding must reject, and by a round trip at every length up to 299 bytes.
 */
#include "Base64.h"

#include <gtest/gtest.h>

namespace {

struct Base64Case {
    const char *label;
    std::string plain;
    std::string encoded;
};

TEST(Base64, EncodesAndDecodesStandardForms)
{
    // Each case runs both ways: the plain text must encode to the expected text, and that text
    // must decode back to it.
    const Base64Case cases[] = {
        {"empty", "", ""},
        {"one byte pads twice", "f", "Zg=="},
        {"two bytes pad once", "fo", "Zm8="},
        {"three bytes no padding", "foo", "Zm9v"},
        {"longer", "foobar", "Zm9vYmFy"},
        {"high bytes use plus and slash", std::string("\xfb\xff\xbf", 3), "+/+/"},
        {"zero bytes", std::string(4, '\0'), "AAAAAA=="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(cr::EncodeBase64(cr::AsBytes(c.plain)), c.encoded);
        const auto decoded = cr::DecodeBase64(c.encoded);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(cr::ToText(*decoded), c.plain);
    }
}

TEST(Base64, RejectsMalformedText)
{
    // Decoding is strict: line breaks, blanks, a wrong length, misplaced padding and bytes outside
    // the alphabet all yield no value.
    const std::pair<const char *, std::string> cases[] = {
        {"length not a multiple of four", "Zm9vYg"},
        {"single padding too short", "Zg="},
        {"line break inside", "Zm9v\nYmFy"},
        {"trailing line break", "Zm9vYmFy\r\n"},
        {"blank", "Zm9v YmF"},
        {"character outside the alphabet", "Zm9-"},
        {"padding in the middle", "Zg==Zm9v"},
        {"padding in the second place", "Z==="},
        {"data after padding", "Zg=a"},
        {"NUL byte", std::string("Zm9\0", 4)},
        {"eight-bit character", "Zm9\xe9"},
    };
    for (const auto &[label, text] : cases) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(cr::DecodeBase64(text).has_value());
    }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryLength)
{
    cr::Bytes bytes;
    // Each length is checked before the next byte is added, so lengths 0 to 299 are covered.
    for (int i = 0; i < 300; ++i) {
        const auto decoded = cr::DecodeBase64(cr::EncodeBase64(bytes));
        ASSERT_TRUE(decoded.has_value()) << "length " << i;
        ASSERT_EQ(*decoded, bytes) << "length " << i;
        // The byte is i * 151 + 7 cut to eight bits, e.g. 7, 158, 53; since 151 is odd, every 256
        // steps hit every byte value.
        bytes.push_back(uint8_t(i * 151 + 7));
    }
}

} // namespace
