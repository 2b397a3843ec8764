/*
 * Connects the cashier module to the user, lobby and process modules, and skips any module passed
 * as null. The user part forwards the cashier's login, account and transfer queries to the user
 * module. The lobby part routes the lobby's cashier and mailing-address commands to the cashier
 * windows. The process part lets tables read and refresh cashier balances and open the cashier,
 * and the cashier notifies the process module whenever its balances change. Detach undoes each
 * part for the modules it is given, but the cashier's own links are reset whatever is passed.
 */
#include "cashier/CashierLinks.h"

#include "account/TUserModule.h"
#include "cashier/TCashierModule.h"
#include "core/TDataList.h"
#include "lobby/TLobbyModule.h"
#include "tables/TProcessModule.h"

namespace cr {

namespace {

// Fills every user-related cashier link plus the user module's two reverse hooks. The captured
// references must stay valid until Detach.
void AttachUser(TCashierModule &Cashier, TUserModule &User)
{
    TCashierModule::Links &links = Cashier.Hooks();
    links.Logged = [&User] { return User.Logged(); };
    links.UserID = [&User] { return User.UserID(); };
    links.EmailValidated = [&User] { return User.EmailValidated(); };
    // This is the login-first path: the action is parked in the user module, and the login window
    // is shown.
    links.DeferUntilLogin = [&User](std::function<void()> Action) {
        User.SetAfterLoginAction(std::move(Action));
        User.ShowLogin();
    };
    links.ClearDeferredAction = [&User] { User.SetAfterLoginAction(nullptr); };
    links.ShowValidateEmail.Set(&User, [&User] { User.ShowValidateEmail(); });
    links.RequestPlayChips.Set(&User, [&User] { User.RequestPlayChips(); });
    links.PlayChipsRequested = [&User] { return User.PlayChipsRequested(); };
    links.SetPlayChipsRequested = [&User](bool Value) { User.SetPlayChipsRequested(Value); };
    links.LoginName = [&User] { return User.LoginName(); };
    links.Email = [&User] { return User.Email(); };
    links.LastLoggedTime = [&User] { return User.LastLoggedTime(); };
    links.TotalLoggedSeconds = [&User] { return User.TotalLoggedSeconds(); };
    links.TransferMoney = [&User](int UserID, int Amount, const QString &ToName, const QString &FromName) {
        User.TransferMoney(UserID, Amount, ToName, FromName);
    };
    // Each account-info reply from the user module reaches the cashier's changed event through
    // AccountInfoChanged.
    User.OnAccountInfoLoaded.Set(&Cashier, [&Cashier] { Cashier.AccountInfoChanged(); });
    // Play-money total is balance plus reserved, e.g. 1000 free and 200 reserved give 1200.
    User.Hooks().PlayMoneyTotal = [&Cashier] {
        return Cashier.Balance(TCashierModule::PlayMoney) + Cashier.Reserved(TCashierModule::PlayMoney);
    };
}

} // namespace

void CashierLinks::Attach(TCashierModule &Cashier, TUserModule *User, TLobbyModule *Lobby,
                          TProcessModule *Process)
{
    if (User)
        AttachUser(Cashier, *User);
    if (Lobby) {
        Lobby->Hooks().OpenCashier.Set(&Cashier, [&Cashier] { Cashier.ShowCashier(); });
        Lobby->Hooks().OpenMailingAddress.Set(&Cashier, [&Cashier] { Cashier.ShowMailingAddress(); });
    }
    if (Process) {
        // The cashier fires this after balance, deposit and withdrawal replies. The balance list
        // it passes is ignored here, and the process module is only told to update. Process is
        // captured as a pointer copy.
        Cashier.Hooks().UpdateUserBalance.Set(Process,
                                              [Process](const TDataList &) { Process->UpdateUserBalance(); });
        // Returns false and leaves both out strings untouched when the currency has no balance
        // entry. A table can thus tell an unknown currency from a zero balance.
        Process->Hooks().Balance = [&Cashier](int CurrencyID, QString &Balance, QString &Reserved) {
            if (!Cashier.Balances().FindChild(CurrencyID))
                return false;
            Balance = Cashier.Balance(CurrencyID).ToText();
            Reserved = Cashier.Reserved(CurrencyID).ToText();
            return true;
        };
        // Tables can ask for new balances. RefreshBalances sends nothing while logged out.
        Process->Hooks().RefreshBalance = [&Cashier] { Cashier.RefreshBalances(); };
        Process->Hooks().ShowCashier.Set(&Cashier, [&Cashier] { Cashier.ShowCashier(); });
    }
}

void CashierLinks::Detach(TCashierModule &Cashier, TUserModule *User, TLobbyModule *Lobby,
                          TProcessModule *Process)
{
    // The cashier links are reset even when User is null, which also drops the UpdateUserBalance
    // slot set for the process module.
    Cashier.Hooks() = TCashierModule::Links();
    if (User) {
        User->OnAccountInfoLoaded.Clear();
        User->Hooks().PlayMoneyTotal = nullptr;
    }
    if (Lobby) {
        Lobby->Hooks().OpenCashier.Clear();
        Lobby->Hooks().OpenMailingAddress.Clear();
    }
    if (Process) {
        Process->Hooks().Balance = nullptr;
        Process->Hooks().RefreshBalance = nullptr;
        Process->Hooks().ShowCashier.Clear();
    }
}

} // namespace cr
