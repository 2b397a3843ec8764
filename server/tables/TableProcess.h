#pragma once
#include "engine/PokerTable.h"
#include "engine/RobotBrain.h"
#include "tables/GameMessages.h"
#include "tables/HandRecorder.h"
#include "tables/RobotChatter.h"
#include "tables/TableBank.h"
#include "tables/TableBroadcast.h"
#include "tables/TableStats.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace cr {

struct ServerServices;
class TableDirectory;

// How quickly a table moves on. Tests set both delays to 0: robots then act at once and
// the next hand starts from a zero-length timer.
struct TableTiming {
    int RobotThinkMs = 1200;
    int NextHandMs = 3000;
    // How long a player who lost every chip has to add chips before being stood up.
    int RebuyMs = 90000;
};

class TableProcess;

// What the waiting lists learn of a table's seats and how they hold one for a player.
struct TableSeatHooks {
    // Seats held at the table for players other than this user (a seat offer).
    std::function<int(std::int32_t tableId, std::int32_t userId)> HeldForOthers;
    // A person sat down.
    std::function<void(TableProcess &table, std::int32_t userId)> Seated;
    // Seats or players changed (after every lobby push of the table).
    std::function<void(TableProcess &table)> Changed;
};

// Everything a table needs from the rest of the server.
struct TableHost {
    ServerServices &Services;
    TableDirectory *Directory = nullptr; // lobby pushes; none in bare tests
    HandRecorder &Hands;
    const TableTiming &Timing;
    const TableSeatHooks *SeatHooks = nullptr; // waiting lists; none in bare tests
    // Several nodes: whether this node still holds the table's lease, asked inside the
    // transaction of every change of the saved seats and every payback, with the lease row
    // locked, so a node that lost the table (and whose players another node paid back)
    // never writes them again. Empty: the table is always this server's.
    std::function<bool(std::int32_t tableId)> OwnsSeats;
};

// Who sends a game action: the connection and the user logged in on it (0 for nobody).
struct TableRequester {
    std::uint64_t ConnectionId = 0;
    std::int32_t UserId = 0;
    std::string LoginName;
};

// The lobby's description of a table, turned into what the engine and the views need.
struct TableSetup {
    TableFacts Facts;
    TableConfig Config;
    std::string PasswordHash; // empty: open table; else "iterations:salt:digest" in hex
    int Robots = 0;
    // Robots play among themselves here even when no person sits or watches.
    bool Live = false;
};

// One running cash table: the engine, who sits where, the turn and robot timers, and the
// hand records. Every change of the engine is followed by Pump, which hands the engine's
// events to the broadcast (each watcher sees them as its seat may) and the money to the bank.
// Chips are never lost: a buy-in is reserved in the ledger before the player sits, and
// whatever the player has on leaving (by choice, on crash or at shutdown) goes back.
class TableProcess : public QObject {
    Q_OBJECT
public:
    enum ErrorCode {
        NotLoggedIn = 1,
        NotSeated = 2,
        NotYourTurn = 3,
        BadAmount = 4,
        SeatTaken = 5,
        NotEnoughMoney = 6,
        BadAction = 7,
        AlreadySeated = 8,
        NoAccess = 9,
        ChatNotAllowed = 10,
    };

    TableProcess(TableHost host, TableSetup setup, std::unique_ptr<RandomSource> deck,
                 std::unique_ptr<RandomSource> robots);
    ~TableProcess() override;

    // One game action of a view (the child of its "gaaction").
    void HandleAction(const TableRequester &who, pugi::xml_node action);
    // The names of the game actions HandleAction answers.
    static std::vector<std::string> ActionNames();
    // The connection is gone or its user logged out: seated players become disconnected.
    void ConnectionGone(std::uint64_t connectionId);
    // A seated player logged in again: the new connection watches and gets a snapshot.
    void UserLoggedIn(const TableRequester &who);
    // Stands every human up and pays them back (server shutdown).
    void ReturnEveryone(const char *why);
    // Another node runs the table now and settles its money: stops here without paying
    // anyone or touching the saved seats, and closes the table for its watchers.
    void Abandon(const std::string &reason);

    std::int32_t Id() const { return FSetup.Facts.ProcessId; }
    const std::string &Name() const { return FSetup.Facts.Name; }
    const PokerTable &Engine() const { return *FTable; }
    int SeatOfUser(std::int32_t userId) const;
    // Chips the robots were given from outside (their buy-ins and top-ups).
    std::int64_t RobotChipsIn() const { return FBank.RobotChipsIn(); }
    // Money reserved in the ledger for a seat's buy-ins; 0 for robots and empty seats.
    std::int64_t ReservedAt(int seat) const { return FBank.ReservedAt(seat); }
    bool Watching(std::uint64_t connectionId) const { return FBroadcast.Watching(connectionId); }
    // Nobody watches and no person sits (robots may play): the table can stop without any
    // money to settle.
    bool Idle() const
    {
        return FBroadcast.Empty() &&
               std::none_of(FSeats.begin(), FSeats.end(), [](const auto &s) { return !s.second.Robot; });
    }
    const TableStats &Stats() const { return FStats; }
    // Seats nobody occupies (a player leaving at the end of the hand still occupies his).
    int FreeSeats() const;
    // A robot gives up its seat to a waiting person; only between hands. False when no
    // robot can stand now.
    bool YieldRobotSeat();

