#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// Asks support to move money to another player: an amount in whole dollars and the
// player's name. The user module sends the request and shows the server's answer.
class TTransferFundsForm : public QWidget {
    Q_OBJECT
public:
    explicit TTransferFundsForm(QWidget *parent = nullptr);
    ~TTransferFundsForm() override;

    // Opens the window with fresh fields.
    void ShowTransfer();
    void OkButtonClick();

    QLineEdit *AmountEdit;
    QLineEdit *PlayerNameEdit;
    QPushButton *OkButton;
    QPushButton *CancelButton;

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
};

// The transfer funds window (null outside its lifetime).
extern TTransferFundsForm *TransferFundsForm;
