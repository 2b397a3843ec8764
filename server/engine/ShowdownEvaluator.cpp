/*
 * Judges hands under a variant's rules. High scores any five of five to seven cards at once, or
 * the best of every two-hole-plus-three-board combination when FTwoFromHand is set. Low defers to
 * LowEvaluator in hi/lo games only. Evaluate adds the shown five cards and text, searching the
 * same combinations for one whose value matches the best found.
 */
#include "ShowdownEvaluator.h"

namespace cr {

namespace {

Cards Combined(const Cards &hole, const Cards &board)
{
    Cards all = hole;
    all.insert(all.end(), board.begin(), board.end());
    return all;
}

// Calls visit(five) for every hand of exactly two hole cards and three board cards.
template <typename Visit> void ForEachTwoPlusThree(const Cards &hole, const Cards &board, Visit &&visit)
{
    // Four hole cards and five board cards give 6 × 10 = 60 visits; fewer than two hole or three
    // board cards give none.
    Card five[5];
    for (size_t a = 0; a < hole.size(); ++a)
        for (size_t b = a + 1; b < hole.size(); ++b)
            for (size_t x = 0; x < board.size(); ++x)
                for (size_t y = x + 1; y < board.size(); ++y)
                    for (size_t z = y + 1; z < board.size(); ++z) {
                        five[0] = hole[a];
                        five[1] = hole[b];
                        five[2] = board[x];
                        five[3] = board[y];
                        five[4] = board[z];
                        visit(five);
                    }
}

} // namespace

HandValue ShowdownEvaluator::High(const Cards &hole, const Cards &board) const
{
    const HandEvaluator &evaluator = HandEvaluator::Instance();
    if (FVariant.FTwoFromHand) {
        // Starting at 0 leaves 0 when no combination exists.
        HandValue best = 0;
        ForEachTwoPlusThree(hole, board,
                            [&](const Card *five) { best = std::max(best, evaluator.Evaluate(five, 5)); });
        return best;
    }
    const size_t total = hole.size() + board.size();
    // Outside five to seven cards there is no hand to score, so 0 is returned.
    if (total < 5 || total > 7)
        return 0;
    Card all[7];
    size_t n = 0;
    for (const Card &card : hole)
        all[n++] = card;
    for (const Card &card : board)
        all[n++] = card;
    return total == 7 ? evaluator.Evaluate7(all) : evaluator.Evaluate(all, static_cast<int>(total));
}

std::optional<LowValue> ShowdownEvaluator::Low(const Cards &hole, const Cards &board) const
{
    if (!FVariant.FHiLo)
        return std::nullopt;
    if (FVariant.FTwoFromHand)
        return LowEvaluator::EvaluateTwoPlusThree(hole, board);
    return LowEvaluator::Evaluate(Combined(hole, board));
}

ShowdownHand ShowdownEvaluator::Evaluate(const Cards &hole, const Cards &board) const
{
    const HandEvaluator &evaluator = HandEvaluator::Instance();
    ShowdownHand hand;
    hand.FHigh = High(hole, board);
    // Without a high hand, the returned hand has no cards, text or low, even in hi/lo games.
    if (hand.FHigh == 0)
        return hand;
    if (FVariant.FTwoFromHand) {
        ForEachTwoPlusThree(hole, board, [&](const Card *five) {
            // The first combination reaching the best value supplies the shown five; later equal
            // ones are ignored.
            if (hand.FHighFive.empty() && evaluator.Evaluate(five, 5) == hand.FHigh)
                hand.FHighFive = evaluator.BestFive(Cards(five, five + 5));
        });
    } else {
        hand.FHighFive = evaluator.BestFive(Combined(hole, board));
    }
    hand.FHighText = evaluator.Describe(hand.FHigh);
    hand.FLow = Low(hole, board);
    if (hand.FLow) {
        if (FVariant.FTwoFromHand) {
            // Take the low's cards from a two-plus-three hand that makes it, so the shown five obey the rule.
            ForEachTwoPlusThree(hole, board, [&](const Card *five) {
                if (hand.FLowFive.empty() && LowEvaluator::Evaluate(five, 5) == hand.FLow)
                    hand.FLowFive = LowEvaluator::CardsFor(*hand.FLow, Cards(five, five + 5));
            });
        } else {
            // Without the two-plus-three rule the low's cards may come from any of the combined
            // cards.
            hand.FLowFive = LowEvaluator::CardsFor(*hand.FLow, Combined(hole, board));
        }
        hand.FLowText = LowEvaluator::Describe(*hand.FLow);
    }
    return hand;
}

} // namespace cr
