#pragma once

#include "account/forms/AccountForm.h"
#include "core/SlotBindings.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;

// Changes the logged-in player's password: the current one, the new one twice and
// whether to remember the login. Shown by the user module's OnShowChangePassword.
class TChangePasswordForm : public cr::AccountForm {
    Q_OBJECT
public:
    explicit TChangePasswordForm(QWidget *parent = nullptr);
    ~TChangePasswordForm() override;

    void ShowChangePassword();
    void PasswordChanged();
    void PasswordChangeFailed();
    void SaveButtonClick();

    QLabel *PlayerIDLabel;
    QLineEdit *CurrentPasswordEdit;
    QLineEdit *PasswordEdit;
    QLineEdit *ConfirmEdit;
    QCheckBox *RememberCheckBox;
    QAbstractButton *SaveButton;
    QAbstractButton *CancelButton;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TChangePasswordForm *ChangePasswordForm;
