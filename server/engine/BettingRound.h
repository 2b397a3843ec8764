#pragma once

#include "ActionOptions.h"
#include "EngineError.h"
#include "SeatState.h"
#include "TableEvent.h"

#include <optional>
#include <string>
#include <vector>

namespace cr {

// How much may be bet on one street.
struct BetLimits {
    LimitType FLimit = LimitType::NoLimit;
    Chips FBetSize = 0; // fixed limit: the bet and raise size of this street
    Chips FMinBet = 0;  // no limit and pot limit: the smallest opening bet (the big blind)
    Chips FBringIn = 0; // stud third street: the bring-in the first actor posts (0 = none)
    int FBetCap = 0;    // fixed limit: bets allowed on this street, 0 = no cap
    // Fixed limit: a larger size the first bet may take instead (stud's fourth street with an open
    // pair showing); once bet, raises go in that size. 0 = none.
    Chips FAltBetSize = 0;
};

// One betting round over the seats of a table: whose turn it is, what they may do, and the effect
// of their decision.
//
// Reopening: a player who has acted may raise again only when the bet has since grown by at least a
// full raise (a bet in fixed limit). An all-in for less than a full raise makes the others call the
// extra but does not by itself give back the right to raise; several such all-ins that add up to a
// full raise do.
class BettingRound {
public:
    explicit BettingRound(std::vector<SeatState> &seats) : FSeats(seats) {}

    // Starts a round; forced bets already stand in the seats' FBet. `currentBet` is the level to
    // call (the full big blind even when its poster was short), `betsMade` counts the big blind as
    // the first bet. `collected` is what earlier streets put in the pot (for pot limit).
    void Start(const BetLimits &limits, Chips currentBet, int betsMade, size_t firstActor, Chips collected);

    // The seat (index) to act, or nothing when the round is over.
    std::optional<size_t> Actor() const { return FActor; }
    ActionOptions Options() const;
    // Applies the actor's decision; returns the error and changes nothing when it is not valid.
    EngineError Apply(ActionType type, Chips amountTo, ev::ActionTaken &taken);

    // Folds a player whatever the turn and the options (the player left the table); the turn moves
    // on when it was theirs.
    void ForceFold(size_t index, ev::ActionTaken &taken);

    std::optional<size_t> LastAggressor() const { return FLastAggressor; }
    Chips CurrentBet() const { return FCurrentBet; }

private:
    bool MayRaise(const SeatState &seat) const;
    int OthersWhoCanAct(size_t index) const;
    Chips SumOfBets() const;
    void FindNextActor(size_t from);

    std::vector<SeatState> &FSeats;
    BetLimits FLimits;
    Chips FCurrentBet = 0;
    Chips FLastFullLevel = 0; // the bet level after the last full bet or raise
    Chips FMinRaise = 0;      // size of the last full bet or raise
    int FBetsMade = 0;
    Chips FCollected = 0;
    bool FBringInPending = false;
    std::optional<size_t> FActor;
    std::optional<size_t> FLastAggressor;
};

} // namespace cr
