/*
 * Sets up the one shared high-hand evaluator and implements its slower entry points: scoring five
 * to seven cards, picking and ordering the best five, and naming a value. The constructor fills
 * the per-card keys and rank bits. It also unpacks each compiled class key into a category and
 * five ranks, which BestFive, Category and Describe read by hand value.
 */
#include "HandEvaluator.h"

#include "HandEvaluatorTables.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace cr {

namespace {

constexpr uint32_t Pow5(int n)
{
    uint32_t result = 1;
    for (int i = 0; i < n; ++i)
        result *= 5;
    return result;
}

} // namespace

const HandEvaluator &HandEvaluator::Instance()
{
    // Built on first use; the constructor is private, so this is the only instance.
    static const HandEvaluator instance;
    return instance;
}

// The large tables were computed when the engine was built and are used where they lie;
// only the card keys and the class descriptions are set up here.
HandEvaluator::HandEvaluator()
{
    for (int rank = 0; rank < 13; ++rank)
        for (int suit = 0; suit < 4; ++suit) {
            const Card card(rank, suit);
            // Example: rank 2 (Four) of suit 1 (diamonds) has index 9. Its key is 25 plus one in
            // the diamond counter at bit 36, and its bit is 1 << 18, in the diamonds' 16-bit lane.
            FCardKey[card.Index()] = Pow5(rank) + (1ull << (32 + 4 * suit));
            FCardBit[card.Index()] = 1ull << (16 * suit + rank);
        }
    FHashMul = handtables::HashMultiplier;
    // Entry 0 stays empty and means "no hand". Table row i becomes value i + 1, and its ranks are
    // read from bits 16..19 down to bits 0..3.
    FClasses.resize(ClassCount + 1);
    for (size_t i = 0; i < size_t{ClassCount}; ++i) {
        ClassInfo &info = FClasses[i + 1];
        info.FCategory = static_cast<uint8_t>(handtables::ClassKeys[i] >> 20);
        for (size_t j = 0; j < 5; ++j)
            info.FRanks[j] = static_cast<uint8_t>((handtables::ClassKeys[i] >> (16 - 4 * j)) & 0xF);
    }
}

HandValue HandEvaluator::Evaluate(const Card *cards, int count) const
{
    if (count < 5 || count > 7)
        throw std::invalid_argument("a high hand needs five to seven cards");
    // The suit counters start at 3, so a fifth card of one suit sets that counter's top bit. With
    // at most seven cards, only one suit can get there.
    uint64_t key = SuitCounterBase;
    uint64_t mask = 0;
    for (int i = 0; i < count; ++i) {
        key += FCardKey[cards[i].Index()];
        mask |= FCardBit[cards[i].Index()];
    }
    return Finish(key, mask);
}

Cards HandEvaluator::BestFive(const Cards &cards) const
{
    const int n = static_cast<int>(cards.size());
    if (n < 5 || n > 7)
        throw std::invalid_argument("a high hand needs five to seven cards");
    Cards best;
    HandValue bestValue = 0;
    // Tries every subset of five of the n cards, 21 for seven cards. Only a strictly better value
    // replaces the best, so among equal hands the first one found is kept.
    for (uint32_t pick = 0; pick < (1u << n); ++pick) {
        if (std::popcount(pick) != 5)
            continue;
        Cards five;
        for (int i = 0; i < n; ++i)
            if (pick & (1u << i))
                five.push_back(cards[static_cast<size_t>(i)]);
        const HandValue value = Evaluate(five);
        if (value > bestValue) {
            bestValue = value;
            best = five;
        }
    }
    // Most significant first: ranks in the order the class lists them, so "KKK77" or "5432A".
    const ClassInfo &info = FClasses[bestValue];
    std::array<int, 13> order{};
    const auto category = static_cast<HandCategory>(info.FCategory);
    // Straights are weighted from the top rank down. In a wheel the top is the five (rank 3), so
    // top - 4 falls below 0 and maps to the ace, which gets the lowest weight and sorts last:
    // "5432A".
    if (category == HandCategory::Straight || category == HandCategory::StraightFlush) {
        const int top = info.FRanks[0];
        for (int i = 0; i < 5; ++i)
            order[static_cast<size_t>(top - i < 0 ? 12 : top - i)] = 13 - i;
    } else {
        // Other classes weigh each rank by where the class lists it. A rank listed again keeps its
        // first, higher weight.
        for (size_t i = 0; i < 5; ++i)
            if (!order[info.FRanks[i]])
                order[info.FRanks[i]] = static_cast<int>(13 - i);
    }
    std::stable_sort(best.begin(), best.end(), [&](Card a, Card b) {
        const int oa = order[static_cast<size_t>(a.Rank())];
        const int ob = order[static_cast<size_t>(b.Rank())];
        // Cards of equal rank put the higher suit first, spades before clubs.
        return oa != ob ? oa > ob : a.Suit() > b.Suit();
    });
    return best;
}

const char *HandEvaluator::CategoryName(HandCategory category)
{
    static constexpr const char *Names[] = {"High Card",       "Pair",           "Two Pair",
                                            "Three of a Kind", "Straight",       "Flush",
                                            "Full House",      "Four of a Kind", "Straight Flush"};
    return Names[static_cast<size_t>(category)];
}

std::string HandEvaluator::Describe(HandValue value) const
{
    // A value outside 1..ClassCount has no class and gives an empty text.
    if (value == 0 || value > ClassCount)
        return {};
    const ClassInfo &info = FClasses[value];
    const auto name = [&](size_t i, bool plural) {
        return std::string(Card::RankName(info.FRanks[i], plural));
    };
    const auto category = static_cast<HandCategory>(info.FCategory);
    switch (category) {
    case HandCategory::StraightFlush:
        return info.FRanks[0] == Card::Ace ? "Royal Flush" : "Straight Flush, " + name(0, false) + " high";
    case HandCategory::FourOfAKind:
        return "Four of a Kind, " + name(0, true);
    case HandCategory::FullHouse:
        return "Full House, " + name(0, true) + " full of " + name(1, true);
    case HandCategory::Flush:
        return "Flush, " + name(0, false) + " high";
    case HandCategory::Straight:
        return "Straight, " + name(0, false) + " high";
    case HandCategory::ThreeOfAKind:
        return "Three of a Kind, " + name(0, true);
    case HandCategory::TwoPair:
        return "Two Pair, " + name(0, true) + " and " + name(1, true);
    case HandCategory::OnePair:
        return "Pair of " + name(0, true);
    case HandCategory::HighCard:
        break;
    }
    return "High Card, " + name(0, false);
}

} // namespace cr
