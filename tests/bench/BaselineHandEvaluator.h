// The hand evaluator as it was before its tables were rebuilt for speed (kept unchanged, as
// the baseline bench_engine measures the current one against): a perfect hash with 32-bit
// displacements and tables built by trying every five-card subset of each rank multiset.
#pragma once

#include "engine/HandEvaluator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace cr::baseline {

// Seven cards are valued with two lookups. A flush is looked up in a table indexed by the 13-bit
// rank mask of the flush suit. Any other hand goes through a perfect hash of its rank counts. Both
// tables hold the best HandValue over every five-card choice, and a HandValue is a 1-based
// position in the sorted list of five-card keys.
class BaselineHandEvaluator {
public:
    // BuildClasses must produce exactly this many distinct five-card keys; any other count makes
    // it throw, so no tables are built on a wrong class list.
    static constexpr int ClassCount = 7462;

    static const BaselineHandEvaluator &Instance();

    // Seven cards, the hot path.
    HandValue Evaluate7(const Card *cards) const
    {
        // Each card adds its rank's base-5 place value to the low half of key and one to its
        // suit's counter in the high half, while mask gets one bit per card in a 16-bit field per
        // suit.
        uint64_t key = SuitCounterBase;
        uint64_t mask = 0;
        for (int i = 0; i < 7; ++i) {
            key += FCardKey[cards[i].Index()];
            mask |= FCardBit[cards[i].Index()];
        }
        return Finish(key, mask);
    }

private:
    // Each suit's 4-bit counter starts at 3, so its top bit (bit 35 + 4 * suit) sets exactly when
    // a fifth card of that suit arrives: 3 + 5 = 8. Seven cards of one suit reach 10, which still
    // fits the nibble, and only one suit can hold five of seven cards.
    static constexpr uint64_t SuitCounterBase = 0x3333ull << 32;
    static constexpr uint64_t FlushBits = 0x8888ull << 32;

    struct ClassInfo {
        uint8_t FCategory = 0;
        std::array<uint8_t, 5> FRanks{}; // by significance: quad rank then kicker, etc.
    };

    BaselineHandEvaluator();

    HandValue Finish(uint64_t key, uint64_t mask) const
    {
        if (key & FlushBits) [[unlikely]] {
            // Worked example: suit 2's top bit is bit 43, so (43 - 35) / 4 = 2, and the lookup
            // takes mask bits 32 to 44, that suit's ranks.
            const int suit = (__builtin_ctzll(key & FlushBits) - 35) / 4;
            return FFlush[(mask >> (16 * suit)) & 0x1fff];
        }
        // The low half is the base-5 number of rank counts. Its largest possible value, four of
        // every rank, is 5^13 - 1 = 1220703124, which is below 2^32, so it never carries into the
        // suit counters.
        const uint32_t quinary = static_cast<uint32_t>(key);
        // The top bits of one product pick the bucket, and that bucket's displacement XORed onto a
        // second hash gives the slot. This is the same arithmetic BuildNonFlushTable used when it
        // placed each entry.
        const uint32_t bucket = static_cast<uint32_t>((quinary * FBucketMul) >> FBucketShift);
        const uint32_t slot =
            static_cast<uint32_t>((quinary * FSlotMul) >> FSlotShift) ^ FDisplacement[bucket];
        return FNonFlush[slot];
    }

    void BuildClasses();
    void BuildFlushTable();
    void BuildNonFlushTable();

    // Per-card increment to the running key: Pow5(rank) plus one in that suit's counter.
    std::array<uint64_t, Card::DeckSize> FCardKey{};
    std::array<uint64_t, Card::DeckSize> FCardBit{};
    // Best value for each 13-bit rank mask with five to seven bits set; every other mask stays 0.
    std::array<HandValue, 8192> FFlush{};
    std::vector<uint32_t> FDisplacement;
    // Best value per hash slot; slots that no key lands on stay 0.
    std::vector<HandValue> FNonFlush;
    uint64_t FBucketMul = 0;
    uint64_t FSlotMul = 0;
    int FBucketShift = 0;
    int FSlotShift = 0;
    // Entry 0 keeps its defaults; entry i + 1 holds FClassKeys[i] decoded into a category and rank
    // nibbles.
    std::vector<ClassInfo> FClasses;  // indexed by HandValue
    std::vector<uint32_t> FClassKeys; // sorted structural keys, position + 1 = HandValue
};

