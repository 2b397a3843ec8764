#pragma once
#include "protocol/ServerModule.h"
#include "tournaments/Tournament.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>

namespace cr {

class ClusterModule;
class RequestContext;

// The tournaments of cardroomd: one Tournament per listed sit & go or scheduled tournament,
// the "tournament" object's requests of the client's tournament lobby, the game actions of
// tournament tables (passed on by the tables module), the next copy of a sit & go once one
// starts, repeated scheduled tournaments, satellites seating their winners, and at start-up
// the cancellation (with refunds) of whatever a stop left unfinished.
class TournamentsModule : public QObject, public ServerModule {
    Q_OBJECT
public:
    static constexpr const char *ModuleName = "tournaments";

    TournamentsModule();
    ~TournamentsModule() override;

    std::string Name() const override { return ModuleName; }
    std::vector<Migration> Migrations() const override;
    void Register(CommandRegistry &registry, ServerServices &services) override;
    void Start(ServerServices &services) override;
    void OnLogout(ServerServices &services, const Session &session) override;
    void OnConnectionClosed(ServerServices &services, const Session &session) override;

    void SetTiming(const TournamentTiming &timing) { FTiming = timing; }
    Tournament *Find(std::int32_t id);
    std::size_t TournamentCount() const { return FTournaments.size(); }
    // Several nodes: the room's tournaments run on the one node holding their lease; true here.
    bool RunsHere() const { return FRunning; }
    // Lists and runs a tournament (tests and the demo extras).
    Tournament &Add(TournamentDefinition definition);
    // A game action for a tournament table; false when no tournament owns that process.
    bool GameAction(std::uint64_t connectionId, std::int32_t userId, std::int32_t processId,
                    pugi::xml_node action);
    // Where a player plays in a tournament (find player).
    std::optional<std::pair<std::int32_t, std::string>> Locate(std::int32_t userId) const;

    // Named timer handler: takes up the listed tournaments once the lobby is filled.
    void LoadTimerTimer();

private:
    // Takes the tournaments on: what a stop left unfinished is cancelled and refunded, then
    // every listed tournament is loaded.
    void RunHere();
    // Several nodes: claims the tournaments' lease when no live node holds it.
    void ClaimTournaments();
    using Body = void (TournamentsModule::*)(RequestContext &, Tournament &);
    void Run(RequestContext &ctx, Body body);
    void GetInfo(RequestContext &ctx, Tournament &t);
    void GetPlayers(RequestContext &ctx, Tournament &t);
    void GetProcesses(RequestContext &ctx, Tournament &t);
    void GetProcessPlayers(RequestContext &ctx, Tournament &t);
    void GetLevels(RequestContext &ctx, Tournament &t);
    void DoRegister(RequestContext &ctx, Tournament &t);
    void DoUnregister(RequestContext &ctx, Tournament &t);
    void DoRebuy(RequestContext &ctx, Tournament &t);
    void DoAutoRebuy(RequestContext &ctx, Tournament &t);

    void Started(std::int32_t id);
    void Finished(std::int32_t id);
    void ReopenMini(std::int32_t id);
    bool SeatWinner(std::int32_t master, std::int32_t userId, const std::string &name,
                    std::int32_t satellite);
    TournamentHost Host();

    ServerServices *FServices = nullptr;
    ClusterModule *FCluster = nullptr;
    bool FRunning = false;
    QString FNodeId; // several nodes: this node's id, to release the lease at the stop
    TournamentTiming FTiming;
    std::map<std::int32_t, std::unique_ptr<Tournament>> FTournaments;
    std::int32_t FNextId = 1000;
    QTimer LoadTimer;
};

} // namespace cr
