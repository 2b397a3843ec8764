#pragma once

#include "Card.h"
#include "RandomSource.h"

namespace cr {

// A 52-card deck dealt from the top after a Fisher-Yates shuffle.
class Deck {
public:
    Deck();

    void Shuffle(RandomSource &random);
    // Puts chosen cards on top, in order, for scripted hands; the rest keep their order below them.
    void Stack(const Cards &top);

    Card Deal();
    int Remaining() const { return static_cast<int>(FCards.size() - FNext); }

private:
    Cards FCards;
    size_t FNext = 0;
};

} // namespace cr
