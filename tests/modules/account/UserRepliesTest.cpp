// Reply handlers of the user module: login and registration outcomes, profile and
// statistics storage, player search, and the names the dispatcher answers.
#include "UserTestSupport.h"

#include "core/TSettingsStore.h"

namespace usertest {
namespace {

// Expected state after one login reply. message is the text the presenter must show, or null when
// none is shown.
struct LoginCase {
    const char *label;
    const char *reply;
    bool logged;
    int userID;
    bool emailValidated;
    const char *message; // server text shown, or nullptr
};

class LoginReplyTest : public UserTest, public ::testing::WithParamInterface<LoginCase> {};

// A login counts only with result 0 and a non-zero numeric userid. Otherwise it fails, clears the
// name and password, and starts no action timer. The prior profile set the e-mail flag. A
// successful reply overwrites it, so it is false when the attribute is absent, while a refusal
// leaves it true.
TEST_P(LoginReplyTest, SetsStateFiresSlotsAndKeepsOrClearsCredentials)
{
    const LoginCase &c = GetParam();
    int logins = 0, failures = 0;
    user->OnLogin.Set(nullptr, [&] { ++logins; });
    user->OnLoginFailed.Set(nullptr, [&] { ++failures; });
    // A profile said the address was validated; only the login reply decides now.
    Reply(R"(<uogetprofile result="0" emailvalidated="1"/>)");
    user->Login(QStringLiteral("alice"), QStringLiteral("secret1"), false);

    Reply(c.reply);

    EXPECT_EQ(user->Logged(), c.logged);
    EXPECT_EQ(user->UserID(), c.userID);
    EXPECT_EQ(user->EmailValidated(), c.emailValidated);
    EXPECT_EQ(logins, c.logged ? 1 : 0);
    EXPECT_EQ(failures, c.logged ? 0 : 1);
    EXPECT_EQ(user->LoginName().isEmpty(), !c.logged);
    EXPECT_EQ(user->Password().isEmpty(), !c.logged);
    EXPECT_EQ(user->LoginActionDelayTimer().isActive(), c.logged);
    const bool shown = !presenter.shown.empty();
    EXPECT_EQ(shown, c.message != nullptr);
    // The null check keeps the comparison from dereferencing a missing message when an unexpected
    // text was shown.
    if (shown && c.message) {
        EXPECT_EQ(presenter.shown.back().text, QString::fromLatin1(c.message));
    }
}

// "x7" does not parse and counts as 0, just as a missing userid does. Only a nonzero result
// produces "Error #<code>" text.
INSTANTIATE_TEST_SUITE_P(
    Replies, LoginReplyTest,
    ::testing::Values(
        LoginCase{"Validated", R"(<uologin result="0" userid="42" emailvalidated="1"/>)", true, 42, true,
                  nullptr},
        LoginCase{"NoEmailFlag", R"(<uologin result="0" userid="42"/>)", true, 42, false, nullptr},
        LoginCase{"UserIdZero", R"(<uologin result="0" userid="0"/>)", false, 0, false, nullptr},
        LoginCase{"UserIdMissing", R"(<uologin result="0"/>)", false, 0, false, nullptr},
        LoginCase{"UserIdNotNumber", R"(<uologin result="0" userid="x7"/>)", false, 0, false, nullptr},
        LoginCase{"Refused", R"(<uologin result="3"/>)", false, 0, true,
                  "Error #3. Please contact customer support."}),
    [](const auto &Info) { return std::string(Info.param.label); });

// After a successful login, exactly these four requests go out in this order.
TEST_F(UserTest, SuccessfulLoginAsksForAccountDataInOrder)
{
    user->Login(QStringLiteral("alice"), QStringLiteral("secret1"), false);
    sent.clear();
    Reply(R"(<uologin result="0" userid="42"/>)");
    EXPECT_EQ(sent,
              (QStringList{"uogetprofile", "uogetstatistics", "aogetbalanceinfo", "aogetmailingaddress"}));
}

// A refused registration fires both the register and the login failure slots and does not remember
// the account. An accepted one logs in with the returned id and stores the enciphered name at
// once.
TEST_F(UserTest, RegistrationRemembersNewAccountAndReportsFailureTwice)
{
    int registered = 0, registerFailed = 0, loginFailed = 0;
    user->OnRegistered.Set(nullptr, [&] { ++registered; });
    user->OnRegisterFailed.Set(nullptr, [&] { ++registerFailed; });
    user->OnLoginFailed.Set(nullptr, [&] { ++loginFailed; });

    user->Register(QStringLiteral("newbie"), QStringLiteral("abc123"), 1, true, QStringLiteral("Oslo"),
                   QStringLiteral("n@x.org"), QStringLiteral("L"), QStringLiteral("F"));
    Reply(R"(<uoregister result="5"/>)");
    EXPECT_EQ(registerFailed, 1);
    EXPECT_EQ(loginFailed, 1);
    EXPECT_FALSE(user->RememberLogin());

    user->Register(QStringLiteral("newbie"), QStringLiteral("abc123"), 1, true, QStringLiteral("Oslo"),
                   QStringLiteral("n@x.org"), QStringLiteral("L"), QStringLiteral("F"));
    Reply(R"(<uoregister result="0" userid="77"/>)");
    EXPECT_EQ(registered, 1);
    EXPECT_TRUE(user->Logged());
    EXPECT_EQ(user->UserID(), 77);
    EXPECT_TRUE(user->RememberLogin());
    // Remembered at once: a new start finds the account.
    EXPECT_EQ(
        TSettingsStore::DecipherCredential(session->Settings(), Setting(TSettingsStore::RememberedLoginName)),
        QStringLiteral("newbie"));
}

// Strings without their attribute become empty, and numbers that are absent or unparsable become
// 0. showlocation="yes" reads as false, so "1" is the accepted true form. Absent flags keep their
// previous value. A refused reply changes nothing and fires no slot. OnAccountInfoLoaded fires for
// each accepted profile and for the statistics, which makes 3.
TEST_F(UserTest, ProfileAndStatisticsAreStoredWithDefaultsForMissingValues)
{
    int profile = 0, email = 0, account = 0;
    user->OnProfileLoaded.Set(nullptr, [&] { ++profile; });
    user->OnEmailStateLoaded.Set(nullptr, [&] { ++email; });
    user->OnAccountInfoLoaded.Set(nullptr, [&] { ++account; });

    Reply(R"(<uogetprofile result="0" firstname="Ann" lastname="Lee" email="a@b.c" location="Rome"
             showlocation="1" avatarid="7" sexid="2" emailvalidated="1" chatallow="1" leftallins="3"/>)");
    EXPECT_EQ(user->FirstName(), QStringLiteral("Ann"));
    EXPECT_EQ(user->LastName(), QStringLiteral("Lee"));
    EXPECT_EQ(user->Email(), QStringLiteral("a@b.c"));
    EXPECT_EQ(user->Location(), QStringLiteral("Rome"));
    EXPECT_TRUE(user->ShowLocation());
    EXPECT_EQ(user->AvatarID(), 7);
    EXPECT_EQ(user->SexID(), 2);
    EXPECT_TRUE(user->EmailValidated());
    EXPECT_TRUE(user->ChatAllowed());
    EXPECT_EQ(user->AllInsLeft(), 3);

    // Flags without their attribute stay; numbers fall back to 0.
    Reply(R"(<uogetprofile result="0" avatarid="z" showlocation="yes"/>)");
    EXPECT_EQ(user->AvatarID(), 0);
    EXPECT_EQ(user->AllInsLeft(), 0);
    EXPECT_FALSE(user->ShowLocation());
    EXPECT_TRUE(user->EmailValidated());
    EXPECT_TRUE(user->ChatAllowed());
    EXPECT_EQ(user->FirstName(), QString());

    // A refused profile changes nothing and tells nobody.
    Reply(R"(<uogetprofile result="1" firstname="X"/>)");
    EXPECT_EQ(user->FirstName(), QString());
    EXPECT_EQ(profile, 2);
    EXPECT_EQ(email, 2);

    Reply(R"(<uogetstatistics result="0" lastloggedtime="12/01/2026 10:00" totalloggedseconds="3600"/>)");
    EXPECT_EQ(user->LastLoggedTime(), QStringLiteral("12/01/2026 10:00"));
    EXPECT_EQ(user->TotalLoggedSeconds(), 3600);
    EXPECT_EQ(account, 3);
    EXPECT_TRUE(presenter.shown.empty());
}

// One reply and the single message it must produce. text is null when nothing may be shown.
struct FindCase {
    const char *label;
    const char *reply;
    TMessagePresenter::Kind kind;
    const char *text; // nullptr: nothing shown
};

class FindPlayerTest : public UserTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindPlayerTest, ShowsWhereThePlayerIs)
{
    const FindCase &c = GetParam();
    Reply(c.reply);
    if (!c.text) {
        EXPECT_TRUE(presenter.shown.empty());
        return;
    }
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].kind, c.kind);
    EXPECT_EQ(presenter.shown[0].text, QString::fromLatin1(c.text));
}

