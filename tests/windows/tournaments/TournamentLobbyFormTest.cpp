// The tournament lobby window over a tournament module fed with scripted replies: the
// button rule, the prize lines, the table and player lists with the user's row drawn in
// its colour and kept in view, the rebuy controls, and several lobbies open at once.
// With CR_SCREENSHOT_DIR set the pictures are kept.
#include "core/AppOptions.h"
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "tournaments/TTournamentModule.h"
#include "tournaments/forms/TTournamentInfoForm.h"
#include "tournaments/forms/TTournamentLobbyForm.h"
#include "tournaments/forms/TournamentListView.h"
#include "tournaments/forms/TournamentWindowFactory.h"
#include "ui/forms/TThemeEngineModule.h"

#include "RecordingPresenter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <ostream>

namespace {

// The user ID the Hooks report for the logged-in user. A player element with this userid is the
// user's own row.
constexpr int Me = 12;

class TournamentLobbyFormTest : public ::testing::Test {
protected:
    // Settings go to a temporary folder. The session, skin and presenter exist before the module
    // is created. Currencies are loaded first, so currency 2 has the "$" sign used in texts such
    // as "Buy-In is $11.00".
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        skin = std::make_unique<TThemeEngineModule>();
        presenter = std::make_unique<RecordingPresenter>();
        Load(R"(<object name="conversions"><apgetcurrencies result="0"><currency id="1" sign=""/>
               <currency id="2" sign="$"/></apgetcurrencies></object>)",
             true);
        module = std::make_unique<TTournamentModule>();
        // Form() later expects each tournament's FLobbyForm to be a TTournamentLobbyForm. The
        // factory is installed before any tournament is started.
        cr::TournamentWindowFactory::Install(*module);
        TTournamentModule::Requests r;
        // record turns a command name into a request lambda that logs "command ID" and reports
        // success. Each lambda keeps the pointer, so Command must be a string literal that
        // outlives the fixture.
        auto record = [this](const char *Command) {
            return [this, Command](int ID) {
                sent << QStringLiteral("%1 %2").arg(QLatin1String(Command)).arg(ID);
                return true;
            };
        };
        r.GetInfo = record("togetinfo");
        r.GetPlayers = record("togetplayers");
        r.GetProcesses = record("togetprocesses");
        r.GetLevelsInfo = record("togetlevelsinfo");
        r.Unregister = record("tounregister");
        // The second argument is ignored; the log keeps only the ID.
        r.Register = [this](int ID, const QString &) {
            sent << QStringLiteral("toregister %1").arg(ID);
            return true;
        };
        r.Rebuy = [this](int ID, int Value) {
            sent << QStringLiteral("torebuy %1 %2").arg(ID).arg(Value);
            return true;
        };
        r.AutoRebuy = [this](int ID, int Value) {
            sent << QStringLiteral("toautorebuy %1 %2").arg(ID).arg(Value);
            return true;
        };
        module->SetRequests(r);
        // Logged and UserID read test fields, so a test can flip logged and refresh. The other
        // hooks record a call name in calls or count options updates.
        auto &l = module->Hooks();
        l.Logged = [this] { return logged; };
        l.UserID = [] { return Me; };
        l.ShowLogin.Set(nullptr, [this] { calls << QStringLiteral("login"); });
        l.RestoreLobbyWindow.Set(nullptr, [this] { calls << QStringLiteral("main lobby"); });
        l.UpdateOptions.Set(nullptr, [this] { ++optionsUpdates; });
        // Only the process ID reaches the log, as "watch <id>". The other arguments are ignored.
        l.OpenTournamentTable.Set(nullptr, [this](int Process, int, int, const QString &, const QString &,
                                                  int) { calls << QStringLiteral("watch %1").arg(Process); });
    }

    // Teardown reverses SetUp: the module goes first, then the session, and finally the options
    // are reset.
    void TearDown() override
    {
        module.reset();
        presenter.reset();
        skin.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    // With Conversion set, the XML goes to the global Conversions object, which is how the
    // currency list is loaded. Otherwise it goes to the tournament module. An ASSERT failure here
    // only returns from this helper.
    void Load(const char *Xml, bool Conversion = false)
    {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(Xml)) << Xml;
        if (Conversion)
            Conversions.RunCommand(doc.document_element());
        else
            module->RunCommand(doc.document_element());
    }
    void Reply(const QString &Command)
    {
        // Wraps a bare command in a tournament object element, as the module's replies arrive.
        Load(QStringLiteral("<object name=\"tournament\">%1</object>").arg(Command).toUtf8().constData());
    }

    // Builds one player element. The amount is 3000 - Place * 10, so place 1 has 2990, place 3 has
    // 2970 and place 30 has 2700. Extra adds attributes such as processid.
    static QString Player(int UserID, int Place, const QString &Extra = QString())
    {
        return QStringLiteral(
                   "<player userid=\"%1\" name=\"player%1\" city=\"City%1\" amount=\"%2\" place=\"%3\" "
                   "finished=\"0\" %4/>")
            .arg(UserID)
            .arg(3000 - Place * 10)
            .arg(Place)
            .arg(Extra);
    }

    // Opens tournament ID with the given info attributes, players and tables.
    TTournamentLobbyForm *Open(int ID, const QString &InfoAttributes, const QString &Players,
                               const QString &Tables = QString(), const QString &PrizeLines = QString())
    {
        // Runs in a fixed order: start the tournament, then the info, players and processes
        // replies, then look the form up. The info reply fixes buy-in 10, fee 1, currency 2 and
        // two base and two advanced lines.
        module->StartTournament(ID, QStringLiteral("Nightly %1").arg(ID));
        // InfoAttributes carries per-test attributes such as state, rebuyallowed, addonallowed and
        // startingchips.
        Reply(QStringLiteral("<togetinfo result=\"0\" tournamentid=\"%1\" type=\"1\" buyin=\"10\" fee=\"1\" "
                             "currencytypeid=\"2\" %2><base><line value=\"Nightly Hold'em\"/>"
                             "<line value=\"No Limit\"/></base><advanced><line value=\"Starts:\t21:00\"/>"
                             "<line value=\"Blinds up every 5 minutes\"/></advanced>%3</togetinfo>")
                  .arg(ID)
                  .arg(InfoAttributes, PrizeLines));
        Reply(QStringLiteral("<togetplayers result=\"0\" tournamentid=\"%1\">%2</togetplayers>")
                  .arg(ID)
                  .arg(Players));
        Reply(QStringLiteral("<togetprocesses result=\"0\" tournamentid=\"%1\">%2</togetprocesses>")
                  .arg(ID)
                  .arg(Tables));
        return Form(ID);
    }

    TTournamentLobbyForm *Form(int ID) const
    {
        // Returns nullptr when the tournament is gone or its window is not a lobby form. The
        // windows test relies on this once a closed tournament is removed.
        const TTournamentProcess *p = module->FindTournament(ID);
        return p ? dynamic_cast<TTournamentLobbyForm *>(p->FLobbyForm.get()) : nullptr;
    }

    // Collects one column of the top-level rows, in list order.
    static QStringList Rows(const QTreeWidget *List, int Column)
    {
        QStringList rows;
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            rows << List->topLevelItem(i)->text(Column);
        return rows;
    }

    QTemporaryDir dir;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TThemeEngineModule> skin;
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<TTournamentModule> module;
    QStringList sent;
    QStringList calls;
    // Counts UpdateOptions hook calls; tests compare it before and after an action.
    int optionsUpdates = 0;
    // Read by the Logged hook on every call, so changing it takes effect on the next refresh or
    // timer tick.
    bool logged = true;
};

