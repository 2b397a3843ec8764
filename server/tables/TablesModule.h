#pragma once
#include "protocol/ServerModule.h"
#include "tables/HandRecorder.h"
#include "tables/TableProcess.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cr {

class ClusterModule;
class Database;
class RequestContext;
class TableRelay;
struct LobbyTable;

// The game tables of cardroomd. Every cash table the lobby lists gets a TableProcess with
// robots in some of its seats; the views' game actions ("gaaction" in the "gameadapter"
// object, or the bare "%<process>,<dispatcher>*" text) reach the table named by their
// "processid". Logins, logouts and closed connections are passed on so seated players are
// protected while away and get a fresh snapshot when they come back.
class TablesModule : public QObject, public ServerModule {
    Q_OBJECT
public:
    static constexpr const char *ModuleName = "tables";

    TablesModule();
    ~TablesModule() override;

    std::string Name() const override { return ModuleName; }
    std::vector<Migration> Migrations() const override;
    void Register(CommandRegistry &registry, ServerServices &services) override;
    void Start(ServerServices &services) override;
    void OnLogin(ServerServices &services, const Session &session) override;
    void OnLogout(ServerServices &services, const Session &session) override;
    void OnConnectionClosed(ServerServices &services, const Session &session) override;

    // Robot think time and the pause between hands; applies to every table at once.
    void SetTiming(const TableTiming &timing) { FTiming = timing; }
    // The running table, opened from the lobby's listing when needed; nullptr when the lobby
    // lists no such cash table.
    TableProcess *Table(std::int32_t processId);
    std::size_t TableCount() const { return FTables.size(); }
    HandRecorder &Hands() { return *FHands; }
    // The waiting lists' view of every table's seats.
    TableSeatHooks &SeatHooks() { return FSeatHooks; }
    // A game action a table does not handle itself (e.g. the decline of a seat offer):
    // the requester, the table's process id and the action element.
    using ActionHook = std::function<void(const TableRequester &, std::int32_t, pugi::xml_node)>;
    void SetActionHook(const std::string &name, ActionHook hook) { FActionHooks[name] = std::move(hook); }
    // Every game action a "gaaction" may carry: the tables' own and the hooks set so far.
    std::vector<std::string> ActionNames() const;
    // Robots seated at a table, up to every seat; takes effect when the table opens next.
    static void SetTableRobots(Database &db, std::int32_t tableId, int robots);
    template <class Fn> void ForEachTable(Fn &&fn)
    {
        for (auto &[id, table] : FTables)
            fn(*table);
    }

    // Protects a table with a password (empty removes it); takes effect when the table
    // opens next. Only a salted hash is stored.
    static void SetTablePassword(Database &db, std::int32_t tableId, const std::string &password,
                                 int iterations);
    // How many robots sit at a table of that size: always leaves seats for people.
    static int RobotsFor(int seats);
    // The tables where robots play among themselves: the first `perBand` cash tables of each
    // game, currency and stake band (the big blind's power of ten) in lobby order.
    static std::set<std::int32_t> PickLiveTables(const std::vector<const LobbyTable *> &tables, int perBand);
    static int StakeBand(std::int64_t bigBlind);
    bool IsLive(std::int32_t tableId) const { return FLive.count(tableId) > 0; }
    // The engine's rules for a listed table; nothing when the table is not a cash table.
    static std::optional<TableConfig> ConfigFor(const LobbyTable &table);

    // Game actions for processes that are not cash tables (tournament tables) go here
    // first; it returns false when nobody owns that process id.
    using ForeignTables =
        std::function<bool(const TableRequester &who, std::int32_t processId, pugi::xml_node action)>;
    void SetForeignTables(ForeignTables route) { FForeign = std::move(route); }

    // Named timer handler: opens every listed cash table once the lobby is filled.
    void OpenTablesTimerTimer();

private:
    void GameAction(RequestContext &ctx);
    // Pays back the players of a server that stopped without closing its tables.
    void RecoverSeats();
    // Pays back what the saved seats of one table (every table: nothing given) hold, and
    // forgets them; inside the caller's transaction.
    void PayBackSeats(std::optional<std::int32_t> tableId, const std::string &why);
    // Several nodes: tables with saved seats that no live node leases (their node died) are
    // claimed and their players paid back, by exactly one node.
    void AdoptOrphanedSeats();
    // Several nodes: tables nobody runs are taken, up to this node's share of the listed
    // cash tables (live ones first); idle tables past the share are given up, so a node
    // that joins later gets tables too.
    void BalanceTables();
    void LeaseLost(std::int32_t tableId);
    bool Clustered() const;
    TableProcess *Open(const LobbyTable &listed);

    ServerServices *FServices = nullptr;
    ClusterModule *FCluster = nullptr;
    QString FNodeId;                    // the leases this node holds are released under it at shutdown
    std::unique_ptr<TableRelay> FRelay; // play at tables other nodes run
    std::unique_ptr<HandRecorder> FHands;
    TableTiming FTiming;
    ForeignTables FForeign;
    std::map<std::int32_t, std::unique_ptr<TableProcess>> FTables;
    std::set<std::int32_t> FLive;
    TableSeatHooks FSeatHooks;
    std::map<std::string, ActionHook> FActionHooks;
    QTimer OpenTablesTimer;
};

} // namespace cr