namespace {

// Place value of a rank in the base-5 count number; the top rank, 12, gives 244140625.
constexpr uint32_t Pow5(int n)
{
    uint32_t result = 1;
    for (int i = 0; i < n; ++i)
        result *= 5;
    return result;
}

// Top card of a straight in a 13-bit rank mask of exactly five ranks, or -1.
int StraightTop(uint32_t mask)
{
    // Otherwise the five ranks must be consecutive bits starting at the lowest: 0x1F0 gives low 4
    // and top 8, while 0x1E1 fails.
    if (mask == 0x100F) // A-2-3-4-5: the five is the top card
        return 3;
    const int low = std::countr_zero(mask);
    return mask == (0x1Fu << low) ? low + 4 : -1;
}

// A comparable key for a five-card hand: category in bits 20..23, then up to five ranks by significance.
uint32_t PackKey(HandCategory category, const std::array<int, 5> &ranks, int used)
{
    // The category nibble dominates any comparison; ranks follow in nibbles at bits 16, 12, 8, 4
    // and 0, and unused nibbles stay zero.
    uint32_t key = static_cast<uint32_t>(category) << 20;
    for (int i = 0; i < used; ++i)
        key |= static_cast<uint32_t>(ranks[static_cast<size_t>(i)]) << (16 - 4 * i);
    return key;
}

// Key of five cards given by rank counts (without a flush) or as a flush mask.
uint32_t FiveCardKey(const std::array<int, 13> &counts, bool flush)
{
    uint32_t mask = 0;
    for (int r = 0; r < 13; ++r)
        if (counts[static_cast<size_t>(r)])
            mask |= 1u << r;
    // Only five distinct ranks can make a straight. A straight's key carries just its top rank, so
    // all straights with the same top share one class.
    if (std::popcount(mask) == 5) {
        const int top = StraightTop(mask);
        if (top >= 0)
            return PackKey(flush ? HandCategory::StraightFlush : HandCategory::Straight, {top, 0, 0, 0, 0},
                           1);
    }
    // Ranks ordered by count, then by rank, both descending.
    std::array<int, 5> ranks{};
    int used = 0;
    // Worked example: kings full of fives (K counted 3, 5 counted 2) gives ranks [K, 5] and used =
    // 2, while five distinct ranks give used = 5 in descending order.
    for (int count = 4; count >= 1; --count)
        for (int r = 12; r >= 0; --r)
            if (counts[static_cast<size_t>(r)] == count)
                ranks[static_cast<size_t>(used++)] = r;
    HandCategory category = HandCategory::HighCard;
    // The two largest counts decide the category. A flush always comes with five distinct ranks,
    // so a flush that is not a straight falls to Flush.
    const int first = counts[static_cast<size_t>(ranks[0])];
    const int second = used > 1 ? counts[static_cast<size_t>(ranks[1])] : 0;
    if (flush)
        category = HandCategory::Flush;
    else if (first == 4)
        category = HandCategory::FourOfAKind;
    else if (first == 3)
        category = second == 2 ? HandCategory::FullHouse : HandCategory::ThreeOfAKind;
    else if (first == 2)
        category = second == 2 ? HandCategory::TwoPair : HandCategory::OnePair;
    return PackKey(category, ranks, used);
}

// Calls visit(counts, total) for every rank multiset with at most maxCards cards, four of a rank at most.
template <typename Visit>
void ForEachMultiset(std::array<int, 13> &counts, int rank, int total, int maxCards, Visit &&visit)
{
    // Past the last rank, the whole count array goes to visit whatever its total, zero cards
    // included.
    if (rank == 13) {
        visit(counts, total);
        return;
    }
    // Stops raising this rank once the total would pass maxCards.
    for (int c = 0; c <= 4 && total + c <= maxCards; ++c) {
        counts[static_cast<size_t>(rank)] = c;
        ForEachMultiset(counts, rank + 1, total + c, maxCards, visit);
    }
    // Clears the rank on the way back, so the shared array is all zeros again when the outermost
    // call returns.
    counts[static_cast<size_t>(rank)] = 0;
}

// Calls visit(sub) for every sub-multiset of `counts` with exactly `need` cards.
template <typename Visit>
void ForEachSubset(const std::array<int, 13> &counts, std::array<int, 13> &sub, int rank, int need,
                   Visit &&visit)
{
    // Later ranks in sub are still zero here, because each level clears its entry before it
    // returns.
    if (need == 0) {
        visit(sub);
        return;
    }
    // Ranks are used up with cards still needed, so no subset exists on this path.
    if (rank == 13)
        return;
    const int most = std::min(counts[static_cast<size_t>(rank)], need);
    // Takes as many cards of this rank as allowed first, then fewer.
    for (int c = most; c >= 0; --c) {
        sub[static_cast<size_t>(rank)] = c;
        ForEachSubset(counts, sub, rank + 1, need - c, visit);
    }
    sub[static_cast<size_t>(rank)] = 0;
}

// Scrambles a seed into a multiplier; the final OR makes every multiplier odd.
uint64_t Mix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x | 1;
}

} // namespace

