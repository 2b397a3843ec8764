#pragma once

#include <QDialog>

// The blackjack welcome: choose real or play money, both lead to the blackjack lobby.
class TBlackJackWelcomeForm : public QDialog {
    Q_OBJECT
public:
    explicit TBlackJackWelcomeForm(QWidget *Parent = nullptr);
    ~TBlackJackWelcomeForm() override;

    void ShowWelcome();
    void MoneyButtonClick();
};

extern TBlackJackWelcomeForm *BlackJackWelcomeForm;
