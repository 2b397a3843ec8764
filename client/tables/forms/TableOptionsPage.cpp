/*
 * Builds the Tables options page as four groups of widgets and moves its values between those
 * widgets and a TDataList of string settings. Load fills the widgets, Check tests the two bet
 * presets and Store writes every widget back, with switches stored as "1" or "0". The layout
 * choice is kept under a setting named for the primary screen. That name is fixed when the page is
 * built, so the page edits only that screen's layout.
 */
#include "tables/forms/TableOptionsPage.h"

#include "core/TDataList.h"
#include "tables/TableHud.h"
#include "tables/TableLayout.h"
#include "tables/TablePreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace cr {

namespace {

// Switches are stored as "1" and "0", and Load and On read them back by comparing with "0".
QString Flag(bool On)
{
    return On ? QStringLiteral("1") : QStringLiteral("0");
}

// A switch is on unless "0" is stored (a setting never stored reads as on).
bool On(const TDataList &Settings, const char *Name)
{
    // Only "0" turns a switch off, so any other stored text, such as "yes", also reads as on.
    return Settings.GetString(QLatin1String(Name)) != QLatin1String("0");
}

// Each box made here carries its setting name as its object name, the same string Store later
// writes it under.
QCheckBox *Box(const char *Name, const QString &Caption, QWidget *Parent)
{
    auto *box = new QCheckBox(Caption, Parent);
    box->setObjectName(QLatin1String(Name));
    return box;
}

} // namespace

TableOptionsPage::TableOptionsPage(QWidget *parent) : OptionsPage(parent)
{
    setObjectName(QStringLiteral("TableOptionsPage"));
    // primaryScreen can be null, and then the setting name is built from an empty screen name.
    const QScreen *screen = QGuiApplication::primaryScreen();
    FScreenSetting = TableLayout::SettingName(screen ? screen->name() : QString());

    auto *windows = new QGroupBox(QStringLiteral("Table windows"), this);
    auto *windowForm = new QFormLayout(windows);
    Layout = new QComboBox(windows);
    Layout->setObjectName(QStringLiteral("TableLayout"));
    // Each item's data is the name stored in the settings: Load selects an item by it and Store
    // writes it back.
    Layout->addItem(QStringLiteral("Tile (all tables side by side)"), QStringLiteral("tile"));
    Layout->addItem(QStringLiteral("Cascade"), QStringLiteral("cascade"));
    Layout->addItem(QStringLiteral("Stack (one on top of the other)"), QStringLiteral("stack"));
    windowForm->addRow(QStringLiteral("Layout on this screen:"), Layout);
    Alert = new QComboBox(windows);
    Alert->setObjectName(QStringLiteral("ActionAlert"));
    // The alert items carry "front", "outline" and "off" as their stored values; the first one is
    // the fallback in Load.
    Alert->addItem(QStringLiteral("Bring to front and outline"), QStringLiteral("front"));
    Alert->addItem(QStringLiteral("Outline only"), QStringLiteral("outline"));
    Alert->addItem(QStringLiteral("Off"), QStringLiteral("off"));
    windowForm->addRow(QStringLiteral("A table waiting for me:"), Alert);

    auto *play = new QGroupBox(QStringLiteral("Playing"), this);
    auto *playForm = new QFormLayout(play);
    ConfirmAllIn = new QCheckBox(QStringLiteral("Ask before an all-in made by one click or key"), play);
    ConfirmAllIn->setObjectName(QStringLiteral("ConfirmAllIn"));
    KeyLabels = new QCheckBox(QStringLiteral("Show the keys on the action buttons"), play);
    KeyLabels->setObjectName(QStringLiteral("ShowKeyLabels"));
    HandName =
        new QCheckBox(QStringLiteral("Name my hand during play (\"Two pair, kings and sevens\")"), play);
    HandName->setObjectName(QStringLiteral("ShowHandName"));
    playForm->addRow(ConfirmAllIn);
    playForm->addRow(KeyLabels);
    playForm->addRow(HandName);
    Preset1 = new QLineEdit(play);
    Preset1->setObjectName(QStringLiteral("BetPreset1"));
    Preset2 = new QLineEdit(play);
    Preset2->setObjectName(QStringLiteral("BetPreset2"));
    // Both presets allow at most ten characters, and the placeholder shows the two forms Check
    // accepts.
    for (QLineEdit *edit : {Preset1, Preset2}) {
        edit->setMaxLength(10);
        edit->setPlaceholderText(QStringLiteral("75% or 3bb"));
    }
    playForm->addRow(QStringLiteral("My bet preset 1:"), Preset1);
    playForm->addRow(QStringLiteral("My bet preset 2:"), Preset2);

    auto *blinds = new QGroupBox(QStringLiteral("Blinds at cash tables"), this);
    auto *blindForm = new QVBoxLayout(blinds);
    WaitForBigBlind = Box(TablePreferences::WaitForBigBlind,
                          QStringLiteral("Wait for the big blind when I owe blinds (new at a table or "
                                         "back from sitting out)"),
                          blinds);
    AutoPostBlinds = Box(TablePreferences::AutoPostBlinds,
                         QStringLiteral("Post blinds automatically (otherwise the table asks)"), blinds);
    blindForm->addWidget(WaitForBigBlind);
    blindForm->addWidget(AutoPostBlinds);

    auto *alerts = new QGroupBox(QStringLiteral("Alerts, sounds and HUD"), this);
    auto *alertForm = new QVBoxLayout(alerts);
    Alerts = Box(TableHud::TableAlertsSetting,
                 QStringLiteral("Flash the window when my turn starts and when 5 seconds remain"), alerts);
    Sounds = Box("EnableSounds", QStringLiteral("Sounds at the tables"), alerts);
    TimeBankSound = Box(TablePreferences::TimeBankSound,
                        QStringLiteral("A sound when my time bank starts and when 5 seconds remain"), alerts);
    Hud = Box(TableHud::HudEnabledSetting,
              QStringLiteral("Show the HUD (statistics of each opponent) at the tables"), alerts);
    alertForm->addWidget(Alerts);
    alertForm->addWidget(Sounds);
    alertForm->addWidget(TimeBankSound);
    alertForm->addWidget(Hud);
    // The time bank's sound is one of the table sounds.
    connect(Sounds, &QCheckBox::toggled, TimeBankSound, &QWidget::setEnabled);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(windows);
    layout->addWidget(play);
    layout->addWidget(blinds);
    layout->addWidget(alerts);
    layout->addStretch(1);
}

