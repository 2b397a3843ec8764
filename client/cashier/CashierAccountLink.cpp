/*
 * Connects a cashier module and a user module in both directions. Attach fills the cashier's Links
 * with lambdas that forward to the user module. It also gives the user module an account-loaded
 * reaction and a play-money total, both taken from the cashier. Detach empties those hooks again.
 * Every lambda captures both modules by reference, so Detach has to run before either module is
 * destroyed while the other still holds a hook.
 */
#include "cashier/CashierAccountLink.h"

#include "account/TUserModule.h"
#include "cashier/TCashierModule.h"

namespace cr {

void CashierAccountLink::Attach(TCashierModule &Cashier, TUserModule &User)
{
    TCashierModule::Links &links = Cashier.Hooks();
    links.Logged = [&User] { return User.Logged(); };
    links.UserID = [&User] { return User.UserID(); };
    links.EmailValidated = [&User] { return User.EmailValidated(); };
    // Stores Action as the user module's after-login action and then opens the login window. The
    // cashier's LoginFirst passes a call that reruns the same cashier operation.
    links.DeferUntilLogin = [&User](std::function<void()> Action) {
        User.SetAfterLoginAction(std::move(Action));
        User.ShowLogin();
    };
    links.ClearDeferredAction = [&User] { User.SetAfterLoginAction(nullptr); };
    // These two are slots set with the user module as owner, not plain functions. Resetting Links
    // in Detach therefore clears them as well.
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

    User.OnAccountInfoLoaded.Set(&Cashier, [&Cashier] { Cashier.AccountInfoChanged(); });
    // Counts reserved chips together with the free balance, so a balance of 1000 with 200 reserved
    // gives 1200.
    User.Hooks().PlayMoneyTotal = [&Cashier] {
        return Cashier.Balance(TCashierModule::PlayMoney) + Cashier.Reserved(TCashierModule::PlayMoney);
    };
}

void CashierAccountLink::Detach(TCashierModule &Cashier, TUserModule &User)
{
    // Assigning a default Links empties every cashier hook in one step, including the slots set in
    // Attach.
    Cashier.Hooks() = TCashierModule::Links();
    User.OnAccountInfoLoaded.Clear();
    User.Hooks().PlayMoneyTotal = nullptr;
}

} // namespace cr
