/*
 * Runs the table processes of this server and routes gaaction requests to them. Register hooks up
 * the command and the hand recorder. Start wires up the account locator and, in a cluster, lease
 * loss, the relay and the periodic scan. It then pays back seats left over and arms a zero-delay
 * timer that opens tables once every module has started. Tables also open on demand through Table.
 * In a cluster each table runs only under this node's lease, and seats saved in table_seats are
 * paid back by whichever node claims the table. Login, logout and closed connections are passed to
 * every local table and the relay.
 */
#include "tables/TablesModule.h"

#include "accounts/AccountsModule.h"
#include "accounts/PasswordHasher.h"
#include "cashier/Ledger.h"
#include "cashier/Money.h"
#include "cluster/ClusterModule.h"
#include "cluster/ClusterStore.h"
#include "config/ServerConfig.h"
#include "engine/SecureRandom.h"
#include "engine/SeededRandom.h"
#include "lobby/LobbyCatalog.h"
#include "lobby/LobbyModule.h"
#include "protocol/BadRequest.h"
#include "protocol/CommandRegistry.h"
#include "protocol/ConnectionHub.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"
#include "protocol/ServerLog.h"
#include "store/Database.h"
#include "tables/TableRelay.h"

#include <algorithm>
#include <tuple>

namespace cr {

namespace {

// Currency id 1 is play money, compared in ChipUnitOf.
constexpr int PlayMoney = 1;
constexpr int TurnSeconds = 20;

// Play chips are whole chips; money tables deal in cents, never in parts of a cent.
Chips ChipUnitOf(int currency)
{
    return currency == PlayMoney ? Money::Unit : Money::Unit / 100;
}

Chips RoundToUnit(Chips amount, Chips unit)
{
    // Rounds down to a multiple of unit, but never below one unit. Example with unit 5: 12 gives
    // 10, and 3 or 0 gives 5.
    return std::max(unit, amount / unit * unit);
}

TableDirectory *DirectoryOf(ServerServices &services)
{
    // Null when no lobby module is loaded; callers then skip lobby work.
    auto *lobby = dynamic_cast<LobbyModule *>(services.FindModule("lobby"));
    return lobby ? &lobby->Directory() : nullptr;
}

} // namespace

TablesModule::TablesModule()
{
    OpenTablesTimer.setSingleShot(true);
    connect(&OpenTablesTimer, &QTimer::timeout, this, &TablesModule::OpenTablesTimerTimer);
}

// Tables return chips before leases are released, so a node taking over finds nothing left to pay.
// FNodeId is set only in a cluster. A failed release is logged instead of thrown, because it runs
// in a destructor.
TablesModule::~TablesModule()
{
    // Whoever still sits anywhere gets their chips back before the server goes; only then
    // may another node take the table over.
    for (auto &[id, table] : FTables)
        table->ReturnEveryone("paid out at server shutdown");
    if (FNodeId.isEmpty() || !FServices)
        return;
    try {
        for (const auto &[id, table] : FTables)
            ClusterStore(FServices->Db).Release(QString::fromLatin1(ClusterModule::TableLease), id, FNodeId);
    } catch (const std::exception &e) {
        FServices->Log.Write(std::string("tables: leases not released: ") + e.what());
    }
}

bool TablesModule::Clustered() const
{
    return FCluster && FCluster->Active();
}

std::vector<Migration> TablesModule::Migrations() const
{
    std::vector<Migration> steps = HandRecorder::Migrations();
    steps.push_back({ModuleName, 2, [](Database &db) {
                         db.Exec(QStringLiteral("CREATE TABLE table_passwords (table_id INTEGER PRIMARY KEY, "
                                                "password_hash TEXT NOT NULL)"));
                     }});
    // table_seats keeps one row per table and seat, with the reserved money and the chips, for
    // PayBackSeats after a stop.
    steps.push_back({ModuleName, 3, [](Database &db) {
                         db.Exec(QStringLiteral("CREATE TABLE table_seats (table_id INTEGER NOT NULL, "
                                                "seat INTEGER NOT NULL, user_id INTEGER NOT NULL, "
                                                "currency INTEGER NOT NULL, reserved INTEGER NOT NULL, "
                                                "chips INTEGER NOT NULL, PRIMARY KEY (table_id, seat))"));
                     }});
    steps.push_back({ModuleName, 4, [](Database &db) {
                         db.Exec(QStringLiteral("CREATE TABLE table_robots (table_id INTEGER PRIMARY KEY, "
                                                "robots INTEGER NOT NULL)"));
                     }});
    return steps;
}

void TablesModule::Register(CommandRegistry &registry, ServerServices &services)
{
    // FServices is stored here; later methods dereference it without checking, except Table and
    // the destructor.
    FServices = &services;
    FHands = std::make_unique<HandRecorder>(services.Db);
    FTiming.RobotThinkMs = services.Config.RobotDelayMs;
    registry.Add("gameadapter", "gaaction", "process", Access::Public,
                 [this](RequestContext &ctx) { GameAction(ctx); });
}

void TablesModule::Start(ServerServices &services)
{
    if (auto *accounts = dynamic_cast<AccountsModule *>(services.FindModule(AccountsModule::ModuleName)))
        accounts->SetLocator([this](std::int32_t userId) -> std::optional<AccountsModule::PlayerLocation> {
            for (const auto &[id, table] : FTables)
                if (table->SeatOfUser(userId) > 0) {
                    const TableDirectory *directory = DirectoryOf(*FServices);
                    const LobbyTable *listed = directory ? directory->FindTable(id) : nullptr;
                    return AccountsModule::PlayerLocation{id, table->Name(),
                                                          listed ? LobbyCatalog::GameName(listed->GameTypeId)
                                                                 : std::string()};
                }
            return std::nullopt;
        });
    FCluster = dynamic_cast<ClusterModule *>(services.FindModule(ClusterModule::ModuleName));
    if (Clustered()) {
        FNodeId = FCluster->NodeId();
        FCluster->OnLeaseLost([this](const QString &kind, std::int32_t id) {
            if (kind == QLatin1String(ClusterModule::TableLease))
                LeaseLost(id);
        });
        FRelay = std::make_unique<TableRelay>(*this, *FCluster, services);
        // On each scan: settle orphaned seats, rebalance tables, then end connections of nodes
        // that stopped.
        FCluster->AddScan([this] {
            AdoptOrphanedSeats();
            BalanceTables();
            FRelay->DropDeadNodes();
        });
    }
    // Seats are paid back before any table opens, so a new table never starts over unsettled rows.
    RecoverSeats();
    // The demo lobby is written after every module has started; open the tables from the loop.
    OpenTablesTimer.start(0);
}

void TablesModule::LeaseLost(std::int32_t tableId)
{
    const auto it = FTables.find(tableId);
    if (it == FTables.end())
        return;
    // The lease is already gone, so it is not released here; the table is closed for its watchers
    // and dropped.
    it->second->Abandon("This table moved to another server.");
    FTables.erase(it);
}

void TablesModule::AdoptOrphanedSeats()
{
    Database &db = FServices->Db;
    std::vector<std::int32_t> saved;
    QSqlQuery q = db.Exec(QStringLiteral("SELECT DISTINCT table_id FROM table_seats ORDER BY table_id"));
    while (q.next())
        saved.push_back(q.value(0).toInt());
    if (saved.empty())
        return;
    const QString kind = QString::fromLatin1(ClusterModule::TableLease);
    for (const std::int32_t id : ClusterStore(db).Unheld(kind, saved, FCluster->Now())) {
        if (FTables.count(id))
            continue;
        bool adopted = false;
        // The claim and the payback share one transaction, so only the node whose claim commits
        // pays the seats.
        db.Transaction([&] {
            adopted = FCluster->Claim(kind, id);
            if (adopted)
                PayBackSeats(id, "after its node stopped");
        });
        if (adopted)
            FCluster->Release(kind, id); // opened again by whoever a player asks for it
    }
}

// Tables with a valid configuration are listed with live tables first, and the share is the
// ceiling of tables over nodes (10 tables on 3 nodes gives 4). Removal walks the list from its end
// and releases only idle tables until this node runs at most its share. Opening walks from the
// front over tables nobody holds until the share is reached.
void TablesModule::BalanceTables()
{
    TableDirectory *directory = DirectoryOf(*FServices);
    if (!directory)
        return;
    std::vector<std::int32_t> listed; // live tables first, then the others, each in lobby order
    for (const int sub : {subcategory::Holdem, subcategory::Omaha, subcategory::Stud, subcategory::OmahaHiLo,
                          subcategory::StudHiLo})
        for (const LobbyTable *t : directory->TablesIn(sub))
            if (ConfigFor(*t))
                listed.push_back(t->Id);
    // stable_partition keeps lobby order within the live and the other tables.
    std::stable_partition(listed.begin(), listed.end(),
                          [this](std::int32_t id) { return FLive.count(id) > 0; });
    const int nodes = FCluster->LiveNodeCount();
    const std::size_t share =
        (listed.size() + static_cast<std::size_t>(nodes) - 1) / static_cast<std::size_t>(nodes);
    // Past the share: give up idle tables, those dealt to other nodes by the node's rank
    // first (every nodes-th table of the list stays here), so each game and stake spreads
    // over the nodes.
    const std::vector<int> live = FCluster->LiveNodes();
    const auto me = std::find(live.begin(), live.end(), FCluster->NodeNumber());
    // A node missing from the live list acts as rank 0.
    const std::size_t rank = me == live.end() ? 0 : static_cast<std::size_t>(me - live.begin());
    for (const bool keepOwn : {true, false})
        for (std::size_t i = listed.size(); i-- > 0 && FTables.size() > share;) {
            // In the first pass, every table whose index modulo the node count equals this node's
            // rank is kept. Only the second pass may give those up.
            if (keepOwn && i % static_cast<std::size_t>(nodes) == rank)
                continue;
            const auto running = FTables.find(listed[i]);
            if (running == FTables.end() || !running->second->Idle())
                continue;
            running->second->Abandon("This table moved to another server.");
            FTables.erase(running);
            // Released after Abandon, so another node can claim it at once.
            FCluster->Release(QString::fromLatin1(ClusterModule::TableLease), listed[i]);
        }
    for (const std::int32_t id : listed) {
        if (FTables.size() >= share)
            break;
        if (FTables.count(id) || FCluster->Owner(QString::fromLatin1(ClusterModule::TableLease), id) != 0)
            continue;
        if (const LobbyTable *t = directory->FindTable(id))
            Open(*t);
    }
}

void TablesModule::OpenTablesTimerTimer()
{
    TableDirectory *directory = DirectoryOf(*FServices);
    if (!directory)
        return;
    std::vector<const LobbyTable *> listed;
    for (const int sub : {subcategory::Holdem, subcategory::Omaha, subcategory::Stud, subcategory::OmahaHiLo,
                          subcategory::StudHiLo})
        for (const LobbyTable *t : directory->TablesIn(sub))
            listed.push_back(t);
    FLive = PickLiveTables(listed, FServices->Config.LiveTables());
    if (Clustered()) {
        // Each node runs its share of the tables; one nobody runs opens where a player
        // first asks for it.
        AdoptOrphanedSeats();
        BalanceTables();
    } else {
        // Without a cluster every listed table opens here; Open itself skips tables ConfigFor
        // rejects.
        for (const LobbyTable *t : listed)
            if (!FTables.count(t->Id))
                Open(*t);
    }
    FServices->Log.Write("tables: " + std::to_string(FTables.size()) + " tables running, " +
                         std::to_string(FLive.size()) + " of them live with robots");
}

int TablesModule::StakeBand(std::int64_t bigBlind)
{
    int band = 0;
    // One band per decimal digit past the first: 5 gives 0, 50 gives 1, and 250 passes 250 and 25,
    // giving 2.
    for (std::int64_t v = bigBlind; v >= 10; v /= 10)
        ++band;
    return band;
}

std::set<std::int32_t> TablesModule::PickLiveTables(const std::vector<const LobbyTable *> &tables,
                                                    int perBand)
{
    std::set<std::int32_t> live;
    std::map<std::tuple<int, int, int>, int> taken; // game, currency, band -> tables picked
    for (const LobbyTable *t : tables) {
        if (perBand <= 0 || !ConfigFor(*t))
            continue;
        // The first perBand tables in list order for each game, currency and band become live. A
        // perBand of 0 or less picks none.
        int &count = taken[{t->GameTypeId, t->Currency, StakeBand(t->BigBlind)}];
        if (count < perBand) {
            ++count;
            live.insert(t->Id);
        }
    }
    return live;
}

void TablesModule::RecoverSeats()
{
    // Several nodes: only tables no live node runs, and only by the node that claims them.
    if (Clustered()) {
        AdoptOrphanedSeats();
        return;
    }
    Database &db = FServices->Db;
    // Without a cluster every saved seat is paid back, in one transaction.
    db.Transaction([&] { PayBackSeats(std::nullopt, "at the last stop"); });
}

// The caller must provide the transaction, as both callers do. Rows are read fully before any
// ledger write, then returned through Ledger and logged, and finally deleted, so a retried payback
// finds nothing left.
void TablesModule::PayBackSeats(std::optional<std::int32_t> tableId, const std::string &why)
{
    struct Left {
        QString Table;
        std::int32_t User;
        int Currency;
        std::int64_t Reserved, Chips;
    };
    Database &db = FServices->Db;
    std::vector<Left> rows;
    const QString select =
        QStringLiteral("SELECT table_id, user_id, currency, reserved, chips FROM table_seats");
    QSqlQuery q =
        tableId ? db.Exec(select + QStringLiteral(" WHERE table_id = ?"), {*tableId}) : db.Exec(select);
    while (q.next())
        rows.push_back({q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(),
                        q.value(3).toLongLong(), q.value(4).toLongLong()});
    for (const Left &r : rows) {
        // The ledger note says "after a restart" whatever why says; why only goes to the log.
        Ledger(db).ReturnChips(r.User, r.Currency, r.Reserved, r.Chips,
                               "table #" + r.Table.toStdString() + " after a restart");
        FServices->Log.Write("tables: user " + std::to_string(r.User) + " paid " + Money::Format(r.Chips) +
                             " left on table " + r.Table.toStdString() + " " + why);
    }
    if (tableId)
        db.Exec(QStringLiteral("DELETE FROM table_seats WHERE table_id = ?"), {*tableId});
    else
        db.Exec(QStringLiteral("DELETE FROM table_seats"));
}

int TablesModule::RobotsFor(int seats)
{
    // 2 seats give 1 robot, 6 give 3, and 9 or more give 4.
    return seats <= 2 ? 1 : std::min(4, seats / 2);
}

std::optional<TableConfig> TablesModule::ConfigFor(const LobbyTable &t)
{
    // Tournament tables and tables without a big blind cannot run as cash tables.
    if (t.SubCategoryId == subcategory::MiniTourneys || t.TourneyBuyIn > 0 || t.BigBlind <= 0)
        return std::nullopt;
    TableConfig c;
    c.FGameType = static_cast<GameType>(t.GameTypeId);
    c.FLimit = static_cast<LimitType>(static_cast<int>(t.Limit));
    c.FSeatCount = t.Seats;
    const Chips unit = ChipUnitOf(t.Currency);
    c.FChipUnit = unit;
    c.FTurnSeconds = TurnSeconds;
    c.FSmallBlind = RoundToUnit(t.SmallBlind, unit);
    c.FBigBlind = RoundToUnit(t.BigBlind, unit);
    if (c.FLimit == LimitType::FixedLimit) {
        c.FSmallBet = c.FBigBlind; // the lobby lists fixed limit by its small bet
        c.FBigBet = 2 * c.FBigBlind;
    }
    const GameVariant *variant = GameVariant::ForGameType(t.GameTypeId);
    if (variant && variant->FBringIn) {
        c.FSmallBet = c.FBigBlind;
        c.FBigBet = 2 * c.FBigBlind;
        // Bring-in and ante are floored at one unit. Example: with unit 10 and big blind 20, 20/4
        // = 5 becomes 10, and 20/10 = 2 becomes 10.
        c.FBringIn = RoundToUnit(c.FBigBlind / 4, unit);
        c.FAnte = RoundToUnit(c.FBigBlind / 10, unit);
    }
    // Any configuration the engine rejects leaves the table unopened.
    if (c.Validate() != EngineError::None)
        return std::nullopt;
    return c;
}

TableProcess *TablesModule::Open(const LobbyTable &listed)
{
    const std::optional<TableConfig> config = ConfigFor(listed);
    if (!config)
        return nullptr;
    if (Clustered()) {
        // The table runs here only under this node's lease; seats a dead owner left are
        // paid back in the same transaction, so exactly one node settles them.
        bool claimed = false;
        // Claim and payback of a dead owner's seats commit together. A failed claim means another
        // node runs the table, and Open returns null.
        FServices->Db.Transaction([&] {
            claimed = FCluster->Claim(QString::fromLatin1(ClusterModule::TableLease), listed.Id);
            if (claimed)
                PayBackSeats(listed.Id, "after its node stopped");
        });
        if (!claimed)
            return nullptr;
    }
    TableSetup setup;
    setup.Facts.ProcessId = listed.Id;
    setup.Facts.Name = listed.Name;
    setup.Facts.Currency = listed.Currency;
    setup.Facts.Sign = Money::Sign(listed.Currency);
    const Chips unit = config->FChipUnit;
    setup.Facts.MinBuyIn = RoundToUnit(listed.MinBuyIn, unit);
    // The maximum is rounded down to the unit but never falls below the minimum.
    setup.Facts.MaxBuyIn = std::max(setup.Facts.MinBuyIn, listed.MaxBuyIn / unit * unit);
    setup.Config = *config;
    setup.Robots = RobotsFor(listed.Seats);
    if (const auto robots = FServices->Db.Scalar(
            QStringLiteral("SELECT robots FROM table_robots WHERE table_id = ?"), {listed.Id}))
        setup.Robots = std::clamp(robots->toInt(), 0, listed.Seats);
    if (const auto hash = FServices->Db.Scalar(
            QStringLiteral("SELECT password_hash FROM table_passwords WHERE table_id = ?"), {listed.Id}))
        setup.PasswordHash = hash->toString().toStdString();
    // A live table needs two robots to play; a private table (with a password) is never live.
    setup.Live = FLive.count(listed.Id) > 0 && setup.PasswordHash.empty();
    if (setup.Live)
        setup.Robots = std::max(setup.Robots, std::min(2, listed.Seats));
    // With --seed every table deals and its robots choose the same way on every run.
    std::unique_ptr<RandomSource> deck;
    std::unique_ptr<RandomSource> robots;
    // Deck and robots take different seeds, each offset by the table id, so tables differ from
    // each other but repeat from run to run.
    if (const auto seed = FServices->Config.Seed) {
        deck = std::make_unique<SeededRandom>(*seed * 1000003ULL + static_cast<std::uint64_t>(listed.Id));
        robots = std::make_unique<SeededRandom>(*seed * 7919ULL + static_cast<std::uint64_t>(listed.Id) + 17);
    } else {
        deck = std::make_unique<SecureRandom>();
        // Even without --seed, robots use a seeded generator, seeded once from the secure source.
        robots = std::make_unique<SeededRandom>(SecureRandom().Next64());
    }
    TableHost host{*FServices, DirectoryOf(*FServices), *FHands, FTiming, &FSeatHooks, {}};
    if (Clustered())
        host.OwnsSeats = [this](std::int32_t tableId) {
            return ClusterStore(FServices->Db)
                .HoldsLocked(QString::fromLatin1(ClusterModule::TableLease), tableId, FNodeId);
        };
    auto table =
        std::make_unique<TableProcess>(std::move(host), std::move(setup), std::move(deck), std::move(robots));
    TableProcess *raw = table.get();
    FTables[listed.Id] = std::move(table);
    return raw;
}

TableProcess *TablesModule::Table(std::int32_t processId)
{
    // Returns a running table, or else opens a listed one here. Null when unlisted, unconfigurable
    // or, in a cluster, not claimable.
    if (const auto it = FTables.find(processId); it != FTables.end())
        return it->second.get();
    const TableDirectory *directory = FServices ? DirectoryOf(*FServices) : nullptr;
    const LobbyTable *listed = directory ? directory->FindTable(processId) : nullptr;
    return listed ? Open(*listed) : nullptr;
}

void TablesModule::SetTablePassword(Database &db, std::int32_t tableId, const std::string &password,
                                    int iterations)
{
    // An empty password makes the table open again.
    if (password.empty()) {
        db.Exec(QStringLiteral("DELETE FROM table_passwords WHERE table_id = ?"), {tableId});
        return;
    }
    const PasswordHasher::Hash h = PasswordHasher::Make(password, iterations);
    // Stored as iterations:salt:digest in hex, the form TableProcess::PasswordMatches splits. A
    // running table keeps the hash it was opened with.
    const QString text = QString::number(h.Iterations) + QLatin1Char(':') +
                         QString::fromLatin1(h.Salt.toHex()) + QLatin1Char(':') +
                         QString::fromLatin1(h.Digest.toHex());
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO table_passwords (table_id, password_hash) VALUES (?, ?)"),
            {tableId, text});
}

