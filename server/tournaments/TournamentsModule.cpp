/*
 * Registers the tournament commands and owns every Tournament, keyed by id. Start either runs the
 * tournaments at once or, in a cluster, only after this node claims the tournament lease. RunHere
 * settles stored runs left unfinished and, on a zero-delay timer, creates tournaments from the
 * lobby directory. Started, Finished and ReopenMini relist sit & gos, repeating tournaments and
 * Mini-Tourney tables. Game actions from the tables module reach a tournament's tables through
 * GameAction. Requests go through Run, which looks up the tournament and runs the handler in a
 * database transaction.
 */
#include "tournaments/TournamentsModule.h"

#include "accounts/AccountStore.h"
#include "accounts/AccountsModule.h"
#include "cluster/ClusterModule.h"
#include "cluster/ClusterStore.h"
#include "config/ServerConfig.h"
#include "engine/SecureRandom.h"
#include "engine/SeededRandom.h"
#include "lobby/LobbyCatalog.h"
#include "lobby/LobbyModule.h"
#include "lobby/LobbyStore.h"
#include "protocol/BadRequest.h"
#include "protocol/CommandRegistry.h"
#include "protocol/ConnectionHub.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"
#include "protocol/ServerLog.h"
#include "protocol/Session.h"
#include "store/Database.h"
#include "tables/TablesModule.h"
#include "tournaments/TournamentCatalog.h"

#include <QDateTime>

