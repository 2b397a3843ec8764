#pragma once

#include "ActionOptions.h"
#include "Card.h"
#include "GameVariant.h"

#include <vector>

namespace cr {

// What one player can see at the table when it is their turn: their own cards, the board, the
// other players' face-up cards, the money, and their options.
struct PlayerView {
    const GameVariant *FVariant = nullptr;
    LimitType FLimit = LimitType::NoLimit;
    int FSeat = 0;
    size_t FStreet = 0;
    Cards FHole;                          // all own cards, face down and face up
    Cards FBoard;                         // shared cards
    std::vector<Cards> FOpponentsUpCards; // one entry per opponent still in the hand
    Cards FDeadCards;                     // face-up cards of players who folded
    Chips FPot = 0;                       // everything in the middle, this street's bets included
    Chips FStack = 0;
    Chips FOwnBet = 0;   // own bet on this street
    Chips FBigBlind = 0; // the stake's scale: big blind, or the small bet in stud
    ActionOptions FOptions;
};

} // namespace cr
