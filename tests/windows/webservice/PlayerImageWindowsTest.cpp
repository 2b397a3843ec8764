// The player image and crop windows: reading picture files of every kind (and refusing the
// unreadable, too large and too small ones with a message), the selection box under the mouse,
// the preview and the face, the JPEG of the face, and "Save" sending it through the upload
// worker with the one message of its outcome.
#include "FakeSoapService.h"
#include "RecordingPresenter.h"
#include "account/TUserModule.h"
#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "ui/forms/TThemeEngineModule.h"
#include "webservice/LogoImaging.h"
#include "webservice/forms/JpegWriter.h"
#include "webservice/forms/TChangePlayerImageForm.h"
#include "webservice/forms/TSelectLogoImageForm.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <memory>

using crtest::FakeSoapService;
using Answer = FakeSoapService::Answer;

namespace {

// Runs the event loop until pred is true or ms milliseconds pass, returning false on timeout. Each
// round waits up to 50 ms for events, so it neither spins nor misses a late answer. The predicate
// is checked before the deadline.
template <class Pred> bool WaitFor(Pred pred, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Every pixel within Tolerance in each channel (JPEG is lossy).
int MaxChannelDifference(const QImage &A, const QImage &B)
{
    // Converts both images to RGB32 and walks A's size, so the two images are expected to have the
    // same size. The result is the largest difference in any one colour channel.
    const QImage a = A.convertToFormat(QImage::Format_RGB32), b = B.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Each test gets a temporary folder, a session whose QuitApplication does nothing, a user module
// with no credential vault and empty requests, and a crop window created before the image window
// that uses it.
class PlayerImageWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        session->QuitApplication = [] {};
        skin = std::make_unique<TThemeEngineModule>();
        presenter = std::make_unique<RecordingPresenter>();
        user = std::make_unique<TUserModule>();
        user->SetCredentialVault(nullptr);
        user->SetRequests({});
        crop = std::make_unique<TSelectLogoImageForm>();
        window = std::make_unique<TChangePlayerImageForm>();
    }
    void TearDown() override
    {
        window.reset();
        crop.reset();
        user.reset();
        presenter.reset();
        skin.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    // Writes in Format whatever the file name says, and returns the path even when saving failed;
    // the EXPECT records that failure.
    QString Save(const QImage &Picture, const char *Name, const char *Format)
    {
        const QString path = dir.filePath(QLatin1String(Name));
        EXPECT_TRUE(Picture.save(path, Format));
        return path;
    }
    // Red rises with x and green with y while blue stays 128, so any crop can be told from
    // another. x * 255 / W stays below 255.
    static QImage Gradient(int W, int H)
    {
        QImage img(W, H, QImage::Format_RGB32);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                img.setPixel(x, y, qRgb(x * 255 / W, y * 255 / H, 128));
        return img;
    }
    // Logs in and feeds the server's answer by hand. User id 7 and upload token 7.tok come back
    // later in the upload checks.
    void LogIn()
    {
        user->Login(QStringLiteral("erin"), QStringLiteral("erin1234"), false);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(
            "<object name=\"user\"><uologin result=\"0\" userid=\"7\" uploadtoken=\"7.tok\"/></object>"));
        user->RunCommand(doc.child("object"));
        ASSERT_TRUE(user->Logged());
    }

    QTemporaryDir dir;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TThemeEngineModule> skin;
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<TUserModule> user;
    std::unique_ptr<TSelectLogoImageForm> crop;
    std::unique_ptr<TChangePlayerImageForm> window;
};

TEST_F(PlayerImageWindows, PicturesOfEveryKindOpenTheCropWindow)
{
    QStringList paths;
    // A JPEG named without "jpg" opens as well: the content decides, not the name.
    for (const char *format : {"png", "bmp", "jpg"})
        paths << Save(Gradient(200, 150), (std::string("picture_") + format + ".data").c_str(), format);
    // A GIF from the test data joins the three pictures written here.
    paths << QStringLiteral(CR_TEST_DATA_DIR "/uploads/picture200x150.gif");
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        crop->hide();
        EXPECT_TRUE(crop->LoadPicture(path));
        EXPECT_TRUE(crop->isVisible());
        // A 60-pixel square is centred by default: (200 - 60) / 2 = 70 and (150 - 60) / 2 = 45.
        EXPECT_EQ(crop->Selection(), (cr::LogoSelection{70, 45, 130, 105}));
        EXPECT_EQ(crop->Face().size(), QSize(60, 60));
    }
    // No picture of any kind brought up a message.
    EXPECT_TRUE(presenter->shown.empty());
    EXPECT_TRUE(TChangePlayerImageForm::PictureFilter().contains(QStringLiteral("*.png")));
}

