#include "GameVariant.h"

namespace cr {

namespace {

std::vector<StreetPlan> FlopStreets(int holeCards)
{
    return {{"Preflop", holeCards, 0, 0, false},
            {"Flop", 0, 0, 3, false},
            {"Turn", 0, 0, 1, true},
            {"River", 0, 0, 1, true}};
}

std::vector<StreetPlan> StudStreets()
{
    return {{"Third Street", 2, 1, 0, false},
            {"Fourth Street", 0, 1, 0, false},
            {"Fifth Street", 0, 1, 0, true},
            {"Sixth Street", 0, 1, 0, true},
            {"Seventh Street", 1, 0, 0, true}};
}

std::vector<GameVariant> MakeVariants()
{
    std::vector<GameVariant> variants;
    GameVariant holdem;
    holdem.FType = GameType::Holdem;
    holdem.FName = "Hold'em";
    holdem.FStreets = FlopStreets(2);
    variants.push_back(holdem);

    GameVariant omaha = holdem;
    omaha.FType = GameType::Omaha;
    omaha.FName = "Omaha";
    omaha.FStreets = FlopStreets(4);
    omaha.FTwoFromHand = true;
    variants.push_back(omaha);

    GameVariant omahaHiLo = omaha;
    omahaHiLo.FType = GameType::OmahaHiLo;
    omahaHiLo.FName = "Omaha Hi/Lo";
    omahaHiLo.FHiLo = true;
    variants.push_back(omahaHiLo);

    GameVariant stud;
    stud.FType = GameType::Stud;
    stud.FName = "7 Stud";
    stud.FStreets = StudStreets();
    stud.FBringIn = true;
    stud.FFixedLimitOnly = true;
    stud.FMaxSeats = 8;
    variants.push_back(stud);

    GameVariant studHiLo = stud;
    studHiLo.FType = GameType::StudHiLo;
    studHiLo.FName = "7 Stud Hi/Lo";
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
    static const std::vector<GameVariant> variants = MakeVariants();
    return variants;
}

const GameVariant *GameVariant::ForGameType(int gameTypeId)
{
    for (const GameVariant &variant : All())
        if (static_cast<int>(variant.FType) == gameTypeId)
            return &variant;
    return nullptr;
}

} // namespace cr
