/*
 * Tests the small shell windows through their public hooks: the picture message window with its
 * ten-second timer, the loading window's close callback, and the two password prompts. Each test
 * builds its form on the fixture's session module and checks what the window shows or reports.
 * Timers are fired by calling their handlers directly, so no test waits ten seconds. A modal
 * prompt is answered by a zero-delay timer queued just before the modal call, because that call
 * returns only after its own event loop has run the queued callback.
 */
#include "ui/forms/TPasswordForm.h"
#include "ui/forms/TPictureMessageForm.h"
#include "ui/forms/TTablePasswordForm.h"
#include "ui/forms/TTakingForm.h"

#include "ShellFixture.h"
#include "ui/forms/SkinPicture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

namespace {

using SmallWindowsTest = ShellFixture;

TEST_F(SmallWindowsTest, ReconnectPictureStaysUntilClosed)
{
    TPictureMessageForm form;
    // The session's picture message with 1 opens the reconnect picture, as the checks below
    // confirm.
    SessionModule->OnShowPictureMessage(1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.ReconnectImage->isVisible());
    EXPECT_FALSE(form.TableMoveImage->isVisible());
    EXPECT_EQ(form.ReconnectImage->pos(), QPoint(0, 0));
    // The window sits its picture at the origin and takes exactly the picture's size.
    EXPECT_EQ(form.size(), form.ReconnectImage->PictureSize());
    EXPECT_FALSE(form.Timer()->isActive()) << "no time limit";
    EXPECT_DOUBLE_EQ(form.windowOpacity(), 1.0);

    SessionModule->OnClosePictureMessage();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SmallWindowsTest, TableMovePictureClosesAfterTenSeconds)
{
    TPictureMessageForm form;
    form.ShowPicture(TPictureMessageForm::TableMovePicture);
    EXPECT_TRUE(form.TableMoveImage->isVisible());
    EXPECT_FALSE(form.ReconnectImage->isVisible());
    ASSERT_TRUE(form.Timer()->isActive());
    EXPECT_EQ(form.Timer()->interval(), 10000);
    // Calls the timeout handler directly instead of waiting the 10000 ms.
    form.TimerTimer();
    EXPECT_FALSE(form.isVisible());

    // A click closes it earlier; the reconnect picture shown next stops the timer.
    form.ShowPicture(TPictureMessageForm::TableMovePicture);
    // A click on the picture closes the window before the timer runs out.
    emit form.TableMoveImage->clicked();
    EXPECT_FALSE(form.isVisible());
    form.ShowPicture(TPictureMessageForm::TableMovePicture);
    // Reconnect after table move must stop the running timer, because the reconnect picture has no
    // time limit.
    form.ShowPicture(TPictureMessageForm::ReconnectPicture);
    EXPECT_FALSE(form.Timer()->isActive());

    form.close();
    // 7 is not an id either picture uses.
    form.ShowPicture(7);
    EXPECT_FALSE(form.isVisible()) << "an unknown picture shows nothing";
}

TEST_F(SmallWindowsTest, LoadingWindowReportsItsIdsWhenClosed)
{
    TTakingForm form;
    EXPECT_EQ(form.size(), QSize(350, 100));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("CorvalenPoker"));
    std::optional<std::pair<int, int>> reported;
    // The callback receives the bound process id and hand id when the window closes.
    form.Bind(4711, 12, [&](int process, int hand) { reported = {process, hand}; });
    form.show();
    form.close();
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(*reported, std::make_pair(4711, 12));

    reported.reset();
    // After Unbind the window keeps no callback, so closing reports nothing.
    form.Unbind();
    form.show();
    form.close();
    EXPECT_FALSE(reported.has_value()) << "a detached window closes without effect";
}

TEST_F(SmallWindowsTest, TournamentPasswordRegistersWithTheTypedText)
{
    TPasswordForm form;
    EXPECT_EQ(form.size(), QSize(265, 112));
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" - Password")));
    EXPECT_TRUE(form.windowTitle().startsWith(SessionModule->AppFileName()));
    EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Password);

    int tournament = 0;
    QString password;
    form.SetRegisterHandler([&](int id, const QString &text) {
        tournament = id;
        password = text;
    });
    // Leftover text shows that Ask empties the field each time it opens.
    form.PasswordEdit->setText(QStringLiteral("left over"));
    bool emptiedOnShow = false;
    // Ask blocks in its own loop; this zero-delay callback runs inside it once the window is up
    // and answers through Enter.
    QTimer::singleShot(0, qApp, [&] {
        emptiedOnShow = form.PasswordEdit->text().isEmpty();
        form.PasswordEdit->setText(QStringLiteral("s3cret"));
        emit form.PasswordEdit->returnPressed(); // Enter acts as "Ok"
    });
    // The id given to Ask reaches the register handler together with the typed text.
    form.Ask(88);
    EXPECT_TRUE(emptiedOnShow);
    EXPECT_EQ(tournament, 88);
    EXPECT_EQ(password, QStringLiteral("s3cret"));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SmallWindowsTest, TablePasswordOnlyClosesAndLeavesTheText)
{
    TTablePasswordForm form;
    EXPECT_EQ(form.size(), QSize(270, 119));
    form.PasswordEdit->setText(QStringLiteral("previous table"));
    bool emptiedOnShow = false;
    QTimer::singleShot(0, qApp, [&] {
        emptiedOnShow = form.PasswordEdit->text().isEmpty();
        form.PasswordEdit->setText(QStringLiteral("felt"));
        form.OkButton->click();
    });
    // ShowModal returns true when Ok is pressed, and the typed text stays in the field afterwards.
    EXPECT_TRUE(form.ShowModal());
    EXPECT_TRUE(emptiedOnShow);
    EXPECT_EQ(form.PasswordEdit->text(), QStringLiteral("felt"));
}

} // namespace
