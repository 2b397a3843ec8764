#pragma once

#include "TableConfig.h"

namespace cr {

enum class ActionType : uint8_t {
    Fold,
    Check,
    Call,
    Bet,     // the first bet of a round (in stud also completing after the bring-in player's turn)
    Raise,   // a raise over a bet, the blinds or the bring-in
    BringIn, // stud: the lowest up card opens for the bring-in
};

const char *ActionName(ActionType type); // "fold", "check", "call", "bet", "raise", "bringin"

// What the player to act may do. Bet and raise amounts are the total bet for the street ("raise
// to"), between FMinTo and FMaxTo; a player short of FMinTo may still go all in for FMaxTo.
struct ActionOptions {
    int FSeat = 0;
    bool FCanFold = false;
    bool FCanCheck = false;
    bool FCanCall = false;
    bool FCanBet = false;
    bool FCanRaise = false;
    bool FCanBringIn = false;
    Chips FCall = 0;    // chips to add for a call (less than the bet when calling all in)
    Chips FBringIn = 0; // chips to add for the bring-in
    Chips FMinTo = 0;
    Chips FMaxTo = 0;
    int FTimeSeconds = 0;
    int FTimeBankSeconds = 0;      // the player's time bank, for after FTimeSeconds
    bool FTimeBankRunning = false; // the turn time is over and the bank is being drawn on

    bool Allows(ActionType type) const;
};

} // namespace cr
