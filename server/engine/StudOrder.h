#pragma once

#include "SeatState.h"

#include <vector>

namespace cr {

// Who starts the betting in stud: the bring-in on third street, the best showing hand later.
class StudOrder {
public:
    // The player who can act with the lowest up card (aces high); equal ranks go by suit, clubs
    // lowest, then diamonds, hearts, spades.
    static size_t BringIn(const std::vector<SeatState> &seats);
    // The player still in the hand whose face-up cards make the best poker hand (pairs, trips,
    // quads and high cards; straights and flushes do not count on board); on a tie the first of
    // them clockwise from the dealer's left.
    static size_t BestShowing(const std::vector<SeatState> &seats, size_t dealer);
    static std::vector<int> ShowingKey(const Cards &up);
    // Whether a player still in the hand shows a pair or better face up.
    static bool OpenPairShowing(const std::vector<SeatState> &seats);
};

} // namespace cr
