#pragma once
#include "lobby/TableDirectory.h"
#include "protocol/ServerModule.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace cr {

class Database;
class RequestContext;

// The lobby's side of the server: statistic definitions and the category tree sent while
// the client synchronises, the table and tournament lists with their details, and the
// summary line. It owns the TableDirectory that the table and tournament code keep
// current; every change there is pushed to all connections.
class LobbyModule : public ServerModule {
public:
    using Clock = std::function<std::int64_t()>; // UTC milliseconds

    explicit LobbyModule(Clock clock = {});

    std::string Name() const override { return "lobby"; }
    std::vector<Migration> Migrations() const override;
    void Register(CommandRegistry &registry, ServerServices &services) override;
    void Start(ServerServices &services) override;

    TableDirectory &Directory() { return FDirectory; }

    // Reply texts the clock and directory decide; public for the module's tests.
    void GetStats(RequestContext &ctx);
    void GetCategories(RequestContext &ctx);
    void GetProcesses(RequestContext &ctx);
    void GetTournaments(RequestContext &ctx);
    void GetProcessInfo(RequestContext &ctx);
    void GetTournamentInfo(RequestContext &ctx);
    void UpdateSummary(RequestContext &ctx);

private:
    // Lists what the database holds when nothing is listed yet (a fresh start, or demo
    // data written after the module started).
    void EnsureLoaded(Database &db);

    // A list reply as sent, kept until the directory's revision of its list moves on: every
    // client polling the same list gets the same bytes, built once per change.
    struct CachedList {
        std::uint64_t Revision = 0;
        std::string Object;
        std::string Text;
    };
    const std::string *CachedText(const std::map<int, CachedList> &cache, int key, std::uint64_t revision,
                                  const std::string &object) const;

    TableDirectory FDirectory;
    Clock FClock;
    std::map<int, CachedList> FTableLists;      // by subcategory
    std::map<int, CachedList> FTournamentLists; // by the kind asked for
};

} // namespace cr
