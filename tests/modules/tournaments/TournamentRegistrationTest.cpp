// Registration, unregistration, rebuys, add-ons and automatic rebuys: the confirmation
// with its buy-in text, the password window of private tournaments, the texts after
// each reply, and which automatic-rebuy state the module takes over from the server.
#include "TournamentTestSupport.h"

using namespace tourntest;

namespace {

struct BuyInRow {
    const char *name;
    const char *buyin;
    const char *fee;
    int currency;
    const char *shown;
};

void PrintTo(const BuyInRow &Row, std::ostream *Out)
{
    *Out << Row.name;
}

class RegisterConfirmation : public TournamentModuleTest, public ::testing::WithParamInterface<BuyInRow> {};

// The text joins the caption given to StartTournament with buy-in plus fee, written with the sign
// that LoadCurrencies set for the currency id. For example, 0.50 + 0.05 in currency 2 gives
// "$0.55", and ids 1 and 4 have no sign. The request carries an empty password, shown as [].
TEST_P(RegisterConfirmation, OffersBuyInPlusFeeInTheTournamentsCurrency)
{
    const BuyInRow &row = GetParam();
    module->StartTournament(501, QStringLiteral("Sit & Go 6-Max"));
    Reply(QStringLiteral("<togetinfo result=\"0\" tournamentid=\"501\" type=\"4\" state=\"2\" buyin=\"%1\" "
                         "fee=\"%2\" currencytypeid=\"%3\"/>")
              .arg(QLatin1String(row.buyin), QLatin1String(row.fee))
              .arg(row.currency));
    sent.clear();
    module->Register(501);
    const auto questions = ShownOf(TMessagePresenter::Kind::Confirm);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text,
              QStringLiteral("Are you sure you agree to register for Sit & Go 6-Max. Buy-In is ") +
                  QLatin1String(row.shown));
    EXPECT_EQ(sent, QStringList({"toregister 501 []"}));
}

INSTANTIATE_TEST_SUITE_P(Amounts, RegisterConfirmation,
                         ::testing::Values(BuyInRow{"PlayMoneyTenPlusOne", "10", "1", 1, "11.00"},
                                           BuyInRow{"RealMoneyWithSign", "20.00", "2.00", 2, "$22.00"},
                                           BuyInRow{"CentsAddUp", "0.50", "0.05", 2, "$0.55"},
                                           BuyInRow{"Freeroll", "0", "0", 2, "$0.00"},
                                           BuyInRow{"BonusMoney", "5", "0.5", 3, "B$5.50"}),
                         [](const auto &Info) { return std::string(Info.param.name); });

// A queued false answer declines the question, so neither a register request nor a password window
// follows.
TEST_F(TournamentModuleTest, DecliningTheQuestionRegistersNothing)
{
    OpenLobby(501);
    sent.clear();
    presenter.answers.push_back(false);
    module->Register(501);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(calls.filter(QStringLiteral("password")).isEmpty());
}

TEST_F(TournamentModuleTest, PrivateTournamentAsksForItsPassword)
{
    // Type 3 in the info reply makes Register open the password window through the AskPassword
    // hook instead of sending a request.
    module->StartTournament(503, QStringLiteral("Friends Only"));
    Reply(QStringLiteral(
        "<togetinfo result=\"0\" tournamentid=\"503\" type=\"3\" state=\"2\" buyin=\"5\" fee=\"0\"/>"));
    sent.clear();
    module->Register(503);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(calls, QStringList({"password 503"}));
    // The password given here is sent in the brackets of the register request.
    module->RegisterWithPassword(503, QStringLiteral("s3cret"));
    EXPECT_EQ(sent, QStringList({"toregister 503 [s3cret]"}));
}

