/*
 * Keeps the 52 cards in dealing order with a cursor on the next card. Shuffle and Stack both
 * reorder the cards and move the cursor back to the top; Deal advances it and throws once all 52
 * are gone.
 */
#include "Deck.h"

#include <algorithm>
#include <stdexcept>

namespace cr {

Deck::Deck()
{
    for (uint8_t i = 0; i < Card::DeckSize; ++i)
        FCards.emplace_back(i);
}

void Deck::Shuffle(RandomSource &random)
{
    for (size_t i = FCards.size() - 1; i > 0; --i)
        std::swap(FCards[i], FCards[random.Below(i + 1)]);
    FNext = 0;
}

void Deck::Stack(const Cards &top)
{
    Cards rest;
    for (const Card &card : FCards)
        if (std::find(top.begin(), top.end(), card) == top.end())
            rest.push_back(card);
    // A card listed twice in top is still left out of rest only once, so the total exceeds 52 and
    // the call throws.
    if (rest.size() + top.size() != Card::DeckSize)
        throw std::invalid_argument("stacked cards must be distinct");
    FCards = top;
    FCards.insert(FCards.end(), rest.begin(), rest.end());
    FNext = 0;
}

Card Deck::Deal()
{
    if (FNext >= FCards.size())
        throw std::logic_error("the deck is empty");
    return FCards[FNext++];
}

} // namespace cr
