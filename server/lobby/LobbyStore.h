#pragma once
#include "lobby/LobbyListing.h"
#include "store/Migration.h"

#include <vector>

namespace cr {

class Database;
class TableDirectory;

// The tables and tournaments the card room offers, kept in the database so they come back
// after a restart; the live figures (seats, waiting lists) are the directory's alone.
class LobbyStore {
public:
    static std::vector<Migration> Migrations();
    static void SaveTable(Database &db, const LobbyTable &table);
    static void SaveTournament(Database &db, const LobbyTournament &tournament);
    static void DeleteTable(Database &db, std::int32_t id);
    static void DeleteTournament(Database &db, std::int32_t id);
    // Lists every stored table and tournament in the directory; returns how many.
    static int LoadInto(Database &db, TableDirectory &directory);
};

} // namespace cr
