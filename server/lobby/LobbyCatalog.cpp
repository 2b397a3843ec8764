/*
 * Holds the lobby's fixed tables as constexpr arrays in static storage and hands them out as
 * spans, so callers never own or free anything. Columns picks a column list by subcategory id and
 * falls back to the ring-game columns for the other game subcategories. The name lookups map game
 * type ids 1 to 5 and tournament state texts to the client's words and numbers, giving 0 or an
 * empty string for anything else.
 */
#include "lobby/LobbyCatalog.h"

#include <algorithm>
#include <array>

namespace cr {

namespace {

// Each entry is the id, the caption and how the value reads (1 integer, 2 money, 3 date-time, 4
// text); Players and Entrants share the caption "Plrs".
constexpr StatDefinition StatTable[] = {
    {stat::Name, "Name", 4},
    {stat::Players, "Plrs", 1},
    {stat::Stakes, "Stakes", 2},
    {stat::AveragePot, "Avg Pot", 2},
    {stat::PlayersPerFlop, "Plrs/Flop", 4},
    {stat::HandsPerHour, "H/hr", 1},
    {stat::Waiting, "Wait", 1},
    {stat::Seats, "Seats", 1},
    {stat::ProcessId, "ID", 1},
    {stat::Start, "Start", 3},
    {stat::Game, "Game", 4},
    {stat::Limit, "Limit", 4},
    {stat::BuyIn, "Buy-In", 2},
    {stat::State, "Status", 4},
    {stat::Entrants, "Plrs", 4},
};

constexpr SubCategoryDefinition PokerSubCategories[] = {
    {subcategory::Holdem, "Hold'em"},
    {subcategory::Omaha, "Omaha"},
    {subcategory::Stud, "7 Card Stud"},
    {subcategory::OmahaHiLo, "Omaha Hi/Lo"},
    {subcategory::StudHiLo, "7 Card Stud Hi/Lo"},
    {subcategory::MiniTourneys, "Mini-Tourneys"},
};

// The single category, Poker, lists all six entries of PokerSubCategories, MiniTourneys included.
const CategoryDefinition CategoryTable[] = {
    {1, "Poker", PokerSubCategories},
};

// Ring games: what a player compares between tables of one game.
constexpr int TableColumns[] = {stat::Name,       stat::Stakes,         stat::Limit,        stat::Players,
                                stat::AveragePot, stat::PlayersPerFlop, stat::HandsPerHour, stat::Waiting};
// Single-table tournaments add buy-in, game, seats and state to what the ring-game list shows.
constexpr int MiniTourneyColumns[] = {stat::Name,    stat::BuyIn, stat::Game, stat::Limit,
                                      stat::Players, stat::Seats, stat::State};
// The client lays these two lists out with fixed widths for exactly 8 and 7 columns.
constexpr int TourneyColumns[] = {stat::ProcessId, stat::Start, stat::Name,  stat::Game,
                                  stat::Limit,     stat::BuyIn, stat::State, stat::Entrants};
constexpr int SitAndGoColumns[] = {stat::ProcessId, stat::Name,     stat::Game, stat::Limit,
                                   stat::BuyIn,     stat::Entrants, stat::State};

// Indexed by game type id minus 1, so game 3 is "Omaha Hi/Lo", while subcategory 3 is Stud.
constexpr std::array<const char *, 5> GameNames = {"Hold'em", "Omaha", "Omaha Hi/Lo", "7 Stud",
                                                   "7 Stud Hi/Lo"};

// A name's position plus one is its state number: "Registering" is 1 and "Stopped" is 8.
constexpr std::array<const char *, 8> StateNames = {"Registering",    "Running", "Announced",
                                                    "Completed",      "Closed",  "Break started",
                                                    "Pause by admin", "Stopped"};

} // namespace

std::span<const StatDefinition> LobbyCatalog::Stats()
{
    return StatTable;
}

std::span<const CategoryDefinition> LobbyCatalog::Categories()
{
    return CategoryTable;
}

bool LobbyCatalog::IsTableSubCategory(int id)
{
    // MiniTourneys (17) is in the list, so this also returns true for it.
    return std::any_of(std::begin(PokerSubCategories), std::end(PokerSubCategories),
                       [id](const SubCategoryDefinition &s) { return s.Id == id; });
}

std::span<const int> LobbyCatalog::Columns(int subCategoryId)
{
    // Tourneys and sit & go's carry the client's negative ids, which are not in
    // PokerSubCategories; MiniTourneys needs its case ahead of the default, which would otherwise
    // give it the ring-game columns.
    switch (subCategoryId) {
    case subcategory::Tourneys:
        return TourneyColumns;
    case subcategory::SitAndGos:
        return SitAndGoColumns;
    case subcategory::MiniTourneys:
        return MiniTourneyColumns;
    default:
        return IsTableSubCategory(subCategoryId) ? std::span<const int>(TableColumns)
                                                 : std::span<const int>();
    }
}

int LobbyCatalog::SubCategoryOfGame(int gameTypeId)
{
    // Game types number Omaha Hi/Lo before 7 Stud; the lobby's buttons have them the other way.
    static constexpr int Map[] = {0,
                                  subcategory::Holdem,
                                  subcategory::Omaha,
                                  subcategory::OmahaHiLo,
                                  subcategory::Stud,
                                  subcategory::StudHiLo};
    return gameTypeId >= 1 && gameTypeId <= 5 ? Map[gameTypeId] : 0;
}

std::string LobbyCatalog::GameName(int gameTypeId)
{
    return gameTypeId >= 1 && gameTypeId <= 5 ? GameNames[gameTypeId - 1] : "";
}

std::string LobbyCatalog::LimitName(LimitKind kind)
{
    switch (kind) {
    case LimitKind::Fixed:
        return "Fixed";
    case LimitKind::Pot:
        return "Pot Limit";
    case LimitKind::NoLimit:
        return "No Limit";
    }
    // Reached only for a value outside the three named enumerators, such as a LimitKind cast from
    // 0, and yields an empty string.
    return {};
}

int LobbyCatalog::TournamentStateNumber(const std::string &state)
{
    const auto it = std::find(StateNames.begin(), StateNames.end(), state);
    // Matches exactly and case-sensitively: "Completed" sits at index 3 and gives 4, while
    // "running" is unknown and gives 0.
    return it == StateNames.end() ? 0 : static_cast<int>(it - StateNames.begin()) + 1;
}

} // namespace cr
