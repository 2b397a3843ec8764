// The upload web service: every call needs the upload token of a live login; pictures must be
// whole 60 × 60 JPEGs and wait for an operator before they become the player's logo; log files
// are kept per player and day under a quota; unfinished uploads expire; bodies over the cap are
// refused before they are read.
#include "CardRoomTestServer.h"
#include "accounts/AccountsModule.h"
#include "files/FileStore.h"
#include "protocol/ConnectionHub.h"
#include "web/AvatarAdmin.h"
#include "web/UploadService.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>

using namespace crtest;

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// Reads a fixture from the test data's uploads folder; a file that cannot be opened yields an
// empty QByteArray, so the upload then carries no bytes.
QByteArray Fixture(const char *name)
{
    QFile f(QStringLiteral(CR_TEST_DATA_DIR "/uploads/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own started server with two demo accounts; subclasses change the server's
// settings through the constructor before the server starts.
class Upload : public ::testing::Test {
protected:
    // The adjust callback is handed to TestServer; an empty function keeps the default
    // configuration.
    explicit Upload(const std::function<void(cr::ServerConfig &)> &adjust = {}) : Server(adjust) {}
    void SetUp() override
    {
        // The server must be running before the demo accounts are created through its services;
        // the ids are kept for folder names, picture entries and ownership checks.
        ASSERT_TRUE(Server.Start());
        UserId = cr::AccountsModule::CreateDemoAccount(Server.Server().Services(), "erin", "erin1234");
        OtherId = cr::AccountsModule::CreateDemoAccount(Server.Server().Services(), "dave", "dave1234");
    }
    cr::UploadService &Service() { return *Server.Server().Uploads(); }

    // Posts one SOAP call the way the client builds it; returns the HTTP status and the result text.
    std::pair<int, std::string> Soap(const std::string &method, const Params &params,
                                     const std::string &token, const QByteArray &raw = {})
    {
        // Parameter values are inserted verbatim between their tags, so callers must pass XML-safe
        // text; base64 and plain numbers are.
        std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" +
                           method + " xmlns=\"" + cr::UploadService::Namespace + "\">";
        for (const auto &[k, v] : params)
            body += "<" + k + ">" + v + "</" + k + ">";
        body += "</" + method + "></soap:Body></soap:Envelope>";
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/DazivIruVozirud/PokerService.asmx")
                                         .arg(Server.Server().ListeningPorts().Http)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/xml; charset=utf-8");
        // SOAPAction is the service namespace followed directly by the method name.
        request.setRawHeader("SOAPAction", QByteArray(cr::UploadService::Namespace) + method.c_str());
        // An empty token sends no token header at all, which is how the no-token cases reach the
        // server.
        if (!token.empty())
            request.setRawHeader(cr::UploadService::TokenHeader, QByteArray::fromStdString(token));
        // A non-empty raw body replaces the whole envelope, so malformed requests can be sent; the
        // method name then only shapes the SOAPAction header.
        QNetworkReply *reply = Nam.post(request, raw.isEmpty() ? QByteArray::fromStdString(body) : raw);
        // The status and body are read only after the reply has finished.
        WaitFor([reply] { return reply->isFinished(); });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        pugi::xml_document doc;
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        doc.load_buffer(answer.constData(), static_cast<std::size_t>(answer.size()));
        // Walks Envelope, Body, the response element and its first child; if the answer does not
        // parse, pugixml's null nodes give an empty string.
        return {status, doc.document_element().first_child().first_child().first_child().text().get()};
    }
    std::string Result(const std::string &method, const Params &params, const std::string &token)
    {
        return Soap(method, params, token).second;
    }

    // The client's whole sequence; the results of the four calls.
    std::vector<std::string> Send(const QByteArray &data, const std::string &folder, const std::string &entry,
                                  const std::string &token, bool avatar)
    {
        // StartPostFile answers with the name the server assigns to the upload, or "false"; that
        // name, not the entry name, identifies the upload in the later calls.
        std::vector<std::string> r;
        r.push_back(Result("StartPostFile", {{"fileName", entry}}, token));
        // The data goes in a single PostFile call, so fileSize and bufLen are both the whole size.
        const std::string size = std::to_string(data.size());
        r.push_back(Result("PostFile",
                           {{"fileName", r[0]},
                            {"fileSize", size},
                            {"buf", data.toBase64().toStdString()},
                            {"bufLen", size}},
                           token));
        // The refused cases read entries 2 and 3, so the later calls still run when an earlier one
        // returned "false", and they then pass "false" as the file name.
        r.push_back(Result("EndPostFileArch",
                           {{"subFolder", folder},
                            {"fileName", r[0]},
                            {"entryName", entry},
                            {"fileSize", size},
                            {"origFileSize", size},
                            {"IsFileArchive", "false"}},
                           token));
        // Only pictures have the fourth call, which links the stored file to the player; logs
        // return three results.
        if (avatar)
            r.push_back(Result("UpdateAvatarData",
                               {{"UserID", std::to_string(UserId)},
                                {"file", std::to_string(UserId) + ".jpg"},
                                {"size", size}},
                               token));
        return r;
    }
    std::vector<std::string> SendPicture(const QByteArray &jpeg, const std::string &token,
                                         const std::string &folder = "Avatars/erin")
    {
        // A picture entry is always named after the logged-in player's id, whatever folder and
        // token are passed.
        return Send(jpeg, folder, std::to_string(UserId) + ".jpg", token, true);
    }
    std::vector<std::string> SendLog(const QByteArray &packed, const std::string &token,
                                     std::int32_t folderId)
    {
        // The log folder uses a backslash and a folder id that tests set to another player's id or
        // to 0 to check refusals.
        return Send(packed, "DAZLogs\\" + std::to_string(folderId), "DAZ.pack", token, false);
    }

    // Asks over the game connection for the player's logo, then downloads it from the returned
    // location over HTTP; with no location it returns empty bytes, and version, if given, receives
    // the advertised version.
    QByteArray ServedLogo(WireClient &player, int *version = nullptr)
    {
        player.Request("filemanager", "<fmgetplayerlogo userid=\"" + std::to_string(UserId) + "\"/>");
        auto doc = player.Expect("fmgetplayerlogo");
        const pugi::xml_node file = doc->child("object").child("fmgetplayerlogo").first_child();
        if (version)
            *version = file.attribute("version").as_int();
        if (!file.attribute("location"))
            return {};
        QNetworkReply *got =
            Nam.get(QNetworkRequest(QUrl(QString::fromUtf8(file.attribute("location").value()))));
        WaitFor([got] { return got->isFinished(); });
        // deleteLater only deletes once control returns to the event loop, so readAll on the next
        // line still reads a live reply.
        got->deleteLater();
        return got->readAll();
    }

    TestServer Server;
    QNetworkAccessManager Nam;
    std::int32_t UserId = 0;
    std::int32_t OtherId = 0;
};

const std::vector<std::string> AllTrue{"true", "true", "true", "true"};

TEST_F(Upload, APictureWaitsForApprovalThenBecomesTheLogo)
{
    WireClient player(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(player.Login("erin", "erin1234"), UserId);
    ASSERT_FALSE(player.UploadToken.empty());
    const QByteArray picture = Fixture("face60.jpg");
    auto results = SendPicture(picture, player.UploadToken);
    EXPECT_EQ(results[1], "true");
    EXPECT_EQ(results[2], "true");
    EXPECT_EQ(results[3], "true");

    // Waiting: no logo yet, one pending picture.
    Service().ModerationTimerTimer();
    // After a moderation round with the picture still pending, the player has no logo.
    EXPECT_FALSE(Server.Server().Services().Files->PlayerLogo(UserId));
    const auto pending = Service().Avatars().List(QStringLiteral("pending"));
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].UserId, UserId);

    // Approval takes the decision time explicitly; the next moderation round turns the approved
    // picture into the logo.
    ASSERT_TRUE(Service().Avatars().Decide(pending[0].Id, true, QDateTime::currentDateTimeUtc()));
    Service().ModerationTimerTimer();
    int version = 0;
    // The first approved picture is served as the logo with version 1; the second one below must
    // raise it to 2.
    EXPECT_EQ(ServedLogo(player, &version), picture);
    EXPECT_EQ(version, 1);

    // A second approved picture gets a new version.
    const QByteArray changed = Fixture("face60b.jpg");
    ASSERT_EQ(SendPicture(changed, player.UploadToken)[3], "true");
    const auto next = Service().Avatars().List(QStringLiteral("pending"));
    ASSERT_EQ(next.size(), 1u);
    ASSERT_TRUE(Service().Avatars().Decide(next[0].Id, true, QDateTime::currentDateTimeUtc()));
    Service().ModerationTimerTimer();
    EXPECT_EQ(ServedLogo(player, &version), changed);
    EXPECT_EQ(version, 2);
}

TEST_F(Upload, ARejectedPictureNeverShows)
{
    WireClient player(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(player.Login("erin", "erin1234"), UserId);
    ASSERT_EQ(SendPicture(Fixture("face60.jpg"), player.UploadToken)[3], "true");
    const auto pending = Service().Avatars().List(QStringLiteral("pending"));
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_TRUE(Service().Avatars().Decide(pending[0].Id, false, QDateTime::currentDateTimeUtc()));
    // A picture that has been decided cannot be decided again, so the reject stands.
    EXPECT_FALSE(Service().Avatars().Decide(pending[0].Id, true, QDateTime::currentDateTimeUtc())); // decided
    Service().ModerationTimerTimer();
    EXPECT_FALSE(Server.Server().Services().Files->PlayerLogo(UserId));
}

TEST_F(Upload, PicturesAreRefusedUnlessEverythingFits)
{
    WireClient player(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(player.Login("erin", "erin1234"), UserId);
    WireClient other(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(other.Login("dave", "dave1234"), OtherId);
    struct Row {
        const char *Label;
        std::string Token;
        QByteArray Data;
        const char *Folder;
    };
    // A token string that no login ever issued, though it begins with erin's id.
    const std::string forged = std::to_string(UserId) + ".AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    // Each row breaks exactly one rule; every one must be refused both when the file is finished
    // and when it is linked as the avatar.
    for (const Row &row :
         {Row{"no_token", "", Fixture("face60.jpg"), "Avatars/erin"},
          Row{"forged_token", forged, Fixture("face60.jpg"), "Avatars/erin"},
          Row{"another_players_token", other.UploadToken, Fixture("face60.jpg"), "Avatars/erin"},
          Row{"someone_elses_folder", player.UploadToken, Fixture("face60.jpg"), "Avatars/dave"},
          Row{"not_a_jpeg", player.UploadToken, QByteArray(500, 'x'), "Avatars/erin"},
          Row{"jpeg_header_only", player.UploadToken,
              QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(300, 'x'), "Avatars/erin"},
          Row{"truncated_jpeg", player.UploadToken, Fixture("truncated.jpg"), "Avatars/erin"},
          Row{"not_60x60", player.UploadToken, Fixture("face64.jpg"), "Avatars/erin"},
          Row{"folder_escape", player.UploadToken, Fixture("face60.jpg"), "Avatars/../../etc"}}) {
        // Labels any failure with the row that caused it.
        SCOPED_TRACE(row.Label);
        const auto r = SendPicture(row.Data, row.Token, row.Folder);
        // Only results 2 and 3 are checked, because start and post may still succeed for some
        // rows, for example a valid token with a bad picture.
        EXPECT_EQ(r[2], "false");
        EXPECT_EQ(r[3], "false");
    }
    // After all the refusals, nothing may have reached moderation and no logo may exist.
    EXPECT_TRUE(Service().Avatars().List().empty());
    EXPECT_FALSE(Server.Server().Services().Files->PlayerLogo(UserId));
}

TEST_F(Upload, ATokenEndsWithItsLogin)
{
    std::string token;
    {
        WireClient player(Server.Server(), cr::Transport::Plain);
        ASSERT_EQ(player.Login("erin", "erin1234"), UserId);
        token = player.UploadToken;
        EXPECT_NE(Result("StartPostFile", {{"fileName", "DAZ.pack"}}, token), "false");
    }
    // Waits until the hub has dropped every connection of the user, so the old token is checked
    // only once the login has really ended.
    WaitFor([&] { return Server.Server().Services().Hub.ConnectionsOfUser(UserId).empty(); });
    EXPECT_EQ(Result("StartPostFile", {{"fileName", "DAZ.pack"}}, token), "false");
    // A new login gets a new token.
    WireClient again(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(again.Login("erin", "erin1234"), UserId);
    EXPECT_NE(again.UploadToken, token);
}

TEST_F(Upload, BadCallsAreRefused)
{
    WireClient player(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(player.Login("erin", "erin1234"), UserId);
    const std::string t = player.UploadToken;
    // A valid upload name, used below to test calls that carry wrong sizes or refer to nothing
    // that was posted.
    const std::string name = Result("StartPostFile", {{"fileName", "DAZ.pack"}}, t);
    // Entry names with a path component are refused at the first step.
    EXPECT_EQ(Result("StartPostFile", {{"fileName", "../DAZ.pack"}}, t), "false");
    EXPECT_EQ(Result("StartPostFile", {{"fileName", "a/b"}}, t), "false");
    EXPECT_EQ(
        Result("PostFile", {{"fileName", name}, {"fileSize", "4"}, {"buf", "AAAA"}, {"bufLen", "4"}}, t),
        "false"); // 3 bytes decoded, not 4
    EXPECT_EQ(Result("PostFile",
                     {{"fileName", "unknown.part"}, {"fileSize", "3"}, {"buf", "AAAA"}, {"bufLen", "3"}}, t),
              "false");
    EXPECT_EQ(Result("EndPostFileArch",
                     {{"subFolder", "DAZLogs\\" + std::to_string(UserId)},
                      {"fileName", name},
                      {"entryName", "DAZ.pack"},
                      {"fileSize", "3"},
                      {"origFileSize", "3"},
                      {"IsFileArchive", "false"}},
                     t),
              "false"); // nothing was posted under that name
    // An unknown method gets HTTP 404, not a SOAP result.
    EXPECT_EQ(Soap("DeleteEverything", {}, t).first, 404);
    // A body that is not XML gets HTTP 400.
    EXPECT_EQ(Soap("PostFile", {}, t, "not xml at all").first, 400);
}

TEST_F(Upload, LogFilesAreKeptPerUserAndDay)
{
    WireClient player(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(player.Login("erin", "erin1234"), UserId);
    const QByteArray packed("packed log bytes");
    // The folder id equals the player's own id, which is the only id the token allows.
    EXPECT_EQ(SendLog(packed, player.UploadToken, UserId)[2], "true");
    const auto files = Service().Logs().List();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].UserId, UserId);
    // The day is the UTC date, so stored paths have the form "<user id>/<yyyy-MM-dd>/…-DAZ.pack".
    const QString day = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(files[0].Path.startsWith(QStringLiteral("%1/%2/").arg(UserId).arg(day)))
        << files[0].Path.toStdString();
    EXPECT_TRUE(files[0].Path.endsWith(QStringLiteral("-DAZ.pack")));
    // List paths are relative to the log folder.
    QFile f(QDir(Service().Logs().Folder()).filePath(files[0].Path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), packed);

    // Another player's folder, or no login at all: refused, nothing stored.
    EXPECT_EQ(SendLog(packed, player.UploadToken, OtherId)[2], "false");
    EXPECT_EQ(SendLog(packed, player.UploadToken, 0)[2], "false");
    // Without a token the very first call is refused, so entry 0 is checked.
    EXPECT_EQ(SendLog(packed, "", UserId)[0], "false");
    EXPECT_EQ(Service().Logs().List().size(), 1u);
}

// Limits small enough to reach in a test: a 10000-byte log quota, a 64 KiB (65536-byte) HTTP body
// cap, 60 s expiry and two unfinished uploads per player.
class SmallLimits : public Upload {
protected:
    SmallLimits()
        : Upload([](cr::ServerConfig &c) {
              c.LogQuotaBytesPerUser = 10000;
              c.HttpMaxBodyBytes = 64 * 1024;
              c.UploadExpirySeconds = 60;
              c.PendingUploadsPerUser = 2;
          })
    {
    }
};

TEST_F(SmallLimits, TheLogQuotaDropsTheOldestFiles)
{
    WireClient player(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(player.Login("erin", "erin1234"), UserId);
    QDateTime clock = QDateTime::currentDateTimeUtc();
    // The service's clock is replaced by one that reads the local variable by reference, so tests
    // move time forward without waiting; clock must outlive every call that uses it.
    Service().Now = [&] { return clock; };
    // Three 4000-byte logs total 12000 bytes, over the 10000 quota, so the oldest one goes and
    // 8000 bytes stay.
    for (const char fill : {'a', 'b', 'c'}) {
        EXPECT_EQ(SendLog(QByteArray(4000, fill), player.UploadToken, UserId)[2], "true");
        // One second between uploads gives each file a distinct time, so which one is oldest is
        // clear.
        clock = clock.addSecs(1);
    }
    EXPECT_LE(Service().Logs().UsedBy(UserId), 10000);
    const auto files = Service().Logs().List();
    ASSERT_EQ(files.size(), 2u); // the first went to make room
    // Expects the last listed file to be the newest one, holding the 'c' bytes.
    QFile newest(QDir(Service().Logs().Folder()).filePath(files.back().Path));
    ASSERT_TRUE(newest.open(QIODevice::ReadOnly));
    EXPECT_EQ(newest.readAll(), QByteArray(4000, 'c'));
    // One file over the whole quota is refused and keeps what is there.
    EXPECT_EQ(SendLog(QByteArray(10001, 'z'), player.UploadToken, UserId)[2], "false");
    EXPECT_EQ(Service().Logs().List().size(), 2u);
}

TEST_F(SmallLimits, UnfinishedUploadsExpireAndAreCappedPerPlayer)
{
    WireClient player(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(player.Login("erin", "erin1234"), UserId);
    QDateTime clock = QDateTime::currentDateTimeUtc();
    Service().Now = [&] { return clock; };
    const std::string t = player.UploadToken;
    // Two unfinished uploads reach the limit of two per player.
    const std::string first = Result("StartPostFile", {{"fileName", "DAZ.pack"}}, t);
    const std::string second = Result("StartPostFile", {{"fileName", "DAZ.pack"}}, t);
    EXPECT_NE(second, "false");
    EXPECT_EQ(Result("StartPostFile", {{"fileName", "DAZ.pack"}}, t), "false"); // two at a time
    EXPECT_EQ(Service().PendingUploads(), 2u);

    // 61 s is past the 60 s expiry, so the next expiry round drops both uploads.
    clock = clock.addSecs(61);
    Service().ExpiryTimerTimer();
    EXPECT_EQ(Service().PendingUploads(), 0u);
    // Posting to an expired upload's name is refused because the server no longer knows it.
    EXPECT_EQ(
        Result("PostFile", {{"fileName", first}, {"fileSize", "3"}, {"buf", "AAAA"}, {"bufLen", "3"}}, t),
        "false");
    EXPECT_NE(Result("StartPostFile", {{"fileName", "DAZ.pack"}}, t), "false"); // room again
}

// Sends raw bytes over a new HTTP connection and returns what comes back until it closes.
QByteArray RawHttp(quint16 port, const QByteArray &head, const QByteArray &bodyPiece, int pieces)
{
    // Opens its own connection so a request can be sent without a body, or piece by piece, and the
    // reply can be seen even when the server closes early.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!WaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return {};
    socket.write(head);
    QByteArray answer;
    // The handler is attached before any events are processed, so no answer bytes are missed.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    // Stops sending as soon as the server drops the connection, so a cut-off body ends the loop
    // early.
    for (int i = 0; i < pieces && socket.state() == QAbstractSocket::ConnectedState; ++i) {
        socket.write(bodyPiece);
        // Each piece must be flushed, or the connection gone, before the next is written.
        WaitFor(
            [&] { return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState; });
    }
    // Returns once the connection closes or the reply's header block is complete.
    WaitFor(
        [&] { return socket.state() == QAbstractSocket::UnconnectedState || answer.contains("\r\n\r\n"); });
    answer += socket.readAll();
    return answer;
}

TEST_F(SmallLimits, LongBodiesAreRefusedBeforeTheyAreRead)
{
    const quint16 port = static_cast<quint16>(Server.Server().ListeningPorts().Http);
    // Content-Length over the cap: answered at once, with no byte of the body sent.
    const QByteArray declared = RawHttp(port,
                                        "POST /DazivIruVozirud/PokerService.asmx HTTP/1.1\r\nHost: x\r\n"
                                        "Content-Type: text/xml\r\nContent-Length: 1073741824\r\n\r\n",
                                        {}, 0);
    EXPECT_TRUE(declared.startsWith("HTTP/1.1 413")) << declared.left(80).toStdString();
    // A chunked body is cut off once it passes the cap.
    QByteArray chunk = QByteArray::number(8192, 16) + "\r\n" + QByteArray(8192, 'x') + "\r\n";
    const QByteArray chunked = RawHttp(port,
                                       "POST /DazivIruVozirud/PokerService.asmx HTTP/1.1\r\nHost: x\r\n"
                                       "Content-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n",
                                       chunk, 40);
    EXPECT_TRUE(chunked.startsWith("HTTP/1.1 413")) << chunked.left(80).toStdString();
    // A body under the cap still reaches the service.
    EXPECT_EQ(Soap("PostFile", {}, "", "not xml at all").first, 400);
}

TEST_F(Upload, TheOperatorCommandListsApprovesAndRejects)
{
    WireClient player(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(player.Login("erin", "erin1234"), UserId);
    ASSERT_EQ(SendPicture(Fixture("face60.jpg"), player.UploadToken)[3], "true");
    // A log upload is added so that the listing can be checked for log files too.
    ASSERT_EQ(SendLog("log", player.UploadToken, UserId)[2], "true");
    const std::int64_t id = Service().Avatars().List(QStringLiteral("pending")).at(0).Id;

    // TakeAction removes "avatars" and the action words from args and leaves the options, which
    // the server's argument parsing then reads.
    QStringList args{"cardroomd", "--data-dir", Server.DataDir(), "avatars", "list"};
    QStringList action;
    ASSERT_TRUE(cr::AvatarAdmin::TakeAction(args, action));
    EXPECT_EQ(action, QStringList{"list"});
    EXPECT_EQ(args, (QStringList{"cardroomd", "--data-dir", Server.DataDir()}));
    // The server's own settings: its database may be PostgreSQL (CR_TEST_STORE), not a file.
    const cr::ServerConfig config = Server.Server().Config();
    // Runs the command with output captured in temporary files; up to 4095 bytes of standard
    // output are returned and standard error is discarded.
    const auto run = [&](const QStringList &a, std::string *printed) {
        std::FILE *out = std::tmpfile();
        std::FILE *err = std::tmpfile();
        const int code = cr::AvatarAdmin::Run(config, a, out, err);
        std::rewind(out);
        char buf[4096] = {};
        const std::size_t n = std::fread(buf, 1, sizeof buf - 1, out);
        *printed = std::string(buf, n);
        std::fclose(out);
        std::fclose(err);
        return code;
    };
    std::string printed;
    // Exit codes as exercised here: 0 on success, 1 for an unknown or already decided id, 2 for a
    // missing id or an unknown action.
    EXPECT_EQ(run({"list"}, &printed), 0);
    // A list line holds the picture id, two spaces, then "user <id> (<login>)".
    EXPECT_NE(printed.find(std::to_string(id) + "  user " + std::to_string(UserId) + " (erin)"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("pending"), std::string::npos);
    EXPECT_NE(printed.find("-DAZ.pack"), std::string::npos) << printed;
    EXPECT_EQ(run({"approve", "999"}, &printed), 1);
    EXPECT_EQ(run({"approve"}, &printed), 2);
    EXPECT_EQ(run({"frobnicate"}, &printed), 2);
    EXPECT_EQ(run({"approve", QString::number(id)}, &printed), 0);
    // The running server applies the operator's decision on its next round.
    Service().ModerationTimerTimer();
    int version = 0;
    EXPECT_EQ(ServedLogo(player, &version), Fixture("face60.jpg"));
    // Rejecting after the approval fails with 1 because the picture is already decided.
    EXPECT_EQ(run({"reject", QString::number(id)}, &printed), 1); // already decided
}

namespace {

// One command line, the action expected from it, and the database path expected after the
// remaining options are parsed.
struct OperatorArgs {
    const char *Label;
    QStringList Args;
    QStringList Action;
    QString Database; // what the action runs against
};

class OperatorCommandLine : public ::testing::TestWithParam<OperatorArgs> {};

// A PostgreSQL URL used as the database option; the test only compares it as text.
const QString PgUrl = QStringLiteral("postgresql://op@db.example:5433/room");

} // namespace

// The action comes off the command line wherever the options stand, and the options that are
// left (the database above all) are read as the server reads them.
TEST_P(OperatorCommandLine, FindsTheActionAndTheServersDatabase)
{
    // Every row sets the data folder to /srv/room, wherever the option stands.
    QStringList args = GetParam().Args;
    QStringList action;
    ASSERT_TRUE(cr::AvatarAdmin::TakeAction(args, action));
    EXPECT_EQ(action, GetParam().Action);
    cr::ServerConfig config;
    QString error;
    // Parsing must accept what TakeAction left; anything left over from the action would make it
    // fail.
    ASSERT_TRUE(config.ApplyArguments(args, &error)) << error.toStdString();
    EXPECT_EQ(config.DataDir, QStringLiteral("/srv/room"));
    EXPECT_EQ(config.DatabasePath(), GetParam().Database);
}

// Each case is named by its Label.
INSTANTIATE_TEST_SUITE_P(
    Rows, OperatorCommandLine,
    ::testing::Values(
        OperatorArgs{"OptionsFirst",
                     {"cardroomd", "--data-dir", "/srv/room", "--database", PgUrl, "avatars", "list"},
                     {"list"},
                     PgUrl},
        OperatorArgs{"OneOptionAfterList",
                     {"cardroomd", "--data-dir", "/srv/room", "avatars", "list", "--database", PgUrl},
                     {"list"},
                     PgUrl},
        OperatorArgs{"OptionsAfterList",
                     {"cardroomd", "avatars", "list", "--database", PgUrl, "--data-dir", "/srv/room"},
                     {"list"},
                     PgUrl},
        OperatorArgs{"OptionsAfterTheId",
                     {"cardroomd", "avatars", "approve", "7", "--data-dir", "/srv/room", "--database", PgUrl},
                     {"approve", "7"},
                     PgUrl},
        OperatorArgs{"NoDatabaseMeansTheDataFolder",
                     {"cardroomd", "--data-dir", "/srv/room", "avatars", "reject", "3"},
                     {"reject", "3"},
                     "/srv/room/cardroom.db"}),
    [](const ::testing::TestParamInfo<OperatorArgs> &info) { return std::string(info.param.Label); });

// Pictures are approved on their own 3 seconds after upload.
class AutoApproval : public Upload {
protected:
    AutoApproval() : Upload([](cr::ServerConfig &c) { c.AvatarAutoApproveSeconds = 3; }) {}
};

TEST_F(AutoApproval, PicturesAreApprovedAfterTheDelay)
{
    WireClient player(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(player.Login("erin", "erin1234"), UserId);
    QDateTime clock = QDateTime::currentDateTimeUtc();
    Service().Now = [&] { return clock; };
    ASSERT_EQ(SendPicture(Fixture("face60.jpg"), player.UploadToken)[3], "true");
    // After 2 s, less than the 3 s delay, a moderation round must not yet approve the picture.
    clock = clock.addSecs(2);
    Service().ModerationTimerTimer();
    EXPECT_FALSE(Server.Server().Services().Files->PlayerLogo(UserId));
    // At 4 s in total the delay has passed, so the next round makes the picture the served logo.
    clock = clock.addSecs(2);
    Service().ModerationTimerTimer();
    EXPECT_EQ(ServedLogo(player), Fixture("face60.jpg"));
}

} // namespace
