#pragma once
#include "tables/GameMessages.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace cr {

class PokerTable;
struct ServerServices;

// The money side of one cash table. A person's buy-in (and every top-up) is reserved in the
// ledger before the chips reach the table; whatever the person has on leaving goes back
// against that reservation. The seats' money is saved after each change so a restart after
// a crash can pay everyone back. Robots have no ledger account: the chips they were given
// are only counted, so the table's chips can be checked against what came in.
class TableBank {
public:
    TableBank(ServerServices &services, const TableFacts &facts);
    // Several nodes: asked inside the transaction of every payback and every save of the
    // seats whether this node still runs the table (see TableHost::OwnsSeats); when not,
    // nothing is written, since the node that took the table over settles its seats.
    void SetOwnership(std::function<bool()> owns) { FOwns = std::move(owns); }

    // Reserves chips in the ledger for the person at the seat (a buy-in or a top-up). False
    // when the person's available balance is too small; nothing changes then.
    bool Reserve(int seat, std::int32_t userId, std::int64_t amount);
    // Returns chips to the seat's person against the seat's reservation. On failure the
    // reservation stays in the journal for a manual fix and the failure is logged.
    void PayBack(int seat, std::int64_t chips, const char *why);
    // A seat emptied in play: a person is paid the chips taken away, a robot's chips leave
    // the robots' count. The seat's reservation is forgotten either way.
    void Settle(int seat, bool robot, std::int64_t cashOut);
    // The seat's person sat down no further (the seat could not be taken): the reservation
    // goes back in full and is forgotten.
    void Cancel(int seat, std::int64_t amount, const char *why);
    // What each person would take away if the table stopped now (a hand in play called
    // off), written over the table's saved seats.
    void SaveSeats(const PokerTable &table);

    // Chips given to a robot from outside (its buy-in or a top-up).
    void RobotChipsAdded(std::int64_t chips) { FRobotChipsIn += chips; }
    std::int64_t RobotChipsIn() const { return FRobotChipsIn; }
    // Money reserved in the ledger for a seat; 0 for robots and empty seats.
    std::int64_t ReservedAt(int seat) const;
    // Forgets every seat and the robots' count (the table starts afresh after a failure).
    void Clear();

private:
    struct Account {
        std::int32_t UserId = 0;
        std::int64_t Reserved = 0;
    };

    std::string TableRef() const;
    void Log(const std::string &line) const;

    ServerServices &FServices;
    const TableFacts &FFacts;
    std::map<int, Account> FAccounts; // seat -> the person's reservation
    std::int64_t FRobotChipsIn = 0;
    std::function<bool()> FOwns;
};

} // namespace cr
