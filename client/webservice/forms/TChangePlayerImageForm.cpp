/*
 * The modal picture dialog. Select Image asks for a file and hands it to SelectLogoImageForm,
 * whose OK callback gives back the composed logo and the face. The face is encoded as JPEG and
 * kept in FJpeg; Save starts an upload of it as the user's picture and closes the form. The result
 * arrives later through the static UploadResult, which shows a modal message. The instance
 * registers itself in the global ChangePlayerImageForm and opens when the user module's
 * ShowChangePlayerImage hook fires.
 */
#include "webservice/forms/TChangePlayerImageForm.h"

#include "account/TUserModule.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "core/TSettingsStore.h"
#include "ui/forms/TThemeEngineModule.h"
#include "webservice/THTTPPostThread.h"
#include "webservice/forms/JpegWriter.h"
#include "webservice/forms/TSelectLogoImageForm.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

TChangePlayerImageForm *ChangePlayerImageForm = nullptr;

TChangePlayerImageForm::TChangePlayerImageForm(QWidget *parent)
    : AccountForm(QStringLiteral("ChangePlayerImageForm"), QStringLiteral("CorvalenPoker - Select Image"),
                  QSize(277, 215), parent)
{
    setWindowModality(Qt::ApplicationModal);
    PlayerImage = new QLabel(this);
    PlayerImage->setObjectName(QStringLiteral("PlayerImage"));
    PlayerImage->setGeometry(16, 16, 78, 78);
    PlayerImage->setAttribute(Qt::WA_TranslucentBackground);
    {
        // The default picture is rendered from the skin's SVG onto a transparent 78 × 78 image,
        // the size of the label.
        QImage picture(78, 78, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QSvgRenderer svg(QStringLiteral(":/skin/DefaultPlayerImage.svg"));
        QPainter painter(&picture);
        svg.render(&painter, QRectF(0, 0, 78, 78));
        painter.end();
        PlayerImage->setPixmap(QPixmap::fromImage(picture));
    }
    QLabel *note =
        AddLabel(QStringLiteral("This image will be used with your nickname, to identify you at the table"),
                 108, 20, 156, 70);
    note->setWordWrap(true);
    SelectImageButton =
        AddButton(QStringLiteral("SelectImageButton"), QStringLiteral("Select Image"), 16, 112, 100);
    FSaveButton = AddButton(QStringLiteral("SaveButton"), QStringLiteral("Save"), 52, 176, 80);
    CancelButton = AddButton(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), 146, 176, 80);
    // Save stays disabled until PictureChosen has an encoded picture.
    FSaveButton->setEnabled(false);
    connect(SelectImageButton, &QAbstractButton::clicked, this,
            &TChangePlayerImageForm::SelectImageButtonClick);
    connect(FSaveButton, &QAbstractButton::clicked, this, &TChangePlayerImageForm::SaveButtonClick);
    connect(CancelButton, &QAbstractButton::clicked, this, &QWidget::close);
    // The file choice goes through ChooseFile; a null ChooseFile makes Select Image do nothing.
    ChooseFile = [](QWidget *Parent) {
        return QFileDialog::getOpenFileName(Parent, QStringLiteral("Select Image"), QString(),
                                            PictureFilter());
    };
    if (UserModule)
        FSlots.Bind(UserModule, UserModule->Hooks().ShowChangePlayerImage,
                    [this] { ShowChangePlayerImage(); });
    ChangePlayerImageForm = this;
}

TChangePlayerImageForm::~TChangePlayerImageForm()
{
    // Cleared only while it still points here, so a newer instance's registration survives.
    if (ChangePlayerImageForm == this)
        ChangePlayerImageForm = nullptr;
}

QString TChangePlayerImageForm::PictureFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // Example: readers for png and jpg give "Image Files (*.png *.jpg)".
    return QStringLiteral("Image Files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

void TChangePlayerImageForm::ShowChangePlayerImage()
{
    // Save is disabled again on each showing. FJpeg keeps the last picture, but Save needs a new
    // choice first.
    FSaveButton->setEnabled(false);
    ShowForm();
}

void TChangePlayerImageForm::SelectImageButtonClick()
{
    const QString file = ChooseFile ? ChooseFile(this) : QString();
    // A cancelled dialog returns an empty name.
    if (file.isEmpty() || !SelectLogoImageForm)
        return;
    // The callback is set before loading so that the selection form's OK reaches this form.
    SelectLogoImageForm->SetOnOk(
        [this](const QImage &Logo, const QImage &Face) { PictureChosen(Logo, Face); });
    SelectLogoImageForm->LoadPicture(file);
}

void TChangePlayerImageForm::PictureChosen(const QImage &Logo, const QImage &Face)
{
    // The face is what gets uploaded; the logo is only shown here. On failure the earlier FJpeg
    // and Save state are left as they were.
    const QByteArray jpeg = cr::JpegWriter::Encode(Face);
    if (jpeg.isEmpty()) {
        Logger.Log(QStringLiteral("ChangePlayerImageForm.PictureChosen: the picture could not be encoded"),
                   1);
        TThemeEngineModule::ShowWarning(
            QStringLiteral("This picture could not be prepared. Please choose another one."));
        return;
    }
    FJpeg = jpeg;
    PlayerImage->setPixmap(QPixmap::fromImage(Logo));
    FSaveButton->setEnabled(true);
}

void TChangePlayerImageForm::SaveButtonClick()
{
    if (FJpeg.isEmpty() || !UserModule)
        return;
    const int userID = UserModule->UserID();
    const QString host =
        SessionModule ? SessionModule->Settings().GetString(QLatin1String(TSettingsStore::WebServiceHost))
                      : QString();
    const int size = static_cast<int>(FJpeg.size());
    // The worker is a child of UserModule, so it outlives this form's closing. Both sizes are the
    // JPEG byte count; for example, 3000 bytes are sent as 4000 Base64 characters. The entry is
    // "<UserID>.jpg" under "Avatars/<login name>", and an empty host is passed when there is no
    // session module.
    auto *worker = new THTTPPostThread(UserModule, QStringLiteral("false"), true, userID,
                                       QStringLiteral("Avatars/") + UserModule->LoginName(), host,
                                       QString::number(userID) + QStringLiteral(".jpg"), size, size,
                                       QString::fromLatin1(FJpeg.toBase64()));
    // A static function is used so the result needs no live form.
    worker->SetOnResult(&TChangePlayerImageForm::UploadResult);
    close();
}

void TChangePlayerImageForm::UploadResult(QObject *, const QString &Result)
{
    // Only an exact "true" counts. A second "false" after a failed UpdateAvatarData shows the
    // not-received message again.
    if (Result == QLatin1String("true"))
        TThemeEngineModule::ShowInfoModal(QLatin1String(WaitingForApproval));
    else
        TThemeEngineModule::ShowInfoModal(QLatin1String(NotReceived));
}