// The button rule: which of the three shared-place buttons shows, and the rebuy controls.
struct ButtonRow {
    const char *name;
    bool logged;
    bool registered;
    // The state attribute sent in the info reply. By the row names, 2 is registration open, 3 is
    // running and 4 is the add-on break.
    int state;
    bool rebuy;
    bool addOn;
    const char *placeButton;  // "Login", "Register", "Unregister", "blank" or "none"
    const char *addonCaption; // nullptr: hidden
    // Whether the auto-rebuy check box is expected to be visible.
    bool checkBox;
};

// gtest uses this overload to print a row, so failures show the row's name instead of its raw
// bytes.
void PrintTo(const ButtonRow &Row, std::ostream *Out)
{
    *Out << Row.name;
}

class ButtonRule : public TournamentLobbyFormTest, public ::testing::WithParamInterface<ButtonRow> {};

TEST_P(ButtonRule, ShowsTheButtonsOfTheState)
{
    const ButtonRow &row = GetParam();
    logged = row.logged;
    // Registered rows list the user as the only player; the others list only user 5.
    TTournamentLobbyForm *form = Open(601,
                                      QStringLiteral("state=\"%1\" rebuyallowed=\"%2\" addonallowed=\"%3\"")
                                          .arg(row.state)
                                          .arg(row.rebuy ? 1 : 0)
                                          .arg(row.addOn ? 1 : 0),
                                      row.registered ? Player(Me, 1) : Player(5, 1));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Nightly 601 Lobby"));
    const QString place = QLatin1String(row.placeButton);
    EXPECT_EQ(form->LoginButton->isVisible(), place == QLatin1String("Login"));
    EXPECT_EQ(form->RegisterButton->isVisible(), place == QLatin1String("Register"));
    // "blank" means the Unregister button shows, but disabled and with empty text. "Unregister"
    // means it shows enabled with that caption.
    const bool unregisterShown = place == QLatin1String("Unregister") || place == QLatin1String("blank");
    EXPECT_EQ(form->UnRegisterButton->isVisible(), unregisterShown);
    if (unregisterShown) {
        EXPECT_EQ(form->UnRegisterButton->isEnabled(), place == QLatin1String("Unregister"));
        EXPECT_EQ(form->UnRegisterButton->text(), place == QLatin1String("blank") ? QString() : place);
    }
    EXPECT_EQ(form->AddonButton->isVisible(), row.addonCaption != nullptr);
    if (row.addonCaption) {
        EXPECT_EQ(form->AddonButton->text(), QLatin1String(row.addonCaption));
    }
    EXPECT_EQ(form->AutoRebuyCheckBox->isVisible(), row.checkBox);
    // The tables hear of the rebuy state each time the buttons change.
    EXPECT_GT(optionsUpdates, 0);
}

