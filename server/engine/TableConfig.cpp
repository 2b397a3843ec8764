#include "TableConfig.h"

namespace cr {

std::string TableConfig::Validate() const
{
    const GameVariant *variant = GameVariant::ForGameType(static_cast<int>(FGameType));
    if (!variant)
        return "unknown game type";
    if (FSeatCount < 2 || FSeatCount > variant->FMaxSeats)
        return "seat count out of range for this game";
    if (FAnte < 0 || FChipUnit <= 0)
        return "ante and chip unit must not be negative";
    if (variant->FFixedLimitOnly && FLimit != LimitType::FixedLimit)
        return "this game is played fixed limit only";
    if (variant->FBringIn) {
        if (FBringIn <= 0 || FBringIn > SmallBet() || SmallBet() <= 0)
            return "stud needs a bring-in between one chip and the small bet";
    } else if (FSmallBlind <= 0 || FBigBlind < FSmallBlind) {
        return "blinds must be positive and the big blind at least the small blind";
    }
    if (FLimit == LimitType::FixedLimit && (SmallBet() <= 0 || BigBet() < SmallBet()))
        return "fixed limit needs a small bet and a big bet at least as large";
    return {};
}

} // namespace cr
