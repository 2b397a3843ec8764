#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class TDataList;

namespace cr {

// The player's table settings kept in the settings store, with the defaults players expect,
// and the hotkeys. The view gets them in the "options" message; the Options window edits
// them. A setting never stored reads as its default.
class TablePreferences {
public:
    // One action the keyboard can do at a table.
    struct Hotkey {
        const char *Action;  // the name in the "Hotkeys" setting ("fold")
        const char *Caption; // what the Options window calls it
        const char *Key;     // the default key, as QKeySequence writes it
    };
    static const std::vector<Hotkey> &Hotkeys();

    // Settings names.
    static constexpr const char *HotkeysSetting = "Hotkeys";
    static constexpr const char *BetPreset1 = "BetPreset1";
    static constexpr const char *BetPreset2 = "BetPreset2";
    static constexpr const char *ConfirmAllIn = "ConfirmAllIn";
    static constexpr const char *ShowKeyLabels = "ShowKeyLabels";
    static constexpr const char *ShowHandName = "ShowHandName";
    // "off", "front" (bring to front and outline) or "outline".
    static constexpr const char *ActionAlert = "ActionAlert";
    // Cash tables: blinds owed are paid by waiting for the big blind; else posted at once
    // without asking when AutoPostBlinds is on.
    static constexpr const char *WaitForBigBlind = "WaitForBigBlind";
    static constexpr const char *AutoPostBlinds = "AutoPostBlinds";
    // The time bank's start and the last seconds of the player's turn sound (when sounds are on).
    static constexpr const char *TimeBankSound = "TimeBankSound";

    // The value of a table setting: the stored one, or the default when none is stored.
    static QString Value(const TDataList &Settings, const char *Name);
    static QString Default(const char *Name);
    // The settings the view is given beside the older table options, in order.
    static const std::vector<const char *> &ViewOptionNames();

    // Hotkeys: action -> key ("" when the action has no key). Unknown actions in the
    // text are dropped; actions the text does not name keep their default.
    static std::map<QString, QString> ParseHotkeys(const QString &Text);
    static QString HotkeysText(const std::map<QString, QString> &Keys);
    // The actions whose keys another action uses too (each pair once, as "a/b").
    static QStringList Conflicts(const std::map<QString, QString> &Keys);
    // Whether Text is a bet preset the view understands: a share of the pot ("75%") or big
    // blinds ("3bb").
    static bool ValidPreset(const QString &Text);
};

} // namespace cr
