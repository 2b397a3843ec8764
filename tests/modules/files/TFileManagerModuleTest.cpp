/*
 * Drives TFileManagerModule against a local HTTP server in a fresh application folder. Create
 * installs request functions that only record which request went out and return FSendWorks. A test
 * then builds a filemanager reply with Reply, hands it to RunCommand and spins the event loop
 * until the job is gone. Each job reports its status and percent through a hook, which Recorder
 * collects into a list. The tests also read back the cache and download folders, the saved
 * catalogs and the server's hit counts.
 */
#include "TestHttpServer.h"

#include "core/TDataList.h"
#include "files/TFileManagerModule.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using crtest::Pattern;
using crtest::RunUntil;
using crtest::TestHttpServer;

// Mirrors the attributes of one file entry in a list reply; Sha256 is the lower-case hex digest of
// the body.
struct Listed {
    int FileID;
    QString Name;
    int Size;
    int Version;
    QString Location;
    QString Sha256;
};

QString Sha(const QByteArray &Bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}

// HTML escaping also escapes double quotes, so a name or URL cannot end its attribute early.
QByteArray Escaped(const QString &Text)
{
    return Text.toHtmlEscaped().toUtf8();
}

// The routed "filemanager" object of a file-list reply.
std::unique_ptr<pugi::xml_document> Reply(const char *Command, const std::vector<Listed> &Files,
                                          const char *Extra = "", int Result = 0)
{
    // Extra is pasted in unescaped, so it must already be valid attribute text such as
    // processid="77".
    QByteArray xml = QByteArray("<object name=\"filemanager\"><") + Command + " result=\"" +
                     QByteArray::number(Result) + "\" " + Extra + ">";
    for (const auto &f : Files) {
        // Every entry gets the same file type and content type IDs, which is why a saved catalog
        // entry shows contenttypeid 6.
        xml += "<file fileid=\"" + QByteArray::number(f.FileID) + "\" name=\"" + Escaped(f.Name) +
               "\" size=\"" + QByteArray::number(f.Size) + "\" version=\"" + QByteArray::number(f.Version) +
               "\" location=\"" + Escaped(f.Location) +
               "\" filetype=\"js\" filetypeid=\"4\" contenttypeid=\"6\" sha256=\"" + f.Sha256.toLatin1() +
               "\"/>";
    }
    xml += QByteArray("</") + Command + "></object>";
    auto doc = std::make_unique<pugi::xml_document>();
    // A reply that does not parse fails the calling test but is still returned.
    EXPECT_TRUE(doc->load_buffer(xml.constData(), size_t(xml.size())));
    return doc;
}

