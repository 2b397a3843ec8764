// User module operations: remembered credentials (settings and credential store),
// the login-first rule, the avatar rule, free play chips and the caption suffix.
#include "UserTestSupport.h"

#include "core/TSettingsStore.h"

namespace usertest {
namespace {

// Remembering goes through the settings with enciphered values, and a new start must restore the
// same credentials.
TEST_F(UserTest, RememberedLoginIsEncipheredAndReadOnTheNextStart)
{
    LogIn("alice", "secret1", true);
    const QString storedName = Setting(TSettingsStore::RememberedLoginName);
    const QString storedPassword = Setting(TSettingsStore::RememberedPassword);
    ASSERT_FALSE(storedName.isEmpty());
    // The stored name must differ from the plain name, and the stored password must not contain
    // it. Any reversible, non-plain form passes.
    EXPECT_NE(storedName, QStringLiteral("alice"));
    EXPECT_FALSE(storedPassword.contains(QStringLiteral("secret1")));

    // Next start: the settings file is read again and auto-login uses it.
    session->LoadFromRegistry();
    // A fresh user object holds nothing from the earlier login, so AutoLogin can only get the
    // credentials from the reloaded settings.
    MakeUser();
    // Emptying the recorded commands makes the comparison cover exactly what AutoLogin sends: one
    // "uologin <name> <password>" line.
    sent.clear();
    user->AutoLogin();
    EXPECT_EQ(sent, QStringList{QStringLiteral("uologin alice secret1")});
    EXPECT_TRUE(user->RememberLogin());

    // Logging in without remembering empties both values.
    LogIn("alice", "secret1", false);
    // A login with remember set to false must empty both stored values, not just leave them stale.
    EXPECT_TRUE(Setting(TSettingsStore::RememberedLoginName).isEmpty());
    EXPECT_TRUE(Setting(TSettingsStore::RememberedPassword).isEmpty());
}

// Settings that cannot be deciphered must behave like empty ones: no login command is sent and no
// name is set.
TEST_F(UserTest, UndecipherableSettingsCountAsNothingRemembered)
{
    session->Settings().SetString(QLatin1String(TSettingsStore::RememberedLoginName),
                                  QStringLiteral("%%%garbage"));
    session->Settings().SetString(QLatin1String(TSettingsStore::RememberedPassword), QStringLiteral("AAAA"));
    user->AutoLogin();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(user->LoginName().isEmpty());
}

// The password "typed1" sits in memory while the name is empty. ShowLogin therefore must not
// reload from the settings, so the typed password survives. AutoLogin does reload when either
// value is empty and replaces both with the remembered pair.
TEST_F(UserTest, ShowLoginReloadsOnlyWhenBothAreEmptyAutoLoginWhenEitherIs)
{
    TDataList &settings = session->Settings();
    // Credentials are enciphered with the same settings object that DecipherCredential later
    // reads.
    settings.SetString(QLatin1String(TSettingsStore::RememberedLoginName),
                       TSettingsStore::EncipherCredential(settings, QStringLiteral("bob")));
    settings.SetString(QLatin1String(TSettingsStore::RememberedPassword),
                       TSettingsStore::EncipherCredential(settings, QStringLiteral("pass99")));
    int shown = 0;
    // Set with a null owner registers a plain callback. Here it only counts how often the login
    // window is requested.
    user->OnShowLogin.Set(nullptr, [&] { ++shown; });

    // A failed login attempt leaves only what the window typed; simulate a password
    // held in memory alone.
    user->Login(QString(), QStringLiteral("typed1"), false);
    user->ShowLogin();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(user->LoginName().isEmpty());
    EXPECT_EQ(user->Password(), QStringLiteral("typed1"));

    sent.clear();
    user->AutoLogin();
    EXPECT_EQ(user->LoginName(), QStringLiteral("bob"));
    EXPECT_EQ(sent, QStringList{QStringLiteral("uologin bob pass99")});
}

TEST_F(UserTest, CredentialStoreTakesOverTheSettings)
{
    // The reference is taken before the unique_ptr is moved, because the user object owns the
    // vault afterwards. The reference stays usable while the user keeps it.
    auto vault = std::make_unique<MemoryVault>();
    MemoryVault &store = *vault;
    // An older client left the enciphered values in the settings.
    TDataList &settings = session->Settings();
    settings.SetString(QLatin1String(TSettingsStore::RememberedLoginName),
                       TSettingsStore::EncipherCredential(settings, QStringLiteral("carol")));
    settings.SetString(QLatin1String(TSettingsStore::RememberedPassword),
                       TSettingsStore::EncipherCredential(settings, QStringLiteral("pw4567")));
    user->SetCredentialVault(std::move(vault));

    // AutoLogin reads the enciphered settings and moves the pair into the vault under "loginname"
    // and "password". It then empties both settings, and the reload below shows that the emptied
    // values were written back to the file.
    user->AutoLogin();
    EXPECT_EQ(sent, QStringList{QStringLiteral("uologin carol pw4567")});
    EXPECT_EQ(store.entries[QStringLiteral("loginname")], QStringLiteral("carol"));
    EXPECT_EQ(store.entries[QStringLiteral("password")], QStringLiteral("pw4567"));
    EXPECT_TRUE(Setting(TSettingsStore::RememberedLoginName).isEmpty());
    EXPECT_TRUE(Setting(TSettingsStore::RememberedPassword).isEmpty());
    // The emptied settings reached the file too.
    session->LoadFromRegistry();
    EXPECT_TRUE(Setting(TSettingsStore::RememberedPassword).isEmpty());

    // A later remembered login goes to the store alone; not remembering removes it.
    Reply(R"(<uologin result="0" userid="9"/>)");
    // With a vault set, a remembered change writes the new password there only, and the setting
    // stays empty.
    user->ChangePassword(QStringLiteral("pw4567"), QStringLiteral("new789"), true);
    EXPECT_EQ(store.entries[QStringLiteral("password")], QStringLiteral("new789"));
    EXPECT_TRUE(Setting(TSettingsStore::RememberedPassword).isEmpty());
    // Not remembering removes both entries from the vault, so its map ends up empty.
    user->ChangePassword(QStringLiteral("new789"), QStringLiteral("new790"), false);
    EXPECT_TRUE(store.entries.empty());
}

// When the vault reports it cannot be reached, remembering falls back to the enciphered settings,
// and deciphering gives back the plain password.
TEST_F(UserTest, UnreachableCredentialStoreFallsBackToEncipheredSettings)
{
    auto vault = std::make_unique<MemoryVault>();
    vault->Reachable = false;
    user->SetCredentialVault(std::move(vault));
    LogIn("dave", "pw1234", true);
    EXPECT_EQ(
        TSettingsStore::DecipherCredential(session->Settings(), Setting(TSettingsStore::RememberedPassword)),
        QStringLiteral("pw1234"));
}

// An action that needs a login is kept while logged out and then shown. After a successful login
// it waits for the 500 ms timer. The test calls the timer handler directly instead of waiting.
TEST_F(UserTest, DeferredActionRunsAfterLoginAndIsDroppedOnCancel)
{
    int shownLogin = 0, shownPassword = 0;
    user->OnShowLogin.Set(nullptr, [&] { ++shownLogin; });
    user->OnShowChangePassword.Set(nullptr, [&] { ++shownPassword; });

    user->ShowChangePassword();
    EXPECT_EQ(shownLogin, 1);
    EXPECT_EQ(shownPassword, 0);
    EXPECT_TRUE(user->HasAfterLoginAction());

    LogIn();
    EXPECT_EQ(shownPassword, 0);
    EXPECT_TRUE(user->LoginActionDelayTimer().isActive());
    EXPECT_EQ(user->LoginActionDelayTimer().interval(), 500);
    user->LoginActionDelayTimerTimer();
    EXPECT_EQ(shownPassword, 1);
    // Running the action clears it and stops the timer, so a second tick could not repeat it.
    EXPECT_FALSE(user->HasAfterLoginAction());
    EXPECT_FALSE(user->LoginActionDelayTimer().isActive());

    // Logged in now: the action runs at once.
    user->ShowChangePassword();
    EXPECT_EQ(shownPassword, 2);

    // Logged out, the window closed without success: the action is gone.
    user->Logout();
    user->ShowChangePassword();
    // Cancelling the login window drops the pending action. The later login and timer tick must
    // therefore leave the count at 2.
    user->CancelLogin();
    EXPECT_FALSE(user->HasAfterLoginAction());
    LogIn();
    user->LoginActionDelayTimerTimer();
    EXPECT_EQ(shownPassword, 2);
}

// While logged out, ShowForgotPassword fires OnLogin and then its own slot, and the list records
// that order. The leaderboard request is deferred until login and the timer tick. Once logged in,
// ShowForgotPassword fires nothing at all.
TEST_F(UserTest, LeaderBoardAndForgotPasswordFollowTheirLoginRules)
{
    QStringList fired;
    user->OnLogin.Set(nullptr, [&] { fired << "login"; });
    user->OnShowForgotPassword.Set(nullptr, [&] { fired << "forgot"; });
    user->ShowForgotPassword();
    EXPECT_EQ(fired, (QStringList{"login", "forgot"}));

    user->ShowLeaderBoard(QStringLiteral("thismonth"));
    EXPECT_TRUE(sent.isEmpty());
    LogIn();
    user->LoginActionDelayTimerTimer();
    EXPECT_EQ(sent.last(), QStringLiteral("togetleaderboard thismonth"));

    fired.clear();
    user->ShowForgotPassword();
    EXPECT_TRUE(fired.isEmpty());
}

// The presenter's answers are used in order. The first "no" refuses, which also drops the action
// that ShowChangeProfile left pending. The second "yes" opens registration.
TEST_F(UserTest, AgeQuestionOpensRegistrationOnlyWhenConfirmed)
{
    int shownRegister = 0;
    user->OnShowRegister.Set(nullptr, [&] { ++shownRegister; });
    user->ShowChangeProfile(); // a pending action the refusal must drop
    presenter.answers = {false, true};
    user->NewUser();
    EXPECT_EQ(shownRegister, 0);
    EXPECT_FALSE(user->HasAfterLoginAction());
    user->NewUser();
    EXPECT_EQ(shownRegister, 1);
    ASSERT_GE(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown.back().kind, TMessagePresenter::Kind::Confirm);
    // The text ends with "\r\n", so splitting it leaves an empty last piece. Five pieces therefore
    // mean four lines of text.
    EXPECT_EQ(presenter.shown.back().text.split(QStringLiteral("\r\n")).size(), 5);
    EXPECT_TRUE(presenter.shown.back().text.startsWith(
        QStringLiteral("There is an age limit on CorvalenPoker:\r\n")));
    EXPECT_TRUE(presenter.shown.back().text.endsWith(
        QStringLiteral("Are you old enough to meet this requirement?\r\n")));
}

// avatar comes from the profile reply, sex is passed to UpdateProfile, and sent is the avatar id
// expected in the outgoing command.
struct AvatarCase {
    const char *label;
    int avatar;
    int sex;
    int sent;
};

class AvatarRuleTest : public UserTest, public ::testing::WithParamInterface<AvatarCase> {};

// Ids 1 and 2 act as the sex-bound defaults. For example, avatar 1 with sex 2 is sent as avatar=2,
// while any other id such as 7 is sent unchanged. The stored AvatarID keeps the profile value in
// every case.
TEST_P(AvatarRuleTest, DefaultAvatarsFollowTheSex)
{
    const AvatarCase &c = GetParam();
    // constData points into a temporary QByteArray that lives only until the end of this
    // statement, so Reply must consume the text during the call.
    Reply(QStringLiteral(R"(<uogetprofile result="0" avatarid="%1"/>)").arg(c.avatar).toUtf8().constData());
    user->UpdateProfile(QStringLiteral("A"), QStringLiteral("B"), c.sex, true, QStringLiteral("C"));
    EXPECT_EQ(sent.last(), QStringLiteral("uoupdateprofile avatar=%1 sex=%2").arg(c.sent).arg(c.sex));
    EXPECT_EQ(user->AvatarID(), c.avatar);
}

INSTANTIATE_TEST_SUITE_P(Profile, AvatarRuleTest,
                         ::testing::Values(AvatarCase{"MaleDefaultBecomesFemale", 1, 2, 2},
                                           AvatarCase{"FemaleDefaultBecomesMale", 2, 1, 1},
                                           AvatarCase{"MaleDefaultStaysMale", 1, 1, 1},
                                           AvatarCase{"OwnPictureKept", 7, 2, 7},
                                           AvatarCase{"OwnPictureKeptForMale", 7, 1, 7}),
                         [](const auto &Info) { return std::string(Info.param.label); });

struct ChipsCase {
    const char *label;
    const char *total;   // play money: balance plus reserved
    double minutesSince; // since the previous request
    const char *warning; // nullptr: the request is sent
};

class PlayChipsTest : public UserTest, public ::testing::WithParamInterface<ChipsCase> {};

TEST_P(PlayChipsTest, LimitAndRateDecide)
{
    const ChipsCase &c = GetParam();
    LogIn();
    sent.clear();
    ASSERT_TRUE(TCurrency::FromText(QString::fromLatin1(c.total), playMoney));
    // now counts in days, so dividing minutes by 24*60 gives a day fraction. For example, 20
    // minutes becomes 20/1440 ≈ 0.0139 days.
    user->SetLastPlayChipsRequest(now - c.minutesSince / (24 * 60));
    // The lobby flag must be set before a request is allowed. Both outcomes clear it again, as
    // checked below.
    lobby->SetMoreChipsRequested(true);

    user->RequestPlayChips();

    EXPECT_FALSE(lobby->MoreChipsRequested());
    if (c.warning) {
        ASSERT_EQ(presenter.shown.size(), 1u);
        EXPECT_EQ(presenter.shown[0].kind, TMessagePresenter::Kind::Warning);
        EXPECT_EQ(presenter.shown[0].text, QString::fromLatin1(c.warning));
        EXPECT_TRUE(sent.isEmpty());
        EXPECT_FALSE(user->PlayChipsRequested());
    } else {
        EXPECT_TRUE(presenter.shown.empty());
        // 42 is the user id that the fixture's LogIn produces, as the caption test shows.
        EXPECT_EQ(sent, QStringList{QStringLiteral("aochangebalance 42")});
        EXPECT_TRUE(user->PlayChipsRequested());
        EXPECT_EQ(user->LastPlayChipsRequest(), now);
    }
}

constexpr const char *Limit = "You can only request play chips if your balance is less than 200 play chips";
constexpr const char *Rate = "You can only request more play chips 3 times per hour";

// 200 is refused and 199.99 passes, so the total must be strictly below 200. 19 minutes since the
// last request is refused and 20 passes, which is three requests an hour. In "LimitBeforeRate"
// both rules fail, and the limit warning wins.
INSTANTIATE_TEST_SUITE_P(Chips, PlayChipsTest,
                         ::testing::Values(ChipsCase{"TotalExactly200", "200", 60, Limit},
                                           ChipsCase{"JustBelow200", "199.99", 60, nullptr},
                                           ChipsCase{"NineteenMinutes", "10", 19, Rate},
                                           ChipsCase{"TwentyMinutes", "10", 20, nullptr},
                                           ChipsCase{"LimitBeforeRate", "500", 1, Limit}),
                         [](const auto &Info) { return std::string(Info.param.label); });

TEST_F(UserTest, PlayChipsNeedALoginAndAnAskingLobby)
{
    int shownLogin = 0;
    user->OnShowLogin.Set(nullptr, [&] { ++shownLogin; });
    lobby->SetMoreChipsRequested(true);
    user->RequestPlayChips();
    EXPECT_EQ(shownLogin, 1);
    EXPECT_TRUE(user->HasAfterLoginAction());

    LogIn();
    sent.clear();
    // Moving the last request one day back keeps the rate rule from refusing the deferred request
    // that the timer tick sends.
    user->SetLastPlayChipsRequest(now - 1);
    user->LoginActionDelayTimerTimer();
    EXPECT_EQ(sent, QStringList{QStringLiteral("aochangebalance 42")});

    // A balance reply the lobby did not ask for grants nothing.
    sent.clear();
    // A day later the rate rule would allow a request. Nothing is sent because the previous
    // request cleared the lobby's flag.
    now += 1;
    user->RequestPlayChips();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(user->PlayChipsRequested());
}

// The suffix appears only when "Logging" is "1" and the logging code equals the diagnostics code.
// Before login it shows the session id and "Not logged". After login it shows the quoted name and
// id.
TEST_F(UserTest, CaptionSuffixOnlyInDiagnosticsMode)
{
    EXPECT_EQ(user->GetCaptionSuffix(), QString());
    TDataList &settings = session->Settings();
    settings.SetString(QStringLiteral("Logging"), QStringLiteral("1"));
    settings.SetString(QLatin1String(TSettingsStore::LoggingCode),
                       settings.GetString(QLatin1String(TSettingsStore::DiagnosticsCode)));
    EXPECT_EQ(user->GetCaptionSuffix(), QStringLiteral(" :: () SessionID=0, Not logged"));
    LogIn("alice");
    EXPECT_EQ(user->GetCaptionSuffix(), QStringLiteral(" :: () SessionID=0, UserName=\"alice\", UserID=42"));
}

} // namespace
} // namespace usertest
