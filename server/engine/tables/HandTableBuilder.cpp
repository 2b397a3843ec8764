// The hand evaluator's tables, computed at build time by GenerateHandTables.
#include "HandTableBuilder.h"

#include "HandEvaluator.h"
#include "HandEvaluatorTables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <utility>

namespace cr::handtables {

namespace {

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
    if (mask == 0x100F) // A-2-3-4-5: the five is the top card
        return 3;
    const int low = std::countr_zero(mask);
    return mask == (0x1Fu << low) ? low + 4 : -1;
}

// A comparable key for a five-card hand: category in bits 20..23, then up to five ranks by significance.
uint32_t PackKey(HandCategory category, const std::array<int, 5> &ranks, int used)
{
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
    if (std::popcount(mask) == 5) {
        const int top = StraightTop(mask);
        if (top >= 0)
            return PackKey(flush ? HandCategory::StraightFlush : HandCategory::Straight, {top, 0, 0, 0, 0},
                           1);
    }
    // Ranks ordered by count, then by rank, both descending.
    std::array<int, 5> ranks{};
    int used = 0;
    for (int count = 4; count >= 1; --count)
        for (int r = 12; r >= 0; --r)
            if (counts[static_cast<size_t>(r)] == count)
                ranks[static_cast<size_t>(used++)] = r;
    HandCategory category = HandCategory::HighCard;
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
    if (rank == 13) {
        visit(counts, total);
        return;
    }
    for (int c = 0; c <= 4 && total + c <= maxCards; ++c) {
        counts[static_cast<size_t>(rank)] = c;
        ForEachMultiset(counts, rank + 1, total + c, maxCards, visit);
    }
    counts[static_cast<size_t>(rank)] = 0;
}

// Top card of the best straight in a 13-bit rank mask of any size, or -1.
int BestStraightTop(uint32_t mask)
{
    for (int top = 12; top >= 4; --top)
        if (((mask >> (top - 4)) & 0x1F) == 0x1F)
            return top;
    return (mask & 0x100F) == 0x100F ? 3 : -1;
}

// The key of the best five-card hand in five to seven cards given by rank counts, without
// a flush: the best category the counts allow, read off directly rather than by trying
// every five-card subset.
uint32_t BestNonFlushKey(const std::array<int, 13> &counts)
{
    uint32_t mask = 0;
    int quad = -1;
    std::array<int, 3> trips{};
    std::array<int, 3> pairs{};
    int tripCount = 0;
    int pairCount = 0;
    for (int r = 12; r >= 0; --r) {
        const int c = counts[static_cast<size_t>(r)];
        if (c > 0)
            mask |= 1u << r;
        if (c == 4 && quad < 0)
            quad = r;
        else if (c == 3 && tripCount < 3)
            trips[static_cast<size_t>(tripCount++)] = r;
        else if (c == 2 && pairCount < 3)
            pairs[static_cast<size_t>(pairCount++)] = r;
    }
    // The highest ranks present other than the excluded ones, into ranks[from..from+n).
    const auto kickers = [&](std::array<int, 5> &ranks, int from, int n, uint32_t excluded) {
        for (int r = 12; r >= 0 && n > 0; --r)
            if ((mask & ~excluded) & (1u << r)) {
                ranks[static_cast<size_t>(from++)] = r;
                --n;
            }
    };
    std::array<int, 5> ranks{};
    if (quad >= 0) {
        ranks[0] = quad;
        kickers(ranks, 1, 1, 1u << quad);
        return PackKey(HandCategory::FourOfAKind, ranks, 2);
    }
    if (tripCount > 0 && (tripCount > 1 || pairCount > 0)) {
        ranks[0] = trips[0];
        ranks[1] = std::max(tripCount > 1 ? trips[1] : -1, pairCount > 0 ? pairs[0] : -1);
        return PackKey(HandCategory::FullHouse, ranks, 2);
    }
    const int top = BestStraightTop(mask);
    if (top >= 0)
        return PackKey(HandCategory::Straight, {top, 0, 0, 0, 0}, 1);
    if (tripCount > 0) {
        ranks[0] = trips[0];
        kickers(ranks, 1, 2, 1u << trips[0]);
        return PackKey(HandCategory::ThreeOfAKind, ranks, 3);
    }
    if (pairCount > 1) {
        ranks[0] = pairs[0];
        ranks[1] = pairs[1];
        kickers(ranks, 2, 1, (1u << pairs[0]) | (1u << pairs[1]));
        return PackKey(HandCategory::TwoPair, ranks, 3);
    }
    if (pairCount > 0) {
        ranks[0] = pairs[0];
        kickers(ranks, 1, 3, 1u << pairs[0]);
        return PackKey(HandCategory::OnePair, ranks, 4);
    }
    kickers(ranks, 0, 5, 0);
    return PackKey(HandCategory::HighCard, ranks, 5);
}

// The key of the best flush in a suit holding the ranks of `mask` (five to seven of them).
uint32_t BestFlushKey(uint32_t mask)
{
    const int top = BestStraightTop(mask);
    if (top >= 0)
        return PackKey(HandCategory::StraightFlush, {top, 0, 0, 0, 0}, 1);
    std::array<int, 5> ranks{};
    int used = 0;
    for (int r = 12; r >= 0 && used < 5; --r)
        if (mask & (1u << r))
            ranks[static_cast<size_t>(used++)] = r;
    return PackKey(HandCategory::Flush, ranks, 5);
}

uint64_t Mix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x | 1;
}