// Result 0 or no result at all gives a "not found" warning. Result 1 reports the table when
// gameprocessid is non-zero, or "not available" when it is 0. With a userid, label 2 appends the
// fixture's label text. Label 9 without a userid adds nothing. Result 1 without a process id, or
// any other result code, shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Replies, FindPlayerTest,
    ::testing::Values(
        FindCase{"NotFound", R"(<uofindplayer result="0"/>)", TMessagePresenter::Kind::Warning,
                 "User not found..."},
        FindCase{"ResultMissing", R"(<uofindplayer/>)", TMessagePresenter::Kind::Warning,
                 "User not found..."},
        FindCase{"NotPlaying", R"(<uofindplayer result="1" gameprocessid="0"/>)",
                 TMessagePresenter::Kind::Info, "User registered, but not available now."},
        FindCase{
            "AtTable",
            R"(<uofindplayer result="1" gameprocessid="12" subcategoryname="Hold'em" gameprocessname="Oak"/>)",
            TMessagePresenter::Kind::Info, "User location is:\r\nCategory: Hold'em\r\nTable: Oak"},
        FindCase{"AtTableWithTheOwnNoteLabel",
                 R"(<uofindplayer result="1" userid="7" notelabel="2" gameprocessid="12" )"
                 R"(subcategoryname="Hold'em" gameprocessname="Oak"/>)",
                 TMessagePresenter::Kind::Info,
                 "User location is:\r\nCategory: Hold'em\r\nTable: Oak\r\nYour note label: Fish"},
        FindCase{"NotPlayingWithTheOwnNoteLabel",
                 R"(<uofindplayer result="1" userid="7" notelabel="2" gameprocessid="0"/>)",
                 TMessagePresenter::Kind::Info,
                 "User registered, but not available now.\r\nYour note label: Fish"},
        FindCase{"UnknownLabelAddsNothing", R"(<uofindplayer result="1" notelabel="9" gameprocessid="0"/>)",
                 TMessagePresenter::Kind::Info, "User registered, but not available now."},
        FindCase{"NoProcess", R"(<uofindplayer result="1"/>)", TMessagePresenter::Kind::Info, nullptr},
        FindCase{"OtherCode", R"(<uofindplayer result="2" gameprocessid="12"/>)",
                 TMessagePresenter::Kind::Info, nullptr}),
    [](const auto &Info) { return std::string(Info.param.label); });

