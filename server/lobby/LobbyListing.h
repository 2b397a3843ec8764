#pragma once
#include "lobby/LobbyCatalog.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cr {

struct LobbySeat {
    std::string Name;
    std::string City;        // shown in the lobby's details under "Casino"
    std::int64_t Chips = 0;  // ten-thousandths
    std::int32_t UserId = 0; // people only; robots 0
};

// One table as the lobby lists it. The table code keeps it current through TableDirectory.
struct LobbyTable {
    std::int32_t Id = 0;
    std::string Name;
    int SubCategoryId = 0; // 0: the subcategory of its game
    int GameTypeId = 1;    // 1 Hold'em, 2 Omaha, 3 Omaha Hi/Lo, 4 7 Stud, 5 7 Stud Hi/Lo
    LimitKind Limit = LimitKind::NoLimit;
    int Currency = 1;
    std::int64_t SmallBlind = 0; // ten-thousandths; fixed limit: the small bet is the big blind
    std::int64_t BigBlind = 0;
    std::int64_t MinBuyIn = 0;
    std::int64_t MaxBuyIn = 0;
    int Seats = 10;
    std::int32_t GroupId = 0; // tables of one kind share it; 0: assigned by the directory
    std::int32_t ActionDispatcherId = 1;
    // Single-table tournaments (subcategory 17): entry, fee and state.
    std::int64_t TourneyBuyIn = 0;
    std::int64_t TourneyFee = 0;
    std::string State;
    // Live figures.
    std::vector<LobbySeat> Players;
    std::vector<std::string> Waiting;
    std::int64_t AveragePot = 0;
    int PlayersPerFlop = 0; // percent
    int HandsPerHour = 0;

    int ListedSubCategory() const;
    // "$1/$2" for fixed limit, "NL $2" or "PL $2" (the big blind) otherwise.
    std::string StakesText() const;
};

struct LobbyInfoLine {
    std::string Text;
    std::int32_t MasterTournamentId = 0; // a satellite's target tournament
};

// A multi-table or sit & go tournament as the lobby lists it.
struct LobbyTournament {
    std::int32_t Id = 0;
    int Kind = 1; // 1 scheduled (the "Tourneys" list), 2 sit & go
    std::string Name;
    int GameTypeId = 1;
    LimitKind Limit = LimitKind::NoLimit;
    int Currency = 1;
    std::int64_t BuyIn = 0;
    std::int64_t Fee = 0;
    std::int64_t StartMs = 0; // UTC; 0 for a sit & go that starts when full
    int MaxEntrants = 0;      // 0: no cap
    int Entrants = 0;
    std::string State = "Registering";
    std::int32_t MasterTournamentId = 0; // satellites: the tournament they qualify for
    std::vector<LobbyInfoLine> Extra;    // further lines for the details panel

    int ListedSubCategory() const { return Kind == 2 ? subcategory::SitAndGos : subcategory::Tourneys; }
    std::string BuyInText() const;    // "$10+$1"
    std::string EntrantsText() const; // "12 of 100" or "12"
};

// The statistic entries a listed row carries, in order, as (id, value) texts.
using LobbyEntries = std::vector<std::pair<std::string, std::string>>;

} // namespace cr
