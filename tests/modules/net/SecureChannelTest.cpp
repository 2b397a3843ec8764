// The TLS transport against a loopback TLS server with a test CA.
#include "NetTestSupport.h"

#include "core/TDataList.h"
#include "net/TTCPSocketModule.h"

#include <gtest/gtest.h>

using nettest::DataFile;
using nettest::Framed;

namespace {

// Holds one client run: the captured log, settings naming the CA file, the socket in TLS mode, and
// what its callbacks recorded.
struct TlsRun {
    nettest::LogCapture Log;
    TDataList Settings;
    TTCPSocketModule Socket;
    std::vector<std::string> Received;
    int Connects = 0;
    int Disconnects = 0;

    explicit TlsRun(const QString &caFile)
    {
        // An empty path here leaves only the system trust store, which the TestCaNotConfigured
        // case relies on.
        Settings.SetString(QStringLiteral("sslcafile"), caFile);
        Socket.SetSettings(&Settings);
        // An hour-long interval keeps the read timer from firing on its own; the test calls
        // ReadDataTimerTimer itself, so delivery happens at a known point.
        Socket.ReadDataTimer().setInterval(3600 * 1000);
        Socket.SetOnReceive(nullptr, [this](const std::string &text) { Received.push_back(text); });
        Socket.SetOnConnected(nullptr, [this] { ++Connects; });
        Socket.SetOnDisconnected(nullptr, [this] { ++Disconnects; });
        Socket.SetMode(tmSSL);
        Socket.SetHost(QStringLiteral("127.0.0.1"));
    }
};

TEST(SecureChannel, TrustedServerCarriesMessagesBothWays)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    nettest::LoopbackPeer peer(DataFile("server.pem"), DataFile("server.key"));
    TlsRun run(DataFile("ca.pem"));
    run.Socket.SetPort(peer.Port());
    run.Socket.Connect();
    ASSERT_TRUE(peer.WaitForClient());
    // Not usable before the handshake completes.
    EXPECT_FALSE(run.Socket.Send(std::string("<early/>")));
    ASSERT_TRUE(nettest::WaitUntil([&] { return run.Socket.Connected(); }));
    EXPECT_EQ(run.Connects, 1);
    // Once the connection is up, the ping timer is running.
    EXPECT_TRUE(run.Socket.PingTimer().isActive());
    EXPECT_TRUE(
        run.Log.Contains(QStringLiteral("ConnectionModule.ElSecureClientOpenConnection using TLS1.")));
    EXPECT_TRUE(run.Log.Contains(QStringLiteral(" and CipherSuite: ")));

    ASSERT_TRUE(
        run.Socket.Send(std::string("<objects><object name=\"api\"><apupdatesummary/></object></objects>")));
    // Waits for the peer's side of the handshake to finish before the decrypted bytes are read.
    ASSERT_TRUE(peer.WaitForEncrypted());
    ASSERT_TRUE(peer.WaitForReceived(
        Framed("<objects><object name=\"api\"><apupdatesummary/></object></objects>").size()));
    EXPECT_EQ(peer.Received, Framed("<objects><object name=\"api\"><apupdatesummary/></object></objects>"));

    // Two frames arrive together, but only the lobby frame reaches OnReceive; the ping frame is
    // not passed on.
    peer.Write(Framed("<object name=\"lobby\"/>") + Framed("<ping/>"));
    // Incoming data starts the read timer, and calling its handler directly delivers the buffered
    // frames.
    ASSERT_TRUE(nettest::WaitUntil([&] { return run.Socket.ReadDataTimer().isActive(); }));
    run.Socket.ReadDataTimerTimer();
    EXPECT_EQ(run.Received, (std::vector<std::string>{"<object name=\"lobby\"/>"}));

    // A close by the peer is logged with the close reason, unlike the error reason in the failure
    // cases.
    peer.Client->disconnectFromHost();
    ASSERT_TRUE(nettest::WaitUntil([&] { return run.Disconnects > 0; }));
    EXPECT_TRUE(
        run.Log.Contains(QStringLiteral("ConnectionModule ElSecureClient disconnected: By close reason")));
}

struct FailureCase {
    const char *Name;
    const char *Cert;
    const char *Key;
    const char *CaFile; // empty: system store only
};

void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.Name;
}

class SecureChannelFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SecureChannelFailure, HandshakeFailsAndEndsInDisconnected)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    nettest::LoopbackPeer peer(DataFile(GetParam().Cert), DataFile(GetParam().Key));
    // An empty CaFile becomes an empty QString, so only the system store is used.
    TlsRun run(*GetParam().CaFile ? DataFile(GetParam().CaFile) : QString());
    run.Socket.SetPort(peer.Port());
    run.Socket.Connect();
    // The handshake never completes, so OnConnected is never called and only the disconnect
    // callback runs.
    ASSERT_TRUE(nettest::WaitUntil([&] { return run.Disconnects > 0; }));
    EXPECT_EQ(run.Connects, 0);
    EXPECT_FALSE(run.Socket.Connected());
    EXPECT_TRUE(
        run.Log.Contains(QStringLiteral("ConnectionModule ElSecureClient disconnected: By error reason")));
    EXPECT_TRUE(run.Log.Contains(QStringLiteral("ConnectionModule certificate check failed: ")));
}

// In one case the server certificate is not signed by the configured CA; in the other it is valid,
// but its CA was never configured.
INSTANTIATE_TEST_SUITE_P(
    Certificates, SecureChannelFailure,
    ::testing::Values(FailureCase{"UntrustedSelfSigned", "untrusted.pem", "untrusted.key", "ca.pem"},
                      FailureCase{"TestCaNotConfigured", "server.pem", "server.key", ""}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