// The instance is built on the first call and shared afterwards. A function-local static is
// initialised once even when first calls run concurrently, so the first caller pays for the whole
// table build.
const BaselineHandEvaluator &BaselineHandEvaluator::Instance()
{
    static const BaselineHandEvaluator instance;
    return instance;
}

BaselineHandEvaluator::BaselineHandEvaluator()
{
    for (int rank = 0; rank < 13; ++rank)
        for (int suit = 0; suit < 4; ++suit) {
            const Card card(rank, suit);
            FCardKey[card.Index()] = Pow5(rank) + (1ull << (32 + 4 * suit));
            FCardBit[card.Index()] = 1ull << (16 * suit + rank);
        }
    // The order matters: BuildClasses fills FClassKeys, which both table builders search.
    BuildClasses();
    BuildFlushTable();
    BuildNonFlushTable();
}

inline void BaselineHandEvaluator::BuildClasses()
{
    std::array<int, 13> counts{};
    ForEachMultiset(counts, 0, 0, 5, [this](const std::array<int, 13> &c, int total) {
        // Only five-card multisets are classes. A flush needs five distinct ranks, so only those
        // multisets also get a flush key.
        if (total == 5) {
            FClassKeys.push_back(FiveCardKey(c, false));
            uint32_t mask = 0;
            for (int r = 0; r < 13; ++r)
                mask |= c[static_cast<size_t>(r)] == 1 ? 1u << r : 0;
            if (std::popcount(mask) == 5)
                FClassKeys.push_back(FiveCardKey(c, true));
        }
    });
    std::sort(FClassKeys.begin(), FClassKeys.end());
    // Sorting and then dropping duplicates leaves each key once; its position + 1 becomes its
    // HandValue.
    FClassKeys.erase(std::unique(FClassKeys.begin(), FClassKeys.end()), FClassKeys.end());
    if (FClassKeys.size() != ClassCount)
        throw std::logic_error("hand class table has the wrong size");
    FClasses.resize(ClassCount + 1);
    for (size_t i = 0; i < FClassKeys.size(); ++i) {
        ClassInfo &info = FClasses[i + 1];
        // Decodes the packed key: the category is at bits 20 and up, then five rank nibbles run
        // down from bit 16.
        info.FCategory = static_cast<uint8_t>(FClassKeys[i] >> 20);
        for (size_t j = 0; j < 5; ++j)
            info.FRanks[j] = static_cast<uint8_t>((FClassKeys[i] >> (16 - 4 * j)) & 0xF);
    }
}

inline void BaselineHandEvaluator::BuildFlushTable()
{
    auto valueOf = [this](uint32_t key) {
        // BuildClasses inserted every five-card key, so lower_bound lands on it exactly.
        return static_cast<HandValue>(std::lower_bound(FClassKeys.begin(), FClassKeys.end(), key) -
                                      FClassKeys.begin() + 1);
    };
    for (uint32_t mask = 0; mask < 8192; ++mask) {
        // Finish reads this table only for a suit holding at least five of seven cards, so only
        // masks with five to seven bits need values.
        if (std::popcount(mask) < 5 || std::popcount(mask) > 7)
            continue;
        HandValue best = 0;
        // Walks every submask of mask in decreasing order; (sub - 1) & mask steps to the next
        // smaller one, and the loop ends at 0.
        for (uint32_t sub = mask; sub; sub = (sub - 1) & mask) {
            if (std::popcount(sub) != 5)
                continue;
            std::array<int, 13> counts{};
            for (int r = 0; r < 13; ++r)
                counts[static_cast<size_t>(r)] = (sub >> r) & 1;
            best = std::max(best, valueOf(FiveCardKey(counts, true)));
        }
        FFlush[mask] = best;
    }
}

