#pragma once

#include "core/SlotBindings.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

// The cashier window: the player's session, mailing address and balances, with the
// buttons that lead to buying chips, cashing out, the history and free play chips.
class TCashierForm : public QWidget {
    Q_OBJECT
public:
    explicit TCashierForm(QWidget *parent = nullptr);
    ~TCashierForm() override;

    // Fills every label from the cashier and user modules.
    void Refresh();

    QLabel *PlayerIDLabel;
    QLabel *EmailLabel;
    QLabel *LastLoggedLabel;
    QLabel *TotalLoggedLabel;
    QLabel *RealNameLabel;
    QLabel *PhoneLabel;
    QLabel *AddressLabel;
    QLabel *CityLabel;
    QLabel *StateLabel;
    QLabel *ZipLabel;
    QLabel *CountryLabel;
    // Available, in play (or on hold) and total, per group.
    QLabel *RealLabels[3];
    QLabel *BonusLabels[3];
    QLabel *PlayLabels[3];
    QLabel *PointsLabel;
    QGroupBox *PlayMoneyGroup;
    QGroupBox *PointsGroup;

    QPushButton *DepositButton;
    QPushButton *CashOutButton;
    QPushButton *HistoryButton;
    QPushButton *PointsStoreButton;
    QPushButton *ReloadChipsButton;
    QPushButton *LeaveButton;

private:
    void ShowCashier();

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The cashier window (null outside its lifetime).
extern TCashierForm *CashierForm;
