/*
 * Checks the hand evaluators against brute-force definitions and hand-picked cases. The five-card
 * HandEvaluator values are compared over every five-card hand with ReferenceKey, an independent
 * ordering. Six- and seven-card values, through Evaluate and Evaluate7, are compared with the best
 * five-card subset, found by enumerating bit masks, so the larger checks build on the five-card
 * result. Spot checks then cover Describe and BestFive, LowEvaluator's eight-or-better lows with
 * and without a board, and ShowdownEvaluator's Omaha rule of exactly two hole cards.
 */
#include "engine/HandEvaluator.h"
#include "engine/LowEvaluator.h"
#include "engine/ShowdownEvaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <random>
#include <set>

using namespace cr;

namespace {

// Independent slow reference: a five-card hand as a lexicographically comparable vector
// {category, ranks...}, derived from sorted ranks and rank groups.
std::vector<int> ReferenceKey(const Card *cards)
{
    std::vector<int> ranks;
    // Stays true only while each card shares the first card's suit.
    bool flush = true;
    for (int i = 0; i < 5; ++i) {
        ranks.push_back(cards[i].Rank());
        flush = flush && cards[i].Suit() == cards[0].Suit();
    }
    // Reverse iterators sort the ranks high to low, so ranks[0] is the highest; the wheel check
    // below treats 12 as the ace and 0 as the deuce.
    std::sort(ranks.rbegin(), ranks.rend());
    std::map<int, int> groups;
    for (int r : ranks)
        ++groups[r];
    // Sorting the pairs descending puts higher counts first and breaks ties by higher rank: K K 7
    // 7 2 becomes (2,K) (2,7) (1,2).
    std::vector<std::pair<int, int>> byCount; // (count, rank), best first
    for (auto [rank, count] : groups)
        byCount.emplace_back(count, rank);
    std::sort(byCount.rbegin(), byCount.rend());
    bool straight = false;
    int top = ranks[0];
    // A straight needs five distinct ranks and a span of 4, as in 9 down to 5, or the ace-low
    // wheel, whose top is set to 3 so it ranks below a six-high straight.
    if (groups.size() == 5) {
        if (ranks[0] - ranks[4] == 4)
            straight = true;
        else if (ranks == std::vector<int>{12, 3, 2, 1, 0}) {
            straight = true;
            top = 3;
        }
    }
    // Straights and straight flushes need only their top rank; categories run 0 high card, 1 pair,
    // 2 two pair, 3 trips, 4 straight, 5 flush, 6 full house, 7 quads, 8 straight flush.
    if (straight)
        return {flush ? 8 : 4, top};
    std::vector<int> key;
    if (flush)
        key.push_back(5);
    else if (byCount[0].first == 4)
        key.push_back(7);
    else if (byCount[0].first == 3)
        key.push_back(byCount[1].first == 2 ? 6 : 3);
    else if (byCount[0].first == 2)
        key.push_back(byCount[1].first == 2 ? 2 : 1);
    else
        key.push_back(0);
    // Ranks follow in count-then-rank order, so comparing keys compares the category, then the
    // grouped ranks, then the kickers.
    for (auto [count, rank] : byCount)
        key.push_back(rank);
    return key;
}

Cards Parse(const char *text)
{
    return ParseCards(text);
}

} // namespace

// Every one of the 2,598,960 five-card hands: the fast values form exactly 7,462 classes, in the same
// order as the reference, with the textbook number of hands per category.
TEST(HandEvaluator, AllFiveCardHandsMatchReferenceOrdering)
{
    const HandEvaluator &evaluator = HandEvaluator::Instance();
    // std::map orders the vector keys lexicographically, which is the reference's hand order from
    // worst to best.
    std::map<std::vector<int>, HandValue> classes;
    // Indexed by Category(value); the expected array assumes index 0 is high card and 8 is
    // straight flush.
    std::array<int, 9> perCategory{};
    Card five[5];
    bool consistent = true;
    for (int a = 0; a < 52; ++a)
        for (int b = a + 1; b < 52; ++b)
            for (int c = b + 1; c < 52; ++c)
                for (int d = c + 1; d < 52; ++d)
                    for (int e = d + 1; e < 52; ++e) {
                        // The nested loops with a < b < c < d < e visit each unordered five-card
                        // hand once, using card indices 0 to 51.
                        five[0] = Card(static_cast<uint8_t>(a));
                        five[1] = Card(static_cast<uint8_t>(b));
                        five[2] = Card(static_cast<uint8_t>(c));
                        five[3] = Card(static_cast<uint8_t>(d));
                        five[4] = Card(static_cast<uint8_t>(e));
                        const HandValue value = evaluator.Evaluate(five, 5);
                        ++perCategory[static_cast<size_t>(evaluator.Category(value))];
                        // emplace keeps the first value stored for a key, so a later hand of the
                        // same class with a different value turns consistent false.
                        const auto [it, inserted] = classes.emplace(ReferenceKey(five), value);
                        consistent = consistent && it->second == value;
                    }
    ASSERT_TRUE(consistent) << "one reference class got two different values";
    ASSERT_EQ(classes.size(), 7462u);
    // Values must be dense and follow the reference order: the worst class is 1 and each next
    // class one more, with no gaps.
    HandValue expected = 1;
    for (const auto &[key, value] : classes)
        ASSERT_EQ(value, expected++) << "class order differs from the reference";
    EXPECT_EQ(perCategory, (std::array<int, 9>{1302540, 1098240, 123552, 54912, 10200, 5108, 3744, 624, 40}));
}

