#pragma once

#include "account/forms/AccountForm.h"
#include "core/SlotBindings.h"

class QAbstractButton;
class QLabel;
class QLineEdit;

// Changes the account's e-mail address (the server mails a validation code) and
// validates it with that code. Every close asks for the profile again, so the
// validation state the rest of the client shows is fresh.
class TChangeValidateEmailForm : public cr::AccountForm {
    Q_OBJECT
public:
    explicit TChangeValidateEmailForm(QWidget *parent = nullptr);
    ~TChangeValidateEmailForm() override;

    void ShowValidateEmail();
    void EmailStateLoaded();
    void EmailValidated();
    void EmailValidationFailed();
    void SubmitButtonClick();
    void ValidateButtonClick();

    QLabel *PlayerIDLabel;
    QLineEdit *EMailEdit;
    QLineEdit *ValidationCodeEdit;
    QAbstractButton *SubmitButton;
    QAbstractButton *ResendButton;
    QAbstractButton *ValidateButton;
    QAbstractButton *CloseButton;

protected:
    void FormClose() override;

private:
    void Fill();

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TChangeValidateEmailForm *ChangeValidateEmailForm;
