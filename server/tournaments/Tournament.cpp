/*
 * Runs one tournament from its listing to its end. Registration, rebuys and prizes move money
 * through the Ledger, and the entry and run totals in FRun are stored in the same database
 * transaction. Two single-shot timers either start play at the listed time or fill the field with
 * robots. Start builds a TournamentPlay and hands it to a TournamentRun, whose hooks call back
 * into HandDone, AutoRebuyBust and the break handling. Finish or Cancel closes the tournament and
 * reports through the host's Finished callback. PushLobby copies the current state into the lobby
 * row after each change.
 */
#include "tournaments/Tournament.h"

#include "accounts/AccountsModule.h"
#include "accounts/PasswordHasher.h"
#include "cashier/Ledger.h"
#include "cashier/Money.h"
#include "lobby/TableDirectory.h"
#include "protocol/BadRequest.h"
#include "protocol/ConnectionHub.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerServices.h"
#include "store/Database.h"
#include "tournaments/PrizeRules.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace cr {

namespace {

// AddRobot cycles through these names and adds a number suffix once the list is used up.
constexpr const char *RobotNames[] = {"Ada_bot",   "Basil_bot", "Clara_bot", "Dexter_bot", "Edna_bot",
                                      "Felix_bot", "Greta_bot", "Hugo_bot",  "Iris_bot"};

// The stored hash must be "iterations:salt:digest", with the salt and digest in hex. Any other
// number of parts, or an iteration count that is not positive (toInt gives 0 for bad text), fails
// without calling Verify.
bool PasswordMatches(const std::string &hash, const std::string &password)
{
    const QStringList parts = QString::fromStdString(hash).split(QLatin1Char(':'));
    if (parts.size() != 3)
        return false;
    PasswordHasher::Hash stored;
    stored.Iterations = parts[0].toInt();
    stored.Salt = QByteArray::fromHex(parts[1].toLatin1());
    stored.Digest = QByteArray::fromHex(parts[2].toLatin1());
    return stored.Iterations > 0 && PasswordHasher::Verify(password, stored);
}

// The lobby shows these words, so OnBreak and Cancelled appear as "Break started" and "Closed". A
// value outside the switch gives empty text.
const char *StateText(Tournament::State s)
{
    switch (s) {
    case Tournament::Announced:
        return "Announced";
    case Tournament::Registering:
        return "Registering";
    case Tournament::Running:
        return "Running";
    case Tournament::OnBreak:
        return "Break started";
    case Tournament::Completed:
        return "Completed";
    case Tournament::Cancelled:
        return "Closed";
    }
    return "";
}

} // namespace

Tournament::Tournament(TournamentHost host, TournamentDefinition definition)
    : FHost(std::move(host)), FDef(std::move(definition))
{
    // Any listing state other than "Announced" opens registration at once.
    FState = FDef.Listing.State == "Announced" ? Announced : Registering;
    FRun.Id = Id();
    FRun.Name = Name();
    FRun.Currency = FDef.Listing.Currency;
    FRun.State = FState;
    RobotFillTimer.setSingleShot(true);
    StartTimer.setSingleShot(true);
    connect(&RobotFillTimer, &QTimer::timeout, this, &Tournament::RobotFillTimerTimer);
    connect(&StartTimer, &QTimer::timeout, this, &Tournament::StartTimerTimer);
    if (Mini()) {
        const TournamentPlay::Settings settings = PlaySettings();
        // The single table is built from the level-0 blinds, with a random source seeded by the
        // tournament id.
        FMiniTable =
            std::make_unique<PokerTable>(TournamentPlay::ConfigFor(settings, settings.Blinds.Level(0)),
                                         FHost.Random(static_cast<std::uint64_t>(Id())));
    }
    if (FDef.Listing.StartMs > 0) {
        const std::int64_t wait = FDef.Listing.StartMs - QDateTime::currentMSecsSinceEpoch();
        // QTimer takes an int, so the wait is clamped. A start time already past fires at once. A
        // wait longer than INT_MAX ms fires early, and StartTimerTimer then re-arms it.
        StartTimer.start(
            static_cast<int>(std::clamp<std::int64_t>(wait, 0, std::numeric_limits<int>::max())));
    }
    PushLobby();
}