// When logged out, Login shows whatever the state. While running, the shared place is the blank
// button. The rebuy button and check box need registration: the last row allows both rebuy and
// add-on but is not registered, and shows neither. State 4 with add-on shows "Add - On" without
// the check box.
INSTANTIATE_TEST_SUITE_P(
    States, ButtonRule,
    ::testing::Values(
        ButtonRow{"LoggedOut", false, false, 2, false, false, "Login", nullptr, false},
        ButtonRow{"LoggedOutWhileRunning", false, false, 3, true, false, "Login", nullptr, false},
        ButtonRow{"OpenForRegistration", true, false, 2, false, false, "Register", nullptr, false},
        ButtonRow{"RegisteredBeforeStart", true, true, 2, false, false, "Unregister", nullptr, false},
        ButtonRow{"NotRegisteredWhileRunning", true, false, 3, false, false, "blank", nullptr, false},
        ButtonRow{"RegisteredWhileRunning", true, true, 3, false, false, "blank", nullptr, false},
        ButtonRow{"RebuyPeriod", true, true, 3, true, false, "blank", "Rebuy", true},
        ButtonRow{"AddOnBreak", true, true, 4, false, true, "blank", "Add - On", false},
        ButtonRow{"RebuysButNotRegistered", true, false, 3, true, true, "blank", nullptr, false}),
    [](const auto &Info) { return std::string(Info.param.name); });

TEST_F(TournamentLobbyFormTest, LoggingOutLeavesOnlyTheLoginButton)
{
    TTournamentLobbyForm *form = Open(601, QStringLiteral("state=\"2\""), Player(Me, 1));
    ASSERT_TRUE(form->UnRegisterButton->isVisible());
    // Logged is now false. RefreshAll makes the form ask the hook again, and only Login remains.
    logged = false;
    module->RefreshAll();
    EXPECT_TRUE(form->LoginButton->isVisible());
    EXPECT_FALSE(form->UnRegisterButton->isVisible());
    EXPECT_FALSE(form->RegisterButton->isVisible());
    // Login goes to the ShowLogin hook and sends no request.
    form->LoginButton->click();
    EXPECT_EQ(calls, QStringList({"login"}));
}

TEST_F(TournamentLobbyFormTest, ButtonsReachTheModule)
{
    TTournamentLobbyForm *form = Open(601, QStringLiteral("state=\"2\""), Player(5, 1));
    // Drops whatever opening the lobby sent, so only the clicks below are checked.
    sent.clear();
    // The queued true answers the registration question, so toregister is sent. The question shows
    // buy-in 10 plus fee 1 in currency 2 as "$11.00".
    presenter->answers.push_back(true);
    form->RegisterButton->click();
    form->TournamentInfoButton->click();
    // Image1 goes to the RestoreLobbyWindow hook, which is logged as "main lobby", and sends no
    // request.
    form->Image1->click();
    EXPECT_EQ(sent, QStringList({"toregister 601", "togetlevelsinfo 601"}));
    EXPECT_EQ(calls, QStringList({"main lobby"}));
    ASSERT_FALSE(presenter->shown.empty());
    EXPECT_EQ(presenter->shown[0].text,
              QStringLiteral("Are you sure you agree to register for Nightly 601. Buy-In is $11.00"));
}

