#pragma once
#include "engine/TableConfig.h"

#include <string>
#include <vector>

namespace cr {

// One blind level of a tournament: the forced bets and how long the level lasts.
struct BlindLevel {
    Chips SmallBlind = 0;
    Chips BigBlind = 0;
    Chips Ante = 0;
    int Seconds = 0;
};

// The blind levels of a tournament, rising on a clock, with breaks between some levels. Amounts
// are in whole chips (the caller scales them to the engine's units).
class BlindSchedule {
public:
    // A standard rising structure of `count` levels of `levelSeconds` each, antes (a tenth of
    // the big blind) from `anteFromLevel` (1-based; 0 = never), a break after every
    // `breakEvery` levels (0 = no breaks).
    static BlindSchedule Standard(int count, int levelSeconds, int anteFromLevel, int breakEvery,
                                  int breakSeconds);

    std::vector<BlindLevel> Levels;
    int BreakEvery = 0;
    int BreakSeconds = 0;

    // The level in force as level index `i` (past the end: the last one).
    const BlindLevel &Level(int i) const;
    bool BreakAfter(int i) const { return BreakEvery > 0 && (i + 1) % BreakEvery == 0; }
    // "10/20" and the length in minutes ("3", "0.5") as the tournament info shows them.
    static std::string BlindsText(const BlindLevel &level);
    static std::string MinutesText(int seconds);
};

} // namespace cr
