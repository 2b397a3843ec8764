/*
 * Connects the cashier to the server: it supplies the schema migrations, binds each cashier
 * command to a CashierHandlers method, and credits welcome play chips when a user is created. All
 * handlers share the one CashierHandlers member, which is built with the clock given to the
 * constructor.
 */
#include "cashier/CashierModule.h"

#include "cashier/CashierSchema.h"
#include "cashier/Money.h"
#include "protocol/CommandRegistry.h"
#include "protocol/ServerServices.h"

namespace cr {

// The clock is handed on to the handlers, which build each of their Ledgers with it.
CashierModule::CashierModule(Ledger::Clock clock) : FHandlers(std::move(clock)) {}

std::vector<Migration> CashierModule::Migrations() const
{
    return CashierSchema::Migrations();
}

void CashierModule::Register(CommandRegistry &registry, ServerServices &)
{
    using Method = void (CashierHandlers::*)(RequestContext &);
    struct Entry {
        const char *Object;
        const char *Command;
        const char *ReplyObject;
        Access Need;
        Method Handler;
    };
    // Requests about one's own money name the user and must be that user's; the reference
    // lists are part of the synchronisation every client runs before anybody logs in.
    static const Entry Table[] = {
        {"account", "aogetbalanceinfo", "cashier", Access::Self, &CashierHandlers::GetBalanceInfo},
        {"account", "aogetmailingaddress", "cashier", Access::Self, &CashierHandlers::GetMailingAddress},
        {"account", "aochangemailingaddress", "cashier", Access::Self,
         &CashierHandlers::ChangeMailingAddress},
        {"account", "aodeposit", "cashier", Access::Self, &CashierHandlers::Deposit},
        {"account", "aowithdrawal", "cashier", Access::Self, &CashierHandlers::Withdrawal},
        {"account", "aogethistory", "cashier", Access::Self, &CashierHandlers::GetHistory},
        {"account", "aochangebalance", "cashier", Access::Self, &CashierHandlers::ChangeBalance},
        {"api", "apgetcountries", "cashier", Access::Public, &CashierHandlers::GetCountries},
        {"api", "apgetstates", "cashier", Access::Public, &CashierHandlers::GetStates},
        {"api", "apgetcurrencies", "conversions", Access::Public, &CashierHandlers::GetCurrencies},
    };
    // Each lambda captures this and calls the member through the stored pointer, so the registry
    // must not run a handler after this module is destroyed.
    for (const Entry &e : Table)
        registry.Add(e.Object, e.Command, e.ReplyObject, e.Need,
                     [this, h = e.Handler](RequestContext &ctx) { (FHandlers.*h)(ctx); });
}

void CashierModule::OnUserCreated(ServerServices &services, int userId)
{
    // A temporary Ledger on the system clock credits WelcomePlayChips whole units of play currency
    // (type 1) under the Welcome kind; if the credit throws, nothing is stored.
    Ledger(services.Db)
        .Credit(userId, static_cast<int>(CurrencyType::Play), Money::FromWhole(WelcomePlayChips),
                journal::Welcome, "Welcome play chips");
}

} // namespace cr