// Prize lines: up to seven shown whole; more scroll with the first line kept at most
// lines - 6.
TEST_F(TournamentLobbyFormTest, EightPrizeLinesScroll)
{
    QString lines;
    for (int i = 1; i <= 8; ++i)
        lines += QStringLiteral("<line value=\"L%1\"/>").arg(i);
    TTournamentLobbyForm *form =
        Open(601, QStringLiteral("state=\"3\""), Player(5, 1), QString(),
             QStringLiteral("<prizepool pot=\"1000\" winnerscount=\"8\">%1</prizepool>").arg(lines));
    // The pot text comes from the same Conversions call the form is expected to use, so the test
    // does not spell out its format.
    const QString pool = Conversions.Cur2Str(1, 2, TCurrency::FromInteger(1000));
    const QString header =
        QStringLiteral("Total prize pool: ") + pool + QStringLiteral("\r\n8 places paid.\r\n");
    // Gives the header followed by lines First to 8, each ending in "\r\n".
    auto shown = [&](int First) {
        QString text = header;
        for (int i = First; i <= 8; ++i)
            text += QStringLiteral("L%1\r\n").arg(i);
        return text;
    };
    EXPECT_EQ(form->PrizesInfoLabel->text(), shown(1));
    EXPECT_TRUE(form->PrizeDownButton->isVisible());
    EXPECT_TRUE(form->PrizeUpButton->isVisible());
    EXPECT_TRUE(form->PrizeTopButton->isVisible());
    // FirstPrizeLine counts from 0. With 8 lines it can reach at most 8 - 6 = 2, so two Down
    // clicks reach 2 and the third leaves it there.
    form->PrizeDownButton->click();
    form->PrizeDownButton->click();
    EXPECT_EQ(form->FirstPrizeLine(), 2);
    EXPECT_TRUE(form->PrizesInfoLabel->text().endsWith(
        QStringLiteral("8 places paid.\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\n")));
    form->PrizeDownButton->click();
    EXPECT_EQ(form->FirstPrizeLine(), 2);
    form->PrizeUpButton->click();
    EXPECT_EQ(form->FirstPrizeLine(), 1);
    // Top returns to 0, and Up at 0 stays at 0.
    form->PrizeTopButton->click();
    EXPECT_EQ(form->FirstPrizeLine(), 0);
    form->PrizeUpButton->click();
    EXPECT_EQ(form->FirstPrizeLine(), 0);
}

TEST_F(TournamentLobbyFormTest, FewPrizeLinesShowWholeWithoutHeaderWhenNothingIsPaid)
{
    TTournamentLobbyForm *form =
        Open(601, QStringLiteral("state=\"2\""), Player(5, 1), QString(),
             QStringLiteral("<prizepool pot=\"0\" winnerscount=\"2\"><line value=\"1st: 65%\"/>"
                            "<line value=\"2nd: 35%\"/></prizepool>"));
    // With pot 0 there is no header. The two lines are joined without a trailing "\r\n", unlike
    // the scrolling case where every line ends in one.
    EXPECT_EQ(form->PrizesInfoLabel->text(), QStringLiteral("1st: 65%\r\n2nd: 35%"));
    EXPECT_FALSE(form->PrizeDownButton->isVisible());
    EXPECT_EQ(form->MainInfoLabel->text(), QStringLiteral("Nightly Hold'em\r\nNo Limit"));
    // Tabs become spaces.
    EXPECT_EQ(form->AdvancedInfoLabel->text(), QStringLiteral("Starts: 21:00\r\nBlinds up every 5 minutes"));
    // The pool label is hidden but still carries the text pointing to the 'Tournament Info'
    // button.
    EXPECT_TRUE(form->PrizePoolInfoLabel->isHidden());
    EXPECT_TRUE(
        form->PrizePoolInfoLabel->text().contains(QStringLiteral("Click the 'Tournament Info' button \r\n")));
}

