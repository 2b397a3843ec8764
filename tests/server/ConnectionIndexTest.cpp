// The connection server's bookkeeping under the handlers: connections filed by logged-in
// user (logins, a second login of the same account, logouts, closes), broadcasts written
// once to the log and enciphered per Blowfish connection, the idle sweep, and the bulk
// demo accounts the load benchmark logs in with.
#include "CardRoomTestServer.h"
#include "demo/DemoData.h"
#include "net/ConnectionServer.h"
#include "protocol/ServerServices.h"

#include <QRegularExpression>
#include <algorithm>

using namespace crtest;

namespace {

// Ids of the connections the hub files under a user id; empty for a user with none.
std::vector<std::uint64_t> Of(cr::CardRoomServer &server, std::int32_t userId)
{
    return server.Services().Hub.ConnectionsOfUser(userId);
}

TEST(ConnectionIndex, FollowsLoginsSecondLoginsLogoutsAndCloses)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    cr::CardRoomServer &s = server.Server();
    // Returns how many accounts it created; the second call finds them all and creates none.
    ASSERT_EQ(cr::BuildBulkPlayers(s.Services(), 3), 3);
    EXPECT_EQ(cr::BuildBulkPlayers(s.Services(), 3), 0) << "existing bulk accounts are kept";

    WireClient first(s, cr::Transport::Plain);
    const int bulk1 = first.Login("bulk1", "bulkpass");
    ASSERT_GT(bulk1, 0);
    const std::vector<std::uint64_t> firstIds = Of(s, bulk1);
    ASSERT_EQ(firstIds.size(), 1u);
    EXPECT_EQ(s.Services().Hub.FindSession(firstIds[0])->UserId, bulk1);

    WireClient wrong(s, cr::Transport::Plain);
    // A wrong password gives a result of 0 or below.
    EXPECT_LE(wrong.Login("bulk2", "not the password"), 0);
    WireClient other(s, cr::Transport::Blowfish);
    const int bulk2 = other.Login("bulk2", "bulkpass");
    ASSERT_GT(bulk2, 0);
    EXPECT_EQ(Of(s, bulk2).size(), 1u) << "the failed login on another connection is not filed";

    // The same account logs in elsewhere: the first connection is logged out and unfiled.
    WireClient second(s, cr::Transport::Plain);
    // The same account logs in on a new connection: the hub files the new connection id and drops
    // the old one.
    ASSERT_EQ(second.Login("bulk1", "bulkpass"), bulk1);
    EXPECT_TRUE(first.Expect("uologout")->child("object").child("uologout"));
    const std::vector<std::uint64_t> secondIds = Of(s, bulk1);
    ASSERT_EQ(secondIds.size(), 1u);
    EXPECT_NE(secondIds[0], firstIds[0]);

    // The logged-out connection logs in again as another account.
    ASSERT_EQ(first.Login("bulk3", "bulkpass"), bulk1 + 2);
    EXPECT_EQ(Of(s, bulk1 + 2), firstIds);
    EXPECT_EQ(Of(s, bulk1), secondIds);

    second.Request("user", "<uologout userid=\"" + std::to_string(bulk1) + "\"/>");
    EXPECT_TRUE(WaitFor([&] { return Of(s, bulk1).empty(); }));

    // An aborted socket is removed from the index when the server sees the close, with no logout
    // message.
    other.Socket().abort();
    EXPECT_TRUE(WaitFor([&] { return Of(s, bulk2).empty(); }));
    EXPECT_EQ(Of(s, bulk1 + 2), firstIds);
    // Connections that are not logged in are never filed under user id 0.
    EXPECT_TRUE(Of(s, 0).empty());
}

TEST(ConnectionIndex, ABroadcastReachesEveryModeAndIsLoggedOnce)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    cr::CardRoomServer &s = server.Server();
    WireClient plain(s, cr::Transport::Plain);
    WireClient blowfish(s, cr::Transport::Blowfish);
    WireClient tls(s, cr::Transport::Tls);
    // A connection counts among the open connections before its handshake but gets no broadcasts
    // until it has shaken hands.
    WireClient silent(s, cr::Transport::Plain); // no handshake: no broadcasts
    for (WireClient *c : {&plain, &blowfish, &tls})
        ASSERT_NE(c->Handshake().find("result=\"0\""), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return s.Connections().ConnectionCount() == 4; }));

    const std::string news = "<object name=\"lobby\"><lonews text=\"all hands\"/></object>";
    // The return value counts only the three connections that shook hands; the Blowfish and TLS
    // ones get the same text once decoded.
    EXPECT_EQ(s.Services().Hub.SendToAll(news), 3);
    for (WireClient *c : {&plain, &blowfish, &tls})
        EXPECT_EQ(c->Next(), news);
    EXPECT_TRUE(silent.Next(200).empty());

    const QString log = server.LogText();
    // A broadcast is logged as one line for all connections and never as one line per connection.
    EXPECT_EQ(log.count(QStringLiteral("send all (3 connections) ")), 1);
    EXPECT_FALSE(log.contains(QRegularExpression(QStringLiteral("send conn=\\d+ .*lonews"))));
}

TEST(ConnectionIndex, TheIdleSweepClosesOnlyPeersQuietPastTheTimeOut)
{
    TestServer server([](cr::ServerConfig &c) { c.IdleTimeoutSeconds = 60; });
    ASSERT_TRUE(server.Start());
    cr::ConnectionServer &connections = server.Server().Connections();
    EXPECT_TRUE(connections.IdleSweepTimer().isActive());
    // The sweep runs every 1000 ms while the time-out is 60 seconds.
    EXPECT_EQ(connections.IdleSweepTimer().interval(), 1000);
    WireClient quiet(server.Server(), cr::Transport::Plain);
    WireClient talker(server.Server(), cr::Transport::Plain);
    ASSERT_TRUE(WaitFor([&] { return connections.ConnectionCount() == 2; }));
    // Connections are numbered in the order they were accepted, so 1 is the quiet one and 2 is the
    // talker.
    cr::ClientConnection *quietConnection = connections.Connection(1);
    cr::ClientConnection *talkerConnection = connections.Connection(2);
    ASSERT_TRUE(quietConnection && talkerConnection);
    const std::int64_t quietSince = quietConnection->LastHeardMs();
    // The clock moves on before the talker speaks, so the two are told apart by the sweep.
    const std::int64_t start = cr::ClientConnection::NowMs();
    // Without this wait both clients could share the same millisecond, and the sweeps below could
    // not close them one at a time.
    ASSERT_TRUE(WaitFor([&] { return cr::ClientConnection::NowMs() > start + 1; }));
    talker.Handshake();
    const std::int64_t heard = talkerConnection->LastHeardMs();
    ASSERT_GT(heard, quietSince);

    // A peer is closed once 60000 ms have passed since it was last heard from: at 59999 ms none is
    // closed, at exactly 60000 ms one is.
    EXPECT_EQ(connections.SweepIdle(quietSince + 59999), 0);
    EXPECT_EQ(connections.SweepIdle(quietSince + 60000), 1);
    EXPECT_TRUE(WaitFor([&] { return quiet.Closed(); }));
    EXPECT_FALSE(talker.Closed());
    EXPECT_EQ(connections.SweepIdle(heard + 59999), 0);
    EXPECT_EQ(connections.SweepIdle(heard + 60000), 1);
    EXPECT_TRUE(WaitFor([&] { return talker.Closed(); }));
    EXPECT_TRUE(WaitFor([&] { return connections.ConnectionCount() == 0; }));
    EXPECT_TRUE(server.LogText().contains(QStringLiteral("idle time-out")));
}

} // namespace
