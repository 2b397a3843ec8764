#pragma once

#include <string>
#include <vector>

namespace cr {

// Game type numbers as the lobby lists them.
enum class GameType : int {
    Holdem = 1,
    Omaha = 2,
    OmahaHiLo = 3,
    Stud = 4,
    StudHiLo = 5,
};

enum class LimitType : int {
    FixedLimit = 1,
    PotLimit = 2,
    NoLimit = 3,
};

// One street: the cards dealt before its betting round and the bet size in fixed limit.
struct StreetPlan {
    std::string FName;   // as the table view names it: "preflop", "flop"... "3rd"... "7th"
    int FDownCards = 0;  // face down to each player
    int FUpCards = 0;    // face up to each player
    int FBoardCards = 0; // to the shared board
    bool FBigBet = false;
};

// Everything the engine needs to know about a game: how it deals, how it starts the betting, and
// how a showdown is judged. Every game the room offers is one of these descriptions run by the same
// engine.
struct GameVariant {
    GameType FType = GameType::Holdem;
    std::string FWireName; // "holdem", "omaha", "omahahilo", "stud", "studhilo"
    std::string FName;     // "Hold'em", "Omaha", "Omaha Hi/Lo", "7 Stud", "7 Stud Hi/Lo"
    std::vector<StreetPlan> FStreets;
    bool FBringIn = false;     // antes and a bring-in by the lowest up card instead of blinds
    bool FHiLo = false;        // the pot splits between the best high and the best eight-or-better low
    bool FTwoFromHand = false; // exactly two hole cards and three board cards make a hand
    bool FFixedLimitOnly = false;
    int FMaxSeats = 10;

    int HoleCardsAtEnd() const;
    int BoardCardsAtEnd() const;

    // nullptr for an unknown game type.
    static const GameVariant *ForGameType(int gameTypeId);
    static const std::vector<GameVariant> &All();
};

} // namespace cr