Tournament::~Tournament() = default;

void Tournament::Log(const std::string &line) const
{
    FHost.Services.Log.Write("tournament " + std::to_string(Id()) + ": " + line);
}

std::string Tournament::MoneyText(std::int64_t amount) const
{
    return Money::Display(FDef.Listing.Currency, amount);
}

const Tournament::Entrant *Tournament::FindEntrant(std::int64_t id) const
{
    const auto it =
        std::find_if(FEntrants.begin(), FEntrants.end(), [id](const Entrant &e) { return e.Id == id; });
    // This is a linear search by id; the returned pointer points into FEntrants.
    return it == FEntrants.end() ? nullptr : &*it;
}

Tournament::Entrant *Tournament::FindEntrant(std::int64_t id)
{
    const auto it =
        std::find_if(FEntrants.begin(), FEntrants.end(), [id](const Entrant &e) { return e.Id == id; });
    return it == FEntrants.end() ? nullptr : &*it;
}

bool Tournament::IsRegistered(std::int32_t userId) const
{
    // Id 0 never counts as registered. Robots use negative ids, so they do not collide with
    // positive user ids.
    return userId != 0 && FindEntrant(userId) != nullptr;
}

void Tournament::SaveRun()
{
    // FRun.State is refreshed from FState before each save, so the stored row always carries the
    // live state.
    FRun.State = FState;
    TournamentStore::SaveRun(FHost.Services.Db, FRun);
}

void Tournament::PushLobby()
{
    // For a single-table tournament the table row is rewritten. Players who have already placed
    // are left out, and the others show their current stack, or the starting chips before play,
    // multiplied by Money::Unit. Without a directory or a row, nothing is updated.
    if (Mini()) {
        const LobbyTable *table = FHost.Directory ? FHost.Directory->FindTable(Id()) : nullptr;
        if (!table)
            return;
        LobbyTable row = *table;
        row.State = StateText(FState);
        row.Players.clear();
        const bool playing = FPlayRun && (FState == Running || FState == OnBreak);
        for (const Entrant &e : FEntrants) {
            const TournamentEntrant *pe = playing ? FPlayRun->Play().Find(e.Id) : nullptr;
            if (pe && pe->Place != 0)
                continue;
            row.Players.push_back({e.Name, e.City, (pe ? pe->Stack : FDef.StartingChips) * Money::Unit});
        }
        FHost.Directory->UpdateTable(row);
        return;
    }
    const LobbyTournament *listed = FHost.Directory ? FHost.Directory->FindTournament(Id()) : nullptr;
    if (!listed)
        return;
    LobbyTournament row = *listed;
    row.State = StateText(FState);
    // During play the lobby count is the players still in; otherwise it is the number registered.
    row.Entrants = FPlayRun && (FState == Running || FState == OnBreak) ? FPlayRun->Play().PlayersLeft()
                                                                        : EntrantCount();
    FHost.Directory->UpdateTournament(row);
}

void Tournament::Event(std::int32_t userId, const std::string &action, const std::string &msg,
                       const std::vector<std::pair<std::string, std::string>> &extra) const
{
    // Robots (negative ids) and id 0 are never sent events.
    if (userId <= 0)
        return;
    ReplyBuilder r("tournament");
    auto e = r.Command("totournamentevent");
    e.Attr("action", action).Attr("tournamentid", Id()).Attr("tournamentname", Name()).Attr("msg", msg);
    for (const auto &[name, value] : extra)
        e.Attr(name.c_str(), value);
    FHost.Services.Hub.SendToUser(userId, r.Text());
}

// --- Registration -----------------------------------------------------------------------------

