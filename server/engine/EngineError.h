#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace cr {

enum class ActionType : uint8_t;

// Why the engine refused a call (a seat, stakes or a decision that does not fit the table's
// state). A refused call changes nothing. None is success.
enum class EngineError {
    None,
    // Seating and chips.
    NoSuchSeat,
    NoChipsToSitDown,
    AlreadySeated,
    SeatTaken,
    SeatEmpty,
    AmountNotPositive,
    NoBlindsOwed,
    // Hands and decisions.
    NoHandInProgress,
    NotSeatsTurn,
    NoPlayerToAct,
    DecisionNotAllowed,
    AmountOutOfRange,
    CardStackedTwice,
    // Stakes.
    GameAndSeatsFixed,
    UnknownGameType,
    SeatCountOutOfRange,
    NegativeAnteOrChipUnit,
    FixedLimitOnly,
    BadBringIn,
    BadBlinds,
    BadFixedLimitBets,
};

// The text of an error, as the server shows it to a player and writes it to its log.
std::string ErrorText(EngineError error);
// The same for the result of a decision, naming the decision ("\"raise\" is not allowed now").
std::string DecisionErrorText(EngineError error, ActionType decision);

std::ostream &operator<<(std::ostream &out, EngineError error);

} // namespace cr
