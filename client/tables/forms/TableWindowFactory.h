#pragma once

class TProcessModule;

namespace cr {

// Gives the process module its windows: the table window, the loading window and the
// table password window.
class TableWindowFactory {
public:
    static void Install(TProcessModule &Module);
};

} // namespace cr
