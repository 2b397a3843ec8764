/*
 * Runs one street of betting over FSeats: Start resets per-round state and picks the first actor,
 * Options computes what that actor may do, and Apply checks a choice against those options, moves
 * chips from stack to bet and passes the turn on. FindNextActor leaves FActor empty when fewer
 * than two seats contest or nobody owes a decision, which is how a finished round shows. Raise
 * sizing tracks FCurrentBet, FLastFullLevel (the last full bet or raise) and FMinRaise, so a short
 * all-in changes the price without reopening the betting.
 */
#include "BettingRound.h"

#include <algorithm>

namespace cr {

// Passing firstActor + size − 1 makes the search start at firstActor itself: with 6 seats and
// firstActor 2, from is 7 and the first index tried is 8 % 6 = 2. A pending bring-in is kept only
// when firstActor can act.
void BettingRound::Start(const BetLimits &limits, Chips currentBet, int betsMade, size_t firstActor,
                         Chips collected)
{
    FLimits = limits;
    FCurrentBet = currentBet;
    FLastFullLevel = currentBet;
    FMinRaise = limits.FLimit == LimitType::FixedLimit ? limits.FBetSize : std::max(limits.FMinBet, Chips{1});
    FBetsMade = betsMade;
    FCollected = collected;
    FBringInPending = limits.FBringIn > 0;
    FLastAggressor.reset();
    for (SeatState &seat : FSeats) {
        seat.FNeedsAction = seat.CanAct();
        seat.FMatchedLevel = -1;
    }
    FActor.reset();
    if (FBringInPending && firstActor < FSeats.size() && FSeats[firstActor].CanAct())
        FActor = firstActor;
    else {
        FBringInPending = false;
        FindNextActor(firstActor + FSeats.size() - 1);
    }
}

int BettingRound::OthersWhoCanAct(size_t index) const
{
    int count = 0;
    for (size_t i = 0; i < FSeats.size(); ++i)
        if (i != index && FSeats[i].CanAct())
            ++count;
    return count;
}

Chips BettingRound::SumOfBets() const
{
    Chips sum = 0;
    for (const SeatState &seat : FSeats)
        if (seat.FInHand)
            sum += seat.FBet;
    return sum;
}

// Refuses at the fixed-limit cap. A seat that has not acted this round, or has seen fewer full
// bets than now, may raise; otherwise only when the bet has grown by a full FMinRaise since it
// matched. Example: matched at 100 with min raise 100, an all-in to 150 adds 50, so that seat may
// only call or fold.
bool BettingRound::MayRaise(const SeatState &seat) const
{
    if (FLimits.FLimit == LimitType::FixedLimit && FLimits.FBetCap > 0 && FBetsMade >= FLimits.FBetCap)
        return false;
    if (seat.FMatchedLevel < 0 || FBetsMade > seat.FBetsSeen)
        return true;
    return FCurrentBet - seat.FMatchedLevel >= FMinRaise;
}

void BettingRound::FindNextActor(size_t from)
{
    FActor.reset();
    int contesting = 0;
    for (const SeatState &seat : FSeats)
        contesting += seat.Contesting() ? 1 : 0;
    if (contesting < 2)
        return;
    for (size_t step = 1; step <= FSeats.size(); ++step) {
        const size_t i = (from + step) % FSeats.size();
        const SeatState &seat = FSeats[i];
        if (!seat.CanAct() || !seat.FNeedsAction)
            continue;
        // Nobody left to bet against: a player with nothing to call has no decision to make.
        if (OthersWhoCanAct(i) == 0 && seat.FBet >= FCurrentBet)
            continue;
        FActor = i;
        return;
    }
}

ActionOptions BettingRound::Options() const
{
    ActionOptions options;
    if (!FActor)
        return options;
    const SeatState &seat = FSeats[*FActor];
    options.FSeat = static_cast<int>(*FActor) + 1;
    const Chips allInTo = seat.FBet + seat.FStack;
    // The bring-in player may post the bring-in, or complete to the bet size when the stack
    // reaches past it.
    if (FBringInPending) {
        options.FCanBringIn = true;
        options.FBringIn = std::min(FLimits.FBringIn, seat.FStack);
        if (allInTo > FLimits.FBringIn) {
            options.FCanBet = true;
            options.FMinTo = options.FMaxTo = std::min(FLimits.FBetSize, allInTo);
        }
        return options;
    }
    const Chips toCall = FCurrentBet - seat.FBet;
    options.FCanFold = true;
    options.FCanCheck = toCall <= 0;
    options.FCanCall = toCall > 0;
    options.FCall = std::min(std::max(toCall, Chips{0}), seat.FStack);
    if (allInTo > FCurrentBet && MayRaise(seat) && OthersWhoCanAct(*FActor) > 0) {
        Chips minTo = 0;
        Chips maxTo = allInTo;
        switch (FLimits.FLimit) {
        case LimitType::FixedLimit:
            // Counting from FLastFullLevel keeps short all-ins off the fixed step: after a full
            // bet of 20 and an all-in to 25 with bet size 20, the next raise is to 40.
            minTo = maxTo = FLastFullLevel + FLimits.FBetSize;
            if (FCurrentBet == 0 && FLimits.FAltBetSize > FLimits.FBetSize)
                maxTo = FLimits.FAltBetSize;
            break;
        case LimitType::PotLimit:
            minTo = FCurrentBet == 0 ? FLimits.FMinBet : FCurrentBet + FMinRaise;
            // Example: current bet 10, 30 collected, bets of 10 and 0 in play, 10 to call gives 10
            // + 30 + 10 + 10 = 60, the call plus a raise the size of the pot.
            maxTo = FCurrentBet + FCollected + SumOfBets() + std::max(toCall, Chips{0});
            break;
        case LimitType::NoLimit:
            minTo = FCurrentBet == 0 ? FLimits.FMinBet : FCurrentBet + FMinRaise;
            break;
        }
        options.FMaxTo = std::min(maxTo, allInTo);
        options.FMinTo = std::min(minTo, options.FMaxTo);
        (FCurrentBet == 0 ? options.FCanBet : options.FCanRaise) = true;
    }
    return options;
}

// Folds a seat without touching its bet; the turn moves on only when that seat was the actor.
void BettingRound::ForceFold(size_t index, ev::ActionTaken &taken)
{
    SeatState &seat = FSeats[index];
    seat.FFolded = true;
    seat.FNeedsAction = false;
    taken = ev::ActionTaken{
        static_cast<int>(index) + 1, ActionType::Fold, 0, seat.FBet, seat.FStack, false, false};
    if (FActor == index) {
        FBringInPending = false; // nobody else owes the bring-in; the next player opens
        FindNextActor(index);
    }
}

// Options is recomputed and every rejection returns before any state changes.
EngineError BettingRound::Apply(ActionType type, Chips amountTo, ev::ActionTaken &taken)
{
    if (!FActor)
        return EngineError::NoPlayerToAct;
    const ActionOptions options = Options();
    if (!options.Allows(type))
        return EngineError::DecisionNotAllowed;
    const size_t index = *FActor;
    SeatState &seat = FSeats[index];
    Chips add = 0;
    switch (type) {
    case ActionType::Fold:
        seat.FFolded = true;
        break;
    case ActionType::Check:
        break;
    case ActionType::Call:
        add = options.FCall;
        break;
    case ActionType::BringIn:
        add = options.FBringIn;
        break;
    case ActionType::Bet:
    case ActionType::Raise:
        if (amountTo < options.FMinTo || amountTo > options.FMaxTo)
            return EngineError::AmountOutOfRange;
        // Fixed limit knows only the listed sizes (or all in).
        if (FLimits.FLimit == LimitType::FixedLimit && amountTo != options.FMinTo &&
            amountTo != options.FMaxTo)
            return EngineError::AmountOutOfRange;
        add = amountTo - seat.FBet;
        break;
    }
    seat.FStack -= add;
    seat.FBet += add;
    seat.FCommitted += add;
    seat.FAllIn = seat.FStack == 0 && !seat.FFolded;
    seat.FNeedsAction = false;

    if (type == ActionType::BringIn) {
        FBringInPending = false;
        FCurrentBet = std::max(FCurrentBet, seat.FBet);
    } else if (type == ActionType::Bet || type == ActionType::Raise) {
        FBringInPending = false;
        const Chips increment = seat.FBet - FCurrentBet;
        // Only a full bet adds to FBetsMade and, outside fixed limit, resets FMinRaise. Example in
        // no limit: bet 100, then all-in to 150 adds 50 < 100, so FMinRaise and FLastFullLevel
        // stay at 100.
        const bool full = FLimits.FLimit == LimitType::FixedLimit
                              ? seat.FBet >= FLastFullLevel + FLimits.FBetSize
                              : increment >= FMinRaise;
        // Opening exactly at the alternate size switches the round to the larger step for all
        // later bets and raises.
        if (FLimits.FLimit == LimitType::FixedLimit && FLimits.FAltBetSize > 0 &&
            seat.FBet == FLimits.FAltBetSize && increment == seat.FBet)
            FLimits.FBetSize = FMinRaise = FLimits.FAltBetSize; // the big bet was opened: raises follow it
        if (full) {
            if (FLimits.FLimit != LimitType::FixedLimit)
                FMinRaise = increment;
            FLastFullLevel = seat.FBet;
            ++FBetsMade;
        }
        FCurrentBet = seat.FBet;
        FLastAggressor = index;
        // Any bet or raise, full or not, gives every other seat that can act another turn.
        for (size_t i = 0; i < FSeats.size(); ++i)
            if (i != index && FSeats[i].CanAct())
                FSeats[i].FNeedsAction = true;
    }
    // MayRaise compares later bets with this level and count.
    seat.FMatchedLevel = FCurrentBet;
    seat.FBetsSeen = FBetsMade;

    taken.FSeat = static_cast<int>(index) + 1;
    taken.FType = type;
    taken.FAmount = add;
    taken.FBet = seat.FBet;
    taken.FStack = seat.FStack;
    taken.FAllIn = seat.FAllIn;
    FindNextActor(index);
    return EngineError::None;
}

} // namespace cr
