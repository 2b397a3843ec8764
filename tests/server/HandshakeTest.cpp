// The connect handshake in every transport mode, its refusals and the update demand.
#include "CardRoomTestServer.h"
#include "files/UpdateSigner.h"
#include "protocol/ResultCodes.h"

#include <QCryptographicHash>

using namespace crtest;

namespace {

// One transport per row; the label becomes the test name.
struct ModeRow {
    const char *Label;
    cr::Transport Mode;
};

class HandshakeModes : public ::testing::TestWithParam<ModeRow> {};

TEST_P(HandshakeModes, AcceptsAndKeysLaterMessages)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    WireClient client(server.Server(), GetParam().Mode);
    ASSERT_TRUE(client.Connected());

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(client.Handshake().c_str()));
    const pugi::xml_node object = doc.child("object");
    EXPECT_STREQ(object.attribute("name").value(), "session");
    const pugi::xml_node c = object.child("connect");
    // Comparing vectors fixes both which attributes appear and their order.
    EXPECT_EQ(AttributeNames(c),
              (std::vector<std::string>{"result", "sessionid", "magicword", "processlimit", "tournamentlimit",
                                        "tournamenttablelimit", "recordhandlimit", "webservice"}));
    // A result of 0 means accepted, and then a positive session id and a 16-character magic word
    // must come with it.
    EXPECT_EQ(c.attribute("result").as_int(-1), 0);
    EXPECT_GT(c.attribute("sessionid").as_int(), 0);
    EXPECT_EQ(std::string(c.attribute("magicword").value()).size(), 16u);
    EXPECT_STREQ(c.attribute("webservice").value(), "DazivIruVozirud");

    // The next request is understood under the session's key (the magic word in Blowfish mode).
    client.Request("filemanager", "<fmgetprocessfiles processid=\"7\" affiliateid=\"\"/>");
    // A result of 0 shows the server decoded the request under the session's key in each
    // transport.
    auto files = client.Expect("fmgetprocessfiles");
    EXPECT_EQ(files->child("object").child("fmgetprocessfiles").attribute("result").as_int(-1), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, HandshakeModes,
                         ::testing::Values(ModeRow{"plain", cr::Transport::Plain},
                                           ModeRow{"blowfish", cr::Transport::Blowfish},
                                           ModeRow{"tls", cr::Transport::Tls}),
                         [](const auto &info) { return std::string(info.param.Label); });

// After the handshake, the client encrypts a request with the key made from the server's pass
// phrase instead of the session key. It switches back to the session key only so it can read the
// reply. The server must answer WrongRequestFormat and keep the connection open.
TEST(Handshake, BlowfishMessageUnderTheOldKeyIsRefusedAfterTheSwitch)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    WireClient client(server.Server(), cr::Transport::Blowfish);
    client.Handshake();
    const cr::Key16 session = client.Key();
    client.UseKey(cr::GenerateKey(server.Server().Config().PassPhrase.toStdString()));
    client.Request("filemanager", "<fmgetprocessfiles processid=\"7\" affiliateid=\"\"/>");
    client.UseKey(session);
    auto error = client.Expect("error");
    EXPECT_EQ(error->child("object").child("error").attribute("result").as_int(),
              cr::result::WrongRequestFormat);
    EXPECT_FALSE(client.Closed());
}

// Adjust changes the server config before start, and Build is the client build sent in the
// handshake.
struct RefusalRow {
    const char *Label;
    std::function<void(cr::ServerConfig &)> Adjust;
    const char *Build;
    int Result;
    const char *Reason; // "" when the reply carries no reason
};

class HandshakeRefusals : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(HandshakeRefusals, AnswersWithResultAndReason)
{
    const RefusalRow &row = GetParam();
    TestServer server(row.Adjust);
    ASSERT_TRUE(server.Start());
    WireClient client(server.Server(), cr::Transport::Plain);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(client.Handshake(row.Build).c_str()));
    const pugi::xml_node c = doc.child("object").child("connect");
    EXPECT_EQ(c.attribute("result").as_int(-1), row.Result);
    EXPECT_EQ(c.attribute("sessionid").as_int(0), 0); // missing counts as 0 on the client
    // A missing attribute reads as an empty string, which matches rows whose Reason is "".
    EXPECT_STREQ(c.attribute("reason").value(), row.Reason);
    // Without an accepted handshake nothing else is served, and the connection stays.
    client.Request("user", "<uologin loginname=\"demo1\" password=\"demo1pass\"/>");
    auto login = client.Expect("uologin");
    // Even a valid login is refused with WrongRequest when it comes after a refused handshake.
    EXPECT_EQ(login->child("object").child("uologin").attribute("result").as_int(), cr::result::WrongRequest);
}

