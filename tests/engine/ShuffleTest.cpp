#include "engine/Deck.h"
#include "engine/SecureRandom.h"
#include "engine/SeededRandom.h"

#include <gtest/gtest.h>

#include <array>

using namespace cr;

namespace {

Cards Deal(Deck &deck, int count)
{
    Cards cards;
    for (int i = 0; i < count; ++i)
        cards.push_back(deck.Deal());
    return cards;
}

// Every card lands on every position about equally often: a biased shuffle (say, swapping with the
// whole deck each step, or never leaving a card in place) fails the chi-square bound.
TEST(Shuffle, PositionsAreUniform)
{
    SeededRandom random(42);
    Deck deck;
    constexpr int Rounds = 52000;
    std::array<std::array<int, 52>, 52> seen{};
    for (int round = 0; round < Rounds; ++round) {
        deck.Shuffle(random);
        for (int position = 0; position < 52; ++position)
            ++seen[deck.Deal().Index()][static_cast<size_t>(position)];
    }
    const double expected = Rounds / 52.0;
    for (const auto &card : seen) {
        double chiSquare = 0;
        for (int count : card)
            chiSquare += (count - expected) * (count - expected) / expected;
        EXPECT_LT(chiSquare, 110.0) << "51 degrees of freedom; 110 is far beyond the 0.999 quantile (~87)";
    }
}

TEST(Shuffle, SameSeedSameDeckAndSecureDecksDiffer)
{
    SeededRandom first(7);
    SeededRandom second(7);
    Deck a;
    Deck b;
    a.Shuffle(first);
    b.Shuffle(second);
    EXPECT_EQ(Deal(a, 52), Deal(b, 52));

    SecureRandom secure;
    a.Shuffle(secure);
    b.Shuffle(secure);
    EXPECT_NE(Deal(a, 52), Deal(b, 52));
    EXPECT_THROW(a.Deal(), std::logic_error) << "the deck ends after 52 cards";
}

TEST(Shuffle, BelowHasNoModuloBias)
{
    // A bound just over half of 2^64: plain modulo would give the low half twice the weight.
    SeededRandom random(1);
    const uint64_t bound = (uint64_t{1} << 63) + (uint64_t{1} << 62);
    int low = 0;
    constexpr int Draws = 100000;
    for (int i = 0; i < Draws; ++i)
        low += random.Below(bound) < bound / 2 ? 1 : 0;
    EXPECT_NEAR(low, Draws / 2, Draws / 50);
}

} // namespace
