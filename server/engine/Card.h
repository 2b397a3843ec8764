#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cr {

// One playing card packed in a byte: index = rank * 4 + suit. Ranks run 0..12 for deuce..ace, suits
// 0..3 for clubs, diamonds, hearts, spades, which is also the order used to break ties between
// equal ranks (the stud bring-in).
class Card {
public:
    static constexpr int RankCount = 13;
    static constexpr int SuitCount = 4;
    static constexpr int DeckSize = 52;
    static constexpr int Ace = 12;

    constexpr Card() = default;
    constexpr explicit Card(uint8_t index) : FIndex(index) {}
    constexpr Card(int rank, int suit) : FIndex(static_cast<uint8_t>(rank * 4 + suit)) {}

    constexpr int Rank() const { return FIndex >> 2; }
    constexpr int Suit() const { return FIndex & 3; }
    constexpr uint8_t Index() const { return FIndex; }

    // Two characters such as "As", "Td", "2c".
    std::string ToString() const;
    static std::optional<Card> FromString(std::string_view text);
    static char RankChar(int rank);
    static const char *RankName(int rank, bool plural);

    constexpr bool operator==(const Card &) const = default;

private:
    uint8_t FIndex = 0;
};

using Cards = std::vector<Card>;

// Parses a space-separated list such as "As Kd 7h"; throws std::invalid_argument on a bad card.
Cards ParseCards(std::string_view text);
std::string CardsToString(const Cards &cards);

} // namespace cr
