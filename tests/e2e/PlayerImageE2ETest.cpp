// A player's picture and log file against a real cardroomd: the player picks a picture file,
// crops it, sends it; the card room approves it; his seat at a table then carries the new
// picture's version, the picture served for it is the cropped one, pixel for pixel, and the
// seat in the table view shows that picture. "Send Log File"
// stores the packed log on the card room, and the stored file unpacks to the client's log.
#include "ClientE2EFixture.h"

#include "RecordingPresenter.h"
#include "ViewScript.h"
#include "Zlib.h"
#include "files/FileStore.h"
#include "files/TFileManagerModule.h"
#include "web/UploadService.h"
#include "webservice/forms/TChangePlayerImageForm.h"
#include "webservice/forms/TLogUploadForm.h"
#include "webservice/forms/TSelectLogoImageForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace {

using cr::test::Patience;
using cr::test::WaitFor;

class PlayerImageE2E : public cr::test::ClientE2EFixture {
protected:
    void ConfigureServer(cr::ServerConfig &Config) override
    {
        ClientE2EFixture::ConfigureServer(Config);
        Config.AvatarAutoApproveSeconds = 0; // approved on the moderation round the test runs
    }
    // The message boxes are recorded instead of shown.
    void ConfigureClient(cr::ClientApplication::Options &Options) override { Options.Presenter = &presenter; }

    void SetUp() override
    {
        ClientE2EFixture::SetUp();
        if (HasFatalFailure())
            return;
        SessionModule->Settings().SetString(
            QStringLiteral("webservicehost"),
            QStringLiteral("127.0.0.1:%1").arg(server->ListeningPorts().Http));
        presenter.shown.clear(); // what the test does is recorded from here on
    }

    static void Mouse(QWidget *Target, QEvent::Type Type, QPoint At)
    {
        QMouseEvent event(Type, QPointF(At), Target->mapToGlobal(QPointF(At)),
                          Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &event);
    }

    RecordingPresenter presenter;
};