namespace cr {

namespace {

// Result code sent back when the tournamentid of a request matches no tournament.
constexpr int NoSuchTournament = 8015;

// Returns null when no module named "lobby" exists or it is not a LobbyModule; callers then skip
// directory work.
TableDirectory *DirectoryOf(ServerServices &services)
{
    auto *lobby = dynamic_cast<LobbyModule *>(services.FindModule("lobby"));
    return lobby ? &lobby->Directory() : nullptr;
}

} // namespace

TournamentsModule::TournamentsModule()
{
    // Single-shot, so the directory is loaded once for each start of LoadTimer.
    LoadTimer.setSingleShot(true);
    connect(&LoadTimer, &QTimer::timeout, this, &TournamentsModule::LoadTimerTimer);
}

TournamentsModule::~TournamentsModule()
{
    // The stored state is cancelled (and paid back) at the next start, or by the node that
    // takes the tournaments on once this one lets them go.
    for (auto &[id, t] : FTournaments)
        t->Halt();
    // The lease is released only if this node ran the tournaments and belongs to a cluster. A
    // failure is logged rather than thrown, so the destructor never throws.
    if (FRunning && !FNodeId.isEmpty()) {
        try {
            ClusterStore(FServices->Db)
                .Release(QString::fromLatin1(ClusterModule::TournamentLease), 0, FNodeId);
        } catch (const std::exception &e) {
            FServices->Log.Write(std::string("tournaments: lease not released: ") + e.what());
        }
    }
}

std::vector<Migration> TournamentsModule::Migrations() const
{
    return TournamentStore::Migrations();
}

// Also copies the configured robot delay into the timing that every Tournament gets through Host.
void TournamentsModule::Register(CommandRegistry &registry, ServerServices &services)
{
    FServices = &services;
    FTiming.RobotThinkMs = services.Config.RobotDelayMs;
    struct Entry {
        const char *Command;
        Access Need;
        Body Handler;
    };
    static const Entry Table[] = {
        {"togetinfo", Access::Public, &TournamentsModule::GetInfo},
        {"togetplayers", Access::Public, &TournamentsModule::GetPlayers},
        {"togetprocesses", Access::Public, &TournamentsModule::GetProcesses},
        {"togetprocessplayers", Access::Public, &TournamentsModule::GetProcessPlayers},
        {"togetlevelsinfo", Access::Public, &TournamentsModule::GetLevels},
        {"toregister", Access::Self, &TournamentsModule::DoRegister},
        {"tounregister", Access::Self, &TournamentsModule::DoUnregister},
        {"torebuy", Access::Self, &TournamentsModule::DoRebuy},
        {"toautorebuy", Access::Self, &TournamentsModule::DoAutoRebuy},
    };
    // The tournament lobby asks for its lists in the "api" object and registers in the
    // "tournament" object; both are answered to the "tournament" object.
    for (const Entry &e : Table) {
        // Every command goes through Run, so the tournamentid lookup and the transaction apply to
        // each one.
        registry.Add("tournament", e.Command, "tournament", e.Need,
                     [this, h = e.Handler](RequestContext &ctx) { Run(ctx, h); });
        // Only the public list commands are also reachable from the "api" object; registering and
        // rebuys are not.
        if (e.Need == Access::Public)
            registry.Add("api", e.Command, "tournament", e.Need,
                         [this, h = e.Handler](RequestContext &ctx) { Run(ctx, h); });
    }
}

void TournamentsModule::Start(ServerServices &services)
{
    // The tables module hands over game actions it does not handle itself; the returned bool says
    // whether a tournament took the action.
    if (auto *tables = dynamic_cast<TablesModule *>(services.FindModule(TablesModule::ModuleName)))
        tables->SetForeignTables(
            [this](const TableRequester &who, std::int32_t processId, pugi::xml_node action) {
                return GameAction(who.ConnectionId, who.UserId, processId, action);
            });
    if (auto *accounts = dynamic_cast<AccountsModule *>(services.FindModule(AccountsModule::ModuleName))) {
        // The locator in place before is asked first, so a seat at a cash table is reported ahead
        // of a tournament seat.
        AccountsModule::Locator tables = accounts->CurrentLocator();
        accounts->SetLocator(
            [this, tables](std::int32_t userId) -> std::optional<AccountsModule::PlayerLocation> {
                if (tables)
                    if (auto at = tables(userId))
                        return at;
                if (const auto at = Locate(userId))
                    return AccountsModule::PlayerLocation{at->first, at->second, "Tournament"};
                return std::nullopt;
            });
    }
    FCluster = dynamic_cast<ClusterModule *>(services.FindModule(ClusterModule::ModuleName));
    if (FCluster && FCluster->Active()) {
        FNodeId = FCluster->NodeId(); // the cluster module is gone when this one stops
        // One node runs the room's tournaments; another takes them on (as a restart would)
        // once that node's lease has expired.
        FCluster->AddScan([this] { ClaimTournaments(); });
        // Only the tournament lease is reported; this node keeps running its tournaments and only
        // logs the warning.
        FCluster->OnLeaseLost([this](const QString &kind, std::int32_t) {
            if (kind == QLatin1String(ClusterModule::TournamentLease))
                FServices->Log.Write(
                    "tournaments: ANOTHER NODE TOOK THE TOURNAMENTS OVER while they ran here; "
                    "stop this node");
        });
        // Claims straight away as well as on each scan, so a free lease is taken without waiting
        // for the first scan.
        ClaimTournaments();
        return;
    }
    RunHere();
}

void TournamentsModule::ClaimTournaments()
{
    // Returns if this node already runs the tournaments or the claim fails; the next scan tries
    // again.
    if (FRunning || !FCluster->Claim(QString::fromLatin1(ClusterModule::TournamentLease), 0))
        return;
    FServices->Log.Write("tournaments: run on this node");
    RunHere();
}

void TournamentsModule::RunHere()
{
    FRunning = true;
    // Refunds or shares out the money of any tournament a stop left unfinished before new
    // tournaments are listed.
    TournamentStore::CancelUnfinished(
        FServices->Db, [this](const std::string &line) { FServices->Log.Write("tournaments: " + line); });
    // The demo lobby is written after every module has started.
    LoadTimer.start(0);
}

TournamentHost TournamentsModule::Host()
{
    TournamentHost host{*FServices, DirectoryOf(*FServices), FTiming, {}, {}, {}, {}};
    const std::optional<std::uint64_t> seed = FServices->Config.Seed;
    // With a configured seed, each salt gets its own repeatable source: seed 2 and salt 5 give 2 *
    // 1000003 + 5 = 2000011. Without a seed, a SecureRandom is used.
    host.Random = [seed](std::uint64_t salt) -> std::unique_ptr<RandomSource> {
        if (seed)
            return std::make_unique<SeededRandom>(*seed * 1000003ULL + salt);
        return std::make_unique<SecureRandom>();
    };
    host.Started = [this](std::int32_t id) { Started(id); };
    host.Finished = [this](std::int32_t id) { Finished(id); };
    host.SeatWinner = [this](std::int32_t master, std::int32_t user, const std::string &name,
                             std::int32_t sat) { return SeatWinner(master, user, name, sat); };
    return host;
}

Tournament &TournamentsModule::Add(TournamentDefinition definition)
{
    const std::int32_t id = definition.Listing.Id;
    // Keeps FNextId above every id added, so the relisted copies made by Started get new ids.
    FNextId = std::max(FNextId, id + 1);
    // A Mini-Tourney is listed as a table, so it is not added to the directory's tournaments; nor
    // is an id already there.
    const bool mini = definition.TypeId == TournamentDefinition::MiniTourney; // listed as a table
    if (TableDirectory *directory = DirectoryOf(*FServices);
        directory && !mini && !directory->FindTournament(id))
        directory->AddTournament(definition.Listing);
    // A tournament already stored under this id is replaced. The returned reference stays valid
    // only while the map holds it.
    auto t = std::make_unique<Tournament>(Host(), std::move(definition));
    Tournament &ref = *t;
    FTournaments[id] = std::move(t);
    return ref;
}

void TournamentsModule::LoadTimerTimer()
{
    TableDirectory *directory = DirectoryOf(*FServices);
    if (!directory)
        return;
    const bool demo = FServices->Config.Demo;
    // Listed tournaments of kinds 1 and 2 are created; ids that already have a Tournament are
    // skipped, so running this again adds no duplicates.
    for (const int kind : {1, 2})
        for (const LobbyTournament *listed : directory->TournamentsOfKind(kind))
            if (!FTournaments.count(listed->Id))
                Add(TournamentCatalog::DefinitionFor(*listed, demo));
    for (const LobbyTable *listed : directory->TablesIn(subcategory::MiniTourneys))
        if (!FTournaments.count(listed->Id) && listed->Seats >= 2)
            Add(TournamentCatalog::MiniDefinition(*listed, demo));
    if (demo)
        for (TournamentDefinition &d : TournamentCatalog::DemoExtras(QDateTime::currentMSecsSinceEpoch(),
                                                                     FServices->Config.PasswordIterations))
            if (!FTournaments.count(d.Listing.Id))
                Add(std::move(d));
    FServices->Log.Write("tournaments: " + std::to_string(FTournaments.size()) + " tournaments listed");
}

Tournament *TournamentsModule::Find(std::int32_t id)
{
    const auto it = FTournaments.find(id);
    return it == FTournaments.end() ? nullptr : it->second.get();
}

void TournamentsModule::Started(std::int32_t id)
{
    Tournament *t = Find(id);
    if (!t)
        return;
    const TournamentDefinition &def = t->Definition();
    // A sit & go is listed again at once; a repeating scheduled one for its next start.
    if (def.Listing.Kind != 2 && def.RepeatEveryMs <= 0)
        return;
    TournamentDefinition next = def;
    next.Listing.Id = FNextId++;
    next.Listing.Entrants = 0;
    next.Listing.State = "Registering";
    // The next start is counted from the later of the planned start and now: start 1000, now 1500
    // and repeat 3600000 give 3601500.
    if (def.RepeatEveryMs > 0)
        next.Listing.StartMs =
            std::max<std::int64_t>(def.Listing.StartMs, QDateTime::currentMSecsSinceEpoch()) +
            def.RepeatEveryMs;
    // Out of the registration's call chain: the directory push follows the start.
    QTimer::singleShot(0, this, [this, next] { Add(next); });
}

void TournamentsModule::Finished(std::int32_t id)
{
    Tournament *t = Find(id);
    if (t && t->Mini()) {
        // A Mini-Tourney's table opens for the next round a little after the last hand.
        QTimer::singleShot(3 * FTiming.NextHandMs, this, [this, id] { ReopenMini(id); });
        return;
    }
    if (t && t->CurrentState() == Tournament::Cancelled && t->Definition().RepeatEveryMs > 0)
        Started(id); // a cancelled repeating tournament still has its next one
    // Results stay listed a while, then the row goes.
    QTimer::singleShot(FServices->Config.Demo ? 180000 : 900000, this, [this, id] {
        if (TableDirectory *directory = DirectoryOf(*FServices))
            directory->RemoveTournament(id);
        FTournaments.erase(id);
    });
}

void TournamentsModule::ReopenMini(std::int32_t id)
{
    Tournament *old = Find(id);
    if (!old || !old->Mini())
        return;
    std::map<std::uint64_t, std::int32_t> watchers;
    // Tables() can be null, for example if the round never dealt; the new round then starts with
    // no watchers.
    if (old->Tables())
        watchers = old->Tables()->Watchers(1);
    TournamentDefinition next = old->Definition();
    next.Listing.State = "Registering";
    next.Listing.Entrants = 0;
    // The last round is over and paid; its rows keep its money on record under an id of their
    // own and make room for the next round's.
    TournamentStore::ArchiveRun(FServices->Db, id);
    // Replacing the entry destroys the old Tournament; old is not used after this.
    FTournaments[id] = std::make_unique<Tournament>(Host(), std::move(next));
    FTournaments[id]->AdoptMiniWatchers(watchers);
}

bool TournamentsModule::SeatWinner(std::int32_t master, std::int32_t userId, const std::string &name,
                                   std::int32_t satellite)
{
    Tournament *m = Find(master);
    // Refuses when the master tournament is gone or the winner is already registered, so a seat is
    // given only once.
    if (!m || m->IsRegistered(userId))
        return false;
    try {
        // The registration runs in a transaction, so if it throws, nothing of it stays. The error
        // is logged and false is returned.
        FServices->Db.Transaction([&] { m->RegisterFree(userId, name); });
    } catch (const std::exception &e) {
        FServices->Log.Write("tournaments: satellite winner " + std::to_string(userId) + " not seated in " +
                             std::to_string(master) + ": " + e.what());
        return false;
    }
    ReplyBuilder r("tournament");
    r.Command("totournamentevent")
        .Attr("action", "autoregistration")
        .Attr("tournamentid", master)
        .Attr("tournamentname", m->Name())
        .Attr("oldtournamentid", satellite)
        .Attr("msg", "You won a seat in " + m->Name() + " and are registered for it.");
    // Sent to the user's connections, wherever they are, not as the reply to a request.
    FServices->Hub.SendToUser(userId, r.Text());
    return true;
}

std::optional<std::pair<std::int32_t, std::string>> TournamentsModule::Locate(std::int32_t userId) const
{
    // Asks the tournaments in ascending id order and returns the first location found.
    for (const auto &[id, t] : FTournaments)
        if (auto at = t->Locate(userId))
            return at;
    return std::nullopt;
}

bool TournamentsModule::GameAction(std::uint64_t connectionId, std::int32_t userId, std::int32_t processId,
                                   pugi::xml_node action)
{
    // A Mini-Tourney plays under its listed id, so a process id equal to such a tournament's id is
    // its table.
    if (Tournament *mini = Find(processId); mini && mini->Mini()) {
        const Session *s = FServices->Hub.FindSession(connectionId);
        mini->MiniAction(connectionId, userId, s ? s->LoginName : std::string(), action);
        return true;
    }
    // Other tables use tournament id * 1000 + table, so process 42003 belongs to tournament 42. No
    // match returns false, leaving the action unhandled.
    Tournament *t = Find(processId / 1000);
    if (!t || !t->Tables())
        return false;
    t->Tables()->HandleAction(connectionId, userId, processId, action);
    return true;
}

void TournamentsModule::OnLogout(ServerServices &, const Session &session)
{
    // Every tournament's tables drop the connection, since the tournaments do not track which one
    // the session watched.
    for (auto &[id, t] : FTournaments)
        if (t->Tables())
            t->Tables()->ConnectionGone(session.ConnectionId);
}

// A closed connection is treated the same as a logout.
void TournamentsModule::OnConnectionClosed(ServerServices &services, const Session &session)
{
    OnLogout(services, session);
}

// --- Requests ------------------------------------------------------------------------------

void TournamentsModule::Run(RequestContext &ctx, Body body)
{
    // Read outside the try, so an error from reading the id is not answered by this method.
    const std::int32_t id = ctx.Int("tournamentid", 1, INT32_MAX);
    try {
        Tournament *t = Find(id);
        if (!t)
            throw BadRequest(NoSuchTournament, "no such tournament");
        // A refusal keeps nothing of what the command began, and names the tournament.
        ctx.Db().Transaction([&] { (this->*body)(ctx, *t); });
    } catch (const BadRequest &e) {
        FServices->Log.Write("tournaments: " + std::string(ctx.CommandName()) + " " + std::to_string(id) +
                             " refused " + std::to_string(e.Code) + ": " + e.what());
        ReplyBuilder r = ctx.NewReply();
        // The refusal carries the command's own name, its error code and the tournament id, so the
        // client can tell which request failed.
        r.Command(ctx.CommandName(), e.Code).Attr("tournamentid", id);
        ctx.Reply(r);
    }
}

void TournamentsModule::GetInfo(RequestContext &ctx, Tournament &t)
{
    ReplyBuilder r = ctx.NewReply();
    auto cmd = r.Command("togetinfo", result::Ok).Attr("tournamentid", t.Id());
    t.AppendInfo(cmd);
    ctx.Reply(r);
}

void TournamentsModule::GetPlayers(RequestContext &ctx, Tournament &t)
{
    ReplyBuilder r = ctx.NewReply();
    auto cmd = r.Command("togetplayers", result::Ok).Attr("tournamentid", t.Id());
    // Passes 0 as the process, where togetprocessplayers passes the requested process id.
    t.AppendPlayers(cmd, ctx.Sess().UserId, 0);
    ctx.Reply(r);
}

void TournamentsModule::GetProcesses(RequestContext &ctx, Tournament &t)
{
    ReplyBuilder r = ctx.NewReply();
    auto cmd = r.Command("togetprocesses", result::Ok).Attr("tournamentid", t.Id());
    t.AppendProcesses(cmd);
    ctx.Reply(r);
}

void TournamentsModule::GetProcessPlayers(RequestContext &ctx, Tournament &t)
{
    const std::int32_t process = ctx.Int("processid", 1, INT32_MAX);
    ReplyBuilder r = ctx.NewReply();
    auto cmd =
        r.Command("togetprocessplayers", result::Ok).Attr("tournamentid", t.Id()).Attr("processid", process);
    t.AppendPlayers(cmd, ctx.Sess().UserId, process);
    ctx.Reply(r);
}

void TournamentsModule::GetLevels(RequestContext &ctx, Tournament &t)
{
    ReplyBuilder r = ctx.NewReply();
    auto cmd = r.Command("togetlevelsinfo", result::Ok).Attr("tournamentid", t.Id());
    t.AppendLevels(cmd);
    ctx.Reply(r);
}

void TournamentsModule::DoRegister(RequestContext &ctx, Tournament &t)
{
    // The password is optional and at most 64 characters; without one, an empty string is passed
    // to Register.
    const std::string password = ctx.Has("password") ? ctx.Text("password", 64, false) : std::string();
    const Session &s = ctx.Sess();
    // The location the account shows is passed on with the registration.
    const std::string city = AccountStore(ctx.Db()).ShownLocation(s.UserId);
    t.Register(s.UserId, s.LoginName, city, password);
    ReplyBuilder r = ctx.NewReply();
    r.Command("toregister", result::Ok).Attr("tournamentid", t.Id());
    ctx.Reply(r);
}

void TournamentsModule::DoUnregister(RequestContext &ctx, Tournament &t)
{
    t.Unregister(ctx.Sess().UserId);
    ReplyBuilder r = ctx.NewReply();
    r.Command("tounregister", result::Ok).Attr("tournamentid", t.Id());
    ctx.Reply(r);
}

void TournamentsModule::DoRebuy(RequestContext &ctx, Tournament &t)
{
    (void)ctx.Int("value", 0, 100);
    // The reply carries the chip count that Rebuy returns.
    const Chips chips = t.Rebuy(ctx.Sess().UserId);
    ReplyBuilder r = ctx.NewReply();
    r.Command("torebuy", result::Ok)
        .Attr("tournamentid", t.Id())
        .Attr("chips", static_cast<std::int64_t>(chips));
    ctx.Reply(r);
}

void TournamentsModule::DoAutoRebuy(RequestContext &ctx, Tournament &t)
{
    // Only 0 or 1 are accepted; 1 turns automatic rebuy on and 0 turns it off.
    const int value = ctx.Int("value", 0, 1);
    t.SetAutoRebuy(ctx.Sess().UserId, value == 1);
    ReplyBuilder r = ctx.NewReply();
    r.Command("toautorebuy", result::Ok).Attr("tournamentid", t.Id()).Attr("value", value);
    ctx.Reply(r);
}

} // namespace cr
