/*
 * A small dialog offering real money, play money or cancel. Both money buttons share one handler
 * that opens the blackjack lobby and closes this dialog. It opens when the lobby window invokes
 * its ShowBlackJackWelcome callable, which the constructor binds.
 */
#include "lobby/forms/TBlackJackWelcomeForm.h"

#include "lobby/forms/TBlackJackLobbyForm.h"
#include "lobby/forms/TLobbyForm.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TBlackJackWelcomeForm *BlackJackWelcomeForm = nullptr;

TBlackJackWelcomeForm::TBlackJackWelcomeForm(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("BlackJackWelcomeForm"));
    setWindowTitle(QStringLiteral("CorvalenPoker - Blackjack"));
    TThemeEngineModule::SetWindowStyle(this);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Blackjack"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold; color: #d4af37;"));
    layout->addWidget(title, 1);
    auto *row = new QHBoxLayout;
    // Creates a named button on the bottom row and returns it, so it can be connected where it is
    // made.
    const auto add = [&](const QString &Name, const QString &Caption) {
        auto *button = new QPushButton(Caption, this);
        button->setObjectName(Name);
        row->addWidget(button);
        return button;
    };
    connect(add(QStringLiteral("RealMoneyButton"), QStringLiteral("REAL MONEY")), &QPushButton::clicked, this,
            &TBlackJackWelcomeForm::MoneyButtonClick);
    connect(add(QStringLiteral("PlayMoneyButton"), QStringLiteral("PLAY MONEY")), &QPushButton::clicked, this,
            &TBlackJackWelcomeForm::MoneyButtonClick);
    connect(add(QStringLiteral("CancelButton"), QStringLiteral("CANCEL")), &QPushButton::clicked, this,
            &QDialog::reject);
    layout->addLayout(row);
    setFixedSize(293, 140);
    TThemeEngineModule::FixWindowSize(this);
    // Bound only when the lobby window already exists, so this dialog must be created after it for
    // the Blackjack button to reach it.
    if (LobbyForm)
        FSlots.Bind(LobbyForm, LobbyForm->ShowBlackJackWelcome, [this] { ShowWelcome(); });
}

TBlackJackWelcomeForm::~TBlackJackWelcomeForm() = default;

void TBlackJackWelcomeForm::ShowWelcome()
{
    TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
}

void TBlackJackWelcomeForm::MoneyButtonClick()
{
    // The money choice is not passed on: both buttons lead to the same lobby. The lobby is shown
    // before this dialog closes.
    if (BlackJackLobbyForm)
        BlackJackLobbyForm->ShowLobby();
    accept();
}
