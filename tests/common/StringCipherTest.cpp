/*
 * These tests exercise the text layer with one key derived from a pass phrase, covering round
 * trips of varied texts, a fresh IV for each encoding, and the empty result for bodies under
 * another key. They also cover bodies damaged in transport or forged, bytes after the last whole
 * block, and the cap on unpacked size. Every failure must surface as the empty text rather than an
 * error. WithCountByte patches a valid body so that its last plain block claims a chosen count,
 * relying on CBC's property that a flipped ciphertext bit flips the same bit in the next plain
 * block.
 */
#include "StringCipher.h"
#include "Base64.h"
#include "LmdDigest.h"
#include "Zlib.h"

#include <gtest/gtest.h>

namespace {

// This key is shared by every test here. Bodies encoded with it are expected to decode only under
// it.
const cr::Key16 kWireKey = cr::GenerateKey("Wu8ba");

TEST(StringCipher, RoundTripsTextsOfEveryShape)
{
    std::string allBytes;
    // Byte values 1 to 255, leaving out zero.
    for (int i = 1; i < 256; ++i)
        allBytes += char(i);
    const std::pair<const char *, std::string> cases[] = {
        {"one character", "x"},
        {"small message", "<objects><object name=\"session\"><connect/></object></objects>"},
        {"every byte value", allBytes},
        {"long repetitive", std::string(100000, 'a')},
    };
    for (const auto &[label, text] : cases) {
        SCOPED_TRACE(label);
        const std::string body = cr::SecureTextEncode(text, kWireKey);
        // At least the IV block and the count block: 16 bytes, 24 Base64 characters.
        EXPECT_GE(body.size(), 24u);
        // The body may contain only the standard Base64 alphabet and padding, with no line breaks.
        EXPECT_EQ(body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(cr::SecureTextDecode(body, kWireKey), text);
        EXPECT_EQ(cr::DecryptString(cr::EncryptString(text, kWireKey), kWireKey), text);
    }
    // Empty text maps to an empty body, with no IV or count block, and back.
    EXPECT_EQ(cr::SecureTextEncode("", kWireKey), "");
    EXPECT_EQ(cr::SecureTextDecode("", kWireKey), "");
}

TEST(StringCipher, FreshIvPerEncodingAndBothDecode)
{
    const std::string a = cr::SecureTextEncode("<ping/>", kWireKey);
    const std::string b = cr::SecureTextEncode("<ping/>", kWireKey);
    // The IV differs on each call, so equal texts give different bodies that still decode alike.
    EXPECT_NE(a, b);
    EXPECT_EQ(cr::SecureTextDecode(a, kWireKey), "<ping/>");
    EXPECT_EQ(cr::SecureTextDecode(b, kWireKey), "<ping/>");
}

TEST(StringCipher, AnotherKeyGivesTheEmptyText)
{
    const cr::Key16 sessionKey = cr::GenerateKey("magic123");
    for (const char *text :
         {"hello", "<login name=\"bob\"/>", "a longer text that packs into several blocks"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(cr::SecureTextDecode(cr::SecureTextEncode(text, kWireKey), sessionKey), "");
    }
}

// Rebuilds a body whose last block claims `count` bytes.
std::string WithCountByte(const std::string &body, uint8_t count)
{
    cr::Bytes bytes = cr::DecodeBase64(body).value();
    const cr::Key16 &key = kWireKey;
    // Flipping a byte of C(k-1) flips the same byte of Pk; the count is Pk's last byte.
    const size_t prev = bytes.size() - 16 + 7;
    const auto plain = cr::DecipherCbc(body, key).value();
    const uint8_t current = uint8_t(plain.size() % 8);
    // XORing with current^count turns the stored count into count. For example, a 43-byte plain
    // gives a current count of 3, and asking for 8 flips by 3^8 = 11.
    bytes[prev] ^= uint8_t(current ^ count);
    return cr::EncodeBase64(bytes);
}

TEST(StringCipher, MalformedBodiesGiveTheEmptyText)
{
    const std::string good = cr::SecureTextEncode("<objects><object name=\"lobby\"/></objects>", kWireKey);
    ASSERT_FALSE(good.empty());
    std::string lineBreak = good;
    lineBreak.insert(8, "\r\n");
    std::string badChar = good;
    badChar[5] = '*';

    const std::pair<const char *, std::string> cases[] = {
        {"line break inside", lineBreak},
        {"line break at the end", good + "\n"},
        {"character outside the alphabet", badChar},
        {"cut to a partial Base64 group", good.substr(0, good.size() - 1)},
        {"cut by whole groups", good.substr(0, good.size() - 8)},
        {"only one block", cr::EncodeBase64(cr::Bytes(8, 0))},
        {"fifteen bytes", cr::EncodeBase64(cr::Bytes(15, 0))},
        {"count byte 8", WithCountByte(good, 8)},
        {"count byte 255", WithCountByte(good, 255)},
        {"plain XML", "<ping/>"},
    };
    for (const auto &[label, body] : cases) {
        SCOPED_TRACE(label);
        EXPECT_EQ(cr::SecureTextDecode(body, kWireKey), "");
    }
    // The count-byte surgery itself is sound: a valid count still deciphers.
    const auto plain = cr::DecipherCbc(good, kWireKey).value();
    // Rewriting the real count must still decipher, which shows the failures above come from the
    // count value and not from the patching.
    EXPECT_TRUE(cr::DecipherCbc(WithCountByte(good, uint8_t(plain.size() % 8)), kWireKey).has_value());
}

TEST(StringCipher, BytesAfterTheLastWholeBlockAreIgnored)
{
    const cr::Key16 key = cr::GenerateKey("magic123");
    const std::string body = cr::SecureTextEncode("<ping/>", key);
    cr::Bytes bytes = cr::DecodeBase64(body).value();
    bytes.push_back(0xAB);
    bytes.push_back(0xCD);
    // Two stray bytes, fewer than a block, are dropped before deciphering.
    EXPECT_EQ(cr::SecureTextDecode(cr::EncodeBase64(bytes), key), "<ping/>");
}

TEST(StringCipher, UnpackedSizeIsCapped)
{
    // A body that would inflate past the unpack cap decodes to the empty text.
    const std::string huge(cr::kMaxUnpackedSize + 1, 'z');
    // One repeated letter compresses to well under 400 KiB, yet the decode must refuse it because
    // the unpacked size would pass the cap.
    const std::string body = cr::SecureTextEncode(huge, kWireKey);
    EXPECT_LT(body.size(), 400u * 1024u);
    EXPECT_EQ(cr::SecureTextDecode(body, kWireKey), "");
}

} // namespace
