/*
 * Answers the lobby's public commands: statistic definitions, the category tree, the table and
 * tournament lists, per-table and per-tournament details, and the summary line. Register ties each
 * command name to a member handler and points the owned TableDirectory's broadcast at the
 * connection hub. Start and every handler except the catalog ones first call EnsureLoaded, which
 * fills an empty directory from the database. List replies are cached together with the
 * directory's revision of that list and the reply object, and are rebuilt only when either of
 * these changes. The injected clock lets tests fix the summary times.
 */
#include "lobby/LobbyModule.h"

#include "cashier/Money.h"
#include "lobby/LobbyStore.h"
#include "protocol/BadRequest.h"
#include "protocol/CommandRegistry.h"
#include "protocol/ConnectionHub.h"
#include "protocol/ReplyBuilder.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace cr {

namespace {

void AppendEntries(ReplyBuilder::Element element, const LobbyEntries &entries)
{
    for (const auto &[id, value] : entries)
        element.Child("stat").Attr("id", id).Attr("value", value);
}

// Order numbers start at 1 and follow the catalog's sequence, so three columns get orders 1, 2 and
// 3.
void AppendColumns(ReplyBuilder::Element command, int subCategoryId)
{
    auto columns = command.Child("columns");
    int order = 1;
    for (const int id : LobbyCatalog::Columns(subCategoryId))
        columns.Child("column").Attr("id", id).Attr("order", order++);
}

// The C locale keeps day and month names in English whatever the host's locale is, and the UTC
// zone keeps the text independent of the server's own zone.
std::string UtcText(std::int64_t ms, const QString &format)
{
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()), format).toStdString();
}

} // namespace

