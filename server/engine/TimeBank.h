#pragma once

#include <cstdint>
#include <map>

namespace cr {

// How a time bank fills and refills. Seconds are whole seconds.
struct TimeBankRules {
    int StartSeconds = 30;  // what a player has on first being dealt in
    int RefillSeconds = 10; // added after every RefillEveryHands hands dealt in...
    int RefillEveryHands = 10;
    int MaxSeconds = 60; // ...never past this
    bool Enabled() const { return StartSeconds > 0 || (RefillSeconds > 0 && RefillEveryHands > 0); }
};

// Extra thinking time each player may draw on once the normal turn time has run out. The bank
// belongs to the player, not the seat: standing up and sitting down again at the same table (or
// moving to another table of the same tournament) keeps what is left. It keeps no clock: the
// server measures how long a player thought and charges it here.
class TimeBank {
public:
    explicit TimeBank(const TimeBankRules &rules = {}) : FRules(rules) {}

    const TimeBankRules &Rules() const { return FRules; }
    // Seconds left; a player never dealt in yet has the starting amount.
    int Seconds(std::int64_t player) const;
    // The player was dealt into a hand: every RefillEveryHands hands the bank grows by
    // RefillSeconds, up to MaxSeconds.
    void HandDealt(std::int64_t player);
    // The player thought `ms` on the bank: whole seconds started are charged (a decision taken
    // 0.2 s into the bank costs one second), never below zero. Returns the seconds left.
    int Charge(std::int64_t player, std::int64_t ms);

private:
    struct Account {
        int Seconds = 0;
        int HandsSinceRefill = 0;
    };
    Account &AccountOf(std::int64_t player);

    TimeBankRules FRules;
    std::map<std::int64_t, Account> FAccounts;
};

} // namespace cr
