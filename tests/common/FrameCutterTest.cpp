/*
 * Tests the frame cutter, which splits a byte stream into bodies between &1&1&1 and &2&2&2
 * markers. Frame wraps a body, Append buffers incoming bytes, and Cut adds each finished body to
 * the caller's vector, keeping only an unfinished tail. The cases cover noise around markers,
 * frames split across calls, a captured stream fed in every chunk size, and the cap that bounds a
 * pending half frame.
 */
#include "FrameCutter.h"
#include "LmdDigest.h"
#include "StringCipher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Returns only the bodies finished by this call, and fails the test if Cut reports anything but
// Ok.
std::vector<std::string> CutAll(cr::FrameCutter &cutter, std::string_view bytes)
{
    cutter.Append(bytes);
    std::vector<std::string> bodies;
    EXPECT_EQ(cutter.Cut(bodies), cr::FrameCutter::Status::Ok);
    return bodies;
}

TEST(FrameCutter, FrameWrapsTheBody)
{
    EXPECT_EQ(cr::Frame("<ping/>"), "&1&1&1<ping/>&2&2&2");
    EXPECT_EQ(cr::Frame(""), "&1&1&1&2&2&2");
}

struct CutCase {
    const char *label;
    std::string input;
    std::vector<std::string> bodies;
    // Only the size of kept is checked, against Buffered().
    std::string kept;
};

TEST(FrameCutter, CutsOneBuffer)
{
    const CutCase cases[] = {
        {"two frames and a half", "&1&1&1<a/>&2&2&2&1&1&1<b/>&2&2&2&1&1&1<c", {"<a/>", "<b/>"}, "&1&1&1<c"},
        {"garbage before a start marker", "xyz&1&1&1<a/>&2&2&2", {"<a/>"}, ""},
        {"no start marker at all", "no markers here, just noise", {}, ""},
        {"end marker before any start", "ost tail/>&2&2&2&1&1&1<a/>&2&2&2", {"<a/>"}, ""},
        {"lone end marker", "&2&2&2", {}, ""},
        {"empty body", "&1&1&1&2&2&2", {""}, ""},
        {"start marker cut at the end", "<x/>&1&1", {}, "&1&1"},
        {"an ampersand at the end is kept", "noise&", {}, "&"},
        {"text that only looks like a marker start", "&1&2", {}, ""},
        {"second start inside an unfinished frame", "&1&1&1<a&1&1&1<b/>&2&2&2", {"<a&1&1&1<b/>"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        cr::FrameCutter cutter;
        EXPECT_EQ(CutAll(cutter, c.input), c.bodies);
        EXPECT_EQ(cutter.Buffered(), c.kept.size());
        // Whatever was kept completes into a frame when the rest arrives.
        if (!c.kept.empty() && c.kept.rfind("&1&1&1", 0) == 0) {
            EXPECT_EQ(CutAll(cutter, "/>&2&2&2").size(), 1u);
        }
    }
}

TEST(FrameCutter, HalfFrameIsDeliveredWhenTheRestArrives)
{
    cr::FrameCutter cutter;
    EXPECT_EQ(CutAll(cutter, "&1&1&1<a/>&2&2&2&1&1&1<b/>&2&2&2&1&1&1<c x=\"1"),
              (std::vector<std::string>{"<a/>", "<b/>"}));
    // The end marker is still one &2 short, so nothing is delivered. The next call finishes it,
    // and its trailing &1&1&1 stays buffered: six bytes.
    EXPECT_EQ(CutAll(cutter, "2\"/>&2&2"), std::vector<std::string>{});
    EXPECT_EQ(CutAll(cutter, "&2&1&1&1"), std::vector<std::string>{"<c x=\"12\"/>"});
    EXPECT_EQ(cutter.Buffered(), 6u);
}

// A captured stream, replayed in every chunk size from single bytes to the whole: the cut
// never depends on where the network split the bytes.
TEST(FrameCutter, CapturedStreamCutsTheSameInAnyChunking)
{
    std::ifstream in(CR_TEST_DATA_DIR "/common/captured_stream.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream all;
    all << in.rdbuf();
    const std::string stream = all.str();
    const std::vector<std::string> expected = {"<a x=\"1\"/>", "<ping/>", "<b>&amp;</b>", "",
                                               "fpu19VMLEK3/DNlISh/bBwZHUr+Lwtmv"};
    // Every chunk size from 1 byte to the whole stream is replayed. Cut accumulates into one
    // vector across chunks, and the unfinished tail left at the end is eleven bytes.
    for (size_t chunk = 1; chunk <= stream.size(); ++chunk) {
        SCOPED_TRACE("chunk size " + std::to_string(chunk));
        cr::FrameCutter cutter;
        std::vector<std::string> bodies;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            cutter.Append(std::string_view(stream).substr(at, chunk));
            ASSERT_EQ(cutter.Cut(bodies), cr::FrameCutter::Status::Ok);
        }
        ASSERT_EQ(bodies, expected);
        EXPECT_EQ(cutter.Buffered(), std::string("&1&1&1<half").size());
    }
    // The enciphered frame is a real wire body under the default pass phrase.
    EXPECT_EQ(cr::SecureTextDecode(expected.back(), cr::GenerateKey("Wu8ba")), "hello");
}

TEST(FrameCutter, OverflowWhenAHalfFrameOutgrowsTheCap)
{
    // The cap is 64 bytes and counts only a pending half frame.
    cr::FrameCutter cutter(64);
    std::vector<std::string> bodies;
    // Complete frames larger than the cap are fine: only a pending half frame counts.
    cutter.Append(cr::Frame(std::string(200, 'a')));
    EXPECT_EQ(cutter.Cut(bodies), cr::FrameCutter::Status::Ok);
    ASSERT_EQ(bodies.size(), 1u);

    // Six marker bytes plus 58 make exactly 64, which is still Ok, so the cap is inclusive; the
    // next byte makes 65 and overflows.
    cutter.Append("&1&1&1" + std::string(58, 'b'));
    EXPECT_EQ(cutter.Cut(bodies), cr::FrameCutter::Status::Ok);
    EXPECT_EQ(cutter.Buffered(), 64u);
    cutter.Append("b");
    EXPECT_EQ(cutter.Cut(bodies), cr::FrameCutter::Status::Overflow);
    // Overflow drops the buffered bytes and adds no body.
    EXPECT_EQ(cutter.Buffered(), 0u);
    EXPECT_EQ(bodies.size(), 1u);

    // After the overflow the cutter works again from a clean state.
    cutter.Append(cr::Frame("<a/>"));
    EXPECT_EQ(cutter.Cut(bodies), cr::FrameCutter::Status::Ok);
    EXPECT_EQ(bodies.back(), "<a/>");
}

} // namespace
