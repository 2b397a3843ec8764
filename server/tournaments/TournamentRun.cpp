/*
 * Plays a TournamentPlay in real time on Qt timers and sends each table's events to the
 * connections watching it. Begin arms a tournament-wide level timer and each table's next-hand
 * timer; StartHand starts a hand, and Pump drains the engine's events to watchers through Deliver
 * before ScheduleNext arms that table's turn or robot timer. When a hand ends, HandOver applies
 * AfterHand's busts, moves and broken tables, moves the views of moved players, and schedules the
 * next hands. FWatchers maps each table to connections and their user ids, and FClocks holds each
 * table's timers, created on first use. An exception in a handler halts every timer and is
 * reported through the Failed hook.
 */
#include "tournaments/TournamentRun.h"

#include "protocol/ConnectionHub.h"

#include <QDateTime>
#include <algorithm>
#include <map>
#include <sstream>

namespace cr {

namespace {

// Codes carried in the code attribute of the error element that SendError sends.
constexpr int BadAction = 7;
constexpr int NotSeated = 2;
constexpr int NotYourTurn = 3;
constexpr int BadAmount = 4;
constexpr int NotLoggedIn = 1;

// Serialises a node as UTF-8 without indentation or an XML declaration, so it can be embedded
// inside the gaaction wrapper.
std::string NodeText(const pugi::xml_node &node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// Maps the act element's type attribute to an engine action, and any other name is rejected as an
// unknown decision. The transparent comparator lets the attribute's C string be looked up without
// building a std::string.
const std::map<std::string, ActionType, std::less<>> &ActionTypes()
{
    static const std::map<std::string, ActionType, std::less<>> types = {
        {"fold", ActionType::Fold}, {"check", ActionType::Check}, {"call", ActionType::Call},
        {"bet", ActionType::Bet},   {"raise", ActionType::Raise}, {"bringin", ActionType::BringIn},
    };
    return types;
}

} // namespace

// FBrain is built on *FRobotRandom, so the robot random source has to be initialised before FBrain
// is.
TournamentRun::TournamentRun(std::int32_t tournamentId, std::string name, ConnectionHub &hub,
                             const TournamentTiming &timing, std::unique_ptr<TournamentPlay> play,
                             std::unique_ptr<RandomSource> robots, Hooks hooks)
    : FTournamentId(tournamentId), FName(std::move(name)), FHub(hub), FTiming(timing), FPlay(std::move(play)),
      FRobotRandom(std::move(robots)), FBrain(*FRobotRandom, 60), FHooks(std::move(hooks))
{
    // Both timers are single-shot: AdvanceLevel rearms the level timer for each new level, and the
    // break timer runs once per break.
    LevelTimer.setSingleShot(true);
    BreakTimer.setSingleShot(true);
    connect(&LevelTimer, &QTimer::timeout, this, &TournamentRun::LevelTimerTimer);
    connect(&BreakTimer, &QTimer::timeout, this, &TournamentRun::BreakTimerTimer);
}

TournamentRun::~TournamentRun() = default;

// Returns 0 for any id that does not name an existing table, including broken tables. A
// single-table tournament accepts only FSingleTableId, for table 1. Otherwise the id is split as
// tournament times 1000 plus table, so with tournament 42 the id 42003 gives 42 and table 3.
int TournamentRun::TableOf(std::int32_t processId) const
{
    if (FSingleTableId > 0)
        return processId == FSingleTableId && FPlay->HasTable(1) ? 1 : 0;
    if (processId / 1000 != FTournamentId)
        return 0;
    const int table = processId % 1000;
    return FPlay->HasTable(table) ? table : 0;
}

TournamentRun::TableClock &TournamentRun::Clock(int table)
{
    // operator[] creates the clock entry on first use, and the three single-shot timers are made
    // and connected once. Each lambda captures the table number, not a reference to the map entry.
    TableClock &c = FClocks[table];
    if (!c.Turn) {
        c.Turn = std::make_unique<QTimer>();
        c.Robot = std::make_unique<QTimer>();
        c.NextHand = std::make_unique<QTimer>();
        for (QTimer *t : {c.Turn.get(), c.Robot.get(), c.NextHand.get()})
            t->setSingleShot(true);
        connect(c.Turn.get(), &QTimer::timeout, this, [this, table] { TurnTimerTimer(table); });
        connect(c.Robot.get(), &QTimer::timeout, this, [this, table] { RobotTimerTimer(table); });
        connect(c.NextHand.get(), &QTimer::timeout, this, [this, table] { NextHandTimerTimer(table); });
    }
    return c;
}

void TournamentRun::Begin()
{
    const BlindLevel &first = FPlay->Config().Blinds.Level(0);
    // The first level is counted from the end of the start delay, so the level timer and
    // FLevelEndsMs both include StartDelayMs.
    FLevelEndsMs = QDateTime::currentMSecsSinceEpoch() + FTiming.StartDelayMs + first.Seconds * 1000LL;
    LevelTimer.start(FTiming.StartDelayMs + first.Seconds * 1000);
    for (const int table : FPlay->Tables()) {
        // The seating events are dropped rather than delivered, because each snapshot a watcher
        // receives already shows the seats.
        FPlay->Engine(table).TakeEvents(); // the seating is in every snapshot
        Clock(table).NextHand->start(FTiming.StartDelayMs);
    }
}

void TournamentRun::Halt()
{
    // FHalted makes ScheduleNext, HurryAbsentTurn, StartHand and the level and break handlers
    // return. Tables whose clocks were never created have no timers to stop.
    FHalted = true;
    LevelTimer.stop();
    BreakTimer.stop();
    for (auto &[n, c] : FClocks)
        if (c.Turn) {
            c.Turn->stop();
            c.Robot->stop();
            c.NextHand->stop();
        }
}

void TournamentRun::Fail(const std::string &why)
{
    Halt();
    if (FHooks.Failed)
        FHooks.Failed(why);
}

// --- Watching and sending -------------------------------------------------------------------

TableFacts TournamentRun::Facts(int table) const
{
    TableFacts f;
    f.ProcessId = ProcessId(table);
    // A single-table tournament uses the tournament name alone, and other tables get " - Table n"
    // appended.
    f.Name = FSingleTableId > 0 ? FName : FName + " - Table " + std::to_string(table);
    f.Currency = 1; // tournament chips: plain numbers
    f.Tournament = true;
    return f;
}

SeatFace TournamentRun::FaceOf(int table, int seat)
{
    SeatFace face;
    if (const TournamentEntrant *e = FPlay->At(table, seat)) {
        face.UserId = static_cast<std::int32_t>(e->Id);
        face.City = e->City;
    }
    return face;
}

int TournamentRun::ViewerSeat(int table, std::int32_t userId)
{
    // Guests, unknown users and players seated at another table all view this table as observers.
    const TournamentEntrant *e = userId > 0 ? FPlay->Find(userId) : nullptr;
    return e && e->Table == table ? e->Seat : GameMessages::Observer;
}

void TournamentRun::SendTo(std::uint64_t connectionId, std::int32_t processId, const std::string &body)
{
    FHub.SendTo(connectionId, "<object name=\"process\"><gaaction processid=\"" + std::to_string(processId) +
                                  "\">" + body + "</gaaction></object>");
}

void TournamentRun::SendSnapshot(std::uint64_t connectionId, int table, const char *name)
{
    // A connection that is not watching the table gets the observer view of the snapshot.
    const auto w = FWatchers[table].find(connectionId);
    const int viewer = w == FWatchers[table].end() ? GameMessages::Observer : ViewerSeat(table, w->second);
    pugi::xml_document doc;
    GameMessages::AppendSnapshot(doc, name, FPlay->Engine(table), Facts(table), viewer,
                                 [this, table](int seat) { return FaceOf(table, seat); });
    SendTo(connectionId, ProcessId(table), NodeText(doc.first_child()));
}

void TournamentRun::SendError(std::uint64_t connectionId, std::int32_t processId, int code,
                              const std::string &text)
{
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("error");
    e.append_attribute("code").set_value(code);
    e.append_attribute("text").set_value(text.c_str());
    SendTo(connectionId, processId, NodeText(e));
}

void TournamentRun::Broadcast(int table, const std::string &body)
{
    for (const auto &[conn, user] : FWatchers[table])
        SendTo(conn, ProcessId(table), body);
}

void TournamentRun::Watch(std::uint64_t connectionId, std::int32_t userId, int table)
{
    // When a logged-in user starts watching the table where they are seated, the same connection
    // is removed from any other table it watched as that user. A table number that no longer
    // exists is not added.
    for (auto &[n, watchers] : FWatchers)
        if (n != table && watchers.count(connectionId) && watchers[connectionId] == userId && userId > 0) {
            const TournamentEntrant *e = FPlay->Find(userId);
            if (e && e->Table == table)
                watchers.erase(connectionId); // the player's view follows the player
        }
    if (FPlay->HasTable(table))
        FWatchers[table][connectionId] = userId;
}

void TournamentRun::Adopt(const std::map<std::uint64_t, std::int32_t> &watchers)
{
    for (const auto &[conn, user] : watchers) {
        const TournamentEntrant *e = user > 0 ? FPlay->Find(user) : nullptr;
        // Connections of unseated users and guests go to the first table, so Tables() must not be
        // empty here.
        const int table = e && e->Table > 0 ? e->Table : FPlay->Tables().front();
        FWatchers[table][conn] = user;
        SendSnapshot(conn, table, "procinit");
    }
}

void TournamentRun::ConnectionGone(std::uint64_t connectionId)
{
    for (auto &[n, watchers] : FWatchers)
        watchers.erase(connectionId);
    // A closed connection may leave a seated player unwatched, so every table's turn is rechecked
    // and an absent actor's clock is shortened.
    for (const int table : FPlay->Tables())
        HurryAbsentTurn(table);
}

void TournamentRun::HurryAbsentTurn(int table)
{
    // A player who is to act and no longer watches is not waited for the whole turn.
    const auto it = FClocks.find(table);
    // Only an already running turn timer is restarted, and it restarts from now with AwayTurnMs.
    // Robots and players still watching on any connection keep their time.
    if (FHalted || it == FClocks.end() || it->second.TurnSeat == 0 || !it->second.Turn->isActive())
        return;
    const TournamentEntrant *e = FPlay->At(table, it->second.TurnSeat);
    if (e && !e->Robot && !Connected(static_cast<std::int32_t>(e->Id)))
        it->second.Turn->start(FTiming.AwayTurnMs);
}

// Returns true if any connection, at any table, watches as this user. The lookup is a linear scan
// of all watchers.
bool TournamentRun::Connected(std::int32_t userId) const
{
    for (const auto &[n, watchers] : FWatchers)
        for (const auto &[conn, user] : watchers)
            if (user == userId)
                return true;
    return false;
}

void TournamentRun::SendToUserTable(std::int32_t userId, std::int32_t processId, const std::string &element)
{
    // Sends to every hub connection of the user, whether or not that connection watches this
    // table.
    for (const std::uint64_t conn : FHub.ConnectionsOfUser(userId))
        SendTo(conn, processId, element);
}

// --- Game actions ---------------------------------------------------------------------------

void TournamentRun::HandleAction(std::uint64_t connectionId, std::int32_t userId, std::int32_t processId,
                                 pugi::xml_node action)
{
    const int table = TableOf(processId);
    if (table == 0) {
        // Actions for closed or unknown tables are answered with procclose and nothing else.
        SendTo(connectionId, processId, "<procclose reason=\"This table is closed.\"/>");
        return;
    }
    const std::string name = action.name();
    try {
        if (name == "gacheckenter") {
            // Entry is always granted with result 0, after which the connection watches the table
            // and receives a procinit snapshot.
            SendTo(connectionId, processId, "<gacheckenter result=\"0\" password=\"0\"/>");
            Watch(connectionId, userId, table);
            SendSnapshot(connectionId, table, "procinit");
        } else if (name == "procinit" || name == "procstate") {
            Watch(connectionId, userId, table);
            SendSnapshot(connectionId, table, name.c_str());
        } else if (name == "procleave") {
            // Leaving may leave a seated actor unwatched, so the turn is hurried.
            FWatchers[table].erase(connectionId);
            HurryAbsentTurn(table);
        } else if (name == "act") {
            // The checks run in order: logged in, seated at this table, known decision, the
            // player's turn, a valid amount, then the engine's own rules.
            if (userId <= 0)
                return SendError(connectionId, processId, NotLoggedIn, "Please log in first.");
            const TournamentEntrant *e = FPlay->Find(userId);
            if (!e || e->Table != table)
                return SendError(connectionId, processId, NotSeated, "You are not seated at this table.");
            const auto type = ActionTypes().find(action.attribute("type").value());
            if (type == ActionTypes().end())
                return SendError(connectionId, processId, BadAction, "Unknown decision.");
            PokerTable &engine = FPlay->Engine(table);
            if (engine.ActorSeat() != e->Seat)
                return SendError(connectionId, processId, NotYourTurn, "It is not your turn.");
            Chips amountTo = 0;
            if (type->second == ActionType::Bet || type->second == ActionType::Raise) {
                // The amount is given in whole chips and must be a positive whole number, with -1
                // used when the attribute is missing. "250" becomes 250 × Unit engine units, and
                // "12.5" is rejected. Actions other than bet and raise pass 0.
                const double chips = action.attribute("amount").as_double(-1);
                const Chips unit = FPlay->Config().Unit;
                amountTo = static_cast<Chips>(chips) * unit;
                if (chips <= 0 || static_cast<double>(static_cast<Chips>(chips)) != chips)
                    return SendError(connectionId, processId, BadAmount, "That amount is not valid.");
            }
            if (const EngineError error = engine.Act(e->Seat, type->second, amountTo);
                error != EngineError::None)
                return SendError(connectionId, processId, BadAction, DecisionErrorText(error, type->second));
            // If the player was drawing on the time bank, the elapsed milliseconds are charged.
            // The turn state is then cleared before Pump, so ScheduleNext arms a fresh turn timer
            // for the next actor.
            if (Clock(table).Bank.isValid())
                engine.ChargeTimeBank(e->Seat, Clock(table).Bank.elapsed());
            Clock(table).Bank.invalidate();
            Clock(table).Turn->stop();
            Clock(table).TurnSeat = 0;
            Pump(table);
        } else if (name == "chat") {
            const std::string text = action.attribute("text").value();
            // Chat needs a logged-in user and 1 to 200 bytes of text. It goes to every watcher of
            // the table, observers included, and the sender does not need to be seated there.
            if (userId <= 0 || text.empty() || text.size() > 200)
                return SendError(connectionId, processId, BadAction, "That chat line cannot be sent.");
            pugi::xml_document doc;
            pugi::xml_node c = doc.append_child("chat");
            c.append_attribute("userid").set_value(userId);
            const TournamentEntrant *e = FPlay->Find(userId);
            c.append_attribute("name").set_value(e ? e->Name.c_str() : "");
            c.append_attribute("text").set_value(text.c_str());
            c.append_attribute("kind").set_value("player");
            Broadcast(table, NodeText(c));
        } else {
            // Every other action, such as asking for a seat, is refused, because seats are
            // assigned by the tournament.
            SendError(connectionId, processId, BadAction,
                      "Seats at a tournament table are given by the tournament.");
        }
    } catch (const std::exception &e) {
        // Any exception from the engine or from sending halts the whole tournament.
        Fail(e.what());
    }
}

bool TournamentRun::AddChips(std::int64_t id, Chips chips)
{
    const TournamentEntrant *e = FPlay->Find(id);
    // The table is read before chips are added. Pump then delivers any events and reschedules; for
    // an unseated entrant the table is 0, and Pump returns unless a table with that number exists.
    const int table = e ? e->Table : 0;
    if (!FPlay->AddChips(id, chips))
        return false;
    Pump(table);
    return true;
}

// --- Playing --------------------------------------------------------------------------------

void TournamentRun::Pump(int table)
{
    // FPumping blocks re-entry for the same table, so a nested call returns and leaves the work to
    // the outer loop.
    if (FPumping[table] || !FPlay->HasTable(table))
        return;
    FPumping[table] = true;
    try {
        // Events are drained and delivered until none remain. Robots act inline only when
        // RobotThinkMs is 0; otherwise they wait for the robot timer that ScheduleNext arms.
        for (;;) {
            std::vector<TableEvent> events = FPlay->Engine(table).TakeEvents();
            if (!events.empty()) {
                Deliver(table, events);
                continue;
            }
            if (FTiming.RobotThinkMs == 0 && FPlay->RobotAct(table, FBrain))
                continue;
            break;
        }
    } catch (...) {
        // The flag is cleared before rethrowing so the table does not stay blocked after a
        // failure.
        FPumping[table] = false;
        throw;
    }
    FPumping[table] = false;
    ScheduleNext(table);
}

void TournamentRun::Deliver(int table, const std::vector<TableEvent> &events)
{
    // Watchers are grouped by viewing seat, so each distinct view of the events is rendered once,
    // however many connections share it. If nobody watches, the events are dropped, since they
    // were already taken from the engine.
    const GameMessages::FaceOf faces = [this, table](int seat) { return FaceOf(table, seat); };
    std::map<std::uint64_t, int> viewerOf;
    std::map<int, std::string> bodies;
    for (const auto &[conn, user] : FWatchers[table]) {
        viewerOf[conn] = ViewerSeat(table, user);
        bodies[viewerOf[conn]];
    }
    if (bodies.empty())
        return;
    for (const TableEvent &event : events)
        for (auto &[viewer, body] : bodies) {
            pugi::xml_document doc;
            GameMessages::AppendEvent(doc, event, viewer, faces);
            for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
                body += NodeText(n);
        }
    // A connection whose view rendered nothing is sent nothing.
    for (const auto &[conn, viewer] : viewerOf)
        if (!bodies[viewer].empty())
            SendTo(conn, ProcessId(table), bodies[viewer]);
}

void TournamentRun::ScheduleNext(int table)
{
    if (FHalted || !FPlay->HasTable(table))
        return;
    TableClock &c = Clock(table);
    PokerTable &engine = FPlay->Engine(table);
    const int actor = engine.ActorSeat();
    // A human actor's turn timer is started only when the actor changes or the timer is idle, so
    // repeated pumps during one turn do not reset the clock. The turn lasts the table's full turn
    // seconds if the player is connected, otherwise AwayTurnMs. A robot actor gets the robot timer
    // instead.
    if (actor != c.TurnSeat)
        c.Turn->stop();
    if (actor > 0) {
        const TournamentEntrant *e = FPlay->At(table, actor);
        if (e && e->Robot) {
            if (!c.Robot->isActive())
                c.Robot->start(FTiming.RobotThinkMs);
        } else if (actor != c.TurnSeat || !c.Turn->isActive()) {
            c.TurnSeat = actor;
            c.Bank.invalidate();
            const bool here = e && Connected(static_cast<std::int32_t>(e->Id));
            c.Turn->start(here ? engine.Config().FTurnSeconds * 1000 : FTiming.AwayTurnMs);
        }
        return;
    }
    c.TurnSeat = 0;
    c.Robot->stop();
    if (engine.HandInProgress())
        return;
    // HandRunning is cleared before HandOver, so the end of a hand is handled once even if
    // ScheduleNext runs again from inside HandOver's pumps.
    if (c.HandRunning) {
        c.HandRunning = false;
        HandOver(table);
    }
}

void TournamentRun::HandOver(int table)
{
    // Busted humans are notified on all their connections before the HandDone hook runs and before
    // any move messages.
    const TournamentPlay::Outcome out = FPlay->AfterHand(table, FHooks.Rebuy);
    // The players' notices and money first, then the moves' messages.
    for (const TournamentPlay::Bust &b : out.Busts) {
        const TournamentEntrant *e = FPlay->Find(b.Id);
        if (e && !e->Robot)
            SendToUserTable(static_cast<std::int32_t>(b.Id), ProcessId(table),
                            "<finish place=\"" + std::to_string(b.Place) + "\" prize=\"" +
                                GameMessages::Amount(b.Prize) + "\"/>");
    }
    if (FHooks.HandDone)
        FHooks.HandDone(table, out);
    // When the tournament is finished, the last events are delivered first and then every timer is
    // halted.
    if (out.Finished) {
        Pump(table);
        Halt();
        return;
    }
    // This table and both ends of every move are pumped, so seating changes reach their watchers.
    // Broken tables no longer exist, so Pump returns for them, and their timers are stopped first.
    std::vector<int> touched{table};
    for (const TableBalancer::Move &m : out.Moves) {
        touched.push_back(m.From);
        touched.push_back(m.To);
    }
    for (const int broken : out.Broken) {
        if (auto it = FClocks.find(broken); it != FClocks.end()) {
            it->second.Turn->stop();
            it->second.Robot->stop();
            it->second.NextHand->stop();
        }
    }
    for (const int t : touched)
        Pump(t);
    // A moved player's views follow the player to the new table with its snapshot.
    for (const TableBalancer::Move &m : out.Moves) {
        std::vector<std::uint64_t> following;
        for (const auto &[conn, user] : FWatchers[m.From])
            if (user == m.Player)
                following.push_back(conn);
        // Views move before broken tables are closed, so a moved player's connections get the new
        // table's snapshot and not a procclose.
        for (const std::uint64_t conn : following) {
            FWatchers[m.From].erase(conn);
            FWatchers[m.To][conn] = static_cast<std::int32_t>(m.Player);
            SendSnapshot(conn, m.To, "procinit");
        }
    }
    for (const int broken : out.Broken) {
        for (const auto &[conn, user] : FWatchers[broken])
            SendTo(conn, ProcessId(broken), "<procclose reason=\"This table was closed.\"/>");
        FWatchers.erase(broken);
    }
    // Every touched table that still exists and is between hands gets a next-hand timer, unless
    // one is already pending.
    for (const int t : touched)
        if (FPlay->HasTable(t) && !FPlay->Engine(t).HandInProgress() && !Clock(t).NextHand->isActive())
            Clock(t).NextHand->start(FTiming.NextHandMs);
}

void TournamentRun::StartHand(int table)
{
    // No hand starts while halted, on a break, or while a hand is already running.
    if (FHalted || FOnBreak || !FPlay->HasTable(table) || FPlay->Engine(table).HandInProgress())
        return;
    if (!FPlay->StartHand(table))
        return; // too few players: balancing brings more at another table's hand end
    // HandRunning lets ScheduleNext call HandOver once this hand ends.
    Clock(table).HandRunning = true;
    Pump(table);
}

// --- Timers ---------------------------------------------------------------------------------

void TournamentRun::TurnTimerTimer(int table)
{
    try {
        if (!FPlay->HasTable(table))
            return;
        TableClock &c = Clock(table);
        PokerTable &engine = FPlay->Engine(table);
        // The timer acts only if the seat it was armed for is still to act. A connected player
        // with no bank running first gets the time bank: the turn timer is rearmed for the bank's
        // seconds and a stopwatch starts. An absent player goes straight to timing out.
        if (c.TurnSeat > 0 && engine.ActorSeat() == c.TurnSeat) {
            // A player at the table draws on the tournament's time bank before being acted for.
            const TournamentEntrant *e = FPlay->At(table, c.TurnSeat);
            const bool here = e && Connected(static_cast<std::int32_t>(e->Id));
            if (here && !c.Bank.isValid()) {
                if (const int seconds = engine.StartTimeBank(c.TurnSeat); seconds > 0) {
                    c.Bank.start();
                    c.Turn->start(seconds * 1000);
                    Pump(table);
                    return;
                }
            }
            // When the bank runs out, at least the whole bank is charged. With 30 seconds left and
            // 29,800 ms measured, 30,000 ms are charged, before the engine acts for the player.
            if (c.Bank.isValid()) // the whole bank is gone
                engine.ChargeTimeBank(
                    c.TurnSeat,
                    std::max<std::int64_t>(
                        c.Bank.elapsed(),
                        std::int64_t{engine.Bank().Seconds(engine.Seat(c.TurnSeat).FPlayerId)} * 1000));
            engine.TimeOut(c.TurnSeat);
        }
        c.Bank.invalidate();
        c.TurnSeat = 0;
        Pump(table);
    } catch (const std::exception &e) {
        Fail(e.what());
    }
}

void TournamentRun::RobotTimerTimer(int table)
{
    try {
        if (!FPlay->HasTable(table))
            return;
        // The robot acts after its thinking delay, and Pump then delivers its events and schedules
        // the next actor.
        FPlay->RobotAct(table, FBrain);
        Pump(table);
    } catch (const std::exception &e) {
        Fail(e.what());
    }
}

void TournamentRun::NextHandTimerTimer(int table)
{
    try {
        StartHand(table);
    } catch (const std::exception &e) {
        Fail(e.what());
    }
}

void TournamentRun::LevelTimerTimer()
{
    if (FHalted)
        return;
    const int level = FPlay->Level();
    const TournamentPlay::Settings &s = FPlay->Config();
    // If a break follows this level and its length is positive, the break starts instead of the
    // next level, and FLevelEndsMs then marks the end of the break. During the break StartHand
    // refuses new hands, while hands already running finish.
    if (s.Blinds.BreakAfter(level) && !FOnBreak && s.Blinds.BreakSeconds > 0) {
        FOnBreak = true;
        if (FHooks.BreakChanged)
            FHooks.BreakChanged(true);
        BreakTimer.start(s.Blinds.BreakSeconds * 1000);
        FLevelEndsMs = QDateTime::currentMSecsSinceEpoch() + s.Blinds.BreakSeconds * 1000LL;
        return;
    }
    AdvanceLevel();
}

void TournamentRun::AdvanceLevel()
{
    const int level = FPlay->Level();
    const TournamentPlay::Settings &s = FPlay->Config();
    FPlay->SetLevel(level + 1);
    const BlindLevel &next = s.Blinds.Level(level + 1);
    const Chips u = s.Unit;
    // Blinds and ante are sent in engine units, multiplied by Unit. n is level + 2 because levels
    // count from zero and the message names the new level counting from one, so going from level 0
    // to level 1 sends n="2".
    const std::string text = "<level n=\"" + std::to_string(level + 2) + "\" sb=\"" +
                             GameMessages::Amount(next.SmallBlind * u) + "\" bb=\"" +
                             GameMessages::Amount(next.BigBlind * u) + "\" ante=\"" +
                             GameMessages::Amount(next.Ante * u) + "\"/>";
    for (const int table : FPlay->Tables())
        Broadcast(table, text);
    if (FHooks.LevelChanged)
        FHooks.LevelChanged(level + 1);
    FLevelEndsMs = QDateTime::currentMSecsSinceEpoch() + next.Seconds * 1000LL;
    LevelTimer.start(next.Seconds * 1000);
}

void TournamentRun::BreakTimerTimer()
{
    if (FHalted)
        return;
    FOnBreak = false;
    if (FHooks.BreakChanged)
        FHooks.BreakChanged(false);
    AdvanceLevel();
    // Next-hand timers that fired during the break did nothing, so every idle table gets a new one
    // here.
    for (const int table : FPlay->Tables())
        if (!FPlay->Engine(table).HandInProgress())
            Clock(table).NextHand->start(FTiming.NextHandMs);
}

} // namespace cr
