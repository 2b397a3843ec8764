#pragma once

#include "ActionOptions.h"
#include "PlayerView.h"
#include "RandomSource.h"
#include "RobotStyle.h"

namespace cr {

struct RobotDecision {
    ActionType FType = ActionType::Fold;
    Chips FAmountTo = 0; // for a bet or raise: the total bet for the street
};

// A robot player for any game the engine deals. It estimates its share of the pot by dealing out
// the unseen cards many times (Monte Carlo over the cards it cannot see, the opponents' face-up
// cards and the folded players' face-up cards removed), then weighs that against the price: it
// raises strong hands, calls when the pot odds pay, checks when it is free, and now and then bluffs
// or slows down so it is not entirely predictable.
class RobotBrain {
public:
    explicit RobotBrain(RandomSource &random, int samples = 160) : FRandom(random), FSamples(samples) {}

    // A decision valid under view.FOptions, in the given style.
    RobotDecision Decide(const PlayerView &view, const RobotStyle &style = RobotStyle::Balanced());
    // The expected share of the pot (0..1) against the opponents still in the hand.
    double Equity(const PlayerView &view);

private:
    Chips BetSize(const PlayerView &view, double fractionOfPot) const;

    RandomSource &FRandom;
    int FSamples;
};

} // namespace cr
