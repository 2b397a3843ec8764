// The lobby window's player line: who is logged in, and the play chips and cash he has
// available, kept current with every balance the cashier receives.
#include "lobby/forms/TLobbyForm.h"

#include "account/TUserModule.h"
#include "cashier/TCashierModule.h"
#include "core/TConversions.h"
#include "core/TDataList.h"

#include <QLabel>
#include <QLocale>

QString TLobbyForm::PlayerLineText()
{
    if (!UserModule || !UserModule->Logged())
        return QStringLiteral("Not logged in");
    QString text = QStringLiteral("Logged in as ") + UserModule->LoginName();
    if (!CashierModule)
        return text;
    const TDataList &balances = CashierModule->Balances();
    // Play chips are whole chips; cash shows its cents.
    if (balances.FindChild(TCashierModule::PlayMoney))
        text += QStringLiteral("   Play chips: ") +
                QLocale(QLocale::English)
                    .toString(CashierModule->Balance(TCashierModule::PlayMoney).Raw() / TCurrency::Scale);
    if (balances.FindChild(TCashierModule::RealMoney))
        text += QStringLiteral("   Cash: ") +
                Conversions.Cur2Str(TCashierModule::RealMoney, 2,
                                    CashierModule->Balance(TCashierModule::RealMoney));
    return text;
}

void TLobbyForm::UpdatePlayerLine()
{
    if (!FPlayerLabel)
        return;
    // The cashier is built after this window: its balance slot is taken once it exists.
    if (CashierModule && !CashierModule->OnBalancesChanged.IsSet())
        FSlots.Bind(CashierModule, CashierModule->OnBalancesChanged, [this] { UpdatePlayerLine(); });
    FPlayerLabel->setText(PlayerLineText());
}
