#pragma once

#include "account/forms/AccountForm.h"
#include "webservice/LogoImaging.h"

#include <QImage>
#include <QPoint>

#include <functional>

class QAbstractButton;
class QLabel;

// The crop window: the player drags a square selection box over a picture; the box is
// resampled to the 60 × 60 face, masked to a circle, and shown composed into the logo frame
// the tables use. "Ok" hands the logo and the face to the registered callback.
class TSelectLogoImageForm : public cr::AccountForm {
    Q_OBJECT
public:
    using OkCallback = std::function<void(const QImage &Logo, const QImage &Face)>;

    // The largest picture accepted: bytes of the file and pixels once decoded.
    static constexpr qint64 MaxFileBytes = 20 * 1024 * 1024;
    static constexpr qint64 MaxPixels = 40'000'000;
    static constexpr int MinSide = 16;
    static constexpr int ViewSide = 280;

    explicit TSelectLogoImageForm(QWidget *parent = nullptr);
    ~TSelectLogoImageForm() override;

    void SetOnOk(OkCallback Callback) { FOnOk = std::move(Callback); }
    // Reads the picture (any format Qt reads) and shows the window; a picture that cannot be
    // read, or is too large or too small, shows a message instead and opens nothing. True
    // when the window opened.
    bool LoadPicture(const QString &FileName);

    // Why a file is refused, or an empty text when it is accepted (the picture read into Out).
    static QString ReadPicture(const QString &FileName, QImage &Out);

    // Mouse handling on the picture, in the picture view's coordinates.
    void PictureMouseDown(QPoint At);
    void PictureMouseMove(QPoint At);
    void PictureMouseUp(QPoint At);
    void OkButtonClick();

    const cr::LogoSelection &Selection() const { return FSelection; }
    const QImage &Logo() const { return FLogo; }
    const QImage &Face() const { return FFace; }
    // Where the picture is drawn inside the view, and its scale (view pixels per picture pixel).
    QRect PictureArea() const;
    QPoint ToPicture(QPoint ViewPoint) const;
    QPoint ToView(QPoint PicturePoint) const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void UpdatePreview();
    void ShowWork(bool WithFrame);

    QLabel *PictureImage = nullptr;
    QLabel *LogoImage = nullptr;
    QAbstractButton *OkButton = nullptr;
    QAbstractButton *CancelButton = nullptr;

    QImage FFrame;
    QImage FClean;
    QImage FLogo;
    QImage FFace;
    cr::LogoSelection FSelection;
    cr::LogoSelection FStartSelection;
    QPoint FStartPoint;
    double FScale = 1.0; // view pixels per picture pixel
    bool FDragging = false;
    bool FResizing = false;
    bool FMoved = false;
    OkCallback FOnOk;
};

extern TSelectLogoImageForm *SelectLogoImageForm;