void TablesModule::SetTableRobots(Database &db, std::int32_t tableId, int robots)
{
    // Read only when a table opens, so a running table keeps its robot count.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO table_robots (table_id, robots) VALUES (?, ?)"),
            {tableId, robots});
}

std::vector<std::string> TablesModule::ActionNames() const
{
    std::vector<std::string> names = TableProcess::ActionNames();
    // Hooks registered with an empty function are not listed.
    for (const auto &[name, hook] : FActionHooks)
        if (hook)
            names.push_back(name);
    return names;
}

void TablesModule::GameAction(RequestContext &ctx)
{
    const std::int32_t processId = ctx.Int("processid", 1, INT32_MAX);
    const Session &session = ctx.Sess();
    // A view speaks for the user logged in on its connection and nobody else.
    if (const auto claimed = ctx.OptInt("userid", 0, INT32_MAX);
        claimed && *claimed != 0 && *claimed != session.UserId)
        throw BadRequest(result::WrongRequest, "game action for another user");
    pugi::xml_node action = ctx.Command().first_child();
    // Skips text and other non-element children to reach the first element.
    while (action && action.type() != pugi::node_element)
        action = action.next_sibling();
    if (!action)
        throw BadRequest(result::WrongRequestFormat, "game action without an action");
    // Hooks are tried before any table, so a hooked name never reaches a table process.
    if (const auto hook = FActionHooks.find(action.name()); hook != FActionHooks.end() && hook->second) {
        hook->second({session.ConnectionId, session.UserId, session.LoginName}, processId, action);
        return;
    }
    // This may open the table here, which in a cluster fails when another node holds the lease;
    // the foreign handler and the relay are tried next.
    TableProcess *table = Table(processId);
    if (!table && FForeign &&
        FForeign({session.ConnectionId, session.UserId, session.LoginName}, processId, action))
        return;
    // A table another node runs: the action goes there, and the table's messages come back.
    if (!table && FRelay &&
        FRelay->Forward({session.ConnectionId, session.UserId, session.LoginName}, processId, action))
        return;
    if (!table) {
        ctx.Reply("<object name=\"process\"><gaaction processid=\"" + std::to_string(processId) +
                  "\"><procclose reason=\"This table is closed.\"/></gaaction></object>");
        return;
    }
    table->HandleAction({session.ConnectionId, session.UserId, session.LoginName}, action);
}

