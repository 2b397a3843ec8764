#pragma once
#include "store/Migration.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cr {

class Database;

// A player's private notes about another player, with a colour label (0: none).
struct PlayerNote {
    std::string Text;
    int Label = 0;
};

// The SQL of the notes: one row per (author, subject), read and written only for the
// author. An empty text without a label removes the row.
class NotesStore {
public:
    explicit NotesStore(Database &db) : FDb(db) {}

    static std::vector<Migration> Migrations();

    std::optional<PlayerNote> Find(std::int32_t author, std::int32_t subject) const;
    void Save(std::int32_t author, std::int32_t subject, const PlayerNote &note, std::int64_t nowMs);
    // How many players the author keeps notes about.
    int CountOf(std::int32_t author) const;
    bool UserExists(std::int32_t userId) const;

private:
    Database &FDb;
};

} // namespace cr
