// A hostile connection that floods cardroomd must not stall anyone else: while it sends, a
// logged-in player's balance request is still answered at once. Each row is one attack the
// server once fell to (a small Blowfish frame unpacking to megabytes, a frame of a quarter
// million unknown commands, a hundred registrations in one frame, floods of small messages,
// logins and registrations); the row also names the log line that shows the defence acted.
//
// The answer times are printed. The assertions allow far more than the 200 ms goal (no answer
// over 3 s, a median under 500 ms), so a test machine loaded by parallel tests cannot make them
// flaky: what they catch is a server stalled for seconds, as it was by each of these attacks.
#include "HostilePeers.h"
#include "LmdDigest.h"
#include "StringCipher.h"

#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>

using namespace crtest;

namespace {

constexpr qint64 StallMs = 3000;
constexpr qint64 SlowMedianMs = 500;

std::string Envelope(const std::string &commands)
{
    return "<objects><object name=\"user\">" + commands + "</object></objects>";
}

std::string Repeat(const std::string &s, int n)
{
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string Handshake()
{
    return cr::Frame("<connect csaid=\"1\" csabuild=\"201003183\" affiliateid=\"\" advertisementid=\"\" "
                     "macaddress=\"00-66\" internalip=\"10.0.0.6\" internalhost=\"x\"/>");
}

std::string Registrations(int n)
{
    std::string commands;
    for (int i = 0; i < n; ++i) {
        const std::string name = "flood" + std::to_string(i);
        commands += "<uoregister loginname=\"" + name +
                    "\" password=\"secret12\" firstname=\"F\" lastname=\"L\" "
                    "email=\"" +
                    name +
                    "@example.org\" showlocation=\"1\" location=\"X\" sexid=\"1\" "
                    "affiliateid=\"\" advertisementid=\"\"/>";
    }
    return cr::Frame(Envelope(commands));
}

std::string WrongLogins(int n)
{
    std::string commands;
    for (int i = 0; i < n; ++i)
        commands += "<uologin loginname=\"demo" + std::to_string(2 + i % 5) + "\" password=\"wrong" +
                    std::to_string(i) + "x\"/>";
    return cr::Frame(Envelope(commands));
}

struct Attack {
    const char *Label;
    const char *Port; // "plain" or "blowfish"
    std::function<std::vector<std::string>()> Opening;
    std::function<std::string()> Flood;
    const char *Defence;           // a log line that shows the server acted
    const char *OpeningReply = ""; // what the hostile peer waits for before it floods
};

void PrintTo(const Attack &a, std::ostream *os)
{
    *os << a.Label;
}

class HostileFlood : public ::testing::TestWithParam<Attack> {};

TEST_P(HostileFlood, DoesNotStallAPlayersBalanceRequest)
{
    const Attack &attack = GetParam();
    cr::test::ServerProcess server({"--demo"});
    ASSERT_TRUE(server.Start(60000)) << server.Output().toStdString();
    const auto [name, password] = DemoAccount(server);
    ASSERT_FALSE(name.empty());

    TimedPlayer player(server.Port("plain"));
    ASSERT_TRUE(player.Connected());
    const int userId = player.Login(name, password);
    ASSERT_GT(userId, 0);
    ASSERT_GE(player.TimeBalance(userId), 0);

    std::vector<qint64> times;
    {
        HostilePeer hostile(server.Port(attack.Port), attack.Opening(), attack.Flood(), attack.OpeningReply);
        // The flood is under way before the first request and goes on through the last.
        ASSERT_TRUE(cr::test::WaitFor([&] { return hostile.BytesSent() > 0; }, 10000));
        for (int i = 0; i < 20; ++i)
            times.push_back(player.TimeBalance(userId));
        std::printf("[ %s ] hostile peer: %d connections, %llu bytes\n", attack.Label, hostile.Connections(),
                    static_cast<unsigned long long>(hostile.BytesSent()));
    }
    std::vector<qint64> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("[ %s ] balance answered in ms: median %lld, worst %lld\n", attack.Label,
                static_cast<long long>(sorted[sorted.size() / 2]), static_cast<long long>(sorted.back()));
    for (const qint64 t : times) {
        EXPECT_GE(t, 0) << "no answer within 30 s";
        EXPECT_LT(t, StallMs);
    }
    EXPECT_LT(sorted[sorted.size() / 2], SlowMedianMs);
    EXPECT_EQ(player.Socket().state(), QAbstractSocket::ConnectedState);
    const QString log = cr::test::ReadAll(server.DataDir() + "/cardroomd.log");
    EXPECT_TRUE(log.contains(QString::fromLatin1(attack.Defence))) << attack.Defence;
    EXPECT_LT(QFileInfo(server.DataDir() + "/cardroomd.log").size(), 20 << 20); // the log stays small
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, HostileFlood,
    ::testing::Values(
        Attack{"blowfish_frame_bomb", "blowfish", [] { return std::vector<std::string>{}; },
               [] {
                   // About 10 KB on the wire, 8 MB of unknown commands once unpacked.
                   return cr::Frame(
                       cr::SecureTextEncode(Envelope(Repeat("<a/>", 2'000'000)), cr::GenerateKey("Wu8ba")));
               },
               "unpacks too far"},
        Attack{"plain_frame_of_250000_unknown_commands", "plain", [] { return std::vector<std::string>{}; },
               [] { return cr::Frame(Envelope(Repeat("<a/>", 250'000))); },
               "message before login larger than"},
        Attack{"logged_in_frame_of_250000_unknown_commands", "plain",
               [] {
                   return std::vector<std::string>{
                       Handshake(),
                       cr::Frame(Envelope("<uologin loginname=\"demo3\" password=\"demo3pass\"/>"))};
               },
               [] { return cr::Frame(Envelope(Repeat("<a/>", 250'000))); }, "commands in one message",
               "<uologin result=\"0\""},
        Attack{"hundred_registrations_in_one_frame", "plain",
               [] { return std::vector<std::string>{Handshake()}; }, [] { return Registrations(100); },
               "commands in one message"},
        Attack{"flood_of_small_unknown_commands", "plain",
               [] { return std::vector<std::string>{Handshake()}; },
               [] { return Repeat(cr::Frame(Envelope("<uofly/>")), 2000); }, "dropped: command budget spent"},
        Attack{"registration_flood", "plain", [] { return std::vector<std::string>{Handshake()}; },
               [] { return Registrations(30); }, "dropped: "},
        Attack{"login_flood", "plain", [] { return std::vector<std::string>{Handshake()}; },
               [] { return WrongLogins(30); }, "dropped: "}),
    [](const auto &info) { return std::string(info.param.Label); });

} // namespace