void TablesModule::OnLogin(ServerServices &services, const Session &session)
{
    // The snapshots follow the login reply, so the client knows who it is when they arrive.
    const std::uint64_t connection = session.ConnectionId;
    // Queued, so it runs after the login reply. The session is looked up again by connection id,
    // since it may have closed or logged out by then.
    QMetaObject::invokeMethod(
        this,
        [this, &services, connection] {
            const Session *s = services.Hub.FindSession(connection);
            if (!s || !s->LoggedIn())
                return;
            for (auto &[id, table] : FTables)
                table->UserLoggedIn({s->ConnectionId, s->UserId, s->LoginName});
            if (FRelay)
                FRelay->LoggedIn(*s);
        },
        Qt::QueuedConnection);
}

void TablesModule::OnLogout(ServerServices &, const Session &session)
{
    // Logout is treated like a closed connection: tables forget it and other nodes are told.
    for (auto &[id, table] : FTables)
        table->ConnectionGone(session.ConnectionId);
    if (FRelay)
        FRelay->Gone(session.ConnectionId);
}

void TablesModule::OnConnectionClosed(ServerServices &, const Session &session)
{
    for (auto &[id, table] : FTables)
        table->ConnectionGone(session.ConnectionId);
    if (FRelay)
        FRelay->Gone(session.ConnectionId);
}

} // namespace cr
