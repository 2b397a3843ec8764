// The account path against a real cardroomd over loopback, with the client's modules
// in this process: register a new account, log out, start again and be logged in
// from the remembered login, change the password and log in with the new one.
#include "E2EProcess.h"

#include "account/TUserModule.h"
#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "core/TSettingsStore.h"
#include "files/TFileManagerModule.h"
#include "lobby/TLobbyModule.h"
#include "net/TParserModule.h"
#include "net/TTCPSocketModule.h"

#include "RecordingPresenter.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using cr::test::ServerProcess;
using cr::test::WaitFor;

constexpr int Patience = 30000;

// The modules of one client run, built in start-up order and taken down in reverse.
struct ClientRun {
    explicit ClientRun(const QString &Dir)
    {
        cr::AppOptions::SetDataDir(Dir + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(Dir + QStringLiteral("/settings.ini"));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        session->QuitApplication = [] {};
        socket = std::make_unique<TTCPSocketModule>();
        TCPSocketModule = socket.get();
        parser = std::make_unique<TParserModule>();
        ParserModule = parser.get();
        files = std::make_unique<TFileManagerModule>();
        FileManagerModule = files.get();
        lobby = std::make_unique<TLobbyModule>();
        session->AttachProtocol();
        user = std::make_unique<TUserModule>();
        // A test machine has no desktop credential store: the enciphered settings.
        user->SetCredentialVault(nullptr);
        session->StartApplication();
    }

    ~ClientRun()
    {
        user.reset();
        lobby.reset();
        FileManagerModule = nullptr;
        files.reset();
        ParserModule = nullptr;
        parser.reset();
        TCPSocketModule = nullptr;
        socket.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    bool Working()
    {
        return WaitFor([this] { return session->State() == ssWorking; }, Patience);
    }
    bool LoggedIn()
    {
        return WaitFor([this] { return user->Logged(); }, Patience);
    }

    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TTCPSocketModule> socket;
    std::unique_ptr<TParserModule> parser;
    std::unique_ptr<TFileManagerModule> files;
    std::unique_ptr<TLobbyModule> lobby;
    std::unique_ptr<TUserModule> user;
};

TEST(AccountE2E, RegisterRememberAutoLoginAndChangePassword)
{
    ServerProcess server({QStringLiteral("--demo")});
    ASSERT_TRUE(server.Start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QSettings ini(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("port"), QString::number(server.Port("plain")));
        ini.setValue(QStringLiteral("ssl"), QStringLiteral("0"));
    }
    RecordingPresenter presenter;
    const QString name = QStringLiteral("e2e%1").arg(QRandomGenerator::global()->bounded(100000, 999999));

    {
        ClientRun run(dir.path());
        ASSERT_TRUE(run.Working()) << server.Output().toStdString();
        run.user->Register(name, QStringLiteral("first1"), 2, true, QStringLiteral("Oslo"),
                           QStringLiteral("e2e@example.org"), QStringLiteral("Lee"), QStringLiteral("Ann"));
        ASSERT_TRUE(run.LoggedIn());
        EXPECT_GT(run.user->UserID(), 0);
        EXPECT_TRUE(run.user->RememberLogin());
        // The profile request that follows every login brings the registration's data.
        EXPECT_TRUE(WaitFor([&] { return run.user->FirstName() == QLatin1String("Ann"); }, Patience));
        EXPECT_EQ(run.user->SexID(), 2);
        run.user->Logout();
        EXPECT_FALSE(run.user->Logged());
        ASSERT_TRUE(run.session->SaveToRegistry());
    }

    // Next start: the remembered login is used as soon as the lobby starts.
    {
        ClientRun run(dir.path());
        ASSERT_TRUE(run.Working());
        ASSERT_TRUE(run.LoggedIn());
        EXPECT_EQ(run.user->LoginName(), name);

        bool changed = false;
        run.user->OnPasswordChanged.Set(nullptr, [&] { changed = true; });
        run.user->ChangePassword(QStringLiteral("first1"), QStringLiteral("second2"), true);
        ASSERT_TRUE(WaitFor([&] { return changed; }, Patience));

        run.user->Logout();
        run.user->Login(name, QStringLiteral("first1"), false);
        bool failed = false;
        run.user->OnLoginFailed.Set(nullptr, [&] { failed = true; });
        ASSERT_TRUE(WaitFor([&] { return failed; }, Patience)) << "the old password still works";
        EXPECT_FALSE(run.user->Logged());

        run.user->Login(name, QStringLiteral("second2"), false);
        ASSERT_TRUE(run.LoggedIn());
        EXPECT_EQ(run.user->LoginName(), name);
    }
    // The failed attempt showed the server's text; nothing else was shown.
    for (const auto &shown : presenter.shown)
        EXPECT_EQ(shown.kind, TMessagePresenter::Kind::Info) << shown.text.toStdString();
}

} // namespace
