#pragma once
#include <functional>
#include <string>

namespace cr {

class Database;

// One schema step of one server module. Each module numbers its own steps from 1; the
// database remembers per module the highest step applied and runs the newer ones, each
// inside its own transaction, in version order.
struct Migration {
    std::string Module;
    int Version = 0;
    std::function<void(Database &)> Apply;
};

} // namespace cr
