/*
 * Scores eight-or-better lows as bit masks with one bit per low rank, from the ace at bit 0 to the
 * eight at bit 7. A pair adds nothing because both cards set the same bit. The best low is the
 * smallest mask with exactly five bits.
 */
#include "LowEvaluator.h"

#include <bit>

namespace cr {

namespace {

// Keeps the five lowest set bits of a low-rank mask, if there are five.
std::optional<LowValue> LowestFive(uint32_t mask)
{
    if (std::popcount(mask) < 5)
        return std::nullopt;
    // Clears the highest bit until five remain. For example, A, 2, 3, 5, 7 and 8 set bits 0, 1, 2,
    // 4, 6 and 7; dropping bit 7 leaves 7-5-3-2-A.
    while (std::popcount(mask) > 5)
        mask &= ~(1u << (31 - std::countl_zero(mask)));
    return static_cast<LowValue>(mask);
}

uint32_t LowMask(const Card *cards, int count)
{
    uint32_t mask = 0;
    for (int i = 0; i < count; ++i)
        if (cards[i].Rank() == Card::Ace || cards[i].Rank() <= 6)
            mask |= 1u << LowEvaluator::LowRankBit(cards[i]);
    return mask;
}

} // namespace

std::optional<LowValue> LowEvaluator::Evaluate(const Card *cards, int count)
{
    return LowestFive(LowMask(cards, count));
}

std::optional<LowValue> LowEvaluator::EvaluateTwoPlusThree(const Cards &hole, const Cards &board)
{
    std::optional<LowValue> best;
    for (size_t a = 0; a < hole.size(); ++a)
        for (size_t b = a + 1; b < hole.size(); ++b) {
            const Card pair[2] = {hole[a], hole[b]};
            const uint32_t holeMask = LowMask(pair, 2);
            // Skips a pair of hole cards that share a rank or hold a card above eight. Then the
            // three board cards must add three new ranks for a low.
            if (std::popcount(holeMask) != 2)
                continue;
            for (size_t x = 0; x < board.size(); ++x)
                for (size_t y = x + 1; y < board.size(); ++y)
                    for (size_t z = y + 1; z < board.size(); ++z) {
                        const Card three[3] = {board[x], board[y], board[z]};
                        const uint32_t mask = holeMask | LowMask(three, 3);
                        if (std::popcount(mask) == 5 && (!best || mask < *best))
                            best = static_cast<LowValue>(mask);
                    }
        }
    return best;
}

Cards LowEvaluator::CardsFor(LowValue low, const Cards &available)
{
    Cards result;
    // Walks down from the eight so the cards come highest first, taking the first available card
    // of each rank.
    for (int bit = 7; bit >= 0; --bit) {
        if (!(low & (1u << bit)))
            continue;
        for (const Card &card : available)
            if ((card.Rank() == Card::Ace || card.Rank() <= 6) && LowRankBit(card) == bit) {
                result.push_back(card);
                break;
            }
    }
    return result;
}

std::string LowEvaluator::Describe(LowValue low)
{
    std::string text;
    for (int bit = 7; bit >= 0; --bit) {
        if (!(low & (1u << bit)))
            continue;
        if (!text.empty())
            text += '-';
        // Bit 0 prints as 'A' and bit b as the digit b + 1, so bit 7 prints as '8'.
        text += bit == 0 ? 'A' : static_cast<char>('1' + bit);
    }
    return text;
}

} // namespace cr
