#pragma once

#include "core/SlotBindings.h"

#include <QDialog>

#include <memory>

class QTimer;

namespace cr {
class SkinPicture;
}

// The short farewell picture shown while the application shuts down. It closes
// itself ExitTimer's two seconds after it is shown.
class TExitForm : public QDialog {
    Q_OBJECT
public:
    explicit TExitForm(QWidget *parent = nullptr);
    ~TExitForm() override;

    static constexpr int ExitInterval = 2000;

    // Shows the window modally until ExitTimer closes it.
    void ShowModal();
    QTimer *ExitTimer() const { return FExitTimer.get(); }
    void ExitTimerTimer();

    cr::SkinPicture *Background;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<QTimer> FExitTimer;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The exit window (null outside its lifetime).
extern TExitForm *ExitForm;
