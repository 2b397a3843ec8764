/*
 * Runs one cash poker table as a Qt object: it owns the engine, maps each seat to a human or robot
 * occupant, drives the turn, robot, next-hand, rebuy and away timers, and records each hand. Every
 * change to the engine is followed by Pump, which drains the engine's events into the broadcast
 * and passes each one to Record and Settle (per-viewer hand text, stats, bank settlement, rebuy
 * offers), then ScheduleNext picks the timer that runs next. Timer handlers turn any exception
 * into Crash, which pays humans back and rebuilds a fresh table with its robots.
 */
#include "tables/TableProcess.h"

#include "accounts/AccountStore.h"
#include "engine/SecureRandom.h"
#include "files/FileStore.h"
#include "lobby/TableDirectory.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerServices.h"
#include "store/Database.h"

#include <QDateTime>
#include <algorithm>

namespace cr {

namespace {

// Robot names are taken by index modulo the nine entries, so a tenth robot reuses the first name.
constexpr const char *RobotNames[] = {"Ada_bot",   "Basil_bot", "Clara_bot", "Dexter_bot", "Edna_bot",
                                      "Felix_bot", "Greta_bot", "Hugo_bot",  "Iris_bot"};

// Wall-clock milliseconds since the epoch, used for rebuy deadlines, hand start and end times, and
// stats.
std::int64_t NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// Members are built in declaration order: FRobotRandom is filled before FBrain takes a reference
// to it, and FChatRandom before FChatter. The broadcast gets lambdas rather than data, so faces
// and user seats are looked up in FSeats at send time.
TableProcess::TableProcess(TableHost host, TableSetup setup, std::unique_ptr<RandomSource> deck,
                           std::unique_ptr<RandomSource> robots)
    : FHost(host), FSetup(std::move(setup)), FRobotRandom(std::move(robots)),
      FTable(std::make_unique<PokerTable>(FSetup.Config, std::move(deck))), FBrain(*FRobotRandom),
      FChatRandom(std::make_unique<SecureRandom>()), FChatter(*FChatRandom),
      FBank(FHost.Services, FSetup.Facts),
      FBroadcast(
          FHost.Services.Hub, FSetup.Facts, [this](int seat) { return FaceOf(seat); },
          [this](std::int32_t userId) { return SeatOfUser(userId); })
{
    // Four timers are single shot and re-armed explicitly by ScheduleNext or StartRebuyTimer.
    // AwayTimer is left repeating.
    TurnTimer.setSingleShot(true);
    RobotTimer.setSingleShot(true);
    NextHandTimer.setSingleShot(true);
    RebuyTimer.setSingleShot(true);
    connect(&TurnTimer, &QTimer::timeout, this, &TableProcess::TurnTimerTimer);
    connect(&RobotTimer, &QTimer::timeout, this, &TableProcess::RobotTimerTimer);
    connect(&NextHandTimer, &QTimer::timeout, this, &TableProcess::NextHandTimerTimer);
    connect(&AwayTimer, &QTimer::timeout, this, &TableProcess::AwayTimerTimer);
    connect(&RebuyTimer, &QTimer::timeout, this, &TableProcess::RebuyTimerTimer);
    // AwayTimer ticks once a minute; AwayTimerTimer counts these ticks as minutes away.
    AwayTimer.start(60000);
    // With no ownership callback the bank gets none, and the table is treated as always this
    // server's.
    if (FHost.OwnsSeats)
        FBank.SetOwnership([this] { return FHost.OwnsSeats(Id()); });
    // Robots sit first. Pump then drains their sit-down events and may arm the next-hand timer,
    // and the lobby listing gets the new players.
    SeatRobots();
    Pump();
    PushLobby();
}

TableProcess::~TableProcess() = default;

void TableProcess::Log(const std::string &line) const
{
    FHost.Services.Log.Write("table " + std::to_string(Id()) + ": " + line);
}

int TableProcess::SeatOfUser(std::int32_t userId) const
{
    // Seats are numbered from 1, so 0 means no seat. Ids of 0 or below are anonymous viewers or
    // robots, whose ids are negative.
    if (userId <= 0)
        return 0;
    for (const auto &[seat, o] : FSeats)
        if (!o.Robot && o.UserId == userId)
            return seat;
    return 0;
}

SeatFace TableProcess::FaceOf(int seat) const
{
    const auto it = FSeats.find(seat);
    // An empty seat yields a default-constructed face.
    return it == FSeats.end() ? SeatFace{} : it->second.Face;
}

SeatFace TableProcess::HumanFace(std::int32_t userId) const
{
    SeatFace face;
    face.UserId = userId;
    // The city is the account's shown location. The avatar is the logo's version, and only when a
    // file store is configured and the user has a logo.
    face.City = AccountStore(FHost.Services.Db).ShownLocation(userId);
    if (FHost.Services.Files)
        if (const auto logo = FHost.Services.Files->PlayerLogo(userId))
            face.Avatar = logo->Version;
    return face;
}

// --- Sending -------------------------------------------------------------------------------

void TableProcess::SendSnapshot(std::uint64_t connectionId, const char *name)
{
    // The broadcast reports which seat the connection views from. A player reopening the table
    // during a pending rebuy gets the offer again, with the time that is left.
    const int viewer = FBroadcast.SendSnapshot(connectionId, name, *FTable);
    if (RebuyOffered(viewer))
        SendRebuyOffer(connectionId, viewer);
}

bool TableProcess::RebuyOffered(int seat) const
{
    const auto it = FSeats.find(seat);
    // A deadline of 0 means no offer is pending. Robots never get offers.
    return it != FSeats.end() && !it->second.Robot && it->second.RebuyUntilMs > 0;
}

void TableProcess::SendRebuyOffer(std::uint64_t connectionId, int seat)
{
    // Remaining time is clamped at 0 and rounded up to whole seconds: 1500 ms left gives 2, 1 ms
    // gives 1, and a passed deadline gives 0.
    const std::int64_t left = std::max<std::int64_t>(0, FSeats.at(seat).RebuyUntilMs - NowMs());
    FBroadcast.Send(connectionId, TableBroadcast::RebuyOffer(seat, (left + 999) / 1000));
}

// --- Engine events ------------------------------------------------------------------------

void TableProcess::Pump()
{
    // Re-entrancy guard: a nested Pump returns at once and leaves draining and scheduling to the
    // outer call.
    if (FPumping)
        return;
    FPumping = true;
    try {
        // Draining continues until the engine has no events and no robot can act. With a zero
        // think time a robot moves inline, its events are drained on the next pass, and so on
        // until a human must act or the hand ends.
        for (;;) {
            std::vector<TableEvent> events = FTable->TakeEvents();
            if (!events.empty()) {
                FBroadcast.Deliver(events,
                                   [this](const TableEvent &event, const TableBroadcast::TextFor &textFor) {
                                       Record(event, textFor);
                                   });
                continue;
            }
            if (FHost.Timing.RobotThinkMs == 0 && RobotMove())
                continue;
            break;
        }
    } catch (...) {
        // The flag is cleared before rethrowing, so a later Pump is not locked out; the timer
        // handler catching the exception calls Crash.
        FPumping = false;
        throw;
    }
    FPumping = false;
    // Scheduling happens only once the engine is fully drained, so the actor it reads is final.
    ScheduleNext();
}

void TableProcess::Record(const TableEvent &event, const TableBroadcast::TextFor &textFor)
{
    // StartNextHand gives every human seat a record. HandStarted then drops the seats that were
    // not dealt in, such as players sitting out.
    if (const auto *started = std::get_if<ev::HandStarted>(&event)) {
        // Only the seats dealt in keep their record of the hand.
        for (auto it = FSeatRecords.begin(); it != FSeatRecords.end();)
            it = std::none_of(started->FPlayers.begin(), started->FPlayers.end(),
                              [&](const ev::SeatStack &p) { return p.FSeat == it->first; })
                     ? FSeatRecords.erase(it)
                     : std::next(it);
    }
    // Text is appended only while a hand started by StartNextHand is recorded. textFor renders the
    // event for a viewer: the full view, the observer view, and each seat's own view with its hole
    // cards.
    if (FRecord.HandId > 0) {
        FRecord.Content += textFor(GameMessages::ViewerAll);
        FRecord.ObserverContent += textFor(GameMessages::Observer);
        for (auto &[seat, content] : FSeatRecords)
            content += textFor(seat);
    }
    // Stats see every event, including events outside a recorded hand.
    FStats.Observe(event, NowMs());
    Settle(event);
}

void TableProcess::Settle(const TableEvent &event)
{
    // A seat unknown here is ignored. Otherwise the bank settles the cash-out for a robot or a
    // human, the occupant is removed, and both the saved seats and the lobby are refreshed.
    if (const auto *left = std::get_if<ev::PlayerLeft>(&event)) {
        const auto it = FSeats.find(left->FSeat);
        if (it == FSeats.end())
            return;
        FBank.Settle(left->FSeat, it->second.Robot, left->FCashOut);
        FSeats.erase(it);
        SaveSeats();
        PushLobby();
    } else if (const auto *won = std::get_if<ev::PotAwarded>(&event)) {
        // Wins add up per seat, so a player taking the main pot and a side pot is counted once
        // with the sum.
        FWonThisHand[won->FSeat] += won->FAmount;
    } else if (const auto *finished = std::get_if<ev::HandFinished>(&event)) {
        // RobotChat reads and then clears FWonThisHand before the next hand can add to it.
        RobotChat();
        // Only the hand whose id StartNextHand assigned is saved.
        if (FRecord.HandId == finished->FHandId) {
            FRecord.EndedMs = NowMs();
            // Seats whose occupant left during the hand are no longer in FSeats, so they get no
            // player entry.
            for (const auto &[seat, content] : FSeatRecords)
                if (const auto o = FSeats.find(seat); o != FSeats.end() && !o->second.Robot)
                    FRecord.Players.push_back({o->second.UserId, seat, content});
            // Logged-in people who had the table open without being dealt in watched it.
            for (const auto &[conn, w] : FBroadcast.Watchers())
                if (w.UserId > 0 && std::none_of(FRecord.Players.begin(), FRecord.Players.end(),
                                                 [&w](const auto &p) { return p.UserId == w.UserId; }))
                    FRecord.Watchers.push_back(w.UserId);
            // A failed save is only logged, and the table plays on.
            try {
                // Robots playing among themselves with nobody watching leave no record.
                if (!FRecord.Players.empty() || !FRecord.Watchers.empty() || !FSetup.Live)
                    FHost.Hands.Save(FRecord);
            } catch (const std::exception &e) {
                Log(std::string("hand record not saved: ") + e.what());
            }
        }
        // The record and seat texts are reset even when the finished hand did not match, so no
        // stale text runs into the next hand.
        FRecord = {};
        FSeatRecords.clear();
        SaveSeats();
        PushLobby();
    } else if (const auto *busted = std::get_if<ev::PlayerBusted>(&event)) {
        // Busting only starts an offer; standing up is left to RebuyTimerTimer when the deadline
        // passes.
        OfferRebuy(busted->FSeat);
    }
}

void TableProcess::OfferRebuy(int seat)
{
    const auto it = FSeats.find(seat);
    if (it == FSeats.end() || it->second.Robot)
        return;
    // Overwrites any earlier deadline for the seat. The offer is shown in whole seconds, rounded
    // up: 90000 ms shows as 90.
    it->second.RebuyUntilMs = NowMs() + FHost.Timing.RebuyMs;
    Log("seat " + std::to_string(seat) + " is out of chips; offered to add chips");
    // The player's own windows offer the buy-in; everyone else sees the seat empty-handed.
    for (const auto &[conn, w] : FBroadcast.Watchers())
        if (w.UserId == it->second.UserId)
            FBroadcast.SendAfterBatch(conn,
                                      TableBroadcast::RebuyOffer(seat, (FHost.Timing.RebuyMs + 999) / 1000));
    // One timer serves all seats, so it is re-armed for the earliest deadline.
    StartRebuyTimer();
}

void TableProcess::StartRebuyTimer()
{
    // 0 means no deadline found; otherwise this holds the smallest positive deadline over all
    // seats.
    std::int64_t next = 0;
    for (const auto &[seat, o] : FSeats)
        if (o.RebuyUntilMs > 0 && (next == 0 || o.RebuyUntilMs < next))
            next = o.RebuyUntilMs;
    if (next == 0) {
        RebuyTimer.stop();
        return;
    }
    // QTimer takes an int, so the wait is clamped between 0 and one day; a deadline already past
    // fires at once.
    RebuyTimer.start(static_cast<int>(std::clamp<std::int64_t>(next - NowMs(), 0, 24LL * 3600 * 1000)));
}

void TableProcess::SaveSeats()
{
    FBank.SaveSeats(*FTable);
}

// --- What comes next -----------------------------------------------------------------------

bool TableProcess::RobotMove()
{
    // Returns true when a robot acted, so Pump loops again. An actor of 0 means nobody is to act.
    const int actor = FTable->ActorSeat();
    const auto it = FSeats.find(actor);
    if (actor == 0 || it == FSeats.end() || !it->second.Robot)
        return false;
    RobotDecision d = FBrain.Decide(FTable->ViewFor(actor), RobotStyle::Nth(it->second.Style));
    if (d.FType == ActionType::Bet || d.FType == ActionType::Raise) {
        // Robots bet in whole chip units like everyone else.
        const auto options = FTable->CurrentOptions();
        const Chips unit = FSetup.Config.FChipUnit;
        // The bet is floored to the chip unit and then clamped to the legal range: with unit 10, a
        // wish of 157 becomes 150, and a minimum of 200 lifts it to 200.
        d.FAmountTo = std::clamp(d.FAmountTo / unit * unit, options->FMinTo, options->FMaxTo);
    }
    // A move the engine rejects becomes a timeout, so the hand never waits on a robot.
    if (FTable->Act(actor, d.FType, d.FAmountTo) != EngineError::None)
        FTable->TimeOut(actor);
    return true;
}

void TableProcess::ScheduleNext()
{
    const int actor = FTable->ActorSeat();
    // A running turn clock belongs to FTurnSeat and is stopped once someone else is to act.
    if (actor != FTurnSeat)
        TurnTimer.stop();
    if (actor > 0) {
        const auto it = FSeats.find(actor);
        if (it != FSeats.end() && it->second.Robot) {
            // An already running robot timer is not restarted, so repeated pumps do not stretch
            // the think delay.
            if (!RobotTimer.isActive())
                RobotTimer.start(FHost.Timing.RobotThinkMs);
        } else if (actor != FTurnSeat || !TurnTimer.isActive()) {
            FTurnSeat = actor;
            // A new turn starts with no time-bank draw in progress.
            FBankClock.invalidate();
            TurnTimer.start(FSetup.Config.FTurnSeconds * 1000);
        }
        return;
    }
    // With nobody to act, the turn and robot timers are idle. A new hand is considered only when
    // none is in progress and none is already scheduled.
    FTurnSeat = 0;
    RobotTimer.stop();
    if (FTable->HandInProgress() || NextHandTimer.isActive())
        return;
    if (ReadyToDeal())
        NextHandTimer.start(FHost.Timing.NextHandMs);
}

bool TableProcess::ReadyToDeal() const
{
    // Hands go on whenever two players can play, robots included (they are topped up before
    // the deal), as long as somebody is at the table: a seated player (even sitting out or
    // out of chips) or a watcher. An empty table of robots rests.
    const bool someone =
        FSetup.Live || !FBroadcast.Empty() ||
        std::any_of(FSeats.begin(), FSeats.end(), [](const auto &o) { return !o.second.Robot; });
    if (!someone)
        return false;
    int ready = 0;
    for (const auto &[seat, o] : FSeats) {
        const SeatState &s = FTable->Seat(seat);
        // Robots count even with an empty stack, because TopUpRobots refills them before the deal;
        // humans need chips. For example, two robots and a busted human make 2 ready seats.
        if (s.FOccupied && !s.FSittingOut && !s.FLeaving && s.FConnected && (o.Robot || s.FStack > 0))
            ++ready;
    }
    return ready >= 2;
}

void TableProcess::StartNextHand()
{
    if (FTable->HandInProgress())
        return;
    // Robots are topped up before asking the engine, so their refilled stacks count.
    TopUpRobots();
    // If the engine refuses, Pump lets ScheduleNext look at the table again.
    if (!FTable->CanStartHand()) {
        Pump();
        return;
    }
    // Each record opens with a "procinit" snapshot as its viewer would have seen the table before
    // the deal.
    const GameMessages::FaceOf faces = [this](int seat) { return FaceOf(seat); };
    const auto snapshot = [&](int viewer) {
        pugi::xml_document doc;
        GameMessages::AppendSnapshot(doc, "procinit", *FTable, FSetup.Facts, viewer, faces);
        return TableBroadcast::NodeText(doc.first_child());
    };
    FSeatRecords.clear();
    for (const auto &[seat, o] : FSeats)
        if (!o.Robot)
            FSeatRecords[seat] = snapshot(seat);
    FRecord = {};
    // The id comes from the recorder and is given to the engine before the deal, so HandFinished
    // carries the id that Settle compares with FRecord.HandId.
    FRecord.HandId = FHost.Hands.NextHandId();
    FRecord.TableId = Id();
    FRecord.TableName = Name();
    FRecord.StartedMs = NowMs();
    FRecord.Content = snapshot(GameMessages::ViewerAll);
    FRecord.ObserverContent = snapshot(GameMessages::Observer);
    FTable->SetNextHandId(FRecord.HandId);
    FTable->StartHand();
    Pump();
}

void TableProcess::SeatRobots()
{
    const int seats = FSetup.Config.FSeatCount;
    // The robot count is capped at the seat count.
    const int count = std::min(FSetup.Robots, seats);
    const Chips unit = FSetup.Config.FChipUnit;
    // The stake is the midpoint of the buy-in range, floored to the chip unit: min 100, max 250
    // and unit 20 give 175, floored to 160.
    const std::int64_t stake = (FSetup.Facts.MinBuyIn + FSetup.Facts.MaxBuyIn) / 2 / unit * unit;
    for (int k = 0; k < count; ++k) {
        // Robots are spread over the table: 9 seats and 3 robots give seats 1, 4 and 7.
        const int seat = 1 + k * seats / std::max(count, 1);
        // Robot ids are -1, -2, … and never collide with user ids, which are positive.
        const std::int32_t id = -(k + 1);
        const std::string name = RobotNames[k % std::size(RobotNames)];
        // A robot whose stake is not positive or whose sit-down the engine rejects is skipped and
        // gets no occupant.
        if (stake <= 0 || FTable->SitDown(seat, id, name, stake) != EngineError::None)
            continue;
        Occupant o;
        o.UserId = id;
        o.Robot = true;
        o.Face.UserId = id;
        o.Face.City = "Robotville";
        o.RobotStake = stake;
        o.Style = k;
        FSeats[seat] = o;
        // Chips given to robots are counted in RobotChipsIn.
        FBank.RobotChipsAdded(stake);
    }
}

void TableProcess::RobotChat()
{
    // The robot that took the most chips in the hand may say a word.
    const auto best = std::max_element(FWonThisHand.begin(), FWonThisHand.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    const RobotStyle *style = nullptr;
    int seat = 0;
    std::int64_t pot = 0;
    if (best != FWonThisHand.end()) {
        const auto o = FSeats.find(best->first);
        if (o != FSeats.end() && o->second.Robot) {
            style = &RobotStyle::Nth(o->second.Style);
            seat = best->first;
        }
        for (const auto &[s, chips] : FWonThisHand)
            pot += chips;
    }
    // Cleared even when nobody watches, so wins never carry into the next hand.
    FWonThisHand.clear();
    if (FBroadcast.Empty())
        return;
    // The chatter is asked even when no robot won (null style); a line is sent only when the top
    // winner was a robot.
    const std::optional<std::string> line = FChatter.AfterHand(style, pot, FSetup.Config.FBigBlind);
    if (!line || seat == 0)
        return;
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("chat");
    e.append_attribute("userid").set_value(FSeats.at(seat).UserId);
    e.append_attribute("name").set_value(FTable->Seat(seat).FName.c_str());
    e.append_attribute("text").set_value(line->c_str());
    e.append_attribute("kind").set_value("player");
    FBroadcast.SendAllAfterBatch(TableBroadcast::NodeText(e));
}

void TableProcess::TopUpRobots()
{
    for (const auto &[seat, o] : FSeats) {
        const std::int64_t stack = FTable->Seat(seat).FStack;
        // A robot below the minimum buy-in is refilled to its stake: stake 300 and stack 40 add
        // 260. The bank counts the chips only if the engine accepted them.
        if (o.Robot && stack < FSetup.Facts.MinBuyIn &&
            FTable->AddChips(seat, o.RobotStake - stack) == EngineError::None)
            FBank.RobotChipsAdded(o.RobotStake - stack);
    }
}

void TableProcess::PushLobby()
{
    // Tables not listed in the directory, and tables without a directory, skip the lobby update
    // and the Changed hook.
    const LobbyTable *listed = FHost.Directory ? FHost.Directory->FindTable(Id()) : nullptr;
    if (!listed)
        return;
    LobbyTable table = *listed;
    table.Players.clear();
    // The player list is rebuilt from the seats. Robots are listed with user id 0.
    for (const auto &[seat, o] : FSeats)
        table.Players.push_back(
            {FTable->Seat(seat).FName, o.Face.City, FTable->Seat(seat).FStack, o.Robot ? 0 : o.UserId});
    // An average is rarely a whole number of chips: shown in the table's own unit (whole play
    // chips, cents of money), rounded to the nearest.
    const Chips unit = std::max<Chips>(FSetup.Config.FChipUnit, 1);
    // The average is rounded to the nearest unit: with unit 100, 1249 gives 1200 and 1250 gives
    // 1300. Taking the max with 1 avoids dividing by zero.
    table.AveragePot = (FStats.AveragePot() + unit / 2) / unit * unit;
    table.PlayersPerFlop = FStats.PlayersPerFlop();
    table.HandsPerHour = FStats.HandsPerHour();
    FHost.Directory->UpdateTable(table);
    if (FHost.SeatHooks && FHost.SeatHooks->Changed)
        FHost.SeatHooks->Changed(*this);
}

int TableProcess::FreeSeats() const
{
    int free = 0;
    for (int seat = 1; seat <= FTable->SeatCount(); ++seat)
        if (!FTable->Seat(seat).FOccupied)
            ++free;
    return free;
}

bool TableProcess::YieldRobotSeat()
{
    // Robots stand only between hands.
    if (FTable->HandInProgress())
        return false;
    // Takes the first robot by seat number that is not already leaving.
    for (const auto &[seat, o] : FSeats)
        if (o.Robot && !FTable->Seat(seat).FLeaving) {
            Log("a robot gives its seat " + std::to_string(seat) + " to the waiting list");
            try {
                FTable->StandUp(seat);
                // Pump delivers PlayerLeft, whose settlement erases this entry from FSeats, so the
                // loop returns right after instead of going on.
                Pump();
            } catch (const std::exception &e) {
                Crash(e.what());
            }
            return true;
        }
    return false;
}

// --- Timers ----------------------------------------------------------------------------------

bool TableProcess::StartTimeBank()
{
    // The bank is drawn on once per turn and only by a connected player; a running bank clock
    // means it has already started.
    if (FBankClock.isValid() || !FTable->Seat(FTurnSeat).FConnected)
        return false;
    const int seconds = FTable->StartTimeBank(FTurnSeat);
    if (seconds <= 0)
        return false;
    FBankClock.start();
    // The turn timer is reused for the bank period. ScheduleNext leaves it running because the
    // actor is unchanged.
    TurnTimer.start(seconds * 1000);
    return true;
}

void TableProcess::ChargeTimeBank(int seat, bool ranOut)
{
    if (!FBankClock.isValid())
        return;
    // all is the player's whole bank in milliseconds.
    const std::int64_t all = std::int64_t{FTable->Bank().Seconds(FTable->Seat(seat).FPlayerId)} * 1000;
    // When the bank ran out, at least the whole bank is charged, so it ends empty even if the
    // timer fired a little early; otherwise only the elapsed draw is charged.
    FTable->ChargeTimeBank(seat,
                           ranOut ? std::max<std::int64_t>(all, FBankClock.elapsed()) : FBankClock.elapsed());
    FBankClock.invalidate();
}

void TableProcess::TurnTimerTimer()
{
    try {
        // Applies only when the seat the clock was started for is still to act.
        if (FTurnSeat > 0 && FTable->ActorSeat() == FTurnSeat) {
            if (StartTimeBank()) {
                Pump();
                return;
            }
            ChargeTimeBank(FTurnSeat, true);
            Log("seat " + std::to_string(FTurnSeat) + " ran out of time");
            FTable->TimeOut(FTurnSeat);
        }
        // Clearing the turn seat makes ScheduleNext start a fresh clock for whoever acts next,
        // even the same seat in a later round.
        FTurnSeat = 0;
        FBankClock.invalidate();
        Pump();
    } catch (const std::exception &e) {
        Crash(e.what());
    }
}

void TableProcess::RobotTimerTimer()
{
    try {
        // RobotMove does nothing if the actor is no longer a robot. Pump still runs, so the next
        // timer gets scheduled.
        RobotMove();
        Pump();
    } catch (const std::exception &e) {
        Crash(e.what());
    }
}

void TableProcess::NextHandTimerTimer()
{
    try {
        StartNextHand();
    } catch (const std::exception &e) {
        Crash(e.what());
    }
}

void TableProcess::RebuyTimerTimer()
{
    try {
        const std::int64_t now = NowMs();
        std::vector<int> out;
        for (auto &[seat, o] : FSeats) {
            // Only expired human offers are handled; each is cleared so it fires once.
            if (o.Robot || o.RebuyUntilMs == 0 || o.RebuyUntilMs > now)
                continue;
            o.RebuyUntilMs = 0;
            const SeatState &s = FTable->Seat(seat);
            // A player who added chips, even ones still pending, keeps the seat.
            if (s.FStack + s.FPendingChips == 0)
                out.push_back(seat);
        }
        // Stand-ups happen after the loop; the resulting PlayerLeft settlement runs in the Pump
        // below.
        for (const int seat : out) {
            Log("seat " + std::to_string(seat) + " added no chips in time, standing up");
            FTable->StandUp(seat);
        }
        // Re-armed for any deadlines still ahead.
        StartRebuyTimer();
        Pump();
    } catch (const std::exception &e) {
        Crash(e.what());
    }
}

void TableProcess::AwayTimerTimer()
{
    try {
        std::vector<int> gone;
        for (auto &[seat, o] : FSeats) {
            // The counter measures consecutive minutes disconnected: any tick with the player
            // connected resets it, and robots never count.
            if (o.Robot || FTable->Seat(seat).FConnected) {
                o.MinutesAway = 0;
                continue;
            }
            // With AwayMinutes at 5, the fifth consecutive disconnected tick stands the player up.
            if (++o.MinutesAway >= AwayMinutes)
                gone.push_back(seat);
        }
        for (const int seat : gone) {
            Log("seat " + std::to_string(seat) + " away too long, standing up");
            FTable->StandUp(seat);
        }
        Pump();
    } catch (const std::exception &e) {
        Crash(e.what());
    }
}

// --- Failures and shutdown -------------------------------------------------------------------

void TableProcess::ReturnEveryone(const char *why)
{
    // All timers but AwayTimer stop.
    TurnTimer.stop();
    RobotTimer.stop();
    NextHandTimer.stop();
    RebuyTimer.stop();
    for (auto &[seat, o] : FSeats) {
        if (o.Robot)
            continue;
        const SeatState &s = FTable->Seat(seat);
        // A hand that cannot finish is called off: everyone gets back what they put in.
        const std::int64_t inPot = FTable->HandInProgress() && s.FInHand ? s.FCommitted : 0;
        FBank.PayBack(seat, s.FStack + s.FPendingChips + inPot, why);
    }
    SaveSeats();
}

void TableProcess::Crash(const std::string &why)
{
    // Humans are paid back first, while FSeats and the old engine still hold their stacks.
    Log("stopped by a failure: " + why);
    ReturnEveryone("paid out after a table failure");
    FBroadcast.SendCrash();
    // Admitted connections are forgotten, so each must pass the password check again.
    FAdmitted.clear();
    FSeats.clear();
    FRecord = {};
    FSeatRecords.clear();
    FPumping = false;
    FBank.Clear();
    // A fresh table with the same stakes; robots sit down again.
    FTable = std::make_unique<PokerTable>(FSetup.Config, std::make_unique<SecureRandom>());
    // Events of the new table and of the robots sitting down are discarded without a Pump, so they
    // are neither broadcast nor settled.
    FTable->TakeEvents();
    SeatRobots();
    FTable->TakeEvents();
    PushLobby();
}

} // namespace cr
