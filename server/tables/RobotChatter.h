#pragma once
#include "engine/RandomSource.h"
#include "engine/RobotStyle.h"
#include "engine/TableConfig.h"

#include <optional>
#include <string>

namespace cr {

// What robots say at a table, and how rarely: now and then the robot that won a hand says a word
// in its own style, more likely after a big pot, and never again for a few hands after a line, so
// the chat is a sign of life and not noise.
class RobotChatter {
public:
    explicit RobotChatter(RandomSource &random) : FRandom(random) {}

    static constexpr int QuietHands = 6; // hands without a line after each line
    static constexpr double Chance = 0.15;
    static constexpr double BigPotChance = 0.5;
    static constexpr int BigPotBigBlinds = 25;

    // The hand is over and a robot of `style` won `pot` at blinds of `bigBlind` (no winner robot:
    // `style` is null). Returns the line it says, if any.
    std::optional<std::string> AfterHand(const RobotStyle *style, Chips pot, Chips bigBlind);

private:
    RandomSource &FRandom;
    int FQuiet = 0;
};

} // namespace cr
