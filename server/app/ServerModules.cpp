#include "app/ServerModules.h"

#include "accounts/AccountsModule.h"
#include "files/FilesModule.h"

#if __has_include("cashier/CashierModule.h")
#include "cashier/CashierModule.h"
#define CR_HAVE_CASHIER 1
#endif
#if __has_include("lobby/LobbyModule.h")
#include "lobby/LobbyModule.h"
#define CR_HAVE_LOBBY 1
#endif
#if __has_include("tables/TablesModule.h")
#include "tables/TablesModule.h"
#define CR_HAVE_TABLES 1
#endif
#if __has_include("demo/DemoData.h")
#include "demo/DemoData.h"
#define CR_HAVE_DEMO 1
#endif

namespace cr {

std::vector<std::unique_ptr<ServerModule>> CreateServerModules()
{
    std::vector<std::unique_ptr<ServerModule>> modules;
    modules.push_back(std::make_unique<AccountsModule>());
    modules.push_back(std::make_unique<FilesModule>());
#ifdef CR_HAVE_CASHIER
    modules.push_back(std::make_unique<CashierModule>());
#endif
#ifdef CR_HAVE_LOBBY
    modules.push_back(std::make_unique<LobbyModule>());
#endif
#ifdef CR_HAVE_TABLES
    modules.push_back(std::make_unique<TablesModule>());
#endif
    return modules;
}

std::vector<DemoAccount> CreateDemoData(ServerServices &services)
{
#ifdef CR_HAVE_DEMO
    return BuildDemoData(services);
#else
    const DemoAccount demo{"demo1", "demo1pass"};
    AccountsModule::CreateDemoAccount(services, demo.LoginName, demo.Password);
    return {demo};
#endif
}

} // namespace cr
