// The TLS listener offers only forward-secret AEAD suites: a TLS 1.2 client limited to CBC
// suites cannot connect, a current client can.
#include "CardRoomTestServer.h"
#include "tls/TlsIdentity.h"

using namespace crtest;

namespace {

// Every TLS 1.3 suite counts as AEAD. For older protocols, GCM or ChaCha20-Poly1305 is recognised
// from the cipher name, uppercased first so that letter case in the name does not matter.
bool IsAead(const QSslCipher &c)
{
    const QString n = c.name().toUpper();
    return c.protocol() == QSsl::TlsV1_3 || n.contains(QLatin1String("-GCM-")) ||
           n.contains(QLatin1String("CHACHA20-POLY1305"));
}

TEST(TlsCiphers, OnlyForwardSecretAeadSuitesAreOffered)
{
    // These are the suites the listener is configured with. TLS 1.3 suites are exempt from the
    // key-exchange check because their names carry no key-exchange prefix; every other suite must
    // name ECDHE or DHE.
    const QList<QSslCipher> offered = cr::TlsIdentity::OfferedCiphers();
    ASSERT_FALSE(offered.isEmpty());
    for (const QSslCipher &c : offered) {
        SCOPED_TRACE(c.name().toStdString());
        EXPECT_TRUE(IsAead(c));
        if (c.protocol() != QSsl::TlsV1_3) {
            EXPECT_TRUE(c.name().startsWith(QLatin1String("ECDHE-")) ||
                        c.name().startsWith(QLatin1String("DHE-")));
        }
    }
}

// Pick filters the client's TLS 1.2 suites, Connects is the expected handshake result, and Label
// names the test instance.
struct ClientOffer {
    const char *Label;
    std::function<bool(const QSslCipher &)> Pick;
    bool Connects;
};

class TlsHandshake : public ::testing::TestWithParam<ClientOffer> {};

TEST_P(TlsHandshake, SucceedsOnlyWithAnAllowedSuite)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    // The client offers only the TLS 1.2 suites that Pick accepts.
    QList<QSslCipher> ciphers;
    for (const QSslCipher &c : QSslConfiguration::supportedCiphers())
        if (c.protocol() == QSsl::TlsV1_2 && GetParam().Pick(c))
            ciphers << c;
    // An empty list means the local TLS library has no suite of this kind; without this assert the
    // case would prove nothing.
    ASSERT_FALSE(ciphers.isEmpty());
    QSslSocket s;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // Trusting the server's own CA keeps certificate errors out, so a failed handshake comes from
    // the offered suites.
    conf.setCaCertificates(
        QSslCertificate::fromPath(QDir(server.Server().Config().DataDir).filePath("ca.pem")));
    conf.setProtocol(QSsl::TlsV1_2); // TLS 1.3 would pick its own suites
    conf.setCiphers(ciphers);
    s.setSslConfiguration(conf);
    bool failed = false;
    // Recording the error lets the wait below end on a rejection as well as on success.
    QObject::connect(&s, &QSslSocket::errorOccurred, [&] { failed = true; });
    s.connectToHostEncrypted(QStringLiteral("127.0.0.1"),
                             static_cast<quint16>(server.Server().ListeningPorts().Tls));
    ASSERT_TRUE(WaitFor([&] { return s.isEncrypted() || failed; }));
    EXPECT_EQ(s.isEncrypted(), GetParam().Connects) << s.errorString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Suites, TlsHandshake,
                         ::testing::Values(ClientOffer{"cbc_with_ephemeral_key",
                                                       [](const QSslCipher &c) {
                                                           // CBC with an ephemeral key exchange: forward
                                                           // secrecy alone must not be enough to connect.
                                                           return !IsAead(c) && c.name().startsWith(
                                                                                    QLatin1String("ECDHE-"));
                                                       },
                                                       false},
                                           ClientOffer{"ecdhe_gcm",
                                                       [](const QSslCipher &c) {
                                                           return IsAead(c) && c.name().startsWith("ECDHE-");
                                                       },
                                                       true}),
                         [](const auto &info) { return std::string(info.param.Label); });

} // namespace
