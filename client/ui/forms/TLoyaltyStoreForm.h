#pragma once

#include <QDialog>

// The points store: a placeholder that announces the store's opening.
class TLoyaltyStoreForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoyaltyStoreForm(QWidget *Parent = nullptr);
};

extern TLoyaltyStoreForm *LoyaltyStoreForm;
