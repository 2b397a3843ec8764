#pragma once
#include "protocol/ServerModule.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cr {

class RequestContext;
class TableProcess;
class TablesModule;
class TableDirectory;
struct TableRequester;

// Waiting lists of the cash tables: one list per table and one per group (the tables of
// one game and stake), where a player waits for the first table of the group with at
// least a chosen number of players. When a seat is free the first player in line who is
// connected gets the offer ("wltakeplace") and the seat is held for OfferSeconds; the
// offer ends when he sits down, declines ("wldecline"), leaves the list, or it runs out
// (OfferSeconds + OfferGraceSeconds, then "wlcancel" and the next in line). A full table
// with robots lets a robot stand up between hands for a waiting person. A player may
// wait on several lists; sitting down at a table takes him off every list of its group.
// A player whose connection is gone keeps his places for ReconnectSeconds.
class WaitingListModule : public QObject, public ServerModule {
    Q_OBJECT
public:
    static constexpr const char *ModuleName = "waitinglists";
    static constexpr int OfferSeconds = 30;
    static constexpr int OfferGraceSeconds = 10;
    static constexpr int ReconnectSeconds = 120;
    using Clock = std::function<std::int64_t()>;

    struct Entry {
        std::int32_t UserId = 0;
        std::string Name;
        int MinPlayers = 0;           // group lists only
        std::int64_t AwaySinceMs = 0; // 0 while connected
    };
    struct Offer {
        std::int32_t UserId = 0;
        std::int32_t FromTable = 0; // the list the offer came from: a table's
        std::int32_t FromGroup = 0; // or a group's
        std::int64_t ExpiresMs = 0;
    };

    explicit WaitingListModule(Clock clock = {});
    void SetClock(Clock clock) { FClock = std::move(clock); }

    std::string Name() const override { return ModuleName; }
    void Register(CommandRegistry &registry, ServerServices &services) override;
    void Start(ServerServices &services) override;
    void OnLogin(ServerServices &services, const Session &session) override;
    void OnLogout(ServerServices &services, const Session &session) override;
    void OnConnectionClosed(ServerServices &services, const Session &session) override;

    void GetInfo(RequestContext &ctx);
    void Join(RequestContext &ctx);
    void Leave(RequestContext &ctx);
    void Decline(const TableRequester &who, std::int32_t tableId);

    // Named timer handler (once a second): offers that ran out, places of players gone too long.
    void SweepTimerTimer();
    // Offers seats wherever one is free and somebody waits.
    void Match();

    const std::vector<Entry> *TableList(std::int32_t tableId) const;
    const std::vector<Entry> *GroupList(std::int32_t groupId) const;
    const Offer *OfferAt(std::int32_t tableId) const;

private:
    void Seated(TableProcess &table, std::int32_t userId);
    void MatchTable(TableProcess &table);
    void MakeOffer(TableProcess &table, const Entry &entry, std::int32_t fromTable, std::int32_t fromGroup);
    // Ends the offer at a table; Remove takes the player off the list it came from.
    void EndOffer(std::int32_t tableId, bool remove, bool withdraw);
    void RemoveUser(std::vector<Entry> &list, std::int32_t userId);
    bool OfferedElsewhere(std::int32_t userId, std::int32_t tableId) const;
    void PushLobby(std::int32_t tableId);
    std::int32_t GroupOf(std::int32_t tableId) const;
    int SeatedPlayers(TableProcess &table) const;

    ServerServices *FServices = nullptr;
    TablesModule *FTables = nullptr;
    TableDirectory *FDirectory = nullptr;
    Clock FClock;
    std::map<std::int32_t, std::vector<Entry>> FTableLists;
    std::map<std::int32_t, std::vector<Entry>> FGroupLists;
    std::map<std::int32_t, Offer> FOffers; // by table
    bool FMatching = false;
    QTimer SweepTimer;
};

} // namespace cr
