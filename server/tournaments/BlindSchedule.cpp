/*
 * Builds a tournament's blind levels from a fixed table of big blinds and formats them for
 * display. Standard takes the first count entries, at least 1 and at most the table's 28. Level
 * clamps any index into the built list, and the two text helpers render a level's blinds and
 * length.
 */
#include "tournaments/BlindSchedule.h"

#include <algorithm>
#include <cstdio>

namespace cr {

BlindSchedule BlindSchedule::Standard(int count, int levelSeconds, int anteFromLevel, int breakEvery,
                                      int breakSeconds)
{
    static const Chips Bigs[] = {20,    30,    50,    100,   150,    200,    300,    400,   600,   800,
                                 1000,  1500,  2000,  3000,  4000,   6000,   8000,   10000, 15000, 20000,
                                 30000, 40000, 60000, 80000, 100000, 150000, 200000, 300000};
    BlindSchedule s;
    s.BreakEvery = breakEvery;
    s.BreakSeconds = breakSeconds;
    const int n = std::clamp(count, 1, static_cast<int>(std::size(Bigs)));
    for (int i = 0; i < n; ++i) {
        BlindLevel l;
        l.BigBlind = Bigs[i];
        l.SmallBlind = Bigs[i] / 2;
        // Example with anteFromLevel 5: the fifth level (i 4) has big blind 150, small 75 and ante
        // 15; the ante is at least 1 chip.
        l.Ante = anteFromLevel > 0 && i + 1 >= anteFromLevel ? std::max<Chips>(1, Bigs[i] / 10) : 0;
        l.Seconds = levelSeconds;
        s.Levels.push_back(l);
    }
    return s;
}

const BlindLevel &BlindSchedule::Level(int i) const
{
    // Standard always makes at least one level, so the clamp has a valid range; a negative index
    // gives the first level.
    return Levels.at(static_cast<size_t>(std::clamp(i, 0, static_cast<int>(Levels.size()) - 1)));
}

std::string BlindSchedule::BlindsText(const BlindLevel &level)
{
    return std::to_string(level.SmallBlind) + "/" + std::to_string(level.BigBlind);
}

std::string BlindSchedule::MinutesText(int seconds)
{
    if (seconds % 60 == 0)
        return std::to_string(seconds / 60);
    char text[32];
    // Two significant digits, e.g. 90 seconds gives "1.5" and 30 gives "0.5".
    std::snprintf(text, sizeof text, "%.2g", seconds / 60.0);
    return text;
}

} // namespace cr
