#pragma once

#include <QDialog>

// The blackjack lobby: while it is in front the poker lobby steps aside, and closing
// it brings the poker lobby back.
class TBlackJackLobbyForm : public QDialog {
    Q_OBJECT
public:
    explicit TBlackJackLobbyForm(QWidget *Parent = nullptr);

    void ShowLobby();

protected:
    void changeEvent(QEvent *Event) override;
    void done(int Result) override;
};

extern TBlackJackLobbyForm *BlackJackLobbyForm;