// Six and seven cards agree with the best five-card subset, both through the generic entry point and
// the seven-card hot path.
TEST(HandEvaluator, SixAndSevenCardsEqualBestSubset)
{
    const HandEvaluator &evaluator = HandEvaluator::Instance();
    std::mt19937 rng(20261216);
    std::vector<Card> deck;
    for (uint8_t i = 0; i < 52; ++i)
        deck.emplace_back(i);
    for (int round = 0; round < 200000; ++round) {
        std::shuffle(deck.begin(), deck.end(), rng);
        // Odd rounds take the top seven cards and even rounds the top six, so each size gets
        // 100000 shuffled samples.
        const int n = round % 2 ? 7 : 6;
        HandValue best = 0;
        // Each mask with exactly five set bits picks one subset: 6 of the 64 masks for six cards,
        // 21 of the 128 for seven.
        for (unsigned pick = 0; pick < (1u << n); ++pick) {
            if (std::popcount(pick) != 5)
                continue;
            Card five[5];
            int k = 0;
            for (int i = 0; i < n; ++i)
                if (pick & (1u << i))
                    five[k++] = deck[static_cast<size_t>(i)];
            best = std::max(best, evaluator.Evaluate(five, 5));
        }
        ASSERT_EQ(evaluator.Evaluate(deck.data(), n), best)
            << CardsToString(Cards(deck.begin(), deck.begin() + n));
        if (n == 7) {
            // Evaluate7 takes no count and is given only the seven-card rounds.
            ASSERT_EQ(evaluator.Evaluate7(deck.data()), best);
        }
    }
}

namespace {

// The best of the five-card subsets of n cards, through the five-card values.
HandValue BestOfSubsets(const HandEvaluator &evaluator, const Card *cards, int n)
{
    HandValue best = 0;
    // Same mask enumeration as above; best starts at 0, below every five-card value, since those
    // begin at 1.
    for (unsigned pick = 0; pick < (1u << n); ++pick) {
        if (std::popcount(pick) != 5)
            continue;
        Card five[5];
        int k = 0;
        for (int i = 0; i < n; ++i)
            if (pick & (1u << i))
                five[k++] = cards[i];
        best = std::max(best, evaluator.Evaluate(five, 5));
    }
    return best;
}

} // namespace

