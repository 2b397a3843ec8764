#pragma once

// Shared setup of the table end-to-end tests: a cardroomd with its demo data on loopback
// ports in this process, and the client's modules with the real table window against it.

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

#include <QSettings>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace cr::test {

class TableE2EFixture : public ::testing::Test {
protected:
    // Lets a test change the server's settings before it starts.
    virtual void ConfigureServer(cr::ServerConfig &) {}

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
        config.LiveTablesPerBand = 0; // tables rest until the test's player comes
        config.SystemFilesDir = QStringLiteral(CR_SOURCE_DIR "/server/data/system");
        config.TableViewsDir = QStringLiteral(CR_SOURCE_DIR "/tableviews/holdem");
        ConfigureServer(config);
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
        if (HasFailure() && qEnvironmentVariableIsSet("CR_KEEP_FAILED")) {
            serverDir.setAutoRemove(false);
            clientDir.setAutoRemove(false);
            std::fprintf(stderr, "kept: server %s client %s\n", qPrintable(serverDir.path()),
                         qPrintable(clientDir.path()));
        }
        app.DestroyAll();
        server.reset();
        cr::AppOptions::Reset();
    }

    QTemporaryDir serverDir;
    QTemporaryDir clientDir;
    std::unique_ptr<cr::CardRoomServer> server;
    cr::AppBuilder app;
};

// The view's page sends Text to the client as if the player had chosen it.
inline void PlayerSends(TProcessForm &Form, const QString &Text)
{
    QString quoted = Text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    Form.ShockwaveFlash->page()->runJavaScript(
        QStringLiteral("window.fsCommand('SendMsg', '%1')").arg(quoted));
}

} // namespace cr::test
