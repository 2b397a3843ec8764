#pragma once
#include "store/Migration.h"

#include <vector>

namespace cr {

// The cashier's tables: balances per user and currency type, the journal of every move,
// and mailing addresses.
class CashierSchema {
public:
    static std::vector<Migration> Migrations();
};

} // namespace cr
