#pragma once

#include <cstdint>
#include <vector>

namespace cr::handtables {

// The hand evaluator's tables as the build computes them (see HandEvaluatorTables.h).
struct BuiltTables {
    std::vector<uint32_t> ClassKeys;
    std::vector<uint16_t> Flush;
    std::vector<uint16_t> Displacement;
    std::vector<uint16_t> NonFlush;
    uint64_t HashMultiplier = 0;
};

// Every hand class from the rank counts, the flush table by mask, and a perfect hash of
// every rank multiset of five to seven cards. Throws std::logic_error when a count comes
// out wrong.
BuiltTables BuildTables();

} // namespace cr::handtables