void Tournament::Register(std::int32_t userId, const std::string &name, const std::string &city,
                          const std::string &password)
{
    // The order of checks decides which error the caller sees: an existing registration is
    // reported before a closed, full or password-protected tournament.
    if (IsRegistered(userId))
        throw BadRequest(AlreadyRegistered, "already registered");
    if (FState != Registering)
        throw BadRequest(NotAllowed, "registration is not open");
    if (FDef.Listing.MaxEntrants > 0 && EntrantCount() >= FDef.Listing.MaxEntrants)
        throw BadRequest(NotAllowed, "the tournament is full");
    if (FDef.TypeId == TournamentDefinition::Private && !PasswordMatches(FDef.PasswordHash, password))
        throw BadRequest(WrongPassword, "wrong tournament password");
    // Buy-in and fee are debited as one ledger entry, but only the buy-in goes into the prize
    // pool; the fee is kept in FRun.Fees.
    const std::int64_t price = FDef.Listing.BuyIn + FDef.Listing.Fee;
    Database &db = FHost.Services.Db;
    db.Transaction([&] {
        if (price > 0) {
            try {
                Ledger(db).Debit(userId, FDef.Listing.Currency, price, "Tournament buy-in",
                                 Name() + ": buy-in " + Money::Format(FDef.Listing.BuyIn) + " + fee " +
                                     Money::Format(FDef.Listing.Fee),
                                 "Tournament #" + std::to_string(Id()));
            } catch (const BadRequest &) {
                // Any ledger refusal is reported as NoMoney and rolls the whole transaction back,
                // so the entrant is neither stored nor added.
                throw BadRequest(NoMoney, "not enough money for the buy-in");
            }
        }
        Entrant e;
        e.Id = userId;
        e.Name = name;
        e.City = city;
        e.Paid = {Id(), userId, name, FDef.Listing.BuyIn, FDef.Listing.Fee, 0, 0, 0, 0};
        FRun.Pool += FDef.Listing.BuyIn;
        FRun.Fees += FDef.Listing.Fee;
        SaveRun();
        TournamentStore::SaveEntry(db, e.Paid);
        FEntrants.push_back(std::move(e));
    });
    Log("user " + std::to_string(userId) + " registered");
    PushLobby();
    // A field that becomes full with no start time set starts through a zero-delay timer, so Start
    // runs after this call has returned. Otherwise the first registration arms the robot fill;
    // later registrations leave a running fill timer alone.
    if (FDef.Listing.MaxEntrants > 0 && EntrantCount() >= FDef.Listing.MaxEntrants &&
        FDef.Listing.StartMs == 0)
        StartTimer.start(0); // after the registration's reply
    else if (FDef.RobotsFill && !RobotFillTimer.isActive())
        RobotFillTimer.start(FHost.Timing.RobotFillMs);
}

void Tournament::RegisterFree(std::int32_t userId, const std::string &name)
{
    // Blanking the hash and setting the type to Scheduled makes Register skip the password check;
    // the buy-in is still charged as usual. Both fields are restored whether Register returns or
    // throws.
    const std::string hash = std::exchange(FDef.PasswordHash, {});
    const int type = std::exchange(FDef.TypeId, TournamentDefinition::Scheduled);
    try {
        Register(userId, name, {}, {});
    } catch (...) {
        FDef.PasswordHash = hash;
        FDef.TypeId = type;
        throw;
    }
    FDef.PasswordHash = hash;
    FDef.TypeId = type;
}

void Tournament::Unregister(std::int32_t userId)
{
    const Entrant *e = FindEntrant(userId);
    // Robots cannot be unregistered, and nobody can once registration has closed.
    if (!e || e->Robot)
        throw BadRequest(NotRegistered, "not registered");
    if (FState != Registering)
        throw BadRequest(NotAllowed, "the tournament has started");
    Database &db = FHost.Services.Db;
    db.Transaction([&] {
        // The refund is taken from the stored entry's own buy-in and fee, so it matches what that
        // player paid.
        const std::int64_t back = e->Paid.BuyIn + e->Paid.Fee;
        if (back > 0)
            Ledger(db).Credit(userId, FDef.Listing.Currency, back, "Tournament refund",
                              Name() + ": unregistered", "Tournament #" + std::to_string(Id()));
        FRun.Pool -= e->Paid.BuyIn;
        FRun.Fees -= e->Paid.Fee;
        TournamentStore::DeleteEntry(db, Id(), userId);
        SaveRun();
    });
    // The entry is erased only after the transaction, because e points into FEntrants and is used
    // inside it.
    FEntrants.erase(std::remove_if(FEntrants.begin(), FEntrants.end(),
                                   [userId](const Entrant &x) { return x.Id == userId; }),
                    FEntrants.end());
    // In a single-table tournament the player also leaves the seat taken at registration.
    if (Mini() && FMiniSeats.count(userId)) {
        FMiniTable->StandUp(FMiniSeats[userId]);
        FMiniSeats.erase(userId);
        MiniPump();
    }
    Log("user " + std::to_string(userId) + " unregistered");
    PushLobby();
}

