// The change password, change profile and e-mail windows, and screenshots of every
// account window with the skin.
#include "AccountWindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>

namespace {

TEST_F(AccountWindowTest, ChangePasswordKeepsTheNewPasswordAndClosesOnTheAnswer)
{
    // The request is kept: after LogIn the delayed login slot opens this window.
    user->ShowChangePassword(); // logged out: the login window comes first
    EXPECT_FALSE(password->isVisible());
    LogIn();
    // Calling the timer slot directly does what the login delay timer would, without waiting.
    user->LoginActionDelayTimerTimer();
    ASSERT_TRUE(password->isVisible());
    // The player id label shows the name LogIn used, and Remember starts ticked.
    EXPECT_EQ(password->PlayerIDLabel->text(), QStringLiteral("alice"));
    EXPECT_TRUE(password->RememberCheckBox->isChecked());

    password->PasswordEdit->setText(QStringLiteral("ab123"));
    password->ConfirmEdit->setText(QStringLiteral("ab123"));
    // Return in the confirm field runs the save checks; five characters fail the length rule
    // before the empty current password is looked at.
    Type(password->ConfirmEdit, Qt::Key_Return);
    EXPECT_EQ(LastShown(),
              QStringLiteral("Please check that your password is 6 characters or longer and contains "
                             "atleast 1 numeric and 1 alpha character."));
    password->CurrentPasswordEdit->setText(QStringLiteral("secret1"));
    password->PasswordEdit->setText(QStringLiteral("better2"));
    password->ConfirmEdit->setText(QStringLiteral("better2"));
    password->SaveButtonClick();
    // The request carries the new password first, then the current one, separated by spaces.
    EXPECT_EQ(sent.last(), QStringLiteral("uochangepassword better2 secret1"));
    // The stored password changes as soon as the request is sent, before any answer.
    EXPECT_EQ(user->Password(), QStringLiteral("better2"));
    // Save stays disabled until the answer; the result 0 reply both closes the window and shows
    // the confirmation.
    EXPECT_FALSE(password->SaveButton->isEnabled());
    Reply(R"(<uochangepassword result="0"/>)");
    EXPECT_FALSE(password->isVisible());
    EXPECT_EQ(LastShown(), QStringLiteral("Password has been changed successfully!"));
}

TEST_F(AccountWindowTest, ChangeProfileFillsFromTheProfileAndSaves)
{
    LogIn();
    // The profile reply comes before the window opens, so its fields fill from it.
    Reply(
        R"(<uogetprofile result="0" firstname="Ann" lastname="Lee" location="Rome" showlocation="0" sexid="0" avatarid="2"/>)");
    user->ShowChangeProfile();
    ASSERT_TRUE(profile->isVisible());
    EXPECT_EQ(profile->FirstNameEdit->text(), QStringLiteral("Ann"));
    EXPECT_TRUE(profile->FemaleRadioButton->isChecked()); // sex id 0
    // showlocation="0" selects the No radio button.
    EXPECT_TRUE(profile->LocationNoRadioButton->isChecked());

    profile->LocationEdit->clear();
    // Return in the last name field runs the save checks, which stop at the emptied location.
    Type(profile->LastNameEdit, Qt::Key_Return);
    EXPECT_EQ(LastShown(), QStringLiteral("Please fill in your location."));
    profile->LocationEdit->setText(QStringLiteral("Oslo"));
    profile->MaleRadioButton->setChecked(true);
    profile->SaveButtonClick();
    // The default female avatar follows the new sex.
    EXPECT_EQ(sent.last(), QStringLiteral("uoupdateprofile Ann Lee Oslo 0 1 1"));
    Reply(R"(<uoupdateprofile result="0"/>)");
    EXPECT_FALSE(profile->isVisible());
    EXPECT_EQ(LastShown(), QStringLiteral("Your profile has been changed successfully!"));
}

TEST_F(AccountWindowTest, EmailWindowSubmitsValidatesAndRefreshesOnClose)
{
    LogIn();
    Reply(R"(<uogetprofile result="0" email="old@example.org"/>)");
    user->ShowValidateEmail();
    ASSERT_TRUE(email->isVisible());
    EXPECT_EQ(email->EMailEdit->text(), QStringLiteral("old@example.org"));

    // Digits only in the code; editing keys still work.
    TypeText(email->ValidationCodeEdit, QStringLiteral("1a2-3"));
    EXPECT_EQ(email->ValidationCodeEdit->text(), QStringLiteral("123"));
    email->ValidationCodeEdit->setText(QStringLiteral("000"));
    // Return in the code field validates; "000" is refused as invalid, while an empty field gets
    // its own message.
    Type(email->ValidationCodeEdit, Qt::Key_Return);
    EXPECT_EQ(LastShown(), QStringLiteral("The validation code you entered is invalid. Please correct."));
    email->ValidationCodeEdit->clear();
    email->ValidateButtonClick();
    EXPECT_EQ(LastShown(), QStringLiteral("Please fill in your validation code."));
    email->ValidationCodeEdit->setText(QStringLiteral("4711"));
    email->ValidateButtonClick();
    EXPECT_EQ(sent.last(), QStringLiteral("uovalidateemail 4711"));
    // While the answer is pending Validate is disabled, but Close stays usable.
    EXPECT_FALSE(email->ValidateButton->isEnabled());
    EXPECT_TRUE(email->CloseButton->isEnabled());

    // Cleared so the check below sees only what the reply itself caused.
    sent.clear();
    Reply(R"(<uovalidateemail result="0"/>)");
    EXPECT_FALSE(email->isVisible());
    EXPECT_TRUE(Shown().contains(QStringLiteral("The validation of your e-mail address was successful!")));
    // A successful validation closes the window, shows the message and asks for the profile again.
    EXPECT_TRUE(sent.contains(QStringLiteral("uogetprofile")));

    // Submitting an address sends it and closes at once; the close asks for the profile.
    user->ShowValidateEmail();
    sent.clear();
    email->EMailEdit->setText(QStringLiteral("new@example.org"));
    Type(email->EMailEdit, Qt::Key_Return);
    // The change request comes first, then the profile request caused by the close.
    EXPECT_EQ(sent, (QStringList{"uochangeemail new@example.org", "uogetprofile"}));
    EXPECT_FALSE(email->isVisible());

    user->ShowValidateEmail();
    sent.clear();
    // Closing without doing anything still asks for the profile.
    email->CloseButton->click();
    EXPECT_EQ(sent, QStringList{QStringLiteral("uogetprofile")});
}

// Every account window rendered with the skin: dark green felt and gold. With
// CR_SCREENSHOT_DIR set the pictures are kept (docs/screenshots/account-*.png).
TEST_F(AccountWindowTest, WindowsCarryTheSkin)
{
    LogIn();
    Reply(
        R"(<uogetprofile result="0" firstname="Ann" lastname="Lee" location="Rome" showlocation="1" sexid="2" email="ann@example.org"/>)");
    struct Shot {
        const char *name;
        QWidget *window;
        QSize size;
    };
    const Shot shots[] = {{"account-login", login.get(), {384, 136}},
                          {"account-register", registration.get(), {319, 307}},
                          {"account-forgot-password", forgot.get(), {276, 221}},
                          {"account-change-password", password.get(), {276, 246}},
                          {"account-change-profile", profile.get(), {304, 227}},
                          {"account-email", email.get(), {314, 304}}};
    // Each window is opened before the loop, so every grab below pictures a filled, laid-out
    // window.
    user->ShowLogin();
    user->NewUser();
    // Gives the registration window some text to show in its picture.
    registration->PlayerIDEdit->setText(QStringLiteral("ann_lee"));
    forgot->ShowForgotPassword();
    user->ShowChangePassword();
    user->ShowChangeProfile();
    user->ShowValidateEmail();
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.name);
        // Applies the style before grabbing, so the picture carries the skin.
        shot.window->ensurePolished();
        const QImage image = shot.window->grab().toImage();
        EXPECT_EQ(shot.window->size(), shot.size);
        int green = 0, gold = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Green means dark green: a pixel (30, 90, 40) counts, since 90 > 50, 90 > 50 and
                // its HSV value 90 < 160, while (30, 200, 40) fails the value test.
                green += c.green() > c.red() + 20 && c.green() > c.blue() + 10 && c.value() < 160;
                // A pixel (200, 160, 40) counts as gold: 200 > 150, 160 > 110, 40 < 90.
                gold += c.red() > 150 && c.green() > 110 && c.blue() < 90;
            }
        // Dark green must cover more than a quarter of the window; gold needs only more than 50
        // pixels.
        EXPECT_GT(green, image.width() * image.height() / 4);
        EXPECT_GT(gold, 50);
        // Pictures are kept only when CR_SCREENSHOT_DIR is set and not empty; mkpath creates the
        // folder first.
        const QString dir = qEnvironmentVariable("CR_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(
                image.save(dir + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png")));
        }
    }
}

} // namespace