// Equality and the stream operator let gtest compare report lists and print them on failure.
struct Report {
    TJobStatus Status;
    int Percent;
    bool operator==(const Report &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Report &R)
{
    return out << "{status " << R.Status << ", " << R.Percent << "%}";
}

class FileManager : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FAppPath = FDir.path() + QLatin1Char('/');
    }

    // The request functions read FSendWorks each time they are called, so its value at request
    // time is what counts.
    void Create()
    {
        FManager = std::make_unique<TFileManagerModule>(FAppPath);
        // The three functions, for the system list, a process list and a player logo, each append
        // a label to FSent so tests can see which request went out.
        FManager->SetRequests({[this] {
                                   FSent.push_back("system");
                                   return FSendWorks;
                               },
                               [this](int ID) {
                                   FSent.push_back("process " + std::to_string(ID));
                                   return FSendWorks;
                               },
                               [this](int ID) {
                                   FSent.push_back("logo " + std::to_string(ID));
                                   return FSendWorks;
                               }});
    }

    // The hook holds the vector by reference, so the vector must outlive every job that uses the
    // hook.
    TFileManagerModule::ReportHook Recorder(std::vector<Report> &Into)
    {
        return [&Into](TDownloadSession &Job) { Into.push_back({Job.Status(), Job.Percent()}); };
    }

    // Delivers a reply and runs the loop until the job has finished.
    void Deliver(const char *Command, const std::vector<Listed> &Files, int JobID, const char *Extra = "",
                 int Result = 0)
    {
        // The document is kept until RunCommand returns, since the node passed in belongs to it.
        const auto doc = Reply(Command, Files, Extra, Result);
        FManager->RunCommand(doc->child("object"));
        // A job that never finishes makes RunUntil return false and fails this expectation.
        EXPECT_TRUE(RunUntil([&] { return FManager->FindJob(JobID) == nullptr; }));
    }

    // The returned entry carries the true size, URL and hash of the served body, so it is a valid
    // listing until a test spoils it.
    Listed Serve(int FileID, const QString &Name, const QByteArray &Body, int Version = 1)
    {
        const QByteArray path = "/files/" + Name.toUtf8();
        FServer.Serve(path, {Body});
        return {FileID, Name, int(Body.size()), Version, FServer.Url(path), Sha(Body)};
    }

    // A missing cache file gives an empty array.
    QByteArray Cached(const QString &Name) const
    {
        QFile file(FManager->CacheFolder() + Name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList CacheEntries() const
    {
        return QDir(FManager->CacheFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    QTemporaryDir FDir;
    QString FAppPath;
    TestHttpServer FServer;
    std::unique_ptr<TFileManagerModule> FManager;
    std::vector<std::string> FSent;
    bool FSendWorks = true;
};

TEST_F(FileManager, NewFileIsDownloadedOnceAndCachedForTheNextList)
{
    Create();
    const QByteArray body = Pattern(8192);
    const Listed file = Serve(11, QStringLiteral("table.js"), body, 3);

    std::vector<Report> seen;
    // A job ID above zero means the request was sent, and FSent shows that only the system request
    // went out.
    const int job = FManager->RequestSystemFiles(Recorder(seen), nullptr);
    ASSERT_GT(job, 0);
    EXPECT_EQ(FSent, std::vector<std::string>{"system"});
    Deliver("fmgetsystemfiles", {file}, job);

    // The one 50 percent report comes after the first 4096 of 8192 bytes; the finished file ends
    // up in the cache, not the download folder.
    const std::vector<Report> expected = {
        {jsRequested, 0}, {jsRequested, 0}, {jsRequested, 0}, {jsDownloading, 50}, {jsDone, 100}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Cached("table.js"), body);
    EXPECT_FALSE(QFile::exists(FManager->DownloadFolder() + "table.js"));
    EXPECT_EQ(FManager->JobCount(), 0);

    // The catalog is saved to disk with the entry under file ID 11 and the listed name, size,
    // version and content type.
    TDataList saved;
    ASSERT_TRUE(saved.LoadFromFile(FManager->CatalogFileName()));
    const TDataList *entry = saved.FindChild(11);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetString("name"), "table.js");
    EXPECT_EQ(entry->GetInteger("size"), 8192);
    EXPECT_EQ(entry->GetInteger("version"), 3);
    EXPECT_EQ(entry->GetInteger("contenttypeid"), 6);

    // Listed again with the same version and size: done in the first pass, no download.
    seen.clear();
    // Same version and size as the catalog entry means no request to the server, so the hit count
    // stays at one.
    const int again = FManager->RequestProcessFiles(77, Recorder(seen), nullptr);
    Deliver("fmgetprocessfiles", {file}, again, "processid=\"77\"");
    EXPECT_EQ(seen, (std::vector<Report>{{jsRequested, 0}, {jsDone, 100}}));
    EXPECT_EQ(FServer.Hits("/files/table.js"), 1);
}

TEST_F(FileManager, FilesOfAJobComeOneAtATimeAndCachedOnesCount)
{
    // a.js is cached first, so the next job lists one cached file and two new ones.
    Create();
    const Listed first = Serve(1, QStringLiteral("a.js"), Pattern(3000));
    int job = FManager->RequestSystemFiles({}, nullptr);
    Deliver("fmgetsystemfiles", {first}, job);
    ASSERT_EQ(Cached("a.js").size(), 3000);

    const Listed second = Serve(2, QStringLiteral("b.js"), Pattern(1000));
    const Listed third = Serve(3, QStringLiteral("c.js"), Pattern(1000));
    std::vector<Report> seen;
    int downloadsAtOnce = 0;
    // The hook counts the files in fsDownloading at each report; the highest count must stay at
    // one.
    job = FManager->RequestProcessFiles(
        5,
        [&](TDownloadSession &Job) {
            seen.push_back({Job.Status(), Job.Percent()});
            int running = 0;
            for (int i = 0; i < Job.Files().ChildCount(); ++i)
                running += TDownloadSession::FileState(*Job.Files().GetChild(i)) == fsDownloading;
            downloadsAtOnce = std::max(downloadsAtOnce, running);
        },
        nullptr);
    Deliver("fmgetprocessfiles", {first, second, third}, job, "processid=\"5\"");

    EXPECT_EQ(downloadsAtOnce, 1);
    ASSERT_GE(seen.size(), 3u);
    // The cached file counts from the first pass on: 3000 of 5000 bytes.
    EXPECT_EQ(seen[1], (Report{jsDownloading, 60}));
    EXPECT_EQ(seen.back(), (Report{jsDone, 100}));
    // a.js is not fetched again, and c.js, last in the list, is still downloaded.
    EXPECT_EQ(FServer.Hits("/files/a.js"), 1);
    EXPECT_EQ(Cached("c.js").size(), 1000);
}

// One way to spoil a listing or the server route; Result goes into the result attribute of the
// reply.
struct BadList {
    const char *Label;
    std::function<void(Listed &, TestHttpServer &)> Spoil;
    int Result;
    bool Downloads; // whether the server is asked at all
};

TEST_F(FileManager, EveryBadListOrDownloadFailsTheJobAndCachesNothing)
{
    const QByteArray body = Pattern(8192);
    // serve swaps the route of /files/x.js, for example for one that closes after 3000 of the 8192
    // bytes.
    auto serve = [](TestHttpServer::Route R) {
        return [R](Listed &L, TestHttpServer &S) { S.Serve("/files/x.js", R); };
    };
    auto rename = [](const char *Name) {
        return [Name](Listed &L, TestHttpServer &) { L.Name = QString::fromUtf8(Name); };
    };
    // The first nine cases must fail before any download, so the server sees no request; the last
    // four fail after fetching, on the hash or the byte count.
    const BadList cases[] = {
        {"size 0", [](Listed &L, TestHttpServer &) { L.Size = 0; }, 0, false},
        {"parent folder", rename("../evil.js"), 0, false},
        {"sub folder", rename("sub/evil.js"), 0, false},
        {"backslash parent", rename("..\\evil.js"), 0, false},
        {"absolute path", rename("/tmp/evil.js"), 0, false},
        {"drive", rename("C:evil.js"), 0, false},
        {"the catalog's own name", rename("filelist.xml"), 0, false},
        {"no content hash", [](Listed &L, TestHttpServer &) { L.Sha256.clear(); }, 0, false},
        {"result not 0", [](Listed &, TestHttpServer &) {}, 12, false},
        {"wrong content hash", [](Listed &L, TestHttpServer &) { L.Sha256 = QString(64, 'b'); }, 0, true},
        {"server closes mid-download", serve({body, 200, 3000}), 0, true},
        {"fewer bytes than listed", serve({body.left(8000)}), 0, true},
        {"more bytes than listed", serve({body + body}), 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        // Each case starts from an empty application folder and its own server, so no cached file
        // or hit count carries over.
        QDir(FAppPath).removeRecursively();
        QDir().mkpath(FAppPath);
        TestHttpServer server;
        server.Serve("/files/x.js", {body});
        Listed file{21, QStringLiteral("x.js"), 8192, 1, server.Url("/files/x.js"), Sha(body)};
        c.Spoil(file, server);
        Create();

        std::vector<Report> seen;
        const int job = FManager->RequestSystemFiles(Recorder(seen), nullptr);
        Deliver("fmgetsystemfiles", {file}, job, "", c.Result);

        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), (Report{jsFailed, 0}));
        EXPECT_EQ(FManager->JobCount(), 0);
        EXPECT_EQ(server.TotalHits(), c.Downloads ? 1 : 0);
        // A failed job leaves the catalog empty and the cache folder holding only the two catalog
        // files.
        EXPECT_EQ(FManager->Catalog().ChildCount(), 0);
        EXPECT_EQ(CacheEntries(), (QStringList{"filelist.xml", "logolist.xml"}));
        EXPECT_TRUE(QDir(FManager->DownloadFolder()).isEmpty());
        // The application folder itself must hold no file; ../evil.js taken relative to the Files
        // cache folder, for example, would land there.
        EXPECT_EQ(QDir(FAppPath).entryList(QDir::Files), QStringList{});
        // The module is destroyed before the next case removes the folder it works in.
        FManager.reset();
    }
}

TEST_F(FileManager, StartUpKeepsOnlyIntactCatalogEntries)
{
    // The cache folder is Files under the application folder, and its catalog is read when the
    // module is created.
    const QString cache = FAppPath + "Files/";
    QDir().mkpath(cache);
    ASSERT_TRUE(QFile::copy(CR_TEST_DATA_DIR "/files/filelist_startup.xml", cache + "filelist.xml"));
    // Each file on disk holds the five bytes hello, matching the size the good entry lists.
    for (const QString &name :
         {QString("good.js"), QString("resized.js"), QString("versionless.js"), QString("../outside.js")}) {
        QFile file(cache + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello");
    }
    Create();
    // Of the catalog entries, only ID 1 survives the start-up check.
    ASSERT_EQ(FManager->Catalog().ChildCount(), 1);
    EXPECT_EQ(FManager->Catalog().GetChild(0)->ID(), 1);

    // The entry dropped for its size is downloaded again when listed; the intact one is not.
    const Listed good{1, "good.js", 5, 2, FServer.Url("/files/good.js"), Sha("hello")};
    const Listed resized = Serve(2, QStringLiteral("resized.js"), "fresh content");
    std::vector<Report> seen;
    const int job = FManager->RequestSystemFiles(Recorder(seen), nullptr);
    Deliver("fmgetsystemfiles", {good, resized}, job);
    EXPECT_EQ(seen.back(), (Report{jsDone, 100}));
    EXPECT_EQ(FServer.Hits("/files/good.js"), 0);
    EXPECT_EQ(FServer.Hits("/files/resized.js"), 1);
    EXPECT_EQ(Cached("resized.js"), "fresh content");
}

TEST_F(FileManager, PlayerLogoIsCachedUnderTheUserAndNotFetchedTwice)
{
    Create();
    // The logo entry carries file ID 0, since the logo is keyed by user.
    const Listed logo = Serve(0, QStringLiteral("avatar_42.jpg"), Pattern(700), 3);
    std::vector<Report> seen;
    const int job = FManager->RequestPlayerLogo(42, 3, Recorder(seen), nullptr);
    ASSERT_GT(job, 0);
    // The logo request is sent at once but reports nothing until the reply arrives.
    EXPECT_TRUE(seen.empty()) << "no report at request time";
    EXPECT_EQ(FSent, std::vector<std::string>{"logo 42"});
    const auto doc = Reply("fmgetplayerlogo", {logo});
    // The userid attribute goes on the file element, which sits below the command element under
    // object.
    doc->child("object").first_child().first_child().append_attribute("userid").set_value(42);
    FManager->RunCommand(doc->child("object"));
    ASSERT_TRUE(RunUntil([&] { return FManager->FindJob(job) == nullptr; }));
    EXPECT_EQ(seen.back(), (Report{jsDone, 100}));
    ASSERT_NE(FManager->LogoCatalog().FindChild(42), nullptr);
    EXPECT_EQ(FManager->LogoCatalog().FindChild(42)->GetString("name"), "avatar_42.jpg");
    // PlayerLogoPath gives the cached file for a known user and empty text for any other.
    EXPECT_EQ(FManager->PlayerLogoPath(42), FManager->CacheFolder() + "avatar_42.jpg");
    EXPECT_EQ(FManager->PlayerLogoPath(43), "");

    FSent.clear();
    // A request for the cached version or an older one returns -1 and sends nothing; only a newer
    // version is requested again.
    EXPECT_EQ(FManager->RequestPlayerLogo(42, 3, Recorder(seen), nullptr), -1);
    EXPECT_EQ(FManager->RequestPlayerLogo(42, 2, Recorder(seen), nullptr), -1);
    EXPECT_TRUE(FSent.empty());
    EXPECT_GT(FManager->RequestPlayerLogo(42, 4, Recorder(seen), nullptr), 0);
    EXPECT_EQ(FSent, std::vector<std::string>{"logo 42"});
}

// User identifiers and file identifiers overlap: user 1's logo and file 1 are both kept, and
// a table whose identifier is a user's never takes that user's logo list.
TEST_F(FileManager, PlayerLogosAndFilesWithTheSameIdentifierStayApart)
{
    Create();
    const Listed file = Serve(1, QStringLiteral("lobby.js"), "lobby code", 5);
    std::vector<Report> seen;
    Deliver("fmgetsystemfiles", {file}, FManager->RequestSystemFiles(Recorder(seen), nullptr));
    ASSERT_EQ(seen.back(), (Report{jsDone, 100}));

    // Process 1's job is left waiting, and the logo reply for user 1 must not complete it.
    const int table = FManager->RequestProcessFiles(1, Recorder(seen), nullptr);
    const Listed logo = Serve(0, QStringLiteral("playerlogo1.jpg"), Pattern(300), 2);
    const int job = FManager->RequestPlayerLogo(1, 2, Recorder(seen), nullptr);
    ASSERT_GT(job, 0) << "file 1's version must not count as user 1's logo";
    const auto doc = Reply("fmgetplayerlogo", {logo});
    doc->child("object").first_child().first_child().append_attribute("userid").set_value(1);
    FManager->RunCommand(doc->child("object"));
    ASSERT_TRUE(RunUntil([&] { return FManager->FindJob(job) == nullptr; }));
    EXPECT_NE(FManager->FindJob(table), nullptr) << "the table's job waits for its own list";

    // The file entry keeps its own name and version after the logo for the same number arrives.
    ASSERT_NE(FManager->Catalog().FindChild(1), nullptr);
    EXPECT_EQ(FManager->Catalog().FindChild(1)->GetString("name"), "lobby.js");
    EXPECT_EQ(FManager->Catalog().FindChild(1)->GetInteger("version"), 5);
    EXPECT_EQ(FManager->PlayerLogoPath(1), FManager->CacheFolder() + "playerlogo1.jpg");

    // Both survive a restart, and a logo kept in the file catalog by an earlier version moves
    // to the logo catalog.
    FManager.reset();
    // Removing logolist.xml and adding entry 7 to filelist.xml leaves a logo recorded only in the
    // file catalog.
    QFile::remove(FAppPath + "Files/logolist.xml");
    {
        TDataList files;
        ASSERT_TRUE(files.LoadFromFile(FAppPath + "Files/filelist.xml"));
        TDataList *old = files.GetOrAddChild(7);
        old->SetString("name", "playerlogo7.jpg");
        old->SetInteger("size", 3);
        old->SetInteger("version", 4);
        ASSERT_TRUE(files.SaveToFile(FAppPath + "Files/filelist.xml", "filelist"));
        QFile picture(FAppPath + "Files/playerlogo7.jpg");
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write("jpg");
    }
    Create();
    // After the restart the file catalog holds only entry 1 again, since entry 7 moved to the logo
    // catalog with its version 4.
    EXPECT_EQ(FManager->Catalog().ChildCount(), 1);
    EXPECT_EQ(FManager->PlayerLogoPath(7), FManager->CacheFolder() + "playerlogo7.jpg");
    // Version 4 is already cached for user 7, so no request is made.
    EXPECT_EQ(FManager->RequestPlayerLogo(7, 4, Recorder(seen), nullptr), -1);
}

TEST_F(FileManager, SystemListCollectsLogoNames)
{
    Create();
    // These entries have no URL or hash and no job waits for them, yet the list is still scanned
    // for logo names.
    const auto doc = Reply("fmgetsystemfiles", {{1, "Logo1.jpg", 1, 1, "", ""},
                                                {2, "LOGOBIG.swf", 1, 1, "", ""},
                                                {3, "mylogo.jpg", 1, 1, "", ""},
                                                {4, "lobby.js", 1, 1, "", ""}});
    FManager->RunCommand(doc->child("object"));
    // Only names beginning with logo in any case are taken, in list order; mylogo.jpg and lobby.js
    // are not.
    EXPECT_EQ(FManager->LogoNames(), (QStringList{"Logo1.jpg", "LOGOBIG.swf"}));

    pugi::xml_document out;
    FManager->AddLogoNames(out.append_child("logos"));
    std::ostringstream text;
    out.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    // AddLogoNames writes one logo element with a filename attribute for each collected name.
    EXPECT_EQ(text.str(), "<logos><logo filename=\"Logo1.jpg\"/><logo filename=\"LOGOBIG.swf\"/></logos>");
}

TEST_F(FileManager, UnsentRequestFailsAtOnce)
{
    // Every request function now returns false, as if the message could not be sent.
    FSendWorks = false;
    Create();
    std::vector<Report> seen;
    // An unsent process request returns -1 and reports failure once, while an unsent logo request
    // returns -1 with no report; neither leaves a job.
    EXPECT_EQ(FManager->RequestProcessFiles(9, Recorder(seen), nullptr), -1);
    EXPECT_EQ(seen, (std::vector<Report>{{jsFailed, 0}}));
    seen.clear();
    EXPECT_EQ(FManager->RequestPlayerLogo(8, 1, Recorder(seen), nullptr), -1);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(FManager->JobCount(), 0);
}

} // namespace
