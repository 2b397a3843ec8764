// Choosing the server, the handshake on a real loopback connection, and the three
// kinds of connect reply.
#include "SessionTestSupport.h"

#include "../net/NetTestSupport.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

using sessiontest::SessionTest;
using Kind = TMessagePresenter::Kind;

// One settings row: the host and port lists, every host and port the draws may produce, and
// whether InitConnect connects or ends the application.
struct AddressCase {
    const char *label;
    const char *host;
    const char *port;
    QSet<QString> hosts; // every host the choice may give
    QSet<quint16> ports; // every port the choice may give
    bool connects;       // false: the application ends instead
};

TEST_F(SessionTest, InitConnectChoosesHostAndPortFromTheLists)
{
    const AddressCase cases[] = {
        {"two hosts, two ports",
         "hosta.invalid,hostb.invalid",
         "4100,4200",
         {"hosta.invalid", "hostb.invalid"},
         {4100, 4200},
         true},
        {"one entry each", "hosta.invalid", "4100", {"hosta.invalid"}, {4100}, true},
        {"empty host uses the default server", "", "", {"127.0.0.1"}, {4000}, true},
        {"port that is not a number", "hosta.invalid", "http", {"hosta.invalid"}, {0}, false},
        {"port out of range", "hosta.invalid", "70000", {"hosta.invalid"}, {0}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Host and port settings are comma-separated lists, and InitConnect picks one entry from
        // each.
        Settings().SetString(QStringLiteral("host"), QLatin1String(c.host));
        Settings().SetString(QStringLiteral("port"), QLatin1String(c.port));
        QSet<QString> hosts;
        QSet<quint16> ports;
        // Forty draws: a fair choice misses one of two entries with chance 2^-39.
        for (int i = 0; i < 40; ++i) {
            // Each draw starts from idle, so InitConnect sees the same state every time.
            session->SetState(ssIdle);
            protocol->InitConnect();
            // Rows that connect move to connecting; a non-numeric or out-of-range port moves
            // straight to terminating, and the connection's port then reads 0.
            EXPECT_EQ(session->State(), c.connects ? ssConnecting : ssTerminating);
            hosts.insert(connection->Host());
            ports.insert(connection->Port());
            // A terminating row is checked with one draw only.
            if (!c.connects)
                break;
        }
        EXPECT_EQ(hosts, c.hosts);
        EXPECT_EQ(ports, c.ports);
        // The rows that end the application come last: nothing leaves the terminating state.
        EXPECT_EQ(quits > 0, !c.connects);
    }
}

TEST_F(SessionTest, TransportModeFollowsTheSslSetting)
{
    // "1" selects TLS and "2" Blowfish; any other value, whether empty or unknown, selects plain.
    const std::pair<const char *, TTransportMode> cases[] = {
        {"1", tmSSL}, {"2", tmBlowfish}, {"0", tmPlain}, {"", tmPlain}, {"7", tmPlain}};
    Settings().SetString(QStringLiteral("host"), QStringLiteral("hosta.invalid"));
    for (const auto &[ssl, mode] : cases) {
        SCOPED_TRACE(ssl);
        Settings().SetString(QStringLiteral("ssl"), QLatin1String(ssl));
        protocol->InitConnect();
        EXPECT_EQ(connection->Mode(), mode);
    }
}

// The whole first path over a real connection: connect, handshake, accepted reply,
// system files, and the synchronisation request.
TEST_F(SessionTest, HandshakeThenSystemFilesThenSynchronisationRequest)
{
    // The peer takes the server's place, and everything the client writes collects in Received.
    nettest::LoopbackPeer peer;
    Settings().SetString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    Settings().SetString(QStringLiteral("port"), QString::number(peer.Port()));
    // The ampersand checks that the affiliate setting is escaped in the handshake text.
    Settings().SetString(QStringLiteral("AffiliateID"), QStringLiteral("a&b"));
    // StartConnection is a callable member, so it must be set before it can be called.
    ASSERT_TRUE(session->StartConnection);
    session->StartConnection();
    ASSERT_TRUE(peer.WaitForClient());
    ASSERT_TRUE(nettest::WaitUntil([&] { return peer.Received.contains("&2&2&2"); }));

    const QString handshake = QString::fromLatin1(peer.Received);
    // The MAC address, internal IP and host name vary by machine, so only their shape is matched;
    // advertisementid is 0 because that setting is not given.
    const QRegularExpression shape(QStringLiteral(
        R"(^&1&1&1<connect csaid="1" csabuild="201003183" affiliateid="a&amp;b" advertisementid="0" )"
        R"(macaddress="[0-9A-F|]+" internalip="[0-9.]*" internalhost="[^"]*"/>&2&2&2$)"));
    EXPECT_TRUE(shape.match(handshake).hasMatch()) << handshake.toStdString();

    // Cleared so the later wait sees only the synchronisation request.
    peer.Received.clear();
    // The non-numeric tournamentlimit becomes 0, and with no webservice attribute the value
    // checked below is kept.
    Receive(R"(<object name="session"><connect result="0" sessionid="77" processlimit="8" tournamentlimit="x"
                 tournamenttablelimit="3" recordhandlimit="2"/></object>)");
    EXPECT_EQ(session->SessionID(), 77);
    EXPECT_EQ(session->ProcessLimit(), 8);
    EXPECT_EQ(session->TournamentLimit(), 0);
    EXPECT_EQ(session->TournamentTableLimit(), 3);
    EXPECT_EQ(session->RecordHandLimit(), 2);
    EXPECT_EQ(session->WebService(), QStringLiteral("DazivIruVozirud"));
    // A reply with a nonzero session id triggers exactly one system-files request.
    EXPECT_EQ(systemFileRequests, 1);

    int synchronizing = 0;
    session->OnSynchronizing.Set(nullptr, [&] { ++synchronizing; });
    // A successful system-files reply fires OnSynchronizing and puts the synchronisation request
    // on the wire.
    Receive(R"(<object name="filemanager"><fmgetsystemfiles result="0"/></object>)");
    EXPECT_EQ(synchronizing, 1);
    ASSERT_TRUE(nettest::WaitUntil([&] { return peer.Received.contains("&2&2&2"); }));
    EXPECT_EQ(peer.Received, QByteArray("&1&1&1<objects><object name=\"api\"><apgetcountries/><apgetstates/>"
                                        "<apgetcurrencies/><apgetstats/><apgetcategories/></object></objects>"
                                        "&2&2&2"));
    EXPECT_TRUE(connection->Connected());
    EXPECT_TRUE(presenter.shown.empty());
}

// Result 0 with session id 0 still stores the webservice but requests no system files; the session
// disconnects and schedules its first retry after 500 ms.
TEST_F(SessionTest, AcceptedWithoutASessionDisconnectsAndRetries)
{
    session->SetState(ssConnecting);
    Receive(R"(<object name="session"><connect result="0" sessionid="0" webservice="Svc"/></object>)");
    EXPECT_EQ(session->SessionID(), 0);
    EXPECT_EQ(session->WebService(), QStringLiteral("Svc"));
    EXPECT_EQ(systemFileRequests, 0);
    EXPECT_EQ(session->State(), ssDisconnected);
    EXPECT_TRUE(protocol->ReconnectTimer().isActive());
    EXPECT_EQ(protocol->ReconnectTimer().interval(), 500);
    EXPECT_EQ(protocol->ReconnectCount(), 1);
}

// Result 1002 shows the reason as a warning, keeps the connecting state, and neither reconnects
// nor quits.
TEST_F(SessionTest, RefusalShowsTheReasonAndWaits)
{
    session->SetState(ssConnecting);
    Receive(
        R"(<object name="session"><connect result="1002" sessionid="0" reason="Closed for maintenance."/></object>)");
    EXPECT_EQ(Shown(Kind::Warning), std::vector<QString>{QStringLiteral("Closed for maintenance.")});
    EXPECT_EQ(session->State(), ssConnecting);
    EXPECT_FALSE(protocol->ReconnectTimer().isActive());
    EXPECT_EQ(quits, 0);

    // Without a reason nothing is shown.
    presenter.shown.clear();
    // Another result code without a reason attribute shows nothing.
    Receive(R"(<object name="session"><connect result="5599"/></object>)");
    EXPECT_TRUE(presenter.shown.empty());
}

// Result 1001 with an update that cannot be fetched, because of zero size, no address or no
// signature, shows the update-failed warning, disconnects and starts a reconnect.
TEST_F(SessionTest, UpdateDemandThatCannotBeDownloadedFailsAndReconnects)
{
    const char *cases[][2] = {
        {"size 0", R"(csafileurl="http://127.0.0.1:1/u.exe" csafilesize="0" csafilesignature="c2ln")"},
        {"no address", R"(csafilesize="10" csafilesignature="c2ln")"},
        {"unsigned", R"(csafileurl="http://127.0.0.1:1/u.exe" csafilesize="10")"},
    };
    for (const auto &[label, attrs] : cases) {
        SCOPED_TRACE(label);
        presenter.shown.clear();
        // Stopping the timer makes each row's isActive check reflect that row alone.
        protocol->ReconnectTimer().stop();
        session->SetState(ssConnecting);
        Receive(std::string(R"(<object name="session"><connect result="1001" sessionid="0" )") + attrs +
                "/></object>");
        EXPECT_EQ(Shown(Kind::Warning), std::vector<QString>{sessiontest::UpdateFailedText});
        EXPECT_EQ(session->State(), ssDisconnected);
        EXPECT_TRUE(protocol->ReconnectTimer().isActive());
    }
    EXPECT_EQ(quits, 0);
}

// With systemFilesSent cleared, the system files cannot be fetched: OnReady still fires, the
// graphics warning is shown, and the application quits exactly once.
TEST_F(SessionTest, SystemFilesThatCannotBeFetchedEndTheApplicationOnce)
{
    systemFilesSent = false;
    bool ready = false;
    session->OnReady.Set(nullptr, [&] { ready = true; });
    Receive(R"(<object name="session"><connect result="0" sessionid="5"/></object>)");
    EXPECT_TRUE(ready);
    EXPECT_EQ(Shown(Kind::Warning), std::vector<QString>{sessiontest::GraphicsFailedText});
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(session->State(), ssTerminating);
}

// Only message elements with a nonempty msg are shown; an empty or missing msg and other element
// names are ignored.
TEST_F(SessionTest, ServerMessagesAreShownAsInformation)
{
    Receive(R"(<object name="session"><message msg="Server restarts at noon."/><message msg=""/><message/>
               <unknown msg="x"/></object>)");
    EXPECT_EQ(Shown(Kind::Info), std::vector<QString>{QStringLiteral("Server restarts at noon.")});
    EXPECT_EQ(presenter.shown.size(), 1u);
}

TEST_F(SessionTest, NetworkStatusOpensTheStatusPageOfTheWebSite)
{
    QUrl opened;
    // OpenUrl is replaced so the built address is captured instead of opened.
    session->OpenUrl = [&](const QUrl &Url) { opened = Url; };
    Settings().SetString(QStringLiteral("website"), QStringLiteral("https://cards.example/"));
    // The status page name is appended to the website setting.
    session->ShowNetworkStatus();
    EXPECT_EQ(opened, QUrl(QStringLiteral("https://cards.example/networkstatus.html")));
}

} // namespace
