#pragma once

namespace cr {

// How a robot likes to play. The brain weighs its equity against fixed marks; a style moves
// those marks and the odds of betting, bluffing and calling light, so tables of robots feel
// different: a tight robot waits for good cards, a loose one calls with many, an aggressive one
// bets and raises where others would check or call.
struct RobotStyle {
    const char *FName = "balanced";
    double FHandMark = 1.0;   // times the equity a hand needs to count as good or strong
    double FCallMargin = 1.0; // times the pot odds its equity must reach to call
    double FStrongBet = 0.85; // chance to bet or raise a strong hand
    double FGoodBet = 0.5;    // chance to bet a good hand when checked to
    double FBluff = 0.07;     // chance to bet with nothing when checked to
    double FLightCall = 0.04; // chance to call without the odds
    double FBetScale = 1.0;   // times the usual bet size

    static const RobotStyle &Balanced();
    static const RobotStyle &Tight();
    static const RobotStyle &Loose();
    static const RobotStyle &Aggressive();
    // The styles robots take in turn at a table: tight, loose, aggressive, balanced.
    static const RobotStyle &Nth(int k);
};

} // namespace cr
