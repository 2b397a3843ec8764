#pragma once

// Shared setup of the end-to-end tests that run the client in this process: a cardroomd
// with its demo data on loopback ports in this process, and the whole client (built as the
// program builds it) against it.

#include "E2EClient.h"
#include "E2EProcess.h"

#include "app/CardRoomServer.h"
#include "config/ServerConfig.h"

#include "account/TUserModule.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "lobby/TLobbyModule.h"
#include "net/TParserModule.h"
#include "net/TTCPSocketModule.h"
#include "tables/TProcessModule.h"
#include "tables/forms/TProcessForm.h"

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
    // Lets a test change how the client is built.
    virtual void ConfigureClient(cr::ClientApplication::Options &) {}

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

        AimClient(SettingsFile(), server->ListeningPorts().Plain, server->ListeningPorts().Http);
        StartClient();
    }

    QString SettingsFile() const { return clientDir.filePath(QStringLiteral("Settings.ini")); }

    void StartClient()
    {
        cr::ClientApplication::Options options =
            ClientOptions(clientDir.path(), SettingsFile(), [this] { ++quits; });
        ConfigureClient(options);
        client = cr::BuildApplication(options);
        client->Start();
    }

    // The client ends and starts again on the same data folder and settings.
    void RestartClient()
    {
        client.reset();
        StartClient();
    }

    // Logs the first demo player in through the user module, as the login window does.
    void LogIn()
    {
        const cr::DemoAccount &account = server->DemoAccounts().front();
        UserModule->Login(QString::fromStdString(account.LoginName), QString::fromStdString(account.Password),
                          false);
        ASSERT_TRUE(WaitFor([] { return UserModule->Logged(); }, 30000));
    }

    void TearDown() override
    {
        if (HasFailure() && qEnvironmentVariableIsSet("CR_KEEP_FAILED")) {
            serverDir.setAutoRemove(false);
            clientDir.setAutoRemove(false);
            std::fprintf(stderr, "kept: server %s client %s\n", qPrintable(serverDir.path()),
                         qPrintable(clientDir.path()));
        }
        client.reset();
        server.reset();
    }

    QTemporaryDir serverDir;
    QTemporaryDir clientDir;
    std::unique_ptr<cr::CardRoomServer> server;
    std::unique_ptr<cr::ClientApplication> client;
    int quits = 0;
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
