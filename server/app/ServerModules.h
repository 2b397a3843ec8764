#pragma once
#include "protocol/ServerModule.h"

#include <memory>
#include <string>
#include <vector>

namespace cr {

struct ServerServices;

// The modules cardroomd runs, in registration order. The account, file and web modules are
// always there; the cashier, lobby and table modules join when their folders provide them:
//   server/cashier/CashierModule.h  -> class cr::CashierModule : public ServerModule
//   server/lobby/LobbyModule.h      -> class cr::LobbyModule : public ServerModule
//   server/tables/TablesModule.h    -> class cr::TablesModule : public ServerModule
std::vector<std::unique_ptr<ServerModule>> CreateServerModules();

// A demo account made by --demo, printed as "demo account <name> <password>".
struct DemoAccount {
    std::string LoginName;
    std::string Password;
};

// Fills a fresh database with demo data. server/demo/DemoData.h, when present, provides
//   std::vector<cr::DemoAccount> cr::BuildDemoData(cr::ServerServices &services);
// and that is used; otherwise one demo account is created here.
std::vector<DemoAccount> CreateDemoData(ServerServices &services);

} // namespace cr