inline void BaselineHandEvaluator::BuildNonFlushTable()
{
    auto valueOf = [this](uint32_t key) {
        return static_cast<HandValue>(std::lower_bound(FClassKeys.begin(), FClassKeys.end(), key) -
                                      FClassKeys.begin() + 1);
    };
    std::vector<std::pair<uint32_t, HandValue>> entries;
    std::array<int, 13> counts{};
    ForEachMultiset(counts, 0, 0, 7, [&](const std::array<int, 13> &c, int total) {
        // Fewer than five cards cannot be valued; multisets of 5, 6 and 7 cards all get entries.
        if (total < 5)
            return;
        uint32_t quinary = 0;
        for (int r = 0; r < 13; ++r)
            quinary += static_cast<uint32_t>(c[static_cast<size_t>(r)]) * Pow5(r);
        HandValue best = 0;
        std::array<int, 13> sub{};
        // Takes the best value over every five-card sub-multiset, valued as a non-flush.
        ForEachSubset(c, sub, 0, 5, [&](const std::array<int, 13> &five) {
            best = std::max(best, valueOf(FiveCardKey(five, false)));
        });
        entries.emplace_back(quinary, best);
    });

    // Perfect hash (hash and displace): keys fall into small buckets; each bucket gets the XOR
    // displacement that moves all its keys to free slots. A failed build retries with new multipliers.
    const int slotBits = static_cast<int>(std::bit_width(entries.size()));
    // bit_width makes slotCount the smallest power of two above the entry count. Buckets are a
    // quarter of that, so each bucket holds fewer than four keys on average.
    const int bucketBits = slotBits - 2;
    const size_t slotCount = size_t{1} << slotBits;
    const size_t bucketCount = size_t{1} << bucketBits;
    // The shifts keep the top slotBits or bucketBits bits of each 64-bit product.
    FSlotShift = 64 - slotBits;
    FBucketShift = 64 - bucketBits;
    // Seeds always start at 1, so every build finds the same multipliers and the same tables.
    for (uint64_t seed = 1;; ++seed) {
        FBucketMul = Mix(seed * 2);
        FSlotMul = Mix(seed * 2 + 1);
        std::vector<std::vector<size_t>> buckets(bucketCount);
        for (size_t i = 0; i < entries.size(); ++i)
            buckets[(entries[i].first * FBucketMul) >> FBucketShift].push_back(i);
        std::vector<size_t> order(bucketCount);
        for (size_t b = 0; b < bucketCount; ++b)
            order[b] = b;
        // The fullest buckets are placed first, while most slots are still free. stable_sort keeps
        // bucket order among equal sizes, and empty buckets sort last.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });
        FDisplacement.assign(bucketCount, 0);
        FNonFlush.assign(slotCount, 0);
        std::vector<bool> used(slotCount, false);
        bool ok = true;
        std::vector<size_t> slots;
        for (size_t b : order) {
            // Only empty buckets remain from here on.
            if (buckets[b].empty())
                break;
            bool placed = false;
            // The hash and d are both below slotCount, a power of two, so their XOR is always a
            // valid slot.
            for (uint32_t d = 0; d < slotCount && !placed; ++d) {
                slots.clear();
                placed = true;
                for (size_t i : buckets[b]) {
                    const size_t slot = ((entries[i].first * FSlotMul) >> FSlotShift) ^ d;
                    // A displacement fails if any key hits a slot that is already taken, or one
                    // that another key of the same bucket just took.
                    if (used[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) {
                        placed = false;
                        break;
                    }
                    slots.push_back(slot);
                }
                if (placed) {
                    FDisplacement[b] = d;
                    for (size_t k = 0; k < slots.size(); ++k) {
                        used[slots[k]] = true;
                        FNonFlush[slots[k]] = entries[buckets[b][k]].second;
                    }
                }
            }
            // This bucket fits under no displacement, so the whole attempt is dropped and the next
            // seed is tried.
            if (!placed) {
                ok = false;
                break;
            }
        }
        if (ok)
            return;
    }
}

} // namespace cr::baseline
