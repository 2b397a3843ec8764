#pragma once

#include "core/SlotBindings.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks the server where a player sits: one field for the player's id (login name).
class TFindPlayerForm : public QWidget {
    Q_OBJECT
public:
    // Where Find sends the name (default: the user module's FindPlayer).
    using FindSender = std::function<void(const QString &PlayerName)>;

    explicit TFindPlayerForm(QWidget *parent = nullptr);
    ~TFindPlayerForm() override;

    void ShowFindPlayer();
    void FindButtonClick();
    void SetFindSender(FindSender Sender) { FSender = std::move(Sender); }

    QLabel *PlayerIDLabel;
    QLineEdit *PlayerIDEdit;
    QPushButton *FindButton;
    QPushButton *CancelButton;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    FindSender FSender;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The find player window (null outside its lifetime).
extern TFindPlayerForm *FindPlayerForm;
