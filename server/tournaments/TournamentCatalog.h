#pragma once
#include "tournaments/TournamentDefinition.h"

#include <cstdint>
#include <vector>

namespace cr {

// The rules each listed tournament is played by, and the extra tournaments of the demo card
// room. Demo tournaments play fast (levels of half a minute) so a whole one fits in minutes.
class TournamentCatalog {
public:
    static TournamentDefinition DefinitionFor(const LobbyTournament &listed, bool demo);
    // A Mini-Tourney listed as a table: a one-table sit & go under the table's id.
    static TournamentDefinition MiniDefinition(const LobbyTable &listed, bool demo);
    // Scheduled demo tournaments: the first a minute after `nowMs`, repeating; a rebuy
    // tournament; a private sit & go (password "demo").
    static std::vector<TournamentDefinition> DemoExtras(std::int64_t nowMs, int passwordIterations);
};

} // namespace cr
