#include "core/SecretScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

using cr::SecretScan;

namespace {

constexpr std::string_view Names[] = {"password", "newpassword", "oldpassword", "number",
                                      "cvv",      "magicword",   "uploadtoken"};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The plain definition the block scan must agree with.
bool ReferencePlain(std::string_view text)
{
    std::string lowered;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
        lowered += Lower(c);
    }
    for (std::string_view name : Names)
        if (lowered.find(name) != std::string::npos)
            return false;
    return true;
}

std::string Filler(size_t length)
{
    std::string text;
    const std::string_view words = R"(<object name="lobby"><apupdatesummary result="0" players="12"/> )";
    while (text.size() < length)
        text += words;
    text.resize(length);
    return text;
}

} // namespace

// Each name, in three spellings, at every position of lines of several lengths: across the
// sixteen-byte blocks, their boundaries and the padded last block.
TEST(SecretScan, FindsEveryNameAtEveryPosition)
{
    for (std::string_view name : Names) {
        std::string upper, mixed;
        for (size_t i = 0; i < name.size(); ++i) {
            upper += char(name[i] - 'a' + 'A');
            mixed += i % 2 ? char(name[i] - 'a' + 'A') : name[i];
        }
        for (const std::string &spelling : {std::string(name), upper, mixed})
            for (size_t length : {size_t(0), size_t(5), size_t(16), size_t(31), size_t(47), size_t(80)})
                for (size_t at = 0; at <= length; ++at) {
                    std::string text = Filler(length);
                    text.insert(at, spelling);
                    SCOPED_TRACE(text);
                    EXPECT_FALSE(SecretScan::IsPlain(text));
                    EXPECT_TRUE(SecretScan::NamesSecret(text));
                }
    }
}

TEST(SecretScan, AnyByteBeyondAsciiTakesTheCarefulPath)
{
    for (size_t length : {size_t(1), size_t(16), size_t(17), size_t(33), size_t(64)})
        for (size_t at = 0; at < length; ++at) {
            std::string text = Filler(length);
            EXPECT_TRUE(SecretScan::IsPlain(text)) << text;
            text[at] = '\xc3';
            EXPECT_FALSE(SecretScan::IsPlain(text)) << at << " of " << length;
        }
}

// Random lines rich in the letters the scan looks for, cut names ("passwor", "numbe")
// and whole ones: the scan agrees with the plain definition on every one.
TEST(SecretScan, AgreesWithThePlainDefinitionOnRandomLines)
{
    std::mt19937 random(2026);
    const std::string_view pieces[] = {
        "sw",       "mb",         "vv",       "cw",     "dt",  "PASSWOR",   "numbe",       "cv",
        "magicwor", "uploadtoke", "ssw",      "x",      "=\"", "<a ",       "/>",          " ",
        "MB",       "Dt",         "password", "Number", "cVv", "magicword", "uploadtoken", "\xc3\xa9"};
    int plain = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int parts = int(random() % 24);
        for (int k = 0; k < parts; ++k) {
            // Secret names are rarer than the rest, so that many lines come out plain.
            size_t pick = random() % std::size(pieces);
            if (pick >= 18 && random() % 8 != 0)
                pick = random() % 18;
            text += pieces[pick];
        }
        const bool expected = ReferencePlain(text);
        plain += expected ? 1 : 0;
        ASSERT_EQ(SecretScan::IsPlain(text), expected) << text;
    }
    // Both outcomes were exercised.
    EXPECT_GT(plain, 1000);
    EXPECT_LT(plain, 19000);
}
