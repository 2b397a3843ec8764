#pragma once

#include "account/forms/AccountForm.h"
#include "core/SlotBindings.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QRadioButton;

// Changes the logged-in player's name, location, its visibility and sex. Refills
// itself from every profile reply while visible.
class TChangeProfileForm : public cr::AccountForm {
    Q_OBJECT
public:
    explicit TChangeProfileForm(QWidget *parent = nullptr);
    ~TChangeProfileForm() override;

    void ShowChangeProfile();
    void ProfileLoaded();
    void ProfileUpdated();
    void ProfileUpdateFailed();
    void SaveButtonClick();

    QLabel *PlayerIDLabel;
    QLineEdit *FirstNameEdit;
    QLineEdit *LastNameEdit;
    QLineEdit *LocationEdit;
    QRadioButton *LocationYesRadioButton;
    QRadioButton *LocationNoRadioButton;
    QRadioButton *MaleRadioButton;
    QRadioButton *FemaleRadioButton;
    QAbstractButton *SaveButton;
    QAbstractButton *CancelButton;

private:
    void Fill();

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TChangeProfileForm *ChangeProfileForm;
