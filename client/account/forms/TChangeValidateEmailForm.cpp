/*
 * Runs the two-step e-mail window: the player submits an address, then types the code that was
 * mailed to validate it. The constructor lays out both steps and binds four user-module signals to
 * ShowValidateEmail, EmailStateLoaded, EmailValidated and EmailValidationFailed. The buttons call
 * SubmitButtonClick and ValidateButtonClick, which check the input with AccountChecks before
 * calling the user module. Fill copies the login name and address from the user module on each
 * show, and on every e-mail state reply while the window is visible. Every way out goes through
 * close, so FormClose asks for the profile each time.
 */
#include "account/forms/TChangeValidateEmailForm.h"

#include "account/AccountChecks.h"
#include "account/TUserModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

TChangeValidateEmailForm *ChangeValidateEmailForm = nullptr;

TChangeValidateEmailForm::TChangeValidateEmailForm(QWidget *parent)
    : AccountForm(QStringLiteral("ChangeValidateEmailForm"),
                  QStringLiteral("CorvalenPoker - Change/Validate Email Address"), QSize(314, 304), parent)
{
    QLabel *note =
        AddLabel(QStringLiteral("In order to receive hand histories or open a real money account, your "
                                "email address must be validated."),
                 10, 6, 294, 36);
    note->setWordWrap(true);
    auto *step1 = new QGroupBox(QStringLiteral(" Step1: Enter your email address "), this);
    step1->setGeometry(8, 46, 298, 100);
    AddLabel(QStringLiteral("Player ID:"), 18, 70, 96);
    PlayerIDLabel = AddLabel(QString(), 116, 70, 180);
    PlayerIDLabel->setObjectName(QStringLiteral("PlayerIDLabel"));
    AddLabel(QStringLiteral("EMail address:"), 18, 96, 96);
    EMailEdit = AddEdit(QStringLiteral("EMailEdit"), 116, 94, 180, 250);
    SubmitButton =
        AddButton(QStringLiteral("SubmitButton"), QStringLiteral("Submit your email"), 146, 118, 150);

    auto *step2 = new QGroupBox(QStringLiteral(" Step 2: Validation code "), this);
    step2->setGeometry(8, 152, 298, 112);
    QLabel *codeNote =
        AddLabel(QStringLiteral("Once you receive your validation code by email, please enter it here "
                                "and press \"Validate\"."),
                 18, 172, 280, 32);
    codeNote->setWordWrap(true);
    AddLabel(QStringLiteral("Validation code:"), 18, 208, 96);
    ValidationCodeEdit = AddEdit(QStringLiteral("ValidationCodeEdit"), 116, 206, 180, 10);
    ResendButton =
        AddButton(QStringLiteral("ResendButton"), QStringLiteral("Resend Validation Code"), 18, 234, 170);
    ValidateButton = AddButton(QStringLiteral("ValidateButton"), QStringLiteral("Validate"), 206, 234, 90);
    CloseButton = AddButton(QStringLiteral("CloseButton"), QStringLiteral("Close"), 117, 272, 80);
    FKeepEnabled = CloseButton;

    SetKeyRule(EMailEdit, {0, [this] { SubmitButtonClick(); }, true, false});
    SetKeyRule(ValidationCodeEdit, {0, [this] { ValidateButtonClick(); }, true, true});
    connect(SubmitButton, &QAbstractButton::clicked, this, &TChangeValidateEmailForm::SubmitButtonClick);
    // Resend is wired to the same handler as Submit, so it sends whatever address is in EMailEdit
    // again through ChangeEmail; there is no separate resend request.
    connect(ResendButton, &QAbstractButton::clicked, this, &TChangeValidateEmailForm::SubmitButtonClick);
    connect(ValidateButton, &QAbstractButton::clicked, this, &TChangeValidateEmailForm::ValidateButtonClick);
    connect(CloseButton, &QAbstractButton::clicked, this, &QWidget::close);
    // With no user module no signal is bound, and each handler below also checks UserModule before
    // it uses it.
    if (UserModule) {
        FSlots.Bind(UserModule, UserModule->OnShowValidateEmail, [this] { ShowValidateEmail(); });
        FSlots.Bind(UserModule, UserModule->OnEmailStateLoaded, [this] { EmailStateLoaded(); });
        FSlots.Bind(UserModule, UserModule->OnEmailValidated, [this] { EmailValidated(); });
        FSlots.Bind(UserModule, UserModule->OnEmailValidationFailed, [this] { EmailValidationFailed(); });
    }
}

TChangeValidateEmailForm::~TChangeValidateEmailForm() = default;

void TChangeValidateEmailForm::Fill()
{
    // Enable comes first so that a window left disabled by ValidateButtonClick can be used again
    // once it is refilled.
    Enable();
    PlayerIDLabel->setText(UserModule ? UserModule->LoginName() : QString());
    EMailEdit->setText(UserModule ? UserModule->Email() : QString());
    // A refill wipes any code the player has typed, and the line before replaces an address being
    // edited with the stored one.
    ValidationCodeEdit->clear();
}

void TChangeValidateEmailForm::ShowValidateEmail()
{
    Fill();
    ShowForm();
}

void TChangeValidateEmailForm::EmailStateLoaded()
{
    // Replies that arrive while the window is hidden are ignored, because ShowValidateEmail fills
    // the window anyway before showing it.
    if (isVisible())
        Fill();
}

void TChangeValidateEmailForm::SubmitButtonClick()
{
    if (const QString error = cr::AccountChecks::EmailError(EMailEdit->text()); !error.isEmpty()) {
        TThemeEngineModule::ShowInfo(error);
        return;
    }
    // The server's answer is shown by the user module; the window is done.
    if (UserModule)
        UserModule->ChangeEmail(EMailEdit->text());
    // Closing right after the request runs FormClose, which asks for the profile again.
    close();
}

void TChangeValidateEmailForm::ValidateButtonClick()
{
    // ValidationCodeError parses the text into code as well as checking it; code is sent only when
    // the returned error is empty.
    int code = 0;
    if (const QString error = cr::AccountChecks::ValidationCodeError(ValidationCodeEdit->text(), code);
        !error.isEmpty()) {
        TThemeEngineModule::ShowInfo(error);
        return;
    }
    // The window stays disabled until EmailValidated or EmailValidationFailed closes it.
    Disable();
    if (UserModule)
        UserModule->ValidateEmail(code);
}

void TChangeValidateEmailForm::EmailValidated()
{
    TThemeEngineModule::ShowInfo(QStringLiteral("The validation of your e-mail address was successful!"));
    close();
}

void TChangeValidateEmailForm::EmailValidationFailed()
{
    TThemeEngineModule::ShowInfo(QStringLiteral("The validation of your e-mail address has failed!"));
    // Success and failure both end by closing, so the profile is requested either way.
    close();
}

void TChangeValidateEmailForm::FormClose()
{
    // Reached on every close (Close button, submit, validation result), so the profile that holds
    // the validation state is refreshed.
    if (UserModule)
        UserModule->RequestProfile();
}
