#pragma once

#include "BettingRound.h"
#include "Deck.h"
#include "EngineError.h"
#include "GameVariant.h"
#include "PlayerView.h"
#include "RandomSource.h"
#include "SeatState.h"
#include "TableConfig.h"
#include "TableEvent.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cr {

// One poker table running one game by its variant description: seating, forced bets, dealing,
// betting rounds, side pots, showdown and awards. It keeps no clock and talks to nobody: the server
// drives it with seat, act and time-out calls and forwards the events it collects (TakeEvents).
// Seats are numbered from 1. Every call that changes nothing returns why (EngineError::None is
// success).
class PokerTable {
public:
    PokerTable(const TableConfig &config, std::unique_ptr<RandomSource> random);
    ~PokerTable();

    const TableConfig &Config() const { return FConfig; }
    // New stakes (a tournament's next blind level): at once between hands, else from the next
    // hand. The game and the number of seats cannot change.
    EngineError ChangeStakes(const TableConfig &config);
    const GameVariant &Variant() const { return FVariant; }

    // Seating.
    EngineError SitDown(int seat, int64_t playerId, const std::string &name, Chips stack);
    // Leaves the table; a live hand is folded first. The chips to pay back come in PlayerLeft.
    EngineError StandUp(int seat);
    // Takes effect from the next hand.
    EngineError SetSittingOut(int seat, bool sittingOut);
    // Added at once between hands, after the hand during one.
    EngineError AddChips(int seat, Chips amount);
    // While disconnected, the table checks or folds for the player as soon as the turn comes.
    void SetConnected(int seat, bool connected);
    // How the player at `seat` pays blinds he owes, and whether he sits out once the hand being
    // played is over (at once when he is not in it).
    EngineError SetBlindChoices(int seat, const BlindChoices &choices);
    // Asked about the blinds he owes, the player posts them at the next hand.
    EngineError PostOwedBlinds(int seat);

    // Hands.
    bool CanStartHand() const;
    // Starts the next hand when at least two players can play; false otherwise.
    bool StartHand();
    // A decision of the player whose turn it is; `amountTo` is the total bet for "bet" and "raise".
    EngineError Act(int seat, ActionType type, Chips amountTo = 0);
    // The turn's time ran out: check when possible, bring in when that is due, else fold.
    EngineError TimeOut(int seat);
    // The turn time of `seat` (the seat to act) ran out: its player's time bank starts. Returns the
    // bank's seconds and emits TimeBankStarted; 0 (and nothing happens) when the bank is empty,
    // already running for this turn, or it is not the seat's turn.
    int StartTimeBank(int seat);
    // The player at `seat` drew `ms` from the bank (measured by the server's clock).
    void ChargeTimeBank(int seat, int64_t ms);
    // Players of several tables (a tournament) draw on one bank.
    void ShareTimeBank(std::shared_ptr<TimeBank> bank);
    const TimeBank &Bank() const { return *FTimeBank; }

    // Cards dealt from the top of the next hand's deck in this order (scripted tests and replays);
    // refused when a card repeats.
    EngineError StackNextDeck(const Cards &top);
    void SetNextHandId(int64_t handId) { FNextHandId = handId; }

    // State.
    bool HandInProgress() const { return FHandInProgress; }
    int64_t HandId() const { return FHandId; }
    int ButtonSeat() const { return FButton >= 0 ? FButton + 1 : 0; }
    int ActorSeat() const;
    std::optional<ActionOptions> CurrentOptions() const;
    const SeatState &Seat(int seat) const { return FSeats.at(static_cast<size_t>(seat - 1)); }
    int SeatCount() const { return static_cast<int>(FSeats.size()); }
    const Cards &Board() const { return FBoard; }
    const std::string &StreetName() const;
    // Pots as they stand without the bets of the current street.
    std::vector<ev::Pot> CollectedPots() const;
    // Every chip at the table: stacks, chips added for later, and what is in the pot.
    Chips TotalChips() const;
    // What the player at `seat` can see, for a robot's decision.
    PlayerView ViewFor(int seat) const;

    std::vector<TableEvent> TakeEvents();

private:
    bool ValidSeat(int seat) const { return seat >= 1 && seat <= static_cast<int>(FSeats.size()); }
    bool Eligible(const SeatState &seat) const;
    size_t NextSeat(size_t from, bool (*test)(const SeatState &)) const;
    void PostForced(size_t index, Chips amount, ev::ForcedBetKind kind, bool toPot);
    // Missed blinds (PokerTableBlinds.cpp).
    bool MissedBlindRules() const;
    // Chooses who is dealt into the hand starting now (FInHand) and the button; `posters` get
    // the seats dealt in on paying what they owe.
    void PlanDeal(std::vector<size_t> &posters);
    void PostOwed(const std::vector<size_t> &posters, bool dead);
    void MarkMissedBlinds(size_t small, size_t big);
    void SetOwed(size_t index, bool big, bool small);
    void SitOutAfterHand();
    size_t DealtBefore(size_t index) const;
    std::pair<size_t, size_t> BlindSeats(size_t button) const;
    void StartStreet();
    void DealStreetCards();
    void Advance();
    void CloseRound();
    void AutoAct(size_t index);
    void ApplyAction(ActionType type, Chips amountTo, bool timedOut);
    void FinishUncontested();
    void Showdown();
    void EndHand();
    Chips CollectedAmount() const;
    std::vector<size_t> AwardOrder() const;

    TableConfig FConfig;
    std::optional<TableConfig> FNextConfig;
    const GameVariant &FVariant;
    std::unique_ptr<RandomSource> FRandom;
    std::vector<SeatState> FSeats;
    BettingRound FRound;
    Deck FDeck;
    Cards FStackedDeck;
    Cards FBoard;
    std::vector<TableEvent> FEvents;
    bool FHandInProgress = false;
    int64_t FHandId = 0;
    int64_t FNextHandId = 1;
    int FButton = -1;    // seat index
    int FLastSmall = -1; // the seats (indexes) that had the blinds in the last hand
    int FLastBig = -1;
    std::shared_ptr<TimeBank> FTimeBank;
    bool FBankRunning = false; // the current turn draws on the actor's bank
    size_t FStreet = 0;
};

} // namespace cr
