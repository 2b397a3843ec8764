// Connections cannot be exhausted: peers that trickle bytes without ever finishing a message
// are dropped at the idle time-out, one address cannot take every connection, HTTP
// connections must send their request head in time and are closed when idle, and a server
// out of descriptors refuses newcomers but keeps listening. Each case runs a real cardroomd
// with lowered limits; the waits are on that process's own timers.
#include "HostilePeers.h"

#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>

using namespace crtest;

namespace {

// True once the server has closed the connection (end of stream or reset) within ms; what it
// sends meanwhile is read and dropped.
bool ClosedByServer(int fd, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return true;
    }
}

// How many of the connections the server has closed after waiting ms once for all of them.
int CountClosedByServer(const std::vector<int> &fds, int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    int closed = 0;
    for (const int fd : fds) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        closed += n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ? 1 : 0;
    }
    return closed;
}

// A server whose [limits] and [network] come from an INI file, optionally under a lowered
// descriptor limit.
class LimitedServer {
public:
    LimitedServer(const std::map<QString, QVariant> &settings, rlim_t softFiles = 0, rlim_t hardFiles = 0)
        : FServer({"--demo", "--config", Ini(settings)})
    {
        if (hardFiles > 0)
            FServer.Process().setChildProcessModifier([softFiles, hardFiles] {
                const rlimit r{softFiles, hardFiles};
                ::setrlimit(RLIMIT_NOFILE, &r);
            });
    }
    bool Start() { return FServer.Start(60000); }
    cr::test::ServerProcess &Process() { return FServer; }
    QString Log() const { return cr::test::ReadAll(FServer.DataDir() + "/cardroomd.log"); }

private:
    QString Ini(const std::map<QString, QVariant> &settings)
    {
        const QString path = FIniDir.filePath(QStringLiteral("cardroomd.ini"));
        QSettings ini(path, QSettings::IniFormat);
        for (const auto &[key, value] : settings)
            ini.setValue(key, value);
        ini.sync();
        return path;
    }
    QTemporaryDir FIniDir;
    cr::test::ServerProcess FServer;
};

