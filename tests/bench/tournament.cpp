// Tournament figures: how many tournament hands one core plays when robots fill every seat
// (whole sit & go's and a 90-player multi-table tournament, with placing, prizes and
// balancing after every hand), and how long balancing 1,000 players over 111 tables takes.
#include "engine/HandEvaluator.h"
#include "engine/SeededRandom.h"
#include "tournaments/TableBalancer.h"
#include "tournaments/TournamentPlay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace cr;

namespace {

// Hands counts every hand started across all tables. Finished says whether the loop ended because
// the tournament did, rather than because no table could start a hand.
struct Played {
    long Hands = 0;
    bool Finished = false;
};

// Plays a whole robot tournament: the blinds rise every `handsPerLevel` hands of the field.
Played PlayTournament(int entrants, int seats, std::uint64_t seed, int samples)
{
    // Every entrant starts with 1500 chips. Each table's random source is made by a factory seeded
    // with seed * 131 + table, so the tables of one tournament get different seeds derived from
    // one tournament seed.
    TournamentPlay::Settings s;
    s.Seats = seats;
    s.StartingChips = 1500;
    s.Blinds = BlindSchedule::Standard(28, 60, 4, 0, 0);
    TournamentPlay play(s, [seed](int table) { return std::make_unique<SeededRandom>(seed * 131 + table); });
    std::vector<TournamentEntrant> field;
    for (int i = 0; i < entrants; ++i) {
        TournamentEntrant e;
        // Entrants get the negative ids -1, -2, … and the robot flag, so the whole field is
        // robots.
        e.Id = -(i + 1);
        e.Name = "bot" + std::to_string(i);
        e.Robot = true;
        field.push_back(e);
    }
    // The prize pool is 100000 per entrant, e.g. 900000 for a nine-player sit & go.
    play.SetPool(static_cast<std::int64_t>(entrants) * 100000);
    play.Start(std::move(field));
    SeededRandom robotRandom(seed);
    // One brain, with its own random source seeded with the tournament seed, acts for every robot
    // at every table; samples is passed to it unchanged.
    RobotBrain brain(robotRandom, samples);
    Played out;
    // Computed once from the starting table count and never recomputed, so the blinds keep their
    // pace as tables close; e.g. ten starting tables raise the level every 80 hands counted over
    // the whole field.
    const int handsPerLevel = 8 * static_cast<int>(play.Tables().size());
    while (!play.Finished()) {
        bool any = false;
        for (const int table : play.Tables()) {
            // A listed table that is no longer open, or that cannot start a hand, is skipped for
            // this pass.
            if (!play.HasTable(table) || !play.StartHand(table))
                continue;
            any = true;
            // Robot actions drive the hand to its end; when RobotAct returns false, the seat to
            // act is timed out instead.
            while (play.Engine(table).HandInProgress())
                if (!play.RobotAct(table, brain))
                    play.Engine(table).TimeOut(play.Engine(table).ActorSeat());
            // The engine's pending events are taken and dropped after each hand.
            play.Engine(table).TakeEvents();
            ++out.Hands;
            play.AfterHand(table);
            // Hands is a total over all tables, so the level follows the field's hand count, not
            // any one table's.
            if (out.Hands % handsPerLevel == 0)
                play.SetLevel(play.Level() + 1);
            // Leave the pass at once when the last hand decided the tournament.
            if (play.Finished())
                break;
        }
        // A whole pass with no hand started would repeat forever, so the loop stops here and
        // Finished stays false.
        if (!any)
            break;
    }
    out.Finished = play.Finished();
    return out;
}

// The argument is the robots' sample count (60 and 24 are run). Each iteration plays a fresh
// nine-seat sit & go under the next seed, and kIsRate turns the total hands into hands per second.
void BM_SitAndGoHands(benchmark::State &state)
{
    long hands = 0;
    std::uint64_t seed = 1;
    for (auto _ : state)
        hands += PlayTournament(9, 9, seed++, static_cast<int>(state.range(0))).Hands;
    state.counters["hands/s"] = benchmark::Counter(static_cast<double>(hands), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SitAndGoHands)->Arg(60)->Arg(24)->Unit(benchmark::kMillisecond);

// Ninety entrants at nine seats with 60 samples, run for three iterations, each a whole tournament
// under its own seed.
void BM_MultiTableHands(benchmark::State &state)
{
    long hands = 0;
    std::uint64_t seed = 100;
    for (auto _ : state)
        hands += PlayTournament(90, 9, seed++, 60).Hands;
    state.counters["hands/s"] = benchmark::Counter(static_cast<double>(hands), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MultiTableHands)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1,000 players over 111 tables of 10 seats, starting from an uneven spread.
std::vector<TableBalancer::Table> Uneven(std::uint64_t seed)
{
    SeededRandom random(seed);
    std::vector<TableBalancer::Table> tables(111);
    std::int64_t id = 1;
    // Tables are numbered from 1.
    for (int t = 0; t < 111; ++t)
        tables[static_cast<size_t>(t)].Number = t + 1;
    for (int p = 0; p < 1000; ++p) {
        // A random table is picked, then the next table with a free seat, wrapping at 111. There
        // are 1,110 seats for 1,000 players, so a free seat always exists.
        size_t t = static_cast<size_t>(random.Below(111));
        while (tables[t].Players.size() >= 10)
            t = (t + 1) % 111;
        tables[t].Players.push_back(id++);
    }
    return tables;
}

void BM_Balance1000Over111(benchmark::State &state)
{
    // The start is built once, outside the timed loop; moves keeps the last plan's count for the
    // counter.
    const std::vector<TableBalancer::Table> start = Uneven(7);
    std::size_t moves = 0;
    for (auto _ : state) {
        const TableBalancer::Plan plan = TableBalancer::Balance(start, 10);
        moves = plan.Moves.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_Balance1000Over111)->Unit(benchmark::kMicrosecond);

void BM_Seat1000Over111(benchmark::State &state)
{
    // Player ids 1 to 1000 in order, seated ten to a table.
    std::vector<std::int64_t> players(1000);
    for (std::size_t i = 0; i < players.size(); ++i)
        players[i] = static_cast<std::int64_t>(i) + 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(TableBalancer::Seat(players, 10));
}
BENCHMARK(BM_Seat1000Over111)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // One plain figure of each kind first, as a reader wants it; measured in the process's CPU
    // time, so a loaded machine does not shrink what one core does.
    const auto cpu = [] { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; };
    HandEvaluator::Instance(); // its tables are built once, before anything is timed
    const double t0 = cpu();
    const Played sng = PlayTournament(9, 9, 2026, 60);
    const double sngSeconds = cpu() - t0;
    std::printf(
        "9-player sit & go of robots: %ld hands in %.3f s CPU = %.0f tournament hands/s on one core%s\n",
        sng.Hands, sngSeconds, sng.Hands / sngSeconds, sng.Finished ? "" : " (NOT finished)");
    const double t2 = cpu();
    const Played mtt = PlayTournament(90, 9, 2027, 60);
    const double mttSeconds = cpu() - t2;
    std::printf(
        "90-player multi-table tournament of robots: %ld hands in %.3f s CPU = %.0f tournament hands/s%s\n",
        mtt.Hands, mttSeconds, mtt.Hands / mttSeconds, mtt.Finished ? "" : " (NOT finished)");
    const std::vector<TableBalancer::Table> uneven = Uneven(7);
    const double t4 = cpu();
    int rounds = 0;
    std::size_t moves = 0;
    // Balance is repeated for 0.2 s of CPU time, and the figure printed is the mean time per call:
    // the total over rounds.
    while (cpu() - t4 < 0.2) {
        moves = TableBalancer::Balance(uneven, 10).Moves.size();
        ++rounds;
    }
    std::printf("balancing 1,000 players over 111 tables: %zu moves in %.1f us CPU\n", moves,
                (cpu() - t4) * 1e6 / rounds);
    // The figures above are printed before Google Benchmark reads the command line, so they appear
    // whichever benchmarks are selected.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
