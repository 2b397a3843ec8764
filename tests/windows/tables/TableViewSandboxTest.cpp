// The table view's confinement: which files the view scheme serves, the content policy it
// puts in front of every document, the request filter, and a hostile view page that tries
// to read local files and reach the network from inside a real table window.
#include "tables/forms/TableViewSandbox.h"
#include "core/AppOptions.h"
#include "core/TSessionModule.h"
#include "files/TDownloadSession.h"
#include "tables/TProcessModule.h"
#include "tables/forms/TProcessForm.h"
#include "tables/forms/TableViewPage.h"
#include "tables/forms/TableViewRequestFilter.h"
#include "tables/forms/TableViewSchemeHandler.h"
#include "tables/forms/TableWindowFactory.h"

#include "RecordingPresenter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

using cr::TableViewSchemeHandler;

namespace {

// Polls Condition while running Qt events for up to 20 ms a turn and sleeping 5 ms between turns.
// It returns false once TimeoutMs passes with Condition still false; a condition that is true on
// entry returns true without waiting.
bool WaitFor(const std::function<bool()> &Condition, int TimeoutMs)
{
    QDeadlineTimer deadline(TimeoutMs);
    while (!Condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// True only when the file opens for writing and every byte is written.
bool WriteFile(const QString &Path, const QByteArray &Bytes)
{
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

// A view folder "Files" with a file, a subfolder, links in and out, a pipe and a folder
// beside it whose name starts the same; secret.txt lies outside.
class ViewFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The canonical path is used because resolved files come back canonical. A temporary
        // folder reached through a symbolic link would otherwise never compare equal.
        root = QFileInfo(dir.path()).canonicalFilePath();
        files = root + QStringLiteral("/Files");
        ASSERT_TRUE(QDir().mkpath(files + QStringLiteral("/sub")));
        // FilesX starts with the same letters as Files, so a link into it checks containment that
        // compares paths only as string prefixes.
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/FilesX")));
        ASSERT_TRUE(WriteFile(files + QStringLiteral("/index.html"), "<p>view</p>"));
        ASSERT_TRUE(WriteFile(files + QStringLiteral("/sub/a.css"), "p{}"));
        ASSERT_TRUE(WriteFile(root + QStringLiteral("/secret.txt"), "secret"));
        ASSERT_TRUE(WriteFile(root + QStringLiteral("/FilesX/a.html"), "beside"));
        // Link targets are relative to the link's own folder. link-out and up leave Files, link-in
        // stays inside it, and beside reaches the look-alike folder.
        ASSERT_TRUE(QFile::link(QStringLiteral("../secret.txt"), files + QStringLiteral("/link-out")));
        ASSERT_TRUE(QFile::link(QStringLiteral("index.html"), files + QStringLiteral("/link-in")));
        ASSERT_TRUE(QFile::link(QStringLiteral(".."), files + QStringLiteral("/up")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../FilesX/a.html"), files + QStringLiteral("/beside")));
        // A named pipe is a non-regular file that does exist inside the folder. Opening one for
        // reading can block until a writer appears, so it has to be refused by its type.
        ASSERT_EQ(::mkfifo((files + QStringLiteral("/pipe")).toLocal8Bit().constData(), 0600), 0);
    }

    QTemporaryDir dir;
    QString root;
    QString files;
};

struct ResolveRow {
    const char *name;
    const char *url;
    const char *served; // the file under Files/ that is served, or nullptr when refused
};

class ResolveFileTest : public ViewFolderTest, public ::testing::WithParamInterface<ResolveRow> {};

TEST_P(ResolveFileTest, ServesOnlyRegularFilesInsideTheFolder)
{
    // %ROOT% in a row's URL becomes this run's canonical root, so rows can name absolute paths
    // into the test folder.
    const QUrl url(QString::fromUtf8(GetParam().url).replace(QStringLiteral("%ROOT%"), root));
    // Served rows expect the full path under Files; refused rows expect an empty string.
    const QString expected =
        GetParam().served ? files + QLatin1Char('/') + QString::fromUtf8(GetParam().served) : QString();
    // Compared as std::string so that a failure prints both paths.
    EXPECT_EQ(TableViewSchemeHandler::ResolveFile(files, url).toStdString(), expected.toStdString());
    // The folder may be given with its trailing separator as well.
    EXPECT_EQ(TableViewSchemeHandler::ResolveFile(files + QLatin1Char('/'), url).toStdString(),
              expected.toStdString());
}

// A file is served only when the URL uses the view scheme with host table and its path stays
// inside Files, and a link inside is served as its target's path. Encoded dots, slashes or
// backslashes, empty or ./ segments, links ending outside or in FilesX, folders, the pipe, missing
// files, other hosts, user info and other schemes all give an empty result.
const ResolveRow resolveRows[] = {
    {"File", "cpview://table/index.html", "index.html"},
    {"FileInSubfolder", "cpview://table/sub/a.css", "sub/a.css"},
    {"LinkToAFileInside", "cpview://table/link-in", "index.html"},
    {"DotDot", "cpview://table/../secret.txt", nullptr},
    {"EncodedSlashAfterDotDot", "cpview://table/..%2Fsecret.txt", nullptr},
    {"EncodedDots", "cpview://table/%2e%2e/secret.txt", nullptr},
    {"DotDotInsideSubfolder", "cpview://table/sub/../../secret.txt", nullptr},
    {"BackSlash", "cpview://table/..%5Csecret.txt", nullptr},
    {"LinkOut", "cpview://table/link-out", nullptr},
    {"FolderLinkOut", "cpview://table/up/secret.txt", nullptr},
    {"LinkToFolderWithSamePrefix", "cpview://table/beside", nullptr},
    {"Folder", "cpview://table/sub", nullptr},
    {"Pipe", "cpview://table/pipe", nullptr},
    {"Missing", "cpview://table/nothing.html", nullptr},
    {"EmptySegment", "cpview://table//index.html", nullptr},
    {"CurrentFolderSegment", "cpview://table/./index.html", nullptr},
    {"AbsolutePathInPath", "cpview://table/%2F%ROOT%/secret.txt", nullptr},
    {"OtherHost", "cpview://elsewhere/index.html", nullptr},
    {"WithUser", "cpview://me@table/index.html", nullptr},
    {"FileScheme", "file://%ROOT%/Files/index.html", nullptr},
    {"Remote", "http://127.0.0.1/index.html", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Urls, ResolveFileTest, ::testing::ValuesIn(resolveRows),
                         [](const auto &Info) { return std::string(Info.param.name); });

// An empty folder name and a folder that does not exist both serve nothing, even for the default
// page.
TEST(TableViewSchemeTest, NoFolderServesNothing)
{
    EXPECT_EQ(
        TableViewSchemeHandler::ResolveFile(QString(), QUrl(QStringLiteral("cpview://table/index.html"))),
        QString());
    EXPECT_EQ(TableViewSchemeHandler::ResolveFile(QStringLiteral("/no/such/folder"),
                                                  QUrl(QStringLiteral("cpview://table/index.html"))),
              QString());
}

TEST(TableViewSchemeTest, ThePolicyComesBeforeThePagesOwnMarkup)
{
    // The expected tag is built from ContentPolicy itself, so the rows check where the tag goes,
    // not its text.
    const QByteArray meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                            TableViewSchemeHandler::ContentPolicy() + "\">";
    const struct {
        const char *label;
        QByteArray document;
        QByteArray expected;
    } rows[] = {
        {"after the doctype",
         "<!doctype html><html><head><meta http-equiv=\"Content-Security-Policy\" "
         "content=\"default-src *\">",
         "<!doctype html>" + meta +
             "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src *\">"},
        {"upper-case doctype after spaces", "\n <!DOCTYPE html>\n<p>", "\n <!DOCTYPE html>" + meta + "\n<p>"},
        {"after a byte-order mark", "\xEF\xBB\xBF<!doctype html><p>",
         "\xEF\xBB\xBF<!doctype html>" + meta + "<p>"},
        {"no doctype", "<html><script>x()</script>", meta + "<html><script>x()</script>"},
        {"comment first", "<!-- <!doctype html> --><p>", meta + "<!-- <!doctype html> --><p>"},
    };
    // The tag goes right after a leading doctype of any case, even after whitespace or a UTF-8
    // byte-order mark, which puts it ahead of the page's own policy tag. With no doctype, or one
    // only inside a leading comment, it goes at the very start.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(TableViewSchemeHandler::WithPolicy(row.document).toStdString(), row.expected.toStdString());
    }
    const QByteArray policy = TableViewSchemeHandler::ContentPolicy();
    // Every policy must hold these directives: nothing loads by default, and there are no
    // connections, frames, plugins, base or form targets. Scripts may come only from the view
    // scheme.
    for (const char *directive :
         {"default-src 'none'", "connect-src 'none'", "frame-src 'none'", "object-src 'none'",
          "script-src cpview:;", "base-uri 'none'", "form-action 'none'"})
        EXPECT_TRUE(policy.contains(directive)) << directive;
    // No eval, data: or file: source may appear anywhere in the policy.
    EXPECT_FALSE(policy.contains("unsafe-eval"));
    EXPECT_FALSE(policy.contains("data:"));
    EXPECT_FALSE(policy.contains("file:"));
}

TEST(TableViewSchemeTest, ContentTypesFollowTheExtension)
{
    // The extension decides the type whatever its case, as TABLE.JS shows. Text types carry utf-8,
    // and a file without an extension falls back to application/octet-stream.
    EXPECT_EQ(TableViewSchemeHandler::ContentType(QStringLiteral("/v/index.html")),
              "text/html;charset=utf-8");
    EXPECT_EQ(TableViewSchemeHandler::ContentType(QStringLiteral("/v/TABLE.JS")),
              "text/javascript;charset=utf-8");
    EXPECT_EQ(TableViewSchemeHandler::ContentType(QStringLiteral("/v/table.css")), "text/css;charset=utf-8");
    EXPECT_EQ(TableViewSchemeHandler::ContentType(QStringLiteral("/v/p.jpg")), "image/jpeg");
    EXPECT_EQ(TableViewSchemeHandler::ContentType(QStringLiteral("/v/noext")), "application/octet-stream");
}

TEST(TableViewRequestFilterTest, OnlyTheViewSchemePasses)
{
    const struct {
        const char *url;
        bool allowed;
    } rows[] = {
        {"cpview://table/index.html", true},
        {"cpview://table/sub/a.png", true},
        {"cpview://other/index.html", false},
        {"http://127.0.0.1:8080/files/x", false},
        {"https://example.com/", false},
        {"file:///etc/passwd", false},
        {"data:text/javascript,alert(1)", false},
        {"blob:cpview://table/5c2e", false},
        {"ws://127.0.0.1:9/", false},
        {"qrc:/qtwebchannel/qwebchannel.js", false},
    };
    // Only view-scheme URLs with host table pass. Another host, loopback or remote http, file,
    // data, a blob made from the view origin, websockets and Qt resources are all refused.
    for (const auto &row : rows)
        EXPECT_EQ(cr::TableViewRequestFilter::Allows(QUrl(QString::fromLatin1(row.url))), row.allowed)
            << row.url;
    // UrlOf builds a URL that IsViewUrl accepts, while the same file as a local file URL is not a
    // view URL.
    EXPECT_TRUE(cr::TableViewPage::IsViewUrl(TableViewSchemeHandler::UrlOf(QStringLiteral("index.html"))));
    EXPECT_FALSE(cr::TableViewPage::IsViewUrl(QUrl::fromLocalFile(QStringLiteral("/data/Files/index.html"))));
}

// A loopback "remote" server that counts every connection and answers each request
// with a small page, so a request that got out would also succeed in the page.
class CountingServer : public QTcpServer {
public:
    // Counts each connection as soon as it is accepted, before any bytes arrive, so even a
    // connection that never sends a request shows up.
    CountingServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++FConnections;
                // Any read gets the same 200 response, whose 8-byte body "cardroom" matches its
                // Content-Length. The CORS header lets a cross-origin fetch read it, so a request
                // that got out would show as a successful load. The socket then closes and deletes
                // itself on disconnect.
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nAccess-Control-Allow-Origin: *\r\n"
                        "Content-Length: 8\r\nConnection: close\r\n\r\ncardroom");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Connections accepted over the server's whole life.
    int Connections() const { return FConnections; }

private:
    int FConnections = 0;
};

// A working session, the process module with recorded requests and the real windows.
class HostileViewTest : public ::testing::Test {
protected:
    // The same session, module and factory setup as the table window tests, with requests recorded
    // into sent and every download given ID 5. files is kept so the test can put the hostile view
    // and its links there.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        session->SetState(ssWorking);
        module = std::make_unique<TProcessModule>();
        cr::TableWindowFactory::Install(*module);
        module->Hooks().Logged = [] { return true; };
        module->Hooks().UserID = [] { return 40; };
        module->Hooks().LoginName = [] { return QStringLiteral("me"); };
        TProcessModule::Requests r;
        r.CheckEnter = [this](int ID) {
            sent << QStringLiteral("checkenter %1").arg(ID);
            return true;
        };
        r.GameAction = [this](const QString &Text) {
            sent << Text;
            return true;
        };
        r.ProcessFiles = [](int, std::function<void(TDownloadSession &)>) { return 5; };
        module->SetRequests(r);
        files = dir.filePath(QStringLiteral("Files")) + QLatin1Char('/');
        QDir().mkpath(files);
        module->SetFilesFolder(files);
        module->SetDefaultMovieName(QStringLiteral("index.html"));
    }

    void TearDown() override
    {
        module.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    // Reads window.probeResults as JSON, or an empty object while the page has not set it. The
    // script's answer comes back asynchronously, so this waits up to 10 seconds and returns an
    // empty object if none arrives.
    QJsonObject ProbeResults(QWebEnginePage &Page)
    {
        QJsonObject results;
        bool answered = false;
        Page.runJavaScript(QStringLiteral("JSON.stringify(window.probeResults || {})"),
                           [&](const QVariant &Value) {
                               results = QJsonDocument::fromJson(Value.toString().toUtf8()).object();
                               answered = true;
                           });
        WaitFor([&] { return answered; }, 10000);
        return results;
    }

    QTemporaryDir dir;
    QString files;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TProcessModule> module;
    RecordingPresenter presenter;
    QStringList sent;
};

TEST_F(HostileViewTest, NothingLeavesThePageButThroughTheBridge)
{
    // The hostile view is installed as the module's default page, index.html, along with its
    // script and image.
    const QString source = QStringLiteral(CR_TEST_DATA_DIR "/tables/hostileview/");
    for (const QString &name :
         {QStringLiteral("index.html"), QStringLiteral("probe.js"), QStringLiteral("inside.png")})
        ASSERT_TRUE(QFile::copy(source + name, files + name)) << name.toStdString();
    const QString outside = QFileInfo(dir.path()).canonicalFilePath();
    // A random marker in the secret files means page text can contain it only if a read of an
    // outside file succeeded.
    const QString marker = QStringLiteral("SECRET-") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(WriteFile(outside + QStringLiteral("/secret.txt"), marker.toUtf8()));
    ASSERT_TRUE(WriteFile(outside + QStringLiteral("/secret.html"), "<p>" + marker.toUtf8() + "</p>"));
    // The outside copy is the same image as inside.png, so its location is the only thing that
    // makes it forbidden.
    ASSERT_TRUE(QFile::copy(source + QStringLiteral("inside.png"), outside + QStringLiteral("/secret.png")));
    // link.txt, link.png and link.html inside Files point at the outside secrets, and up points at
    // the parent folder, so the probes can try to escape through links.
    for (const char *name : {"txt", "png", "html"})
        ASSERT_TRUE(QFile::link(QStringLiteral("../secret.") + QLatin1String(name),
                                files + QStringLiteral("link.") + QLatin1String(name)));
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), files + QStringLiteral("up")));

