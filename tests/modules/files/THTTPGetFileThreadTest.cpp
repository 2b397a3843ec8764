/*
 * Runs THTTPGetFileThread against a local HTTP server and records the status and received count of
 * each report it makes. Download creates a worker, sets the expected hash and spins the event loop
 * until the worker has deleted itself, which the QPointer shows. The tests check the
 * piece-by-piece reports of a good download and that redirects are followed. They also check that
 * each failure ends in dsFailed with no target file and, where given, a matching log line, and
 * that Stop cuts off the final report.
 */
#include "TestHttpServer.h"

#include "core/TDataList.h"
#include "core/TLogger.h"
#include "files/THTTPGetFileThread.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using crtest::Pattern;
using crtest::RunUntil;
using crtest::TestHttpServer;

struct Seen {
    TDownloadStatus Status;
    int Received;
};

// The logger writes to DAZ.log in the temporary folder, where failure lines are looked for.
class DownloadWorker : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        TDataList settings;
        Logger.Open(FDir.path(), settings);
    }
    void TearDown() override { Logger.Close(); }

    QString Target() const { return FDir.filePath(QStringLiteral("target.bin")); }

    // Starts a worker and runs the loop until it is gone; returns every report it made.
    std::vector<Seen> Download(const QString &Url, int ExpectedSize, const QString &Sha256 = {},
                               std::function<void(THTTPGetFileThread &)> Extra = {})
    {
        std::vector<Seen> seen;
        // The worker is created on the heap and not deleted here; the test waits for it to go away
        // by itself.
        auto *worker = new THTTPGetFileThread(
            7,
            [&seen, Extra](THTTPGetFileThread &W) {
                seen.push_back({W.Status(), W.Received()});
                if (Extra)
                    Extra(W);
            },
            ExpectedSize, 3, 2, QStringLiteral("bin"), Target(), QStringLiteral("target.bin"), Url, 5, 9);
        // The hash is set after construction and the wrong-hash case still fails on it, so the
        // transfer cannot start before the loop runs.
        worker->SetExpectedSha256(Sha256);
        QPointer<THTTPGetFileThread> alive(worker);
        // seen is captured by reference, so returning only once the worker is gone keeps the hook
        // from writing to a dead vector.
        EXPECT_TRUE(RunUntil([&] { return alive.isNull(); }));
        return seen;
    }

    QString MainLog()
    {
        // Flushing first puts buffered lines on disk before the file is read.
        Logger.Flush();
        QFile log(FDir.filePath(QStringLiteral("DAZ.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QTemporaryDir FDir;
    TestHttpServer FServer;
};

TEST_F(DownloadWorker, ReportsEveryWholePieceThenDoneAndWritesTheFile)
{
    const QByteArray body = Pattern(10000);
    FServer.Serve("/f.bin", {body});
    // A leftover of an earlier attempt is replaced by the new download.
    QFile leftover(Target());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("old");
    leftover.close();

    const auto seen =
        Download(FServer.Url("/f.bin"), 10000,
                 QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()));
    // 10000 bytes give reports at 0, 4096 and 8192; the last 1808 bytes give no receiving report,
    // only dsDone with the full count.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].Status, dsStarted);
    EXPECT_EQ(seen[0].Received, 0);
    EXPECT_EQ(seen[1].Status, dsReceiving);
    EXPECT_EQ(seen[1].Received, 4096);
    EXPECT_EQ(seen[2].Status, dsReceiving);
    EXPECT_EQ(seen[2].Received, 8192);
    EXPECT_EQ(seen[3].Status, dsDone);
    EXPECT_EQ(seen[3].Received, 10000);

    QFile file(Target());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
}

TEST_F(DownloadWorker, FollowsRedirects)
{
    // This route answers 302 with /new as the target and no body.
    FServer.Serve("/old", {QByteArray(), 302, -1, "/new"});
    FServer.Serve("/new", {Pattern(100)});
    const auto seen = Download(FServer.Url("/old"), 100);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().Status, dsDone);
    // /new is hit once, showing the redirect was followed.
    EXPECT_EQ(FServer.Hits("/new"), 1);
}

// One failing download: the route to serve, the listed size, where the URL comes from, the
// expected hash and log line, and the first report.
struct FailCase {
    const char *Label;
    TestHttpServer::Route Route;
    int ExpectedSize;
    const char *Path;      // nullptr: the URL is taken from Url
    const char *Url;       // used when Path is null
    const char *Sha256;    // expected hash, or empty
    const char *LogPrefix; // the failure line the log must hold, or empty for none
    bool Started;          // whether dsStarted is reported first
};

TEST_F(DownloadWorker, EveryFailureEndsInFailedWithoutAFile)
{
    const QByteArray body = Pattern(8192);
    const std::string wrongHash(64, 'a');
    // Listening on port 0 picks a free port, and closing it again leaves a local address with
    // nothing listening.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/f.bin";
    closed.close();

    // The last two cases fail before starting, so dsFailed is their first report; an empty
    // LogPrefix only means the log is not checked.
    const FailCase cases[] = {
        {"one byte fewer", {body.left(8191)}, 8192, "/short", nullptr, "", "", true},
        {"more bytes than listed", {body + "xyz"}, 8192, "/long", nullptr, "", "", true},
        {"closed mid-download",
         {body, 200, 5000, {}},
         8192,
         "/cut",
         nullptr,
         "",
         "InternetReadFile failed",
         true},
        {"not found", {"missing", 404, -1, {}}, 7, "/gone", nullptr, "", "InternetOpenURL failed", true},
        {"wrong content hash", {body}, 8192, "/hash", nullptr, wrongHash.c_str(), "SHA-256 mismatch", true},
        {"unreachable host", {}, 8192, nullptr, unreachable.c_str(), "", "InternetOpenURL failed", true},
        {"local file address", {}, 8192, nullptr, "file:///etc/hostname", "", "InternetOpenURL failed", true},
        {"expected size 0", {body}, 0, "/zero", nullptr, "", "", false},
        {"empty URL", {}, 8192, nullptr, "", "", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        // The target is removed before each case so the existence check covers only this case.
        QFile::remove(Target());
        QString url = QString::fromUtf8(c.Url ? c.Url : "");
        if (c.Path) {
            FServer.Serve(c.Path, c.Route);
            url = FServer.Url(c.Path);
        }
        const auto seen = Download(url, c.ExpectedSize, QString::fromLatin1(c.Sha256));
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front().Status, c.Started ? dsStarted : dsFailed);
        EXPECT_EQ(seen.back().Status, dsFailed);
        EXPECT_FALSE(QFile::exists(Target()));
        if (*c.LogPrefix) {
            // The expected line names the failing step, then the URL, the quoted target path and
            // the listed size.
            const QString line = QString::fromUtf8(c.LogPrefix) + QStringLiteral(", URL=") + url +
                                 QStringLiteral(", FFilePath=\"") + Target() +
                                 QStringLiteral("\", URLFileSize=") + QString::number(c.ExpectedSize);
            EXPECT_TRUE(MainLog().contains(line)) << line.toStdString();
        }
    }
    // Nothing touched the network for the zero-size download.
    EXPECT_EQ(FServer.Hits("/zero"), 0);
}

TEST_F(DownloadWorker, StopSuppressesTheFinalReport)
{
    FServer.Serve("/f.bin", {Pattern(20000)});
    // The hook stops the worker at its first receiving report, with most of the 20000 bytes still
    // to come.
    const auto seen = Download(FServer.Url("/f.bin"), 20000, {}, [](THTTPGetFileThread &W) {
        if (W.Status() == dsReceiving)
            W.Stop();
    });
    // After Stop no final report is made and the partial file is gone.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Status, dsStarted);
    EXPECT_EQ(seen[1].Status, dsReceiving);
    EXPECT_FALSE(QFile::exists(Target()));
}

} // namespace