void Tournament::AddRobot()
{
    const int k = FRobotsAdded++;
    Entrant e;
    // Robot ids run -1, -2, … The name for k = 9 is "Ada_bot2", because 9 % 9 = 0 and 9 / 9 + 1 =
    // 2.
    e.Id = -(k + 1);
    e.Robot = true;
    e.Name = RobotNames[k % std::size(RobotNames)];
    if (k >= static_cast<int>(std::size(RobotNames)))
        e.Name += std::to_string(k / std::size(RobotNames) + 1);
    e.City = "Robotville";
    // The house puts up a robot's buy-in, so the prize pool is what the field says.
    e.Paid = {Id(), e.Id, e.Name, FDef.Listing.BuyIn, 0, 0, 0, 0, 0};
    FRun.Pool += FDef.Listing.BuyIn;
    FRun.HouseIn += FDef.Listing.BuyIn;
    TournamentStore::SaveEntry(FHost.Services.Db, e.Paid);
    if (Mini())
        MiniSeat(e.Id, e.Name, 0);
    FEntrants.push_back(std::move(e));
}

// Cannot throw: a failure becomes a cancellation, and if the cancellation itself throws, only a
// log line is written.
void Tournament::Abandon(const std::string &why) noexcept
{
    try {
        Log("stopped by a failure: " + why);
        Cancel("a failure");
    } catch (const std::exception &e) {
        Log(std::string("could not be cancelled (the stored state is refunded at the next start): ") +
            e.what());
    }
}

void Tournament::RobotFillTimerTimer()
{
    try {
        // The fill runs only while registering, only with a set maximum, and only when at least
        // one person has registered; it fills the field to MaxEntrants and then starts.
        if (FState != Registering || FDef.Listing.MaxEntrants <= 0)
            return;
        if (std::none_of(FEntrants.begin(), FEntrants.end(), [](const Entrant &e) { return !e.Robot; }))
            return;
        FHost.Services.Db.Transaction([&] {
            while (EntrantCount() < FDef.Listing.MaxEntrants)
                AddRobot();
            SaveRun();
        });
        PushLobby();
        Start();
    } catch (const std::exception &e) {
        Abandon(e.what());
    }
}

void Tournament::StartTimerTimer()
{
    try {
        const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
        if (FState == Announced) {
            FState = Registering;
            PushLobby();
        }
        // The start is taken as reached within one second. After a zero-delay start from Register,
        // StartMs is 0, so this test fails and Start runs.
        if (FDef.Listing.StartMs > now + 1000) {
            StartTimer.start(static_cast<int>(
                std::min<std::int64_t>(FDef.Listing.StartMs - now, std::numeric_limits<int>::max())));
            return;
        }
        Start();
    } catch (const std::exception &e) {
        Abandon(e.what());
    }
}

// --- Rebuys -----------------------------------------------------------------------------------

bool Tournament::RebuyOpen() const
{
    // Rebuys are open during play or a break while the level index is below RebuyLevels.
    return FDef.Rebuys() && FPlayRun && (FState == Running || FState == OnBreak) &&
           FPlayRun->Play().Level() < FDef.RebuyLevels;
}

bool Tournament::AddOnOpen() const
{
    // The add-on is offered only during a break reached while the level is still below BreakEvery.
    return FDef.AddOn && FPlayRun && FState == OnBreak && FPlayRun->Play().Level() < FDef.BreakEvery;
}

bool Tournament::AutoRebuy(std::int32_t userId) const
{
    const Entrant *e = FindEntrant(userId);
    return e && e->AutoRebuy;
}

void Tournament::SetAutoRebuy(std::int32_t userId, bool on)
{
    Entrant *e = FindEntrant(userId);
    if (!e)
        throw BadRequest(NotAllowedToRebuy, "not a player of this tournament");
    e->AutoRebuy = on;
}

