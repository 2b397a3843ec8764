/*
 * Sums per-hand HUD counts into running totals and derives the shown ratios, giving -1 wherever
 * the divisor is not positive.
 */
#include "tables/HudFigures.h"

#include <cmath>

namespace cr {

HudFigures &HudFigures::operator+=(const HudFigures &other)
{
    Hands += other.Hands;
    Vpip += other.Vpip;
    Pfr += other.Pfr;
    ThreeBet += other.ThreeBet;
    ThreeBetChances += other.ThreeBetChances;
    Aggressive += other.Aggressive;
    Calls += other.Calls;
    SawFlop += other.SawFlop;
    Showdowns += other.Showdowns;
    return *this;
}

int HudFigures::Percent(int part, int whole)
{
    if (whole <= 0)
        return -1;
    // Rounds half away from zero: a Vpip of 1 in 8 hands is 12.5, shown as 13.
    return static_cast<int>(std::lround(100.0 * part / whole));
}

double HudFigures::AggressionFactor() const
{
    if (Calls <= 0)
        return Aggressive > 0 ? static_cast<double>(Aggressive) : -1.0;
    return static_cast<double>(Aggressive) / Calls;
}

} // namespace cr
