// The lobby figures of a table from its events: average pot, players per flop, hands per hour.
#include "tables/TableStats.h"

#include <gtest/gtest.h>

namespace {

using namespace cr;

// One hand: players dealt in, folds before the second street (-1: nobody saw it), the pot won.
void PlayHand(TableStats &stats, int dealt, int foldsBeforeFlop, bool flop, Chips pot, std::int64_t endMs)
{
    ev::HandStarted started;
    for (int s = 1; s <= dealt; ++s)
        started.FPlayers.push_back({s, 1000});
    stats.Observe(started, endMs);
    for (int f = 0; f < foldsBeforeFlop; ++f)
        stats.Observe(ev::ActionTaken{f + 1, ActionType::Fold, 0, 0, 1000, false, false}, endMs);
    if (flop)
        stats.Observe(ev::StreetStarted{"flop", {}}, endMs);
    // Folds on later streets do not change who saw the flop.
    stats.Observe(ev::ActionTaken{dealt, ActionType::Fold, 0, 0, 1000, false, false}, endMs);
    stats.Observe(ev::PotAwarded{1, 0, pot / 2, ev::WinKind::High, "", 0}, endMs);
    stats.Observe(ev::PotAwarded{2, 0, pot - pot / 2, ev::WinKind::Low, "", 0}, endMs);
    stats.Observe(ev::HandFinished{0, {}}, endMs);
}

TEST(TableStats, FiguresOverRecentHands)
{
    TableStats stats;
    EXPECT_EQ(stats.AveragePot(), 0);
    EXPECT_EQ(stats.PlayersPerFlop(), 0);
    PlayHand(stats, 4, 3, false, 300, 0); // won before the flop
    EXPECT_EQ(stats.HandsPerHour(), 0) << "one hand gives no rate";
    PlayHand(stats, 6, 2, true, 1500, 60000);  // four of six see the flop
    PlayHand(stats, 5, 0, true, 1200, 120000); // everyone sees it
    EXPECT_EQ(stats.AveragePot(), 1000);
    EXPECT_EQ(stats.PlayersPerFlop(), (0 + 4 + 5) * 100 / 15);
    EXPECT_EQ(stats.HandsPerHour(), 60);
}

TEST(TableStats, KeepsOnlyTheRecentWindow)
{
    TableStats stats;
    PlayHand(stats, 2, 0, true, 1'000'000, 0); // one huge pot, later forgotten
    for (std::size_t h = 1; h <= TableStats::Window; ++h)
        PlayHand(stats, 2, 1, false, 100, static_cast<std::int64_t>(h) * 1000);
    EXPECT_EQ(stats.Hands(), TableStats::Window);
    EXPECT_EQ(stats.AveragePot(), 100);
    EXPECT_EQ(stats.PlayersPerFlop(), 0);
    EXPECT_EQ(stats.HandsPerHour(), 3600);
}

} // namespace
