#pragma once
#include "cashier/CashierHandlers.h"
#include "protocol/ServerModule.h"

namespace cr {

// Plugs the cashier into the server: its tables and the commands it answers.
class CashierModule : public ServerModule {
public:
    explicit CashierModule(Ledger::Clock clock = {});

    std::string Name() const override { return "cashier"; }
    std::vector<Migration> Migrations() const override;
    void Register(CommandRegistry &registry, ServerServices &services) override;
    // A new account starts with play chips, so a player can sit down at once.
    void OnUserCreated(ServerServices &services, int userId) override;

    static constexpr std::int64_t WelcomePlayChips = 1000;

private:
    CashierHandlers FHandlers;
};

} // namespace cr
