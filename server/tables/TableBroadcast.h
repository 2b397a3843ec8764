#pragma once
#include "engine/TableEvent.h"
#include "tables/GameMessages.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cr {

class ConnectionHub;
class PokerTable;

// What one table sends to the people who have it open. Every connection watching the table
// gets the engine's events and snapshots as the seat of its user sees them (its own face-down
// cards, "xx" for the others'); errors, offers and chat go to the connections concerned.
// Messages queued for after the batch follow the batch being delivered.
class TableBroadcast {
public:
    struct Watcher {
        std::int32_t UserId = 0;
    };
    // The seat the user sits in, 0 for none.
    using SeatOfUser = std::function<int(std::int32_t userId)>;
    // Called for each event of a batch, in order, with the event's text for any viewer.
    using TextFor = std::function<const std::string &(int viewer)>;
    using EachEvent = std::function<void(const TableEvent &event, const TextFor &textFor)>;

    TableBroadcast(ConnectionHub &hub, const TableFacts &facts, GameMessages::FaceOf faces,
                   SeatOfUser seatOf);

    // The connection watches the table as that user (0: nobody logged in).
    void Watch(std::uint64_t connectionId, std::int32_t userId);
    // Stops sending to the connection; returns the user it watched as, 0 when it did not watch.
    std::int32_t Forget(std::uint64_t connectionId);
    void Clear();
    bool Watching(std::uint64_t connectionId) const { return FWatchers.count(connectionId) > 0; }
    // Whether any connection of the user watches.
    bool UserWatching(std::int32_t userId) const;
    bool Empty() const { return FWatchers.empty(); }
    const std::map<std::uint64_t, Watcher> &Watchers() const { return FWatchers; }

    // One game element (or several) to one connection, inside the table's "gaaction".
    void Send(std::uint64_t connectionId, const std::string &gaactionBody) const;
    void SendAll(const std::string &gaactionBody) const;
    // A "procinit" or "procstate" snapshot as the connection's user sees the table; returns
    // the seat it was written for (GameMessages::Observer for none).
    int SendSnapshot(std::uint64_t connectionId, const char *name, const PokerTable &table) const;
    void SendError(std::uint64_t connectionId, int code, const std::string &text) const;
    // Tells every watcher the table stopped ("gacrash"); nobody watches afterwards.
    void SendCrash();
    // Queues a message that follows the batch being delivered.
    void SendAfterBatch(std::uint64_t connectionId, std::string gaactionBody);
    void SendAllAfterBatch(const std::string &gaactionBody);
    // Sends a batch of engine events, each watcher's part in one message, then what was
    // queued for after it. The watchers' seats are taken before the batch: a player whose
    // seat empties inside the batch still gets the rest of it.
    void Deliver(const std::vector<TableEvent> &events, const EachEvent &each);

    // The offer to add chips to a seat that ran out, with the seconds left to do so.
    static std::string RebuyOffer(int seat, std::int64_t seconds);
    // An element as text, without declaration or indentation.
    static std::string NodeText(const pugi::xml_node &node);

private:
    ConnectionHub &FHub;
    const TableFacts &FFacts;
    GameMessages::FaceOf FFaces;
    SeatOfUser FSeatOf;
    std::map<std::uint64_t, Watcher> FWatchers;
    std::vector<std::pair<std::uint64_t, std::string>> FAfterBatch;
};

} // namespace cr
