/*
 * Lets the logged-in player change the password in a window that is built once and reused. The
 * user module's OnShowChangePassword opens it enabled, with the three edits cleared. Save
 * validates the edits with AccountChecks, disables the window and hands the change to the user
 * module. The module's success or failure event then shows a message and closes the window.
 * Cancel, Escape and the close box simply close it.
 */
#include "account/forms/TChangePasswordForm.h"

#include "account/AccountChecks.h"
#include "account/TUserModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

TChangePasswordForm *ChangePasswordForm = nullptr;

TChangePasswordForm::TChangePasswordForm(QWidget *parent)
    : AccountForm(QStringLiteral("ChangePasswordForm"), QStringLiteral("CorvalenPoker - Change password"),
                  QSize(276, 246), parent)
{
    // A direct child of the window. The labels and edits the helpers add are also children of the
    // window, placed over the group's area rather than inside it.
    auto *group = new QGroupBox(QStringLiteral(" Enter New Password"), this);
    group->setGeometry(8, 6, 260, 152);
    AddLabel(QStringLiteral("Player ID:"), 18, 30, 110);
    PlayerIDLabel = AddLabel(QString(), 132, 30, 126);
    PlayerIDLabel->setObjectName(QStringLiteral("PlayerIDLabel"));
    AddLabel(QStringLiteral("Current password:"), 18, 56, 110);
    // Each password edit is masked and holds at most 30 characters.
    CurrentPasswordEdit = AddEdit(QStringLiteral("CurrentPasswordEdit"), 132, 54, 126, 30, true);
    AddLabel(QStringLiteral("New password:"), 18, 83, 110);
    PasswordEdit = AddEdit(QStringLiteral("PasswordEdit"), 132, 81, 126, 30, true);
    AddLabel(QStringLiteral("Confirm password:"), 18, 110, 110);
    ConfirmEdit = AddEdit(QStringLiteral("ConfirmEdit"), 132, 108, 126, 30, true);
    RememberCheckBox = new QCheckBox(QStringLiteral("Remember Player ID and password"), this);
    RememberCheckBox->setObjectName(QStringLiteral("RememberCheckBox"));
    TThemeEngineModule::SetThemeObject(RememberCheckBox, QStringLiteral("CheckBox"));
    RememberCheckBox->setGeometry(18, 134, 240, 20);
    // Checked only here, so the player's choice carries over between showings.
    RememberCheckBox->setChecked(true);
    QLabel *note =
        AddLabel(QStringLiteral("To change your password, you must enter your current password in the top "
                                "box, then enter your new password twice (to confirm it)."),
                 10, 162, 256, 44);
    note->setWordWrap(true);
    SaveButton = AddButton(QStringLiteral("SaveButton"), QStringLiteral("Save"), 50, 212, 80);
    CancelButton = AddButton(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), 146, 212, 80);
    // Cancel stays clickable while a request is pending.
    FKeepEnabled = CancelButton;

    // Enter in the confirm edit saves, and Escape there closes the window.
    SetKeyRule(ConfirmEdit, {0, [this] { SaveButtonClick(); }, true, false});
    connect(SaveButton, &QAbstractButton::clicked, this, &TChangePasswordForm::SaveButtonClick);
    connect(CancelButton, &QAbstractButton::clicked, this, &QWidget::close);
    // The bindings are made only if the user module exists when the form is built; without them
    // the form is never shown or told of results.
    if (UserModule) {
        FSlots.Bind(UserModule, UserModule->OnShowChangePassword, [this] { ShowChangePassword(); });
        FSlots.Bind(UserModule, UserModule->OnPasswordChanged, [this] { PasswordChanged(); });
        FSlots.Bind(UserModule, UserModule->OnPasswordChangeFailed, [this] { PasswordChangeFailed(); });
    }
}

TChangePasswordForm::~TChangePasswordForm() = default;

void TChangePasswordForm::ShowChangePassword()
{
    // The success and failure handlers close the window without enabling it, so the controls are
    // turned back on here at the next showing.
    Enable();
    PlayerIDLabel->setText(UserModule ? UserModule->LoginName() : QString());
    CurrentPasswordEdit->clear();
    PasswordEdit->clear();
    ConfirmEdit->clear();
    ShowForm();
    CurrentPasswordEdit->setFocus();
}

void TChangePasswordForm::SaveButtonClick()
{
    const QString error = cr::AccountChecks::ChangePasswordError(CurrentPasswordEdit->text(),
                                                                 PasswordEdit->text(), ConfirmEdit->text());
    // An empty text means every check passed.
    if (!error.isEmpty()) {
        TThemeEngineModule::ShowInfo(error);
        return;
    }
    Disable();
    // The window stays disabled until the module raises OnPasswordChanged or
    // OnPasswordChangeFailed.
    if (UserModule)
        UserModule->ChangePassword(CurrentPasswordEdit->text(), PasswordEdit->text(),
                                   RememberCheckBox->isChecked());
}

void TChangePasswordForm::PasswordChanged()
{
    TThemeEngineModule::ShowInfo(QStringLiteral("Password has been changed successfully!"));
    close();
}

void TChangePasswordForm::PasswordChangeFailed()
{
    TThemeEngineModule::ShowInfo(QStringLiteral("Changing of password has failed!"));
    close();
}
