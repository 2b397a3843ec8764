/*
 * Table options: the hotkey table, defaults for the other settings, and reading a setting with its
 * default as the fallback. All hotkeys are stored as one string "action=key;action=key".
 * ParseHotkeys turns that string into a map with an entry for each action in the table, and
 * HotkeysText writes one back. Conflicts reports actions that share a key, and ValidPreset checks
 * the form of a bet preset.
 */
#include "tables/TablePreferences.h"

#include "core/TDataList.h"

#include <QRegularExpression>

namespace cr {

const std::vector<TablePreferences::Hotkey> &TablePreferences::Hotkeys()
{
    // Built once. Its order fixes the order of the text that HotkeysText writes and of the pairs
    // that Conflicts reports.
    static const std::vector<Hotkey> keys{
        {"fold", "Fold", "F"},
        {"check", "Check", "X"},
        {"call", "Call", "C"},
        {"bet", "Bet", "B"},
        {"raise", "Raise", "R"},
        {"allin", "All-in", "A"},
        {"preset1", "Bet \u00bd pot", "1"},
        {"preset2", "Bet \u2154 pot", "2"},
        {"preset3", "Bet the pot", "3"},
        {"preset4", "Bet all-in (preset)", "4"},
        {"preset5", "Own preset 1", "5"},
        {"preset6", "Own preset 2", "6"},
        {"sliderup", "Bet slider up a big blind", "Up"},
        {"sliderdown", "Bet slider down a big blind", "Down"},
        {"checkfold", "Check/Fold ahead", "Shift+F"},
        {"callany", "Call any ahead", "Shift+C"},
        {"nexttable", "Next table waiting for me", "N"},
    };
    return keys;
}

namespace {

const std::map<QString, QString> &Defaults()
{
    // Settings missing here, other than the hotkeys, default to an empty string.
    static const std::map<QString, QString> defaults{
        {QString::fromLatin1(TablePreferences::BetPreset1), QStringLiteral("3bb")},
        {QString::fromLatin1(TablePreferences::BetPreset2), QStringLiteral("75%")},
        {QString::fromLatin1(TablePreferences::ConfirmAllIn), QStringLiteral("1")},
        {QString::fromLatin1(TablePreferences::ShowKeyLabels), QStringLiteral("1")},
        {QString::fromLatin1(TablePreferences::ShowHandName), QStringLiteral("1")},
        {QString::fromLatin1(TablePreferences::ActionAlert), QStringLiteral("front")},
        {QString::fromLatin1(TablePreferences::WaitForBigBlind), QStringLiteral("1")},
        {QString::fromLatin1(TablePreferences::AutoPostBlinds), QStringLiteral("1")},
        {QString::fromLatin1(TablePreferences::TimeBankSound), QStringLiteral("1")},
    };
    return defaults;
}

} // namespace

QString TablePreferences::Default(const char *Name)
{
    const QString name = QString::fromLatin1(Name);
    // The hotkey default is built from the table, giving "fold=F;check=X;call=C;..." in table
    // order.
    if (name == QLatin1String(HotkeysSetting)) {
        std::map<QString, QString> keys;
        for (const Hotkey &k : Hotkeys())
            keys[QString::fromLatin1(k.Action)] = QString::fromLatin1(k.Key);
        return HotkeysText(keys);
    }
    const auto it = Defaults().find(name);
    return it == Defaults().end() ? QString() : it->second;
}

QString TablePreferences::Value(const TDataList &Settings, const char *Name)
{
    const QString stored = Settings.GetString(QString::fromLatin1(Name));
    // An empty stored string counts as unset, so storing "" cannot override a non-empty default.
    return stored.isEmpty() ? Default(Name) : stored;
}

const std::vector<const char *> &TablePreferences::ViewOptionNames()
{
    // The nine settings passed on to table views; ActionAlert is not among them.
    static const std::vector<const char *> names{HotkeysSetting,  BetPreset1,     BetPreset2,
                                                 ConfirmAllIn,    ShowKeyLabels,  ShowHandName,
                                                 WaitForBigBlind, AutoPostBlinds, TimeBankSound};
    return names;
}

std::map<QString, QString> TablePreferences::ParseHotkeys(const QString &Text)
{
    std::map<QString, QString> keys;
    // Starting from the defaults means every table action is present, whatever Text holds.
    for (const Hotkey &k : Hotkeys())
        keys[QString::fromLatin1(k.Action)] = QString::fromLatin1(k.Key);
    for (const QString &entry : Text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype at = entry.indexOf(QLatin1Char('='));
        // Entries without '=' or starting with it are skipped. Actions are trimmed and
        // lower-cased, and unknown actions are ignored. A key may be empty, and a later entry for
        // the same action wins. Example: "Fold = Q;junk;bet=" sets fold to Q and bet to "", and
        // leaves the rest at their defaults.
        if (at <= 0)
            continue;
        const QString action = entry.left(at).trimmed().toLower();
        if (keys.count(action))
            keys[action] = entry.mid(at + 1).trimmed();
    }
    return keys;
}

QString TablePreferences::HotkeysText(const std::map<QString, QString> &Keys)
{
    QStringList entries;
    // Writes every table action in table order, using the default key where Keys lacks the action;
    // entries of Keys that are not in the table are not written.
    for (const Hotkey &k : Hotkeys()) {
        const auto it = Keys.find(QString::fromLatin1(k.Action));
        entries << QString::fromLatin1(k.Action) + QLatin1Char('=') +
                       (it == Keys.end() ? QString::fromLatin1(k.Key) : it->second);
    }
    return entries.join(QLatin1Char(';'));
}

QStringList TablePreferences::Conflicts(const std::map<QString, QString> &Keys)
{
    QStringList clashes;
    const auto &all = Hotkeys();
    // Keys are compared case-insensitively, and empty keys never clash. Each pair appears once as
    // "first/second" in table order, so one key shared by three actions gives three pairs.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            const auto a = Keys.find(QString::fromLatin1(all[i].Action));
            const auto b = Keys.find(QString::fromLatin1(all[j].Action));
            if (a != Keys.end() && b != Keys.end() && !a->second.isEmpty() &&
                a->second.compare(b->second, Qt::CaseInsensitive) == 0)
                clashes << QString::fromLatin1(all[i].Action) + QLatin1Char('/') +
                               QString::fromLatin1(all[j].Action);
        }
    return clashes;
}

bool TablePreferences::ValidPreset(const QString &Text)
{
    // A number with an optional decimal part after '.' or ',', then "%" or "bb", with spaces
    // allowed around both: "3bb", "75 %" and "2,5BB" match, while "1e3%" does not.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d+(?:[.,]\\d+)?)\\s*(%|bb)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = form.match(Text);
    if (!match.hasMatch())
        return false;
    const double value = match.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    // The bound ignores the unit: "0bb" and "1001%" are rejected, and "1000bb" is accepted.
    return value > 0 && value <= 1000;
}

} // namespace cr
