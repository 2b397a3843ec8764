// The file lists, the file store over HTTP and the web pages.
#include "CardRoomTestServer.h"
#include "files/FileStore.h"
#include "protocol/ResultCodes.h"
#include "web/WebPages.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace crtest;

namespace {

struct HttpResult {
    int Status = 0;
    QByteArray Body;
};

// Issues one GET through a manager local to this call and waits on WaitFor until the reply
// finishes. If the reply carries no HTTP status, the invalid attribute converts to 0, so Status
// stays 0. The body is read before the reply is handed to deleteLater.
HttpResult Get(const QString &url)
{
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
    WaitFor([reply] { return reply->isFinished(); });
    HttpResult r{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return r;
}

// These are the exact attribute names each file entry must carry. They are compared as a whole
// vector, so an extra or missing attribute fails the test.
const std::vector<std::string> FileAttributes = {
    "fileid", "name", "size", "version", "location", "filetype", "filetypeid", "contenttypeid", "sha256"};

// Each listed file is fetched from its own location URL. The bytes served must match the listed
// size and the listed SHA-256 exactly, so the list and the store cannot drift apart.
TEST(Files, SystemListDescribesEveryFileAsServed)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    WireClient c(server.Server(), cr::Transport::Plain);
    c.Handshake();
    c.Request("filemanager", "<fmgetsystemfiles affiliateid=\"\"/>");
    auto doc = c.Expect("fmgetsystemfiles");
    const pugi::xml_node list = doc->child("object").child("fmgetsystemfiles");
    EXPECT_STREQ(doc->child("object").attribute("name").value(), "filemanager");
    EXPECT_EQ(list.attribute("result").as_int(-1), 0);
    int views = 0;
    int logos = 0;
    for (const pugi::xml_node f : list.children()) {
        SCOPED_TRACE(f.attribute("name").value());
        EXPECT_EQ(AttributeNames(f), FileAttributes);
        views += f.attribute("contenttypeid").as_int() == cr::content::TableView ? 1 : 0;
        // Calling rfind with start position 0 can only match at the front, so this is a
        // starts-with test on the name.
        logos += std::string(f.attribute("name").value()).rfind("logo", 0) == 0 ? 1 : 0;
        const HttpResult got = Get(QString::fromUtf8(f.attribute("location").value()));
        EXPECT_EQ(got.Status, 200);
        EXPECT_EQ(got.Body.size(), f.attribute("size").as_llong());
        // toHex yields lowercase hex, so the listed sha256 must also be lowercase to compare
        // equal.
        EXPECT_EQ(QCryptographicHash::hash(got.Body, QCryptographicHash::Sha256).toHex().toStdString(),
                  std::string(f.attribute("sha256").value()));
    }
    EXPECT_EQ(views, 1); // index.html, the table view every table opens
    EXPECT_EQ(logos, 6);
}

TEST(Files, VersionGrowsOnlyWhenTheContentChanges)
{
    QTemporaryDir system;
    // Opening WriteOnly truncates the file, so each call replaces the whole content. The QFile is
    // destroyed at the end of the lambda, which closes the file and flushes the bytes before the
    // next Scan reads them.
    const auto write = [&](const QByteArray &bytes) {
        QFile f(system.filePath(QStringLiteral("skin1.png")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("first");
    // The system directory must be set before Start, so the first scan already finds skin1.png at
    // version 1.
    TestServer server([&](cr::ServerConfig &c) { c.SystemFilesDir = system.path(); });
    ASSERT_TRUE(server.Start());
    cr::FileStore &store = *server.Server().Services().Files;
    const auto version = [&] {
        return store.Lookup(QStringLiteral("system"), QStringLiteral("skin1.png"))->Version;
    };
    const int id = store.Lookup(QStringLiteral("system"), QStringLiteral("skin1.png"))->FileId;
    EXPECT_EQ(version(), 1);
    // Rescanning identical bytes keeps version 1. New bytes raise it to 2, while the FileId stays
    // the same, so clients can still refer to the file by its id.
    store.Scan();
    EXPECT_EQ(version(), 1);
    write("second");
    store.Scan();
    EXPECT_EQ(version(), 2);
    EXPECT_EQ(store.Lookup(QStringLiteral("system"), QStringLiteral("skin1.png"))->FileId, id);
}

TEST(Files, ProcessFilesAndPlayerLogos)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    WireClient c(server.Server(), cr::Transport::Plain);
    c.Handshake();
    struct Row {
        const char *Label;
        const char *Command;
        const char *Name;
        int Result;
        int Files;
    };
    // The logo for user 5 is stored before the table runs, so logo_present finds one file. User 6
    // has none and still gets result 0, just with no children.
    ASSERT_TRUE(server.Server().Services().Files->SavePlayerLogo(5, QByteArray("\xff\xd8 jpeg bytes")));
    for (const Row &row :
         {Row{"table_uses_the_shared_view", "<fmgetprocessfiles processid=\"9\" affiliateid=\"\"/>",
              "fmgetprocessfiles", 0, 0},
          Row{"table_id_zero", "<fmgetprocessfiles processid=\"0\" affiliateid=\"\"/>", "fmgetprocessfiles",
              cr::result::WrongParameter, 0},
          Row{"logo_present", "<fmgetplayerlogo userid=\"5\"/>", "fmgetplayerlogo", 0, 1},
          Row{"logo_absent", "<fmgetplayerlogo userid=\"6\"/>", "fmgetplayerlogo", 0, 0},
          Row{"logo_bad_id", "<fmgetplayerlogo userid=\"x\"/>", "fmgetplayerlogo", cr::result::WrongParameter,
              0}}) {
        SCOPED_TRACE(row.Label);
        c.Request("filemanager", row.Command);
        auto doc = c.Expect(row.Name);
        const pugi::xml_node reply = doc->child("object").child(row.Name);
        EXPECT_EQ(reply.attribute("result").as_int(-1), row.Result);
        // Each child element of the reply counts as one file. The table-view row expects none,
        // because the table uses the shared view.
        EXPECT_EQ(std::distance(reply.children().begin(), reply.children().end()), row.Files);
        // For the one row that returns a file, the URL must serve back exactly the bytes
        // SavePlayerLogo stored.
        if (row.Files == 1) {
            EXPECT_EQ(reply.first_child().attribute("userid").as_int(), 5);
            EXPECT_EQ(Get(QString::fromUtf8(reply.first_child().attribute("location").value())).Body,
                      QByteArray("\xff\xd8 jpeg bytes"));
        }
    }
}

TEST(Files, OnlyCatalogNamesAreServed)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.Server().ListeningPorts().Http);
    // Every path here must get 404. This covers a name missing from the catalog, "..", an encoded
    // %2F inside the name, an update file, and the database file at the root.
    for (const char *path :
         {"/files/system/nothere.js", "/files/system/..%2F..%2Fcardroom.db", "/files/../cardroom.db",
          "/files/update/CorvalenPoker_Update.exe", "/cardroom.db"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Get(base + QLatin1String(path)).Status, 404);
    }
}

TEST(WebPages, PagesAreServedAndEchoesEscaped)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.Server().ListeningPorts().Http);
    for (const char *path : {"/welcome", "/Rules", "/Tip", "/WhatsNew", "/WhyChoose",
                             "/support_commonquestions", "/forum", "/networkstatus.html"}) {
        SCOPED_TRACE(path);
        const HttpResult r = Get(base + QLatin1String(path));
        EXPECT_EQ(r.Status, 200);
        EXPECT_TRUE(r.Body.startsWith("<!DOCTYPE html>"));
    }
    // The username carries a URL-encoded script tag. The page must echo it HTML-escaped and never
    // raw, while the plain officeName still appears as "Office: MAIN".
    const HttpResult cashier = Get(
        base + QStringLiteral(
                   "/gamecashier/CashierHome?officeName=MAIN&username=%3Cscript%3Ealert(1)%3C/script%3E"));
    EXPECT_EQ(cashier.Status, 200);
    EXPECT_FALSE(cashier.Body.contains("<script>"));
    EXPECT_TRUE(cashier.Body.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_TRUE(cashier.Body.contains("Office: MAIN"));
}

} // namespace
