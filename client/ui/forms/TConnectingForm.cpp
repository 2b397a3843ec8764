/*
 * Runs the startup window that shows connecting, synchronising and update status with a progress
 * bar, driven only by the session module notifications bound in the constructor. Each notification
 * sets the status text and then calls ShowIfAllowed, either directly or through UpdateProgress;
 * ShowIfAllowed keeps the window hidden while the session is working or terminating. OnReady only
 * hides the window, while OnCloseMainWindow sets FClosing and closes it for good. Any other close
 * request is refused and turned into CloseApplication. A custom event of type ShowLobbyMessage is
 * turned into a request to show the lobby.
 */
#include "ui/forms/TConnectingForm.h"

#include "core/TSessionModule.h"
#include "ui/forms/SkinPicture.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

TConnectingForm *ConnectingForm = nullptr;

TConnectingForm::TConnectingForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ConnectingForm"));
    setWindowFlag(Qt::WindowSystemMenuHint, true);
    setProperty(cr::SkinFormProperty, true);
    // The size is fixed before the background takes rect(), so the picture covers the whole
    // window.
    setFixedSize(541, 320);
    setWindowTitle(QStringLiteral("CorvalenPoker"));

    Background = new cr::SkinPicture(this);
    Background->setObjectName(QStringLiteral("Background"));
    Background->SetSource(TThemeEngineModule::SkinPicturePath(QStringLiteral("connecting")));
    Background->setGeometry(rect());

    StatusLabel = new QLabel(QStringLiteral("Loading..."), this);
    StatusLabel->setObjectName(QStringLiteral("ConnectingStatusLabel"));
    StatusLabel->setGeometry(16, 220, 393, 16);
    StatusLabel->setTextFormat(Qt::PlainText);
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setBold(true);
    font.setPixelSize(13);
    StatusLabel->setFont(font);
    // Own colours: the window is painted before the skin holder loads the style sheet.
    StatusLabel->setStyleSheet(QStringLiteral("color: #f5ecd0; background: transparent;"));

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(16, 245, 513, 20);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(422, 290, 106, 21);
    CancelButton->setCursor(Qt::PointingHandCursor);
    // Cancel stays hidden until the first Connecting notification shows it.
    CancelButton->hide();
    TThemeEngineModule::SetThemeObject(CancelButton, QStringLiteral("Button"));
    connect(CancelButton, &QPushButton::clicked, this, &TConnectingForm::CancelButtonClick);

    TThemeEngineModule::CenterOnWorkArea(this);

    // Without a session module no notification is bound, and the window never changes from what
    // the constructor set.
    if (SessionModule) {
        FSlots.Bind(SessionModule, SessionModule->OnConnecting, [this] { Connecting(); });
        // Set but empty: being set is what makes the session module show the reconnect picture.
        FSlots.Bind(SessionModule, SessionModule->OnConnectionLost, [] {});
        FSlots.Bind(SessionModule, SessionModule->OnSynchronizing, [this] { Synchronizing(); });
        // Ready only hides the window; closing it is left to the close-main-window notification.
        FSlots.Bind(SessionModule, SessionModule->OnReady, [this] { hide(); });
        FSlots.Bind(SessionModule, SessionModule->OnClientUpdateProgress, [this] { ClientUpdateProgress(); });
        FSlots.Bind(SessionModule, SessionModule->OnGraphicsUpdateProgress,
                    [this] { GraphicsUpdateProgress(); });
        FSlots.Bind(SessionModule, SessionModule->OnCloseMainWindow, [this] {
            // FClosing is set before close() so that closeEvent accepts the close instead of
            // asking the session module to close the application again.
            FClosing = true;
            close();
        });
    }
}

TConnectingForm::~TConnectingForm() = default;

void TConnectingForm::SetStatus(const QString &Text)
{
    StatusLabel->setText(Text);
}

void TConnectingForm::Connecting()
{
    SetStatus(QStringLiteral("Connecting to CorvalenPoker..."));
    CancelButton->show();
    ShowIfAllowed();
}

void TConnectingForm::Synchronizing()
{
    SetStatus(QStringLiteral("Synchronizing with CorvalenPoker Servers..."));
    UpdateProgress();
}

void TConnectingForm::ClientUpdateProgress()
{
    SetStatus(QStringLiteral("Updating CorvalenPoker Client..."));
    UpdateProgress();
}

void TConnectingForm::GraphicsUpdateProgress()
{
    SetStatus(QStringLiteral("Updating CorvalenPoker Graphics..."));
    UpdateProgress();
}

void TConnectingForm::UpdateProgress()
{
    // Progress is rounded to whole points; without a session module it reads as 0.
    const int progress = SessionModule ? static_cast<int>(std::lround(SessionModule->Progress())) : 0;
    // Small steps are not worth a repaint; the ends of the bar always are.
    if (std::abs(progress - ProgressBar->value()) <= 1 && progress != 0 && progress != 100)
        return;
    // The value is clamped to the bar's range. For example, with the bar at 40 a progress of 41 is
    // skipped and 42 moves it, while 100 is always set, even from 99.
    ProgressBar->setValue(std::clamp(progress, ProgressBar->minimum(), ProgressBar->maximum()));
    ShowIfAllowed();
}

void TConnectingForm::ShowIfAllowed()
{
    // Progress notifications that arrive while the session is working or terminating do not bring
    // the window back.
    if (SessionModule && (SessionModule->State() == ssWorking || SessionModule->State() == ssTerminating))
        return;
    // The window is centred only when it was hidden, so a window that is already visible stays
    // where it is.
    if (!isVisible())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
}

void TConnectingForm::CancelButtonClick()
{
    if (SessionModule)
        SessionModule->CloseApplication();
}

bool TConnectingForm::event(QEvent *event)
{
    // The message number is used directly as an event type. Returning true marks the event handled
    // whether or not a session module exists.
    if (event->type() == static_cast<QEvent::Type>(ShowLobbyMessage)) {
        if (SessionModule)
            SessionModule->ShowLobbyIfWorking();
        return true;
    }
    return QWidget::event(event);
}

void TConnectingForm::closeEvent(QCloseEvent *event)
{
    // Closing the main window by hand is a request to leave, handled like Cancel, so
    // the user is asked and logged out properly; only the shutdown itself closes it.
    if (FClosing || !SessionModule || SessionModule->State() == ssTerminating) {
        // Closes that come from shutdown, from having no session, or from an already terminating
        // session go through.
        event->accept();
        return;
    }
    // The close is refused; the session module decides whether the application ends, and that
    // later closes the window through FClosing.
    event->ignore();
    SessionModule->CloseApplication();
}
