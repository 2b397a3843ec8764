#pragma once
#include "engine/PokerTable.h"
#include "protocol/ReplyBuilder.h"
#include "tournaments/TournamentDefinition.h"
#include "tournaments/TournamentRun.h"
#include "tournaments/TournamentStore.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cr {

struct ServerServices;
class TableDirectory;

// What a tournament needs from the server around it.
struct TournamentHost {
    ServerServices &Services;
    TableDirectory *Directory = nullptr; // lobby pushes; none in bare tests
    const TournamentTiming &Timing;
    std::function<std::unique_ptr<RandomSource>(std::uint64_t salt)> Random;
    std::function<void(std::int32_t id)> Started;  // a sit & go lists its next copy
    std::function<void(std::int32_t id)> Finished; // over or cancelled
    // Registers a satellite's winner into the master tournament; false when that cannot be.
    std::function<bool(std::int32_t master, std::int32_t userId, const std::string &name,
                       std::int32_t satelliteId)>
        SeatWinner;
};

// One tournament from registration to the last hand: the entrants and their money (buy-in and
// fee through the ledger at registration, back on unregistration or cancellation, rebuys and
// add-ons into the prize pool, prizes paid as players bust), the start (when full, or at its
// time), the running tables (TournamentRun), the players' notices ("start", "changetable",
// "break", "userlost", "congratulations", "finishtournament") and the replies of the
// tournament lobby. Every money move is one journal row and the pool is stored with it.
class Tournament : public QObject {
    Q_OBJECT
public:
    enum State { Announced = 1, Registering = 2, Running = 3, OnBreak = 4, Completed = 5, Cancelled = 6 };
    // Refusals, as the client's result texts number them.
    static constexpr int AlreadyRegistered = 8009;
    static constexpr int NoMoney = 8011;
    static constexpr int WrongPassword = 8021;
    static constexpr int NotAllowed = 8022;
    static constexpr int RebuyNotAllowed = 8023;
    static constexpr int RebuyCountOver = 8024;
    static constexpr int NotRegistered = 8025;
    static constexpr int YouFinished = 8026;
    static constexpr int NotAllowedToRebuy = 8027;

    Tournament(TournamentHost host, TournamentDefinition definition);
    ~Tournament() override;

    std::int32_t Id() const { return FDef.Listing.Id; }
    // A Mini-Tourney: one table listed like a cash table, registered for by taking a seat.
    bool Mini() const { return FDef.TypeId == TournamentDefinition::MiniTourney; }
    // A game action at a Mini-Tourney's table (before the start: seats are registrations).
    void MiniAction(std::uint64_t connectionId, std::int32_t userId, const std::string &login,
                    pugi::xml_node action);
    // Connections that watched the last round's table see the new round's open seats.
    void AdoptMiniWatchers(const std::map<std::uint64_t, std::int32_t> &watchers);
    const std::string &Name() const { return FDef.Listing.Name; }
    const TournamentDefinition &Definition() const { return FDef; }
    State CurrentState() const { return FState; }
    bool IsRegistered(std::int32_t userId) const;
    int EntrantCount() const { return static_cast<int>(FEntrants.size()); }
    const TournamentStore::Run &Money() const { return FRun; }
    TournamentRun *Tables() { return FPlayRun.get(); }

    // Throw BadRequest with the codes above; nothing moves on a refusal.
    void Register(std::int32_t userId, const std::string &name, const std::string &city,
                  const std::string &password);
    // A satellite's winner: the seat is paid from the prize just won (same ledger moves).
    void RegisterFree(std::int32_t userId, const std::string &name);
    void Unregister(std::int32_t userId);
    // Rebuy in the rebuy period, or the add-on on the add-on break. Returns the chips added.
    Chips Rebuy(std::int32_t userId);
    void SetAutoRebuy(std::int32_t userId, bool on);
    bool AutoRebuy(std::int32_t userId) const;
    bool RebuyOpen() const;
    bool AddOnOpen() const;

    // Starts now (sit & go full, start time reached); a field too small is cancelled instead.
    void Start();
    // Calls off a tournament that has not started: every entrant gets buy-in and fee back.
    void Cancel(const std::string &why);
    // Server shutdown: stop the clocks; the stored state is cancelled at the next start.
    void Halt();

    // Reply bodies of the tournament lobby's requests.
    void AppendInfo(ReplyBuilder::Element cmd) const;
    void AppendPlayers(ReplyBuilder::Element cmd, std::int32_t askingUser, int onlyTable) const;
    void AppendProcesses(ReplyBuilder::Element cmd) const;
    void AppendLevels(ReplyBuilder::Element cmd) const;
    // Where a player sits: the table's process id and name.
    std::optional<std::pair<std::int32_t, std::string>> Locate(std::int32_t userId) const;

    // Named timer handlers.
    void RobotFillTimerTimer();
    void StartTimerTimer();

private:
    struct Entrant {
        std::int64_t Id = 0;
        std::string Name;
        std::string City;
        bool Robot = false;
        TournamentStore::Entry Paid;
        bool AutoRebuy = false;
    };
    void Event(std::int32_t userId, const std::string &action, const std::string &msg,
               const std::vector<std::pair<std::string, std::string>> &extra = {}) const;
    void AddRobot();
    void SaveRun();
    void PushLobby();
    void HandDone(int table, const TournamentPlay::Outcome &out);
    void Finish();
    bool AutoRebuyBust(TournamentEntrant &e);
    std::string MoneyText(std::int64_t amount) const;
    std::vector<std::int64_t> PrizeLines() const;
    const Entrant *FindEntrant(std::int64_t id) const;
    Entrant *FindEntrant(std::int64_t id);
    void Log(const std::string &line) const;
    // A failure outside a request: call the tournament off (money back) and log.
    void Abandon(const std::string &why) noexcept;
    TournamentPlay::Settings PlaySettings() const;
    // The Mini-Tourney's table before the start.
    void MiniSend(std::uint64_t connectionId, const std::string &body) const;
    void MiniSnapshot(std::uint64_t connectionId, const char *name);
    void MiniPump();
    void MiniSeat(std::int64_t id, const std::string &name, int seat);

    TournamentHost FHost;
    TournamentDefinition FDef;
    State FState = Registering;
    std::vector<Entrant> FEntrants;
    TournamentStore::Run FRun;
    std::unique_ptr<TournamentRun> FPlayRun;
    int FRobotsAdded = 0;
    std::unique_ptr<PokerTable> FMiniTable;
    std::map<std::uint64_t, std::int32_t> FMiniWatchers;
    std::map<std::int64_t, int> FMiniSeats; // entrant -> seat chosen
    QTimer RobotFillTimer;
    QTimer StartTimer;
};

} // namespace cr
