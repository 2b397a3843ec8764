#pragma once

#include "ui/forms/OptionsPage.h"

#include <QString>

#include <map>

class QKeySequenceEdit;

namespace cr {

// The "Hotkeys" page of the Options window: one key for each table action, as players know
// them by default, each rebindable (one key, with or without Ctrl / Alt / Shift) or cleared.
// Two actions may not share a key. "Restore defaults" brings the defaults back.
class HotkeysOptionsPage : public OptionsPage {
    Q_OBJECT
public:
    explicit HotkeysOptionsPage(QWidget *parent = nullptr);

    void Load(const TDataList &Settings) override;
    QString Check() const override;
    void Store(TDataList &Settings) const override;

    // The keys as the page shows them, action -> key text.
    std::map<QString, QString> Keys() const;
    QKeySequenceEdit *Editor(const QString &Action) const;
    void RestoreDefaults();

private:
    void Show(const std::map<QString, QString> &Keys);

    std::map<QString, QKeySequenceEdit *> FEditors;
};

} // namespace cr
