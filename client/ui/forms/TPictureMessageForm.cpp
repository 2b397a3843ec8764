/*
 * Runs a frameless, always-on-top window that shows one of two skin pictures, driven by the
 * session module's show and close signals. ShowPicture picks the picture by mode, sizes the window
 * to it and centres it. For the table-move picture only, it also arms a single-shot timer. Either
 * that timer's timeout or a click on the picture stops the timer and closes the window. The text
 * label is created hidden, and ShowPicture hides it again on every call.
 */
#include "ui/forms/TPictureMessageForm.h"

#include "core/TSessionModule.h"
#include "ui/forms/SkinPicture.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

TPictureMessageForm *PictureMessageForm = nullptr;

TPictureMessageForm::TPictureMessageForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FTimer(std::make_unique<QTimer>())
{
    setObjectName(QStringLiteral("PictureMessageForm"));
    setWindowTitle(QStringLiteral("CorvalenPoker"));
    // Marks the window as a skin form, which the theme engine's FindSkinForm checks for.
    setProperty(cr::SkinFormProperty, true);

    ReconnectImage = new cr::SkinPicture(this);
    ReconnectImage->setObjectName(QStringLiteral("ReconnectImage"));
    ReconnectImage->SetSource(TThemeEngineModule::SkinPicturePath(QStringLiteral("reconnect")));
    TableMoveImage = new cr::SkinPicture(this);
    TableMoveImage->setObjectName(QStringLiteral("TableMoveImage"));
    TableMoveImage->SetSource(TThemeEngineModule::SkinPicturePath(QStringLiteral("tablemove")));
    for (cr::SkinPicture *picture : {ReconnectImage, TableMoveImage}) {
        // Each picture takes its natural size and stays hidden until chosen. Both pictures' clicks
        // go to the same handler.
        picture->resize(picture->PictureSize());
        picture->setCursor(Qt::PointingHandCursor);
        picture->hide();
        connect(picture, &cr::SkinPicture::clicked, this, &TPictureMessageForm::PictureClick);
    }

    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->setAlignment(Qt::AlignCenter);
    MessageLabel->hide();

    FTimer->setObjectName(QStringLiteral("Timer"));
    // Single-shot; the interval is set on each table-move show.
    FTimer->setSingleShot(true);
    connect(FTimer.get(), &QTimer::timeout, this, &TPictureMessageForm::TimerTimer);

    // The slots are bound only if a session module exists at construction. Otherwise the window
    // reacts only to direct ShowPicture calls.
    if (SessionModule) {
        FSlots.Bind(SessionModule, SessionModule->OnShowPictureMessage,
                    [this](int mode) { ShowPicture(mode); });
        FSlots.Bind(SessionModule, SessionModule->OnClosePictureMessage, [this] { close(); });
    }
}

TPictureMessageForm::~TPictureMessageForm() = default;

void TPictureMessageForm::ShowOnly(cr::SkinPicture *Picture)
{
    // Only the chosen picture stays visible. It is moved to the origin and the window is fixed to
    // its size, so the window is exactly the picture.
    for (cr::SkinPicture *picture : {ReconnectImage, TableMoveImage})
        picture->setVisible(picture == Picture);
    Picture->move(0, 0);
    setFixedSize(Picture->size());
    // Centred on the desktop.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TPictureMessageForm::ShowPicture(int Mode)
{
    // Stopping first keeps a pending table-move timeout from closing a reconnect picture shown in
    // its place.
    FTimer->stop();
    MessageLabel->hide();
    cr::SkinPicture *picture = nullptr;
    if (Mode == ReconnectPicture)
        picture = ReconnectImage;
    else if (Mode == TableMovePicture)
        picture = TableMoveImage;
    // An unknown mode shows nothing, but a running timer has already been cancelled and the label
    // hidden.
    if (!picture)
        return;
    ShowOnly(picture);
    // Restores full opacity for every picture shown.
    setWindowOpacity(1.0);
    if (Mode == TableMovePicture) {
        FTimer->setInterval(TableMoveInterval);
        FTimer->start();
    }
    show();
    raise();
}

void TPictureMessageForm::TimerTimer()
{
    FTimer->stop();
    close();
}

void TPictureMessageForm::PictureClick()
{
    FTimer->stop();
    close();
}
