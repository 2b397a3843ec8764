#pragma once

#include "core/SlotBindings.h"

#include <QDialog>

// The blackjack welcome: choose real or play money, both lead to the blackjack lobby.
class TBlackJackWelcomeForm : public QDialog {
    Q_OBJECT
public:
    explicit TBlackJackWelcomeForm(QWidget *Parent = nullptr);
    ~TBlackJackWelcomeForm() override;

    void ShowWelcome();
    void MoneyButtonClick();

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TBlackJackWelcomeForm *BlackJackWelcomeForm;
