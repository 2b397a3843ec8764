#pragma once

#include <vector>

namespace cr {

// The tables waiting for the player's decision, in the order the decisions became due.
// Tables are named by their process id.
class ActionQueue {
public:
    // The table starts (Due) or stops waiting for the player. A table that is already
    // waiting keeps its place.
    void SetDue(int Table, bool Due);
    void Remove(int Table) { SetDue(Table, false); }
    bool IsDue(int Table) const;
    // The table to move to from Current: the one that has waited longest, other than
    // Current; 0 when no other table waits.
    int Next(int Current) const;
    const std::vector<int> &Waiting() const { return FWaiting; }

private:
    std::vector<int> FWaiting;
};

} // namespace cr
