// The account path against a real cardroomd over loopback, with the client's modules
// in this process: register a new account, log out, start again and be logged in
// from the remembered login, change the password and log in with the new one.
#include "E2EClient.h"
#include "E2EProcess.h"

#include "account/TUserModule.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "core/TSettingsStore.h"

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

// One run of the client, built as the program builds it, taken down at the end of the scope.
struct ClientRun {
    explicit ClientRun(const QString &Dir, RecordingPresenter &Presenter)
    {
        cr::ClientApplication::Options options =
            cr::test::ClientOptions(Dir, Dir + QStringLiteral("/settings.ini"));
        options.Presenter = &Presenter;
        client = cr::BuildApplication(options);
        session = SessionModule;
        user = UserModule;
        client->Start();
    }

    bool Working()
    {
        return WaitFor([this] { return session->State() == ssWorking; }, Patience);
    }
    bool LoggedIn()
    {
        return WaitFor([this] { return user->Logged(); }, Patience);
    }

    std::unique_ptr<cr::ClientApplication> client;
    TSessionModule *session = nullptr;
    TUserModule *user = nullptr;
};

TEST(AccountE2E, RegisterRememberAutoLoginAndChangePassword)
{
    ServerProcess server({QStringLiteral("--demo")});
    ASSERT_TRUE(server.Start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    cr::test::AimClient(dir.filePath(QStringLiteral("settings.ini")), server.Port("plain"));
    RecordingPresenter presenter;
    const QString name = QStringLiteral("e2e%1").arg(QRandomGenerator::global()->bounded(100000, 999999));

    {
        ClientRun run(dir.path(), presenter);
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
        ClientRun run(dir.path(), presenter);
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