// Elements of one reply are handled in document order, and each fires its own success or failure
// slot. Result 0 means success for every element here. One profile request follows the accepted
// profile update, and one follows each validation reply, which makes 3.
TEST_F(UserTest, ResultsOfChangesFireTheirSlotsAndRefreshTheProfile)
{
    QStringList fired;
    user->OnPasswordChanged.Set(nullptr, [&] { fired << "password"; });
    user->OnPasswordChangeFailed.Set(nullptr, [&] { fired << "password failed"; });
    user->OnProfileUpdated.Set(nullptr, [&] { fired << "profile"; });
    user->OnProfileUpdateFailed.Set(nullptr, [&] { fired << "profile failed"; });
    user->OnEmailValidated.Set(nullptr, [&] { fired << "email"; });
    user->OnEmailValidationFailed.Set(nullptr, [&] { fired << "email failed"; });
    user->OnForgotPasswordSent.Set(nullptr, [&] { fired << "forgot"; });
    user->OnForgotPasswordFailed.Set(nullptr, [&] { fired << "forgot failed"; });

    Reply(R"(<uochangepassword result="0"/><uochangepassword result="1"/>
             <uoupdateprofile result="0"/><uoupdateprofile result="1"/>
             <uovalidateemail result="1"/><uovalidateemail result="0"/>
             <uoforgotpassword result="0"/><uoforgotpassword result="2"/>)");
    EXPECT_EQ(fired, (QStringList{"password", "password failed", "profile", "profile failed", "email failed",
                                  "email", "forgot", "forgot failed"}));
    EXPECT_TRUE(user->EmailValidated());
    // One profile request after the accepted profile, one after each validation reply.
    EXPECT_EQ(sent.count(QStringLiteral("uogetprofile")), 3);
    EXPECT_TRUE(presenter.shown.empty());

    // Change-email and transfer replies report through the presenter instead of slots. Together
    // these three elements add two more profile requests.
    Reply(R"(<uochangeemail result="0"/><uochangeemail result="4"/><uotransfermoneyto result="0"/>)");
    ASSERT_EQ(presenter.shown.size(), 3u);
    EXPECT_EQ(presenter.shown[0].text,
              QStringLiteral("The validation code has been send to your e-mail address."));
    EXPECT_EQ(presenter.shown[1].text, QStringLiteral("Error #4. Please contact customer support."));
    EXPECT_EQ(presenter.shown[2].text, QStringLiteral("Transfer added to order successfully"));
    EXPECT_EQ(sent.count(QStringLiteral("uogetprofile")), 5);
}

