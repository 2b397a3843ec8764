#include "Zlib.h"
#include "TCompressedStream.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// A stream of `count` zero bytes, packed without holding them all in memory at once.
cr::Bytes PackedZeros(size_t count)
{
    z_stream s{};
    EXPECT_EQ(deflateInit(&s, 9), Z_OK);
    std::vector<uint8_t> zeros(1 << 20, 0);
    cr::Bytes out(count / 500 + 1024);
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    size_t left = count;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const size_t chunk = std::min(left, zeros.size());
        s.next_in = zeros.data();
        s.avail_in = uInt(chunk);
        left -= chunk;
        rc = deflate(&s, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        EXPECT_TRUE(rc == Z_OK || rc == Z_STREAM_END);
    }
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

TEST(Zlib, PacksInZlibFormatAndRoundTrips)
{
    const std::string text(5000, 'x');
    const cr::Bytes packed = cr::PackString(text);
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(packed[0], 0x78); // RFC 1950 header: deflate, 32 KiB window
    EXPECT_EQ(packed[1], 0xda); // level 9
    EXPECT_LT(packed.size(), text.size() / 10);
    EXPECT_EQ(cr::UnpackString(packed), text);

    EXPECT_TRUE(cr::PackString("").empty());
    EXPECT_EQ(cr::UnpackString({}), "");
    // An empty byte string still packs into a valid (non-empty) stream.
    const auto emptyStream = cr::PackBytes({});
    ASSERT_TRUE(emptyStream.has_value());
    EXPECT_EQ(cr::UnpackBytes(*emptyStream), cr::Bytes{});
}

TEST(Zlib, RejectsDamagedStreams)
{
    const cr::Bytes good = cr::PackString("<login name=\"alice\" password=\"secret\"/>");
    ASSERT_FALSE(good.empty());

    cr::Bytes truncated(good.begin(), good.end() - 3);
    cr::Bytes trailing = good;
    trailing.push_back(0);
    cr::Bytes wrongChecksum = good;
    wrongChecksum.back() ^= 1;
    cr::Bytes badHeader = good;
    badHeader[0] = 0x77;
    const cr::Bytes noise = cr::ToBytes("not a zlib stream at all");

    const std::pair<const char *, cr::Bytes> cases[] = {
        {"truncated", truncated},
        {"trailing byte", trailing},
        {"wrong Adler-32", wrongChecksum},
        {"bad header", badHeader},
        {"noise", noise},
    };
    for (const auto &[label, bytes] : cases) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(cr::UnpackBytes(bytes).has_value());
        EXPECT_EQ(cr::UnpackString(bytes), "");
    }
}

TEST(Zlib, StopsAtTheOutputCap)
{
    const cr::Bytes packed = PackedZeros(100000);
    EXPECT_FALSE(cr::UnpackBytes(packed, 99999).has_value());
    const auto exact = cr::UnpackBytes(packed, 100000);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->size(), 100000u);

    // The default cap guards every caller: a few dozen kilobytes that would grow past it fail.
    const cr::Bytes bomb = PackedZeros(cr::kMaxUnpackedSize + 1);
    EXPECT_LT(bomb.size(), 200u * 1024u);
    EXPECT_FALSE(cr::UnpackBytes(bomb).has_value());
}

TEST(CompressedStream, PacksAndUnpacksContentInPlace)
{
    const std::string text = "line one\nline two\nline two\nline two\n";
    cr::TCompressedStream stream(cr::ToBytes(text));
    ASSERT_TRUE(stream.Pack());
    EXPECT_EQ(cr::UnpackString(stream.Data()), text);
    EXPECT_EQ(stream.Position(), stream.Size());

    // Unpacking at the end leaves the content as it is.
    const cr::Bytes packed = stream.Data();
    EXPECT_TRUE(stream.Unpack());
    EXPECT_EQ(stream.Data(), packed);

    // Unpacking reads from the current position: a prefix before it is not part of the stream.
    cr::TCompressedStream framed(cr::ToBytes("HDR:"));
    framed.SetPosition(4);
    framed.Write(packed);
    framed.SetPosition(4);
    ASSERT_TRUE(framed.Unpack());
    EXPECT_EQ(cr::ToText(framed.Data()), text);

    // Garbage stays untouched.
    cr::TCompressedStream garbage(cr::ToBytes("garbage"));
    EXPECT_FALSE(garbage.Unpack());
    EXPECT_EQ(cr::ToText(garbage.Data()), "garbage");
}

} // namespace
