#pragma once
#include "protocol/ServerModule.h"

#include <memory>
#include <string>
#include <vector>

namespace cr {

struct ServerServices;

// The modules cardroomd runs, in registration order: cluster, accounts, files, cashier, lobby, tables
// (the handshake module is always first, added by the server itself).
std::vector<std::unique_ptr<ServerModule>> CreateServerModules();

// A demo account made by --demo, printed as "demo account <name> <password>".
struct DemoAccount {
    std::string LoginName;
    std::string Password;
};

// Fills a fresh database with demo data (server/demo/ builds it).
std::vector<DemoAccount> CreateDemoData(ServerServices &services);

} // namespace cr
