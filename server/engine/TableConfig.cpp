/*
 * Checks a table's stakes against its game variant and returns the first rule broken, in the order
 * written below, or None when all hold.
 */
#include "TableConfig.h"

namespace cr {

EngineError TableConfig::Validate() const
{
    const GameVariant *variant = GameVariant::ForGameType(static_cast<int>(FGameType));
    if (!variant)
        return EngineError::UnknownGameType;
    if (FSeatCount < 2 || FSeatCount > variant->FMaxSeats)
        return EngineError::SeatCountOutOfRange;
    if (FAnte < 0 || FChipUnit <= 0)
        return EngineError::NegativeAnteOrChipUnit;
    if (variant->FFixedLimitOnly && FLimit != LimitType::FixedLimit)
        return EngineError::FixedLimitOnly;
    if (variant->FBringIn) {
        // SmallBet() falls back to the big blind, so with FSmallBet 0 and FBigBlind 2 a bring-in
        // of 3 fails. Blinds are not checked for bring-in games.
        if (FBringIn <= 0 || FBringIn > SmallBet() || SmallBet() <= 0)
            return EngineError::BadBringIn;
    } else if (FSmallBlind <= 0 || FBigBlind < FSmallBlind) {
        return EngineError::BadBlinds;
    }
    if (FLimit == LimitType::FixedLimit && (SmallBet() <= 0 || BigBet() < SmallBet()))
        return EngineError::BadFixedLimitBets;
    return EngineError::None;
}

} // namespace cr
