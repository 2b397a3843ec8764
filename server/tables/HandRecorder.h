#pragma once
#include "store/Migration.h"
#include "tables/HandIdReserve.h"

#include <cstdint>
#include <map>
#include <optional>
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
        // The hand as someone watching the table saw it (no hole cards but those shown), and
        // the logged-in users who had the table open without being dealt in.
        std::string ObserverContent;
        std::vector<std::int32_t> Watchers;
    };
    // A hand as one user may see it again: dealt in, his own view; watching, the observer's.
    struct Seen {
        std::int64_t HandId = 0;
        std::int32_t TableId = 0;
        std::string TableName;
        std::int64_t StartedMs = 0;
        std::string Content;
    };

    // One of a player's recorded-hand slots (1 to 10), with the hand's table and start.
    struct Slot {
        int Order = 0;
        std::int64_t HandId = 0;
        std::string Comment;
        std::string TableName;
        std::int64_t StartedMs = 0;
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
    // The hand as the user saw it; nothing when he neither played nor watched it.
    std::optional<Seen> SeenBy(std::int64_t handId, std::int32_t userId);
    // The user's last hands (played or watched), newest first.
    std::vector<Seen> LastSeen(std::int32_t userId, int count);
    // The user's hands that started in [fromMs, toMs) with an id above afterHandId, oldest
    // first, at most limit of them.
    std::vector<Seen> SeenBetween(std::int32_t userId, std::int64_t fromMs, std::int64_t toMs,
                                  std::int64_t afterHandId, int limit);

    // The player's filled slots in slot order; replaced all at once.
    std::vector<Slot> SlotsOf(std::int32_t userId);
    void ReplaceSlots(std::int32_t userId, const std::vector<Slot> &saved);

private:
    Database &FDb;
    HandIdReserve FIds;
};

} // namespace cr
