#pragma once

#include "account/forms/AccountForm.h"
#include "core/SlotBindings.h"

class QAbstractButton;
class QLineEdit;
class QRadioButton;

// The registration window: checks the new account's data in a fixed order and hands
// it to the user module. Shown by the user module's OnShowRegister after the age question.
class TRegisterNewUserForm : public cr::AccountForm {
    Q_OBJECT
public:
    explicit TRegisterNewUserForm(QWidget *parent = nullptr);
    ~TRegisterNewUserForm() override;

    void ShowRegister();
    void Registered();
    void RegisterFailed();
    void RegisterButtonClick();

    QWidget *BackgroundPanel;
    QLineEdit *PlayerIDEdit;
    QLineEdit *PasswordEdit;
    QLineEdit *ConfirmEdit;
    QLineEdit *EMailEdit;
    QLineEdit *FirstNameEdit;
    QLineEdit *LastNameEdit;
    QLineEdit *LocationEdit;
    QRadioButton *LocationYesRadioButton;
    QRadioButton *LocationNoRadioButton;
    QRadioButton *MaleRadioButton;
    QRadioButton *FemaleRadioButton;
    QAbstractButton *RegisterButton;
    QAbstractButton *CancelButton;

protected:
    void FormClose() override;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TRegisterNewUserForm *RegisterNewUserForm;