TEST_F(PlayerImageE2E, APictureIsCroppedSentApprovedAndShownAtTheTable)
{
    LogIn();
    const int userID = UserModule->UserID();
    LobbyModule->ExecuteCommand(18);
    ASSERT_TRUE(ChangePlayerImageForm->isVisible());

    ChangePlayerImageForm->ChooseFile = [](QWidget *) {
        return QStringLiteral(CR_TEST_DATA_DIR "/uploads/photo200x150.jpg");
    };
    ChangePlayerImageForm->findChild<QAbstractButton *>(QStringLiteral("SelectImageButton"))->click();
    ASSERT_TRUE(SelectLogoImageForm->isVisible());
    // Drag the box 40 picture pixels left and 20 up with the mouse.
    auto *picture = SelectLogoImageForm->findChild<QLabel *>(QStringLiteral("PictureImage"));
    const QPoint from = SelectLogoImageForm->ToView({100, 75});
    const QPoint to = SelectLogoImageForm->ToView({60, 55});
    Mouse(picture, QEvent::MouseButtonPress, from);
    Mouse(picture, QEvent::MouseMove, (from + to) / 2);
    Mouse(picture, QEvent::MouseMove, to);
    Mouse(picture, QEvent::MouseButtonRelease, to);
    EXPECT_EQ(SelectLogoImageForm->Selection(), (cr::LogoSelection{30, 25, 90, 85}));
    SelectLogoImageForm->findChild<QAbstractButton *>(QStringLiteral("OkButton"))->click();
    const QByteArray jpeg = ChangePlayerImageForm->Jpeg();
    ASSERT_FALSE(jpeg.isEmpty());
    ChangePlayerImageForm->SaveButton()->click();

    ASSERT_TRUE(WaitFor([&] { return !presenter.shown.empty(); }, Patience));
    EXPECT_EQ(presenter.shown.back().text, QLatin1String(TChangePlayerImageForm::WaitingForApproval));
    // The answer came with the end of the file; the avatar update follows it.
    ASSERT_TRUE(WaitFor([&] { return server->Uploads()->Avatars().List().size() == 1u; }, Patience));
    server->Uploads()->ModerationTimerTimer(); // the card room's approval round
    ASSERT_TRUE(server->Services().Files->PlayerLogo(userID).has_value());

    // Sit at a table: the view asks for the seat's picture and is given the downloaded logo.
    ASSERT_TRUE(WaitFor([] { return LobbyModule->Processes() && LobbyModule->Processes()->ChildCount() > 0; },
                        Patience));
    const int processID = LobbyModule->Processes()->GetChild(0)->ID();
    LobbyModule->GoToTable(processID);
    TGameProcess *table = ProcessModule->FindProcess(processID, 0);
    ASSERT_NE(table, nullptr);
    auto *form = dynamic_cast<TProcessForm *>(table->FForm.get());
    ASSERT_TRUE(WaitFor([&] { return table->FState == psRunning && form->isVisible(); }, 60000));
    const QString processLog = clientDir.filePath(QStringLiteral("Process.log"));
    Logger.Flush();
    const QString log = cr::test::ReadAll(processLog);
    const auto snapshot =
        QRegularExpression(QStringLiteral("<procinit [^>]*seats=\"(\\d+)\"[^>]*minbuyin=\"([0-9.]+)\""))
            .match(log);
    ASSERT_TRUE(snapshot.hasMatch());
    QList<int> taken;
    for (const auto &m : QRegularExpression(QStringLiteral("<seat n=\"(\\d+)\"")).globalMatch(log))
        taken << m.captured(1).toInt();
    int seat = 1;
    while (taken.contains(seat) && seat <= snapshot.captured(1).toInt())
        ++seat;
    cr::test::PlayerSends(*form, QStringLiteral("<gaaction><sit seat=\"%1\" amount=\"%2\"/></gaaction>")
                                     .arg(seat)
                                     .arg(snapshot.captured(2)));
    // The seat carries the approved picture's version, so the view asks for that picture.
    const auto logo = server->Services().Files->PlayerLogo(userID);
    ASSERT_TRUE(logo.has_value());
    const QRegularExpression seated(
        QStringLiteral("<sit seat=\"%1\" userid=\"%2\"[^>]* avatar=\"(\\d+)\"").arg(seat).arg(userID));
    int version = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            Logger.Flush();
            const auto m = seated.match(cr::test::ReadAll(processLog));
            version = m.hasMatch() ? m.captured(1).toInt() : 0;
            return version > 0;
        },
        Patience))
        << "the seat never showed the player";
    EXPECT_EQ(version, logo->Version);
    // The picture the file store serves for that seat is the one the player cropped, pixel for pixel.
    QNetworkAccessManager nam;
    QNetworkReply *got = nam.get(QNetworkRequest(QUrl(QString::fromStdString(logo->Location))));
    ASSERT_TRUE(WaitFor([got] { return got->isFinished(); }, Patience));
    QImage served, sent;
    ASSERT_TRUE(served.loadFromData(got->readAll(), "JPEG"));
    got->deleteLater();
    ASSERT_TRUE(sent.loadFromData(jpeg, "JPEG"));
    EXPECT_EQ(served.size(), QSize(60, 60));
    EXPECT_EQ(served.convertToFormat(QImage::Format_RGB32), sent.convertToFormat(QImage::Format_RGB32));

    // The seat in the view shows the downloaded picture (loaded, 60 pixels wide), and the file
    // the view loads is the cropped picture. The demo player's user identifier is also a file
    // identifier, so this holds only while logos and files are cached apart.
    const QString seatPicture = QStringLiteral("(() => { const i = document.querySelector("
                                               "'[data-seat=\"%1\"] .avatar img');"
                                               " return i && i.complete ? i.getAttribute('src') + ' ' + "
                                               "i.naturalWidth : ''; })()")
                                    .arg(seat);
    QString shown;
    ASSERT_TRUE(WaitFor(
        [&] {
            shown = cr::test::ViewScript(*form, seatPicture);
            return shown.endsWith(QLatin1String(" 60"));
        },
        Patience))
        << "the seat shows no picture: " << shown.toStdString();
    const QString name = shown.section(QLatin1Char(' '), 0, 0);
    QImage cached;
    ASSERT_TRUE(cached.load(FileManagerModule->CacheFolder() + name, "JPEG")) << name.toStdString();
    EXPECT_EQ(cached.convertToFormat(QImage::Format_RGB32), sent.convertToFormat(QImage::Format_RGB32));
}

TEST_F(PlayerImageE2E, SendLogFileStoresThePackedLog)
{
    LogIn();
    const int userID = UserModule->UserID();
    LobbyModule->ExecuteCommand(46);
    ASSERT_TRUE(WaitFor([&] { return !presenter.shown.empty(); }, Patience));
    EXPECT_EQ(presenter.shown.back().text, QLatin1String(TLogUploadForm::Sent));
    const auto files = server->Uploads()->Logs().List();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].UserId, userID);
    QFile stored(QDir(server->Uploads()->Logs().Folder()).filePath(files[0].Path));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray packed = stored.readAll();
    const cr::Bytes bytes(packed.begin(), packed.end());
    const QByteArray text = QByteArray::fromStdString(cr::UnpackString(bytes));
    Logger.Flush();
    QFile log(clientDir.filePath(QStringLiteral("DAZ.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray now = log.readAll();
    // The log as it was when sent: what the client has written since only follows it.
    ASSERT_GT(text.size(), 0);
    EXPECT_TRUE(now.startsWith(text));
    EXPECT_TRUE(text.contains("logged"));
}

} // namespace
