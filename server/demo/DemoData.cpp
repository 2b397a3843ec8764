/*
 * Builds the demo world a server starts with: a fixed lobby of cash tables, mini tourneys and
 * scheduled tournaments, funded demo accounts, and optional bulk load-test accounts. BuildDemoData
 * drives the rest: it stores and lists the lobby through BuildDemoLobby, seats robots at one
 * play-money table when the tables module is loaded, creates and funds each missing demo player,
 * then calls BuildBulkPlayers. DemoTables and DemoTournaments only compute rows from the constant
 * plans here, so the same ids come out on every run; only tournament start times depend on the
 * clock. Accounts are looked up by name first, so an existing name is neither recreated nor funded
 * again.
 */
#include "demo/DemoData.h"

#include "accounts/AccountStore.h"
#include "accounts/AccountsModule.h"
#include "accounts/PasswordHasher.h"
#include "cashier/Ledger.h"
#include "cashier/Money.h"
#include "config/ServerConfig.h"
#include "lobby/LobbyModule.h"
#include "lobby/LobbyStore.h"
#include "lobby/TableDirectory.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerModule.h"
#include "protocol/ServerServices.h"
#include "store/Database.h"
#include "tables/TablesModule.h"

#include <QDateTime>
#include <array>

namespace cr {

namespace {

constexpr std::int64_t HourMs = 3600LL * 1000;

// Names are taken in order and wrap with a modulo; the 50 cash tables use the first 50, so none
// repeats.
constexpr std::array<const char *, 66> TableNames = {
    "Achernar", "Acrux",      "Adhara",  "Albireo",   "Alcor",      "Aldebaran", "Algol",     "Alioth",
    "Alkaid",   "Almach",     "Alnair",  "Alnilam",   "Alphard",    "Altair",    "Ankaa",     "Antares",
    "Arcturus", "Atria",      "Avior",   "Bellatrix", "Betelgeuse", "Canopus",   "Capella",   "Castor",
    "Deneb",    "Diphda",     "Dubhe",   "Elnath",    "Eltanin",    "Enif",      "Fomalhaut", "Gacrux",
    "Hadar",    "Hamal",      "Izar",    "Kochab",    "Markab",     "Menkar",    "Merak",     "Mimosa",
    "Mintaka",  "Mirach",     "Mirfak",  "Mizar",     "Nunki",      "Peacock",   "Polaris",   "Pollux",
    "Procyon",  "Rasalhague", "Regulus", "Rigel",     "Sabik",      "Sadr",      "Saiph",     "Scheat",
    "Shaula",   "Sirius",     "Spica",   "Suhail",    "Tarazed",    "Thuban",    "Vega",      "Wezen",
    "Zosma",    "Zaurak"};

// DemoTables makes one table for each limit in Limits, each of the two currencies and each of the
// first StakeLevels big-blind entries.
struct GamePlan {
    int GameType;
    std::vector<LimitKind> Limits;
    int Seats;
    int StakeLevels; // how many of the stake levels below
};

// Cash tables: every game in the limits it is played in, for play and real money.
const GamePlan Plans[] = {
    {1, {LimitKind::Fixed, LimitKind::Pot, LimitKind::NoLimit}, 10, 3},
    {2, {LimitKind::Fixed, LimitKind::Pot, LimitKind::NoLimit}, 10, 2},
    {3, {LimitKind::Fixed, LimitKind::Pot}, 10, 2},
    // Stud is dealt fixed limit only; two sets of fixed tables keep its list as long as the others.
    {4, {LimitKind::Fixed, LimitKind::Fixed}, 8, 2},
    {5, {LimitKind::Fixed}, 8, 2},
};

// Big blinds per stake level, in whole-unit hundredths.
constexpr std::int64_t RealBigBlinds[] = {50, 100, 200};      // $0.50, $1, $2
// Both arrays hold three levels, so a StakeLevels above 3 would index past their end; DemoTables
// multiplies the chosen entry by 100 to get the stored big blind.
constexpr std::int64_t PlayBigBlinds[] = {1000, 5000, 20000}; // 10, 50, 200

struct DemoPlayer {
    const char *Name;
    const char *Password;
};

// The position in this list is the index FundDemoAccount receives.
constexpr DemoPlayer Players[] = {
    {"demo1", "demo1pass"}, {"demo2", "demo2pass"}, {"demo3", "demo3pass"},
    {"demo4", "demo4pass"}, {"demo5", "demo5pass"}, {"demo6", "demo6pass"},
};

// Expands the plans into 50 cash tables with ids 101..150 (Hold'em 3 limits × 2 currencies × 3
// levels = 18, then 12, 8, 8 and 4), then four mini tourneys with ids 401..404. The loops nest
// game, limit, currency (2 before 1) and level, which fixes each id: id 104 is Hold'em fixed
// limit, currency 1, level 0.
std::vector<LobbyTable> DemoTables()
{
    std::vector<LobbyTable> tables;
    std::int32_t id = 101;
    std::size_t name = 0;
    for (const GamePlan &plan : Plans)
        for (const LimitKind limit : plan.Limits)
            for (const int currency : {2, 1})
                for (int level = 0; level < plan.StakeLevels; ++level) {
                    LobbyTable t;
                    t.Id = id++;
                    t.Name = TableNames[name++ % TableNames.size()];
                    t.GameTypeId = plan.GameType;
                    t.Limit = limit;
                    t.Currency = currency;
                    // Example: currency 2 at level 0 gives a big blind of 50 × 100 = 5000, small
                    // blind 2500, a no-limit minimum buy-in of 20 × 5000 = 100000 and a maximum of
                    // 500000.
                    const std::int64_t bb = (currency == 2 ? RealBigBlinds : PlayBigBlinds)[level] * 100;
                    t.BigBlind = bb;
                    t.SmallBlind = bb / 2;
                    t.MinBuyIn = (limit == LimitKind::Fixed ? 10 : 20) * bb;
                    t.MaxBuyIn = 100 * bb;
                    // One short-handed table per game and limit keeps the lists varied.
                    t.Seats = level == 1 && plan.Seats == 10 ? 6 : plan.Seats;
                    tables.push_back(std::move(t));
                }
    // Single-table tournaments listed like tables.
    struct Mini {
        const char *Name;
        int Game;
        LimitKind Limit;
        int Currency;
        int Seats;
        std::int64_t BuyIn, Fee;
    };
    const Mini minis[] = {
        {"Ten-Seat Turbo", 1, LimitKind::NoLimit, 2, 10, Money::FromWhole(5), 5000},
        {"Six-Max Classic", 1, LimitKind::NoLimit, 1, 6, Money::FromWhole(100), 0},
        {"Omaha Sprint", 2, LimitKind::Pot, 2, 6, Money::FromWhole(10), Money::FromWhole(1)},
        {"Heads-Up Duel", 1, LimitKind::NoLimit, 2, 2, Money::FromWhole(20), Money::FromWhole(1)},
    };
    // A separate id range keeps these apart from the cash ids as long as there are at most 300
    // cash tables.
    id = 401;
    for (const Mini &m : minis) {
        LobbyTable t;
        t.Id = id++;
        t.Name = m.Name;
        // BuildDemoData relies on this subcategory to skip the Six-Max Classic, which otherwise
        // passes its robot-table test.
        t.SubCategoryId = subcategory::MiniTourneys;
        t.GameTypeId = m.Game;
        t.Limit = m.Limit;
        t.Currency = m.Currency;
        t.Seats = m.Seats;
        t.TourneyBuyIn = m.BuyIn;
        t.TourneyFee = m.Fee;
        t.BigBlind = m.Currency == 2 ? 200000 : Money::FromWhole(20);
        t.SmallBlind = t.BigBlind / 2;
        t.State = "Registering";
        tables.push_back(std::move(t));
    }
    return tables;
}

// Kind 1 rows start at the next full hour plus their offset; kind 2 rows get StartMs 0. Only a
// scheduled row at least 24 h away is Announced, here just 604. Example: nowMs at 5.5 h gives (5 +
// 1) × 3600000 = 21600000; at exactly 6 h it gives 7 h, so a start never equals now.
std::vector<LobbyTournament> DemoTournaments(std::int64_t nowMs)
{
    // Scheduled tournaments start on the next full hour and later.
    const std::int64_t nextHour = (nowMs / HourMs + 1) * HourMs;
    struct Plan {
        std::int32_t Id;
        int Kind;
        const char *Name;
        int Game;
        LimitKind Limit;
        int Currency;
        std::int64_t BuyIn, Fee;
        std::int64_t StartOffsetMs;
        int MaxEntrants;
        std::int32_t Master;
    };
    const Plan plans[] = {
        {501, 2, "Sit & Go 6-Max", 1, LimitKind::NoLimit, 2, Money::FromWhole(10), Money::FromWhole(1), 0, 6,
         0},
        {502, 2, "Sit & Go 9-Seat Play", 1, LimitKind::NoLimit, 1, Money::FromWhole(500), 0, 0, 9, 0},
        {503, 2, "Omaha Sit & Go", 2, LimitKind::Pot, 2, Money::FromWhole(5), 5000, 0, 6, 0},
        {504, 2, "Heads-Up Sit & Go", 1, LimitKind::NoLimit, 2, Money::FromWhole(20), Money::FromWhole(1), 0,
         2, 0},
        {601, 1, "Hourly Freeroll", 1, LimitKind::NoLimit, 1, 0, 0, 0, 500, 0},
        {602, 1, "Nightly Hold'em", 1, LimitKind::NoLimit, 2, Money::FromWhole(20), Money::FromWhole(2),
         3 * HourMs, 0, 0},
        {603, 1, "Nightly Satellite", 1, LimitKind::NoLimit, 2, Money::FromWhole(2), 2000, HourMs, 100, 602},
        {604, 1, "Omaha Weekly", 3, LimitKind::Pot, 2, Money::FromWhole(50), Money::FromWhole(5), 24 * HourMs,
         0, 0},
    };
    std::vector<LobbyTournament> out;
    for (const Plan &p : plans) {
        LobbyTournament t;
        t.Id = p.Id;
        t.Kind = p.Kind;
        t.Name = p.Name;
        t.GameTypeId = p.Game;
        t.Limit = p.Limit;
        t.Currency = p.Currency;
        t.BuyIn = p.BuyIn;
        t.Fee = p.Fee;
        t.StartMs = p.Kind == 1 ? nextHour + p.StartOffsetMs : 0;
        t.MaxEntrants = p.MaxEntrants;
        t.State = p.Kind == 1 && p.StartOffsetMs >= 24 * HourMs ? "Announced" : "Registering";
        t.MasterTournamentId = p.Master;
        out.push_back(std::move(t));
    }
    return out;
}

// Returns the account id, or 0 when FindLogin finds none; callers use it as an existence test.
std::int32_t ExistingUser(Database &db, const std::string &name)
{
    const std::optional<AccountStore::LoginRow> row = AccountStore(db).FindLogin(name);
    return row ? row->Id : 0;
}

// Credits four currencies; currency 2 grows with the index, so demo1 gets 500 whole units and
// demo6 gets 1000. INSERT OR IGNORE skips the address when a conflicting row already exists.
void FundDemoAccount(Database &db, std::int32_t userId, int index)
{
    Ledger ledger(db);
    ledger.Credit(userId, 1, Money::FromWhole(5000), "Demo credit", "Demo play chips");
    ledger.Credit(userId, 2, Money::FromWhole(500 + 100 * index), "Demo credit", "Demo money");
    ledger.Credit(userId, 3, Money::FromWhole(25), "Demo credit", "Demo bonus");
    ledger.Credit(userId, 4, Money::FromWhole(120), "Demo credit", "Demo loyalty points");
    // A mailing address on file lets the demo players open the deposit and cash-out windows.
    db.Exec(
        QStringLiteral("INSERT OR IGNORE INTO cashier_addresses (user_id, first_name, last_name, address1, "
                       "address2, city, country_id, state_id, province, zip, phone) "
                       "VALUES (?, ?, 'Demo', '1 Card Room Lane', '', 'Albany', 840, 34, '', '12207', "
                       "'+1 518 555 0100')"),
        {userId, QStringLiteral("Player%1").arg(index + 1)});
}

} // namespace

// Creates missing accounts 1..count in one transaction, skipping existing names; the return value
// and the log line count only new ones, though the logged range always spans 1..count. A count of
// zero or less returns 0 before hashing or logging.
int BuildBulkPlayers(ServerServices &services, int count)
{
    if (count <= 0)
        return 0;
    // One hash for them all: every bulk account has the same published password, so a salt
    // per account would protect nothing, and hashing ten thousand times would take minutes.
    const PasswordHasher::Hash hash = PasswordHasher::Make(BulkPassword, services.Config.PasswordIterations);
    int created = 0;
    services.Db.Transaction([&] {
        AccountStore store(services.Db);
        for (int i = 1; i <= count; ++i) {
            const std::string name = BulkPrefix + std::to_string(i);
            if (ExistingUser(services.Db, name))
                continue;
            const std::int32_t id = store.Insert(name, hash);
            services.Db.Exec(
                QStringLiteral("UPDATE users SET first_name = ?, last_name = 'Bulk', email = ?, "
                               "location = 'Load Town', email_validated = 1 WHERE id = ?"),
                {QString::fromStdString(name), QString::fromStdString(name + "@bulk.invalid"), id});
            // Every loaded module is told of each new id inside the same transaction.
            for (ServerModule *m : services.Modules)
                m->OnUserCreated(services, id);
            ++created;
        }
    });
    services.Log.Write("demo: " + std::to_string(created) + " bulk accounts created (" + BulkPrefix + "1.." +
                       BulkPrefix + std::to_string(count) + ")");
    return created;
}

// Returns 54 tables plus 8 tournaments, that is 62.
int BuildDemoLobby(Database &db, TableDirectory *directory, std::int64_t nowMs)
{
    const std::vector<LobbyTable> tables = DemoTables();
    const std::vector<LobbyTournament> tournaments = DemoTournaments(nowMs);
    db.Transaction([&] {
        for (const LobbyTable &t : tables)
            LobbyStore::SaveTable(db, t);
        for (const LobbyTournament &t : tournaments)
            LobbyStore::SaveTournament(db, t);
    });
    if (directory) {
        for (const LobbyTable &t : tables)
            directory->AddTable(t);
        for (const LobbyTournament &t : tournaments)
            directory->AddTournament(t);
    }
    return static_cast<int>(tables.size() + tournaments.size());
}

std::vector<DemoAccount> BuildDemoData(ServerServices &services)
{
    auto *lobby = dynamic_cast<LobbyModule *>(services.FindModule("lobby"));
    // Without a lobby module the rows are still stored; only the directory listing is skipped.
    BuildDemoLobby(services.Db, lobby ? &lobby->Directory() : nullptr, QDateTime::currentMSecsSinceEpoch());
    // One play-money Hold'em table full of robots: a full table whose waiting list a
    // player can join; a robot makes room when somebody waits.
    for (const LobbyTable &t :
         services.FindModule(TablesModule::ModuleName) ? DemoTables() : std::vector<LobbyTable>())
        if (t.Currency == 1 && t.GameTypeId == 1 && t.Seats == 6 && t.SubCategoryId == 0) {
            // DemoTables is rebuilt only when the tables module exists, else the loop sees an
            // empty list. In table order the first match is id 105, Hold'em fixed limit in
            // currency 1 at level 1, made six-seated; only that table gets robots, one per seat.
            TablesModule::SetTableRobots(services.Db, t.Id, t.Seats);
            break;
        }

    std::vector<DemoAccount> accounts;
    int index = 0;
    // Every demo player is returned whether new or existing, and index advances for each entry, so
    // funding follows list position.
    for (const DemoPlayer &p : Players) {
        if (!ExistingUser(services.Db, p.Name)) {
            const std::int32_t id = AccountsModule::CreateDemoAccount(services, p.Name, p.Password);
            // Funding runs only for a just-created account, so a rerun never credits twice.
            services.Db.Transaction([&] { FundDemoAccount(services.Db, id, index); });
        }
        accounts.push_back(DemoAccount{p.Name, p.Password});
        ++index;
    }
    BuildBulkPlayers(services, services.Config.DemoBulkPlayers);
    return accounts;
}

} // namespace cr
