/*
 * The Options page that edits one key per table action, listed in the order of
 * TablePreferences::Hotkeys(). Load parses the stored Hotkeys setting into an action-to-key map
 * and Show puts each key into its editor; Keys reads the editors back as portable key text. Check
 * reports actions sharing a key, and Store writes the editors' keys back as the setting text.
 * RestoreDefaults shows the parsed defaults without storing them.
 */
#include "tables/forms/HotkeysOptionsPage.h"

#include "core/TDataList.h"
#include "tables/TablePreferences.h"

#include <QFormLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cr {

HotkeysOptionsPage::HotkeysOptionsPage(QWidget *parent) : OptionsPage(parent)
{
    setObjectName(QStringLiteral("HotkeysOptionsPage"));
    auto *note =
        new QLabel(QStringLiteral("Keys act at the table that has the keyboard focus, never while you "
                                  "type in the bet box or the chat."),
                   this);
    note->setWordWrap(true);
    auto *inner = new QWidget;
    auto *form = new QFormLayout(inner);
    for (const TablePreferences::Hotkey &key : TablePreferences::Hotkeys()) {
        auto *edit = new QKeySequenceEdit(inner);
        const QString action = QString::fromLatin1(key.Action);
        // Editors are named "Hotkey_" plus the action, e.g. "Hotkey_fold", so they can be found by
        // name.
        edit->setObjectName(QStringLiteral("Hotkey_") + action);
        edit->setClearButtonEnabled(true);
        // One key (with its modifiers) an action: a second key pressed replaces the first.
        connect(edit, &QKeySequenceEdit::keySequenceChanged, edit, [edit](const QKeySequence &Keys) {
            // A key sequence can hold several key presses; only the last is kept. Pressing Ctrl+F
            // then G leaves just G.
            if (Keys.count() > 1)
                edit->setKeySequence(QKeySequence(Keys[Keys.count() - 1]));
        });
        form->addRow(QString::fromUtf8(key.Caption) + QLatin1Char(':'), edit);
        // Keyed by action; Show, Keys and Editor all look editors up through this map.
        FEditors[action] = edit;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(inner);
    // The inner form grows with the scroll area and scrolls once the rows no longer fit.
    scroll->setWidgetResizable(true);
    auto *defaults = new QPushButton(QStringLiteral("Restore defaults"), this);
    defaults->setObjectName(QStringLiteral("RestoreDefaults"));
    connect(defaults, &QPushButton::clicked, this, &HotkeysOptionsPage::RestoreDefaults);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(scroll, 1);
    layout->addWidget(defaults, 0, Qt::AlignLeft);
}

void HotkeysOptionsPage::Show(const std::map<QString, QString> &Keys)
{
    for (const auto &[action, edit] : FEditors) {
        const auto it = Keys.find(action);
        // An action missing from Keys gets an empty editor, i.e. no key.
        edit->setKeySequence(
            QKeySequence::fromString(it == Keys.end() ? QString() : it->second, QKeySequence::PortableText));
    }
}

void HotkeysOptionsPage::Load(const TDataList &Settings)
{
    // The stored text is parsed, so unknown actions are dropped and unnamed ones show their
    // default.
    Show(TablePreferences::ParseHotkeys(TablePreferences::Value(Settings, TablePreferences::HotkeysSetting)));
}

void HotkeysOptionsPage::RestoreDefaults()
{
    // Parsing empty text names no action, so every action shows its default.
    Show(TablePreferences::ParseHotkeys(QString()));
}

std::map<QString, QString> HotkeysOptionsPage::Keys() const
{
    std::map<QString, QString> keys;
    for (const auto &[action, edit] : FEditors)
        keys[action] = edit->keySequence().toString(QKeySequence::PortableText);
    return keys;
}

QKeySequenceEdit *HotkeysOptionsPage::Editor(const QString &Action) const
{
    const auto it = FEditors.find(Action);
    return it == FEditors.end() ? nullptr : it->second;
}

// Returns an empty string when no two actions share a key; otherwise one message naming each
// clashing pair by caption.
QString HotkeysOptionsPage::Check() const
{
    const QStringList clashes = TablePreferences::Conflicts(Keys());
    if (clashes.isEmpty())
        return QString();
    QStringList names;
    for (const QString &pair : clashes) {
        QStringList captions;
        // Each "a/b" pair becomes two quoted captions joined by " and "; pairs are then separated
        // by "; ".
        for (const QString &action : pair.split(QLatin1Char('/')))
            for (const TablePreferences::Hotkey &key : TablePreferences::Hotkeys())
                if (action == QLatin1String(key.Action))
                    captions << QStringLiteral("\"%1\"").arg(QString::fromUtf8(key.Caption));
        names << captions.join(QStringLiteral(" and "));
    }
    return QStringLiteral("Two actions share a key: %1. Give each action its own key.")
        .arg(names.join(QStringLiteral("; ")));
}

void HotkeysOptionsPage::Store(TDataList &Settings) const
{
    // Writes what the editors show, not what was loaded, so unstored changes from RestoreDefaults
    // are saved here.
    Settings.SetString(QLatin1String(TablePreferences::HotkeysSetting),
                       TablePreferences::HotkeysText(Keys()));
}

} // namespace cr
