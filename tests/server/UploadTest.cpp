// The upload web service: player pictures become player logos, log files are kept, and
// uploads for players who are not logged in from the uploading address are refused.
#include "CardRoomTestServer.h"
#include "accounts/AccountsModule.h"
#include "files/FileStore.h"
#include "web/UploadService.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace crtest;

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

class Upload : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Start());
        UserId = cr::AccountsModule::CreateDemoAccount(Server.Server().Services(), "erin", "erin1234");
    }

    // Posts one SOAP call the way the client builds it; returns the HTTP status and the result text.
    std::pair<int, std::string> Soap(const std::string &method, const Params &params,
                                     const QByteArray &raw = {})
    {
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
        request.setRawHeader("SOAPAction", QByteArray(cr::UploadService::Namespace) + method.c_str());
        QNetworkReply *reply = Nam.post(request, raw.isEmpty() ? QByteArray::fromStdString(body) : raw);
        WaitFor([reply] { return reply->isFinished(); });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        pugi::xml_document doc;
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        doc.load_buffer(answer.constData(), static_cast<std::size_t>(answer.size()));
        return {status, doc.document_element().first_child().first_child().first_child().text().get()};
    }
    std::string Result(const std::string &method, const Params &params)
    {
        return Soap(method, params).second;
    }

    // The whole client sequence; returns the results of the last two calls.
    std::pair<std::string, std::string> UploadPicture(const QByteArray &jpeg, const std::string &folder)
    {
        const std::string name = Result("StartPostFile", {{"fileName", std::to_string(UserId) + ".jpg"}});
        const std::string size = std::to_string(jpeg.size());
        Result("PostFile", {{"fileName", name},
                            {"fileSize", size},
                            {"buf", jpeg.toBase64().toStdString()},
                            {"bufLen", size}});
        const std::string end = Result("EndPostFileArch", {{"subFolder", folder},
                                                           {"fileName", name},
                                                           {"entryName", std::to_string(UserId) + ".jpg"},
                                                           {"fileSize", size},
                                                           {"origFileSize", size},
                                                           {"IsFileArchive", "false"}});
        const std::string avatar = Result(
            "UpdateAvatarData",
            {{"UserID", std::to_string(UserId)}, {"file", std::to_string(UserId) + ".jpg"}, {"size", size}});
        return {end, avatar};
    }

    TestServer Server;
    QNetworkAccessManager Nam;
    std::int32_t UserId = 0;
};

QByteArray Jpeg(int size)
{
    QByteArray b(size, '\x42');
    b[0] = '\xff';
    b[1] = '\xd8';
    b[2] = '\xff';
    return b;
}

TEST_F(Upload, APictureFromALoggedInPlayerBecomesTheirLogo)
{
    WireClient player(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(player.Login("erin", "erin1234"), UserId);
    const QByteArray picture = Jpeg(10000);
    EXPECT_EQ(UploadPicture(picture, "Avatars/erin"),
              std::make_pair(std::string("true"), std::string("true")));

    player.Request("filemanager", "<fmgetplayerlogo userid=\"" + std::to_string(UserId) + "\"/>");
    auto doc = player.Expect("fmgetplayerlogo");
    const pugi::xml_node file = doc->child("object").child("fmgetplayerlogo").first_child();
    EXPECT_EQ(file.attribute("size").as_int(), 10000);
    EXPECT_EQ(file.attribute("version").as_int(), 1);
    QNetworkReply *got =
        Nam.get(QNetworkRequest(QUrl(QString::fromUtf8(file.attribute("location").value()))));
    WaitFor([got] { return got->isFinished(); });
    EXPECT_EQ(got->readAll(), picture);
    got->deleteLater();
}

TEST_F(Upload, PicturesAreRefusedUnlessEverythingFits)
{
    struct Row {
        const char *Label;
        bool LoggedIn;
        QByteArray Data;
        const char *Folder;
    };
    for (const Row &row : {Row{"not_logged_in", false, Jpeg(500), "Avatars/erin"},
                           Row{"someone_elses_folder", true, Jpeg(500), "Avatars/dave"},
                           Row{"not_a_jpeg", true, QByteArray(500, 'x'), "Avatars/erin"},
                           Row{"folder_escape", true, Jpeg(500), "Avatars/../../etc"}}) {
        SCOPED_TRACE(row.Label);
        std::unique_ptr<WireClient> player;
        if (row.LoggedIn) {
            player = std::make_unique<WireClient>(Server.Server(), cr::Transport::Plain);
            ASSERT_EQ(player->Login("erin", "erin1234"), UserId);
        }
        EXPECT_EQ(UploadPicture(row.Data, row.Folder),
                  std::make_pair(std::string("false"), std::string("false")));
    }
    EXPECT_FALSE(Server.Server().Services().Files->PlayerLogo(UserId));
}

TEST_F(Upload, BadCallsAreRefused)
{
    const std::string name = Result("StartPostFile", {{"fileName", "DAZ.pack"}});
    EXPECT_EQ(Result("StartPostFile", {{"fileName", "../DAZ.pack"}}), "false");
    EXPECT_EQ(Result("PostFile", {{"fileName", name}, {"fileSize", "4"}, {"buf", "AAAA"}, {"bufLen", "4"}}),
              "false");
    EXPECT_EQ(Result("PostFile",
                     {{"fileName", "unknown.part"}, {"fileSize", "3"}, {"buf", "AAAA"}, {"bufLen", "3"}}),
              "false");
    EXPECT_EQ(Result("EndPostFileArch", {{"subFolder", "DAZLogs\\0"},
                                         {"fileName", name},
                                         {"entryName", "DAZ.pack"},
                                         {"fileSize", "3"},
                                         {"origFileSize", "3"},
                                         {"IsFileArchive", "false"}}),
              "false"); // nothing was posted under that name
    EXPECT_EQ(Soap("DeleteEverything", {}).first, 404);
    EXPECT_EQ(Soap("PostFile", {}, "not xml at all").first, 400);
}

TEST_F(Upload, LogFilesAreKeptPerUser)
{
    const QByteArray packed("packed log bytes");
    const std::string name = Result("StartPostFile", {{"fileName", "DAZ.pack"}});
    const std::string size = std::to_string(packed.size());
    EXPECT_EQ(Result("PostFile", {{"fileName", name},
                                  {"fileSize", size},
                                  {"buf", packed.toBase64().toStdString()},
                                  {"bufLen", size}}),
              "true");
    EXPECT_EQ(Result("EndPostFileArch", {{"subFolder", "DAZLogs\\7"},
                                         {"fileName", name},
                                         {"entryName", "DAZ.pack"},
                                         {"fileSize", size},
                                         {"origFileSize", size},
                                         {"IsFileArchive", "false"}}),
              "true");
    QDirIterator it(QDir(Server.DataDir()).filePath("uploads/logs/7"), QDir::Files);
    ASSERT_TRUE(it.hasNext());
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), packed);
    EXPECT_TRUE(f.fileName().endsWith("DAZ.pack"));
}

} // namespace
