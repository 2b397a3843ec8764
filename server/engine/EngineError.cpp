/*
 * Turns engine error codes into the texts that players and the log see. Each code is looked up in
 * one table, and a wording of the decision replaces the row's placeholder.
 */
#include "EngineError.h"

#include "ActionOptions.h"

#include <array>
#include <ostream>
#include <utility>

namespace cr {

namespace {

// One row per error; "%1" stands for the decision.
constexpr std::array<std::pair<EngineError, const char *>, 22> Texts{{
    {EngineError::None, ""},
    {EngineError::NoSuchSeat, "no such seat"},
    {EngineError::NoChipsToSitDown, "a player needs chips to sit down"},
    {EngineError::AlreadySeated, "the player is already seated"},
    {EngineError::SeatTaken, "the seat is taken"},
    {EngineError::SeatEmpty, "the seat is empty"},
    {EngineError::AmountNotPositive, "the amount must be positive"},
    {EngineError::NoBlindsOwed, "no blinds are owed"},
    {EngineError::NoHandInProgress, "no hand is being played"},
    {EngineError::NotSeatsTurn, "it is not this seat's turn"},
    {EngineError::NoPlayerToAct, "no player is to act"},
    {EngineError::DecisionNotAllowed, "%1 is not allowed now"},
    {EngineError::AmountOutOfRange, "the amount is outside the allowed range"},
    {EngineError::CardStackedTwice, "a card is stacked twice"},
    {EngineError::GameAndSeatsFixed, "the game and the seats of a table cannot change"},
    {EngineError::UnknownGameType, "unknown game type"},
    {EngineError::SeatCountOutOfRange, "seat count out of range for this game"},
    {EngineError::NegativeAnteOrChipUnit, "ante and chip unit must not be negative"},
    {EngineError::FixedLimitOnly, "this game is played fixed limit only"},
    {EngineError::BadBringIn, "stud needs a bring-in between one chip and the small bet"},
    {EngineError::BadBlinds, "blinds must be positive and the big blind at least the small blind"},
    {EngineError::BadFixedLimitBets, "fixed limit needs a small bet and a big bet at least as large"},
}};

std::string TextWith(EngineError error, const std::string &decision)
{
    // This is a linear search over the 22 rows, and only the first "%1" is replaced. A code with
    // no row falls back to its number.
    for (const auto &[code, text] : Texts)
        if (code == error) {
            std::string result = text;
            if (const size_t at = result.find("%1"); at != std::string::npos)
                result.replace(at, 2, decision);
            return result;
        }
    return "engine error " + std::to_string(static_cast<int>(error));
}

} // namespace

std::string ErrorText(EngineError error)
{
    // With no particular decision the placeholder becomes generic words, so DecisionNotAllowed
    // reads "that decision is not allowed now".
    return TextWith(error, "that decision");
}

std::string DecisionErrorText(EngineError error, ActionType decision)
{
    // The decision's name is put in quotes, which gives texts such as "\"raise\" is not allowed
    // now".
    return TextWith(error, std::string("\"") + ActionName(decision) + "\"");
}

std::ostream &operator<<(std::ostream &out, EngineError error)
{
    // None's row in the table is empty, so streams print "no error" for it instead.
    return out << (error == EngineError::None ? std::string("no error") : ErrorText(error));
}

} // namespace cr
