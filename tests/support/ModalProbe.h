#pragma once

// Watches for the next modal window while the application runs (the probe's timer also
// fires inside the window's own modal loop), lets it settle, records how the player would
// see it, and then answers it. A modal window that vanishes before it is answered, or a
// modal loop that runs with no window on screen, is what freezes a client: the probe
// records it and, if a hidden dialog is still looping, ends that loop so the test can go on.

#include "UserInput.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <functional>

namespace cr::test {

struct ModalSeen {
    bool Seen = false;       // a modal window came up
    bool Settled = false;    // it stayed up and visible for the settling ticks
    bool Lost = false;       // it went away before it was answered
    bool Answered = false;   // the answer was given
    bool TimedOut = false;   // nothing came within the time allowed
    QString ClassName;       // its class
    QString Text;            // the text of its "TextLabel", when it has one
    bool Visible = false;    // widget and native window visible, not minimised
    bool Active = false;     // it has the keyboard focus
    bool OnScreen = false;   // wholly inside the screen's available area
    QRect Geometry;          // its frame
    QPointer<QWidget> Owner; // its owner window
    QRect OwnerGeometry;     // the owner's frame when it was seen
};

class ModalProbe : public QObject {
public:
    // Answer runs once the modal window has settled; by default Return typed as a user.
    using Answer = std::function<void(QWidget *)>;

    explicit ModalProbe(Answer Reply = {}, int TimeoutMs = 30000)
        : FReply(std::move(Reply)), FDeadline(TimeoutMs)
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
        FTimer.start();
    }

    bool Done() const { return !FTimer.isActive(); }
    const ModalSeen &Result() const { return FSeen; }

private:
    static constexpr int SettleTicks = 8;

    void Tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!FSeen.Seen) {
            if (modal) {
                FSeen.Seen = true;
                FModal = modal;
            } else if (FDeadline.hasExpired()) {
                FSeen.TimedOut = true;
                FTimer.stop();
            }
            return;
        }
        if (!FModal || modal != FModal || !FModal->isVisible()) {
            FSeen.Lost = true;
            Finish();
            return;
        }
        if (++FTicks < SettleTicks)
            return;
        Record(FModal);
        FSeen.Settled = true;
        FTimer.stop();
        if (FReply)
            FReply(FModal);
        else
            UserKey(FModal, Qt::Key_Return, QStringLiteral("\r"));
        FSeen.Answered = true;
    }

    void Record(QWidget *Modal)
    {
        FSeen.ClassName = QString::fromLatin1(Modal->metaObject()->className());
        if (auto *label = Modal->findChild<QLabel *>(QStringLiteral("TextLabel")))
            FSeen.Text = label->text();
        QWindow *handle = Modal->windowHandle();
        FSeen.Visible = Modal->isVisible() && handle && handle->isVisible() && !Modal->isMinimized() &&
                        Modal->width() > 0 && Modal->height() > 0;
        FSeen.Active = Modal->isActiveWindow();
        FSeen.Geometry = Modal->frameGeometry();
        QScreen *screen = Modal->screen() ? Modal->screen() : QGuiApplication::primaryScreen();
        FSeen.OnScreen = screen && screen->availableGeometry().contains(FSeen.Geometry);
        FSeen.Owner = Modal->parentWidget() ? Modal->parentWidget()->window() : nullptr;
        if (FSeen.Owner)
            FSeen.OwnerGeometry = FSeen.Owner->frameGeometry();
    }

    // Ends a modal loop left running behind a hidden window, so a broken client fails the
    // test instead of hanging it.
    void Finish()
    {
        FTimer.stop();
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isModal())
                dialog->reject();
    }

    Answer FReply;
    QDeadlineTimer FDeadline;
    QTimer FTimer;
    ModalSeen FSeen;
    QPointer<QWidget> FModal;
    int FTicks = 0;
};

// True when Inner's centre is within a pixel or two of Outer's centre.
inline bool CentredOn(const QRect &Inner, const QRect &Outer)
{
    const QPoint d = Inner.center() - Outer.center();
    return std::abs(d.x()) <= 2 && std::abs(d.y()) <= 2;
}

} // namespace cr::test
