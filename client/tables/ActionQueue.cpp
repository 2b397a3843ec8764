/*
 * Keeps waiting tables in arrival order: SetDue appends a table only when absent and erases it
 * when it is no longer due, and Next returns the first one other than Current.
 */
#include "tables/ActionQueue.h"

#include <algorithm>

namespace cr {

void ActionQueue::SetDue(int Table, bool Due)
{
    const auto it = std::find(FWaiting.begin(), FWaiting.end(), Table);
    if (Due && it == FWaiting.end())
        FWaiting.push_back(Table);
    else if (!Due && it != FWaiting.end())
        FWaiting.erase(it);
}

bool ActionQueue::IsDue(int Table) const
{
    return std::find(FWaiting.begin(), FWaiting.end(), Table) != FWaiting.end();
}

int ActionQueue::Next(int Current) const
{
    for (int table : FWaiting)
        if (table != Current)
            return table;
    return 0;
}

} // namespace cr