TEST_F(TournamentLobbyFormTest, TablesAndTheirPlayers)
{
    // The user and player 8 sit at table 601002 and player 7 at 601001. Their stacks are 2990,
    // 2980 and 2970 by place.
    const QString players = Player(Me, 1, QStringLiteral("processid=\"601002\"")) +
                            Player(7, 2, QStringLiteral("processid=\"601001\"")) +
                            Player(8, 3, QStringLiteral("processid=\"601002\""));
    const QString tables = QStringLiteral(
        "<process id=\"601001\" name=\"Table 1\" playerscount=\"1\" minstack=\"2980\" maxstack=\"2980\" "
        "actiondispatcherid=\"0\"/><process id=\"601002\" name=\"Table 2\" playerscount=\"2\" "
        "minstack=\"2970\" "
        "maxstack=\"2990\" actiondispatcherid=\"0\"/>");
    TTournamentLobbyForm *form = Open(601, QStringLiteral("state=\"3\""), players, tables);
    // The columns are name, player count and minimum stack: Table 1 has 2980 and Table 2 has 2970.
    EXPECT_EQ(Rows(form->TableListView, 0), QStringList({"Table 1", "Table 2"}));
    EXPECT_EQ(Rows(form->TableListView, 1), QStringList({"1", "2"}));
    EXPECT_EQ(Rows(form->TableListView, 2), QStringList({"2980", "2970"}));
    EXPECT_TRUE(form->ObserveTableButton->isEnabled());
    // The first table is selected and its players are listed beside.
    EXPECT_EQ(form->TableListView->SelectedID(), 601001);
    EXPECT_EQ(Rows(form->TablePlayerListView, 0), QStringList({"player7(City7)"}));

    // Selecting the second row stores 601002 in the module's FSelectedTable. The list then shows
    // the user (2990) and player 8 (2970) in place order.
    form->TableListView->setCurrentItem(form->TableListView->topLevelItem(1));
    EXPECT_EQ(module->FindTournament(601)->FSelectedTable, 601002);
    EXPECT_EQ(Rows(form->TablePlayerListView, 0), QStringList({"player12(City12)", "player8(City8)"}));
    EXPECT_EQ(Rows(form->TablePlayerListView, 1), QStringList({"2990", "2970"}));

    // A refresh keeps the selection.
    Reply(
        QStringLiteral("<togetprocesses result=\"0\" tournamentid=\"601\">%1</togetprocesses>").arg(tables));
    EXPECT_EQ(form->TableListView->SelectedID(), 601002);

    form->ObserveTableButton->click();
    EXPECT_EQ(calls, QStringList({"watch 601002"}));

    // The player list shows place and "name (City)" with a space, unlike the table's player list.
    EXPECT_EQ(Rows(form->PlayerListView, 0), QStringList({"1", "2", "3"}));
    EXPECT_EQ(Rows(form->PlayerListView, 1),
              QStringList({"player12 (City12)", "player7 (City7)", "player8 (City8)"}));
    // The details message shows player12's name and city, the user's row at place 1.
    form->ViewPlayerDetailsButton->click();
    ASSERT_FALSE(presenter->shown.empty());
    EXPECT_EQ(presenter->shown.back().text, QStringLiteral("PlayerID: player12\r\nCity: City12\r\n"));

    // No tables any more: both lists empty, nothing to watch.
    Reply(QStringLiteral("<togetprocesses result=\"0\" tournamentid=\"601\"/>"));
    EXPECT_EQ(form->TableListView->topLevelItemCount(), 0);
    EXPECT_EQ(form->TablePlayerListView->topLevelItemCount(), 0);
    EXPECT_FALSE(form->ObserveTableButton->isEnabled());
}

TEST_F(TournamentLobbyFormTest, UsersRowIsDrawnInItsColour)
{
    TTournamentLobbyForm *form = Open(601, QStringLiteral("state=\"2\""), Player(5, 1) + Player(Me, 2));
    QTreeWidget *list = form->PlayerListView;
    // The selection is moved to row 0, so the user's row 1 is drawn unselected.
    list->setCurrentItem(list->topLevelItem(0));
    const QRect row = list->visualItemRect(list->topLevelItem(1));
    const QImage image = list->viewport()->grab().toImage();
    // Right of the texts, inside the user's row.
    const QColor colour = image.pixelColor(list->viewport()->width() - 4, row.center().y());
    EXPECT_EQ(colour, TTournamentLobbyForm::CurrentPlayerColour);
    const QColor other = image.pixelColor(list->viewport()->width() - 4,
                                          list->visualItemRect(list->topLevelItem(0)).center().y());
    EXPECT_NE(other, TTournamentLobbyForm::CurrentPlayerColour);
}

