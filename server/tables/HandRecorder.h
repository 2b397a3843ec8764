#pragma once
#include "store/Migration.h"
#include "tables/HandIdReserve.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cr {

class Database;

// Keeps the record of every finished hand in the database: one row per hand with the
// whole deal (every card shown) and one row per human player with the hand as that player
// saw it, which is the content the recorded-hands and hand-history features replay.
class HandRecorder {
public:
    struct PlayerRecord {
        std::int32_t UserId = 0;
        int Seat = 0;
        std::string Content; // game elements: a snapshot, then every element up to "handend"
    };
    struct Hand {
        std::int64_t HandId = 0;
        std::int32_t TableId = 0;
        std::string TableName;
        std::int64_t StartedMs = 0;
        std::int64_t EndedMs = 0;
        std::string Content; // the whole deal
        std::vector<PlayerRecord> Players;
    };

    static std::vector<Migration> Migrations();

    explicit HandRecorder(Database &db) : FDb(db), FIds(db) {}

    // Hand ids are reserved durably, so they stay unique across restarts and crashes.
    std::int64_t NextHandId();
    void Save(const Hand &hand);

    // The content of a hand as the user saw it; empty when the user was not dealt in.
    std::string ContentFor(std::int64_t handId, std::int32_t userId);
    // Newest first.
    std::vector<std::int64_t> HandsOf(std::int32_t userId, int count);

private:
    Database &FDb;
    HandIdReserve FIds;
};

} // namespace cr