Chips Tournament::Rebuy(std::int32_t userId)
{
    Entrant *e = FindEntrant(userId);
    if (!e || e->Robot)
        throw BadRequest(NotAllowedToRebuy, "not a player of this tournament");
    if (!FPlayRun)
        throw BadRequest(RebuyNotAllowed, "the tournament has not started");
    TournamentPlay &play = FPlayRun->Play();
    TournamentEntrant *pe = play.Find(userId);
    if (!pe || pe->Place != 0)
        throw BadRequest(YouFinished, "the player has finished");
    // When both are open during that break, the purchase counts as the add-on.
    const bool addOn = AddOnOpen();
    if (!addOn && !RebuyOpen())
        throw BadRequest(RebuyNotAllowed, "no rebuy now");
    if (addOn && pe->AddOn)
        throw BadRequest(RebuyCountOver, "the add-on was taken");
    if (!addOn && pe->Rebuys >= FDef.MaxRebuys)
        throw BadRequest(RebuyCountOver, "no rebuys left");
    const SeatState &seat = play.Engine(pe->Table).Seat(pe->Seat);
    // Live chips include pending chips and are converted to tournament chips by dividing by the
    // table unit. Only a rebuy is refused above the starting stack; the add-on has no chip limit.
    const Chips live = (seat.FStack + seat.FPendingChips) / play.Config().Unit;
    if (!addOn && live > FDef.StartingChips)
        throw BadRequest(NotAllowedToRebuy, "too many chips for a rebuy");
    // Rebuys and add-ons cost the buy-in only, with no fee, and all of it goes into the pool.
    const std::int64_t price = FDef.Listing.BuyIn;
    Database &db = FHost.Services.Db;
    db.Transaction([&] {
        if (price > 0) {
            try {
                Ledger(db).Debit(userId, FDef.Listing.Currency, price,
                                 addOn ? "Tournament add-on" : "Tournament rebuy", Name(),
                                 "Tournament #" + std::to_string(Id()));
            } catch (const BadRequest &) {
                throw BadRequest(NoMoney, "not enough money");
            }
        }
        FRun.Pool += price;
        e->Paid.Rebuys += price;
        TournamentStore::SaveEntry(db, e->Paid);
        SaveRun();
    });
    // The play's pool and the counters change only after the transaction commits, so a failed
    // payment leaves the player's counts as they were.
    play.SetPool(FRun.Pool);
    if (addOn)
        pe->AddOn = true;
    else
        ++pe->Rebuys;
    FPlayRun->AddChips(userId, FDef.StartingChips);
    Log("user " + std::to_string(userId) + (addOn ? " took the add-on" : " rebought"));
    return FDef.StartingChips;
}

bool Tournament::AutoRebuyBust(TournamentEntrant &pe)
{
    Entrant *e = FindEntrant(pe.Id);
    if (!e || e->Robot || !e->AutoRebuy || !RebuyOpen() || pe.Rebuys >= FDef.MaxRebuys)
        return false;
    const std::int64_t price = FDef.Listing.BuyIn;
    Database &db = FHost.Services.Db;
    try {
        db.Transaction([&] {
            if (price > 0)
                Ledger(db).Debit(static_cast<std::int32_t>(pe.Id), FDef.Listing.Currency, price,
                                 "Tournament rebuy", Name() + ": automatic rebuy",
                                 "Tournament #" + std::to_string(Id()));
            FRun.Pool += price;
            e->Paid.Rebuys += price;
            TournamentStore::SaveEntry(db, e->Paid);
            SaveRun();
        });
    } catch (const std::exception &) {
        return false; // no money: the player is out
    }
    FPlayRun->Play().SetPool(FRun.Pool);
    ++pe.Rebuys;
    return FPlayRun->Play().AddChips(pe.Id, FDef.StartingChips);
}

// --- Start, play and finish -------------------------------------------------------------------

