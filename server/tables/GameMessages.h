#pragma once
#include "engine/PokerTable.h"
#include "engine/TableEvent.h"

#include <cstdint>
#include <functional>
#include <pugixml.hpp>
#include <string>

namespace cr {

// What a table shows about the person in a seat beyond the engine's name and stack.
struct SeatFace {
    std::int32_t UserId = 0; // negative for robots
    int Avatar = 0;          // picture version, 0 none
    std::string City;
};

// The fixed facts of a table that every snapshot repeats.
struct TableFacts {
    std::int32_t ProcessId = 0;
    std::string Name;
    int Currency = 1;
    std::string Sign;
    std::int64_t MinBuyIn = 0;
    std::int64_t MaxBuyIn = 0;
    bool Tournament = false;
};

// Turns engine events and table state into the game elements the table view reads. Each
// element is written for one viewer: the seat the viewer sits in sees its own face-down
// cards, everybody else sees "xx" in their place. ViewerAll sees every card (hand records).
class GameMessages {
public:
    static constexpr int Observer = 0;
    static constexpr int ViewerAll = -1;
    using FaceOf = std::function<SeatFace(int seat)>;

    // Appends the element for one event; PlayerBusted has no element and appends nothing.
    static void AppendEvent(pugi::xml_node parent, const TableEvent &event, int viewerSeat,
                            const FaceOf &faces);
    // Appends a "procinit" or "procstate" snapshot of the table as the viewer sees it.
    static void AppendSnapshot(pugi::xml_node parent, const char *name, const PokerTable &table,
                               const TableFacts &facts, int viewerSeat, const FaceOf &faces);
    static void AppendTurn(pugi::xml_node parent, const ActionOptions &options);

    // Amount text: two decimals, "." separator, no grouping.
    static std::string Amount(std::int64_t amount);
    static std::string CardList(const Cards &cards, const std::vector<bool> &up, int owner, int viewerSeat);
    static std::string UpFlags(const std::vector<bool> &up);
    static const char *LimitCode(LimitType limit);
};

} // namespace cr