    // Named timer handlers; tests call them directly.
    void TurnTimerTimer();
    void RobotTimerTimer();
    void NextHandTimerTimer();
    // Once a minute: a player away for AwayMinutes is stood up and paid out, so money does
    // not stay on a table its owner has left for good.
    void AwayTimerTimer();
    static constexpr int AwayMinutes = 5;
    // A player out of chips who has not added any in time is stood up (the stack is empty;
    // the seat's reservation goes back).
    void RebuyTimerTimer();
    // Whether the seat's player is out of chips and may still add some.
    bool RebuyOffered(int seat) const;

private:
    struct Occupant {
        std::int32_t UserId = 0; // negative for robots
        bool Robot = false;
        SeatFace Face;
        std::int64_t RobotStake = 0;
        int Style = 0;                 // RobotStyle::Nth
        int MinutesAway = 0;           // whole minutes disconnected
        std::int64_t RebuyUntilMs = 0; // out of chips: add some before this time, else stand up
    };
    using Handler = void (TableProcess::*)(const TableRequester &, pugi::xml_node);
    static const std::map<std::string, Handler, std::less<>> &Handlers();

    void CheckEnter(const TableRequester &who, pugi::xml_node action);
    void ProcInit(const TableRequester &who, pugi::xml_node action);
    void ProcState(const TableRequester &who, pugi::xml_node action);
    void ProcLeave(const TableRequester &who, pugi::xml_node action);
    void Sit(const TableRequester &who, pugi::xml_node action);
    void Stand(const TableRequester &who, pugi::xml_node action);
    void SitOut(const TableRequester &who, pugi::xml_node action);
    void PlayerOptions(const TableRequester &who, pugi::xml_node action);
    void ApplyPlayerOptions(int seat, pugi::xml_node action);
    void PostBlinds(const TableRequester &who, pugi::xml_node action);
    void Act(const TableRequester &who, pugi::xml_node action);
    void AddChips(const TableRequester &who, pugi::xml_node action);
    void Chat(const TableRequester &who, pugi::xml_node action);

    bool PasswordMatches(const std::string &password) const;
    void Admit(const TableRequester &who);
    void SendSnapshot(std::uint64_t connectionId, const char *name);
    int RequireSeat(const TableRequester &who);
    std::int64_t ParseAmount(pugi::xml_node action, const char *name) const;

    // Sends the engine's events, settles money, records hands, then arranges what comes next.
    void Pump();
    // Records one delivered event in the hand being played and settles what it changes.
    void Record(const TableEvent &event, const TableBroadcast::TextFor &textFor);
    void Settle(const TableEvent &event);
    void ScheduleNext();
    bool ReadyToDeal() const;
    void OfferRebuy(int seat);
    void SendRebuyOffer(std::uint64_t connectionId, int seat);
    void StartRebuyTimer();
    bool RobotMove();
    // The turn time is over: the actor's time bank starts; false when there is none to draw on.
    bool StartTimeBank();
    // The actor decided while drawing on the bank (the time used is charged), or the bank ran
    // out (all of it is).
    void ChargeTimeBank(int seat, bool ranOut = false);
    void StartNextHand();
    void TopUpRobots();
    void RobotChat();
    void SeatRobots();
    void PushLobby();
    void SaveSeats();
    void Crash(const std::string &why);
    SeatFace FaceOf(int seat) const;
    SeatFace HumanFace(std::int32_t userId) const;
    void Log(const std::string &line) const;

    TableHost FHost;
    TableSetup FSetup;
    std::unique_ptr<RandomSource> FDeckRandom;
    std::unique_ptr<RandomSource> FRobotRandom;
    std::unique_ptr<PokerTable> FTable;
    RobotBrain FBrain;
    std::unique_ptr<RandomSource> FChatRandom;
    RobotChatter FChatter;
    std::map<int, std::int64_t> FWonThisHand; // seat -> chips won in the hand being played
    std::map<int, Occupant> FSeats;
    std::map<std::uint64_t, bool> FAdmitted; // connections that passed the password check
    TableBank FBank;
    TableBroadcast FBroadcast;
    TableStats FStats;
    int FTurnSeat = 0;
    QElapsedTimer FBankClock; // runs while the player to act draws on the time bank
    bool FPumping = false;
    // The hand being recorded.
    HandRecorder::Hand FRecord;
    std::map<int, std::string> FSeatRecords; // seat -> content as that seat sees it
    QTimer TurnTimer;
    QTimer RobotTimer;
    QTimer NextHandTimer;
    QTimer AwayTimer;
    QTimer RebuyTimer;
};

} // namespace cr