LobbyModule::LobbyModule(Clock clock) : FClock(std::move(clock))
{
    // An empty Clock falls back to the system time in milliseconds since the epoch.
    if (!FClock)
        FClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

std::vector<Migration> LobbyModule::Migrations() const
{
    return LobbyStore::Migrations();
}

void LobbyModule::Register(CommandRegistry &registry, ServerServices &services)
{
    ConnectionHub *hub = &services.Hub;
    // From here on, every create, update or delete text the directory builds goes to all
    // connections.
    FDirectory.SetBroadcast([hub](const std::string &xml) { hub->SendToAll(xml); });

    using Method = void (LobbyModule::*)(RequestContext &);
    struct Entry {
        const char *Command;
        Method Handler;
    };
    // Everything the lobby shows is public: a client lists tables before anybody logs in.
    static const Entry Table[] = {
        {"apgetstats", &LobbyModule::GetStats},
        {"apgetcategories", &LobbyModule::GetCategories},
        {"apgetprocesses", &LobbyModule::GetProcesses},
        {"togettournaments", &LobbyModule::GetTournaments},
        {"apgetprocessinfo", &LobbyModule::GetProcessInfo},
        {"togettournamentinfo", &LobbyModule::GetTournamentInfo},
        {"apupdatesummary", &LobbyModule::UpdateSummary},
    };
    // The lambda captures this, so the module has to outlive every dispatch through the registry.
    // All commands go under "api" with public access.
    for (const Entry &e : Table)
        registry.Add("api", e.Command, "lobby", Access::Public,
                     [this, h = e.Handler](RequestContext &ctx) { (this->*h)(ctx); });
}

void LobbyModule::Start(ServerServices &services)
{
    EnsureLoaded(services.Db);
}

void LobbyModule::EnsureLoaded(Database &db)
{
    // Loads only while both lists are empty, so a populated directory is never read again. With an
    // empty database, each request queries it again.
    if (FDirectory.TableCount() != 0 || FDirectory.TournamentCount() != 0)
        return;
    // Clients ask for the lists they show; a push per loaded row would only flood them.
    TableDirectory::Broadcast broadcast = FDirectory.TakeBroadcast();
    try {
        // The broadcast was taken out above, so the AddTable and AddTournament calls made during
        // the load push nothing.
        LobbyStore::LoadInto(db, FDirectory);
    } catch (...) {
        // Puts the broadcast back before rethrowing, so a failed load does not leave the directory
        // muted for later changes.
        FDirectory.SetBroadcast(std::move(broadcast));
        throw;
    }
    FDirectory.SetBroadcast(std::move(broadcast));
}

void LobbyModule::GetStats(RequestContext &ctx)
{
    ReplyBuilder reply = ctx.NewReply();
    auto cmd = reply.Command("apgetstats", result::Ok);
    for (const StatDefinition &s : LobbyCatalog::Stats())
        cmd.Child("stat").Attr("id", s.Id).Attr("name", s.Caption).Attr("propertyid", s.PropertyId);
    ctx.Reply(reply);
}

void LobbyModule::GetCategories(RequestContext &ctx)
{
    ReplyBuilder reply = ctx.NewReply();
    auto cmd = reply.Command("apgetcategories", result::Ok);
    for (const CategoryDefinition &c : LobbyCatalog::Categories()) {
        auto category = cmd.Child("category").Attr("id", c.Id).Attr("name", c.Name);
        for (const SubCategoryDefinition &s : c.SubCategories)
            category.Child("subcategory").Attr("id", s.Id).Attr("name", s.Name);
    }
    ctx.Reply(reply);
}

void LobbyModule::GetProcesses(RequestContext &ctx)
{
    // The subcategory must lie between 1 and 1000, and it must also be a table subcategory.
    // Tournament lists come through togettournaments.
    const int sub = ctx.Int("subcategoryid", 1, 1000);
    if (!LobbyCatalog::IsTableSubCategory(sub))
        throw BadRequest(result::WrongParameter, "unknown subcategory");
    EnsureLoaded(ctx.Db());
    // The revision is read after the load, so rows added by that load are not answered from an
    // older cached text.
    const std::uint64_t revision = FDirectory.TablesRevision(sub);
    // A cached text counts only for the same revision and the same reply object, because the reply
    // text is built for that object. A different object forces a rebuild.
    if (const std::string *text = CachedText(FTableLists, sub, revision, ctx.ReplyObject())) {
        ctx.Reply(*text);
        return;
    }
    ReplyBuilder reply = ctx.NewReply();
    auto cmd = reply.Command("apgetprocesses", result::Ok).Attr("subcategoryid", sub);
    AppendColumns(cmd, sub);
    auto processes = cmd.Child("processes");
    for (const LobbyTable *t : FDirectory.TablesIn(sub)) {
        auto p = processes.Child("process")
                     .Attr("id", t->Id)
                     .Attr("name", t->Name)
                     .Attr("groupid", t->GroupId)
                     .Attr("chairscount", t->Seats)
                     .Attr("gametypeid", t->GameTypeId)
                     .Attr("actiondispatcherid", t->ActionDispatcherId)
                     .Attr("currencyid", t->Currency);
        AppendEntries(p, TableDirectory::EntriesOf(*t));
    }
    // The reply is sent from the stored copy, so the first caller gets the same bytes as later
    // cache hits.
    const CachedList &stored = FTableLists[sub] = CachedList{revision, ctx.ReplyObject(), reply.Text()};
    ctx.Reply(stored.Text);
}

// Returns null for a missing key, a stale revision or another reply object. Otherwise it returns a
// pointer into the cache that stays valid until that key is stored again.
const std::string *LobbyModule::CachedText(const std::map<int, CachedList> &cache, int key,
                                           std::uint64_t revision, const std::string &object) const
{
    const auto it = cache.find(key);
    if (it == cache.end() || it->second.Revision != revision || it->second.Object != object)
        return nullptr;
    return &it->second.Text;
}

void LobbyModule::GetTournaments(RequestContext &ctx)
{
    // The client asks with kind 1 for its "Tourneys" list and 2 for "Sit && Go's"; 0 (no
    // tournament list selected) is answered like 1, the list it files the reply under.
    const int kind = ctx.Int("kind", 0, 2);
    // Kinds 0 and 1 both list the scheduled tournaments. Only kind 2 lists sit & go's.
    const int listed = kind == 2 ? 2 : 1;
    const int sub = kind == 2 ? subcategory::SitAndGos : subcategory::Tourneys;
    EnsureLoaded(ctx.Db());
    const std::uint64_t revision = FDirectory.TournamentsRevision(listed);
    // The cache is keyed by the kind asked for, not by the kind listed. Kinds 0 and 1 list the
    // same rows, but their replies echo different kind attributes.
    if (const std::string *text = CachedText(FTournamentLists, kind, revision, ctx.ReplyObject())) {
        ctx.Reply(*text);
        return;
    }
    ReplyBuilder reply = ctx.NewReply();
    auto cmd = reply.Command("togettournaments", result::Ok).Attr("kind", kind);
    AppendColumns(cmd, sub);
    auto processes = cmd.Child("processes");
    for (const LobbyTournament *t : FDirectory.TournamentsOfKind(listed)) {
        // Tournaments have no group or dispatcher, so both are sent as 0. chairscount carries
        // MaxEntrants, which is 0 for an uncapped tournament.
        auto p = processes.Child("process")
                     .Attr("id", t->Id)
                     .Attr("name", t->Name)
                     .Attr("groupid", 0)
                     .Attr("chairscount", t->MaxEntrants)
                     .Attr("gametypeid", t->GameTypeId)
                     .Attr("actiondispatcherid", 0)
                     .Attr("currencyid", t->Currency);
        AppendEntries(p, TableDirectory::EntriesOf(*t));
    }
    const CachedList &stored = FTournamentLists[kind] = CachedList{revision, ctx.ReplyObject(), reply.Text()};
    ctx.Reply(stored.Text);
}

void LobbyModule::GetProcessInfo(RequestContext &ctx)
{
    // Table ids are read within 1 to INT32_MAX, and an unknown id is refused as a wrong parameter.
    const std::int32_t id = ctx.Int("processid", 1, INT32_MAX);
    EnsureLoaded(ctx.Db());
    const LobbyTable *t = FDirectory.FindTable(id);
    if (!t)
        throw BadRequest(result::WrongParameter, "no such table");
    ReplyBuilder reply = ctx.NewReply();
    auto cmd = reply.Command("apgetprocessinfo", result::Ok).Attr("processid", id);
    // The group's value counts seated players against seats; for example, 3 players at a 10-seat
    // table gives "3 of 10".
    auto players = cmd.Child("group")
                       .Attr("name", "Players:")
                       .Attr("value", std::to_string(t->Players.size()) + " of " + std::to_string(t->Seats));
    for (const LobbySeat &s : t->Players) {
        auto player = players.Child("player")
                          .Attr("name", s.Name)
                          .Attr("city", s.City)
                          .Attr("value", Money::Display(t->Currency, s.Chips));
        // An added attribute older clients ignore: the id their notes are kept under.
        if (s.UserId > 0)
            player.Attr("userid", s.UserId);
    }
    // The waiting group's value is the queue length. Each name below it gets its place, "#1", "#2"
    // and so on, and an empty city.
    auto waiting =
        cmd.Child("group").Attr("name", "Waiting list:").Attr("value", static_cast<int>(t->Waiting.size()));
    int position = 1;
    for (const std::string &name : t->Waiting)
        waiting.Child("player")
            .Attr("name", name)
            .Attr("city", "")
            .Attr("value", "#" + std::to_string(position++));
    ctx.Reply(reply);
}

void LobbyModule::GetTournamentInfo(RequestContext &ctx)
{
    const std::int32_t id = ctx.Int("tournamentid", 1, INT32_MAX);
    EnsureLoaded(ctx.Db());
    const LobbyTournament *t = FDirectory.FindTournament(id);
    if (!t)
        throw BadRequest(result::WrongParameter, "no such tournament");
    ReplyBuilder reply = ctx.NewReply();
    auto cmd =
        reply.Command("togettournamentinfo", result::Ok).Attr("tournamentid", id).Attr("kind", t->Kind);
    // The lambda returns the new line, so callers can add a mastertournamentid attribute to it.
    const auto line = [&](const std::string &text) { return cmd.Child("line").Attr("value", text); };
    line(LobbyCatalog::GameName(t->GameTypeId) + " " + LobbyCatalog::LimitName(t->Limit));
    line("Buy-in: " + t->BuyInText());
    // The details panel shows a four-digit year, where the list shows two digits. A StartMs of 0
    // or below reads "Starts when full".
    line(t->StartMs > 0 ? "Start: " + UtcText(t->StartMs, QStringLiteral("MM/dd/yyyy hh:mm")) + " UTC"
                        : std::string("Starts when full"));
    line("Entrants: " + t->EntrantsText());
    line("Status: " + t->State);
    if (t->MasterTournamentId > 0)
        line("Satellite to").Attr("mastertournamentid", t->MasterTournamentId);
    for (const LobbyInfoLine &extra : t->Extra) {
        auto l = line(extra.Text);
        if (extra.MasterTournamentId > 0)
            l.Attr("mastertournamentid", extra.MasterTournamentId);
    }
    ctx.Reply(reply);
}

void LobbyModule::UpdateSummary(RequestContext &ctx)
{
    EnsureLoaded(ctx.Db());
    // The clock is read once, so the short and the long time texts show the same instant.
    const std::int64_t now = FClock();
    ReplyBuilder reply = ctx.NewReply();
    // Players counts everyone seated at any table plus the entrants of running tournaments.
    // Processes counts only tables with at least one seated player.
    reply.Command("apupdatesummary", result::Ok)
        .Attr("players", FDirectory.ActivePlayers())
        .Attr("processes", FDirectory.ActiveTables())
        .Attr("servertime", "Server time: " + UtcText(now, QStringLiteral("hh:mm")) + " UTC")
        .Attr("serverlongdatetime", UtcText(now, QStringLiteral("dddd, MMMM d, yyyy hh:mm:ss")) + " UTC");
    ctx.Reply(reply);
}

} // namespace cr
