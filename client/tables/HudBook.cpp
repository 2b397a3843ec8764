/*
 * Keeps per-player HUD totals in an unordered map: Add sums a hand into them, Of reads them, and
 * FDirty marks changes since the last Load or successful Save. Load and Save share the Fields
 * table, so each figure is one attribute of a player element under a hud root. Load accepts the
 * file only if the root exists and every player has a name and every figure as a non-negative
 * integer; otherwise the file is renamed aside and the book stays empty.
 */
#include "tables/HudBook.h"

#include "tables/KeptFile.h"

#include <QFile>
#include <QSaveFile>

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <sstream>

namespace cr {

namespace {

// The figures and their attribute names in the file.
struct Field {
    const char *Name;
    int HudFigures::*Member;
};

// A figure added here is both read and written; an older file that lacks its attribute then reads
// as damaged.
constexpr Field Fields[] = {
    {"hands", &HudFigures::Hands},
    {"vpip", &HudFigures::Vpip},
    {"pfr", &HudFigures::Pfr},
    {"threebet", &HudFigures::ThreeBet},
    {"threebetchances", &HudFigures::ThreeBetChances},
    {"aggressive", &HudFigures::Aggressive},
    {"calls", &HudFigures::Calls},
    {"sawflop", &HudFigures::SawFlop},
    {"showdowns", &HudFigures::Showdowns},
};

} // namespace

void HudBook::Add(const std::string &name, const HudFigures &hand)
{
    // A hand with no player name is ignored and does not mark the book dirty.
    if (name.empty())
        return;
    FPlayers[name] += hand;
    FDirty = true;
}

HudFigures HudBook::Of(const std::string &name) const
{
    const auto it = FPlayers.find(name);
    return it == FPlayers.end() ? HudFigures{} : it->second;
}

HudBook::Outcome HudBook::Load(const QString &fileName)
{
    FPlayers.clear();
    FDirty = false;
    QFile file(fileName);
    if (!file.exists())
        return Outcome::Missing;
    // A file that exists but cannot be opened yields no bytes, fails to parse and is moved aside
    // like a damaged file.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    pugi::xml_document doc;
    const pugi::xml_node root = doc.load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size()))
                                    ? doc.child("hud")
                                    : pugi::xml_node();
    bool sound = static_cast<bool>(root);
    std::unordered_map<std::string, HudFigures> players;
    for (const pugi::xml_node p : root.children("player")) {
        HudFigures f;
        for (const Field &field : Fields) {
            // A missing attribute reads as -1 and marks the file unsound; the value is clamped to
            // 0 only for storage in the map.
            const int value = p.attribute(field.Name).as_int(-1);
            sound = sound && value >= 0;
            f.*field.Member = std::max(0, value);
        }
        const std::string name = p.attribute("name").as_string();
        sound = sound && !name.empty();
        // When a name appears twice, the later player element replaces the earlier one.
        players[name] = f;
    }
    if (!sound) {
        // The file is closed before the rename, which moves it aside under KeptFile::SetAsideName.
        file.close();
        QFile::rename(fileName, KeptFile::SetAsideName(fileName));
        return Outcome::Damaged;
    }
    FPlayers = std::move(players);
    return Outcome::Loaded;
}

bool HudBook::Save(const QString &fileName)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("hud");
    root.append_attribute("version") = 1;
    // Sorted by name, so the file reads well and compares from one save to the next.
    const std::map<std::string, HudFigures> sorted(FPlayers.begin(), FPlayers.end());
    for (const auto &[name, f] : sorted) {
        pugi::xml_node p = root.append_child("player");
        p.append_attribute("name") = name.c_str();
        for (const Field &field : Fields)
            p.append_attribute(field.Name) = f.*field.Member;
    }
    std::ostringstream out;
    doc.save(out, " ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    const QByteArray text = QByteArray::fromStdString(out.str());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return false;
    // The book stays dirty unless commit succeeded.
    FDirty = false;
    return true;
}

} // namespace cr
