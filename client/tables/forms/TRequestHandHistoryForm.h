#pragma once

#include "account/forms/AccountForm.h"
#include "core/SlotBindings.h"

class QAbstractButton;
class QComboBox;
class QRadioButton;
class QSpinBox;

// Asks the server to mail the history of the player's last hands or of one hand, oldest
// or newest first.
class TRequestHandHistoryForm : public cr::AccountForm {
    Q_OBJECT
public:
    explicit TRequestHandHistoryForm(QWidget *parent = nullptr);
    ~TRequestHandHistoryForm() override;

    void HandHistoryShow(int HandID);
    void HandHistorySent();
    void HandHistoryFailed();
    void OkButtonClick();
    void ChoiceChanged();

    QRadioButton *LastHandsRadioButton;
    QSpinBox *LastHandsSpinEdit;
    QRadioButton *HandNumberRadioButton;
    QComboBox *HandNumberComboBox;
    QRadioButton *OldestFirstRadioButton;
    QRadioButton *NewestFirstRadioButton;
    QAbstractButton *OkButton;
    QAbstractButton *CancelButton;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TRequestHandHistoryForm *RequestHandHistoryForm;
