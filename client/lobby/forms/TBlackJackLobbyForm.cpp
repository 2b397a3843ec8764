/*
 * Shows a fixed-size blackjack lobby dialog centred on the poker lobby and keeps the two lobbies
 * out of each other's way. Whenever this dialog becomes the active window, the lobby module
 * minimizes the poker lobby, and ending the dialog restores it.
 */
#include "lobby/forms/TBlackJackLobbyForm.h"

#include "lobby/TLobbyModule.h"
#include "lobby/forms/TLobbyForm.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TBlackJackLobbyForm *BlackJackLobbyForm = nullptr;

TBlackJackLobbyForm::TBlackJackLobbyForm(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("BlackJackLobbyForm"));
    setWindowTitle(QStringLiteral("CorvalenPoker - Blackjack Lobby"));
    TThemeEngineModule::SetWindowStyle(this);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Blackjack"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 40px; font-weight: bold; color: #d4af37;"));
    layout->addWidget(title, 1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    setFixedSize(792, 544);
    TThemeEngineModule::FixWindowSize(this);
}

// Moving by the difference of the two centres puts them together. A lobby frame centred at (500,
// 400) and this 792 by 544 rect centred at (395, 271) give a top-left of (105, 129).
void TBlackJackLobbyForm::ShowLobby()
{
    // Centred on the main window.
    if (LobbyForm)
        move(LobbyForm->frameGeometry().center() - rect().center());
    show();
    raise();
}

void TBlackJackLobbyForm::changeEvent(QEvent *Event)
{
    QDialog::changeEvent(Event);
    // Only a change that leaves this dialog active minimizes the lobby; losing activation does
    // nothing.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && LobbyModule)
        LobbyModule->MinimizeLobbyWindow();
}

void TBlackJackLobbyForm::done(int Result)
{
    // Accept, reject and closing the window all end in done, so every way out restores the lobby,
    // and it does so after the base call has hidden this dialog.
    QDialog::done(Result);
    if (LobbyModule)
        LobbyModule->RestoreLobbyWindow();
}