// With only affiliate 77 licensed, the handshake's affiliate is refused. The old-build row sets no
// update file, so the client is refused outright instead of being sent an update. A build that is
// not a number is rejected as WrongParameter and carries no reason.
INSTANTIATE_TEST_SUITE_P(
    Config, HandshakeRefusals,
    ::testing::Values(
        RefusalRow{"maintenance",
                   [](cr::ServerConfig &c) { c.RefuseReason = QStringLiteral("Down for maintenance"); },
                   "201003183", cr::result::Refused, "Down for maintenance"},
        RefusalRow{"unknown_affiliate", [](cr::ServerConfig &c) { c.Affiliates = {QStringLiteral("77")}; },
                   "201003183", cr::result::Refused, "This client is not licensed for this card room."},
        RefusalRow{"old_build_no_update", [](cr::ServerConfig &c) { c.MinimumBuild = 201003184; },
                   "201003183", cr::result::Refused,
                   "This version of the client is too old. Please install the current version."},
        RefusalRow{"build_not_a_number", {}, "abc", cr::result::WrongParameter, ""}),
    [](const auto &info) { return std::string(info.param.Label); });

// The server's minimum build is set one above the build the client sends, and it has an update
// file and a signing key. So the connect reply must be NeedUpdate and describe that file.
TEST(Handshake, OldBuildIsSentTheSignedUpdate)
{
    QTemporaryDir dir;
    const QString updatePath = dir.filePath(QStringLiteral("update.sh"));
    QFile out(updatePath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const QByteArray content = "#!/bin/sh\necho updated\n";
    out.write(content);
    out.close();
    TestServer server([&](cr::ServerConfig &c) {
        c.MinimumBuild = 201003184;
        c.UpdateFile = updatePath;
        c.UpdateSigningKeyFile = QStringLiteral(CR_SOURCE_DIR "/server/keys/update-signing-demo.key.pem");
    });
    ASSERT_TRUE(server.Start());
    WireClient client(server.Server(), cr::Transport::Plain);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(client.Handshake().c_str()));
    const pugi::xml_node c = doc.child("object").child("connect");
    EXPECT_EQ(c.attribute("result").as_int(), cr::result::NeedUpdate);
    // The script is 23 bytes, so csafilesize must read 23, and the hash is the hex SHA-256 of
    // those same bytes.
    EXPECT_EQ(c.attribute("csafilesize").as_llong(), content.size());
    EXPECT_EQ(std::string(c.attribute("csafilesha256").value()),
              QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString());
    EXPECT_TRUE(QString::fromUtf8(c.attribute("csafileurl").value())
                    .endsWith("/files/update/CorvalenPoker_Update.exe"));

    QFile pub(QStringLiteral(CR_SOURCE_DIR "/server/keys/update-signing.pub.b64"));
    ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
    const QByteArray publicKey = pub.readAll().trimmed();
    const QByteArray signature = c.attribute("csafilesignature").value();
    // The signature is checked against the public key kept in the source tree.
    EXPECT_TRUE(cr::UpdateSigner::Verify(publicKey, content, signature));
    // One extra byte must fail the check, which shows the signature is bound to the content.
    EXPECT_FALSE(cr::UpdateSigner::Verify(publicKey, content + "x", signature));
}

// A request sent before connecting gets WrongRequest, and so does a second connect after an
// accepted one. Neither closes the connection.
TEST(Handshake, RequestsBeforeItAndASecondConnectAreRefused)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    WireClient client(server.Server(), cr::Transport::Plain);
    client.Request("filemanager", "<fmgetsystemfiles affiliateid=\"\"/>");
    auto early = client.Expect("fmgetsystemfiles");
    EXPECT_EQ(early->child("object").child("fmgetsystemfiles").attribute("result").as_int(),
              cr::result::WrongRequest);
    client.Handshake();
    pugi::xml_document again;
    ASSERT_TRUE(again.load_string(client.Handshake().c_str()));
    EXPECT_EQ(again.child("object").child("connect").attribute("result").as_int(), cr::result::WrongRequest);
    EXPECT_FALSE(client.Closed());
}

} // namespace
