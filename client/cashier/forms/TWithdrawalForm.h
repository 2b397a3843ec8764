#pragma once

#include "core/SlotBindings.h"
#include "core/TCurrency.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The cash-out window: shows what may be cashed out and sends a real-money cash-out
// through the cashier module.
class TWithdrawalForm : public QWidget {
    Q_OBJECT
public:
    explicit TWithdrawalForm(QWidget *parent = nullptr);
    ~TWithdrawalForm() override;

    // Takes the real-money balance as what is available and fills the amount.
    void PrepareWithdrawal();
    void SubmitButtonClick();
    TCurrency Available() const { return FAvailable; }

    QLabel *AvailableLabel;
    QLineEdit *AmountEdit;
    QPushButton *SubmitButton;
    QPushButton *CancelButton;

private:
    void ShowWithdrawal();
    void WithdrawalDone();
    void WithdrawalFailed();
    void SetBusy(bool Busy);

    TCurrency FAvailable;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The cash-out window (null outside its lifetime).
extern TWithdrawalForm *WithdrawalForm;
