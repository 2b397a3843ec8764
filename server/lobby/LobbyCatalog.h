#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace cr {

// Statistic ids the lobby lists use as columns; the client interprets some of them.
namespace stat {
inline constexpr int Name = 1;
inline constexpr int Players = 2;
inline constexpr int Stakes = 102;
inline constexpr int AveragePot = 103;
inline constexpr int PlayersPerFlop = 104;
inline constexpr int HandsPerHour = 105;
inline constexpr int Waiting = 106;
inline constexpr int Seats = 108;
inline constexpr int ProcessId = 200;
inline constexpr int Start = 201;
inline constexpr int Game = 202;
inline constexpr int Limit = 203;
inline constexpr int BuyIn = 204;
inline constexpr int State = 205;
inline constexpr int Entrants = 206;
} // namespace stat

// Subcategory ids. 1 to 5 are the game subcategories, 17 the single-table tournaments
// listed like tables; the client adds its own -8 (sit & go's) and -7 (tourneys).
namespace subcategory {
inline constexpr int Holdem = 1;
inline constexpr int Omaha = 2;
inline constexpr int Stud = 3;
inline constexpr int OmahaHiLo = 4;
inline constexpr int StudHiLo = 5;
inline constexpr int MiniTourneys = 17;
inline constexpr int Tourneys = -7;
inline constexpr int SitAndGos = -8;
} // namespace subcategory

enum class LimitKind : int { Fixed = 1, Pot = 2, NoLimit = 3 };

struct StatDefinition {
    int Id;
    const char *Caption;
    int PropertyId; // how the value reads: 1 integer, 2 money, 3 date-time, 4 text
};

struct SubCategoryDefinition {
    int Id;
    const char *Name;
};

struct CategoryDefinition {
    int Id;
    const char *Name;
    std::span<const SubCategoryDefinition> SubCategories;
};

// The fixed shape of the lobby: statistic definitions, the category tree, the columns each
// kind of list shows, and the names of games and limits. The subcategory names are the
// ones the client's skin buttons look for, so every button opens its own list.
class LobbyCatalog {
public:
    static std::span<const StatDefinition> Stats();
    static std::span<const CategoryDefinition> Categories();
    static bool IsTableSubCategory(int id);
    // Columns in display order; empty for an unknown subcategory.
    static std::span<const int> Columns(int subCategoryId);
    // The subcategory a cash table of that game is listed under; 0 for an unknown game.
    static int SubCategoryOfGame(int gameTypeId);
    // "Hold'em", "Omaha", "Omaha Hi/Lo", "7 Stud", "7 Stud Hi/Lo"; empty when unknown.
    static std::string GameName(int gameTypeId);
    // "Fixed", "Pot Limit", "No Limit".
    static std::string LimitName(LimitKind kind);
    // The number the client derives from a tournament's state text; 0 when unknown.
    static int TournamentStateNumber(const std::string &state);
};

} // namespace cr
