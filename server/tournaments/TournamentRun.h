#pragma once
#include "engine/RobotBrain.h"
#include "tables/GameMessages.h"
#include "tournaments/TournamentPlay.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>

namespace cr {

class ConnectionHub;

// How quickly a tournament moves on. Tests set the delays to 0.
struct TournamentTiming {
    int RobotThinkMs = 900;
    int NextHandMs = 2500;
    int AwayTurnMs = 5000; // a player who is not connected is folded or checked for this soon
    int StartDelayMs = 5000;
    int RobotFillMs = 1500; // robots take a sit & go's free places this long after a person registers
};

// The tables of one running tournament: deals hands at every table, lets robots and people
// act, sends every table's game messages to the connections watching it, moves players when
// the play balances the tables, raises the blinds on a clock and stops for breaks. What
// concerns money and the players' own notices is the owner's (Tournament), told through
// the hooks.
class TournamentRun : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int table, const TournamentPlay::Outcome &)> HandDone;
        std::function<bool(TournamentEntrant &)> Rebuy; // automatic rebuy of a busted player
        std::function<void(int level)> LevelChanged;
        std::function<void(bool onBreak)> BreakChanged;
        std::function<void(const std::string &why)> Failed;
    };

    TournamentRun(std::int32_t tournamentId, std::string name, ConnectionHub &hub,
                  const TournamentTiming &timing, std::unique_ptr<TournamentPlay> play,
                  std::unique_ptr<RandomSource> robots, Hooks hooks);
    ~TournamentRun() override;

    // Deals the first hands after the start delay.
    void Begin();
    TournamentPlay &Play() { return *FPlay; }
    const TournamentPlay &Play() const { return *FPlay; }
    std::int32_t ProcessId(int table) const
    {
        return FSingleTableId > 0 ? FSingleTableId : FTournamentId * 1000 + table;
    }
    // A one-table tournament listed as a table (Mini-Tourney) plays under the listed id.
    void SetSingleTableId(std::int32_t processId) { FSingleTableId = processId; }
    // Connections that watched the table before the start: they get the tournament's snapshot.
    void Adopt(const std::map<std::uint64_t, std::int32_t> &watchers);
    // The connections watching a table (connection -> user).
    const std::map<std::uint64_t, std::int32_t> &Watchers(int table) { return FWatchers[table]; }
    int TableOf(std::int32_t processId) const;
    bool OnBreak() const { return FOnBreak; }
    std::int64_t LevelEndsMs() const { return FLevelEndsMs; }

    // A game action of a view at one of this tournament's tables.
    void HandleAction(std::uint64_t connectionId, std::int32_t userId, std::int32_t processId,
                      pugi::xml_node action);
    // The user's connections watch the user's table (after a login, or the "start" event).
    void Watch(std::uint64_t connectionId, std::int32_t userId, int table);
    void ConnectionGone(std::uint64_t connectionId);
    bool Connected(std::int32_t userId) const;
    // Sends a game element (e.g. "finish") to every connection of the user at its table.
    void SendToUserTable(std::int32_t userId, std::int32_t processId, const std::string &element);
    // Adds chips (rebuy, add-on) and tells the table.
    bool AddChips(std::int64_t id, Chips chips);
    // Stops every clock (the tournament is over or the server stops).
    void Halt();

    // Named timer handlers; tests call them.
    void TurnTimerTimer(int table);
    void RobotTimerTimer(int table);
    void NextHandTimerTimer(int table);
    void LevelTimerTimer();
    void BreakTimerTimer();

private:
    struct TableClock {
        std::unique_ptr<QTimer> Turn, Robot, NextHand;
        int TurnSeat = 0;
        bool HandRunning = false;
        QElapsedTimer Bank; // runs while the player to act draws on the time bank
    };
    TableClock &Clock(int table);
    void Pump(int table);
    void Deliver(int table, const std::vector<TableEvent> &events);
    void ScheduleNext(int table);
    void HandOver(int table);
    void AdvanceLevel();
    void HurryAbsentTurn(int table);
    void StartHand(int table);
    void SendTo(std::uint64_t connectionId, std::int32_t processId, const std::string &body);
    void SendSnapshot(std::uint64_t connectionId, int table, const char *name);
    void SendError(std::uint64_t connectionId, std::int32_t processId, int code, const std::string &text);
    void Broadcast(int table, const std::string &body);
    SeatFace FaceOf(int table, int seat);
    TableFacts Facts(int table) const;
    int ViewerSeat(int table, std::int32_t userId);
    void Fail(const std::string &why);

    std::int32_t FTournamentId;
    std::int32_t FSingleTableId = 0;
    std::string FName;
    ConnectionHub &FHub;
    const TournamentTiming &FTiming;
    std::unique_ptr<TournamentPlay> FPlay;
    std::unique_ptr<RandomSource> FRobotRandom;
    RobotBrain FBrain;
    Hooks FHooks;
    std::map<int, std::map<std::uint64_t, std::int32_t>> FWatchers; // table -> connection -> user
    std::map<int, TableClock> FClocks;
    std::map<int, bool> FPumping;
    bool FOnBreak = false;
    bool FHalted = false;
    std::int64_t FLevelEndsMs = 0;
    QTimer LevelTimer;
    QTimer BreakTimer;
};

} // namespace cr
