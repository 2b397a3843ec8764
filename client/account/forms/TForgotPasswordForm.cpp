/*
 * Collects a player's id, names, location, e-mail and sex and hands them to the user module's
 * ForgotPassword request. The constructor builds the rows from a table and binds three user-module
 * signals. ShowForgotPassword resets and shows the window, and ForgotPasswordSent and
 * ForgotPasswordFailed re-enable and close it. SaveButtonClick checks the input with AccountChecks
 * and disables the window until one of those replies arrives.
 */
#include "account/forms/TForgotPasswordForm.h"

#include "account/AccountChecks.h"
#include "account/TUserModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>

TForgotPasswordForm *ForgotPasswordForm = nullptr;

TForgotPasswordForm::TForgotPasswordForm(QWidget *parent)
    : AccountForm(QStringLiteral("ForgotPasswordForm"), QStringLiteral("CorvalenPoker - Forgot Password"),
                  QSize(276, 221), parent)
{
    AddHeading(QStringLiteral("Please enter your info to send it to admin..."), 10, 8, 260);
    struct Row {
        const char *label;
        const char *name;
        int tag;
        // This is a reference member, so the loop can assign each created edit straight into the
        // form's own pointer field.
        QLineEdit *&edit;
    };
    const Row rows[] = {{"Player ID:", "PlayerIDEdit", 20, PlayerIDEdit},
                        {"First name:", "FirstNameEdit", 50, FirstNameEdit},
                        {"Last name:", "LastNameEdit", 50, LastNameEdit},
                        {"Location:", "LocationEdit", 255, LocationEdit},
                        {"Email:", "EMailEdit", 255, EMailEdit}};
    // Rows start at 34 and step by 27, so five rows put the sex row at y = 34 + 5 × 27 = 169,
    // above the buttons at 186.
    int y = 34;
    for (const Row &row : rows) {
        AddLabel(QString::fromLatin1(row.label), 10, y + 2, 90);
        row.edit = AddEdit(QString::fromLatin1(row.name), 100, y, 164);
        SetKeyRule(row.edit, {row.tag, nullptr, true, false});
        y += 27;
    }
    // EMailEdit gets a second key rule after the loop. It is the only rule here that carries an
    // action, SaveButtonClick; the loop passes nullptr.
    SetKeyRule(EMailEdit, {255, [this] { SaveButtonClick(); }, true, false});
    AddLabel(QStringLiteral("Sex:"), 10, y + 1, 90);
    auto *sexGroup = new QButtonGroup(this);
    MaleRadioButton = AddRadio(QStringLiteral("MaleRadioButton"), QStringLiteral("Male"), 100, y, 60);
    FemaleRadioButton = AddRadio(QStringLiteral("FemaleRadioButton"), QStringLiteral("Female"), 170, y, 80);
    sexGroup->addButton(MaleRadioButton);
    sexGroup->addButton(FemaleRadioButton);
    // Male is the default choice, both here and on each ShowForgotPassword.
    MaleRadioButton->setChecked(true);
    SaveButton = AddButton(QStringLiteral("SaveButton"), QStringLiteral("Send"), 50, 186, 80);
    CancelButton = AddButton(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), 146, 186, 80);
    FKeepEnabled = CancelButton;

    connect(SaveButton, &QAbstractButton::clicked, this, &TForgotPasswordForm::SaveButtonClick);
    connect(CancelButton, &QAbstractButton::clicked, this, &QWidget::close);
    if (UserModule) {
        FSlots.Bind(UserModule, UserModule->OnShowForgotPassword, [this] { ShowForgotPassword(); });
        FSlots.Bind(UserModule, UserModule->OnForgotPasswordSent, [this] { ForgotPasswordSent(); });
        FSlots.Bind(UserModule, UserModule->OnForgotPasswordFailed, [this] { ForgotPasswordFailed(); });
    }
}

TForgotPasswordForm::~TForgotPasswordForm() = default;

void TForgotPasswordForm::ShowForgotPassword()
{
    Enable();
    for (QLineEdit *edit : {PlayerIDEdit, FirstNameEdit, LastNameEdit, LocationEdit, EMailEdit})
        edit->clear();
    MaleRadioButton->setChecked(true);
    ShowForm();
    PlayerIDEdit->setFocus();
}

void TForgotPasswordForm::SaveButtonClick()
{
    // Braced initialisation fills ForgotPassword's fields in declaration order, so these five
    // texts must follow that order.
    const cr::AccountChecks::ForgotPassword input{PlayerIDEdit->text(), FirstNameEdit->text(),
                                                  LastNameEdit->text(), EMailEdit->text(),
                                                  LocationEdit->text()};
    if (const QString error = cr::AccountChecks::ForgotPasswordError(input); !error.isEmpty()) {
        TThemeEngineModule::ShowInfo(error);
        return;
    }
    Disable();
    // Sex is sent as 1 for Male and 2 otherwise. The arguments follow the order of the call
    // itself, which differs from the order of the input struct's fields.
    if (UserModule)
        UserModule->ForgotPassword(input.PlayerID, input.FirstName, MaleRadioButton->isChecked() ? 1 : 2,
                                   input.Location, input.Email, input.LastName);
}

void TForgotPasswordForm::ForgotPasswordSent()
{
    TThemeEngineModule::ShowInfo(QStringLiteral("Your password has been sent to your e-mail address!"));
    Enable();
    close();
}

void TForgotPasswordForm::ForgotPasswordFailed()
{
    // Unlike ForgotPasswordSent, no message is shown here; the window just re-enables and closes.
    Enable();
    close();
}
