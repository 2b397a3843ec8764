#pragma once

#include "account/forms/AccountForm.h"
#include "core/SlotBindings.h"

#include <QByteArray>
#include <QImage>

#include <functional>

class QAbstractButton;
class QLabel;
class QObject;

// The player image window: shows the player's picture in the logo frame, lets him choose a
// picture file and crop it (the crop window), and sends the 60 × 60 JPEG face to the upload
// service. The answer comes later as one message: waiting for approval, or not received.
class TChangePlayerImageForm : public cr::AccountForm {
    Q_OBJECT
public:
    explicit TChangePlayerImageForm(QWidget *parent = nullptr);
    ~TChangePlayerImageForm() override;

    // Opens the window (the user module's ShowChangePlayerImage); "Save" waits for a picture.
    void ShowChangePlayerImage();
    void SelectImageButtonClick();
    void SaveButtonClick();
    // The crop window's "Ok": the logo is shown, the face becomes the JPEG to send.
    void PictureChosen(const QImage &Logo, const QImage &Face);
    // The upload worker's outcome.
    static void UploadResult(QObject *Sender, const QString &Result);

    // Asks for a picture file; by default the desktop's open-picture dialog. Tests replace it.
    std::function<QString(QWidget *Parent)> ChooseFile;
    // The file name filter of the open-picture dialog: every kind of picture Qt reads.
    static QString PictureFilter();

    const QByteArray &Jpeg() const { return FJpeg; }
    QAbstractButton *SaveButton() const { return FSaveButton; }

    static constexpr const char *WaitingForApproval =
        "Your new image selection has been received and is waiting for approval.Aproval time will vary based "
        "on the number of images submitted.Activation may take up to 48 Hours.";
    static constexpr const char *NotReceived = "Your image hasn't been received!";

private:
    QLabel *PlayerImage = nullptr;
    QAbstractButton *FSaveButton = nullptr;
    QAbstractButton *CancelButton = nullptr;
    QAbstractButton *SelectImageButton = nullptr;
    QByteArray FJpeg;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TChangePlayerImageForm *ChangePlayerImageForm;
