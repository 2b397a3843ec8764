/*
 * Drives the login window. ShowLogin fills the fields from the user module's stored login name,
 * password and remember flag. LoginButtonClick checks that both fields are filled, disables the
 * window and calls Login. The reply comes back as LoginDone, which requests the player's logo and
 * closes, or as LoginFailed, which swaps Cancel for a forgot-password button. FClosingBySuccess is
 * reset on every show and set only by LoginDone, and it decides whether FormClose tells the user
 * module the login was cancelled.
 */
#include "account/forms/TLoginForm.h"

#include "account/AccountChecks.h"
#include "account/TUserModule.h"
#include "net/TParserModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

TLoginForm *LoginForm = nullptr;

namespace {
constexpr int IDTag = 20;
}

TLoginForm::TLoginForm(QWidget *parent)
    : AccountForm(QStringLiteral("LoginForm"), QStringLiteral("Login to CorvalenPoker"), QSize(384, 136),
                  parent)
{
    AddLabel(QStringLiteral("Please enter your Player ID and password..."), 12, 8, 320);
    AddLabel(QStringLiteral("Player ID:"), 12, 36, 80);
    PlayerIDEdit = AddEdit(QStringLiteral("PlayerIDEdit"), 96, 34, 150);
    AddLabel(QStringLiteral("Password:"), 12, 64, 80);
    PasswordEdit = AddEdit(QStringLiteral("PasswordEdit"), 96, 62, 150, 0, true);
    RememberCheckBox = new QCheckBox(QStringLiteral("Remember login info"), this);
    RememberCheckBox->setObjectName(QStringLiteral("RememberCheckBox"));
    TThemeEngineModule::SetThemeObject(RememberCheckBox, QStringLiteral("CheckBox"));
    RememberCheckBox->setGeometry(96, 92, 150, 20);
    LoginButton = AddButton(QStringLiteral("LoginButton"), QStringLiteral("Log in"), 256, 34, 120);
    CancelButton = AddButton(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), 256, 62, 120);
    // Takes the place of "Cancel" after a failed login.
    ForgotPasswordButton =
        AddButton(QStringLiteral("ForgotPasswordButton"), QStringLiteral("Forgot password?"), 256, 62, 120);
    // Both buttons share one spot at 256, 62; EnableForm hides this one and shows Cancel again.
    ForgotPasswordButton->hide();
    CreateAccountLink = AddLabel(QString(), 256, 94, 120);
    CreateAccountLink->setObjectName(QStringLiteral("CreateAccountLink"));
    CreateAccountLink->setTextFormat(Qt::RichText);
    CreateAccountLink->setText(
        QStringLiteral("<a href=\"register\" style=\"color:#f0d27a;\">Create account</a>"));
    CreateAccountLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    CreateAccountLink->setCursor(Qt::PointingHandCursor);
    // Any activated link calls the handler; the href text is not read.
    connect(CreateAccountLink, &QLabel::linkActivated, this, [this] { CreateAccountLinkClick(); });
    FKeepEnabled = CancelButton;

    // The player-id rule moves focus to the password field and the password rule logs in, so the
    // two edits pass control in that order.
    SetKeyRule(PlayerIDEdit, {IDTag, [this] { PasswordEdit->setFocus(); }, true, false});
    SetKeyRule(PasswordEdit, {IDTag, [this] { LoginButtonClick(); }, true, false});
    connect(LoginButton, &QAbstractButton::clicked, this, &TLoginForm::LoginButtonClick);
    connect(CancelButton, &QAbstractButton::clicked, this, &TLoginForm::CancelButtonClick);
    connect(ForgotPasswordButton, &QAbstractButton::clicked, this, &TLoginForm::ForgotPasswordButtonClick);

    if (UserModule) {
        FSlots.Bind(UserModule, UserModule->OnShowLogin, [this] { ShowLogin(); });
        FSlots.Bind(UserModule, UserModule->OnLogin, [this] { LoginDone(); });
        FSlots.Bind(UserModule, UserModule->OnLoginFailed, [this] { LoginFailed(); });
    }
}

TLoginForm::~TLoginForm() = default;

void TLoginForm::EnableForm()
{
    ForgotPasswordButton->hide();
    CancelButton->show();
    Enable();
}

void TLoginForm::ShowLogin()
{
    // This is reset on each show, so any close after it counts as a cancel until LoginDone sets
    // it.
    FClosingBySuccess = false;
    EnableForm();
    if (UserModule) {
        PlayerIDEdit->setText(UserModule->LoginName());
        PasswordEdit->setText(UserModule->Password());
        RememberCheckBox->setChecked(UserModule->RememberLogin());
    }
    ShowForm();
    PlayerIDEdit->setFocus();
}

void TLoginForm::LoginButtonClick()
{
    // Only emptiness is checked here; the id and password are not run through the fuller
    // AccountChecks that registration uses.
    if (PlayerIDEdit->text().isEmpty()) {
        TThemeEngineModule::ShowInfo(cr::AccountChecks::UserNameMissing);
        return;
    }
    if (PasswordEdit->text().isEmpty()) {
        TThemeEngineModule::ShowInfo(cr::AccountChecks::PasswordMissing);
        return;
    }
    // The window stays disabled until the OnLogin or OnLoginFailed signal runs LoginDone or
    // LoginFailed, and both of those call EnableForm.
    Disable();
    if (UserModule)
        UserModule->Login(PlayerIDEdit->text(), PasswordEdit->text(), RememberCheckBox->isChecked());
}

void TLoginForm::LoginDone()
{
    // This is set before close so that FormClose does not call CancelLogin after a successful
    // login.
    FClosingBySuccess = true;
    EnableForm();
    // The player's logo is fetched after every login, automatic ones included.
    if (ParserModule && UserModule)
        ParserModule->Send_GetPlayerLogo(UserModule->UserID());
    close();
}

void TLoginForm::LoginFailed()
{
    // The window stays open and enabled for another try.
    EnableForm();
    // A player whose login failed is offered the forgotten-password window instead.
    CancelButton->hide();
    ForgotPasswordButton->show();
}

void TLoginForm::CreateAccountLinkClick()
{
    // close runs FormClose first. Unless a login has succeeded since the last ShowLogin,
    // FClosingBySuccess is false, so CancelLogin is called before NewUser starts the registration.
    close();
    if (UserModule)
        UserModule->NewUser();
}

void TLoginForm::ForgotPasswordButtonClick()
{
    if (UserModule)
        UserModule->ShowForgotPassword();
    // The login window stays open behind the forgotten-password window, with Cancel back in place.
    EnableForm();
}

void TLoginForm::CancelButtonClick()
{
    close();
}

void TLoginForm::FormClose()
{
    if (!FClosingBySuccess && UserModule)
        UserModule->CancelLogin();
}
