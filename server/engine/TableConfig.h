#pragma once

#include "GameVariant.h"
#include "TimeBank.h"

#include "EngineError.h"
#include <cstdint>

#include <string>

namespace cr {

// Chips in the table's smallest money unit (the server keeps money as integers).
using Chips = int64_t;

// The stakes and rules of one table.
struct TableConfig {
    GameType FGameType = GameType::Holdem;
    LimitType FLimit = LimitType::NoLimit;
    int FSeatCount = 9;
    Chips FSmallBlind = 1;
    Chips FBigBlind = 2;
    Chips FAnte = 0;
    Chips FBringIn = 0;  // stud
    Chips FSmallBet = 0; // fixed limit: the bet on the early streets; 0 = the big blind
    Chips FBigBet = 0;   // fixed limit: the bet on the late streets; 0 = twice the small bet
    // Pots split in whole multiples of this; the odd units left over go one by one to the winners
    // nearest the button's left.
    Chips FChipUnit = 1;
    // Fixed limit: bets allowed per round (a bet and three raises); 0 = no cap. The cap holds
    // heads-up as well.
    int FBetCap = 4;
    int FTurnSeconds = 20;
    // Extra time a player may draw on after FTurnSeconds (per player and table; a tournament
    // shares one bank among its tables).
    TimeBankRules FTimeBank;
    // A player who runs out of time and has to fold sits out from the next hand.
    bool FSitOutOnTimeOut = true;
    // Cash-game blinds: a player who sat out while the blinds passed, or who sits down at a
    // running table, owes them before being dealt in. Tournaments deal every seated player in.
    bool FMissedBlinds = true;
    // Players who cannot win anything at showdown muck instead of showing (unless an all-in
    // is involved, when every hand is turned up).
    bool FMuckLosers = true;

    Chips SmallBet() const { return FSmallBet > 0 ? FSmallBet : FBigBlind; }
    Chips BigBet() const { return FBigBet > 0 ? FBigBet : 2 * SmallBet(); }

    // None when the stakes make sense for the game, else the reason they do not.
    EngineError Validate() const;
};

} // namespace cr
