#pragma once

#include "tables/HudFigures.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cr {

// Follows one table's game elements (the children of the server's "gaaction"s, in order) and,
// when a hand ends, says what each player dealt in did in it, as HUD figures of that one hand.
// The work per element is constant and per hand linear in the players, whatever the history.
// Players are known by their names (unique in the card room; robots' names end in "_bot").
class HudHandTracker {
public:
    using HandFigures = std::vector<std::pair<std::string, HudFigures>>;

    // Takes one game element; after "handend" returns the figures of the hand just played.
    HandFigures Observe(const pugi::xml_node &element);
    // The names of the players seated now, by seat.
    std::vector<std::string> SeatedNames() const;

private:
    struct Player {
        std::string Name; // as seated when the hand started (a player may leave during it)
        bool Folded = false;
        bool Vpip = false;
        bool Pfr = false;
        bool ThreeBet = false;
        bool ThreeBetChance = false;
        bool SawFlop = false;
        int Aggressive = 0;
        int Calls = 0;
    };

    void Snapshot(const pugi::xml_node &element);
    void HandStart(const pugi::xml_node &element);
    void Action(const pugi::xml_node &element);
    void Street(const pugi::xml_node &element);
    HandFigures HandEnd();

    std::map<int, std::string> FSeats; // seat -> name
    std::map<int, Player> FHand;       // seats dealt into the hand being played
    bool FInHand = false;
    std::int64_t FHandId = 0;
    int FStreet = 0;           // 0 the first betting round, 1 the flop (4th street), ...
    int FFirstRoundRaises = 0; // bets and raises in the first round so far
    std::int64_t FHighBet = 0; // the highest bet of this street, in cents
    bool FShowdown = false;
};

} // namespace cr
