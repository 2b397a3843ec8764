#pragma once

#include "Card.h"
#include "HandEvaluatorTables.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cr {

// Strength of a high hand: 1 (seven-five-four-three-two offsuit) to 7462 (royal flush), one value per
// distinct five-card hand class, higher is better; 0 means "no hand".
using HandValue = uint16_t;

enum class HandCategory : uint8_t {
    HighCard,
    OnePair,
    TwoPair,
    ThreeOfAKind,
    Straight,
    Flush,
    FullHouse,
    FourOfAKind,
    StraightFlush,
};

// Table-driven high-hand evaluator for five, six and seven cards.
//
// Each card contributes one 64-bit word: the low 32 bits are 5^rank, so the sum is the rank multiset
// written in base five (unique for every multiset), the high bits are four suit counters that start
// at 3 so that bit 3 of a counter is set exactly when a suit holds five or more cards. Without a
// flush the base-five sum goes through a perfect hash into a table of hand values; with a flush the
// suit's 13-bit rank mask indexes a table directly. A seven-card hand cannot hold a flush and a
// better non-flush hand at the same time, so the flush table alone answers flush hands.
// The tables are computed when the engine is built (engine/tables/) and copied into place on
// first use; the hash's displacements are small enough (16 KB) to stay in the first-level
// cache, so the second lookup is the only one that can miss it.
class HandEvaluator {
public:
    static constexpr int ClassCount = handtables::ClassCount;

    static const HandEvaluator &Instance();

    // Seven cards, the hot path.
    HandValue Evaluate7(const Card *cards) const
    {
        const uint64_t key = SuitCounterBase + FCardKey[cards[0].Index()] + FCardKey[cards[1].Index()] +
                             FCardKey[cards[2].Index()] + FCardKey[cards[3].Index()] +
                             FCardKey[cards[4].Index()] + FCardKey[cards[5].Index()] +
                             FCardKey[cards[6].Index()];
        // The suit masks are only needed for the few hands with a flush.
        if (key & FlushBits) [[unlikely]] {
            uint64_t mask = 0;
            for (int i = 0; i < 7; ++i)
                mask |= FCardBit[cards[i].Index()];
            return Finish(key, mask);
        }
        return NonFlushValue(static_cast<uint32_t>(key));
    }

    // Five to seven cards.
    HandValue Evaluate(const Card *cards, int count) const;
    HandValue Evaluate(const Cards &cards) const
    {
        return Evaluate(cards.data(), static_cast<int>(cards.size()));
    }

    // The five cards that make the best high hand of five to seven cards, most significant first.
    Cards BestFive(const Cards &cards) const;

    HandCategory Category(HandValue value) const
    {
        return static_cast<HandCategory>(FClasses[value].FCategory);
    }
    // "Full House, Kings full of Sevens", "Pair of Jacks", "Royal Flush"...
    std::string Describe(HandValue value) const;
    static const char *CategoryName(HandCategory category);

private:
    static constexpr uint64_t SuitCounterBase = 0x3333ull << 32;
    static constexpr uint64_t FlushBits = 0x8888ull << 32;

    struct ClassInfo {
        uint8_t FCategory = 0;
        std::array<uint8_t, 5> FRanks{}; // by significance: quad rank then kicker, etc.
    };

    HandEvaluator();

    HandValue Finish(uint64_t key, uint64_t mask) const
    {
        if (key & FlushBits) [[unlikely]] {
            const int suit = (__builtin_ctzll(key & FlushBits) - 35) / 4;
            return handtables::Flush[(mask >> (16 * suit)) & 0x1fff];
        }
        return NonFlushValue(static_cast<uint32_t>(key));
    }

    HandValue NonFlushValue(uint32_t quinary) const
    {
        // One product gives both: the top bits pick the bucket, the bits below them the slot.
        const uint64_t hash = quinary * FHashMul;
        const uint32_t bucket = static_cast<uint32_t>(hash >> FBucketShift);
        const uint32_t slot =
            (static_cast<uint32_t>(hash >> FSlotShift) & FSlotMask) ^ handtables::Displacement[bucket];
        return handtables::NonFlush[slot];
    }

    std::array<uint64_t, Card::DeckSize> FCardKey{};
    std::array<uint64_t, Card::DeckSize> FCardBit{};
    // The flush, displacement and slot tables are the compiled-in ones (HandEvaluatorTables.h):
    // fixed addresses, so a lookup needs no pointer of its own.
    static constexpr int BucketBits = handtables::BucketBits;
    static constexpr int SlotBits = handtables::SlotBits;
    uint64_t FHashMul = 0;
    static constexpr int FBucketShift = 64 - BucketBits;
    static constexpr int FSlotShift = 64 - BucketBits - SlotBits;
    static constexpr uint32_t FSlotMask = (uint32_t{1} << SlotBits) - 1;
    std::vector<ClassInfo> FClasses; // indexed by HandValue
};

} // namespace cr