TEST_F(TournamentLobbyFormTest, UsersRowOutOfViewIsPinnedAtTheTopOrBottom)
{
    QString players;
    // There are 60 players and the user is at place 30 with 2700 chips, far enough down that the
    // list must scroll.
    for (int i = 1; i <= 60; ++i)
        players += Player(i == 30 ? Me : 100 + i, i);
    TTournamentLobbyForm *form = Open(601, QStringLiteral("state=\"3\""), players);
    QTreeWidget *list = form->PlayerListView;
    // In view: no pinned row, the list at its designed place.
    list->scrollToItem(list->topLevelItem(29), QAbstractItemView::PositionAtCenter);
    form->CurrentPlayerTimerTimer();
    EXPECT_FALSE(form->CurrentPlayerPanel->isVisible());
    const QRect designed = list->geometry();
    // The list's designed bottom is the last pixel row of header panel 3. The scroll cases below
    // compare against this geometry.
    EXPECT_EQ(designed.bottom(), form->TeHeaderPanel3->height() - 1);
    QScrollBar *bar = list->verticalScrollBar();
    // Without a scroll range, the top and bottom cases below would prove nothing.
    ASSERT_GT(bar->maximum(), 0);

    // Scrolled to the top, the user's row lies below the view. The panel is pinned at the list's
    // designed bottom, and the list loses the panel's height from its bottom.
    bar->setValue(0);
    form->CurrentPlayerTimerTimer();
    ASSERT_TRUE(form->CurrentPlayerPanel->isVisible());
    EXPECT_EQ(form->CurrentPlayerPanel->geometry().bottom(), designed.bottom());
    EXPECT_EQ(list->geometry().top(), designed.top());
    EXPECT_EQ(list->height(), designed.height() - form->CurrentPlayerPanel->height());
    EXPECT_EQ(form->CurrentPlayerNoLabel->text(), QStringLiteral("30"));
    EXPECT_EQ(form->CurrentPlayerNameLabel->text(), QStringLiteral("player12 (City12)"));
    EXPECT_EQ(form->CurrentPlayerAmountLabel->text(), QStringLiteral("2700"));

    // Scrolled to the end, the row lies above the view. The panel takes the designed top, the list
    // moves down by the panel's height, and its bottom stays where it was.
    bar->setValue(bar->maximum());
    form->CurrentPlayerTimerTimer();
    ASSERT_TRUE(form->CurrentPlayerPanel->isVisible());
    EXPECT_EQ(form->CurrentPlayerPanel->geometry().top(), designed.top());
    EXPECT_EQ(list->geometry().top(), designed.top() + form->CurrentPlayerPanel->height());
    EXPECT_EQ(list->geometry().bottom(), designed.bottom());

    // Logged out, nobody's row is pinned.
    bar->setValue(0);
    logged = false;
    form->CurrentPlayerTimerTimer();
    EXPECT_FALSE(form->CurrentPlayerPanel->isVisible());
}

TEST_F(TournamentLobbyFormTest, RebuyAndAutoRebuyControls)
{
    // State 3 with rebuy allowed and the user registered gives the "Rebuy" button, as in the
    // button rule. Its startingchips of 1500 appear in the reply message.
    TTournamentLobbyForm *form =
        Open(602, QStringLiteral("state=\"3\" rebuyallowed=\"1\" startingchips=\"1500\""), Player(Me, 1));
    ASSERT_TRUE(form->AddonButton->isVisible());
    sent.clear();
    // A click sends "torebuy 602 1" and disables the button until the reply arrives. The reply
    // re-enables it and reports the 1500 chips.
    form->AddonButton->click();
    EXPECT_EQ(sent, QStringList({"torebuy 602 1"}));
    EXPECT_FALSE(form->AddonButton->isEnabled());
    Reply(QStringLiteral("<torebuy result=\"0\" tournamentid=\"602\"/>"));
    EXPECT_TRUE(form->AddonButton->isEnabled());
    EXPECT_EQ(presenter->shown.back().text, QStringLiteral("You added 1500 chips for tournament."));

    sent.clear();
    const int updates = optionsUpdates;
    // The check box sends "toautorebuy 602 1" and sets FAutoRebuy. It disables the box, starts a
    // 500 ms timer and updates the options; the timer slot then re-enables the box, which stays
    // checked.
    form->AutoRebuyCheckBox->click();
    EXPECT_EQ(sent, QStringList({"toautorebuy 602 1"}));
    EXPECT_TRUE(module->FindTournament(602)->FAutoRebuy);
    EXPECT_FALSE(form->AutoRebuyCheckBox->isEnabled());
    EXPECT_TRUE(form->RebuyTimer().isActive());
    EXPECT_EQ(form->RebuyTimer().interval(), 500);
    EXPECT_GT(optionsUpdates, updates);
    form->RebuyTimerTimer();
    EXPECT_TRUE(form->AutoRebuyCheckBox->isEnabled());
    EXPECT_TRUE(form->AutoRebuyCheckBox->isChecked());
}