void TableOptionsPage::Load(const TDataList &Settings)
{
    // FromName gives no value for a missing or unknown name, and then the default arrangement is
    // selected.
    const auto chosen = TableLayout::FromName(Settings.GetString(FScreenSetting));
    Layout->setCurrentIndex(
        Layout->findData(TableLayout::Name(chosen.value_or(TableLayout::DefaultArrangement))));
    // findData gives -1 when the stored value matches no item, so an unknown value selects the
    // first item, "front".
    const int alert = Alert->findData(TablePreferences::Value(Settings, TablePreferences::ActionAlert));
    Alert->setCurrentIndex(alert < 0 ? 0 : alert);
    // Any stored value other than "0" checks these boxes, as On does for the other switches.
    ConfirmAllIn->setChecked(TablePreferences::Value(Settings, TablePreferences::ConfirmAllIn) !=
                             QLatin1String("0"));
    KeyLabels->setChecked(TablePreferences::Value(Settings, TablePreferences::ShowKeyLabels) !=
                          QLatin1String("0"));
    HandName->setChecked(TablePreferences::Value(Settings, TablePreferences::ShowHandName) !=
                         QLatin1String("0"));
    // Presets are shown exactly as stored; Check decides later whether they are valid.
    Preset1->setText(TablePreferences::Value(Settings, TablePreferences::BetPreset1));
    Preset2->setText(TablePreferences::Value(Settings, TablePreferences::BetPreset2));
    WaitForBigBlind->setChecked(TablePreferences::Value(Settings, TablePreferences::WaitForBigBlind) !=
                                QLatin1String("0"));
    AutoPostBlinds->setChecked(TablePreferences::Value(Settings, TablePreferences::AutoPostBlinds) !=
                               QLatin1String("0"));
    TimeBankSound->setChecked(TablePreferences::Value(Settings, TablePreferences::TimeBankSound) !=
                              QLatin1String("0"));
    Alerts->setChecked(On(Settings, TableHud::TableAlertsSetting));
    Sounds->setChecked(On(Settings, "EnableSounds"));
    Hud->setChecked(On(Settings, TableHud::HudEnabledSetting));
    // This is needed when Sounds was already in the loaded state, because then no toggled signal
    // fires.
    TimeBankSound->setEnabled(Sounds->isChecked());
}

// Returns an empty string when both presets pass, otherwise the message as soon as one fails. The
// text is tested as typed, without trimming.
QString TableOptionsPage::Check() const
{
    for (const QLineEdit *edit : {Preset1, Preset2})
        if (!TablePreferences::ValidPreset(edit->text()))
            return QStringLiteral("A bet preset is a share of the pot such as \"75%\" or a number of big "
                                  "blinds such as \"3bb\".");
    return QString();
}

void TableOptionsPage::Store(TDataList &Settings) const
{
    // Writes the chosen item's data, such as "cascade", under this screen's setting name.
    Settings.SetString(FScreenSetting, Layout->currentData().toString());
    Settings.SetString(QLatin1String(TablePreferences::ActionAlert), Alert->currentData().toString());
    Settings.SetString(QLatin1String(TablePreferences::ConfirmAllIn), Flag(ConfirmAllIn->isChecked()));
    Settings.SetString(QLatin1String(TablePreferences::ShowKeyLabels), Flag(KeyLabels->isChecked()));
    Settings.SetString(QLatin1String(TablePreferences::ShowHandName), Flag(HandName->isChecked()));
    // Presets are stored trimmed, so " 3bb " is stored as "3bb".
    Settings.SetString(QLatin1String(TablePreferences::BetPreset1), Preset1->text().trimmed());
    Settings.SetString(QLatin1String(TablePreferences::BetPreset2), Preset2->text().trimmed());
    // Pairs each remaining switch with its setting name so that one loop stores them all through
    // Flag.
    const std::pair<const char *, const QCheckBox *> switches[] = {
        {TablePreferences::WaitForBigBlind, WaitForBigBlind},
        {TablePreferences::AutoPostBlinds, AutoPostBlinds},
        {TablePreferences::TimeBankSound, TimeBankSound},
        {TableHud::TableAlertsSetting, Alerts},
        {"EnableSounds", Sounds},
        {TableHud::HudEnabledSetting, Hud},
    };
    for (const auto &[name, box] : switches)
        Settings.SetString(QLatin1String(name), Flag(box->isChecked()));
}

} // namespace cr
