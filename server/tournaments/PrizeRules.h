#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cr {

// How a prize pool is paid. Shares are in hundredths of a percent by place, chosen by the
// number of entrants; amounts are money in ten-thousandths, paid in whole units of `unit`
// (a cent) with what is left over going to the first place.
class PrizeRules {
public:
    static std::vector<int> Shares(int entrants);
    static std::vector<std::int64_t> Payouts(std::int64_t pool, int entrants, std::int64_t unit);

    // Players busting in the same hand share the prizes of the places they take. `places` are
    // those places' prizes (best first); `chips` the players' chips at the start of the hand.
    // Returns each player's part, in the order of `chips`: the places' total split by chips
    // (in whole `unit`s, the rest going to the larger stacks first).
    static std::vector<std::int64_t> SplitTie(const std::vector<std::int64_t> &places,
                                              const std::vector<std::int64_t> &chips, std::int64_t unit);

    // "1st", "2nd", "3rd", "11th", "21st".
    static std::string Ordinal(int place);
    // The lines of the prize rules: "1st: 65%".
    static std::vector<std::string> RuleLines(int entrants);
};

} // namespace cr
