#pragma once

#include "engine/PokerTable.h"
#include "engine/SeededRandom.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace cr::test {

// A table with scripted players: seats them, stacks the deck so chosen seats get chosen cards, and
// collects the events for the checks.
class TableHarness {
public:
    explicit TableHarness(TableConfig config, uint64_t seed = 7)
        : FTable(config, std::make_unique<SeededRandom>(seed))
    {
    }

    PokerTable &Table() { return FTable; }

    void Seat(const std::vector<Chips> &stacks)
    {
        for (size_t i = 0; i < stacks.size(); ++i)
            if (stacks[i] > 0) {
                EXPECT_EQ(FTable.SitDown(static_cast<int>(i) + 1, 100 + static_cast<int64_t>(i),
                                         "p" + std::to_string(i + 1), stacks[i]),
                          EngineError::None);
            }
        Drain();
    }

    // Deck for a flop game: hole cards by seat, dealt one at a time clockwise from the button's
    // left, then the board. Seats in `holes` must be exactly the seats dealt in.
    void StackFlopGame(int button, const std::map<int, const char *> &holes, const char *board)
    {
        std::vector<int> order;
        const int n = FTable.SeatCount();
        for (int step = 1; step <= n; ++step) {
            const int seat = (button - 1 + step) % n + 1;
            if (holes.count(seat))
                order.push_back(seat);
        }
        std::map<int, Cards> parsed;
        for (const auto &[seat, text] : holes)
            parsed[seat] = ParseCards(text);
        Cards deck;
        const size_t perPlayer = parsed.begin()->second.size();
        for (size_t k = 0; k < perPlayer; ++k)
            for (int seat : order)
                deck.push_back(parsed[seat][k]);
        const Cards boardCards = ParseCards(board);
        deck.insert(deck.end(), boardCards.begin(), boardCards.end());
        ASSERT_EQ(FTable.StackNextDeck(deck), EngineError::None);
    }

    void Start()
    {
        ASSERT_TRUE(FTable.StartHand());
        Drain();
    }

    void Act(int seat, ActionType type, Chips to = 0)
    {
        ASSERT_EQ(FTable.Act(seat, type, to), EngineError::None)
            << "seat " << seat << " " << ActionName(type) << " " << to;
        Drain();
    }

    // Everyone to act checks or calls until the hand ends.
    void CheckDown()
    {
        while (FTable.HandInProgress()) {
            const auto options = FTable.CurrentOptions();
            ASSERT_TRUE(options.has_value());
            Act(options->FSeat, options->FCanCheck ? ActionType::Check : ActionType::Call);
        }
    }

    template <typename Event> std::vector<Event> All() const
    {
        std::vector<Event> found;
        for (const TableEvent &event : FEvents)
            if (const auto *e = std::get_if<Event>(&event))
                found.push_back(*e);
        return found;
    }

    const std::vector<TableEvent> &Events() const { return FEvents; }
    Chips Stack(int seat) const { return FTable.Seat(seat).FStack; }
    void ClearEvents() { FEvents.clear(); }

    // Collects what the table emitted after calls made on Table() directly.
    void Drain()
    {
        for (TableEvent &event : FTable.TakeEvents())
            FEvents.push_back(std::move(event));
    }

private:
    PokerTable FTable;
    std::vector<TableEvent> FEvents;
};

inline TableConfig HoldemConfig(LimitType limit, int seats = 6, Chips smallBlind = 1, Chips bigBlind = 2)
{
    TableConfig config;
    config.FGameType = GameType::Holdem;
    config.FLimit = limit;
    config.FSeatCount = seats;
    config.FSmallBlind = smallBlind;
    config.FBigBlind = bigBlind;
    return config;
}

} // namespace cr::test
