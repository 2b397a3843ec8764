#pragma once

#include "Card.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cr {

// A qualifying eight-or-better low: bit 0 = ace, bit 1 = deuce ... bit 7 = eight, exactly five bits
// set. Read as a number, a smaller value is a better low (the highest card decides first).
using LowValue = uint8_t;

// Eight-or-better low hands: five distinct ranks from ace (low) to eight; straights and flushes do
// not count against a low.
class LowEvaluator {
public:
    // Best low from any five of the cards, if one qualifies.
    static std::optional<LowValue> Evaluate(const Card *cards, int count);
    static std::optional<LowValue> Evaluate(const Cards &cards)
    {
        return Evaluate(cards.data(), static_cast<int>(cards.size()));
    }
    // Best low using exactly two of the hole cards and three of the board.
    static std::optional<LowValue> EvaluateTwoPlusThree(const Cards &hole, const Cards &board);
    // The cards (one per rank) that make the low, highest first.
    static Cards CardsFor(LowValue low, const Cards &available);
    // "8-6-4-2-A".
    static std::string Describe(LowValue low);

    static int LowRankBit(Card card) { return card.Rank() == Card::Ace ? 0 : card.Rank() + 1; }
};

} // namespace cr
