// Reproduces every reference vector of the shared lockbox vector file: key derivation and
// its intermediate state, the finishing block cipher, the Blowfish transform, the CBC and
// ECB string layers and complete wire bodies.
#include "Base64.h"
#include "LmdDigest.h"
#include "LockBoxBlockCipher.h"
#include "LockBoxBlowfish.h"
#include "MiniJson.h"
#include "StringCipher.h"
#include "Zlib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using crtest::JsonValue;

namespace {

const JsonValue &Vectors()
{
    // The file is read and parsed once, on the first call, through a function-local static. Later
    // calls return the same tree. If opening or parsing throws, the static stays uninitialised, so
    // the next call tries again. The temporary from all.str() lives until Parse returns, which the
    // string_view held by the parser relies on.
    static const JsonValue root = [] {
        std::ifstream in(CR_TEST_DATA_DIR "/common/lockbox.json", std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot open " CR_TEST_DATA_DIR "/common/lockbox.json");
        std::stringstream all;
        all << in.rdbuf();
        return crtest::JsonParser(all.str()).Parse();
    }();
    return root;
}

cr::Bytes FromHex(const std::string &hex)
{
    cr::Bytes out;
    // Reads two hex digits at a time and drops an odd trailing digit, so "abc" gives the single
    // byte 0xab.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(cr::ByteView bytes)
{
    std::string out;
    char buf[3];
    for (uint8_t b : bytes) {
        // buf holds two digits plus the terminator that snprintf always writes.
        std::snprintf(buf, sizeof buf, "%02x", b);
        out += buf;
    }
    return out;
}

std::string WordHex(uint32_t w)
{
    char buf[9];
    // Prints the word as eight hex digits, most significant first; for example, 0x1 becomes
    // "00000001".
    std::snprintf(buf, sizeof buf, "%08x", w);
    return buf;
}

cr::Key16 KeyFromHex(const std::string &hex)
{
    const cr::Bytes bytes = FromHex(hex);
    // The key starts zeroed, so a hex string shorter than the key leaves its remaining bytes zero.
    cr::Key16 key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// One row of a vector list, named after its section, position and a readable label.
struct Row {
    std::string name;
    // Points into the static tree from Vectors(), which lives for the whole program, so the
    // pointer stays valid when the parameterised tests run.
    const JsonValue *data;
};

std::vector<Row> Rows(const std::string &section, const std::string &sub = {})
{
    // Some sections keep their list under a nested key such as "vectors", which sub selects.
    const JsonValue &list = sub.empty() ? Vectors()[section] : Vectors()[section][sub];
    std::vector<Row> rows;
    for (size_t i = 0; i < list.items.size(); ++i) {
        const JsonValue &item = list.items[i];
        std::string label;
        // The label comes from the first non-empty field, in the order text, input, key,
        // pass_phrase.
        for (const char *field : {"text", "input", "key", "pass_phrase"}) {
            if (item.Has(field) && label.empty())
                label = item[field].text;
        }
        // The index prefix keeps names unique even when labels repeat. For example, item 3 with
        // text "a b" becomes "n3_a_b", since characters that are not alphanumeric become
        // underscores and only the first 20 count.
        std::string name = "n" + std::to_string(i) + "_";
        for (char c : label.substr(0, 20))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        rows.push_back({name, &item});
    }
    return rows;
}

std::string RowName(const testing::TestParamInfo<Row> &info)
{
    return info.param.name;
}

class LmdKeyVectors : public testing::TestWithParam<Row> {};

TEST_P(LmdKeyVectors, KeyMatches)
{
    const JsonValue &v = *GetParam().data;
    // Byte inputs come from input_hex and may hold any byte value. The length check catches a JSON
    // escape that decoded to a different number of bytes.
    const std::string input = v.Has("input_hex") ? cr::ToText(FromHex(v["input_hex"].text)) : v["text"].text;
    ASSERT_EQ(input.size(), size_t(v["length"].number));
    EXPECT_EQ(ToHex(cr::GenerateKey(input)), v["key_hex"].text);
}

INSTANTIATE_TEST_SUITE_P(Texts, LmdKeyVectors, testing::ValuesIn(Rows("lmd_keys")), RowName);
INSTANTIATE_TEST_SUITE_P(Bytes, LmdKeyVectors, testing::ValuesIn(Rows("lmd_keys_extra")), RowName);

class LmdInternalVectors : public testing::TestWithParam<Row> {};

TEST_P(LmdInternalVectors, EveryStageMatches)
{
    const JsonValue &v = *GetParam().data;
    cr::LmdDigest digest;
    digest.Update(cr::ToText(FromHex(v["input_hex"].text)));
    // These checks cover the state after Update alone, before Pad changes the accumulator.
    EXPECT_EQ(digest.KeyPosition(), size_t(v["after_input_key_position"].number));
    EXPECT_EQ(digest.DigestPosition(), size_t(v["after_input_digest_position"].number));
    EXPECT_EQ(ToHex(digest.KeyAccumulator()), v["key_accumulator_after_input_hex"].text);

    digest.Pad();
    EXPECT_EQ(ToHex(digest.KeyAccumulator()), v["key_accumulator_after_padding_hex"].text);
    EXPECT_EQ(ToHex(digest.State()), v["digest_after_padding_hex"].text);

    cr::Key16 accumulator;
    std::copy(digest.KeyAccumulator().begin(), digest.KeyAccumulator().end(), accumulator.begin());
    // The padded accumulator keys an 8-round block cipher, whose round keys are checked against
    // the reference before Finish is compared.
    const cr::LockBoxBlockCipher cipher(accumulator, 8);
    const auto &roundKeys = v["block_cipher_round_keys_hex"].items;
    ASSERT_EQ(roundKeys.size(), 8u);
    for (int r = 0; r < 8; ++r) {
        uint8_t bytes[8];
        // Round r uses words 2r and 2r+1, each written least significant byte first; for example,
        // word 0x04030201 gives "01020304".
        for (int w = 0; w < 2; ++w)
            for (int b = 0; b < 4; ++b)
                bytes[4 * w + b] = uint8_t(cipher.RoundKey(2 * r + w) >> (8 * b));
        EXPECT_EQ(ToHex(bytes), roundKeys[size_t(r)].text) << "round " << r;
    }
    EXPECT_EQ(ToHex(digest.Finish()), v["digest_after_block_cipher_256_bytes_hex"].text);
}

INSTANTIATE_TEST_SUITE_P(Lmd, LmdInternalVectors, testing::ValuesIn(Rows("lmd_internals")), RowName);

class BlockCipherVectors : public testing::TestWithParam<Row> {};

TEST_P(BlockCipherVectors, RoundKeysAndBlockMatch)
{
    const JsonValue &v = *GetParam().data;
    const cr::LockBoxBlockCipher cipher(KeyFromHex(v["key_hex"].text), int(v["rounds"].number));
    const auto &roundKeys = v["round_keys_hex"].items;
    for (size_t r = 0; r < roundKeys.size(); ++r) {
        uint8_t bytes[8];
        for (int w = 0; w < 2; ++w)
            for (int b = 0; b < 4; ++b)
                bytes[4 * w + b] = uint8_t(cipher.RoundKey(int(2 * r) + w) >> (8 * b));
        EXPECT_EQ(ToHex(bytes), roundKeys[r].text) << "round " << r;
    }
    cr::Bytes block = FromHex(v["plain_hex"].text);
    ASSERT_EQ(block.size(), 16u);
    // Enciphers the 16-byte block in place.
    cipher.EncipherBlock(block.data());
    EXPECT_EQ(ToHex(block), v["cipher_hex"].text);
}

INSTANTIATE_TEST_SUITE_P(Rounds8, BlockCipherVectors,
                         testing::ValuesIn(Rows("lockbox_block_cipher_8_rounds")), RowName);

class BlowfishVectors : public testing::TestWithParam<Row> {};

TEST_P(BlowfishVectors, PArrayMaskAndBlocksMatch)
{
    const JsonValue &v = *GetParam().data;
    const cr::LockBoxBlowfish cipher(KeyFromHex(v["key_hex"].text));
    const auto &p = v["final_p_array_hex"].items;
    // All 18 words are compared as big-endian text, unlike the byte-wise round keys above.
    ASSERT_EQ(p.size(), 18u);
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(WordHex(cipher.PArray()[i]), p[i].text) << "P[" << i << "]";
    EXPECT_EQ(WordHex(cipher.KL()), v["KL_hex"].text);
    EXPECT_EQ(WordHex(cipher.KR()), v["KR_hex"].text);
    for (const JsonValue &e : v["E"].items) {
        cr::Bytes block = FromHex(e["in_hex"].text);
        // Each pair is checked both ways: applying the transform a second time must restore the
        // input.
        cipher.Transform(block.data());
        EXPECT_EQ(ToHex(block), e["out_hex"].text);
        cipher.Transform(block.data());
        EXPECT_EQ(ToHex(block), e["in_hex"].text) << "the transform is its own inverse";
    }
}

INSTANTIATE_TEST_SUITE_P(E, BlowfishVectors, testing::ValuesIn(Rows("blowfish_E")), RowName);

class CbcVectors : public testing::TestWithParam<Row> {};

TEST_P(CbcVectors, EncipherAndDecipherMatch)
{
    const JsonValue &v = *GetParam().data;
    const cr::Key16 key = KeyFromHex(v["key_hex"].text);
    const cr::Bytes plain = FromHex(v["plain_hex"].text);
    const cr::Bytes ivBytes = FromHex(v["iv_hex"].text);
    cr::Iv8 iv{};
    std::copy(ivBytes.begin(), ivBytes.end(), iv.begin());

    // A fixed IV from the vector makes the body reproducible. value_or turns a Base64 failure into
    // a mismatch instead of a crash.
    const std::string body = cr::EncipherCbc(plain, key, iv);
    EXPECT_EQ(body, v["body_base64"].text);
    std::string blocks;
    for (const JsonValue &b : v["cipher_blocks_hex"].items)
        blocks += b.text;
    EXPECT_EQ(ToHex(cr::DecodeBase64(body).value_or(cr::Bytes{})), blocks);

    // Deciphers the reference body rather than the one produced above, so both directions are
    // checked independently.
    const auto back = cr::DecipherCbc(v["body_base64"].text, key);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(ToHex(*back), v["plain_hex"].text);
}

INSTANTIATE_TEST_SUITE_P(Cbc, CbcVectors, testing::ValuesIn(Rows("cbc_string_layer", "vectors")), RowName);

class EcbVectors : public testing::TestWithParam<Row> {};

TEST_P(EcbVectors, EncipherAndDecipherMatch)
{
    const JsonValue &v = *GetParam().data;
    const cr::Key16 key = KeyFromHex(v["key_hex"].text);
    EXPECT_EQ(cr::EncipherEcb(FromHex(v["plain_hex"].text), key), v["body_base64"].text);
    const auto back = cr::DecipherEcb(v["body_base64"].text, key);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(ToHex(*back), v["plain_hex"].text);
}

INSTANTIATE_TEST_SUITE_P(Ecb, EcbVectors,
                         testing::ValuesIn(Rows("ecb_string_layer_for_diagnosis", "vectors")), RowName);

class WireBodyVectors : public testing::TestWithParam<Row> {};

TEST_P(WireBodyVectors, BodyDecodesAndReencodes)
{
    const JsonValue &v = *GetParam().data;
    // The derived key is checked first, because every later step depends on it.
    const cr::Key16 key = cr::GenerateKey(v["pass_phrase"].text);
    EXPECT_EQ(ToHex(key), v["key_hex"].text);
    const std::string &text = v["text"].text;
    ASSERT_EQ(text.size(), size_t(v["text_length"].number));
    const cr::Bytes packed = FromHex(v["packed_hex"].text);

    EXPECT_EQ(cr::SecureTextDecode(v["body_base64"].text, key), text);
    // The reference packed stream must unpack to the same text that the full body decodes to.
    EXPECT_EQ(cr::UnpackString(packed), text);

    const cr::Bytes ivBytes = FromHex(v["iv_hex"].text);
    cr::Iv8 iv{};
    std::copy(ivBytes.begin(), ivBytes.end(), iv.begin());
    // Enciphering the reference packed bytes under the reference IV isolates the cipher from this
    // build's compression.
    EXPECT_EQ(cr::EncipherCbc(packed, key, iv), v["body_base64"].text);
    // Our own packing may differ from the reference zlib build byte for byte, but what it
    // produces must decode to the same text.
    EXPECT_EQ(cr::SecureTextDecode(cr::SecureTextEncode(text, key, iv), key), text);
}

INSTANTIATE_TEST_SUITE_P(Wire, WireBodyVectors, testing::ValuesIn(Rows("wire_bodies", "vectors")), RowName);

TEST(LockBoxCheckValues, DocumentedValuesHold)
{
    // These check values are held in the source, outside the vector file.
    EXPECT_EQ(ToHex(cr::GenerateKey("abc")), "2aa17baa76a4c4cd4b73a5f934b4cc1a");
    const cr::LockBoxBlowfish zero(cr::Key16{});
    uint8_t block[8] = {};
    zero.Transform(block);
    EXPECT_EQ(ToHex(block), "7d7eb5692469e78e");
    // A shorter key request takes the digest's first bytes.
    uint8_t shortKey[4] = {};
    // The four requested bytes equal the first four of the 16-byte key expected above.
    cr::GenerateLMDKey(shortKey, 4, "abc");
    EXPECT_EQ(ToHex(shortKey), "2aa17baa");
}

} // namespace
