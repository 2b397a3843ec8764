// The connection module against a real loopback server: framing, cutting, partial
// writes, pings, errors and the Blowfish transport.
#include "NetTestSupport.h"

#include "FrameCutter.h"
#include "LmdDigest.h"
#include "StringCipher.h"
#include "core/TDataList.h"
#include "net/TTCPSocketModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nettest::Framed;

namespace {

// Puts a real TTCPSocketModule against a loopback server. The module's callbacks record received
// bodies and connect and disconnect counts.
class Connection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test fires the cutting tick itself.
        FSocket.ReadDataTimer().setInterval(3600 * 1000);
        FSocket.SetOnReceive(nullptr, [this](const std::string &text) { FReceived.push_back(text); });
        FSocket.SetOnConnected(nullptr, [this] { ++FConnects; });
        FSocket.SetOnDisconnected(nullptr, [this] { ++FDisconnects; });
        // Gives the socket a settings list that tests can fill, as the Blowfish test does with a
        // passphrase.
        FSocket.SetSettings(&FSettings);
    }

    void Open(TTransportMode mode = tmPlain)
    {
        FSocket.SetMode(mode);
        FSocket.SetHost(QStringLiteral("127.0.0.1"));
        FSocket.SetPort(FPeer.Port());
        FSocket.Connect();
        // The peer must accept the client before the module's own connected state is awaited.
        ASSERT_TRUE(FPeer.WaitForClient());
        ASSERT_TRUE(nettest::WaitUntil([&] { return FSocket.Connected(); }));
    }

    // Writes from the server and waits until the client has read it (the cutting timer
    // is then armed), then cuts.
    void Deliver(const QByteArray &bytes)
    {
        FPeer.Write(bytes);
        ASSERT_TRUE(
            nettest::WaitUntil([&] { return FSocket.ReadDataTimer().isActive() || !FSocket.Connected(); }));
        FSocket.ReadDataTimerTimer();
    }

    // Declared before the socket, so the logger opens first and closes only after the socket is
    // destroyed.
    nettest::LogCapture FLog;
    nettest::LoopbackPeer FPeer;
    TDataList FSettings;
    TTCPSocketModule FSocket;
    std::vector<std::string> FReceived;
    int FConnects = 0;
    int FDisconnects = 0;
};

TEST_F(Connection, TwoAndAHalfMessagesInOneRead)
{
    Open();
    const QByteArray third = Framed("<object name=\"c\"/>");
    // The third frame is cut after 10 bytes: the 6-byte start marker and "<obj". Only a and b can
    // be delivered from this read.
    Deliver(Framed("<object name=\"a\"/>") + Framed("<object name=\"b\"/>") + third.left(10));
    EXPECT_EQ(FReceived, (std::vector<std::string>{"<object name=\"a\"/>", "<object name=\"b\"/>"}));
    // The remainder completes c, showing the partial frame was kept between reads.
    Deliver(third.mid(10));
    EXPECT_EQ(FReceived.size(), 3u);
    EXPECT_EQ(FReceived.back(), "<object name=\"c\"/>");
    // Each delivered body logs one receive line: three in all.
    EXPECT_EQ(FLog.Count(QStringLiteral("ConnectionModule Receive:")), 3);
}

TEST_F(Connection, GarbageStrayEndMarkersAndPingsAreDropped)
{
    Open();
    // Bytes with no start marker deliver nothing and do not drop the connection.
    Deliver("no marker at all");
    // Stray end markers before any start marker, a ping frame, junk between frames and an empty
    // frame are all dropped; only x is delivered.
    Deliver("junk" + QByteArray("tail&2&2&2") + Framed("<ping/>") + "more junk" +
            Framed("<object name=\"x\"/>") + Framed(""));
    EXPECT_EQ(FReceived, (std::vector<std::string>{"<object name=\"x\"/>"}));
    EXPECT_EQ(FLog.Count(QStringLiteral("ConnectionModule Receive:")), 1);
    EXPECT_FALSE(FLog.Contains(QStringLiteral("<ping/>")));
    EXPECT_TRUE(FSocket.Connected());
}