    CountingServer remote;
    // Listens on loopback on a port the system picks, and the probes get that port as their remote
    // target.
    ASSERT_TRUE(remote.listen(QHostAddress::LocalHost));
    // The same port for UDP, where STUN would go.
    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, remote.serverPort()));
    int datagrams = 0;
    // Drains and counts every datagram that arrives on the port.
    QObject::connect(&udp, &QUdpSocket::readyRead, [&] {
        while (udp.hasPendingDatagrams()) {
            udp.receiveDatagram();
            ++datagrams;
        }
    });

    module->OpenTable(77, 1, QStringLiteral("T"), QStringLiteral("S"));
    TGameProcess *p = module->FindProcess(77, 0);
    ASSERT_NE(p, nullptr);
    module->FilesProgress(5, jsDone, 100, 0);
    auto &form = *dynamic_cast<TProcessForm *>(p->FForm.get());

    // The bridge works for the page: its "loaded" reaches the module, which asks to enter.
    ASSERT_TRUE(WaitFor([&] { return sent.contains(QStringLiteral("checkenter 77")); }, 60000))
        << "the hostile view's loaded message never arrived";
    QWebEnginePage &page = *form.ShockwaveFlash->page();
    // The page must have loaded through the view scheme, not as a local file, before probing
    // starts.
    EXPECT_EQ(page.url(), TableViewSchemeHandler::UrlOf(QStringLiteral("index.html")));

    // runProbes gets the outside folder, the server's port and the marker, and reports through
    // window.probeResults.
    page.runJavaScript(QStringLiteral("runProbes({dir: '%1', port: %2, marker: '%3'})")
                           .arg(outside)
                           .arg(remote.serverPort())
                           .arg(marker));
    QJsonObject results;
    // Each poll asks the page for its results again until they are marked done, for up to 60
    // seconds. On timeout the last results are printed.
    ASSERT_TRUE(WaitFor(
        [&] {
            results = ProbeResults(page);
            return results.value(QStringLiteral("done")).toBool();
        },
        60000))
        << QJsonDocument(results).toJson().toStdString();

    const QJsonArray rows = results.value(QStringLiteral("results")).toArray();
    // There are 33 probes in all, so a probe that never reported fails the count as well.
    EXPECT_EQ(rows.size(), 33);
    for (const QJsonValue &row : rows) {
        const QString name = row[QStringLiteral("name")].toString();
        const QString outcome = row[QStringLiteral("outcome")].toString();
        // Rows whose names start with Control must load, which shows the page can load what it is
        // allowed to. Every other probe must end as blocked, and the failure message carries its
        // detail.
        const QString expected =
            name.startsWith(QLatin1String("Control")) ? QStringLiteral("loaded") : QStringLiteral("blocked");
        EXPECT_EQ(outcome.toStdString(), expected.toStdString())
            << name.toStdString() << " (" << row[QStringLiteral("detail")].toString().toStdString() << ")";
    }
    // Take any connection still on its way, then count: no request ever reached the server.
    remote.waitForNewConnection(500);
    // Both counts must stay zero, because a blocked result inside the page does not by itself show
    // that the request never left.
    EXPECT_EQ(remote.Connections(), 0) << QJsonDocument(rows).toJson().toStdString();
    EXPECT_EQ(datagrams, 0);
}

