/*
 * Maps action types to their protocol names and to the permission flags an ActionOptions carries.
 */
#include "ActionOptions.h"

namespace cr {

const char *ActionName(ActionType type)
{
    static constexpr const char *Names[] = {"fold", "check", "call", "bet", "raise", "bringin"};
    // Indexes by enum value, so Names must follow ActionType's declaration order.
    return Names[static_cast<size_t>(type)];
}

bool ActionOptions::Allows(ActionType type) const
{
    switch (type) {
    case ActionType::Fold:
        return FCanFold;
    case ActionType::Check:
        return FCanCheck;
    case ActionType::Call:
        return FCanCall;
    case ActionType::Bet:
        return FCanBet;
    case ActionType::Raise:
        return FCanRaise;
    case ActionType::BringIn:
        return FCanBringIn;
    }
    return false;
}

} // namespace cr
