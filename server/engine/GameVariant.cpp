/*
 * Builds the fixed list of games once and answers lookups by lobby game type number. Each variant
 * is a copy of an earlier one with some fields changed. So Omaha Hi/Lo keeps Omaha's two-from-hand
 * rule, and Stud Hi/Lo keeps stud's bring-in, fixed limit and eight seats.
 */
#include "GameVariant.h"

namespace cr {

namespace {

std::vector<StreetPlan> FlopStreets(int holeCards)
{
    // The board gets 3, then 1, then 1 cards, five in all. Fixed-limit betting moves to the big
    // bet from the turn.
    return {{"preflop", holeCards, 0, 0, false},
            {"flop", 0, 0, 3, false},
            {"turn", 0, 0, 1, true},
            {"river", 0, 0, 1, true}};
}

std::vector<StreetPlan> StudStreets()
{
    // Each player gets two cards down and one up on third street, one up on each of fourth to
    // sixth, and one down on seventh, seven in all. The big bet starts on fifth street.
    return {{"3rd", 2, 1, 0, false},
            {"4th", 0, 1, 0, false},
            {"5th", 0, 1, 0, true},
            {"6th", 0, 1, 0, true},
            {"7th", 1, 0, 0, true}};
}

std::vector<GameVariant> MakeVariants()
{
    std::vector<GameVariant> variants;
    GameVariant holdem;
    holdem.FType = GameType::Holdem;
    holdem.FName = "Hold'em";
    holdem.FWireName = "holdem";
    holdem.FStreets = FlopStreets(2);
    variants.push_back(holdem);

    GameVariant omaha = holdem;
    omaha.FType = GameType::Omaha;
    omaha.FName = "Omaha";
    omaha.FWireName = "omaha";
    omaha.FStreets = FlopStreets(4);
    omaha.FTwoFromHand = true;
    variants.push_back(omaha);

    GameVariant omahaHiLo = omaha;
    omahaHiLo.FType = GameType::OmahaHiLo;
    omahaHiLo.FName = "Omaha Hi/Lo";
    omahaHiLo.FWireName = "omahahilo";
    omahaHiLo.FHiLo = true;
    variants.push_back(omahaHiLo);

    GameVariant stud;
    stud.FType = GameType::Stud;
    stud.FName = "7 Stud";
    stud.FWireName = "stud";
    stud.FStreets = StudStreets();
    stud.FBringIn = true;
    stud.FFixedLimitOnly = true;
    stud.FMaxSeats = 8;
    variants.push_back(stud);

    GameVariant studHiLo = stud;
    studHiLo.FType = GameType::StudHiLo;
    studHiLo.FName = "7 Stud Hi/Lo";
    studHiLo.FWireName = "studhilo";
    studHiLo.FHiLo = true;
    variants.push_back(studHiLo);
    return variants;
}

} // namespace

int GameVariant::HoleCardsAtEnd() const
{
    int count = 0;
    for (const StreetPlan &street : FStreets)
        count += street.FDownCards + street.FUpCards;
    return count;
}

int GameVariant::BoardCardsAtEnd() const
{
    int count = 0;
    for (const StreetPlan &street : FStreets)
        count += street.FBoardCards;
    return count;
}

const std::vector<GameVariant> &GameVariant::All()
{
    // Built on the first call. The returned reference, and the pointers that ForGameType hands
    // out, stay valid for the rest of the program.
    static const std::vector<GameVariant> variants = MakeVariants();
    return variants;
}

const GameVariant *GameVariant::ForGameType(int gameTypeId)
{
    // Searches the five entries in turn; an id outside 1..5 gives nullptr.
    for (const GameVariant &variant : All())
        if (static_cast<int>(variant.FType) == gameTypeId)
            return &variant;
    return nullptr;
}

} // namespace cr
