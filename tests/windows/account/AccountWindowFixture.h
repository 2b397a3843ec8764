// The account windows on a user module whose requests are recorded, with the skin
// loaded and message boxes recorded instead of shown.
#pragma once

#include "account/TUserModule.h"
#include "account/forms/TChangePasswordForm.h"
#include "account/forms/TChangeProfileForm.h"
#include "account/forms/TChangeValidateEmailForm.h"
#include "account/forms/TForgotPasswordForm.h"
#include "account/forms/TLoginForm.h"
#include "account/forms/TRegisterNewUserForm.h"
#include "core/AppOptions.h"
#include "core/TSessionModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include "RecordingPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>

// Each test gets its own temporary data folder and settings file, a session module, the skin, a
// recording presenter, a user module whose requests are only recorded, and one instance of every
// account window. SessionModule points at this test's session until TearDown clears it.
class AccountWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        // A quit request during a test does nothing, so the test process keeps running.
        session->QuitApplication = [] {};
        skin = std::make_unique<TThemeEngineModule>();
        presenter = std::make_unique<RecordingPresenter>();
        user = std::make_unique<TUserModule>();
        user->SetCredentialVault(nullptr);
        // Each request records one line in sent, the command name and its arguments joined by
        // spaces, and returns true. For example, Login("alice", "secret1") records "uologin alice
        // secret1".
        TUserModule::Requests r;
        r.Login = [this](const QString &Name, const QString &Password) {
            sent << QStringLiteral("uologin %1 %2").arg(Name, Password);
            return true;
        };
        r.Register = [this](const QString &Name, const QString &Password, const QString &First,
                            const QString &Last, const QString &Email, const QString &Location, bool Show,
                            int Sex) {
            // Show is written as 1 or 0 and Sex as a number. A name holding a space, such as
            // "new_1 x", stays two words in the line, so the lines are only compared, never
            // parsed.
            sent << QStringList{"uoregister",
                                Name,
                                Password,
                                First,
                                Last,
                                Email,
                                Location,
                                Show ? "1" : "0",
                                QString::number(Sex)}
                        .join(QLatin1Char(' '));
            return true;
        };
        r.GetProfile = [this] {
            sent << QStringLiteral("uogetprofile");
            return true;
        };
        r.ChangePassword = [this](const QString &New, const QString &Old) {
            sent << QStringLiteral("uochangepassword %1 %2").arg(New, Old);
            return true;
        };
        r.UpdateProfile = [this](const QString &First, const QString &Last, const QString &Location,
                                 bool Show, int Avatar, int Sex) {
            sent << QStringLiteral("uoupdateprofile %1 %2 %3 %4 %5 %6")
                        .arg(First, Last, Location)
                        .arg(Show)
                        .arg(Avatar)
                        .arg(Sex);
            return true;
        };
        r.ChangeEmail = [this](const QString &Email) {
            sent << QStringLiteral("uochangeemail ") + Email;
            return true;
        };
        r.ValidateEmail = [this](int Code) {
            sent << QStringLiteral("uovalidateemail %1").arg(Code);
            return true;
        };
        user->SetRequests(r);
        // The windows are built after the user module, its requests and the presenter are in
        // place. TearDown releases everything in the reverse order, windows first and session
        // last.
        login = std::make_unique<TLoginForm>();
        registration = std::make_unique<TRegisterNewUserForm>();
        forgot = std::make_unique<TForgotPasswordForm>();
        password = std::make_unique<TChangePasswordForm>();
        profile = std::make_unique<TChangeProfileForm>();
        email = std::make_unique<TChangeValidateEmailForm>();
    }

    void TearDown() override
    {
        email.reset();
        profile.reset();
        password.reset();
        forgot.reset();
        registration.reset();
        login.reset();
        user.reset();
        presenter.reset();
        skin.reset();
        // SessionModule is cleared before the session it points at is destroyed.
        SessionModule = nullptr;
        session.reset();
        // This undoes the data folder and settings file set in SetUp. The folder itself is removed
        // when dir is destroyed with the fixture.
        cr::AppOptions::Reset();
    }

    // Wraps the given commands in an <object name="user"> element and hands that element to the
    // user module as a server reply. On malformed XML the ASSERT fails the test but returns only
    // from Reply, so the calling test goes on.
    void Reply(const char *Commands)
    {
        pugi::xml_document doc;
        const std::string text = std::string("<object name=\"user\">") + Commands + "</object>";
        ASSERT_TRUE(doc.load_string(text.c_str()));
        user->RunCommand(doc.child("object"));
    }

    // Sends only a key press, with no release, straight to the widget. This skips the window
    // system's queue and any modal blocking.
    static void Type(QWidget *Target, int Key, const QString &Text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
        QApplication::sendEvent(Target, &press);
    }

    // One press per UTF-16 unit, with the unit's value as the key code and the character as the
    // text.
    static void TypeText(QWidget *Target, const QString &Text)
    {
        for (QChar c : Text)
            Type(Target, c.unicode(), QString(c));
    }

    // Only the texts are kept, in the order they were shown; kind and caption are dropped.
    QStringList Shown() const
    {
        QStringList texts;
        for (const auto &s : presenter->shown)
            texts << s.text;
        return texts;
    }

    // An empty string when no message has been shown.
    QString LastShown() const { return presenter->shown.empty() ? QString() : presenter->shown.back().text; }

    // Logs in as alice and answers as the server would on success, with user id 42. If the module
    // does not report being logged in, the test fails.
    void LogIn()
    {
        user->Login(QStringLiteral("alice"), QStringLiteral("secret1"), false);
        Reply(R"(<uologin result="0" userid="42"/>)");
        ASSERT_TRUE(user->Logged());
    }

    // Declared first, so it is destroyed last and outlives every module that uses its files.
    QTemporaryDir dir;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TThemeEngineModule> skin;
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<TUserModule> user;
    std::unique_ptr<TLoginForm> login;
    std::unique_ptr<TRegisterNewUserForm> registration;
    std::unique_ptr<TForgotPasswordForm> forgot;
    std::unique_ptr<TChangePasswordForm> password;
    std::unique_ptr<TChangeProfileForm> profile;
    std::unique_ptr<TChangeValidateEmailForm> email;
    // One line per request, in call order.
    QStringList sent;
};
