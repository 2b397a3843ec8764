/*
 * Crops a picture into the table logo. LoadPicture checks the file through ReadPicture, keeps it
 * as the clean picture, starts a selection from LogoImaging and opens the window. The event filter
 * turns mouse events on the picture view into PictureMouseDown, Move and Up, which move or resize
 * the selection in picture coordinates. Moves only redraw the box over the scaled picture, and the
 * release recomputes the face and the logo preview. Ok passes the logo and the face to the
 * registered callback and closes the window.
 */
#include "webservice/forms/TSelectLogoImageForm.h"

#include "core/TLogger.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

TSelectLogoImageForm *SelectLogoImageForm = nullptr;

using cr::LogoImaging;

namespace {

// The empty logo frame: a 78 × 76 image filled with the window colour, with the skin's SVG frame
// drawn over it, so the background shows wherever the SVG leaves pixels uncovered.
QImage RenderFrame(const QColor &Background)
{
    QImage frame(78, 76, QImage::Format_RGB888);
    frame.fill(Background);
    QSvgRenderer svg(QStringLiteral(":/skin/LogoFrame.svg"));
    QPainter painter(&frame);
    svg.render(&painter, QRectF(0, 0, 78, 76));
    return frame;
}

// The window's background colour, which pure white face pixels show in the logo.
QColor Background(const QWidget *Window)
{
    return Window->palette().color(QPalette::Window);
}

} // namespace

TSelectLogoImageForm::TSelectLogoImageForm(QWidget *parent)
    : AccountForm(QStringLiteral("SelectLogoImageForm"), QStringLiteral("CorvalenPoker - Select Image"),
                  QSize(471, 343), parent)
{
    // Application-modal, so the rest of the program takes no input while a picture is being
    // cropped.
    setWindowModality(Qt::ApplicationModal);
    AddLabel(QStringLiteral("Drag selection box over desired part of image"), 12, 8, 300);
    PictureImage = new QLabel(this);
    PictureImage->setObjectName(QStringLiteral("PictureImage"));
    PictureImage->setGeometry(12, 32, ViewSide, ViewSide);
    PictureImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Mouse tracking delivers moves while no button is held, which the cursor feedback over the
    // selection needs. The event filter routes these events to the Picture* handlers.
    PictureImage->setMouseTracking(true);
    PictureImage->installEventFilter(this);
    LogoImage = new QLabel(this);
    LogoImage->setObjectName(QStringLiteral("LogoImage"));
    LogoImage->setGeometry(342, 60, 78, 76);
    LogoImage->setScaledContents(true);
    QLabel *under =
        AddLabel(QStringLiteral("This will be image that appears in the table"), 310, 144, 145, 36);
    under->setWordWrap(true);
    under->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    OkButton = AddButton(QStringLiteral("OkButton"), QStringLiteral("Ok"), 300, 300, 75);
    CancelButton = AddButton(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), 384, 300, 75);
    connect(OkButton, &QAbstractButton::clicked, this, &TSelectLogoImageForm::OkButtonClick);
    connect(CancelButton, &QAbstractButton::clicked, this, &QWidget::close);
    // Before any picture is loaded, the logo spot shows the empty frame.
    FFrame = RenderFrame(Background(this));
    LogoImage->setPixmap(QPixmap::fromImage(FFrame));
    SelectLogoImageForm = this;
}

TSelectLogoImageForm::~TSelectLogoImageForm()
{
    // Cleared only while it still names this window.
    if (SelectLogoImageForm == this)
        SelectLogoImageForm = nullptr;
}

QString TSelectLogoImageForm::ReadPicture(const QString &FileName, QImage &Out)
{
    const QString kinds =
        QStringLiteral("Please choose a picture file (JPEG, PNG, BMP, GIF or another common kind).");
    // Checks run cheapest first: the file itself, its byte size, the size the header reports, then
    // the decoded picture. An oversized file is therefore refused before it is decoded.
    const QFileInfo info(FileName);
    if (!info.isFile() || !info.isReadable())
        return QStringLiteral("The picture file cannot be opened. ") + kinds;
    // With the declared limits the message reads 20 MB and 40 million pixels.
    const QString tooLarge =
        QStringLiteral("This picture is too large. Please choose a picture of at most %1 MB "
                       "and at most %2 million pixels.")
            .arg(MaxFileBytes / (1024 * 1024))
            .arg(MaxPixels / 1'000'000);
    if (info.size() > MaxFileBytes)
        return tooLarge;
    QImageReader reader(FileName);
    // The picture read is turned upright, as the file's orientation asks.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead())
        return QStringLiteral("This file is not a picture the program can read. ") + kinds;
    // The header size is invalid when the format does not report it up front; the decoded picture
    // is then checked below.
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPixels)
        return tooLarge;
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        return QStringLiteral("This picture cannot be read (%1). ").arg(reader.errorString()) + kinds;
    if (qint64(picture.width()) * picture.height() > MaxPixels)
        return tooLarge;
    if (picture.width() < MinSide || picture.height() < MinSide)
        return QStringLiteral(
                   "This picture is too small. Please choose a picture of at least %1 × %1 pixels.")
            .arg(MinSide);
    Out = picture.convertToFormat(QImage::Format_RGB32);
    return {};
}

