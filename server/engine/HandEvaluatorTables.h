#pragma once

#include <cstdint>

namespace cr::handtables {

// The hand evaluator's tables, computed when the engine is built (by
// engine/tables/GenerateHandTables) and compiled in, so no process spends time on them.
// The perfect hash sends the 73,775 rank multisets of five to seven cards to 2^17 slots
// through 2^13 buckets; see HandEvaluator.h for the lookups.
constexpr int BucketBits = 13;
constexpr int SlotBits = 17;
constexpr int ClassCount = 7462;

// Hand value of the best flush in a suit holding the ranks of the 13-bit mask (five to
// seven of them; 0 elsewhere).
extern const uint16_t Flush[8192];
// XOR displacement of each bucket.
extern const uint16_t Displacement[1 << BucketBits];
// Hand value of the best hand without a flush, by slot.
extern const uint16_t NonFlush[1 << SlotBits];
// The hash's multiplier.
extern const uint64_t HashMultiplier;
// The structural key of every hand class, ascending, so that position + 1 is its value:
// category in bits 20..23, then up to five ranks by significance, four bits each.
extern const uint32_t ClassKeys[ClassCount];

} // namespace cr::handtables
