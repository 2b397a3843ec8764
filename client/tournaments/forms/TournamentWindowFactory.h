#pragma once

class TTournamentModule;

namespace cr {

// Gives the tournament module its windows: a lobby window per opened tournament, the
// private tournament's password window and the table-move picture.
class TournamentWindowFactory {
public:
    static void Install(TTournamentModule &Module);
    static void Uninstall(TTournamentModule &Module);
};

} // namespace cr
