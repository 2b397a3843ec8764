#pragma once

#include <QString>
#include <QWidget>

class TDataList;

namespace cr {

// One page of the Options window: it shows the settings it owns, says what is wrong with
// what the player chose, and writes them back. Subsystems add their pages to the window
// with TOptionsForm::AddPage.
class OptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit OptionsPage(QWidget *parent = nullptr);
    ~OptionsPage() override;

    virtual void Load(const TDataList &Settings) = 0;
    // What stops the choices from being kept ("" when nothing does).
    virtual QString Check() const { return QString(); }
    virtual void Store(TDataList &Settings) const = 0;
};

} // namespace cr
