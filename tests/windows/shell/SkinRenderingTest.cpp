// Renders every window of the shell with the skin and checks the pictures really
// carry it (felt green, gold, cream text). With CR_SCREENSHOT_DIR set, the renders
// are also saved there as PNG files (docs/screenshots/ is made this way, once at
// scale 1 and once with QT_SCALE_FACTOR=2).
#include "ui/forms/TConnectingForm.h"
#include "ui/forms/TExitForm.h"
#include "ui/forms/TMessageForm.h"
#include "ui/forms/TPasswordForm.h"
#include "ui/forms/TPictureMessageForm.h"
#include "ui/forms/TTablePasswordForm.h"
#include "ui/forms/TTakingForm.h"
#include "ui/forms/TThemeEngineModule.h"

#include "ShellFixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Pixel counts for the three colour classes the skin checks look for; a pixel lands in at most one
// class.
struct Palette {
    int green = 0; // felt
    int gold = 0;
    int light = 0; // cream or white text and faces
};

// Walks every pixel and tests green first, then gold, then light. Worked examples: (40,100,50) is
// green, since 100 > 60, 100 > 60 and value 100 < 160. (212,175,55) fails the green test and then
// passes gold, since 212 > 170, 175 > 130, 55 < 110 and 212 > 135. (250,240,220) fails both and
// has lightness (250+220)/2 = 235 > 200, so it counts as light.
Palette Count(const QImage &image)
{
    Palette p;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > c.red() + 20 && c.green() > c.blue() + 10 && c.value() < 160)
                ++p.green;
            else if (c.red() > 170 && c.green() > 130 && c.blue() < 110 && c.red() > c.blue() + 80)
                ++p.gold;
            else if (c.lightness() > 200)
                ++p.light;
        }
    return p;
}

class SkinRenderingTest : public ShellFixture {
protected:
    // The skin is made after the shell fixture is set up and is dropped before the fixture is torn
    // down, so it lives only inside the fixture's lifetime.
    void SetUp() override
    {
        ShellFixture::SetUp();
        skin = std::make_unique<TThemeEngineModule>();
    }
    void TearDown() override
    {
        skin.reset();
        ShellFixture::TearDown();
    }

    // Renders the window, checks its size and skin colours, and keeps the picture when asked to.
    void Check(QWidget &window, const QString &name, QSize size, bool light = true)
    {
        SCOPED_TRACE(name.toStdString());
        // Polishing applies the style before the grab, so the picture carries the skin even for a
        // window that was never shown.
        window.ensurePolished();
        const QPixmap pixmap = window.grab();
        // At QT_SCALE_FACTOR=2 a 541x320 window grabs as 1082x640 pixels with ratio 2, while the
        // device-independent size used for the comparison stays 541x320.
        const qreal ratio = pixmap.devicePixelRatio();
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), size);
        const QImage image = pixmap.toImage();
        const Palette p = Count(image);
        // Thresholds scale with the picture: at 541x320 there are 173120 pixels, so more than
        // 17312 must be felt green and more than 432 must be gold.
        const int pixels = image.width() * image.height();
        EXPECT_GT(p.green, pixels / 10) << "felt green";
        EXPECT_GT(p.gold, pixels / 400) << "gold trim";
        // Every call in this file keeps the default, so the light-text check always runs here.
        if (light) {
            EXPECT_GT(p.light, 20) << "readable light text";
        }
        const QString dir = qEnvironmentVariable("CR_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // Renders with a ratio above 1.5 get "@2x", so a scale-2 run does not overwrite the
            // scale-1 files of the same names.
            const QString suffix = ratio > 1.5 ? QStringLiteral("@2x") : QString();
            EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name + suffix + QStringLiteral(".png")));
        }
    }

    std::unique_ptr<TThemeEngineModule> skin;
};

TEST_F(SkinRenderingTest, ConnectingAndExitWindows)
{
    TConnectingForm connecting;
    // Puts the session through its connecting steps, with progress set to 67, so the render shows
    // the window mid-connection rather than blank.
    SessionModule->SetState(ssConnecting);
    SessionModule->OnConnecting();
    SessionModule->SetProgress(67);
    SessionModule->OnSynchronizing();
    Check(connecting, QStringLiteral("connecting"), {541, 320});
    connecting.hide();

    TExitForm exitForm;
    Check(exitForm, QStringLiteral("exit"), {541, 320});
}

TEST_F(SkinRenderingTest, MessageBoxesOfEveryKind)
{
    // One row per message kind; each row gets a fresh form, so nothing from one kind carries into
    // the next.
    struct Row {
        const char *name;
        cr::MessageKind kind;
        const char *text;
    };
    const Row rows[] = {
        {"message-information", cr::MessageKind::Information,
         "Your registration is complete. Welcome to the tables!"},
        {"message-question", cr::MessageKind::Question, "Are you sure you want to leave CorvalenPoker?"},
        {"message-warning", cr::MessageKind::Warning,
         "We apologize for the inconvenience, however you may use only latin characters. Thank you for "
         "understanding."},
        {"message-notice", cr::MessageKind::Notice,
         "The Sunday Deep Stack starts in 5 minutes. Your seat is waiting at table 3."},
    };
    for (const Row &row : rows) {
        TMessageForm form;
        form.Prepare(row.kind, QString::fromLatin1(row.text));
        // The expected size is the form's own, because a message box's size follows its text; the
        // check then only confirms the grab matches the widget.
        Check(form, QString::fromLatin1(row.name), form.size());
    }
}

TEST_F(SkinRenderingTest, PictureLoadingAndPasswordWindows)
{
    TPictureMessageForm pictures;
    // One form shows both pictures in turn, and its size is read after each ShowPicture because
    // the window takes the size of its picture.
    pictures.ShowPicture(TPictureMessageForm::ReconnectPicture);
    Check(pictures, QStringLiteral("picture-reconnect"), pictures.size());
    pictures.ShowPicture(TPictureMessageForm::TableMovePicture);
    Check(pictures, QStringLiteral("picture-tablemove"), pictures.size());
    pictures.close();

    TTakingForm loading;
    loading.SetStatus(QStringLiteral("Opening table Aurora (NL Hold'em $0.50/$1)..."));
    Check(loading, QStringLiteral("loading"), {350, 100});

    TPasswordForm password;
    // Text in the field gives the masked edit something to draw in the render.
    password.PasswordEdit->setText(QStringLiteral("secret"));
    Check(password, QStringLiteral("password-tournament"), {265, 112});
    TTablePasswordForm tablePassword;
    Check(tablePassword, QStringLiteral("password-table"), {270, 119});
}

} // namespace
