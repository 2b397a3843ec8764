/*
 * Converts cards to and from two-character text and names ranks for hand descriptions. A
 * character's position in the rank or suit string is the card's rank or suit number, so printing
 * and parsing are inverses: ParseCards(CardsToString(cards)) gives the same cards back.
 */
#include "Card.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace cr {

namespace {
// The index is the rank: '2' is 0 and 'A' is 12, which matches Card::Ace.
constexpr std::string_view RankChars = "23456789TJQKA";
constexpr std::string_view SuitChars = "cdhs";
constexpr const char *RankNames[Card::RankCount] = {
    "Deuce", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten", "Jack", "Queen", "King", "Ace"};
constexpr const char *RankPlurals[Card::RankCount] = {"Deuces", "Threes", "Fours", "Fives", "Sixes",
                                                      "Sevens", "Eights", "Nines", "Tens",  "Jacks",
                                                      "Queens", "Kings",  "Aces"};
} // namespace

std::string Card::ToString() const
{
    return {RankChars[static_cast<size_t>(Rank())], SuitChars[static_cast<size_t>(Suit())]};
}

std::optional<Card> Card::FromString(std::string_view text)
{
    if (text.size() != 2)
        return std::nullopt;
    // Ranks are matched in upper case and suits in lower case, so "td" and "TD" both give rank 8,
    // suit 1. The unsigned char casts keep toupper and tolower defined for bytes above 127.
    const auto rank = RankChars.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
    const auto suit = SuitChars.find(static_cast<char>(std::tolower(static_cast<unsigned char>(text[1]))));
    if (rank == std::string_view::npos || suit == std::string_view::npos)
        return std::nullopt;
    return Card(static_cast<int>(rank), static_cast<int>(suit));
}

char Card::RankChar(int rank)
{
    return RankChars[static_cast<size_t>(rank)];
}

const char *Card::RankName(int rank, bool plural)
{
    return plural ? RankPlurals[rank] : RankNames[rank];
}

Cards ParseCards(std::string_view text)
{
    Cards result;
    size_t pos = 0;
    // Splits on single spaces and skips the empty tokens that doubled or trailing spaces leave.
    // When no space is left, find returns npos, min clamps it to the end, and pos = end + 1 ends
    // the loop.
    while (pos < text.size()) {
        const size_t end = std::min(text.find(' ', pos), text.size());
        if (end > pos) {
            const auto card = Card::FromString(text.substr(pos, end - pos));
            if (!card)
                throw std::invalid_argument("bad card: " + std::string(text.substr(pos, end - pos)));
            result.push_back(*card);
        }
        pos = end + 1;
    }
    return result;
}

std::string CardsToString(const Cards &cards)
{
    std::string result;
    for (const Card &card : cards) {
        if (!result.empty())
            result += ' ';
        result += card.ToString();
    }
    return result;
}

} // namespace cr