// Written without Deliver, so the 16 MiB of unframed bytes go in before the real frame.
TEST_F(Connection, SixteenMebibytesWithoutMarkerAreDroppedNotFatal)
{
    Open();
    FPeer.Write(QByteArray(16 * 1024 * 1024, 'x'));
    Deliver(Framed("<object name=\"after\"/>"));
    // The tick is fired repeatedly because the large write can arrive over many reads before the
    // frame after it.
    ASSERT_TRUE(nettest::WaitUntil([&] {
        FSocket.ReadDataTimerTimer();
        return !FReceived.empty();
    }));
    EXPECT_EQ(FReceived.back(), "<object name=\"after\"/>");
    EXPECT_TRUE(FSocket.Connected());
}

TEST_F(Connection, EndlessFrameDisconnects)
{
    // The 4096-byte limit is smaller than the 8192 bytes that follow a start marker with no end.
    FSocket.SetMaxReceiveBuffer(4096);
    Open();
    Deliver("&1&1&1" + QByteArray(8192, 'y'));
    EXPECT_FALSE(FSocket.Connected());
    EXPECT_EQ(FDisconnects, 1);
    EXPECT_TRUE(FLog.Contains(QStringLiteral("ConnectionModule receive buffer overflow")));
    EXPECT_TRUE(FReceived.empty());
}

TEST_F(Connection, PartialWritesResumeInOrderWithoutDuplicates)
{
    Open();
    // A 7-byte window forces each framed message to leave in several chunks.
    FSocket.SetWriteWindow(7);
    QByteArray expected;
    for (int i = 0; i < 5; ++i) {
        // Each message carries empty xmlns and XMLNS attributes, and the expected bytes show that
        // Send removes both before framing.
        const std::string message = "<m i=\"" + std::to_string(i) + "\" xmlns=\"\"><c XMLNS=\"\"/></m>";
        ASSERT_TRUE(FSocket.Send(message));
        expected += Framed(QByteArray("<m i=\"") + QByteArray::number(i) + "\"><c/></m>");
    }
    EXPECT_GT(FSocket.QueuedChunks(), 0u); // the window held most of it back
    ASSERT_TRUE(FPeer.WaitForReceived(expected.size()));
    // Waiting for the queue to drain confirms that nothing is left to be sent twice after the peer
    // has all the bytes.
    ASSERT_TRUE(nettest::WaitUntil([&] { return FSocket.QueuedChunks() == 0; }));
    EXPECT_EQ(FPeer.Received, expected);
}

TEST_F(Connection, PingsWhileConnectedAndSwallowsTheServers)
{
    EXPECT_FALSE(FSocket.PingTimer().isActive());
    Open();
    EXPECT_TRUE(FSocket.PingTimer().isActive());
    // The ping timer runs every 10000 ms while connected.
    EXPECT_EQ(FSocket.PingTimer().interval(), 10000);
    // Firing the tick directly makes the peer receive exactly one framed <ping/>.
    FSocket.PingTimerTimer();
    ASSERT_TRUE(FPeer.WaitForReceived(Framed("<ping/>").size()));
    EXPECT_EQ(FPeer.Received, Framed("<ping/>"));
    FSocket.Disconnect();
    EXPECT_FALSE(FSocket.PingTimer().isActive());
}

TEST_F(Connection, SendRefusedWhileDisconnectedOrEmpty)
{
    EXPECT_FALSE(FSocket.Send(std::string("<x/>")));
    Open();
    EXPECT_FALSE(FSocket.Send(std::string()));
    EXPECT_EQ(FSocket.QueuedChunks(), 0u);
    // A refused send is not logged as a send failure.
    EXPECT_FALSE(FLog.Contains(QStringLiteral("ConnectionModule.Send failed")));
}

TEST_F(Connection, PeerCloseEndsInDisconnected)
{
    Open();
    EXPECT_EQ(FConnects, 1);
    // The close comes from the server side, so the module learns of it from its socket.
    FPeer.Client->disconnectFromHost();
    ASSERT_TRUE(nettest::WaitUntil([&] { return FDisconnects > 0; }));
    EXPECT_FALSE(FSocket.Connected());
    EXPECT_TRUE(FLog.Contains(QStringLiteral("ConnectionModule.ClientSocketDisconnect")));
    EXPECT_FALSE(FSocket.PingTimer().isActive());
}

