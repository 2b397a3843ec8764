/*
 * Estimates the robot's share of the pot by Monte Carlo and turns it into an action. Equity marks
 * every visible card, deals the rest out FSamples times to finish the board and each hand, then
 * scores each deal with ShowdownEvaluator, counting ties and hi/lo halves. Decide weighs that
 * equity against style-scaled marks and the pot odds. BetSize turns a fraction of the pot into a
 * legal total.
 */
#include "RobotBrain.h"

#include "ShowdownEvaluator.h"

#include <algorithm>
#include <array>

namespace cr {

double RobotBrain::Equity(const PlayerView &view)
{
    if (!view.FVariant)
        return 0;
    const GameVariant &variant = *view.FVariant;
    const ShowdownEvaluator evaluator(variant);
    const size_t opponents = view.FOpponentsUpCards.size();
    if (opponents == 0)
        return 1;

    // Each card's Index() must be below Card::DeckSize; only unmarked cards may be dealt in a
    // sample.
    std::array<bool, Card::DeckSize> seen{};
    auto markSeen = [&](const Cards &cards) {
        for (const Card &card : cards)
            seen[card.Index()] = true;
    };
    markSeen(view.FHole);
    markSeen(view.FBoard);
    markSeen(view.FDeadCards);
    for (const Cards &up : view.FOpponentsUpCards)
        markSeen(up);
    Cards unseen;
    for (uint8_t i = 0; i < Card::DeckSize; ++i)
        if (!seen[i])
            unseen.emplace_back(i);

    // Cards still to come: in stud every hand ends with seven cards, shared ones included.
    const bool stud = variant.FBringIn;
    const int endHole = variant.HoleCardsAtEnd();
    // In board games the robot's own hand is already complete, and each opponent gets the
    // variant's full hole-card count because none of their hole cards are seen.
    const int boardNeeded =
        stud ? 0 : std::max(0, variant.BoardCardsAtEnd() - static_cast<int>(view.FBoard.size()));
    // Stud example: 3 hole cards and no board leaves 4 for the robot; an opponent showing 2 up
    // cards draws 5.
    const int ownNeeded =
        stud ? std::max(0, 7 - static_cast<int>(view.FHole.size() + view.FBoard.size())) : 0;
    std::vector<int> opponentNeeded;
    for (const Cards &up : view.FOpponentsUpCards)
        opponentNeeded.push_back(stud ? std::max(0, 7 - static_cast<int>(up.size() + view.FBoard.size()))
                                      : endHole);

    double won = 0;
    int samples = 0;
    std::vector<Cards> opponentHands(opponents);
    for (int s = 0; s < FSamples; ++s) {
        size_t next = 0;
        // A partial Fisher–Yates shuffle: each draw picks uniformly from the undrawn tail and
        // swaps it forward, so cards within a sample are distinct and the vector is reused without
        // copying.
        auto draw = [&]() -> std::optional<Card> {
            if (next >= unseen.size())
                return std::nullopt;
            const size_t pick = next + static_cast<size_t>(FRandom.Below(unseen.size() - next));
            std::swap(unseen[next], unseen[pick]);
            return unseen[next++];
        };
        Cards board = view.FBoard;
        Cards mine = view.FHole;
        bool complete = true;
        for (int k = 0; k < boardNeeded && complete; ++k)
            if (auto card = draw())
                board.push_back(*card);
            else
                complete = false;
        for (int k = 0; k < ownNeeded && complete; ++k)
            if (auto card = draw())
                mine.push_back(*card);
            else
                complete = false;
        for (size_t o = 0; o < opponents && complete; ++o) {
            opponentHands[o] = view.FOpponentsUpCards[o];
            for (int k = 0; k < opponentNeeded[o] && complete; ++k)
                if (auto card = draw())
                    opponentHands[o].push_back(*card);
                else
                    complete = false;
        }
        if (!complete)
            break; // not enough unseen cards to finish everyone's hand: judge on what was sampled
        ++samples;

        const HandValue myHigh = evaluator.High(mine, board);
        const auto myLow = evaluator.Low(mine, board);
        int highTies = 1;
        bool highBest = true;
        int lowTies = myLow ? 1 : 0;
        bool lowBest = myLow.has_value();
        bool anyLow = myLow.has_value();
        for (size_t o = 0; o < opponents; ++o) {
            const HandValue high = evaluator.High(opponentHands[o], board);
            if (high > myHigh)
                highBest = false;
            else if (high == myHigh)
                ++highTies;
            if (variant.FHiLo) {
                const auto low = evaluator.Low(opponentHands[o], board);
                if (low) {
                    anyLow = true;
                    if (!myLow || *low < *myLow)
                        lowBest = false;
                    else if (*low == *myLow)
                        ++lowTies;
                }
            }
        }
        // Ties split evenly. In hi/lo with some low made, each half is worth 0.5: tying high with
        // one opponent and holding the lone best low scores 0.25 + 0.5 = 0.75.
        const double highShare = highBest ? 1.0 / highTies : 0.0;
        if (variant.FHiLo && anyLow)
            won += 0.5 * highShare + (lowBest ? 0.5 / lowTies : 0.0);
        else
            won += highShare;
    }
    // With no complete sample, fall back to an even share, e.g. 1/3 against two opponents.
    return samples > 0 ? won / samples : 1.0 / static_cast<double>(opponents + 1);
}

Chips RobotBrain::BetSize(const PlayerView &view, double fractionOfPot) const
{
    const ActionOptions &options = view.FOptions;
    // Fixed limit allows one size only, the minimum total.
    if (view.FLimit == LimitType::FixedLimit)
        return options.FMinTo;
    // Call first, then put the chosen part of the pot on top.
    const Chips afterCall = view.FOwnBet + options.FCall;
    // Example: own bet 10, call 30, pot 100, fraction 0.5 gives 40 + 65 = 105, then clamped into
    // [FMinTo, FMaxTo]; the cast drops fractions of a chip.
    const Chips target =
        afterCall + static_cast<Chips>(static_cast<double>(view.FPot + options.FCall) * fractionOfPot);
    return std::clamp(target, options.FMinTo, options.FMaxTo);
}

RobotDecision RobotBrain::Decide(const PlayerView &view, const RobotStyle &style)
{
    const ActionOptions &options = view.FOptions;
    const double equity = Equity(view);
    const double opponents = static_cast<double>(std::max<size_t>(view.FOpponentsUpCards.size(), 1));
    const double fairShare = 1.0 / (opponents + 1.0);
    // One roll serves every chance below: low rolls trigger the strong and good bets, high rolls
    // the bluff and the light call.
    const double roll = FRandom.NextDouble();

    if (options.FCanBringIn) {
        // Completing to FMinTo needs equity above 1.6 times the fair share (style-scaled) and a
        // roll below 0.7.
        if (options.FCanBet && equity > fairShare * 1.6 * style.FHandMark && roll < 0.7)
            return {ActionType::Bet, options.FMinTo};
        return {ActionType::BringIn, 0};
    }

    const bool canAggress = options.FCanBet || options.FCanRaise;
    const ActionType aggress = options.FCanBet ? ActionType::Bet : ActionType::Raise;
    // Against one opponent, strong needs equity above 0.9 and good above 0.65; against three, the
    // floors 0.6 and 0.45 apply.
    const bool strong = equity > std::max(0.6, fairShare * 1.8) * style.FHandMark;
    const bool good = equity > std::max(0.45, fairShare * 1.3) * style.FHandMark;
    const double scale = style.FBetScale;

    if (canAggress && strong && roll < style.FStrongBet)
        return {aggress, BetSize(view, (0.5 + 0.5 * FRandom.NextDouble()) * scale)};
    if (canAggress && good && options.FCanCheck && roll < style.FGoodBet)
        return {aggress, BetSize(view, 0.5 * scale)};
    if (options.FCanCheck) {
        if (canAggress && roll > 1.0 - style.FBluff) // an occasional bluff
            return {aggress, BetSize(view, 0.6 * scale)};
        return {ActionType::Check, 0};
    }
    // Calling 20 into a pot of 80 costs 20/100 = 0.2, so equity of 0.2 times FCallMargin suffices.
    const double price = static_cast<double>(options.FCall) / static_cast<double>(view.FPot + options.FCall);
    if (equity >= price * style.FCallMargin || roll > 1.0 - style.FLightCall)
        return {ActionType::Call, 0};
    return {ActionType::Fold, 0};
}

} // namespace cr
