#pragma once
#include "app/ServerModules.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cr {

class Database;
class TableDirectory;
struct ServerServices;

// What `cardroomd --demo` starts with: demo accounts with known passwords and money in
// every currency, and a lobby of tables for every game, limit and currency plus a few
// tournaments and sit & go's. Running it again on the same database adds nothing twice.
std::vector<DemoAccount> BuildDemoData(ServerServices &services);

// Accounts for load tests: "bulk1".."bulk<count>", all with the password "bulkpass" and the
// welcome play chips, created in one transaction. Existing ones are kept. Returns how many
// were created.
inline const std::string BulkPrefix = "bulk";
inline const std::string BulkPassword = "bulkpass";
int BuildBulkPlayers(ServerServices &services, int count);

// The lobby part alone: stores every demo table and tournament and, when a directory is
// given, lists them there too. Tournament start times count from nowMs (UTC).
// Returns how many tables and tournaments there are.
int BuildDemoLobby(Database &db, TableDirectory *directory, std::int64_t nowMs);

} // namespace cr