TEST_F(PlayerImageWindows, BadPicturesGetAMessageAndNoWindow)
{
    struct Row {
        const char *Label;
        QString Path;
        const char *Says;
    };
    QFile text(dir.filePath(QStringLiteral("notes.jpg")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a picture at all");
    text.close();
    QFile big(dir.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Zero bytes up to one past the limit. The message says too large, not not a picture, so size
    // is judged before content.
    big.resize(TSelectLogoImageForm::MaxFileBytes + 1);
    big.close();
    // A BMP header that claims 10000 × 10000 pixels.
    const QString claimed = Save(QImage(10, 10, QImage::Format_RGB32), "claims.bmp", "bmp");
    {
        // Bytes 18 and 22 of a BMP hold the width and height. The file closes at the end of the
        // block, so the change is on disk before loading.
        QFile f(claimed);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const char side[4] = {0x10, 0x27, 0, 0}; // 10000, little-endian
        bytes.replace(18, 4, QByteArray(side, 4));
        bytes.replace(22, 4, QByteArray(side, 4));
        f.seek(0);
        f.write(bytes);
    }
    for (const Row &row :
         {Row{"missing", dir.filePath(QStringLiteral("nothing.png")), "cannot be opened"},
          Row{"not_a_picture", text.fileName(), "not a picture"},
          Row{"too_many_bytes", big.fileName(), "too large"}, Row{"too_many_pixels", claimed, "too large"},
          Row{"too_small", Save(Gradient(10, 40), "tiny.png", "png"), "too small"}}) {
        SCOPED_TRACE(row.Label);
        presenter->shown.clear();
        // Each bad file is refused and leaves the crop window hidden, with exactly one message
        // containing the expected phrase.
        EXPECT_FALSE(crop->LoadPicture(row.Path));
        EXPECT_FALSE(crop->isVisible());
        ASSERT_EQ(presenter->shown.size(), 1u);
        EXPECT_TRUE(presenter->shown[0].text.contains(QLatin1String(row.Says)))
            << presenter->shown[0].text.toStdString();
    }
}

TEST_F(PlayerImageWindows, TheBoxFollowsTheMouseAndThePreviewFollowsTheBox)
{
    const QImage picture = Gradient(560, 420); // shown at half size
    ASSERT_TRUE(crop->LoadPicture(Save(picture, "big.png", "png")));
    // Centred 60 square in 560 × 420: (560 - 60) / 2 = 250 and (420 - 60) / 2 = 180.
    EXPECT_EQ(crop->Selection(), (cr::LogoSelection{250, 180, 310, 240}));
    const QPoint inside = crop->ToView({280, 210});
    // ToView maps picture pixels to window pixels. A drag inside the box moves it: -50 and -20 on
    // screen are -100 and -40 in the picture, giving 150 and 140.
    crop->PictureMouseDown(inside);
    crop->PictureMouseMove(inside + QPoint(-50, -20)); // 100 and 40 picture pixels
    crop->PictureMouseUp(inside + QPoint(-50, -20));
    EXPECT_EQ(crop->Selection(), (cr::LogoSelection{150, 140, 210, 200}));
    // Past the top-left corner the box stops at the edges.
    crop->PictureMouseDown(crop->ToView({180, 170}));
    crop->PictureMouseUp(crop->ToView({180, 170}) + QPoint(-400, -400));
    EXPECT_EQ(crop->Selection(), (cr::LogoSelection{0, 0, 60, 60}));
    // The grab zone resizes, square.
    crop->PictureMouseDown(crop->ToView({60, 60}));
    // Dragging the corner by 30 and 10 on screen, 60 and 20 picture pixels, leaves an 80-pixel
    // square.
    crop->PictureMouseUp(crop->ToView({60, 60}) + QPoint(30, 10));
    EXPECT_EQ(crop->Selection(), (cr::LogoSelection{0, 0, 80, 80}));
    // The face is the selection resampled and masked.
    const QImage expected =
        cr::LogoImaging::CircleMask(cr::LogoImaging::Resample(picture.copy(0, 0, 80, 80)));
    EXPECT_EQ(crop->Face(), expected);
    // The logo is checked only for its size.
    EXPECT_EQ(crop->Logo().size(), QSize(78, 76));
}

TEST_F(PlayerImageWindows, OkGivesTheWindowAJpegAndCancelKeepsIt)
{
    // Replaces the file dialog with a freshly saved 300 × 300 picture.
    window->ChooseFile = [this](QWidget *) { return Save(Gradient(300, 300), "face.png", "png"); };
    window->ShowChangePlayerImage();
    // Save stays disabled until the crop window hands over a face.
    EXPECT_FALSE(window->SaveButton()->isEnabled());
    window->SelectImageButtonClick();
    ASSERT_TRUE(crop->isVisible());
    crop->OkButtonClick();
    EXPECT_FALSE(crop->isVisible());
    EXPECT_TRUE(window->SaveButton()->isEnabled());
    const QByteArray jpeg = window->Jpeg();
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(jpeg, "JPEG"));
    EXPECT_EQ(decoded.size(), QSize(60, 60));
    EXPECT_LE(MaxChannelDifference(decoded, crop->Face()), 24); // quality 90 stays close
    // The window's bytes equal JpegWriter at quality 90 byte for byte, not just in look.
    EXPECT_EQ(jpeg, cr::JpegWriter::Encode(crop->Face(), 90));

    // Cancel in the crop window keeps the picture and "Save".
    window->SelectImageButtonClick();
    ASSERT_TRUE(crop->isVisible());
    crop->close();
    EXPECT_EQ(window->Jpeg(), jpeg);
    EXPECT_TRUE(window->SaveButton()->isEnabled());
    // A new showing asks for a picture again.
    window->ShowChangePlayerImage();
    EXPECT_FALSE(window->SaveButton()->isEnabled());
}

// End is the fake service's answer to EndPostFileArch; Message is the one notice the user then
// gets.
struct SaveCase {
    const char *Name;
    Answer End;
    const char *Message;
};

class PlayerImageSave : public PlayerImageWindows, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(PlayerImageSave, SendsTheFaceAndSaysHowItWent)
{
    FakeSoapService service;
    // The fake answers each method by name; these are the four steps of one upload.
    service.Script = {{"StartPostFile", {Answer::Result, "srv.part"}},
                      {"PostFile", {Answer::Result, "true"}},
                      {"EndPostFileArch", {GetParam().End, "true"}},
                      {"UpdateAvatarData", {Answer::Result, "true"}}};
    // Points the web service at the fake, whose Host() is its address.
    session->Settings().SetString(QStringLiteral("webservicehost"), service.Host());
    LogIn();
    window->ChooseFile = [this](QWidget *) { return Save(Gradient(120, 90), "face.bmp", "bmp"); };
    window->ShowChangePlayerImage();
    window->SelectImageButtonClick();
    crop->OkButtonClick();
    const QByteArray jpeg = window->Jpeg();
    window->SaveButtonClick();
    EXPECT_FALSE(window->isVisible()); // closes at once; the answer comes later
    // The upload runs in the worker, so the test pumps events until the outcome message appears.
    ASSERT_TRUE(WaitFor([&] { return !presenter->shown.empty(); }));
    ASSERT_EQ(presenter->shown.size(), 1u);
    EXPECT_EQ(presenter->shown[0].kind, TMessagePresenter::Kind::InfoModal);
    EXPECT_EQ(presenter->shown[0].text, QLatin1String(GetParam().Message));
    // Only three calls are required, so a case where the fourth step is never reached still
    // passes.
    ASSERT_GE(service.Calls.size(), 3u);
    EXPECT_EQ(service.Calls[0].Token, "7.tok");
    // The second call carries the whole JPEG as Base64, with its byte count as fileSize.
    EXPECT_EQ(service.Calls[1].Params.at("buf"), QString::fromLatin1(jpeg.toBase64()));
    EXPECT_EQ(service.Calls[1].Params.at("fileSize"), QString::number(jpeg.size()));
    // The file goes under Avatars/ plus the login name, named after the user id with .jpg.
    EXPECT_EQ(service.Calls[2].Params.at("subFolder"), QStringLiteral("Avatars/erin"));
    EXPECT_EQ(service.Calls[2].Params.at("entryName"), QStringLiteral("7.jpg"));
}

INSTANTIATE_TEST_SUITE_P(
    Picture, PlayerImageSave,
    ::testing::Values(SaveCase{"Received", Answer::Result, TChangePlayerImageForm::WaitingForApproval},
                      SaveCase{"Failed", Answer::HttpError, TChangePlayerImageForm::NotReceived}),
    [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
