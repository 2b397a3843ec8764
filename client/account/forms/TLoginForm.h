#pragma once

#include "account/forms/AccountForm.h"
#include "core/SlotBindings.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;

// The login window: player id, password and "remember", handed to the user module.
// Created once, hidden between uses, shown by the user module's OnShowLogin.
class TLoginForm : public cr::AccountForm {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget *parent = nullptr);
    ~TLoginForm() override;

    // User module slots.
    void ShowLogin();
    void LoginDone();
    void LoginFailed();

    void LoginButtonClick();
    void CancelButtonClick();
    void ForgotPasswordButtonClick();
    // Closes this window and starts a registration (age question first).
    void CreateAccountLinkClick();
    void EnableForm();

    QLineEdit *PlayerIDEdit;
    QLineEdit *PasswordEdit;
    QCheckBox *RememberCheckBox;
    QAbstractButton *LoginButton;
    QAbstractButton *CancelButton;
    QAbstractButton *ForgotPasswordButton;
    QLabel *CreateAccountLink;

protected:
    void FormClose() override;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TLoginForm *LoginForm;
