#pragma once
#include "store/Migration.h"

#include <cstdint>
#include <vector>

namespace cr {

class Database;

// Hands out hand ids that are never issued twice, not even after a crash: before an id is
// used, the database already remembers a ceiling above it (ids are reserved in small blocks),
// and a restart goes on from that ceiling. Ids a crash leaves unused are skipped, never reused.
class HandIdReserve {
public:
    static constexpr std::int64_t FirstHandId = 1000001;
    static constexpr std::int64_t Block = 16;

    static std::vector<Migration> Migrations();

    explicit HandIdReserve(Database &db) : FDb(db) {}
    std::int64_t Next();

private:
    Database &FDb;
    std::int64_t FNext = 0;
    std::int64_t FCeiling = 0; // ids below it are reserved for this run
};

} // namespace cr