bool TSelectLogoImageForm::LoadPicture(const QString &FileName)
{
    QImage picture;
    const QString refusal = ReadPicture(FileName, picture);
    if (!refusal.isEmpty()) {
        Logger.Log(QStringLiteral("SelectLogoImageForm.LoadPicture: ") + FileName + QStringLiteral(": ") +
                       refusal,
                   1);
        TThemeEngineModule::ShowWarning(refusal);
        return false;
    }
    FClean = picture;
    // The frame is drawn on the window's background as the skin gives it.
    ensurePolished();
    FFrame = RenderFrame(Background(this));
    FSelection = LogoImaging::InitialSelection(FClean.size());
    // Fits the whole picture into the square view. A 1000 × 500 picture gives min(0.28, 0.56) =
    // 0.28 and is drawn as 280 × 140.
    FScale = std::min(double(ViewSide) / FClean.width(), double(ViewSide) / FClean.height());
    FDragging = FResizing = FMoved = false;
    UpdatePreview();
    ShowForm();
    return true;
}

QRect TSelectLogoImageForm::PictureArea() const
{
    return QRect(0, 0, int(std::lround(FClean.width() * FScale)), int(std::lround(FClean.height() * FScale)));
}

QPoint TSelectLogoImageForm::ToPicture(QPoint ViewPoint) const
{
    // Converts view to picture by dividing by the scale and rounding: at 0.28 the view point (140,
    // 70) becomes picture point (500, 250).
    return QPoint(int(std::lround(ViewPoint.x() / FScale)), int(std::lround(ViewPoint.y() / FScale)));
}

QPoint TSelectLogoImageForm::ToView(QPoint PicturePoint) const
{
    return QPoint(int(std::lround(PicturePoint.x() * FScale)), int(std::lround(PicturePoint.y() * FScale)));
}

void TSelectLogoImageForm::ShowWork(bool WithFrame)
{
    if (FClean.isNull())
        return;
    // The picture scaled into the view; the frame is drawn in view pixels so it stays thin.
    QImage work = FClean.scaled(PictureArea().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (WithFrame) {
        QPainter painter(&work);
        const QRect box(ToView({FSelection.X1, FSelection.Y1}), ToView({FSelection.X2, FSelection.Y2}));
        // The box is drawn in solid white, then in dashed black over it, so the gaps in the dashes
        // show white and the outline stays visible on light and dark pictures. Shrinking the
        // rectangle by one keeps the outline inside the box's pixels.
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const int l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
        // Four 4 × 4 handles sit one pixel inside each corner; r - 4 puts a square's right edge at
        // r - 1.
        for (const QPoint &corner :
             {QPoint(l + 1, t + 1), QPoint(r - 4, t + 1), QPoint(r - 4, b - 4), QPoint(l + 1, b - 4)})
            painter.drawRect(QRect(corner, QSize(4, 4)));
    }
    PictureImage->setPixmap(QPixmap::fromImage(work));
}

void TSelectLogoImageForm::UpdatePreview()
{
    const QRect rect = LogoImaging::Rect(FSelection);
    // The crop is resampled once. The circle-masked copy is kept as the face for Ok, while the
    // logo is composed from the unmasked face.
    const QImage face = LogoImaging::Resample(FClean.copy(rect));
    FFace = LogoImaging::CircleMask(face);
    FLogo = LogoImaging::ComposeLogo(FFrame, face, Background(this));
    LogoImage->setPixmap(QPixmap::fromImage(FLogo));
    ShowWork(true);
}

void TSelectLogoImageForm::PictureMouseDown(QPoint At)
{
    const QPoint p = ToPicture(At);
    FMoved = false;
    // A drag starts only inside the selection, and it resizes rather than moves when the press
    // lands in the grab zone.
    FDragging = LogoImaging::Inside(FSelection, p.x(), p.y());
    FResizing = FDragging && LogoImaging::InGrabZone(FSelection, p.x(), p.y());
    // The start box and point are kept, so each move applies the whole offset to the start instead
    // of a step from the last position.
    FStartSelection = FSelection;
    FStartPoint = p;
}

void TSelectLogoImageForm::PictureMouseMove(QPoint At)
{
    const QPoint p = ToPicture(At);
    // Without a drag, a move only sets the cursor. The grab zone is tested first, so it wins over
    // the plain inside of the box.
    if (!FDragging) {
        if (LogoImaging::InGrabZone(FSelection, p.x(), p.y()))
            PictureImage->setCursor(Qt::SizeFDiagCursor);
        else if (LogoImaging::Inside(FSelection, p.x(), p.y()))
            PictureImage->setCursor(Qt::SizeAllCursor);
        else
            PictureImage->unsetCursor();
        return;
    }
    FMoved = true;
    FSelection = LogoImaging::Dragged(FStartSelection, p.x() - FStartPoint.x(), p.y() - FStartPoint.y(),
                                      FResizing, FClean.size());
    // While dragging, only the box is redrawn; the resample waits for the release.
    ShowWork(true);
}

void TSelectLogoImageForm::PictureMouseUp(QPoint At)
{
    // The release point is applied as a last move, so the box ends where the button came up.
    if (FDragging)
        PictureMouseMove(At);
    FDragging = false;
    // A click without movement leaves the face and the logo unchanged.
    if (FMoved)
        UpdatePreview();
    FMoved = false;
}

void TSelectLogoImageForm::OkButtonClick()
{
    if (FOnOk)
        FOnOk(FLogo, FFace);
    close();
}

bool TSelectLogoImageForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == PictureImage) {
        const auto *mouse = static_cast<QMouseEvent *>(Event);
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton)
                PictureMouseDown(mouse->position().toPoint());
            // Presses, moves and releases on the picture are consumed whatever the button, so
            // other buttons reach neither the label nor the handlers.
            return true;
        case QEvent::MouseMove:
            PictureMouseMove(mouse->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            if (mouse->button() == Qt::LeftButton)
                PictureMouseUp(mouse->position().toPoint());
            return true;
        default:
            break;
        }
    }
    return AccountForm::eventFilter(Watched, Event);
}
