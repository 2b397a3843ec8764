// The client reaches a real cardroomd: handshake, system files and synchronisation in
// each transport, the file cache across runs, reconnecting after the server dies, the
// end after twenty refused connections, and the client update with its signature check.
#include "E2EProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <map>

namespace {

using cr::test::ClientProcess;
using cr::test::ServerProcess;
using cr::test::WaitFor;

const QString SyncDone = QStringLiteral("SessionModule: synchronisation complete");
const QString Unreachable = QStringLiteral("CorvalenPoker Servers are unreachable at this time");
const QString UpdateFailed = QStringLiteral("SessionModule warning: Software updating has failed.");

// Points the client at one of the server's listeners.
void Aim(ClientProcess &Client, ServerProcess &Server, const std::string &Mode)
{
    Client.SetSetting(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    Client.SetSetting(QStringLiteral("port"), QString::number(Server.Port(Mode)));
    Client.SetSetting(QStringLiteral("ssl"), Mode == "tls"        ? QStringLiteral("1")
                                             : Mode == "blowfish" ? QStringLiteral("2")
                                                                  : QStringLiteral("0"));
    if (Mode == "tls")
        Client.SetSetting(QStringLiteral("sslcafile"), Server.DataDir() + QStringLiteral("/ca.pem"));
}

// Every cached file with its modification time (the two catalogs are rewritten on each run).
std::map<QString, QDateTime> CachedFiles(const ClientProcess &Client)
{
    std::map<QString, QDateTime> files;
    const QDir cache(Client.DataDir() + QStringLiteral("/Files"));
    for (const QFileInfo &info : cache.entryInfoList(QDir::Files))
        if (info.fileName() != QLatin1String("filelist.xml") &&
            info.fileName() != QLatin1String("logolist.xml"))
            files[info.fileName()] = info.lastModified();
    return files;
}

// Asks the client to end (as a desktop session end would) and waits for it.
bool EndClient(ClientProcess &Client)
{
    Client.Process().terminate();
    return Client.WaitForExit(10000);
}

class SessionTransportE2E : public ::testing::TestWithParam<std::string> {};

TEST_P(SessionTransportE2E, SynchronisesAndKeepsTheSystemFilesForTheNextRun)
{
    ServerProcess server({QStringLiteral("--demo")});
    ASSERT_TRUE(server.Start());
    ClientProcess client;
    Aim(client, server, GetParam());
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.WaitForLog(SyncDone)) << client.Log().toStdString();
    const QString log = client.Log();
    for (int step = 1; step <= 6; ++step)
        EXPECT_TRUE(log.contains(QStringLiteral("SessionModule.SyncStep %1").arg(step))) << step;
    const auto cached = CachedFiles(client);
    EXPECT_FALSE(cached.empty());
    ASSERT_TRUE(EndClient(client));

    // The next run finds every file in the cache and fetches none of them again.
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.WaitForLog(SyncDone)) << client.Log().toStdString();
    EXPECT_EQ(CachedFiles(client), cached);
    EXPECT_TRUE(EndClient(client));
}

INSTANTIATE_TEST_SUITE_P(Transports, SessionTransportE2E, ::testing::Values("plain", "blowfish", "tls"),
                         [](const auto &Info) { return Info.param; });

TEST(SessionE2E, ReconnectsAndSynchronisesAgainAfterTheServerDies)
{
    ServerProcess first({QStringLiteral("--demo")});
    ASSERT_TRUE(first.Start());
    ClientProcess client;
    Aim(client, first, "plain");
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.WaitForLog(SyncDone)) << client.Log().toStdString();

    const int port = first.Port("plain");
    first.Stop();
    ASSERT_TRUE(client.WaitForLog(QStringLiteral("SessionModule.OnSocketDisconnected")));
    // A new server on the same port and data: the client's retries find it.
    ServerProcess second({QStringLiteral("--demo"), QStringLiteral("--data-dir"), first.DataDir(),
                          QStringLiteral("--listen-plain"), QString::number(port)});
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(WaitFor([&] { return client.Log().count(SyncDone) >= 2; }, 20000))
        << client.Log().toStdString();
    EXPECT_FALSE(client.Log().contains(Unreachable));
    EXPECT_TRUE(EndClient(client));
}

TEST(SessionE2E, TwentyRefusedConnectionsEndWithTheUnreachableWarning)
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    ClientProcess client;
    client.SetSetting(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    client.SetSetting(QStringLiteral("port"), QString::number(closedPort));
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.WaitForLog(Unreachable, 30000)) << client.Log().toStdString();
    EXPECT_EQ(client.Log().count(QStringLiteral("SessionModule.InitConnect")), 20);
    // The warning box waits for the user; a session end closes it and the client.
    EXPECT_TRUE(EndClient(client));
}

// A server that demands an update, signed with the given key.
QString UpdateConfig(const QTemporaryDir &Dir, const QString &SigningKey)
{
    const QString path = Dir.filePath(QStringLiteral("cardroomd.ini"));
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("session/minimum_build"), 999999999);
    ini.setValue(QStringLiteral("session/update_file"),
                 QStringLiteral(CR_TEST_DATA_DIR "/session/update.sh"));
    ini.setValue(QStringLiteral("session/update_signing_key"), SigningKey);
    ini.sync();
    return path;
}

TEST(SessionE2E, SignedUpdateIsDownloadedVerifiedAndStarted)
{
    QTemporaryDir configDir;
    ServerProcess server(
        {QStringLiteral("--demo"), QStringLiteral("--config"),
         UpdateConfig(configDir, QStringLiteral(CR_SOURCE_DIR "/server/keys/update-signing-demo.key.pem"))});
    ASSERT_TRUE(server.Start());
    ClientProcess client;
    Aim(client, server, "plain");
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.WaitForExit(20000)) << client.Log().toStdString();
    EXPECT_TRUE(client.Log().contains(QStringLiteral("starting the verified update")));
    // The update runs detached in the data folder and leaves its mark there.
    const QString mark = client.DataDir() + QStringLiteral("/update-ran.txt");
    EXPECT_TRUE(WaitFor([&] { return QFileInfo::exists(mark); }, 10000));
}

TEST(SessionE2E, UpdateWithAForeignSignatureStartsNothing)
{
    QTemporaryDir configDir;
    ServerProcess server(
        {QStringLiteral("--demo"), QStringLiteral("--config"),
         UpdateConfig(configDir, QStringLiteral(CR_TEST_DATA_DIR "/session/other-signing.key.pem"))});
    ASSERT_TRUE(server.Start());
    ClientProcess client;
    Aim(client, server, "plain");
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.WaitForLog(UpdateFailed)) << client.Log().toStdString();
    EXPECT_TRUE(client.Log().contains(QStringLiteral("update signature check failed")));
    EXPECT_FALSE(QFileInfo::exists(client.DataDir() + QStringLiteral("/CorvalenPoker_Update.exe")));
    EXPECT_FALSE(QFileInfo::exists(client.DataDir() + QStringLiteral("/update-ran.txt")));
    EXPECT_TRUE(EndClient(client));
}

} // namespace
