#pragma once

#include <QString>

#include <array>

class TDataList;

namespace cr {

// The colour labels a player can give a note: a small fixed palette whose names the
// player may rename. Label 0 means "no label". The names live in the settings as
// "NoteLabelName1" … "NoteLabelName6"; an empty or missing setting gives the default.
class NoteLabels {
public:
    static constexpr int Count = 6;

    struct Colour {
        const char *DefaultName;
        const char *Hex; // "#rrggbb"
    };

    // True for 1 … Count.
    static bool Valid(int Label) { return Label >= 1 && Label <= Count; }
    // The label's colour as "#rrggbb"; empty for 0 or an unknown label.
    static QString Hex(int Label);
    static QString DefaultName(int Label);
    // The player's name for the label (default when not renamed); empty for 0.
    static QString Name(const TDataList *Settings, int Label);
    // Stores a new name; an empty or blank name restores the default. Names are
    // printable text of at most MaxNameLength characters.
    static void Rename(TDataList &Settings, int Label, const QString &Name);
    static QString SettingName(int Label);

    static constexpr int MaxNameLength = 20;

private:
    static const std::array<Colour, Count> Palette;
};

} // namespace cr
