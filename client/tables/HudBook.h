#pragma once

#include "tables/HudFigures.h"

#include <QString>

#include <string>
#include <unordered_map>

namespace cr {

// Every player's HUD figures, summed over all hands the player of this client saw, kept in
// one file of the data folder. Adding a hand touches only the players in it; the file is
// replaced atomically when saved, so a crash leaves the previous file whole.
class HudBook {
public:
    void Add(const std::string &name, const HudFigures &hand);
    // The figures of a player (all zero for a player never seen).
    HudFigures Of(const std::string &name) const;
    std::size_t Players() const { return FPlayers.size(); }
    bool Dirty() const { return FDirty; }

    enum class Outcome { Loaded, Missing, Damaged };
    // Reads the file; a damaged one is moved aside (see KeptFile) and the book starts empty.
    Outcome Load(const QString &fileName);
    // Writes the whole book; false when the file cannot be written (the book stays dirty).
    bool Save(const QString &fileName);

private:
    std::unordered_map<std::string, HudFigures> FPlayers;
    bool FDirty = false;
};

} // namespace cr
