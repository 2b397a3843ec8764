#pragma once

#include "account/forms/AccountForm.h"
#include "core/SlotBindings.h"

class QAbstractButton;
class QLineEdit;
class QRadioButton;

// The forgotten-password window: the account's data for the card room to check
// before it mails the password. Shown by the user module's OnShowForgotPassword.
class TForgotPasswordForm : public cr::AccountForm {
    Q_OBJECT
public:
    explicit TForgotPasswordForm(QWidget *parent = nullptr);
    ~TForgotPasswordForm() override;

    void ShowForgotPassword();
    void ForgotPasswordSent();
    void ForgotPasswordFailed();
    void SaveButtonClick();

    QLineEdit *PlayerIDEdit;
    QLineEdit *FirstNameEdit;
    QLineEdit *LastNameEdit;
    QLineEdit *LocationEdit;
    QLineEdit *EMailEdit;
    QRadioButton *MaleRadioButton;
    QRadioButton *FemaleRadioButton;
    QAbstractButton *SaveButton;
    QAbstractButton *CancelButton;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TForgotPasswordForm *ForgotPasswordForm;
