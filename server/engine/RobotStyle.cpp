/*
 * Holds the four preset styles as function-local statics built once on first call; the braced
 * values follow the field order, from FHandMark to FBetScale.
 */
#include "RobotStyle.h"

namespace cr {

const RobotStyle &RobotStyle::Balanced()
{
    static const RobotStyle style;
    return style;
}

const RobotStyle &RobotStyle::Tight()
{
    static const RobotStyle style{"tight", 1.2, 1.25, 0.8, 0.4, 0.02, 0.0, 1.0};
    return style;
}

const RobotStyle &RobotStyle::Loose()
{
    static const RobotStyle style{"loose", 0.85, 0.6, 0.7, 0.4, 0.08, 0.25, 0.8};
    return style;
}

const RobotStyle &RobotStyle::Aggressive()
{
    static const RobotStyle style{"aggressive", 0.9, 0.9, 0.97, 0.85, 0.25, 0.06, 1.4};
    return style;
}

const RobotStyle &RobotStyle::Nth(int k)
{
    static const RobotStyle *const order[] = {&Tight(), &Loose(), &Aggressive(), &Balanced()};
    // The double modulo keeps negative k in range: -1 gives index 3, Balanced.
    return *order[(k % 4 + 4) % 4];
}

} // namespace cr