void Tournament::Start()
{
    // Only a registering tournament starts, so later calls from either timer do nothing.
    if (FState != Registering)
        return;
    StartTimer.stop();
    RobotFillTimer.stop();
    const bool people =
        std::any_of(FEntrants.begin(), FEntrants.end(), [](const Entrant &e) { return !e.Robot; });
    // A field of robots only is cancelled before any robot is added.
    if (!people) {
        Cancel("nobody registered");
        return;
    }
    FHost.Services.Db.Transaction([&] {
        for (int k = 0; k < FDef.RobotField; ++k)
            AddRobot();
        SaveRun();
    });
    // The check follows the RobotField robots, so a single person plus robots can still start.
    if (EntrantCount() < 2) {
        Cancel("fewer than two entrants");
        return;
    }
    std::unique_ptr<RandomSource> shuffle = FHost.Random(static_cast<std::uint64_t>(Id()) * 31 + 7);
    std::vector<TournamentEntrant> field;
    for (const Entrant &e : FEntrants) {
        TournamentEntrant t;
        t.Id = e.Id;
        t.Name = e.Name;
        t.City = e.City;
        t.Robot = e.Robot;
        field.push_back(std::move(t));
    }
    if (Mini()) {
        // Everybody keeps the seat taken at registration (a full table seats k at seat k + 1).
        std::stable_sort(field.begin(), field.end(),
                         [this](const TournamentEntrant &a, const TournamentEntrant &b) {
                             return FMiniSeats[a.Id] < FMiniSeats[b.Id];
                         });
    } else {
        // The field is shuffled by swapping each position from the back with one drawn below it,
        // using a source seeded from the id.
        for (size_t i = field.size(); i > 1; --i)
            std::swap(field[i - 1], field[static_cast<size_t>(shuffle->Below(i))]);
    }
    const TournamentPlay::Settings s = PlaySettings();
    const std::int32_t id = Id();
    TournamentHost host = FHost;
    auto play = std::make_unique<TournamentPlay>(
        s, [host, id](int table) { return host.Random(static_cast<std::uint64_t>(id) * 1000 + table); });
    play->SetPool(FRun.Pool);
    play->Start(std::move(field));

    TournamentRun::Hooks hooks;
    hooks.HandDone = [this](int table, const TournamentPlay::Outcome &out) { HandDone(table, out); };
    hooks.Rebuy = [this](TournamentEntrant &e) { return AutoRebuyBust(e); };
    hooks.LevelChanged = [this](int) { PushLobby(); };
    hooks.BreakChanged = [this](bool on) {
        FState = on ? OnBreak : Running;
        SaveRun();
        PushLobby();
        // Only people still in play are told of a break, with its length in seconds, or 0 when it
        // ends.
        for (const TournamentEntrant &e : FPlayRun->Play().Entrants())
            if (!e.Robot && e.Place == 0)
                Event(static_cast<std::int32_t>(e.Id), on ? "break" : "endbreak",
                      on ? "The tournament takes a break." : "The break is over.",
                      {{"processid", std::to_string(FPlayRun->ProcessId(e.Table))},
                       {"breakduration", std::to_string(on ? FDef.BreakSeconds : 0)}});
    };
    hooks.Failed = [this](const std::string &why) {
        try {
            Log("stopped by a failure: " + why);
            // Cancels the stored run directly, without Halt, and marks this object Cancelled. If
            // that fails, only a log line is left.
            FRun.State = Running;
            TournamentStore::CancelRun(FHost.Services.Db, FRun, "a failure");
            FState = Cancelled;
            PushLobby();
            if (FHost.Finished)
                FHost.Finished(Id());
        } catch (const std::exception &e) {
            Log(std::string("not cancelled (refunded at the next start): ") + e.what());
        }
    };
    FPlayRun =
        std::make_unique<TournamentRun>(Id(), Name(), FHost.Services.Hub, FHost.Timing, std::move(play),
                                        FHost.Random(static_cast<std::uint64_t>(Id()) * 77 + 3), hooks);
    // A single-table tournament reports the tournament's own id as its table.
    if (Mini())
        FPlayRun->SetSingleTableId(Id());
    FState = Running;
    FHost.Services.Db.Transaction([&] {
        SaveRun();
        for (Entrant &e : FEntrants) {
            // Every stored entry starts with the starting stack, so stored chips match the field
            // before the first hand.
            e.Paid.Chips = FDef.StartingChips;
            TournamentStore::SaveEntry(FHost.Services.Db, e.Paid);
        }
    });
    Log("started with " + std::to_string(EntrantCount()) + " entrants, prize pool " +
        Money::Format(FRun.Pool));
    // Each person learns the process id and name of their table, and the start delay in seconds,
    // carried in breakduration.
    for (const TournamentEntrant &e : FPlayRun->Play().Entrants())
        if (!e.Robot)
            Event(static_cast<std::int32_t>(e.Id), "start", "The tournament has started.",
                  {{"processid", std::to_string(FPlayRun->ProcessId(e.Table))},
                   {"processname", Mini() ? Name() : "Table " + std::to_string(e.Table)},
                   {"actiondispatcherid", "0"},
                   {"breakduration", std::to_string(FHost.Timing.StartDelayMs / 1000)}});
    FPlayRun->Begin();
    if (Mini()) {
        // Anyone watching the registration table is passed to the running table after Begin.
        FPlayRun->Adopt(FMiniWatchers);
        FMiniWatchers.clear();
    }
    PushLobby();
    if (FHost.Started)
        FHost.Started(Id());
}