// Every rank multiset of six and seven cards (suits dealt round so no flush forms), and every
// set of five to seven ranks of one suit beside off-suit cards: the tables' value is the best
// five-card subset's. The tables read each best hand off the counts, so this checks that
// shortcut against the definition, case by case.
TEST(HandEvaluator, EveryRankMultisetAndFlushEqualsBestSubset)
{
    const HandEvaluator &evaluator = HandEvaluator::Instance();
    int checked = 0;
    std::array<int, 13> counts{};
    // Recursive lambda that receives itself as self: it gives each rank in turn a count of 0 to 4,
    // never passing size, and at a full multiset builds the cards and compares.
    const auto visit = [&](auto &&self, int rank, int total, int size) -> void {
        if (total == size) {
            Card cards[7];
            int n = 0;
            for (int r = 0; r < 13; ++r)
                for (int k = 0; k < counts[static_cast<size_t>(r)]; ++k, ++n)
                    cards[n] = Card(r, n % 4);
            ASSERT_EQ(evaluator.Evaluate(cards, n), BestOfSubsets(evaluator, cards, n))
                << CardsToString(Cards(cards, cards + n));
            if (n == 7) {
                ASSERT_EQ(evaluator.Evaluate7(cards), BestOfSubsets(evaluator, cards, n));
            }
            ++checked;
            return;
        }
        // Rank 13 reached with fewer than size cards: this branch cannot complete.
        if (rank == 13)
            return;
        for (int c = 0; c <= 4 && total + c <= size; ++c) {
            counts[static_cast<size_t>(rank)] = c;
            self(self, rank + 1, total + c, size);
        }
        // Reset so the branches for the next ranks do not see this rank's last count.
        counts[static_cast<size_t>(rank)] = 0;
    };
    visit(visit, 0, 0, 6);
    visit(visit, 0, 0, 7);
    // Number of rank multisets of sizes six and seven with no rank used more than four times; a
    // shortfall means the recursion skipped cases.
    EXPECT_EQ(checked, 18395 + 49205);

    // Each 13-bit mask is a set of ranks; only masks with five to seven bits become the suited
    // cards, all in suit 0.
    for (uint32_t mask = 0; mask < 8192; ++mask) {
        const int suited = std::popcount(mask);
        if (suited < 5 || suited > 7)
            continue;
        Card cards[7];
        int n = 0;
        for (int r = 0; r < 13; ++r)
            if (mask & (1u << r))
                cards[n++] = Card(r, 0);
        // Fill up to seven with off-suit cards of ranks that do not pair anything in the flush.
        for (int r = 0; r < 13 && n < 7; ++r)
            if (!(mask & (1u << r)))
                cards[n++] = Card(r, 1);
        // The fillers share one other suit and take ranks outside the mask, so they add no pair
        // and no second flush; seven suited ranks leave no room for fillers.
        ASSERT_EQ(evaluator.Evaluate(cards, n), BestOfSubsets(evaluator, cards, n))
            << CardsToString(Cards(cards, cards + n));
    }
}

struct SevenCardCase {
    const char *FName;
    const char *FCards;
    const char *FDescription;
    const char *FBestFive;
};

class SevenCardSpotCheck : public testing::TestWithParam<SevenCardCase> {};

TEST_P(SevenCardSpotCheck, DescribesAndPicksBestFive)
{
    const HandEvaluator &evaluator = HandEvaluator::Instance();
    const Cards cards = Parse(GetParam().FCards);
    const HandValue value = evaluator.Evaluate7(cards.data());
    EXPECT_EQ(evaluator.Describe(value), GetParam().FDescription);
    // The expected strings fix BestFive's order: grouped cards first, ranks high to low, suits
    // within a rank as s h d c, and the ace last in a wheel.
    EXPECT_EQ(CardsToString(evaluator.BestFive(cards)), GetParam().FBestFive);
}

INSTANTIATE_TEST_SUITE_P(
    HandEvaluator, SevenCardSpotCheck,
    testing::Values(
        SevenCardCase{"RoyalFlush", "Ah Kh Qh Jh Th 2c 2d", "Royal Flush", "Ah Kh Qh Jh Th"},
        SevenCardCase{"SteelWheel", "Ad 2d 3d 4d 5d Kd Ks", "Straight Flush, Five high", "5d 4d 3d 2d Ad"},
        SevenCardCase{"FlushOverStraight", "9s 8s 7s 6h 5s 2s Kd", "Flush, Nine high", "9s 8s 7s 5s 2s"},
        SevenCardCase{"TwoTripsMakeFullHouse", "Kc Kd Kh 7s 7c 7d 2h", "Full House, Kings full of Sevens",
                      "Kh Kd Kc 7s 7c"},
        SevenCardCase{"QuadsTakeBestKicker", "9c 9d 9h 9s Ac Kd 2h", "Four of a Kind, Nines",
                      "9s 9h 9d 9c Ac"},
        SevenCardCase{"ThreePairsBestTwoWithKicker", "Ac Ad 8h 8s 4c 4d 6h", "Two Pair, Aces and Eights",
                      "Ad Ac 8s 8h 6h"},
        SevenCardCase{"WheelStraight", "As 2d 3h 4c 5s 9d Jc", "Straight, Five high", "5s 4c 3h 2d As"},
        SevenCardCase{"SixHighStraightBeatsWheel", "As 2d 3h 4c 5s 6d Jc", "Straight, Six high",
                      "6d 5s 4c 3h 2d"},
        SevenCardCase{"PairWithKickers", "Jc Jd 2h 5s 9c Qd Kh", "Pair of Jacks", "Jd Jc Kh Qd 9c"},
        SevenCardCase{"HighCard", "Ac Td 2h 5s 9c Qd 7h", "High Card, Ace", "Ac Qd Td 9c 7h"}),
    [](const testing::TestParamInfo<SevenCardCase> &info) { return std::string(info.param.FName); });

struct LowCase {
    const char *FName;
    const char *FHole;
    const char *FBoard; // empty: the hole cards alone (stud)
    const char *FLow;   // empty: no qualifying low
};

