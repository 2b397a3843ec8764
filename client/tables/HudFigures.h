#pragma once

#include <QString>

namespace cr {

// What the table HUD counts about one player over the hands the player was seen in. Each
// figure is a count, so two sets add up; the percentages are worked out when shown.
struct HudFigures {
    int Hands = 0;    // hands dealt in
    int Vpip = 0;     // put money in voluntarily before the flop (call, bet or raise; posts do not count)
    int Pfr = 0;      // raised before the flop
    int ThreeBet = 0; // re-raised a single raise before the flop
    int ThreeBetChances = 0; // faced a single raise before the flop
    int Aggressive = 0;      // bets and raises after the flop
    int Calls = 0;           // calls after the flop
    int SawFlop = 0;         // still in when the flop (Stud: 4th street) came
    int Showdowns = 0;       // went to showdown (of the hands that saw the flop)

    HudFigures &operator+=(const HudFigures &other);
    bool operator==(const HudFigures &other) const = default;

    // Percentages rounded to whole numbers; -1 when there is nothing to divide by.
    int VpipPercent() const { return Percent(Vpip, Hands); }
    int PfrPercent() const { return Percent(Pfr, Hands); }
    int ThreeBetPercent() const { return Percent(ThreeBet, ThreeBetChances); }
    int ShowdownPercent() const { return Percent(Showdowns, SawFlop); }
    // Bets and raises per call after the flop; -1 without calls or bets.
    double AggressionFactor() const;
    static int Percent(int part, int whole);
};

} // namespace cr
