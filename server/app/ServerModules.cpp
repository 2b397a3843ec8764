/*
 * Lists the built-in modules in the order the server adds them after its own handshake module, and
 * hands demo data creation to the demo builder. The order returned here is the order in which the
 * server runs their migrations, registers their commands, starts them and reports closed
 * connections to them.
 */
#include "app/ServerModules.h"

#include "accounts/AccountsModule.h"
#include "files/FilesModule.h"

#include "cashier/CashierModule.h"
#include "cluster/ClusterModule.h"
#include "demo/DemoData.h"
#include "hands/HandsModule.h"
#include "lobby/LobbyModule.h"
#include "notes/NotesModule.h"
#include "tables/TablesModule.h"
#include "tournaments/TournamentsModule.h"
#include "waiting/WaitingListModule.h"

namespace cr {

std::vector<std::unique_ptr<ServerModule>> CreateServerModules()
{
    // Each call builds new module objects owned by the returned vector.
    std::vector<std::unique_ptr<ServerModule>> modules;
    modules.push_back(std::make_unique<ClusterModule>());
    modules.push_back(std::make_unique<AccountsModule>());
    modules.push_back(std::make_unique<FilesModule>());
    modules.push_back(std::make_unique<CashierModule>());
    modules.push_back(std::make_unique<LobbyModule>());
    modules.push_back(std::make_unique<TablesModule>());
    modules.push_back(std::make_unique<NotesModule>());
    modules.push_back(std::make_unique<TournamentsModule>());
    modules.push_back(std::make_unique<HandsModule>());
    modules.push_back(std::make_unique<WaitingListModule>());
    return modules;
}

std::vector<DemoAccount> CreateDemoData(ServerServices &services)
{
    // The returned accounts are the ones the server keeps to print.
    return BuildDemoData(services);
}

} // namespace cr
