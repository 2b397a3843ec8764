#pragma once
#include "engine/PokerTable.h"
#include "engine/RobotBrain.h"
#include "tournaments/BlindSchedule.h"
#include "tournaments/TableBalancer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cr {

// One player of a tournament. Ids are user ids; robots have negative ids.
struct TournamentEntrant {
    std::int64_t Id = 0;
    std::string Name;
    std::string City;
    bool Robot = false;
    Chips Stack = 0; // whole chips, as of the last hand's end (the table holds the live stack)
    int Table = 0;   // 0: not seated (before the start, or finished)
    int Seat = 0;
    int Place = 0;          // 0 while still playing
    std::int64_t Prize = 0; // money, ten-thousandths
    int Rebuys = 0;
    bool AddOn = false;
    bool AutoRebuy = false;
};

// A tournament being played, without clocks or connections: the tables (each a PokerTable),
// the entrants, the blind level, placing and prizes as players bust, and balancing. The server
// drives it (TournamentRun) and so does the benchmark, which plays whole tournaments of robots.
// Chips are whole chips here; the tables count `Unit` engine units per chip.
class TournamentPlay {
public:
    struct Settings {
        GameType Game = GameType::Holdem;
        LimitType Limit = LimitType::NoLimit;
        int Seats = 9;
        Chips StartingChips = 1500;
        BlindSchedule Blinds;
        Chips Unit = 10000; // engine units per chip
        int TurnSeconds = 20;
        std::int64_t MoneyUnit = 100; // prizes are paid in whole cents
    };
    struct Bust {
        std::int64_t Id = 0;
        int Place = 0;
        std::int64_t Prize = 0;
        Chips ChipsAtStart = 0;
    };
    struct Outcome {
        std::vector<Bust> Busts; // best place first
        std::vector<TableBalancer::Move> Moves;
        std::vector<int> Broken;
        bool Finished = false;
    };
    // Called for a player out of chips before the player is out; true when chips were added
    // (an automatic rebuy).
    using RebuyHook = std::function<bool(TournamentEntrant &)>;

    TournamentPlay(Settings settings, std::function<std::unique_ptr<RandomSource>(int table)> deckFor);

    const Settings &Config() const { return FSettings; }
    // Seats the entrants (in the order given: the caller shuffles) and deals nothing yet.
    void Start(std::vector<TournamentEntrant> entrants);

    std::vector<int> Tables() const;
    bool HasTable(int table) const { return FTables.count(table) > 0; }
    PokerTable &Engine(int table) { return *FTables.at(table).Engine; }
    const PokerTable &Engine(int table) const { return *FTables.at(table).Engine; }
    // The entrant at a seat, or nullptr.
    TournamentEntrant *At(int table, int seat);
    TournamentEntrant *Find(std::int64_t id);
    const TournamentEntrant *Find(std::int64_t id) const;
    const std::vector<TournamentEntrant> &Entrants() const { return FEntrants; }
    int PlayersLeft() const;
    bool Finished() const { return FFinished; }

    // Starts a hand at the table when two players can play; false otherwise.
    bool StartHand(int table);
    // The robot whose turn it is at the table acts; false when the turn is nobody's or a human's.
    bool RobotAct(int table, RobotBrain &brain);
    // After a hand at the table is over: busts, places, prizes and balancing.
    Outcome AfterHand(int table, const RebuyHook &rebuy = {});
    // Adds chips to a player's stack (rebuy, add-on): at once between hands, else after the hand.
    bool AddChips(std::int64_t id, Chips chips);

    int Level() const { return FLevel; }
    void SetLevel(int level);
    TableConfig ConfigFor(const BlindLevel &level) const { return ConfigFor(FSettings, level); }
    static TableConfig ConfigFor(const Settings &settings, const BlindLevel &level);

    // The money the prizes are paid from, and what has been paid so far.
    void SetPool(std::int64_t pool) { FPool = pool; }
    std::int64_t Pool() const { return FPool; }
    std::int64_t Paid() const { return FPaid; }
    int EntrantCount() const { return static_cast<int>(FEntrants.size()); }

private:
    struct Table {
        std::unique_ptr<PokerTable> Engine;
        std::map<int, Chips> StartStacks; // seat -> stack when the hand began (engine units)
    };
    void SeatAt(int table, TournamentEntrant &e, Chips engineChips);
    int FreeSeat(int table) const;
    void Rebalance(Outcome &out);

    Settings FSettings;
    std::function<std::unique_ptr<RandomSource>(int)> FDeckFor;
    // One time bank for the whole tournament: a player moved to another table keeps it.
    std::shared_ptr<TimeBank> FTimeBank;
    std::map<int, Table> FTables;
    std::vector<TournamentEntrant> FEntrants;
    std::map<std::int64_t, size_t> FIndex;
    int FLevel = 0;
    std::int64_t FPool = 0;
    std::int64_t FPaid = 0;
    bool FFinished = false;
};

} // namespace cr
