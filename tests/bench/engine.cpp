// Poker engine figures: seven-card evaluations per second on one core (the evaluator and,
// as the baseline, the one it replaced, on the same random hands), the time each takes to
// be ready (the evaluator's tables are computed at build time, the baseline's at start), and full
// robot-against-robot Hold'em hands per second.
#include "BaselineHandEvaluator.h"
#include "engine/HandEvaluator.h"
#include "engine/PokerTable.h"
#include "engine/RobotBrain.h"
#include "engine/SeededRandom.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace cr;

namespace {

// The fixed seed makes every call with the same sizes return the same hands, so both evaluators
// and the agreement check in main see identical input. A 64-bit mask of drawn indices rejects
// repeats, so no hand holds a card twice, while each hand is drawn on its own.
std::vector<Card> RandomHands(size_t hands, int cardsPerHand)
{
    SeededRandom random(2026);
    std::vector<Card> cards;
    cards.reserve(hands * static_cast<size_t>(cardsPerHand));
    for (size_t h = 0; h < hands; ++h) {
        uint64_t used = 0;
        for (int k = 0; k < cardsPerHand;) {
            const auto index = static_cast<uint8_t>(random.Below(52));
            if (used & (uint64_t{1} << index))
                continue;
            used |= uint64_t{1} << index;
            cards.emplace_back(index);
            ++k;
        }
    }
    return cards;
}

void BM_Evaluate7(benchmark::State &state)
{
    const HandEvaluator &evaluator = HandEvaluator::Instance();
    // The hand count is a power of two, so the index below wraps with a mask instead of a
    // division.
    constexpr size_t Hands = size_t{1} << 20;
    const std::vector<Card> cards = RandomHands(Hands, 7);
    size_t i = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        // Summing the values and passing the sum to DoNotOptimize keeps the calls from being
        // optimised away.
        sum += evaluator.Evaluate7(&cards[i * 7]);
        i = (i + 1) & (Hands - 1);
    }
    benchmark::DoNotOptimize(sum);
    // One item per evaluated hand, so the report reads as evaluations per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Evaluate7);

// Same loop and same hands as BM_Evaluate7, so the two rates compare directly.
void BM_Evaluate7Baseline(benchmark::State &state)
{
    const baseline::BaselineHandEvaluator &evaluator = baseline::BaselineHandEvaluator::Instance();
    constexpr size_t Hands = size_t{1} << 20;
    const std::vector<Card> cards = RandomHands(Hands, 7);
    size_t i = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        sum += evaluator.Evaluate7(&cards[i * 7]);
        i = (i + 1) & (Hands - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Evaluate7Baseline);

void BM_Evaluate5(benchmark::State &state)
{
    const HandEvaluator &evaluator = HandEvaluator::Instance();
    constexpr size_t Hands = size_t{1} << 20;
    const std::vector<Card> cards = RandomHands(Hands, 5);
    size_t i = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        // Five-card hands go through the general Evaluate with an explicit card count.
        sum += evaluator.Evaluate(&cards[i * 5], 5);
        i = (i + 1) & (Hands - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Evaluate5);

// Six robots playing no-limit Hold'em, rebuying when broke; one iteration is one whole hand.
void BM_RobotHoldemHands(benchmark::State &state)
{
    TableConfig config;
    config.FGameType = GameType::Holdem;
    config.FLimit = LimitType::NoLimit;
    config.FSeatCount = 6;
    config.FSmallBlind = 5;
    config.FBigBlind = 10;
    PokerTable table(config, std::make_unique<SeededRandom>(1));
    SeededRandom robotRandom(2);
    // The benchmark argument, 160 or 24, goes to RobotBrain unchanged, giving one figure per
    // value.
    RobotBrain brain(robotRandom, static_cast<int>(state.range(0)));
    for (int seat = 1; seat <= 6; ++seat)
        table.SitDown(seat, seat, "robot", 1000);
    for (auto _ : state) {
        // Refills any seat whose stack is empty, so no seat starts a hand with nothing.
        for (int seat = 1; seat <= 6; ++seat)
            if (table.Seat(seat).FStack == 0)
                table.AddChips(seat, 1000);
        table.StartHand();
        // Plays the hand out, asking the robot to decide for whichever seat must act, until the
        // table reports the hand over.
        while (table.HandInProgress()) {
            const int seat = table.ActorSeat();
            const RobotDecision decision = brain.Decide(table.ViewFor(seat));
            table.Act(seat, decision.FType, decision.FAmountTo);
        }
        // The hand's events are taken and kept observable, so the work of producing them stays in
        // the timing.
        benchmark::DoNotOptimize(table.TakeEvents());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RobotHoldemHands)->Arg(160)->Arg(24);

} // namespace

int main(int argc, char **argv)
{
    double load = 0;
    // The first field of /proc/loadavg is the one-minute load average, printed so runs on a busy
    // machine can be spotted; without the file it reads 0.
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    const auto start = std::chrono::steady_clock::now();
    // The first Instance call does each evaluator's setup, so each interval covers one evaluator,
    // and the baseline's interval includes its whole table build.
    const HandEvaluator &evaluator = HandEvaluator::Instance();
    const auto built = std::chrono::steady_clock::now();
    const baseline::BaselineHandEvaluator &old = baseline::BaselineHandEvaluator::Instance();
    const auto oldBuilt = std::chrono::steady_clock::now();
    std::printf("load average %.2f\n", load);
    std::printf("evaluator ready in %.1f ms, its tables computed at build time (baseline evaluator builds "
                "its tables in %.1f ms)\n",
                std::chrono::duration<double, std::milli>(built - start).count(),
                std::chrono::duration<double, std::milli>(oldBuilt - built).count());
    // The two must agree hand for hand; a difference is a fault, not a figure.
    const std::vector<Card> cards = RandomHands(size_t{1} << 20, 7);
    size_t differ = 0;
    // Same seed as the benchmarks, so these are the same 2^20 hands they time.
    for (size_t h = 0; h < cards.size() / 7; ++h)
        differ += evaluator.Evaluate7(&cards[h * 7]) != old.Evaluate7(&cards[h * 7]) ? 1 : 0;
    std::printf("hands where the evaluators differ: %zu of %zu\n", differ, cards.size() / 7);
    // Google Benchmark reads its own flags from the command line here, after the figures above are
    // printed.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