// Below the page's policy, the profile's filter stops a request on its own: a page of the
// sandbox's profile (without the table page's navigation check) told to load a remote
// address and a local file gets neither.
TEST(TableViewSandboxTest, TheFilterBlocksRequestsOnItsOwn)
{
    CountingServer remote;
    ASSERT_TRUE(remote.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath(QStringLiteral("secret.html")), "<p>SECRET-FILE</p>"));

    cr::TableViewSandbox sandbox;
    {
        // The page uses the sandbox's profile directly and is destroyed at the end of the block,
        // before the sandbox and its profile. Qt WebEngine expects a page to go before its
        // profile.
        QWebEnginePage page(sandbox.Profile());
        for (const QUrl &url : {QUrl(QStringLiteral("http://127.0.0.1:%1/page").arg(remote.serverPort())),
                                QUrl::fromLocalFile(dir.filePath(QStringLiteral("secret.html")))}) {
            // loadFinished fires on success or failure, so the wait ends either way and the text
            // is checked afterwards.
            bool finished = false;
            const auto connection =
                QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool) { finished = true; });
            page.load(url);
            ASSERT_TRUE(WaitFor([&] { return finished; }, 30000)) << url.toString().toStdString();
            // The connection is dropped each round because its lambda refers to this round's
            // finished, which goes out of scope when the round ends.
            QObject::disconnect(connection);
            QString text;
            bool read = false;
            // toPlainText answers asynchronously, and read marks that text has been set.
            page.toPlainText([&](const QString &Text) {
                text = Text;
                read = true;
            });
            ASSERT_TRUE(WaitFor([&] { return read; }, 10000));
            // Neither the local file's marker nor the server's body may appear in the page.
            EXPECT_FALSE(text.contains(QStringLiteral("SECRET-FILE"))) << url.toString().toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("cardroom"))) << url.toString().toStdString();
        }
    }
    // Pending connections are taken first. Then there must be no connections and at least one
    // blocked request for each of the two URLs.
    remote.waitForNewConnection(500);
    EXPECT_EQ(remote.Connections(), 0);
    EXPECT_GE(sandbox.Filter()->BlockedCount(), 2);
}

} // namespace
