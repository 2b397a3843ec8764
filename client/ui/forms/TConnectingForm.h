#pragma once

#include "core/SlotBindings.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace cr {
class SkinPicture;
}

// The splash that stands for the application while it connects, synchronises or
// updates; it is the main window (closing it ends the application). It mirrors the
// session module's progress through the module's notification hooks.
class TConnectingForm : public QWidget {
    Q_OBJECT
public:
    explicit TConnectingForm(QWidget *parent = nullptr);
    ~TConnectingForm() override;

    // Number of the message that asks for the lobby window (sent by whoever wants the
    // running client brought forward).
    static constexpr int ShowLobbyMessage = 1024;

    // Moves the bar to the session module's progress, except for a change of a
    // single point (0 and 100 always move it), then shows the window if allowed.
    void UpdateProgress();
    // Shows the window unless the session is working or terminating.
    void ShowIfAllowed();
    void CancelButtonClick();

    cr::SkinPicture *Background;
    QLabel *StatusLabel;
    QProgressBar *ProgressBar;
    QPushButton *CancelButton;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void SetStatus(const QString &Text);
    void Connecting();
    void Synchronizing();
    void ClientUpdateProgress();
    void GraphicsUpdateProgress();

    bool FClosing = false;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The connecting window (null outside its lifetime).
extern TConnectingForm *ConnectingForm;