class EightOrBetterLow : public testing::TestWithParam<LowCase> {};

TEST_P(EightOrBetterLow, FindsBestQualifyingLow)
{
    const Cards hole = Parse(GetParam().FHole);
    const Cards board = Parse(GetParam().FBoard);
    // An empty board takes the stud path over the hole cards alone; otherwise two cards come from
    // the hole and three from the board.
    const auto low =
        board.empty() ? LowEvaluator::Evaluate(hole) : LowEvaluator::EvaluateTwoPlusThree(hole, board);
    // A missing low becomes the empty string, matching the cases whose FLow is empty.
    EXPECT_EQ(low ? LowEvaluator::Describe(*low) : std::string(), GetParam().FLow);
}

INSTANTIATE_TEST_SUITE_P(
    LowEvaluator, EightOrBetterLow,
    testing::Values(LowCase{"WheelIsBest", "As 2d 3h 4c 5s Kd Kc", "", "5-4-3-2-A"},
                    LowCase{"PairsIgnored", "As Ad 2h 2c 6s 7d 8c", "", "8-7-6-2-A"},
                    LowCase{"NineDoesNotQualify", "As 2d 3h 4c 9s Kd Kc", "", ""},
                    LowCase{"OmahaNeedsTwoFromHand", "As Kd Qh Jc", "2d 3h 4c 5s 8d", ""},
                    LowCase{"OmahaUsesExactlyThreeFromBoard", "As 2c Kh Kd", "3d 4h 5c 6s 7d", "5-4-3-2-A"},
                    LowCase{"OmahaCounterfeitedDeuce", "As 2c Kh Kd", "2d 4h 5c Ks 7d", "7-5-4-2-A"}),
    [](const testing::TestParamInfo<LowCase> &info) { return std::string(info.param.FName); });

TEST(EightOrBetterLow, SmallerValueIsBetterLow)
{
    // Lows compare from the highest card down: 6-4 beats 6-5, and any six-high beats a seven-high,
    // so the smaller value is the better low.
    const auto sixFour = LowEvaluator::Evaluate(Parse("6c 4d 3h 2s As"));
    const auto sixFive = LowEvaluator::Evaluate(Parse("6c 5d 3h 2s As"));
    const auto sevenTwo = LowEvaluator::Evaluate(Parse("7c 4d 3h 2s As"));
    ASSERT_TRUE(sixFour && sixFive && sevenTwo);
    EXPECT_LT(*sixFour, *sixFive);
    EXPECT_LT(*sixFive, *sevenTwo);
}

struct OmahaHighCase {
    const char *FName;
    const char *FHole;
    const char *FBoard;
    const char *FDescription;
};

class OmahaHigh : public testing::TestWithParam<OmahaHighCase> {};

TEST_P(OmahaHigh, UsesExactlyTwoHoleCards)
{
    const ShowdownEvaluator omaha(*GameVariant::ForGameType(static_cast<int>(GameType::Omaha)));
    const ShowdownHand hand = omaha.Evaluate(Parse(GetParam().FHole), Parse(GetParam().FBoard));
    EXPECT_EQ(hand.FHighText, GetParam().FDescription);
    ASSERT_EQ(hand.FHighFive.size(), 5u);
    const Cards hole = Parse(GetParam().FHole);
    // Counts the best-five cards found among the hole cards; under the Omaha rule this must be
    // exactly two, which the hand text alone could not show.
    const auto fromHole = std::count_if(hand.FHighFive.begin(), hand.FHighFive.end(), [&](Card card) {
        return std::find(hole.begin(), hole.end(), card) != hole.end();
    });
    EXPECT_EQ(fromHole, 2);
}

INSTANTIATE_TEST_SUITE_P(
    ShowdownEvaluator, OmahaHigh,
    testing::Values(
        OmahaHighCase{"BoardFourFlushOneSuitedHoleCard", "Ah Kc Qd 2s", "3h 7h 9h Jh 4c", "High Card, Ace"},
        OmahaHighCase{"TwoSuitedHoleCardsMakeFlush", "Ah 2h Qd 2s", "3h 7h 9h Jc 4c", "Flush, Ace high"},
        OmahaHighCase{"BoardTripsAreNotQuads", "As 5c 8d 9d", "Kc Kd Kh Ks 2c", "Three of a Kind, Kings"},
        OmahaHighCase{"FourHoleCardsToAStraightDoNotCount", "9c Tc Jd Qd", "Ks 2h 3h 5s 7c",
                      "High Card, King"}),
    [](const testing::TestParamInfo<OmahaHighCase> &info) { return std::string(info.param.FName); });