// Every hand class, ascending: a five-card rank multiset without a flush, and with one
// when its five ranks differ.
std::vector<uint32_t> BuildClassKeys()
{
    std::vector<uint32_t> keys;
    std::array<int, 13> counts{};
    ForEachMultiset(counts, 0, 0, 5, [&keys](const std::array<int, 13> &c, int total) {
        if (total == 5) {
            keys.push_back(FiveCardKey(c, false));
            uint32_t mask = 0;
            for (int r = 0; r < 13; ++r)
                mask |= c[static_cast<size_t>(r)] == 1 ? 1u << r : 0;
            if (std::popcount(mask) == 5)
                keys.push_back(FiveCardKey(c, true));
        }
    });
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.size() != ClassCount)
        throw std::logic_error("hand class table has the wrong size");
    return keys;
}

uint16_t ValueOf(const std::vector<uint32_t> &keys, uint32_t key)
{
    return static_cast<uint16_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin() + 1);
}

std::vector<uint16_t> BuildFlush(const std::vector<uint32_t> &keys)
{
    std::vector<uint16_t> flush(8192);
    for (uint32_t mask = 0; mask < 8192; ++mask)
        if (std::popcount(mask) >= 5 && std::popcount(mask) <= 7)
            flush[mask] = ValueOf(keys, BestFlushKey(mask));
    return flush;
}

// Perfect hash (hash and displace): keys fall into buckets; each bucket gets the XOR
// displacement that moves all its keys to free slots. The displacements are 16 bits and
// few (16 KB, so they stay in the first-level cache); the slots are at most 56 % used. A
// failed build retries with new multipliers.
void BuildNonFlush(const std::vector<uint32_t> &keys, BuiltTables &tables)
{
    std::vector<std::pair<uint32_t, uint16_t>> entries;
    entries.reserve(80000);
    // Every rank multiset of five to seven cards, its base-five key carried down the walk.
    std::array<int, 13> counts{};
    const auto walk = [&](auto &&self, int rank, int total, uint32_t quinary) -> void {
        if (rank == 13) {
            if (total >= 5)
                entries.emplace_back(quinary, ValueOf(keys, BestNonFlushKey(counts)));
            return;
        }
        // Too few ranks left to reach five cards: nothing below is wanted.
        if (total + 4 * (13 - rank) < 5)
            return;
        for (int c = 0; c <= 4 && total + c <= 7; ++c) {
            counts[static_cast<size_t>(rank)] = c;
            self(self, rank + 1, total + c, quinary + static_cast<uint32_t>(c) * Pow5(rank));
        }
        counts[static_cast<size_t>(rank)] = 0;
    };
    walk(walk, 0, 0, 0);
    if (std::bit_width(entries.size()) != SlotBits)
        throw std::logic_error("rank multiset table has the wrong size");

    const size_t slotCount = size_t{1} << SlotBits;
    const size_t bucketCount = size_t{1} << BucketBits;
    const uint32_t displacements = static_cast<uint32_t>(std::min<size_t>(slotCount, 65536));
    const int bucketShift = 64 - BucketBits;
    const int slotShift = 64 - BucketBits - SlotBits;
    const uint32_t slotMask = static_cast<uint32_t>(slotCount - 1);
    std::vector<uint32_t> bucketOf(entries.size());
    std::vector<uint32_t> start(bucketCount + 1);
    std::vector<uint32_t> members(entries.size());
    std::vector<uint32_t> order(bucketCount);
    std::vector<uint8_t> used(slotCount);
    std::vector<uint32_t> slots;
    for (uint64_t seed = 1;; ++seed) {
        const uint64_t multiplier = Mix(seed);
        // Buckets as runs of one array (counting sort), placed largest first.
        std::fill(start.begin(), start.end(), 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            bucketOf[i] = static_cast<uint32_t>((entries[i].first * multiplier) >> bucketShift);
            ++start[bucketOf[i] + 1];
        }
        for (size_t b = 0; b < bucketCount; ++b)
            start[b + 1] += start[b];
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < entries.size(); ++i)
            members[fill[bucketOf[i]]++] = static_cast<uint32_t>(i);
        for (size_t b = 0; b < bucketCount; ++b)
            order[b] = static_cast<uint32_t>(b);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return start[a + 1] - start[a] > start[b + 1] - start[b];
        });
        tables.Displacement.assign(bucketCount, 0);
        tables.NonFlush.assign(slotCount, 0);
        std::fill(used.begin(), used.end(), 0);
        bool ok = true;
        for (uint32_t b : order) {
            if (start[b + 1] == start[b])
                break;
            bool placed = false;
            for (uint32_t d = 0; d < displacements && !placed; ++d) {
                slots.clear();
                placed = true;
                for (uint32_t k = start[b]; k < start[b + 1]; ++k) {
                    const size_t slot =
                        (static_cast<uint32_t>((entries[members[k]].first * multiplier) >> slotShift) &
                         slotMask) ^
                        d;
                    if (used[slot]) {
                        placed = false;
                        break;
                    }
                    used[slot] = 2; // taken by this bucket for now
                    slots.push_back(static_cast<uint32_t>(slot));
                }
                for (uint32_t slot : slots)
                    used[slot] = placed ? 1 : 0;
                if (placed) {
                    tables.Displacement[b] = static_cast<uint16_t>(d);
                    for (size_t k = 0; k < slots.size(); ++k)
                        tables.NonFlush[slots[k]] = entries[members[start[b] + k]].second;
                }
            }
            if (!placed) {
                ok = false;
                break;
            }
        }
        if (ok) {
            tables.HashMultiplier = multiplier;
            return;
        }
    }
}

} // namespace

BuiltTables BuildTables()
{
    BuiltTables tables;
    tables.ClassKeys = BuildClassKeys();
    tables.Flush = BuildFlush(tables.ClassKeys);
    BuildNonFlush(tables.ClassKeys, tables);
    return tables;
}

} // namespace cr::handtables
