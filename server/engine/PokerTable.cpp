/*
 * Runs one poker hand after another on a fixed set of seats. Seats are numbered from 1 outside the
 * table and indexed as seat minus 1 inside it. StartHand resets the per-hand seat state, lets
 * PlanDeal choose who is dealt in and where the button goes, then shuffles and posts antes, dead
 * blinds and live blinds before calling StartStreet and Advance. Advance drives play forward: it
 * acts for absent players, closes betting rounds, deals the next street, and ends with a showdown
 * or an uncontested award. Every outcome is queued in FEvents, and the server drains the queue
 * through TakeEvents.
 */
#include "PokerTable.h"

#include "PotCalculator.h"
#include "ShowdownResolver.h"
#include "StudOrder.h"

#include <array>
#include <stdexcept>

namespace cr {

namespace {

// Runs inside the constructor's member initializers. A rejected configuration throws
// invalid_argument carrying the error's text before the variant reference is bound.
const GameVariant &CheckedVariant(const TableConfig &config)
{
    if (const EngineError problem = config.Validate(); problem != EngineError::None)
        throw std::invalid_argument("table configuration: " + ErrorText(problem));
    return *GameVariant::ForGameType(static_cast<int>(config.FGameType));
}

// Passed as a plain function pointer to NextSeat to find seats that are dealt into the current
// hand.
bool InHand(const SeatState &seat)
{
    return seat.FInHand;
}

} // namespace

// FRound is built from FSeats, so FSeats must be declared before FRound in the header. The time
// bank is shared so that ShareTimeBank can later replace it with one bank used by several tables.
PokerTable::PokerTable(const TableConfig &config, std::unique_ptr<RandomSource> random)
    : FConfig(config), FVariant(CheckedVariant(config)), FRandom(std::move(random)),
      FSeats(static_cast<size_t>(config.FSeatCount)), FRound(FSeats),
      FTimeBank(std::make_shared<TimeBank>(config.FTimeBank))
{
    if (!FRandom)
        throw std::invalid_argument("a table needs a random source");
}

PokerTable::~PokerTable() = default;

// Swapping leaves FEvents empty, so each event is handed out exactly once.
std::vector<TableEvent> PokerTable::TakeEvents()
{
    std::vector<TableEvent> events;
    events.swap(FEvents);
    return events;
}

// Decides who may be dealt in. A zero stack, sitting out, leaving or being disconnected each
// excludes the seat.
bool PokerTable::Eligible(const SeatState &seat) const
{
    return seat.FOccupied && !seat.FSittingOut && !seat.FLeaving && seat.FConnected && seat.FStack > 0;
}

// Scans clockwise, starting after `from` and checking `from` itself last. It returns `from` when
// no seat passes. Example: with 6 seats, from 4, and only index 1 passing, it checks 5, then 0,
// then 1 and returns 1.
size_t PokerTable::NextSeat(size_t from, bool (*test)(const SeatState &)) const
{
    for (size_t step = 1; step <= FSeats.size(); ++step) {
        const size_t i = (from + step) % FSeats.size();
        if (test(FSeats[i]))
            return i;
    }
    return from;
}

// --- Seating ---------------------------------------------------------------------------------

EngineError PokerTable::SitDown(int seat, int64_t playerId, const std::string &name, Chips stack)
{
    // Checks run in order: seat range, positive stack, the same player seated anywhere, then an
    // occupied seat.
    if (!ValidSeat(seat))
        return EngineError::NoSuchSeat;
    if (stack <= 0)
        return EngineError::NoChipsToSitDown;
    for (const SeatState &other : FSeats)
        if (other.FOccupied && other.FPlayerId == playerId)
            return EngineError::AlreadySeated;
    SeatState &state = FSeats[static_cast<size_t>(seat - 1)];
    if (state.FOccupied)
        return EngineError::SeatTaken;
    // Starts from a default SeatState so blinds, cards or flags left by a previous occupant do not
    // carry over.
    state = SeatState{};
    state.FOccupied = true;
    state.FPlayerId = playerId;
    state.FName = name;
    state.FStack = stack;
    FEvents.emplace_back(ev::PlayerSeated{seat, playerId, name, stack});
    // A player joining a running game owes a big blind (or waits for it).
    if (MissedBlindRules() && FButton >= 0)
        SetOwed(static_cast<size_t>(seat - 1), true, false);
    return EngineError::None;
}

EngineError PokerTable::StandUp(int seat)
{
    if (!ValidSeat(seat))
        return EngineError::NoSuchSeat;
    const size_t index = static_cast<size_t>(seat - 1);
    SeatState &state = FSeats[index];
    if (!state.FOccupied || state.FLeaving)
        return EngineError::SeatEmpty;
    // Only a seat still contesting the hand is folded; a seat that already folded just leaves.
    const bool live = FHandInProgress && state.Contesting();
    if (live) {
        ev::ActionTaken taken;
        FRound.ForceFold(index, taken);
        FEvents.emplace_back(taken);
    }
    // The payout is captured before the stack and pending chips are zeroed, and it includes chips
    // added during the hand.
    const ev::PlayerLeft left{seat, state.FPlayerId, state.FStack + state.FPendingChips};
    state.FStack = 0;
    state.FPendingChips = 0;
    // A seat dealt into the hand stays in place so its FCommitted chips still count in the pots.
    // EndHand clears it after the award.
    if (FHandInProgress && state.FInHand)
        state.FLeaving = true; // the chips already bet stay in the pot until the hand ends
    else
        state = SeatState{};
    FEvents.emplace_back(left);
    // The forced fold may end the hand or pass the turn, so play must move on.
    if (live)
        Advance();
    return EngineError::None;
}

EngineError PokerTable::SetSittingOut(int seat, bool sittingOut)
{
    if (!ValidSeat(seat) || !FSeats[static_cast<size_t>(seat - 1)].FOccupied)
        return EngineError::SeatEmpty;
    SeatState &state = FSeats[static_cast<size_t>(seat - 1)];
    if (state.FSittingOut != sittingOut) {
        state.FSittingOut = sittingOut;
        // An event is emitted only on an actual change. The flag is read by Eligible when the next
        // hand is planned.
        FEvents.emplace_back(ev::SitOutChanged{seat, sittingOut});
    }
    return EngineError::None;
}

EngineError PokerTable::AddChips(int seat, Chips amount)
{
    if (!ValidSeat(seat) || !FSeats[static_cast<size_t>(seat - 1)].FOccupied ||
        FSeats[static_cast<size_t>(seat - 1)].FLeaving)
        return EngineError::SeatEmpty;
    if (amount <= 0)
        return EngineError::AmountNotPositive;
    SeatState &state = FSeats[static_cast<size_t>(seat - 1)];
    // Chips added during a hand wait in FPendingChips, which TotalChips already counts. EndHand
    // merges them into the stack and reports the new stack then.
    if (FHandInProgress && state.FInHand) {
        state.FPendingChips += amount;
    } else {
        state.FStack += amount;
        FEvents.emplace_back(ev::StackChanged{seat, state.FStack});
    }
    return EngineError::None;
}

void PokerTable::SetConnected(int seat, bool connected)
{
    if (!ValidSeat(seat))
        return;
    FSeats[static_cast<size_t>(seat - 1)].FConnected = connected;
    // A disconnect by the seat whose turn it is gets an immediate check or fold. Other
    // disconnected seats are handled by Advance when their turn comes.
    if (!connected && FHandInProgress && ActorSeat() == seat) {
        AutoAct(static_cast<size_t>(seat - 1));
        Advance();
    }
}

// --- Hand flow -------------------------------------------------------------------------------

bool PokerTable::CanStartHand() const
{
    int ready = 0;
    for (const SeatState &seat : FSeats)
        ready += Eligible(seat) ? 1 : 0;
    return !FHandInProgress && ready >= 2;
}

EngineError PokerTable::ChangeStakes(const TableConfig &config)
{
    // The variant reference and the seat vector are fixed at construction, so only stakes can
    // change.
    if (config.FGameType != FConfig.FGameType || config.FSeatCount != FConfig.FSeatCount)
        return EngineError::GameAndSeatsFixed;
    if (const EngineError problem = config.Validate(); problem != EngineError::None)
        return problem;
    // A change made during a hand is held in FNextConfig and applied at the start of StartHand.
    if (FHandInProgress)
        FNextConfig = config;
    else
        FConfig = config;
    return EngineError::None;
}

bool PokerTable::StartHand()
{
    if (!CanStartHand())
        return false;
    // The deferred stakes are applied first, so every forced bet and limit of this hand uses them.
    if (FNextConfig) {
        FConfig = *FNextConfig;
        FNextConfig.reset();
    }
    FHandId = FNextHandId++;
    // Only identity, stack, sit-out, connection and blind settings survive. Cards, bets,
    // commitments, FInHand and FLeaving start fresh for the new hand.
    for (SeatState &seat : FSeats) {
        const SeatState keep = seat;
        seat = SeatState{};
        seat.FOccupied = keep.FOccupied;
        seat.FPlayerId = keep.FPlayerId;
        seat.FName = keep.FName;
        seat.FStack = keep.FStack;
        seat.FSittingOut = keep.FSittingOut;
        seat.FConnected = keep.FConnected;
        seat.FBlinds = keep.FBlinds;
    }
    std::vector<size_t> posters;
    PlanDeal(posters);
    for (const SeatState &seat : FSeats)
        if (seat.FInHand)
            FTimeBank->HandDealt(seat.FPlayerId);
    FBoard.clear();
    FStreet = 0;
    // Shuffling happens every hand; a stacked deck then overrides the top cards once and is
    // cleared afterwards.
    FDeck.Shuffle(*FRandom);
    if (!FStackedDeck.empty()) {
        FDeck.Stack(FStackedDeck);
        FStackedDeck.clear();
    }
    FHandInProgress = true;

    // Stud has no button: the deal starts from the button's place but nobody holds it.
    ev::HandStarted started{FHandId,
                            FVariant.FBringIn ? 0 : ButtonSeat(),
                            FVariant.FBringIn ? 0 : FConfig.FSmallBlind,
                            FVariant.FBringIn ? 0 : FConfig.FBigBlind,
                            FConfig.FAnte,
                            FVariant.FBringIn ? FConfig.FBringIn : 0,
                            FConfig.SmallBet(),
                            FConfig.BigBet(),
                            {}};
    for (size_t i = 0; i < FSeats.size(); ++i)
        if (FSeats[i].FInHand)
            started.FPlayers.push_back({static_cast<int>(i) + 1, FSeats[i].FStack});
    FEvents.emplace_back(std::move(started));

    const size_t button = static_cast<size_t>(FButton);
    // Antes go from the button's left round to the button itself, so each dealt seat pays once.
    // The loop stops only at the button, and PlanDeal always picks the button among the dealt
    // seats. Antes go to the pot (toPot) rather than into FBet.
    if (FConfig.FAnte > 0)
        for (size_t i = NextSeat(button, InHand);; i = NextSeat(i, InHand)) {
            PostForced(i, FConfig.FAnte, ev::ForcedBetKind::Ante, true);
            if (i == button)
                break;
        }
    // Owed small blinds are posted dead here. Owed big blinds are posted live after the regular
    // blinds.
    PostOwed(posters, true);
    // Every "pots" event follows a collection: the antes and dead blinds are in the middle before
    // any live blind is posted, so the bets in front of the seats are never counted twice.
    if (CollectedAmount() > 0)
        FEvents.emplace_back(ev::PotsChanged{CollectedPots()});
    if (!FVariant.FBringIn) {
        // Heads-up the button posts the small blind; otherwise the two seats after the button.
        int players = 0;
        for (const SeatState &seat : FSeats)
            players += seat.FInHand ? 1 : 0;
        // Example: with only seats 0 and 3 dealt in and the button at 0, seat 0 posts the small
        // blind and seat 3 the big blind.
        const size_t small = players == 2 ? button : NextSeat(button, InHand);
        const size_t big = NextSeat(small, InHand);
        PostForced(small, FConfig.FSmallBlind, ev::ForcedBetKind::SmallBlind, false);
        PostForced(big, FConfig.FBigBlind, ev::ForcedBetKind::BigBlind, false);
        // A poster's owed big blind becomes a live bet in FBet, and PostOwed then clears all his
        // debts.
        PostOwed(posters, false);
    }
    // Advance may act for absent players right away, or finish the hand when fewer than two can
    // contest.
    StartStreet();
    Advance();
    return true;
}

void PokerTable::PostForced(size_t index, Chips amount, ev::ForcedBetKind kind, bool toPot)
{
    SeatState &seat = FSeats[index];
    // A short stack posts what it has and is marked all in. Example: an ante of 10 against a stack
    // of 6 posts 6 and leaves 0. A zero or negative amount posts nothing and emits no event.
    const Chips posted = std::min(amount, seat.FStack);
    if (posted <= 0)
        return;
    seat.FStack -= posted;
    seat.FCommitted += posted;
    // Live blinds also count as the street's bet that others must match; antes and dead blinds do
    // not.
    if (!toPot)
        seat.FBet += posted;
    seat.FAllIn = seat.FStack == 0;
    FEvents.emplace_back(ev::ForcedBet{static_cast<int>(index) + 1, kind, posted, seat.FStack, seat.FAllIn});
}

void PokerTable::StartStreet()
{
    const StreetPlan &street = FVariant.FStreets[FStreet];
    DealStreetCards();

    BetLimits limits;
    limits.FLimit = FConfig.FLimit;
    limits.FBetSize = street.FBigBet ? FConfig.BigBet() : FConfig.SmallBet();
    // In stud the minimum bet is the small bet, because there is no big blind.
    limits.FMinBet = FVariant.FBringIn ? FConfig.SmallBet() : FConfig.FBigBlind;
    limits.FBetCap = FConfig.FLimit == LimitType::FixedLimit ? FConfig.FBetCap : 0;
    const size_t button = static_cast<size_t>(FButton);
    if (FVariant.FBringIn) {
        // Later stud streets open with the seat StudOrder ranks best, searching from the button's
        // place.
        size_t first = StudOrder::BestShowing(FSeats, button);
        // Seven-card stud high: an open pair on fourth street lets the first bet be a big bet.
        if (FStreet == 1 && !FVariant.FHiLo && StudOrder::OpenPairShowing(FSeats))
            limits.FAltBetSize = FConfig.BigBet();
        if (FStreet == 0) {
            limits.FBringIn = FConfig.FBringIn;
            first = StudOrder::BringIn(FSeats);
            // BringIn returns FSeats.size() when no seat can act, and the round then starts from
            // the button.
            if (first == FSeats.size()) // nobody can act: every player is all in from the ante
                first = button;
        }
        FRound.Start(limits, 0, 0, first, CollectedAmount());
        return;
    }
    if (FStreet == 0) {
        int players = 0;
        for (const SeatState &seat : FSeats)
            players += seat.FInHand ? 1 : 0;
        const size_t small = players == 2 ? button : NextSeat(button, InHand);
        const size_t big = NextSeat(small, InHand);
        // Preflop, the big blind is the bet to call. Heads-up the small blind (the button) acts
        // first; otherwise the seat after the big blind does.
        FRound.Start(limits, FConfig.FBigBlind, 1, players == 2 ? small : NextSeat(big, InHand),
                     CollectedAmount());
        return;
    }
    // After the first street, the first dealt seat after the button opens.
    FRound.Start(limits, 0, 0, NextSeat(button, InHand), CollectedAmount());
}

void PokerTable::DealStreetCards()
{
    const StreetPlan &street = FVariant.FStreets[FStreet];
    // Built from the button's left round to the button, keeping only seats still contesting, so
    // folded players get no cards.
    std::vector<size_t> order; // clockwise from the button's left
    for (size_t i = NextSeat(static_cast<size_t>(FButton), InHand);; i = NextSeat(i, InHand)) {
        if (FSeats[i].Contesting())
            order.push_back(i);
        if (i == static_cast<size_t>(FButton))
            break;
    }
    Cards boardCards;
    for (int k = 0; k < street.FBoardCards; ++k)
        boardCards.push_back(FDeck.Deal());
    const int perPlayer = street.FDownCards + street.FUpCards;
    // Stud with many players can run out of cards: one shared card face up then stands for everyone's.
    const bool shared = perPlayer == 1 && FDeck.Remaining() < static_cast<int>(order.size());
    if (shared)
        boardCards.push_back(FDeck.Deal());
    FBoard.insert(FBoard.end(), boardCards.begin(), boardCards.end());
    // The first street is announced by HandStarted. Later streets report the pots left from the
    // round just closed.
    if (FStreet > 0) {
        FEvents.emplace_back(ev::StreetStarted{street.FName, boardCards});
        FEvents.emplace_back(ev::PotsChanged{CollectedPots()});
    }
    if (shared || perPlayer == 0)
        return;
    std::vector<ev::CardsDealt> dealt(order.size());
    // Deals one card to each player per pass, as at a real table. With 2 down cards and 1 up card,
    // passes 0 and 1 are face down and pass 2 face up.
    for (int k = 0; k < perPlayer; ++k)
        for (size_t j = 0; j < order.size(); ++j) {
            SeatState &seat = FSeats[order[j]];
            const bool up = k >= street.FDownCards;
            const Card card = FDeck.Deal();
            seat.FCards.push_back(card);
            seat.FUp.push_back(up);
            dealt[j].FCards.push_back(card);
            dealt[j].FUp.push_back(up);
        }
    // Each player's cards for the street go out as one CardsDealt event, after all cards are
    // dealt.
    for (size_t j = 0; j < order.size(); ++j) {
        dealt[j].FSeat = static_cast<int>(order[j]) + 1;
        dealt[j].FStreet = street.FName;
        FEvents.emplace_back(std::move(dealt[j]));
    }
}

void PokerTable::Advance()
{
    while (FHandInProgress) {
        int contesting = 0;
        for (const SeatState &seat : FSeats)
            contesting += seat.Contesting() ? 1 : 0;
        // With fewer than two players contesting, no betting or showdown is needed.
        if (contesting < 2) {
            FinishUncontested();
            return;
        }
        if (const auto actor = FRound.Actor()) {
            // Disconnected or leaving actors are acted for automatically, and the loop then looks
            // at the next state.
            if (!FSeats[*actor].FConnected || FSeats[*actor].FLeaving) {
                AutoAct(*actor);
                continue;
            }
            // A new turn starts without the time bank running, which allows StartTimeBank to be
            // called once for this turn.
            FBankRunning = false;
            FEvents.emplace_back(ev::ActionRequired{*CurrentOptions()});
            return;
        }
        CloseRound();
        // When no street remains, the showdown runs; otherwise the next street is dealt and the
        // loop continues.
        if (FStreet + 1 >= FVariant.FStreets.size()) {
            ShowdownResolver resolver(FVariant, FConfig, FSeats, FBoard, static_cast<size_t>(FButton),
                                      FEvents);
            resolver.Showdown(FRound.LastAggressor());
            EndHand();
            return;
        }
        ++FStreet;
        StartStreet();
    }
}

void PokerTable::CloseRound()
{
    // An uncalled bet goes back to its seat, reducing FCommitted, with FBet never allowed below
    // zero. A stack that is non-zero again is no longer all in.
    if (const auto uncalled = PotCalculator::UncalledBet(FSeats)) {
        SeatState &seat = FSeats[uncalled->FSeatIndex];
        seat.FStack += uncalled->FAmount;
        seat.FCommitted -= uncalled->FAmount;
        seat.FBet = std::max(Chips{0}, seat.FBet - uncalled->FAmount);
        if (seat.FStack > 0)
            seat.FAllIn = false;
        FEvents.emplace_back(
            ev::BetReturned{static_cast<int>(uncalled->FSeatIndex) + 1, uncalled->FAmount, seat.FStack});
    }
    // Clearing FBet moves the whole street into CollectedAmount and CollectedPots.
    for (SeatState &seat : FSeats)
        seat.FBet = 0;
}

void PokerTable::FinishUncontested()
{
    // The round is closed first so an uncalled bet is returned before the pot is awarded.
    CloseRound();
    ShowdownResolver resolver(FVariant, FConfig, FSeats, FBoard, static_cast<size_t>(FButton), FEvents);
    resolver.AwardUncontested();
    EndHand();
}

void PokerTable::EndHand()
{
    // FHandInProgress is cleared first, so SitOutAfterHand also handles players who were dealt in.
    FHandInProgress = false;
    ev::HandFinished finished{FHandId, {}};
    for (size_t i = 0; i < FSeats.size(); ++i)
        if (FSeats[i].FInHand && !FSeats[i].FLeaving)
            finished.FPlayers.push_back({static_cast<int>(i) + 1, FSeats[i].FStack});
    FEvents.emplace_back(std::move(finished));
    for (size_t i = 0; i < FSeats.size(); ++i) {
        SeatState &seat = FSeats[i];
        const int number = static_cast<int>(i) + 1;
        // Leaving seats are emptied only now, once their committed chips have been awarded.
        if (seat.FLeaving) {
            seat = SeatState{};
            continue;
        }
        if (seat.FPendingChips > 0) {
            seat.FStack += seat.FPendingChips;
            seat.FPendingChips = 0;
            FEvents.emplace_back(ev::StackChanged{number, seat.FStack});
        }
        // A bust is reported only for a dealt-in player whose stack is zero after the pending
        // chips are merged.
        if (seat.FInHand && seat.FStack == 0)
            FEvents.emplace_back(ev::PlayerBusted{number, seat.FPlayerId});
    }
    SitOutAfterHand();
}

// --- Decisions -------------------------------------------------------------------------------

int PokerTable::ActorSeat() const
{
    // Returns 0 whenever no hand is running or no seat is due to act.
    const auto actor = FHandInProgress ? FRound.Actor() : std::nullopt;
    return actor ? static_cast<int>(*actor) + 1 : 0;
}

std::optional<ActionOptions> PokerTable::CurrentOptions() const
{
    if (ActorSeat() == 0)
        return std::nullopt;
    ActionOptions options = FRound.Options();
    options.FTimeSeconds = FConfig.FTurnSeconds;
    // The betting options get the clock details added, with the bank looked up by the actor's
    // player id.
    options.FTimeBankSeconds = FTimeBank->Seconds(Seat(options.FSeat).FPlayerId);
    options.FTimeBankRunning = FBankRunning;
    return options;
}

int PokerTable::StartTimeBank(int seat)
{
    // The bank can be started only for the seat to act and only once per turn, since Advance alone
    // resets FBankRunning.
    if (FBankRunning || ActorSeat() == 0 || ActorSeat() != seat)
        return 0;
    const int seconds = FTimeBank->Seconds(Seat(seat).FPlayerId);
    if (seconds <= 0)
        return 0;
    FBankRunning = true;
    FEvents.emplace_back(ev::TimeBankStarted{seat, seconds});
    return seconds;
}

void PokerTable::ChargeTimeBank(int seat, int64_t ms)
{
    if (ValidSeat(seat) && Seat(seat).FOccupied)
        FTimeBank->Charge(Seat(seat).FPlayerId, ms);
}

void PokerTable::ShareTimeBank(std::shared_ptr<TimeBank> bank)
{
    if (bank)
        FTimeBank = std::move(bank);
}

void PokerTable::ApplyAction(ActionType type, Chips amountTo, bool timedOut)
{
    ev::ActionTaken taken;
    // A rejected automatic action leaves nothing recorded. The outcome is flagged as timed out.
    if (FRound.Apply(type, amountTo, taken) != EngineError::None)
        return;
    taken.FTimedOut = timedOut;
    FEvents.emplace_back(taken);
}

void PokerTable::AutoAct(size_t index)
{
    const ActionOptions options = FRound.Options();
    // A check is preferred, then a due bring-in, and a fold only as the last resort.
    const ActionType type = options.FCanCheck     ? ActionType::Check
                            : options.FCanBringIn ? ActionType::BringIn
                                                  : ActionType::Fold;
    ApplyAction(type, 0, true);
    // Only a player who is still connected and staying is put out after a timeout fold.
    if (type == ActionType::Fold && FConfig.FSitOutOnTimeOut && FSeats[index].FConnected &&
        !FSeats[index].FLeaving)
        SetSittingOut(static_cast<int>(index) + 1, true);
}

EngineError PokerTable::Act(int seat, ActionType type, Chips amountTo)
{
    if (!FHandInProgress)
        return EngineError::NoHandInProgress;
    if (ActorSeat() != seat)
        return EngineError::NotSeatsTurn;
    ev::ActionTaken taken;
    // Errors from the betting round are returned unchanged, and no event is recorded for them.
    if (const EngineError error = FRound.Apply(type, amountTo, taken); error != EngineError::None)
        return error;
    FEvents.emplace_back(taken);
    Advance();
    return EngineError::None;
}

EngineError PokerTable::TimeOut(int seat)
{
    if (!FHandInProgress || ActorSeat() != seat)
        return EngineError::NotSeatsTurn;
    AutoAct(static_cast<size_t>(seat - 1));
    Advance();
    return EngineError::None;
}

EngineError PokerTable::StackNextDeck(const Cards &top)
{
    // Rejects any card repeated in `top`, using one flag per deck position. An empty `top` stacks
    // nothing at the next hand.
    std::array<bool, Card::DeckSize> used{};
    for (const Card &card : top) {
        if (used[card.Index()])
            return EngineError::CardStackedTwice;
        used[card.Index()] = true;
    }
    FStackedDeck = top;
    return EngineError::None;
}

// --- State -----------------------------------------------------------------------------------

const std::string &PokerTable::StreetName() const
{
    return FVariant.FStreets[FStreet].FName;
}

Chips PokerTable::CollectedAmount() const
{
    // Counts only chips already gathered from earlier streets, antes and dead blinds. Example: an
    // ante of 5 plus a bet of 20 on this street gives FCommitted 25 and FBet 20, which adds 5.
    Chips sum = 0;
    for (const SeatState &seat : FSeats)
        if (seat.FInHand)
            sum += seat.FCommitted - seat.FBet;
    return sum;
}

std::vector<ev::Pot> PokerTable::CollectedPots() const
{
    if (!FHandInProgress)
        return {};
    // Works on a copy, so the current street's bets are removed from the pot calculation without
    // touching the real seats.
    std::vector<SeatState> collected = FSeats;
    for (SeatState &seat : collected)
        seat.FCommitted -= seat.FBet;
    return PotCalculator::BuildPots(collected);
}

Chips PokerTable::TotalChips() const
{
    Chips sum = 0;
    for (const SeatState &seat : FSeats) {
        sum += seat.FStack + seat.FPendingChips;
        // FCommitted counts only during a hand. Leaving seats still add their committed chips even
        // though their stack is zero.
        if (FHandInProgress && seat.FInHand)
            sum += seat.FCommitted;
    }
    return sum;
}

PlayerView PokerTable::ViewFor(int seat) const
{
    PlayerView view;
    view.FVariant = &FVariant;
    view.FLimit = FConfig.FLimit;
    view.FSeat = seat;
    view.FStreet = FStreet;
    view.FBoard = FBoard;
    view.FBigBlind = FVariant.FBringIn ? FConfig.SmallBet() : FConfig.FBigBlind;
    // A seat number out of range gets only the public table facts.
    if (!ValidSeat(seat))
        return view;
    const SeatState &own = FSeats[static_cast<size_t>(seat - 1)];
    view.FHole = own.FCards;
    view.FStack = own.FStack;
    view.FOwnBet = own.FBet;
    for (size_t i = 0; i < FSeats.size(); ++i) {
        const SeatState &other = FSeats[i];
        if (!other.FInHand || !FHandInProgress)
            continue;
        // The pot here includes the current street's bets, unlike CollectedPots.
        view.FPot += other.FCommitted;
        if (static_cast<int>(i) + 1 == seat)
            continue;
        Cards up;
        for (size_t k = 0; k < other.FCards.size(); ++k)
            if (other.FUp[k])
                up.push_back(other.FCards[k]);
        // Up cards of players who have folded are reported as dead cards rather than as an
        // opponent's cards.
        if (other.Contesting())
            view.FOpponentsUpCards.push_back(up);
        else
            view.FDeadCards.insert(view.FDeadCards.end(), up.begin(), up.end());
    }
    if (ActorSeat() == seat)
        view.FOptions = *CurrentOptions();
    return view;
}

} // namespace cr
