#pragma once

#include "ui/forms/OptionsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace cr {

// The "Tables" page of the Options window: the layout of the tables on this screen, what a
// table waiting for the player does, the all-in question, the key labels, the hand name, the
// player's two own bet presets, how blinds owed are paid, the alerts and sounds of the turn and
// the HUD.
class TableOptionsPage : public OptionsPage {
    Q_OBJECT
public:
    explicit TableOptionsPage(QWidget *parent = nullptr);

    void Load(const TDataList &Settings) override;
    QString Check() const override;
    void Store(TDataList &Settings) const override;

    QComboBox *Layout = nullptr;
    QComboBox *Alert = nullptr;
    QCheckBox *ConfirmAllIn = nullptr;
    QCheckBox *KeyLabels = nullptr;
    QCheckBox *HandName = nullptr;
    QLineEdit *Preset1 = nullptr;
    QLineEdit *Preset2 = nullptr;
    QCheckBox *WaitForBigBlind = nullptr;
    QCheckBox *AutoPostBlinds = nullptr;
    QCheckBox *Alerts = nullptr;
    QCheckBox *Sounds = nullptr;
    QCheckBox *TimeBankSound = nullptr;
    QCheckBox *Hud = nullptr;

private:
    QString FScreenSetting;
};

} // namespace cr
