/*
 * Splits a tournament prize pool among finishing places and describes the split. Shares gives each
 * paid place its part in hundredths of a percent, always summing to 10000. Payouts turns those
 * parts into amounts in whole units of the pool. SplitTie shares the prizes of tied places in
 * proportion to their stacks, while RuleLines and Ordinal render the table as text such as "1st:
 * 65%".
 */
#include "tournaments/PrizeRules.h"

#include <algorithm>
#include <numeric>

namespace cr {

std::vector<int> PrizeRules::Shares(int entrants)
{
    // Up to three entrants, the winner takes everything.
    if (entrants < 2)
        return {10000};
    if (entrants <= 3)
        return {10000};
    if (entrants <= 6)
        return {6500, 3500};
    if (entrants <= 10)
        return {5000, 3000, 2000};
    if (entrants <= 20)
        return {4000, 2500, 1700, 1000, 800};
    if (entrants <= 50)
        return {3000, 2000, 1400, 1000, 800, 600, 500, 400, 300};
    // The top tenth is paid: 30% to the winner, the rest on a falling scale.
    const int paid = std::max(10, entrants / 10);
    std::vector<int> shares{3000};
    double weights = 0;
    for (int p = 2; p <= paid; ++p)
        weights += 1.0 / p;
    int left = 7000;
    for (int p = 2; p <= paid; ++p) {
        const int share = static_cast<int>(7000 * (1.0 / p) / weights);
        shares.push_back(share);
        left -= share;
    }
    shares.front() += left; // what the rounding left over
    return shares;
}

std::vector<std::int64_t> PrizeRules::Payouts(std::int64_t pool, int entrants, std::int64_t unit)
{
    const std::vector<int> shares = Shares(entrants);
    std::vector<std::int64_t> out;
    std::int64_t paid = 0;
    for (const int share : shares) {
        // Worked in whole units: pool 1005, unit 10, shares 6500/3500 give 650 and 350; the 5 left
        // over, along with any rounding, goes to first place.
        const std::int64_t amount = pool / unit * share / 10000 * unit;
        out.push_back(amount);
        paid += amount;
    }
    if (!out.empty())
        out.front() += pool - paid;
    return out;
}

std::vector<std::int64_t> PrizeRules::SplitTie(const std::vector<std::int64_t> &places,
                                               const std::vector<std::int64_t> &chips, std::int64_t unit)
{
    const std::int64_t total = std::accumulate(places.begin(), places.end(), std::int64_t{0});
    std::vector<std::int64_t> out(chips.size(), 0);
    if (chips.empty())
        return out;
    const std::int64_t weight = std::accumulate(chips.begin(), chips.end(), std::int64_t{0});
    std::int64_t given = 0;
    for (size_t i = 0; i < chips.size(); ++i) {
        // Equal parts when nobody had chips (cannot happen at a real table, but stays defined).
        // total * chips / weight without overflowing 64 bits.
        const std::int64_t part = weight > 0 ? total / weight * chips[i] + total % weight * chips[i] / weight
                                             : total / static_cast<std::int64_t>(chips.size());
        // Rounded down to the unit: with unit 100 those become 700 and 200, leaving 100 over.
        out[i] = part / unit * unit;
        given += out[i];
    }
    // The rest, unit by unit, to the larger stacks first (earlier on a tie of stacks).
    std::vector<size_t> order(chips.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return chips[a] > chips[b]; });
    std::int64_t rest = total - given;
    // Chips is non-empty here, so the order is too; the leftover goes one unit at a time around
    // the order, e.g. the 100 above goes to the 300-chip stack, making 800.
    for (size_t k = 0; rest > 0; k = (k + 1) % order.size()) {
        const std::int64_t step = std::min(rest, unit);
        out[order[k]] += step;
        rest -= step;
    }
    return out;
}

std::string PrizeRules::Ordinal(int place)
{
    const int tens = place % 100;
    const char *suffix = "th";
    // Places ending in 11, 12 or 13 keep "th": 11th, 112th, but 21st and 102nd.
    if (tens < 11 || tens > 13) {
        switch (place % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return std::to_string(place) + suffix;
}

std::vector<std::string> PrizeRules::RuleLines(int entrants)
{
    std::vector<std::string> lines;
    const std::vector<int> shares = Shares(entrants);
    for (size_t i = 0; i < shares.size(); ++i) {
        // Hundredths of a percent to text: 6500 gives "65", 1250 gives "12.5" and 1209 gives
        // "12.09".
        std::string pct = std::to_string(shares[i] / 100);
        if (shares[i] % 100 != 0)
            pct += "." + std::to_string(shares[i] % 100 / 10) +
                   (shares[i] % 10 ? std::to_string(shares[i] % 10) : "");
        lines.push_back(Ordinal(static_cast<int>(i) + 1) + ": " + pct + "%");
    }
    return lines;
}

} // namespace cr