void Tournament::HandDone(int table, const TournamentPlay::Outcome &out)
{
    TournamentPlay &play = FPlayRun->Play();
    Database &db = FHost.Services.Db;
    // The full field size, used in the "place N of M" texts.
    const int field = play.EntrantCount();
    try {
        db.Transaction([&] {
            for (const TournamentPlay::Bust &b : out.Busts) {
                Entrant *e = FindEntrant(b.Id);
                if (!e)
                    continue;
                e->Paid.Place = b.Place;
                e->Paid.Prize = b.Prize;
                e->Paid.Chips = 0;
                // A person's prize is credited to their account, while a robot's prize returns to
                // the house through HouseOut; every prize adds to FRun.Paid.
                if (b.Prize > 0) {
                    if (e->Robot)
                        FRun.HouseOut += b.Prize;
                    else
                        Ledger(db).Credit(static_cast<std::int32_t>(b.Id), FDef.Listing.Currency, b.Prize,
                                          "Tournament prize",
                                          Name() + ": place " + std::to_string(b.Place) + " of " +
                                              std::to_string(field),
                                          "Tournament #" + std::to_string(Id()));
                    FRun.Paid += b.Prize;
                }
                TournamentStore::SaveEntry(db, e->Paid);
            }
            // Chips after the hand, for a cancellation after a stop.
            for (const TournamentEntrant &pe : play.Entrants())
                if (pe.Place == 0 && (pe.Table == table || out.Finished)) {
                    Entrant *e = FindEntrant(pe.Id);
                    if (e && e->Paid.Chips != pe.Stack) {
                        e->Paid.Chips = pe.Stack;
                        TournamentStore::SaveEntry(db, e->Paid);
                    }
                }
            SaveRun();
        });
    } catch (const std::exception &ex) {
        // A failed store is only logged: play goes on and the messages below are still sent.
        Log(std::string("money after a hand NOT stored: ") + ex.what());
    }
    for (const TournamentPlay::Bust &b : out.Busts) {
        const std::string place = std::to_string(b.Place) + " of " + std::to_string(field);
        if (b.Place == 1)
            Event(static_cast<std::int32_t>(b.Id), "congratulations",
                  "Congratulations! You won " + Name() +
                      (b.Prize > 0 ? " and " + MoneyText(b.Prize) : std::string()) + ".");
        else if (b.Prize > 0)
            Event(static_cast<std::int32_t>(b.Id), "congratulations",
                  "Congratulations! You finished in place " + place + " and won " + MoneyText(b.Prize) + ".");
        else
            Event(static_cast<std::int32_t>(b.Id), "userlost", "You finished in place " + place + ".");
    }
    for (const TableBalancer::Move &m : out.Moves) {
        // Robot moves are skipped, since robots get no events.
        if (m.Player <= 0)
            continue;
        Event(static_cast<std::int32_t>(m.Player), "changetable",
              "You have been moved to Table " + std::to_string(m.To) + ".",
              {{"oldprocessid", std::to_string(FPlayRun->ProcessId(m.From))},
               {"processid", std::to_string(FPlayRun->ProcessId(m.To))},
               {"processname", "Table " + std::to_string(m.To)},
               {"actiondispatcherid", "0"}});
    }
    if (!out.Busts.empty())
        PushLobby();
    // Finish is queued on a zero-delay timer so it runs after the run's hand handling has
    // returned.
    if (out.Finished)
        QTimer::singleShot(0, this, [this] { Finish(); });
}