// A successful register reply refreshes every open lobby, not only 501, and shows one info text.
// It sets FRegistered and the button state at once, without waiting for the new players list. A
// successful unregister reply reverses both.
TEST_F(TournamentModuleTest, SuccessfulRegistrationRefreshesEveryLobby)
{
    OpenLobby(501);
    OpenLobby(502);
    sent.clear();
    Reply(QStringLiteral("<toregister result=\"0\" tournamentid=\"501\"/>"));
    EXPECT_EQ(sent, QStringList({"togetinfo 501", "togetplayers 501", "togetprocesses 501", "togetinfo 502",
                                 "togetplayers 502", "togetprocesses 502"}));
    const auto infos = ShownOf(TMessagePresenter::Kind::Info);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].text, QStringLiteral("You have successfully registered for Tournament 501"));
    EXPECT_TRUE(module->FindTournament(501)->FRegistered);
    EXPECT_TRUE(windows[501]->buttons.Registered);

    Reply(QStringLiteral("<tounregister result=\"0\" tournamentid=\"501\"/>"));
    EXPECT_EQ(ShownOf(TMessagePresenter::Kind::Info).back().text,
              QStringLiteral("You have successfully unregistered for Tournament 501"));
    EXPECT_FALSE(module->FindTournament(501)->FRegistered);
    EXPECT_FALSE(windows[501]->buttons.Registered);
}

// command is the reply tag and code its result attribute. serverText is the first message expected
// for that code.
struct RefusalRow {
    const char *name;
    const char *command;
    int code;
    const char *serverText;
};

void PrintTo(const RefusalRow &Row, std::ostream *Out)
{
    *Out << Row.name;
}

class RegistrationRefused : public TournamentModuleTest, public ::testing::WithParamInterface<RefusalRow> {};

// A refused register or unregister shows two messages: the server's text for the code, then a
// warning with one fixed text. The registration state stays false.
TEST_P(RegistrationRefused, ShowsTheServersTextThenTheFailureWarning)
{
    OpenLobby(501);
    Reply(QStringLiteral("<%1 result=\"%2\" tournamentid=\"501\"/>")
              .arg(QLatin1String(GetParam().command))
              .arg(GetParam().code));
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(presenter.shown[0].text, QLatin1String(GetParam().serverText));
    EXPECT_EQ(presenter.shown[1].kind, TMessagePresenter::Kind::Warning);
    EXPECT_EQ(presenter.shown[1].text, QStringLiteral("Tournament registation has failed."));
    EXPECT_FALSE(module->FindTournament(501)->FRegistered);
}

// Code 8022 gives the same text for toregister and tounregister.
INSTANTIATE_TEST_SUITE_P(
    Codes, RegistrationRefused,
    ::testing::Values(RefusalRow{"AlreadyRegistered", "toregister", 8009, "User already registerd"},
                      RefusalRow{"NoMoney", "toregister", 8011, "Not enogh money"},
                      RefusalRow{"WrongPassword", "toregister", 8021,
                                 "Access denied. Please check password!"},
                      RefusalRow{"Closed", "toregister", 8022,
                                 "Access denied. You are not allowed to register in this tournament."},
                      RefusalRow{"UnregisterAfterStart", "tounregister", 8022,
                                 "Access denied. You are not allowed to register in this tournament."},
                      RefusalRow{"NotRegistered", "tounregister", 8025, "Wrong atribute."}),
    [](const auto &Info) { return std::string(Info.param.name); });

// Unregister sends without a confirmation. An id that is not open, such as 999, sends nothing.
TEST_F(TournamentModuleTest, UnregisterSendsWithoutAsking)
{
    OpenLobby(501, PlayerRow(Me));
    sent.clear();
    module->Unregister(501);
    module->Unregister(999);
    EXPECT_EQ(sent, QStringList({"tounregister 501"}));
    EXPECT_TRUE(ShownOf(TMessagePresenter::Kind::Confirm).empty());
}

// A successful rebuy shows the chips from the reply. A refusal with 8027 shows a single message.
// Both replies enable the add-on button, which takes its count from 1 to 2.
TEST_F(TournamentModuleTest, RebuyTellsTheChipsAndFreesTheButton)
{
    OpenLobby(602, PlayerRow(Me), QStringLiteral("rebuyallowed=\"1\" startingchips=\"1500\""));
    module->RequestRebuy(602, 1);
    EXPECT_EQ(sent.last(), QStringLiteral("torebuy 602 1"));
    Reply(QStringLiteral("<torebuy result=\"0\" tournamentid=\"602\" chips=\"1500\"/>"));
    EXPECT_EQ(ShownOf(TMessagePresenter::Kind::Info).back().text,
              QStringLiteral("You added 1500 chips for tournament."));
    EXPECT_EQ(windows[602]->addOnEnabled, 1);

    presenter.shown.clear();
    Reply(QStringLiteral("<torebuy result=\"8027\" tournamentid=\"602\"/>"));
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, QStringLiteral("You are not allowed to rebuy."));
    EXPECT_EQ(windows[602]->addOnEnabled, 2);
}