TEST_F(Connection, RefusedConnectLogsTheErrorAndDisconnects)
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    FSocket.SetHost(QStringLiteral("127.0.0.1"));
    FSocket.SetPort(closedPort);
    FSocket.Connect();
    ASSERT_TRUE(nettest::WaitUntil([&] { return FDisconnects > 0; }));
    EXPECT_EQ(FConnects, 0);
    EXPECT_TRUE(FLog.Contains(QStringLiteral("ConnectionModule.ClientSocketError: %1")
                                  .arg(int(QAbstractSocket::ConnectionRefusedError))));
    EXPECT_TRUE(FLog.Contains(
        QStringLiteral("ConnectionModule.Connect init TCP connection - Host: 127.0.0.1 Port: %1")
            .arg(closedPort)));
}

TEST_F(Connection, BlowfishBodiesBothWaysAndTheMagicWordKey)
{
    FSettings.SetString(QStringLiteral("passphrase"), QStringLiteral("Wu8ba"));
    Open(tmBlowfish);
    const cr::Key16 connectionKey = cr::GenerateKey("Wu8ba");
    // The connection key is derived from the passphrase setting on Open.
    EXPECT_EQ(FSocket.Key(), connectionKey);

    ASSERT_TRUE(FSocket.Send(std::string("<connect csaid=\"1\"/>")));
    // Waits for the end marker so that the whole frame is present before cutting.
    ASSERT_TRUE(nettest::WaitUntil([&] { return FPeer.Received.endsWith("&2&2&2"); }));
    cr::FrameCutter cutter;
    std::vector<std::string> bodies;
    cutter.Append(FPeer.Received.toStdString());
    cutter.Cut(bodies);
    ASSERT_EQ(bodies.size(), 1u);
    // The body on the wire decodes with the connection key to the original text.
    EXPECT_EQ(cr::SecureTextDecode(bodies[0], connectionKey), "<connect csaid=\"1\"/>");

    // Incoming bodies are decoded with the same key before delivery.
    Deliver(
        Framed(QByteArray::fromStdString(cr::SecureTextEncode("<object name=\"session\"/>", connectionKey))));
    ASSERT_EQ(FReceived.size(), 1u);
    EXPECT_EQ(FReceived[0], "<object name=\"session\"/>");

    FSocket.SetKeyFromMagicWord(QStringLiteral("m4gic"));
    const cr::Key16 sessionKey = cr::GenerateKey("m4gic");
    // After the magic word the key changes. A body under the old key and a body that is not base64
    // both fail to decode, are logged and are dropped, while the new-key body is delivered.
    Deliver(Framed(QByteArray::fromStdString(cr::SecureTextEncode("<object name=\"old\"/>", connectionKey))) +
            Framed("not base64 at all!") +
            Framed(QByteArray::fromStdString(cr::SecureTextEncode("<object name=\"new\"/>", sessionKey))));
    ASSERT_EQ(FReceived.size(), 2u);
    EXPECT_EQ(FReceived[1], "<object name=\"new\"/>");
    EXPECT_EQ(FLog.Count(QStringLiteral("TCPSocketModule.SecureTextDecode failed")), 2);
    EXPECT_TRUE(FSocket.Connected());
}

TEST_F(Connection, MagicWordIsIgnoredOutsideBlowfishAndMaskedInTheLog)
{
    Open();
    const cr::Key16 before = FSocket.Key();
    // In plain mode the magic word leaves the key unchanged.
    FSocket.SetKeyFromMagicWord(QStringLiteral("m4gic"));
    EXPECT_EQ(FSocket.Key(), before);
    Deliver(Framed("<object name=\"session\"><connect result=\"0\" magicword=\"Zq9secret\"/></object>"));
    ASSERT_EQ(FReceived.size(), 1u);
    // The body reaches the receive callback unchanged, but the magic word's value never reaches
    // the log.
    EXPECT_NE(FReceived[0].find("Zq9secret"), std::string::npos); // delivered intact
    EXPECT_FALSE(FLog.Contains(QStringLiteral("Zq9secret")));
}

} // namespace
