/*
 * Picks a line for a winning robot from a fixed table keyed by style name, behind a cooldown
 * counter and a random draw. Hands without a robot winner still count the cooldown down, and a
 * style missing from the table says nothing and starts no cooldown.
 */
#include "tables/RobotChatter.h"

#include <cstring>
#include <iterator>

namespace cr {

namespace {

struct StyleLines {
    const char *Style;
    const char *Lines[4];
};

// Each style its own voice.
constexpr StyleLines Voices[] = {
    {"tight", {"Patience pays.", "Finally a hand.", "Waited all night for that.", "nh"}},
    {"loose", {"Any two cards!", "Told you I had it.", "lol", "Lucky me."}},
    {"aggressive", {"Pay up.", "Who's next?", "Too slow.", "Fold more."}},
    {"balanced", {"gg", "ty", "nh", "Nice pot."}},
};

} // namespace

std::optional<std::string> RobotChatter::AfterHand(const RobotStyle *style, Chips pot, Chips bigBlind)
{
    if (FQuiet > 0) {
        --FQuiet;
        return std::nullopt;
    }
    if (!style)
        return std::nullopt;
    // Example: with bigBlind 10, a pot of 250 or more is big and gets a 0.5 chance instead of
    // 0.15. A zero big blind never counts as big.
    const bool big = bigBlind > 0 && pot >= BigPotBigBlinds * bigBlind;
    if (FRandom.NextDouble() >= (big ? BigPotChance : Chance))
        return std::nullopt;
    for (const StyleLines &voice : Voices)
        if (std::strcmp(voice.Style, style->FName) == 0) {
            FQuiet = QuietHands;
            return std::string(voice.Lines[FRandom.Below(std::size(voice.Lines))]);
        }
    return std::nullopt;
}

} // namespace cr