// Element names match case-sensitively. Neither variant is taken as a login reply, so the user
// stays logged out and keeps the typed name.
TEST_F(UserTest, ElementNamesMatchExactly)
{
    user->Login(QStringLiteral("alice"), QStringLiteral("secret1"), false);
    Reply(R"(<UOLOGIN result="0" userid="42"/><uoLogin result="0" userid="42"/>)");
    EXPECT_FALSE(user->Logged());
    EXPECT_EQ(user->LoginName(), QStringLiteral("alice"));
}

// A forced logout shows the server's reason as a warning and starts a 3000 ms timer. The user
// stays logged in until the handler runs.
TEST_F(UserTest, ForcedLogoutClosesTheClientWhenTheTimerFires)
{
    LogIn();
    Reply(R"(<uologout reason="Your account is used from another computer"/>)");
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].kind, TMessagePresenter::Kind::Warning);
    EXPECT_EQ(presenter.shown[0].text, QStringLiteral("Your account is used from another computer"));
    EXPECT_TRUE(user->LogoutDelayTimer().isActive());
    EXPECT_EQ(user->LogoutDelayTimer().interval(), 3000);
    EXPECT_TRUE(user->Logged());

    // The handler logs out and stops the timer. With no one logged in, the close asks nothing: the
    // session goes to ssTerminating and quit is set without a further message.
    user->LogoutDelayTimerTimer();
    EXPECT_FALSE(user->Logged());
    EXPECT_FALSE(user->LogoutDelayTimer().isActive());
    // No one is logged in any more, so the close asks nothing and ends the run.
    EXPECT_EQ(session->State(), ssTerminating);
    EXPECT_TRUE(quit);
    EXPECT_EQ(presenter.shown.size(), 1u);
}

} // namespace
} // namespace usertest
