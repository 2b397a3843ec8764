// A table against the demo card room: the client's modules and the real table window run
// in this process against a cardroomd built with its demo data on loopback ports. A
// table opened from the lobby downloads its view, loads it in the web view, starts on the
// server's snapshot and shows; when the connection drops the table shows it, and after
// the reconnection it runs again on the server's fresh snapshot.
#include "E2EProcess.h"

#include "app/AppBuilder.h"
#include "app/CardRoomServer.h"
#include "config/ServerConfig.h"

#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "files/TFileManagerModule.h"
#include "lobby/TLobbyModule.h"
#include "lobby/forms/TThemeEngineModule.h"
#include "net/TParserModule.h"
#include "net/TTCPSocketModule.h"
#include "tables/TProcessModule.h"
#include "tables/forms/TProcessForm.h"
#include "tables/forms/TableWindowFactory.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using cr::test::WaitFor;

void Screenshot(QWidget *Window, const QString &Name)
{
    const QString folder = qEnvironmentVariable("CR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    Window->grab().save(QDir(folder).filePath(QStringLiteral("table-client-%1.png").arg(Name)));
}

class TableE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverDir.isValid());
        ASSERT_TRUE(clientDir.isValid());
        cr::ServerConfig config;
        config.DataDir = serverDir.path();
        config.PlainPort = 0;
        config.BlowfishPort = -1;
        config.TlsPort = -1;
        config.HttpPort = 0;
        config.Demo = true;
        config.PasswordIterations = 1000;
        config.SystemFilesDir = QStringLiteral(CR_SOURCE_DIR "/server/data/system");
        config.TableViewsDir = QStringLiteral(CR_SOURCE_DIR "/tableviews/holdem");
        server = std::make_unique<cr::CardRoomServer>(config);
        QString error;
        ASSERT_TRUE(server->Start(&error)) << error.toStdString();

        const QString settingsFile = clientDir.filePath(QStringLiteral("Settings.ini"));
        {
            QSettings ini(settingsFile, QSettings::IniFormat);
            ini.setValue(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
            ini.setValue(QStringLiteral("port"), server->ListeningPorts().Plain);
            ini.setValue(QStringLiteral("ssl"), 0);
            ini.setValue(QStringLiteral("HideWelcomeMessage"), QStringLiteral("1"));
        }
        cr::AppOptions::SetDataDir(clientDir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(settingsFile);

        app.Create(SessionModule);
        SessionModule->QuitApplication = [] {};
        app.Open([] { Logger.Open(cr::AppOptions::DataDir(), SessionModule->Settings()); },
                 [] { Logger.Close(); });
        app.Create(TCPSocketModule);
        app.Create(ParserModule);
        app.Create(FileManagerModule);
        app.Create(ThemeEngineModule);
        app.Create(LobbyModule);
        SessionModule->AttachProtocol();
        app.Create(ProcessModule);
        cr::TableWindowFactory::Install(*ProcessModule);
        SessionModule->StartApplication();
    }

    void TearDown() override
    {
        app.DestroyAll();
        server.reset();
        cr::AppOptions::Reset();
    }

    QTemporaryDir serverDir;
    QTemporaryDir clientDir;
    std::unique_ptr<cr::CardRoomServer> server;
    cr::AppBuilder app;
};

TEST_F(TableE2E, OpensFromTheLobbyRunsAndResumesAfterTheConnectionDrops)
{
    ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
    ASSERT_TRUE(WaitFor([] { return LobbyModule->Processes() && LobbyModule->Processes()->ChildCount() > 0; },
                        15000));
    const TDataList *row = LobbyModule->Processes()->GetChild(0);
    const int processID = row->ID();
    LobbyModule->GoToTable(processID);

    TGameProcess *table = ProcessModule->FindProcess(processID, 0);
    ASSERT_NE(table, nullptr) << "the lobby's double click opens the table";
    EXPECT_EQ(table->FProcessName, row->Name());
    auto *form = dynamic_cast<TProcessForm *>(table->FForm.get());
    ASSERT_NE(form, nullptr);

    // Files, view, check-enter, snapshot: the table runs and its window shows.
    ASSERT_TRUE(WaitFor([&] { return table->FState == psRunning && form->isVisible(); }, 60000))
        << "state " << int(table->FState);
    ASSERT_TRUE(WaitFor([&] { return !table->FBusy && table->FQueue.empty(); }, 10000));
    // Let the robots play a little, so the picture shows a hand under way.
    WaitFor([] { return false; }, 4000);
    Screenshot(form, QStringLiteral("running"));

    // The connection drops: the table is told and waits.
    TCPSocketModule->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return table->FState == psDisconnected; }, 10000));
    Screenshot(form, QStringLiteral("disconnected"));

    // The client reconnects and synchronises; the view asks for a fresh snapshot and the
    // table runs on.
    ASSERT_TRUE(WaitFor([&] { return SessionModule->State() == ssWorking; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return table->FState == psRunning; }, 30000)) << "state " << int(table->FState);
    EXPECT_EQ(ProcessModule->FindProcess(processID, 0), table);

    // Closing the window asks the view, which ends the table.
    form->close();
    ASSERT_TRUE(WaitFor([&] { return ProcessModule->FindProcess(processID, 0) == nullptr; }, 15000));
}

} // namespace