TEST_F(TournamentLobbyFormTest, SeveralLobbiesAreSeparateWindows)
{
    TTournamentLobbyForm *first = Open(601, QStringLiteral("state=\"2\""), Player(5, 1));
    TTournamentLobbyForm *second = Open(602, QStringLiteral("state=\"3\""), Player(Me, 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Nightly 602 Lobby"));
    // The first lobby is open for registration without the user, so Register shows. The second is
    // running with the user, so it does not.
    EXPECT_TRUE(first->RegisterButton->isVisible());
    EXPECT_FALSE(second->RegisterButton->isVisible());

    // Closing one window stops that tournament only, 10 ms later.
    first->close();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(module->TournamentCount(), 2);
    module->FinishProcessTimerTimer();
    EXPECT_EQ(module->TournamentCount(), 1);
    EXPECT_EQ(Form(601), nullptr);
    EXPECT_TRUE(second->isVisible());
}

TEST_F(TournamentLobbyFormTest, InfoWindowShowsLevelsAndPrizesOncePerLobby)
{
    TTournamentLobbyForm *form = Open(601, QStringLiteral("state=\"2\""), Player(5, 1));
    const QString levels = QStringLiteral(
        "<togetlevelsinfo result=\"0\" tournamentid=\"601\" startingchips=\"1500\"><levels>"
        "<level blinds=\"10/20\" ante=\"0\" time=\"5\"/><level blinds=\"50/100\" ante=\"10\" time=\"5\"/>"
        "</levels><prizes><prize name=\"Base Prize\"><place value=\"$39.00 (65%)\"/>"
        "<place value=\"$21.00 (35%)\"/></prize></prizes></togetlevelsinfo>");
    // A levels reply opens the lobby's info window.
    Reply(levels);
    TTournamentInfoForm *info = form->InfoForm();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->windowTitle(), QStringLiteral("Tournament #601 Info"));
    EXPECT_EQ(info->StartingChipsCountLabel->text(), QStringLiteral("1500"));
    EXPECT_EQ(Rows(info->LevelsListView, 1), QStringList({"1", "2"}));
    EXPECT_EQ(Rows(info->LevelsListView, 2), QStringList({"10/20", "50/100"}));
    // An ante of 0 shows as an empty cell, and 10 shows as "10".
    EXPECT_EQ(Rows(info->LevelsListView, 3), QStringList({"", "10"}));
    EXPECT_EQ(Rows(info->LevelsListView, 4), QStringList({"5", "5"}));
    EXPECT_EQ(Rows(info->PrizesListView, 1), QStringList({"1", "2"}));
    EXPECT_EQ(Rows(info->PrizesListView, 2), QStringList({"$39.00 (65%)", "$21.00 (35%)"}));
    // A second reply reuses the same window instead of opening another.
    Reply(levels);
    EXPECT_EQ(form->InfoForm(), info);
    info->close();
    // close() is followed by running the deferred deletions. InfoForm() is checked only after the
    // window has actually been deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->InfoForm(), nullptr);
}

// The lobby while registering, while running (with rebuys and the user's table) and
// when finished, and the info window; kept as docs pictures when CR_SCREENSHOT_DIR is set.
TEST_F(TournamentLobbyFormTest, Screenshots)
{
    // Every picture must be grabbed non-empty; saving happens only when CR_SCREENSHOT_DIR is set.
    // An ASSERT failure only returns from this lambda.
    auto keep = [](QWidget *Window, const char *Name) {
        const QImage image = Window->grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QByteArray folder = qgetenv("CR_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(
                image.save(QDir(QString::fromLocal8Bit(folder)).filePath(QLatin1String(Name) + ".png")));
        }
    };
    // Shares are 50, 30 and 20 percent, so Places must be 3 or fewer. Division is integer:
    // pool(180, 3) gives lines of $90, $54 and $36.
    auto pool = [](int Pot, int Places) {
        QString lines;
        const int shares[] = {50, 30, 20};
        for (int i = 0; i < Places; ++i)
            lines +=
                QStringLiteral("<line value=\"%1. place: $%2.00\"/>").arg(i + 1).arg(Pot * shares[i] / 100);
        return QStringLiteral("<prizepool pot=\"%1\" winnerscount=\"%2\">%3</prizepool>")
            .arg(Pot)
            .arg(Places)
            .arg(lines);
    };

    // Four entrants with the user at place 2, so the Unregister button shows while registration is
    // open.
    QString entrants;
    for (int i = 1; i <= 4; ++i)
        entrants += Player(i == 2 ? Me : 100 + i, i);
    TTournamentLobbyForm *registering =
        Open(611, QStringLiteral("state=\"2\""), entrants, QString(), pool(40, 2));
    EXPECT_EQ(registering->size(), QSize(783, 518));
    EXPECT_TRUE(registering->UnRegisterButton->isVisible());
    keep(registering, "tournament-lobby-registering");

    // There are 18 players. Odd i goes to table 612001 and even i to 612002, so the user at i = 4
    // sits at 612002.
    QString players;
    for (int i = 1; i <= 18; ++i)
        players +=
            Player(i == 4 ? Me : 100 + i, i, QStringLiteral("processid=\"%1\"").arg(i % 2 ? 612001 : 612002));
    TTournamentLobbyForm *running =
        Open(612, QStringLiteral("state=\"3\" rebuyallowed=\"1\""), players,
             QStringLiteral("<process id=\"612001\" name=\"Table 1\" playerscount=\"9\" minstack=\"2830\" "
                            "maxstack=\"2990\"/><process id=\"612002\" name=\"Table 2\" playerscount=\"9\" "
                            "minstack=\"2820\" maxstack=\"2980\"/>"),
             pool(180, 3));
    // Selecting the second table shows the user's table in the picture.
    running->TableListView->setCurrentItem(running->TableListView->topLevelItem(1));
    EXPECT_TRUE(running->AutoRebuyCheckBox->isVisible());
    keep(running, "tournament-lobby-running");

    QString finished;
    // The user finished first with 9000 chips. The other five have 0 chips, finished set and no
    // table.
    for (int i = 1; i <= 6; ++i)
        finished += QStringLiteral("<player userid=\"%1\" name=\"player%1\" city=\"City%1\" amount=\"%2\" "
                                   "place=\"%3\" finished=\"%4\" processid=\"0\"/>")
                        .arg(i == 1 ? Me : 100 + i)
                        .arg(i == 1 ? 9000 : 0)
                        .arg(i)
                        .arg(i == 1 ? 0 : 1);
    TTournamentLobbyForm *done = Open(613, QStringLiteral("state=\"5\""), finished, QString(), pool(60, 2));
    EXPECT_FALSE(done->RegisterButton->isVisible());
    keep(done, "tournament-lobby-finished");

    // The levels reply for 612 opens the running lobby's info window, which is expected at
    // 440x510.
    Reply(QStringLiteral(
        "<togetlevelsinfo result=\"0\" tournamentid=\"612\" startingchips=\"3000\"><levels>"
        "<level blinds=\"10/20\" ante=\"0\" time=\"5\"/><level blinds=\"15/30\" ante=\"0\" time=\"5\"/>"
        "<level blinds=\"25/50\" ante=\"0\" time=\"5\"/><level blinds=\"50/100\" ante=\"10\" time=\"5\"/>"
        "<level blinds=\"75/150\" ante=\"15\" time=\"5\"/><level blinds=\"100/200\" ante=\"25\" time=\"5\"/>"
        "</levels><prizes><prize name=\"Base Prize\"><place value=\"$90.00 (50%)\"/>"
        "<place value=\"$54.00 (30%)\"/><place value=\"$36.00 (20%)\"/></prize></prizes></togetlevelsinfo>"));
    ASSERT_NE(running->InfoForm(), nullptr);
    EXPECT_EQ(running->InfoForm()->size(), QSize(440, 510));
    keep(running->InfoForm(), "tournament-info");
}

} // namespace
