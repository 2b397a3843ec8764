#pragma once

#include "GameVariant.h"
#include "HandEvaluator.h"
#include "LowEvaluator.h"

#include <optional>
#include <string>

namespace cr {

// A player's hand as judged at showdown: the high hand and, in hi/lo games, the low.
struct ShowdownHand {
    HandValue FHigh = 0;
    Cards FHighFive;
    std::string FHighText;
    std::optional<LowValue> FLow;
    Cards FLowFive;
    std::string FLowText;
};

// Applies a game's rules for making a hand: any five of hole and board cards, or exactly two hole
// cards with three board cards; plus the eight-or-better low in hi/lo games.
class ShowdownEvaluator {
public:
    explicit ShowdownEvaluator(const GameVariant &variant) : FVariant(variant) {}

    ShowdownHand Evaluate(const Cards &hole, const Cards &board) const;
    // 0 when the cards make no five-card hand.
    HandValue High(const Cards &hole, const Cards &board) const;
    std::optional<LowValue> Low(const Cards &hole, const Cards &board) const;

private:
    const GameVariant &FVariant;
};

} // namespace cr