TEST_F(TournamentModuleTest, AutoRebuyStateIsTakenFromTheServerUntilRegistered)
{
    // Players, players, info make three replies, so the lobby opens on the info reply. Until then
    // each players reply hands Me's autorebuy value to FAutoRebuy, and AutoRebuyTaken stays false.
    module->StartTournament(602, QStringLiteral("Rebuy"));
    Reply(Players(602, PlayerRow(Me, QStringLiteral("autorebuy=\"1\""))));
    EXPECT_TRUE(module->FindTournament(602)->FAutoRebuy);
    // Not registered yet (the lobby is still opening): the state is still taken over.
    EXPECT_FALSE(module->AutoRebuyTaken());
    Reply(Players(602, PlayerRow(Me, QStringLiteral("autorebuy=\"0\""))));
    EXPECT_FALSE(module->FindTournament(602)->FAutoRebuy);
    Reply(Info(602, QStringLiteral("rebuyallowed=\"1\"")));
    ASSERT_TRUE(module->FindTournament(602)->FRegistered);
    // The first players reply after registration sets AutoRebuyTaken.
    Reply(Players(602, PlayerRow(Me, QStringLiteral("autorebuy=\"1\""))));
    EXPECT_TRUE(module->AutoRebuyTaken());
    // From now on the player's own choice stands.
    module->SetAutoRebuy(602, 0);
    EXPECT_EQ(sent.last(), QStringLiteral("toautorebuy 602 0"));
    Reply(Players(602, PlayerRow(Me, QStringLiteral("autorebuy=\"1\""))));
    // After SetAutoRebuy, the server's autorebuy="1" no longer overrides the player's 0.
    EXPECT_FALSE(module->FindTournament(602)->FAutoRebuy);
}

TEST_F(TournamentModuleTest, AutoRebuyOfOtherPlayersIsIgnored)
{
    OpenLobby(602);
    // Only the row whose userid is Me is read for autorebuy, so user 7's value leaves FAutoRebuy
    // false.
    Reply(Players(602, PlayerRow(7, QStringLiteral("autorebuy=\"1\""))));
    EXPECT_FALSE(module->FindTournament(602)->FAutoRebuy);
}

struct OptionsRow {
    const char *name;
    const char *info;
    bool rebuyOrAddon;
    bool addOn;
};

void PrintTo(const OptionsRow &Row, std::ostream *Out)
{
    *Out << Row.name;
}

class TableOptions : public TournamentModuleTest, public ::testing::WithParamInterface<OptionsRow> {};

// rebuyOrAddon is true when either rebuy or add-on is allowed, and addOn mirrors addonallowed.
// autoRebuy reflects the SetAutoRebuy(602, 1) made just before. An unknown id returns false.
TEST_P(TableOptions, CarryTheRebuyState)
{
    OpenLobby(602, PlayerRow(Me), QLatin1String(GetParam().info));
    module->SetAutoRebuy(602, 1);
    bool rebuyOrAddon = false, autoRebuy = false, addOn = false;
    ASSERT_TRUE(module->TournamentOptions(602, rebuyOrAddon, autoRebuy, addOn));
    EXPECT_EQ(rebuyOrAddon, GetParam().rebuyOrAddon);
    EXPECT_TRUE(autoRebuy);
    EXPECT_EQ(addOn, GetParam().addOn);
    EXPECT_FALSE(module->TournamentOptions(999, rebuyOrAddon, autoRebuy, addOn));
}

INSTANTIATE_TEST_SUITE_P(
    States, TableOptions,
    ::testing::Values(OptionsRow{"Freezeout", "rebuyallowed=\"0\" addonallowed=\"0\"", false, false},
                      OptionsRow{"RebuyPeriod", "rebuyallowed=\"1\" addonallowed=\"0\"", true, false},
                      OptionsRow{"AddOnBreak", "rebuyallowed=\"0\" addonallowed=\"1\"", true, true}),
    [](const auto &Info) { return std::string(Info.param.name); });

} // namespace
