#pragma once

#include "Card.h"
#include "SeatBlinds.h"
#include "TableConfig.h"

#include <string>
#include <vector>

namespace cr {

// One seat of a table: who sits there and, during a hand, how the player stands in it.
struct SeatState {
    bool FOccupied = false;
    int64_t FPlayerId = 0;
    std::string FName;
    Chips FStack = 0;
    Chips FPendingChips = 0; // added during a hand, moved to the stack when it ends
    bool FSittingOut = false;
    bool FConnected = true;
    bool FLeaving = false; // stood up during a hand; the seat frees when the hand ends
    SeatBlinds FBlinds;    // cash tables: blinds owed and how the player pays them

    // The current hand.
    bool FInHand = false;
    bool FFolded = false;
    bool FAllIn = false;
    Chips FBet = 0;       // this street
    Chips FCommitted = 0; // this hand, antes included
    Cards FCards;
    std::vector<bool> FUp;
    bool FNeedsAction = false;
    Chips FMatchedLevel = 0; // the street's bet level when this player last acted, -1 before
    int FBetsSeen = 0;       // full bets and raises made on the street when this player last acted

    bool Contesting() const { return FInHand && !FFolded; }
    bool CanAct() const { return FInHand && !FFolded && !FAllIn; }
};

} // namespace cr
