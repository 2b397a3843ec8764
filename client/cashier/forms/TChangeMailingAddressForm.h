#pragma once

#include "account/forms/AccountForm.h"
#include "core/SlotBindings.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;

// Changes the logged-in player's mailing address. The country and state lists come
// from the cashier module; the state entry with id 1 stands for "no US state" and the
// country flagged "usa" is the USA, and the two lists keep each other consistent.
class TChangeMailingAddressForm : public cr::AccountForm {
    Q_OBJECT
public:
    explicit TChangeMailingAddressForm(QWidget *parent = nullptr);
    ~TChangeMailingAddressForm() override;

    void ShowMailingAddress();
    void MailingAddressLoaded();
    void MailingAddressChanged();
    void MailingAddressChangeFailed();
    void SaveButtonClick();
    void CountryComboBoxChange();
    void StateComboBoxChange();

    QLabel *PlayerIDLabel;
    QLineEdit *FirstNameEdit;
    QLineEdit *LastNameEdit;
    QLineEdit *Address1Edit;
    QLineEdit *Address2Edit;
    QLineEdit *CityEdit;
    QComboBox *CountryComboBox;
    QComboBox *StateComboBox;
    QLineEdit *ProvinceEdit;
    QLineEdit *ZIPEdit;
    QLineEdit *PhoneEdit;
    QAbstractButton *SaveButton;
    QAbstractButton *CancelButton;

private:
    void Fill();
    void ApplyProvinceRule();
    bool StateIsNone() const;
    bool CountryIsUSA() const;
    // Selects an entry without running the other list's rule.
    void Select(QComboBox *Box, int Index);

    bool FSelecting = false;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TChangeMailingAddressForm *ChangeMailingAddressForm;