void Tournament::Finish()
{
    // Finish runs once; a second call finds Completed and returns.
    if (FState == Completed)
        return;
    FState = Completed;
    const TournamentPlay &play = FPlayRun->Play();
    std::string winner;
    for (const TournamentEntrant &e : play.Entrants())
        if (e.Place == 1)
            winner = e.Name;
    Database &db = FHost.Services.Db;
    try {
        db.Transaction([&] {
            SaveRun();
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // Leader points are the field size minus the place plus one, at least 1: in a field of
            // 10, third place earns 8.
            for (const TournamentEntrant &e : play.Entrants())
                if (!e.Robot)
                    AccountsModule::AddLeaderPoints(FHost.Services, static_cast<std::int32_t>(e.Id),
                                                    std::max(1, play.EntrantCount() - e.Place + 1), now);
        });
    } catch (const std::exception &ex) {
        Log(std::string("finish NOT stored: ") + ex.what());
    }
    for (const TournamentEntrant &e : play.Entrants())
        if (!e.Robot)
            Event(static_cast<std::int32_t>(e.Id), "finishtournament",
                  Name() + " is over. The winner is " + winner + ".");
    Log("finished; winner " + winner);
    // A satellite's best places win seats in the master tournament, paid from their prizes.
    if (FDef.Listing.MasterTournamentId > 0 && FHost.SeatWinner) {
        std::vector<const TournamentEntrant *> order;
        for (const TournamentEntrant &e : play.Entrants())
            order.push_back(&e);
        // Seats go out best place first, to each person who won a prize.
        std::sort(order.begin(), order.end(), [](auto *a, auto *b) { return a->Place < b->Place; });
        for (const TournamentEntrant *e : order)
            if (!e->Robot && e->Prize > 0)
                FHost.SeatWinner(FDef.Listing.MasterTournamentId, static_cast<std::int32_t>(e->Id), e->Name,
                                 Id());
    }
    PushLobby();
    if (FHost.Finished)
        FHost.Finished(Id());
}

void Tournament::Cancel(const std::string &why)
{
    // Does nothing once completed or cancelled.
    if (FState == Completed || FState == Cancelled)
        return;
    StartTimer.stop();
    RobotFillTimer.stop();
    if (FPlayRun)
        FPlayRun->Halt();
    FRun.State = FState;
    if (!FEntrants.empty()) {
        // The stored run is cancelled only when someone entered. FRun is then reloaded from the
        // store, so it holds whatever CancelRun wrote.
        TournamentStore::CancelRun(FHost.Services.Db, FRun, why);
        for (const TournamentStore::Run &r : TournamentStore::AllRuns(FHost.Services.Db))
            if (r.Id == Id())
                FRun = r;
    }
    FState = Cancelled;
    for (const Entrant &e : FEntrants)
        if (!e.Robot)
            Event(static_cast<std::int32_t>(e.Id), "finishtournament",
                  Name() + " was cancelled (" + why + "). Your money was returned.");
    Log("cancelled: " + why);
    PushLobby();
    if (FHost.Finished)
        FHost.Finished(Id());
}

void Tournament::Halt()
{
    StartTimer.stop();
    RobotFillTimer.stop();
    if (FPlayRun)
        FPlayRun->Halt();
}

std::optional<std::pair<std::int32_t, std::string>> Tournament::Locate(std::int32_t userId) const
{
    // Answers only during play or a break; a player without a table, or not in the field, gets
    // nothing.
    if (!FPlayRun || (FState != Running && FState != OnBreak))
        return std::nullopt;
    const TournamentEntrant *e = FPlayRun->Play().Find(userId);
    if (!e || e->Table == 0)
        return std::nullopt;
    return std::make_pair(FPlayRun->ProcessId(e->Table), Name() + " - Table " + std::to_string(e->Table));
}

} // namespace cr
