// The lobby window's player line: who is logged in, and the play chips and cash he has
// available, kept current with every balance the cashier receives.
#include "lobby/forms/TLobbyForm.h"

#include "lobby/TLobbyModule.h"

#include <QLabel>

QString TLobbyForm::PlayerLineText()
{
    const TLobbyModule::Links *links = LobbyModule ? &LobbyModule->Hooks() : nullptr;
    const QString name = links && links->LoginName ? links->LoginName() : QString();
    if (name.isEmpty())
        return QStringLiteral("Not logged in");
    QString text = QStringLiteral("Logged in as ") + name;
    const QString balances = links->BalanceSummary ? links->BalanceSummary() : QString();
    if (!balances.isEmpty())
        text += QStringLiteral("   ") + balances;
    return text;
}

void TLobbyForm::UpdatePlayerLine()
{
    if (FPlayerLabel)
        FPlayerLabel->setText(PlayerLineText());
}
