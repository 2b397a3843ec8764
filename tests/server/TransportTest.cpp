// The connection layer: framing across reads, pings, garbage, the frame cap, peers that stop
// reading and idle peers.
#include "CardRoomTestServer.h"
#include "net/ConnectionServer.h"
#include "protocol/ConnectionHub.h"
#include "protocol/ResultCodes.h"
#include "protocol/ServerServices.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace crtest;

namespace {

// Sends the first 10 bytes of frame a after leading junk, then the rest of a, a ping frame, all of
// b and the first 20 bytes of d, then the remainder. All three requests must be answered in order.
TEST(Transport, FramesSplitAcrossWritesAndSharedWritesAreAllAnswered)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    WireClient c(server.Server(), cr::Transport::Plain);
    c.Handshake();
    const std::string a = cr::Frame(
        "<objects><object name=\"filemanager\"><fmgetprocessfiles processid=\"1\"/></object></objects>");
    const std::string b = cr::Frame(
        "<objects><object name=\"filemanager\"><fmgetprocessfiles processid=\"2\"/></object></objects>");
    const std::string d = cr::Frame(
        "<objects><object name=\"filemanager\"><fmgetprocessfiles processid=\"3\"/></object></objects>");
    c.SendRaw("noise before the marker " + a.substr(0, 10));
    // Waits until the first piece has left, so the server really receives a partial frame on its
    // own.
    WaitFor([&] { return c.Socket().bytesToWrite() == 0; });
    c.SendRaw(a.substr(10) + cr::Frame("<ping/>") + b + d.substr(0, 20));
    c.SendRaw(d.substr(20));
    for (const char *id : {"1", "2", "3"}) {
        SCOPED_TRACE(id);
        auto doc = c.Expect("fmgetprocessfiles");
        EXPECT_STREQ(doc->child("object").child("fmgetprocessfiles").attribute("processid").value(), id);
    }
    EXPECT_EQ(c.Pending(), 0u); // the ping was answered by nothing
}

// Each row must yield an "error" from the "session" object with WrongRequestFormat. The command
// attribute holds the element that could be read, and is empty when none could.
TEST(Transport, UnreadableMessagesGetAnErrorAndTheConnectionStays)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    WireClient c(server.Server(), cr::Transport::Plain);
    c.Handshake();
    struct Row {
        const char *Label;
        const char *Text;
        const char *Command;
    };
    for (const Row &row :
         {Row{"not_xml", "<objects><object", ""}, Row{"unknown_root", "<hello/>", "hello"},
          Row{"unknown_command", "<objects><object name=\"user\"><uofly/></object></objects>", "uofly"},
          Row{"unknown_object", "<objects><object name=\"bank\"><uologin/></object></objects>", "uologin"},
          Row{"empty_envelope", "<objects/>", ""}}) {
        SCOPED_TRACE(row.Label);
        c.Send(row.Text);
        auto doc = c.Expect("error");
        const pugi::xml_node e = doc->child("object").child("error");
        EXPECT_STREQ(doc->child("object").attribute("name").value(), "session");
        EXPECT_EQ(e.attribute("result").as_int(), cr::result::WrongRequestFormat);
        EXPECT_STREQ(e.attribute("command").value(), row.Command);
    }
    // Checked after all five rows: none of them closed the connection.
    EXPECT_FALSE(c.Closed());
}

TEST(Transport, AnEndlessFrameDropsOnlyThatPeer)
{
    // A 4096-byte frame cap; the flooder sends a frame start followed by 10000 bytes and no end.
    TestServer server([](cr::ServerConfig &c) { c.MaxFrameBytes = 4096; });
    ASSERT_TRUE(server.Start());
    WireClient flooder(server.Server(), cr::Transport::Plain);
    WireClient bystander(server.Server(), cr::Transport::Plain);
    flooder.Handshake();
    flooder.SendRaw(std::string(cr::kFrameStart) + std::string(10000, 'a'));
    EXPECT_TRUE(WaitFor([&] { return flooder.Closed(); }));
    // The bystander connected before the flood, and its handshake still succeeds afterwards.
    EXPECT_EQ(bystander.Handshake().find("result=\"0\"") != std::string::npos, true);
    EXPECT_TRUE(server.LogText().contains(QStringLiteral("frame larger than 4096 bytes")));
}

TEST(Transport, APeerThatStopsReadingIsDroppedAndRepliesKeepTheirOrder)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    // A reader that takes everything: large replies arrive whole and in order.
    WireClient reader(server.Server(), cr::Transport::Plain);
    reader.Handshake();
    // Waiting for one connection makes sure the reader is registered, so its hub id is 1 and
    // SendTo(1, ...) reaches it.
    ASSERT_TRUE(WaitFor([&] { return server.Server().Connections().ConnectionCount() == 1; }));
    cr::ConnectionHub &hub = server.Server().Services().Hub;
    std::vector<std::string> sent;
    for (int i = 0; i < 4; ++i) {
        sent.push_back("<object name=\"lobby\"><big n=\"" + std::to_string(i) + "\" text=\"" +
                       std::string(600000, static_cast<char>('a' + i)) + "\"/></object>");
        ASSERT_TRUE(hub.SendTo(1, sent.back()));
    }
    for (const std::string &expected : sent)
        EXPECT_EQ(reader.Next(), expected);

    // A peer that never reads: once more than the cap waits for it, it is dropped.
    const int stuck = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<quint16>(server.Server().ListeningPorts().Plain));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(stuck, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    ASSERT_TRUE(WaitFor([&] { return server.Server().Connections().ConnectionCount() == 2; }));
    const std::string block =
        "<object name=\"lobby\"><big text=\"" + std::string(1 << 20, 'z') + "\"/></object>";
    int accepted = 0;
    // Keeps sending blocks of just over 1 MiB until the hub refuses one, at most 200.
    while (accepted < 200 && hub.SendTo(2, block))
        ++accepted;
    EXPECT_LT(accepted, 200);
    EXPECT_GE(accepted, 15); // the 16 MiB cap's worth of (a little over 1 MiB) messages goes first
    EXPECT_TRUE(server.LogText().contains(QStringLiteral("not reading its replies")));
    // After refusing, the server drops that peer, and only the reader remains.
    EXPECT_TRUE(WaitFor([&] { return server.Server().Connections().ConnectionCount() == 1; }));
    ::close(stuck);
}

TEST(Transport, IdlePeersAreDropped)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    // Connects without a handshake and stays silent.
    WireClient quiet(server.Server(), cr::Transport::Blowfish);
    ASSERT_TRUE(WaitFor([&] { return server.Server().Connections().ConnectionCount() == 1; }));
    cr::ClientConnection *conn = server.Server().Connections().Connection(1);
    ASSERT_NE(conn, nullptr);
    // Sweeping at one hour past the last time it was heard drops exactly this one connection, and
    // the client then sees the close.
    EXPECT_EQ(server.Server().Connections().SweepIdle(conn->LastHeardMs() + 60 * 60 * 1000), 1);
    EXPECT_TRUE(WaitFor([&] { return quiet.Closed(); }));
    EXPECT_TRUE(WaitFor([&] { return server.Server().Connections().ConnectionCount() == 0; }));
}

} // namespace
