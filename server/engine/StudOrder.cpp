/*
 * Picks who opens each stud betting round from the face-up cards in each seat. BringIn ranks the
 * single last up card by rank and suit, while BestShowing and OpenPairShowing compare the keys
 * ShowingKey builds from all up cards. UpCards is the shared filter that pairs FCards with the FUp
 * flags by index.
 */
#include "StudOrder.h"

#include <algorithm>
#include <array>

namespace cr {

namespace {

Cards UpCards(const SeatState &seat)
{
    Cards up;
    // A card with no matching FUp flag counts as face down.
    for (size_t i = 0; i < seat.FCards.size(); ++i)
        if (i < seat.FUp.size() && seat.FUp[i])
            up.push_back(seat.FCards[i]);
    return up;
}

} // namespace

size_t StudOrder::BringIn(const std::vector<SeatState> &seats)
{
    size_t best = seats.size();
    int bestKey = 1000;
    for (size_t i = 0; i < seats.size(); ++i) {
        if (!seats[i].CanAct())
            continue;
        const Cards up = UpCards(seats[i]);
        if (up.empty())
            continue;
        // Rank weighs four times the suit, so any lower rank beats any suit and equal ranks go by
        // suit; only the last up card is used.
        const int key = up.back().Rank() * 4 + up.back().Suit();
        if (key < bestKey) {
            bestKey = key;
            best = i;
        }
    }
    // Equals seats.size() when no seat that can act shows an up card.
    return best;
}

std::vector<int> StudOrder::ShowingKey(const Cards &up)
{
    std::array<int, 13> counts{};
    for (const Card &card : up)
        ++counts[static_cast<size_t>(card.Rank())];
    std::vector<std::pair<int, int>> groups; // (count, rank), best first
    for (int r = 0; r < 13; ++r)
        if (counts[static_cast<size_t>(r)])
            groups.emplace_back(counts[static_cast<size_t>(r)], r);
    // Reverse sort orders groups by count, then by rank, both descending. Up cards K K 7 give
    // groups (2,K),(1,7), category 1 and key {1, K, 7}.
    std::sort(groups.rbegin(), groups.rend());
    int category = 0; // high card
    if (!groups.empty()) {
        if (groups[0].first == 4)
            category = 4;
        else if (groups[0].first == 3)
            category = 3;
        else if (groups[0].first == 2)
            category = groups.size() > 1 && groups[1].first == 2 ? 2 : 1;
    }
    std::vector<int> key{category};
    for (const auto &[count, rank] : groups)
        key.push_back(rank);
    return key;
}

bool StudOrder::OpenPairShowing(const std::vector<SeatState> &seats)
{
    for (const SeatState &seat : seats)
        if (seat.Contesting() && ShowingKey(UpCards(seat))[0] > 0)
            return true;
    return false;
}

size_t StudOrder::BestShowing(const std::vector<SeatState> &seats, size_t dealer)
{
    size_t best = seats.size();
    std::vector<int> bestKey;
    for (size_t step = 1; step <= seats.size(); ++step) {
        const size_t i = (dealer + step) % seats.size();
        if (!seats[i].Contesting())
            continue;
        std::vector<int> key = ShowingKey(UpCards(seats[i]));
        // Vectors compare element by element, category first, so a better category wins before any
        // rank is looked at. Strict greater keeps the earlier seat clockwise on a tie.
        if (best == seats.size() || key > bestKey) {
            best = i;
            bestKey = std::move(key);
        }
    }
    return best;
}

} // namespace cr