// The log without the lines of single connections: what the listeners and limits did.
QString Events(const QString &log)
{
    QStringList kept;
    for (const QString &line : log.split(QLatin1Char('\n')))
        if (!line.contains(QLatin1String(" conn=")))
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

// Logs in a demo account from 127.0.0.1 and gets its balance; false when the server does not serve it.
bool PlayerIsServed(LimitedServer &server, int timeoutMs = 10000)
{
    TimedPlayer player(server.Process().Port("plain"));
    if (!player.Connected())
        return false;
    const auto [name, password] = DemoAccount(server.Process());
    player.Send("<connect csaid=\"1\" csabuild=\"201003183\"/>");
    player.Send("<objects><object name=\"user\"><uologin loginname=\"" + name + "\" password=\"" + password +
                "\"/></object></objects>");
    return player.Await("<uologin result=\"0\"", timeoutMs);
}

TEST(ConnectionLimits, TricklingPeersAreDroppedAtTheIdleTimeoutWhileLivePeersStay)
{
    LimitedServer server({{"network/idle_timeout_seconds", 1}});
    ASSERT_TRUE(server.Start());
    const int port = server.Process().Port("plain");
    std::vector<int> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(ConnectRaw(port));
        ASSERT_GE(slow.back(), 0);
    }
    const int live = ConnectRaw(port);
    ASSERT_GE(live, 0);
    const std::string start(cr::kFrameStart);
    const std::string ping = cr::Frame("<ping/>");
    // For three idle time-outs, every slow peer sends one more byte of a frame it never ends
    // and the live peer a complete ping, every 200 ms.
    for (int step = 0; step < 15; ++step) {
        for (const int fd : slow)
            ::send(fd, step == 0 ? start.data() : "a", 1, MSG_NOSIGNAL);
        ASSERT_EQ(::send(live, ping.data(), ping.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ping.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    int dropped = 0;
    for (const int fd : slow) {
        dropped += ClosedByServer(fd, 2000) ? 1 : 0;
        ::close(fd);
    }
    EXPECT_EQ(dropped, 20);
    EXPECT_FALSE(ClosedByServer(live, 100));
    ::close(live);
    EXPECT_TRUE(server.Log().contains("idle time-out"));
}

TEST(ConnectionLimits, OneAddressGetsOnlyItsShareOfConnections)
{
    LimitedServer server({{"limits/connections_per_address", 5}});
    ASSERT_TRUE(server.Start());
    std::vector<int> fds;
    for (int i = 0; i < 8; ++i) {
        fds.push_back(ConnectRaw(server.Process().Port(i % 2 ? "plain" : "blowfish"), "127.0.0.2"));
        ASSERT_GE(fds.back(), 0);
    }
    EXPECT_EQ(CountClosedByServer(fds, 500), 3);
    EXPECT_TRUE(PlayerIsServed(server)); // another address is served as usual
    for (const int fd : fds)
        ::close(fd);
    EXPECT_TRUE(server.Log().contains("refused: too many connections from the address"));
}

TEST(ConnectionLimits, AtTheDescriptorLimitNewcomersAreRefusedAndTheListenersCarryOn)
{
    LimitedServer server({{"limits/connections_per_address", 100000}}, 120, 200);
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(server.Log().contains("descriptor limit raised from 120 to 200"));
    const int port = server.Process().Port("plain");
    std::vector<int> hostile;
    for (int i = 0; i < 300; ++i) {
        const int fd = ConnectRaw(port, "127.0.0.3");
        if (fd >= 0)
            hostile.push_back(fd);
    }
    ASSERT_GT(hostile.size(), 200u);
    const int refused = CountClosedByServer(hostile, 1000);
    EXPECT_GT(refused, 100); // most of them: the server cannot hold 300 under 200 descriptors
    EXPECT_TRUE(server.Log().contains("refused: near the descriptor limit"));
    for (const int fd : hostile)
        ::close(fd);
    // Once the flood is gone, a player connects and logs in: no listener stopped.
    // The server may still be working through the closes when the player first knocks, and
    // refuse it: the player comes back, as the client does.
    bool served = false;
    for (int attempt = 0; attempt < 5 && !served; ++attempt)
        served = PlayerIsServed(server, 3000);
    EXPECT_TRUE(served) << Events(server.Log()).toStdString();
    EXPECT_EQ(server.Process().Process().state(), QProcess::Running);
}

TEST(ConnectionLimits, HttpPeersMustSendTheirHeadInTimeAndIdleOnesAreClosed)
{
    LimitedServer server({{"limits/http_header_timeout_seconds", 1},
                          {"limits/http_keepalive_seconds", 3},
                          {"limits/http_connections_per_address", 4}});
    ASSERT_TRUE(server.Start());
    const int port = server.Process().Port("http");

    // A head trickled a byte every 200 ms is cut off after the header time-out.
    const int trickle = ConnectRaw(port);
    ASSERT_GE(trickle, 0);
    const std::string head =
        "GET /status HTTP/1.1\r\nHost: x\r\nX-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    bool cut = false;
    for (std::size_t i = 0; i < head.size() && !cut; ++i) {
        ::send(trickle, head.data() + i, 1, MSG_NOSIGNAL);
        cut = ClosedByServer(trickle, 200);
    }
    EXPECT_TRUE(cut);
    ::close(trickle);

    // A keep-alive connection that is answered and then stays silent is closed.
    const int idle = ConnectRaw(port);
    ASSERT_GE(idle, 0);
    const std::string request = "GET /status HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(idle, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    EXPECT_TRUE(ClosedByServer(idle, 8000));
    ::close(idle);

    // One address holds at most four HTTP connections.
    std::vector<int> fds;
    for (int i = 0; i < 6; ++i) {
        fds.push_back(ConnectRaw(port, "127.0.0.4"));
        ASSERT_GE(fds.back(), 0);
    }
    EXPECT_EQ(CountClosedByServer(fds, 500), 2);
    for (const int fd : fds)
        ::close(fd);
}

} // namespace
