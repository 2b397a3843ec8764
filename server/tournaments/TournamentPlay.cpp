/*
 * Plays a tournament's hands across one or more poker engines. Start seats the entrants through
 * TableBalancer, and StartHand records each seat's stack. AfterHand, called when a hand ends,
 * settles busts, places and prizes from the pool, then rebalances the tables. Entrants live in one
 * vector that FIndex maps by id, and each holds its table and seat, which AfterHand and Rebalance
 * keep in step with the engines. Entrant stacks count whole chips, while engines hold chips times
 * Settings.Unit.
 */
#include "tournaments/TournamentPlay.h"

#include "tournaments/PrizeRules.h"

#include <algorithm>
#include <stdexcept>

namespace cr {

TournamentPlay::TournamentPlay(Settings settings,
                               std::function<std::unique_ptr<RandomSource>(int table)> deckFor)
    : FSettings(std::move(settings)), FDeckFor(std::move(deckFor))
{
}

// Level amounts are whole chips and are multiplied by the unit here. In fixed limit and bring-in
// games the small and big bets are one and two big blinds. Bring-in games replace the level's
// ante: a big blind of 40 gives a bring-in of 10 and an ante of 4, and a big blind of 3 floors
// both at 1.
TableConfig TournamentPlay::ConfigFor(const Settings &settings, const BlindLevel &level)
{
    const Chips u = settings.Unit;
    TableConfig c;
    c.FGameType = settings.Game;
    c.FLimit = settings.Limit;
    c.FSeatCount = settings.Seats;
    c.FChipUnit = u;
    c.FTurnSeconds = settings.TurnSeconds;
    // A tournament player who times out keeps being dealt in (and blinded away).
    c.FSitOutOnTimeOut = false;
    // Every seated player is dealt in: a player moved to another table plays his next hand there
    // whatever the blinds' place, and nobody owes missed blinds.
    c.FMissedBlinds = false;
    c.FSmallBlind = level.SmallBlind * u;
    c.FBigBlind = level.BigBlind * u;
    c.FAnte = level.Ante * u;
    const GameVariant *variant = GameVariant::ForGameType(static_cast<int>(settings.Game));
    if (settings.Limit == LimitType::FixedLimit || (variant && variant->FBringIn)) {
        c.FSmallBet = c.FBigBlind;
        c.FBigBet = 2 * c.FBigBlind;
    }
    if (variant && variant->FBringIn) {
        c.FBringIn = std::max<Chips>(1, level.BigBlind / 4) * u;
        c.FAnte = std::max<Chips>(1, level.BigBlind / 10) * u;
    }
    return c;
}

void TournamentPlay::Start(std::vector<TournamentEntrant> entrants)
{
    // Replaces any previous entrants and index. Every stack resets to the starting chips, whatever
    // the caller passed in.
    FEntrants = std::move(entrants);
    FIndex.clear();
    for (size_t i = 0; i < FEntrants.size(); ++i) {
        FEntrants[i].Stack = FSettings.StartingChips;
        FIndex[FEntrants[i].Id] = i;
    }
    std::vector<std::int64_t> ids;
    for (const TournamentEntrant &e : FEntrants)
        ids.push_back(e.Id);
    const auto seating = TableBalancer::Seat(ids, FSettings.Seats);
    const TableConfig config = ConfigFor(FSettings.Blinds.Level(0));
    // Stakes are checked before any table is built, so bad settings throw before any table exists.
    if (const EngineError problem = config.Validate(); problem != EngineError::None)
        throw std::invalid_argument("tournament stakes: " + ErrorText(problem));
    for (size_t t = 0; t < seating.size(); ++t) {
        const int number = static_cast<int>(t) + 1;
        Table &table = FTables[number];
        table.Engine = std::make_unique<PokerTable>(config, FDeckFor(number));
        // All tables share one time bank, created from the first table's config.
        if (!FTimeBank)
            FTimeBank = std::make_shared<TimeBank>(config.FTimeBank);
        table.Engine->ShareTimeBank(FTimeBank);
        // Spread the players round the table rather than packing the first seats.
        const int n = static_cast<int>(seating[t].size());
        for (int k = 0; k < n; ++k) {
            TournamentEntrant &e = FEntrants[FIndex.at(seating[t][static_cast<size_t>(k)])];
            // Players are spread evenly: 4 players at a 9-seat table take seats 1, 3, 5 and 7 (1 +
            // k*9/4 for k = 0..3). Because n is never above Seats, the seat stays within 1..Seats.
            const int seat = 1 + k * FSettings.Seats / std::max(n, 1);
            e.Table = number;
            e.Seat = seat;
            if (const EngineError error =
                    table.Engine->SitDown(seat, e.Id, e.Name, FSettings.StartingChips * FSettings.Unit);
                error != EngineError::None)
                throw std::logic_error("seating: " + ErrorText(error));
        }
    }
}

std::vector<int> TournamentPlay::Tables() const
{
    std::vector<int> out;
    for (const auto &[n, t] : FTables)
        out.push_back(n);
    return out;
}

TournamentEntrant *TournamentPlay::Find(std::int64_t id)
{
    const auto it = FIndex.find(id);
    // The pointers returned stay valid until Start rebuilds the vector.
    return it == FIndex.end() ? nullptr : &FEntrants[it->second];
}

const TournamentEntrant *TournamentPlay::Find(std::int64_t id) const
{
    const auto it = FIndex.find(id);
    return it == FIndex.end() ? nullptr : &FEntrants[it->second];
}

TournamentEntrant *TournamentPlay::At(int table, int seat)
{
    const auto it = FTables.find(table);
    if (it == FTables.end() || seat < 1 || seat > it->second.Engine->SeatCount())
        return nullptr;
    const SeatState &s = it->second.Engine->Seat(seat);
    // A seat marked as leaving counts as empty, so a player who is standing up is neither played
    // for nor moved.
    return s.FOccupied && !s.FLeaving ? Find(s.FPlayerId) : nullptr;
}

int TournamentPlay::PlayersLeft() const
{
    // Place 0 means still playing.
    return static_cast<int>(std::count_if(FEntrants.begin(), FEntrants.end(),
                                          [](const TournamentEntrant &e) { return e.Place == 0; }));
}

bool TournamentPlay::StartHand(int table)
{
    Table &t = FTables.at(table);
    // Refuses after the finish, during a hand, or when the engine cannot deal. The start stacks
    // recorded here rank the players who bust in this hand.
    if (FFinished || t.Engine->HandInProgress() || !t.Engine->CanStartHand())
        return false;
    t.StartStacks.clear();
    for (int s = 1; s <= t.Engine->SeatCount(); ++s)
        if (t.Engine->Seat(s).FOccupied)
            t.StartStacks[s] = t.Engine->Seat(s).FStack;
    return t.Engine->StartHand();
}

bool TournamentPlay::RobotAct(int table, RobotBrain &brain)
{
    PokerTable &engine = *FTables.at(table).Engine;
    // Only a robot entrant on the acting seat is played. Returns false when a person, or nobody,
    // is to act.
    const int actor = engine.ActorSeat();
    const TournamentEntrant *e = actor > 0 ? At(table, actor) : nullptr;
    if (!e || !e->Robot)
        return false;
    RobotDecision d = brain.Decide(engine.ViewFor(actor));
    if (d.FType == ActionType::Bet || d.FType == ActionType::Raise) {
        const auto options = engine.CurrentOptions();
        const Chips unit = FSettings.Unit;
        // Bet and raise targets are rounded down to a multiple of the unit, then clamped to the
        // engine's range. With unit 100 and range 400..2000, 1250 becomes 1200 and 3000 becomes
        // 2000.
        d.FAmountTo = std::clamp(d.FAmountTo / unit * unit, options->FMinTo, options->FMaxTo);
    }
    // An action the engine rejects becomes a timeout for that seat, so the hand still moves on.
    if (engine.Act(actor, d.FType, d.FAmountTo) != EngineError::None)
        engine.TimeOut(actor);
    return true;
}

bool TournamentPlay::AddChips(std::int64_t id, Chips chips)
{
    TournamentEntrant *e = Find(id);
    // Refuses busted or unseated entrants and amounts of zero or less. The engine gets chips times
    // the unit, and the entrant's stack grows only once the engine accepts them.
    if (!e || e->Place != 0 || e->Table == 0 || chips <= 0)
        return false;
    if (FTables.at(e->Table).Engine->AddChips(e->Seat, chips * FSettings.Unit) != EngineError::None)
        return false;
    e->Stack += chips;
    return true;
}

void TournamentPlay::SetLevel(int level)
{
    FLevel = level;
    const TableConfig config = ConfigFor(FSettings.Blinds.Level(level));
    for (auto &[n, t] : FTables)
        t.Engine->ChangeStakes(config);
}

TournamentPlay::Outcome TournamentPlay::AfterHand(int table, const RebuyHook &rebuy)
{
    Outcome out;
    // Nothing is settled after the finish, for an unknown table, or while that table's hand is
    // still running.
    if (FFinished || !FTables.count(table))
        return out;
    Table &t = FTables.at(table);
    if (t.Engine->HandInProgress())
        return out;
    const Chips u = FSettings.Unit;
    std::vector<std::pair<TournamentEntrant *, Chips>> busted; // with the chips at the hand's start
    for (int s = 1; s <= t.Engine->SeatCount(); ++s) {
        const SeatState &seat = t.Engine->Seat(s);
        if (!seat.FOccupied)
            continue;
        TournamentEntrant *e = Find(seat.FPlayerId);
        if (!e)
            continue;
        // The stack counts chips pending on the seat, so a player whose only chips are pending is
        // not busted.
        e->Stack = (seat.FStack + seat.FPendingChips) / u;
        if (e->Stack > 0)
            continue;
        // The hook may buy the player back in. The bust is cancelled only if the engine's stack is
        // then above zero.
        if (rebuy && rebuy(*e) && t.Engine->Seat(s).FStack > 0) {
            e->Stack = t.Engine->Seat(s).FStack / u;
            continue;
        }
        const auto start = t.StartStacks.find(s);
        // A bust is ranked by its stack at the hand's start, or 0 when StartHand recorded none for
        // that seat.
        busted.emplace_back(e, start == t.StartStacks.end() ? 0 : start->second / u);
    }
    if (!busted.empty()) {
        // The bigger stack at the start of the hand takes the better place.
        std::stable_sort(busted.begin(), busted.end(),
                         [](const auto &a, const auto &b) { return a.second > b.second; });
        const int left = PlayersLeft();
        const int k = static_cast<int>(busted.size());
        const std::vector<std::int64_t> payouts =
            PrizeRules::Payouts(FPool, static_cast<int>(FEntrants.size()), FSettings.MoneyUnit);
        std::vector<std::int64_t> places;
        std::vector<std::int64_t> chips;
        for (int i = 0; i < k; ++i) {
            // Busts from one hand take the lowest open places: with 10 left and 3 busting, they
            // finish 8th, 9th and 10th, and the biggest starting stack takes 8th. Place 1 is never
            // paid here, and places beyond the payout list get 0.
            const int place = left - k + 1 + i;
            places.push_back(place >= 2 && place <= static_cast<int>(payouts.size())
                                 ? payouts[static_cast<size_t>(place - 1)]
                                 : 0);
            chips.push_back(busted[static_cast<size_t>(i)].second);
        }
        // Everybody busting at once (cannot happen: a hand always leaves a winner) would leave
        // place 1 to the largest stack, paid below as the winner.
        const std::vector<std::int64_t> parts = PrizeRules::SplitTie(places, chips, FSettings.MoneyUnit);
        for (int i = 0; i < k; ++i) {
            TournamentEntrant &e = *busted[static_cast<size_t>(i)].first;
            // The place never goes below 2. The prize is capped at what the pool still holds
            // unpaid, so FPaid never exceeds FPool.
            e.Place = std::max(2, left - k + 1 + i);
            e.Prize = std::min(parts[static_cast<size_t>(i)], FPool - FPaid);
            FPaid += e.Prize;
            // The busted player leaves the engine and loses their table, seat and stack.
            t.Engine->StandUp(e.Seat);
            e.Table = 0;
            e.Seat = 0;
            e.Stack = 0;
            out.Busts.push_back({e.Id, e.Place, e.Prize, busted[static_cast<size_t>(i)].second});
        }
    }
    // With one player left, that player takes place 1 and everything left in the pool, and is
    // listed first in the outcome. No rebalancing follows.
    if (PlayersLeft() <= 1) {
        for (TournamentEntrant &e : FEntrants)
            if (e.Place == 0) {
                e.Place = 1;
                e.Prize = FPool - FPaid;
                FPaid = FPool;
                out.Busts.insert(out.Busts.begin(), Bust{e.Id, 1, e.Prize, e.Stack});
            }
        FFinished = true;
        out.Finished = true;
        return out;
    }
    // Otherwise the tables are rebalanced after every hand, whether or not anyone busted.
    Rebalance(out);
    return out;
}

// Returns the lowest unoccupied seat, or 0 when the table is full.
int TournamentPlay::FreeSeat(int table) const
{
    const PokerTable &engine = *FTables.at(table).Engine;
    for (int s = 1; s <= engine.SeatCount(); ++s)
        if (!engine.Seat(s).FOccupied)
            return s;
    return 0;
}

void TournamentPlay::Rebalance(Outcome &out)
{
    std::vector<TableBalancer::Table> loads;
    for (const auto &[n, t] : FTables) {
        TableBalancer::Table load;
        load.Number = n;
        // A table with a hand in progress is reported to TableBalancer as not free.
        load.Free = !t.Engine->HandInProgress();
        for (int s = 1; s <= t.Engine->SeatCount(); ++s) {
            const SeatState &seat = t.Engine->Seat(s);
            if (seat.FOccupied && !seat.FLeaving)
                load.Players.push_back(seat.FPlayerId);
        }
        loads.push_back(std::move(load));
    }
    TableBalancer::Plan plan = TableBalancer::Balance(std::move(loads), FSettings.Seats);
    for (const TableBalancer::Move &m : plan.Moves) {
        TournamentEntrant *e = Find(m.Player);
        if (!e)
            continue;
        PokerTable &from = *FTables.at(m.From).Engine;
        // A moved player keeps all engine chips, pending ones included, and sits in the lowest
        // free seat at the target table. When no seat is found there, the move throws.
        const Chips chips = from.Seat(e->Seat).FStack + from.Seat(e->Seat).FPendingChips;
        from.StandUp(e->Seat);
        const int seat = FreeSeat(m.To);
        if (seat == 0 || FTables.at(m.To).Engine->SitDown(seat, e->Id, e->Name, chips) != EngineError::None)
            throw std::logic_error("balancing found no seat");
        e->Table = m.To;
        e->Seat = seat;
        out.Moves.push_back(m);
    }
    // Broken tables are listed in the outcome and erased only after every move has been carried
    // out.
    for (const int n : plan.Broken) {
        out.Broken.push_back(n);
        // The broken table's last events (the players standing up) are no longer anybody's.
        FTables.erase(n);
    }
}

} // namespace cr
