// The login, registration and forgotten-password windows driven through their
// controls and keys against the user module.
#include "AccountWindowFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

namespace {

// The empty fields are checked in order, id before password, and nothing is sent until both are
// filled. The Log in button stays disabled while the reply is awaited, and a success reply hides
// the window.
TEST_F(AccountWindowTest, LoginWindowChecksInputAndLogsIn)
{
    user->ShowLogin();
    ASSERT_TRUE(login->isVisible());
    EXPECT_TRUE(login->CancelButton->isVisible());
    EXPECT_FALSE(login->ForgotPasswordButton->isVisible());

    // Enter in the password edit acts as "Log in": the empty id speaks first.
    Type(login->PasswordEdit, Qt::Key_Return);
    // Exactly one message shows that the missing password is not reported at the same time.
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Please fill in your User Name.")});
    login->PlayerIDEdit->setText(QStringLiteral("alice"));
    login->LoginButtonClick();
    EXPECT_EQ(LastShown(), QStringLiteral("Please fill in your password."));
    EXPECT_TRUE(sent.isEmpty());

    login->PasswordEdit->setText(QStringLiteral("secret1"));
    login->RememberCheckBox->setChecked(true);
    Type(login->PasswordEdit, Qt::Key_Return);
    EXPECT_EQ(sent, QStringList{QStringLiteral("uologin alice secret1")});
    EXPECT_FALSE(login->LoginButton->isEnabled());
    EXPECT_TRUE(login->CancelButton->isEnabled());
    // The remember check box is taken over when the request is sent.
    EXPECT_TRUE(user->RememberLogin());

    Reply(R"(<uologin result="0" userid="42"/>)");
    EXPECT_FALSE(login->isVisible());
    EXPECT_TRUE(login->LoginButton->isEnabled());
}

// The id is filled with 20 characters by setText. Typing then accepts a 21st character and refuses
// a 22nd, so 21 is the limit for typed input.
TEST_F(AccountWindowTest, LoginIdTakesATwentyFirstCharacterButNotATwentySecond)
{
    user->ShowLogin();
    login->PlayerIDEdit->setText(QString(20, QLatin1Char('a')));
    TypeText(login->PlayerIDEdit, QStringLiteral("b"));
    EXPECT_EQ(login->PlayerIDEdit->text().length(), 21);
    TypeText(login->PlayerIDEdit, QStringLiteral("c"));
    EXPECT_EQ(login->PlayerIDEdit->text().length(), 21);
    // Enter in the id moves on to the password instead of logging in.
    Type(login->PlayerIDEdit, Qt::Key_Return);
    EXPECT_TRUE(sent.isEmpty());
}

// Result 2 keeps the window open and puts Forgot password at Cancel's position. Cancel comes back
// only when the window is shown again.
TEST_F(AccountWindowTest, FailedLoginOffersForgotPasswordInPlaceOfCancelUntilShownAgain)
{
    user->ShowLogin();
    login->PlayerIDEdit->setText(QStringLiteral("alice"));
    login->PasswordEdit->setText(QStringLiteral("wrong1"));
    login->LoginButtonClick();
    Reply(R"(<uologin result="2"/>)");
    EXPECT_TRUE(login->isVisible());
    EXPECT_TRUE(login->LoginButton->isEnabled());
    EXPECT_FALSE(login->CancelButton->isVisible());
    EXPECT_TRUE(login->ForgotPasswordButton->isVisible());
    EXPECT_TRUE(login->ForgotPasswordButton->isEnabled());
    EXPECT_EQ(login->ForgotPasswordButton->geometry().topLeft(), login->CancelButton->geometry().topLeft());
    // The whole caption fits the button.
    EXPECT_GE(
        login->ForgotPasswordButton->width(),
        login->ForgotPasswordButton->fontMetrics().horizontalAdvance(login->ForgotPasswordButton->text()));

    login->ForgotPasswordButton->click();
    EXPECT_TRUE(forgot->isVisible());
    forgot->close();
    user->ShowLogin();
    EXPECT_TRUE(login->CancelButton->isVisible());
    EXPECT_FALSE(login->ForgotPasswordButton->isVisible());
}

TEST_F(AccountWindowTest, CreateAccountLinkOpensTheRegistration)
{
    user->ShowLogin();
    ASSERT_TRUE(login->CreateAccountLink->isVisible());
    // Only checks that the link text contains the caption.
    EXPECT_EQ(login->CreateAccountLink->text().contains(QLatin1String("Create account")), true);
    // The signal is emitted directly with the "register" link. The age question is answered yes by
    // the presenter's default answer.
    emit login->CreateAccountLink->linkActivated(QStringLiteral("register"));
    EXPECT_FALSE(login->isVisible());
    EXPECT_TRUE(registration->isVisible());
    ASSERT_FALSE(presenter->shown.empty());
    EXPECT_EQ(presenter->shown.back().kind, TMessagePresenter::Kind::Confirm) << "the age question first";
}

// Asking for the change-password window while logged out shows the login window instead. Escape
// drops the pending action. After a successful login the action waits until the delay timer fires.
TEST_F(AccountWindowTest, ClosingTheLoginWindowDropsTheDeferredActionSuccessRunsIt)
{
    int shownPassword = 0;
    user->OnShowChangePassword.Set(nullptr, [&] { ++shownPassword; });
    user->ShowChangePassword();
    ASSERT_TRUE(login->isVisible());
    Type(login->PlayerIDEdit, Qt::Key_Escape);
    EXPECT_FALSE(login->isVisible());
    EXPECT_FALSE(user->HasAfterLoginAction());

    user->ShowChangePassword();
    login->PlayerIDEdit->setText(QStringLiteral("alice"));
    login->PasswordEdit->setText(QStringLiteral("secret1"));
    login->LoginButtonClick();
    Reply(R"(<uologin result="0" userid="42"/>)");
    EXPECT_FALSE(login->isVisible());
    EXPECT_TRUE(user->HasAfterLoginAction());
    // The timer's handler is called directly instead of waiting, and the action runs exactly once.
    user->LoginActionDelayTimerTimer();
    EXPECT_EQ(shownPassword, 1);
}

// The age question is answered yes by default. Choosing not to show the location still requires
// one to be filled in.
TEST_F(AccountWindowTest, RegistrationAsksAgeThenRegistersAndCloses)
{
    user->NewUser();
    ASSERT_TRUE(registration->isVisible());
    EXPECT_TRUE(registration->MaleRadioButton->isChecked());
    EXPECT_TRUE(registration->LocationYesRadioButton->isChecked());
    EXPECT_EQ(registration->PlayerIDEdit->maxLength(), 11);

    registration->PlayerIDEdit->setText(QStringLiteral("new_1 x"));
    registration->PasswordEdit->setText(QStringLiteral("abc123"));
    registration->ConfirmEdit->setText(QStringLiteral("abc123"));
    registration->FirstNameEdit->setText(QStringLiteral("Ann"));
    registration->LastNameEdit->setText(QStringLiteral("Lee"));
    registration->EMailEdit->setText(QStringLiteral("ann.lee@example"));
    registration->FemaleRadioButton->setChecked(true);
    registration->LocationNoRadioButton->setChecked(true);
    Type(registration->EMailEdit, Qt::Key_Return);
    EXPECT_EQ(LastShown(), QStringLiteral("Please fill in your location."));
    registration->LocationEdit->setText(QStringLiteral("Rome"));
    Type(registration->LocationEdit, Qt::Key_Return);
    // Female is sent as 2 and the hidden location as 0.
    EXPECT_EQ(sent,
              QStringList{QStringLiteral("uoregister new_1 x abc123 Ann Lee ann.lee@example Rome 0 2")});
    EXPECT_FALSE(registration->RegisterButton->isEnabled());
    EXPECT_TRUE(registration->CancelButton->isEnabled());

    // Result 7 keeps the window open and enables Register again. Result 0 closes it, reports
    // success and logs the user in.
    Reply(R"(<uoregister result="7"/>)");
    EXPECT_TRUE(registration->isVisible());
    EXPECT_TRUE(registration->RegisterButton->isEnabled());

    Reply(R"(<uoregister result="0" userid="90"/>)");
    EXPECT_FALSE(registration->isVisible());
    EXPECT_TRUE(Shown().contains(QStringLiteral("You have successfully registered!")));
    EXPECT_TRUE(user->Logged());
}

// Opening this window hides the login window. An address without '@' is refused before anything is
// sent.
TEST_F(AccountWindowTest, ForgottenPasswordWindowSendsAndClosesOnEitherAnswer)
{
    user->ShowForgotPassword();
    ASSERT_TRUE(forgot->isVisible());
    EXPECT_FALSE(login->isVisible());
    forgot->PlayerIDEdit->setText(QStringLiteral("alice"));
    forgot->FirstNameEdit->setText(QStringLiteral("Ann"));
    forgot->LastNameEdit->setText(QStringLiteral("Lee"));
    forgot->LocationEdit->setText(QStringLiteral("Rome"));
    forgot->EMailEdit->setText(QStringLiteral("annexample.org"));
    Type(forgot->EMailEdit, Qt::Key_Return);
    EXPECT_EQ(
        LastShown(),
        QStringLiteral("The email address you entered is invalid. Please enter a valid email address."));
    forgot->EMailEdit->setText(QStringLiteral("ann@example.org"));
    forgot->SaveButtonClick();
    EXPECT_FALSE(forgot->SaveButton->isEnabled());
    Reply(R"(<uoforgotpassword result="0"/>)");
    EXPECT_FALSE(forgot->isVisible());
    EXPECT_EQ(LastShown(), QStringLiteral("Your password has been sent to your e-mail address!"));

    // The second round checks that an empty form adds exactly one message, and that failure result
    // 3 closes the window without adding another.
    const size_t before = presenter->shown.size();
    user->ShowForgotPassword();
    forgot->SaveButtonClick(); // empty: only the message
    EXPECT_EQ(presenter->shown.size(), before + 1);
    Reply(R"(<uoforgotpassword result="3"/>)");
    EXPECT_FALSE(forgot->isVisible());
    EXPECT_EQ(presenter->shown.size(), before + 1);
}

} // namespace
