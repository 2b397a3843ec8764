#pragma once

#include "GameVariant.h"
#include "SeatState.h"
#include "TableConfig.h"
#include "TableEvent.h"

#include <optional>
#include <vector>

namespace cr {

// Settles a hand: who shows and who mucks, and who wins each pot or half pot. Winnings go into
// the seats' stacks; what happened is appended to `events`.
//
// Showing starts with the last player to bet or raise on the final street, else with the first
// player left of the button, and goes clockwise. A player who cannot beat or tie what is already
// shown mucks (when the table lets losers muck); when anyone is all in, every hand is turned up.
// Split pots go out in whole chip units; odd units go one by one to the winners in seat order from
// the button's left; in hi/lo games the high half takes the odd unit of an odd pot.
class ShowdownResolver {
public:
    ShowdownResolver(const GameVariant &variant, const TableConfig &config, std::vector<SeatState> &seats,
                     const Cards &board, size_t button, std::vector<TableEvent> &events);

    void Showdown(std::optional<size_t> lastAggressor);
    // Everyone else folded: the one player left takes every pot without showing.
    void AwardUncontested();

    // Seat indexes in award order: clockwise from the button's left.
    std::vector<size_t> AwardOrder(std::vector<size_t> seats) const;

private:
    void Award(size_t index, int pot, Chips amount, ev::WinKind kind, const std::string &hand);

    const GameVariant &FVariant;
    const TableConfig &FConfig;
    std::vector<SeatState> &FSeats;
    const Cards &FBoard;
    size_t FButton;
    std::vector<TableEvent> &FEvents;
};

} // namespace cr
