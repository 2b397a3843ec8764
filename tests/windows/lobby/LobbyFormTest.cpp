// The lobby window over a lobby module fed with recorded replies: subcategory buttons
// by name, list keys and scrolling, the waiting-list rule, sorting from the header,
// the details panel and the menu states.
#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "core/TSettingsStore.h"
#include "lobby/TLobbyModule.h"
#include "lobby/forms/ProcessInfoPanel.h"
#include "lobby/forms/ProcessListView.h"
#include "lobby/forms/TLobbyForm.h"

#include "RecordingPresenter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <vector>

namespace {

// Sends a press and then a release of Key to Target with no modifiers. sendEvent delivers them
// synchronously, so the widget has handled both before this returns, and no window needs to be
// shown or focused.
void KeyClick(QWidget *Target, int Key)
{
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
    QApplication::sendEvent(Target, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier);
    QApplication::sendEvent(Target, &release);
}

// Delivers a left-button press and release at At, given in Target's own coordinates. The global
// position is mapped from it because QMouseEvent carries both. The release reports no buttons
// held, as a real release does.
void MouseClick(QWidget *Target, const QPoint &At)
{
    const QPointF global = Target->mapToGlobal(QPointF(At));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(At), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(At), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(Target, &release);
}

// Loads a recorded reply from the lobby folder under CR_TEST_DATA_DIR; a file that cannot be
// opened yields an empty string rather than an error.
QString ReadData(const char *Name)
{
    QFile file(QStringLiteral(CR_TEST_DATA_DIR "/lobby/") + QLatin1String(Name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A Hold'em list of Count tables named T00, T01...; Seated(i) players at table i of
// Seats(i) seats.
QString HoldemList(int Count, const std::function<int(int)> &Seated = {},
                   const std::function<int(int)> &Seats = {})
{
    // The header declares four columns; the processes element is then filled one table at a time
    // and closed on return.
    QString xml =
        QStringLiteral(R"(<object name="lobby"><apgetprocesses result="0" subcategoryid="1"><columns>
        <column id="1" order="1"/><column id="102" order="2"/><column id="203" order="3"/><column id="2" order="4"/>
        </columns><processes>)");
    for (int i = 0; i < Count; ++i) {
        // Without callbacks, table i seats i % 10 players of 10, so the default list never has a
        // full table: table 9 has 9 of 10, and table 10 starts again at 0.
        const int seated = Seated ? Seated(i) : i % 10;
        const int seats = Seats ? Seats(i) : 10;
        // Placeholders in order: process id 500 + i, the two-digit name, the seated count into
        // stat 2, the seat count into stat 108, and stakes of $(i+1)/$(2(i+1)). For i = 3 that is
        // id 503, name T03 and stakes $4/$8.
        xml += QStringLiteral(R"(<process id="%1" name="T%2" groupid="1" currencyid="1">
            <stat id="2" value="%3"/><stat id="108" value="%4"/><stat id="102" value="$%5/$%6"/>
            <stat id="203" value="Fixed"/></process>)")
                   .arg(500 + i)
                   .arg(i, 2, 10, QLatin1Char('0'))
                   .arg(seated)
                   .arg(seats)
                   .arg(i + 1)
                   .arg(2 * (i + 1));
    }
    return xml + QStringLiteral("</processes></apgetprocesses></object>");
}

// Builds a session module, a lobby module whose server requests are recorded into sent instead of
// going out, and a lobby form, then opens the lobby. Tests feed server replies through Reply and
// read the form's widgets and content.
class LobbyFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The data folder gets a trailing slash, and the settings file lives in the same temporary
        // folder, so the tests never write real settings.
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        // The session and its global pointer come before the lobby and form; TearDown takes them
        // down in reverse.
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        lobby = std::make_unique<TLobbyModule>();
        // The request hooks are installed before the form and ShowLobby exist, so any request made
        // while opening is already recorded.
        lobby->SetRequests(Recording());
        form = std::make_unique<TLobbyForm>();
        LobbyForm = form.get();
        lobby->ShowLobby();
    }

    // Resets the form, the lobby and the session, clearing the matching global pointers, then
    // restores the options set in SetUp.
    void TearDown() override
    {
        form.reset();
        LobbyForm = nullptr;
        lobby.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    // Each hook appends one line naming its request, with the subcategory or ID where it takes
    // one, and reports success. UpdateLobby ignores its second argument, and CustomSupport ignores
    // both of its texts.
    TLobbyModule::Requests Recording()
    {
        TLobbyModule::Requests r;
        // Captures this so every hook writes into the fixture's own sent vector; the hooks must
        // not outlive the fixture.
        auto record = [this](QString Text) {
            sent.push_back(std::move(Text));
            return true;
        };
        r.UpdateSummary = [record] { return record(QStringLiteral("apupdatesummary")); };
        r.UpdateLobby = [record](int Sub, int) { return record(QStringLiteral("refresh %1").arg(Sub)); };
        r.GetProcesses = [record](int Sub) { return record(QStringLiteral("apgetprocesses %1").arg(Sub)); };
        r.GetProcessInfo = [record](int ID) { return record(QStringLiteral("apgetprocessinfo %1").arg(ID)); };
        r.GetTournaments = [record](int Sub) {
            return record(QStringLiteral("togettournaments %1").arg(Sub));
        };
        r.GetTournamentInfo = [record](int ID) {
            return record(QStringLiteral("togettournamentinfo %1").arg(ID));
        };
        r.CustomSupport = [record](const QString &, const QString &) {
            return record(QStringLiteral("support"));
        };
        r.GetBalanceInfo = [record] { return record(QStringLiteral("aogetbalanceinfo")); };
        return r;
    }

    // Parses Xml and runs its root element as a lobby command, the way a server reply arrives. On
    // a parse failure the assertion prints the text and returns from this helper only.
    void Reply(const QString &Xml)
    {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(Xml.toUtf8().constData())) << Xml.toStdString();
        lobby->RunCommand(doc.document_element());
    }

    // Categories and statistics, then the Hold'em list with Count tables.
    void ShowHoldem(int Count)
    {
        // The sync reply supplies the categories and buttons, the click asks for the list, and the
        // next reply fills it. Clearing sent leaves each test only the requests its own steps
        // cause.
        Reply(ReadData("sync.xml"));
        SubCategoryButton(QStringLiteral("Hold'em"))->click();
        Reply(HoldemList(Count));
        sent.clear();
    }

    // When no caption matches, the test is marked failed and the first button is returned, so
    // callers go on without a null pointer.
    QPushButton *SubCategoryButton(const QString &Caption) const
    {
        for (QPushButton *button : form->SubCategoryButtons())
            if (button->text() == Caption)
                return button;
        ADD_FAILURE() << "no button " << Caption.toStdString();
        return form->SubCategoryButtons().front();
    }

    void Key(int Code) { KeyClick(form->ProcessList(), Code); }

    QTemporaryDir dir;
    RecordingPresenter presenter;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TLobbyModule> lobby;
    std::unique_ptr<TLobbyForm> form;
    std::vector<QString> sent;
};

TEST_F(LobbyFormTest, SubCategoryButtonsOpenTheSubcategoryTheirPositionNames)
{
    // The server lists the games in another order than the skin's positions, and adds
    // one the skin has no position name for.
    Reply(ReadData("sync.xml")
              .replace(QStringLiteral(R"(<subcategory id="1" name="Hold'em"/>
      <subcategory id="2" name="Omaha"/>)"),
                       QStringLiteral(R"(<subcategory id="2" name="OMAHA"/>
      <subcategory id="1" name="hold'em"/>)"))
              .replace(QStringLiteral(R"(<subcategory id="17" name="Mini-Tourneys"/>)"),
                       QStringLiteral(R"(<subcategory id="21" name="Razz"/>)")));
    const auto &buttons = form->SubCategoryButtons();
    ASSERT_EQ(buttons.size(), 8u);
    std::vector<int> tags;
    // Each button's "tag" property holds the subcategory ID it opens; the button at index 7
    // carries -7, which is TourneysID.
    for (QPushButton *b : buttons)
        tags.push_back(b->property("tag").toInt());
    // Position 5 ("Mini-Tourneys") keeps the unnamed subcategory at its position.
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3, 4, 5, 21, -8, -7}));
    // Buttons sit four to a row, 128 pixels apart, 26 high.
    EXPECT_EQ(buttons[5]->geometry(), QRect(128, 26, 128, 26));
    // The default list (Hold'em, whatever its place and spelling) is the one whose button is off.
    EXPECT_EQ(lobby->SubCategoryID(), 1);
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_TRUE(buttons[4]->isEnabled());

    // Clicking the tournament button disables it and re-enables Hold'em, so the shown list's
    // button is always the one that is off.
    buttons[7]->click();
    EXPECT_EQ(lobby->SubCategoryID(), TLobbyModule::TourneysID);
    EXPECT_FALSE(buttons[7]->isEnabled());
    EXPECT_TRUE(buttons[0]->isEnabled());
    // Tournament lists hide the players header and take the waiting list away.
    EXPECT_TRUE(form->ProcessInfoHeader()->isHidden());
    EXPECT_FALSE(form->WaitingListButton()->isEnabled());
}

TEST_F(LobbyFormTest, ListShowsRetrievingThenRowsWithDefaultWidths)
{
    Reply(ReadData("sync.xml"));
    SubCategoryButton(QStringLiteral("Hold'em"))->click();
    // Between the click and the reply, the list shows the retrieving state instead of rows.
    EXPECT_EQ(form->ProcessList()->Content().State, cr::ProcessListContent::Kind::Retrieving);
    Reply(HoldemList(3));
    const auto &content = form->ProcessList()->Content();
    ASSERT_EQ(content.State, cr::ProcessListContent::Kind::Rows);
    // These are the layout rule's widths for four columns over 512 pixels: they total 514, with
    // the last column 2 wider.
    EXPECT_EQ(form->ColumnWidths(), (std::vector<int>{128, 128, 128, 130}));
    ASSERT_EQ(form->ListHeader()->count(), 4);
    EXPECT_EQ(form->ListHeader()->sectionSize(3), 130);
    // Rows in the module's order, cells in column order.
    ASSERT_EQ(content.Rows.size(), 3u);
    EXPECT_EQ(content.Rows[0].size(), 4);
    EXPECT_EQ(content.Rows[0][0], lobby->Processes()->GetChild(0)->Name());
}

TEST_F(LobbyFormTest, KeysMoveTheSelectionAndKeepItInSight)
{
    // 20 tables against 16 rows per page make the list scroll, and each step starts where the
    // previous one left off.
    ShowHoldem(20);
    ASSERT_EQ(form->RowsPerPage(), 16);
    ASSERT_EQ(lobby->ProcessIndex(), 0);
    struct Step {
        const char *Name;
        int Key;
        int Row, Top;
    };
    // Traced from row 0: Down gives 1; End gives 19 with top 19 - 16 + 1 = 4; Up gives 18, still
    // on that page; Home gives 0 with top 0. PageDown moves 16 rows to row 16, just below the
    // page, so top becomes 1; PageUp goes back to 0.
    const std::vector<Step> steps{
        {"Down", Qt::Key_Down, 1, 0}, {"End", Qt::Key_End, 19, 4},           {"Up", Qt::Key_Up, 18, 4},
        {"Home", Qt::Key_Home, 0, 0}, {"PageDown", Qt::Key_PageDown, 16, 1}, {"PageUp", Qt::Key_PageUp, 0, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.Name);
        Key(s.Key);
        // The lobby's index, the form's top row, the list's selection and the lobby's process ID
        // must agree after every key.
        EXPECT_EQ(lobby->ProcessIndex(), s.Row);
        EXPECT_EQ(form->TopRow(), s.Top);
        EXPECT_EQ(form->ProcessList()->Content().Selected, s.Row);
        EXPECT_EQ(lobby->ProcessID(), lobby->Processes()->GetChild(s.Row)->ID());
    }
    // The scroll bar follows the list.
    EXPECT_FALSE(form->ProcessList()->ScrollBar()->isHidden());
}

TEST_F(LobbyFormTest, MouseSelectsAndScrollBarMovesTheList)
{
    ShowHoldem(20);
    // y = 3 * 15 + 4 = 49 falls inside row 3 when rows are 15 pixels high.
    MouseClick(form->ProcessList(), QPoint(40, 3 * 15 + 4));
    EXPECT_EQ(lobby->ProcessIndex(), 3);
    // Moving the scroll bar makes row 4 the top one, so y = 4 now hits row 4 instead of row 0.
    form->ProcessList()->ScrollBar()->setValue(4);
    EXPECT_EQ(form->TopRow(), 4);
    MouseClick(form->ProcessList(), QPoint(40, 4));
    EXPECT_EQ(lobby->ProcessIndex(), 4);
    // A press below the last row selects the last row.
    form->ProcessList()->ScrollBar()->setValue(0);
    // The list is replaced by a 3-table one, whose rows end far above y = 200.
    ShowHoldem(3);
    MouseClick(form->ProcessList(), QPoint(40, 200));
    EXPECT_EQ(lobby->ProcessIndex(), 2);
}

TEST_F(LobbyFormTest, F5AsksTheServerForTheListAgain)
{
    ShowHoldem(5);
    // Any recorded request for subcategory 1 counts, such as "refresh 1" or "apgetprocesses 1"; if
    // none matches, the first sent line is printed.
    Key(Qt::Key_F5);
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(std::find_if(sent.begin(), sent.end(), [](const QString &s) { return s.endsWith(" 1"); }) !=
                sent.end())
        << sent.front().toStdString();
}

TEST_F(LobbyFormTest, WaitingListOnlyForAFullTable)
{
    struct Case {
        const char *Name;
        int Seated, Seats;
        bool Enabled;
    };
    // Only seated equal to seats enables the button: 6 of 6 does and 5 of 6 does not. 0 of 0 does
    // not either, so a table without seats never counts as full.
    const std::vector<Case> cases{
        {"FullTable", 6, 6, true}, {"OneSeatFree", 5, 6, false}, {"EmptyWithoutSeats", 0, 0, false}};
    Reply(ReadData("sync.xml"));
    SubCategoryButton(QStringLiteral("Hold'em"))->click();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case replaces the whole list with one table. The lambdas capture c by reference and
        // are called only while Reply runs.
        Reply(HoldemList(
            1, [&](int) { return c.Seated; }, [&](int) { return c.Seats; }));
        EXPECT_EQ(form->WaitingListButton()->isEnabled(), c.Enabled);
    }
}

TEST_F(LobbyFormTest, HeaderClickSortsByThatColumn)
{
    ShowHoldem(12);
    // Collects the first cell, the table name, of every shown row in display order.
    const auto names = [this] {
        QStringList out;
        for (const QStringList &row : form->ProcessList()->Content().Rows)
            out << row[0];
        return out;
    };
    // The first click on section 0 sorts ascending by column id 1, the column with order 1, and
    // moves the header's indicator there. T00 leads because the names are zero-padded.
    form->HeaderSectionClick(0);
    EXPECT_EQ(lobby->SortColumn(), 1);
    EXPECT_TRUE(lobby->SortAscending());
    EXPECT_EQ(names().front(), QStringLiteral("T00"));
    EXPECT_EQ(form->ListHeader()->sortIndicatorSection(), 0);
    EXPECT_EQ(form->ListHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same section reverses the order, so T11, the last of 12 tables, comes
    // first.
    form->HeaderSectionClick(0);
    EXPECT_EQ(names().front(), QStringLiteral("T11"));
    EXPECT_EQ(form->ListHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Widths stay as the user left them while the same list is shown.
    form->ListHeader()->resizeSection(0, 200);
    EXPECT_EQ(form->ColumnWidths(), (std::vector<int>{200, 128, 128, 58}));
    // Sorting by another column must not bring the default widths back.
    form->HeaderSectionClick(1);
    EXPECT_EQ(form->ColumnWidths(), (std::vector<int>{200, 128, 128, 58}));
}

TEST_F(LobbyFormTest, DetailsShowPlayersOfATableAndTheSatelliteLinkOfATournament)
{
    ShowHoldem(2);
    // ShowHoldem leaves the first table selected, and the info reply names its ID.
    const int table = lobby->ProcessID();
    EXPECT_FALSE(form->ProcessInfo()->Content().HasDetails);
    Reply(QStringLiteral(R"(<object name="lobby"><apgetprocessinfo result="0" processid="%1">
        <group name="Players:" value="2"><player name="ann" city="Paris" value="$150"/>
        <player name="bob" city="Oslo" value="$90"/></group></apgetprocessinfo></object>)")
              .arg(table));
    const auto &info = form->ProcessInfo()->Content();
    EXPECT_TRUE(info.TableLayout);
    ASSERT_TRUE(info.HasDetails);
    EXPECT_EQ(info.Title, lobby->SelectedProcess()->Name());
    // Three lines: the group line plus one per player, so index 1 is the first player.
    ASSERT_EQ(info.Lines.size(), 3u);
    EXPECT_EQ(info.Lines[1].City, QStringLiteral("Paris"));

    int opened = 0;
    QString caption;
    // The form owns this hook, which records what a click on the link passes on.
    lobby->Hooks().StartTournament.Set(form.get(), [&](int ID, const QString &Caption) {
        opened = ID;
        caption = Caption;
    });
    SubCategoryButton(QStringLiteral("Tourneys"))->click();
    Reply(ReadData("tourneys.xml"));
    // After the tourneys reply a tournament is selected, and the info reply carries its ID.
    const int tournament = lobby->ProcessID();
    ASSERT_GT(tournament, 0);
    Reply(QStringLiteral(R"(<object name="lobby"><togettournamentinfo result="0" tournamentid="%1" kind="1">
        <line value="Hold'em No Limit"/><line value="Satellite to" mastertournamentid="602"/>
        </togettournamentinfo></object>)")
              .arg(tournament));
    // The line with mastertournamentid becomes a clickable label, and tournament details drop the
    // table layout.
    QLabel *link = form->ProcessInfo()->MasterTournamentIDLabel();
    EXPECT_FALSE(form->ProcessInfo()->Content().TableLayout);
    EXPECT_EQ(link->text(), QStringLiteral("tournament #602"));
    EXPECT_FALSE(link->isHidden());
    // A click inside the label starts tournament 602, with a capitalized caption.
    MouseClick(link, QPoint(2, 2));
    EXPECT_EQ(opened, 602);
    EXPECT_EQ(caption, QStringLiteral("Tournament #602"));
}

TEST_F(LobbyFormTest, SummaryCountersAndServerTime)
{
    ShowHoldem(2);
    // The counters are shown followed by two spaces and a word; the time text is shown as sent.
    Reply(QStringLiteral(R"(<object name="lobby"><apupdatesummary result="0" players="37" processes="9"
        servertime="Server time: 21:45 UTC" serverlongdatetime="Wednesday"/></object>)"));
    EXPECT_EQ(form->TotalPlayersLabel()->text(), QStringLiteral("37  Active Players"));
    EXPECT_EQ(form->TotalTablesLabel()->text(), QStringLiteral("9  Active Tables"));
    EXPECT_EQ(form->ServerTimeLabel()->text(), QStringLiteral("Server time: 21:45 UTC"));
}

TEST_F(LobbyFormTest, MenuStatesFollowTheSettings)
{
    TDataList &settings = session->Settings();
    // The diagnostics code stays "code3" while each case varies the logging flag and the logging
    // code.
    settings.SetString(QLatin1String(TSettingsStore::DiagnosticsCode), QStringLiteral("code3"));
    struct Case {
        const char *Name;
        const char *Logging;
        const char *Code;
        bool Visible;
    };
    // Only the first case, with logging on and a logging code equal to the diagnostics code, shows
    // the item.
    const std::vector<Case> cases{{"LoggingWithTheCode", "1", "code3", true},
                                  {"LoggingOff", "0", "code3", false},
                                  {"WrongCode", "1", "other", false},
                                  {"NoCode", "1", "", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        settings.SetString(QStringLiteral("Logging"), QLatin1String(c.Logging));
        settings.SetString(QLatin1String(TSettingsStore::LoggingCode), QLatin1String(c.Code));
        // Menu states are recomputed only when the popup timer's handler runs, so every change is
        // followed by a call to it.
        form->MenuPopupTimerTimer();
        EXPECT_EQ(form->MenuItem(QStringLiteral("SendLogFileItem"))->isVisible(), c.Visible);
    }

    settings.SetBoolean(QStringLiteral("HideFullTables"), true);
    settings.SetBoolean(QStringLiteral("EnableSounds"), false);
    // A nonzero user ID means a player is logged in, which disables the login item.
    lobby->Hooks().UserID = [] { return 7; };
    form->MenuPopupTimerTimer();
    EXPECT_TRUE(form->MenuItem(QStringLiteral("HideFullTablesItem"))->isChecked());
    EXPECT_FALSE(form->MenuItem(QStringLiteral("EnableSoundsItem"))->isChecked());
    EXPECT_FALSE(form->MenuItem(QStringLiteral("LoginItem"))->isEnabled());
    // A command toggles its setting and the menu follows at once.
    form->MenuItem(QStringLiteral("EnableSoundsItem"))->trigger();
    EXPECT_TRUE(form->MenuItem(QStringLiteral("EnableSoundsItem"))->isChecked());
}

TEST_F(LobbyFormTest, ClosingTheLobbyLeavesThroughTheSession)
{
    // A no-op QuitApplication keeps the session's ending from ending the test process.
    session->QuitApplication = [] {};
    form->show();
    // The window does not close itself; it passes the request to the session, which starts
    // terminating.
    EXPECT_FALSE(form->close());
    // Nobody is logged in, so the session ends the application without a question.
    EXPECT_EQ(session->State(), ssTerminating);
    EXPECT_TRUE(presenter.shown.empty());
    // Once the lobby stopped work, the window closes like any other.
    lobby->StopWork();
    EXPECT_TRUE(form->isHidden());
}

} // namespace

namespace {

// A menu item of the Account, Requests or Help menu and what its click reaches.
struct MenuCase {
    const char *Item;
    const char *Reaches; // a lobby link, a web page path, or a request
};

// Targets starting with a slash are compared with the path given to OpenUrl, and
// "aogetbalanceinfo" with a recorded request. All others are compared with the name a link or form
// hook records.
const MenuCase MenuCases[] = {
    {"CreateNewAccountItem", "NewUser"},
    {"ValidateEmailItem", "ShowValidateEmail"},
    {"ChangePlayerLogoItem", "ShowChangePlayerImage"},
    {"ChangePasswordItem", "ShowChangePassword"},
    {"ChangeMailingAddressItem", "OpenMailingAddress"},
    {"ChangeProfileItem", "ShowChangeProfile"},
    {"GetMorePlayChipsItem", "aogetbalanceinfo"},
    {"RecordedHandsItem", "ShowRecordedHands"},
    {"HandHistoryItem", "ShowHandHistory"},
    {"TransferFundsItem", "ShowTransferFunds"},
    {"ViewStatisticsItem", "ShowStatistics"},
    {"ExportHandHistoriesItem", "ExportHandHistories"},
    {"FindPlayerItem", "ShowFindPlayer"},
    {"FAQItem", "/support_commonquestions"},
    {"GameRulesItem", "/Rules"},
    {"TipOfTheDayItem", "/Tip"},
    {"WhatsNewItem", "/WhatsNew"},
    {"WhyChooseItem", "/WhyChoose"},
    {"DisplayNewsItem", "ShowWelcomeModal"},
    {"ContactSupportItem", "CustomerSupport"},
    {"AboutItem", "ShowAboutModal"},
};

} // namespace

// The Account, Requests and Help menus are shown, and each of their items runs the lobby
// command that exists for it: nothing is a dead item.
TEST_F(LobbyFormTest, AccountRequestsAndHelpItemsRunTheirCommands)
{
    // Each menu is found by object name, and its menu-bar action must be visible.
    for (const char *menu : {"AccountMenu", "RequestsMenu", "HelpMenu"}) {
        auto *found = form->findChild<QMenu *>(QLatin1String(menu));
        ASSERT_NE(found, nullptr) << menu;
        EXPECT_TRUE(found->menuAction()->isVisible()) << menu;
    }
    lobby->Hooks().UserID = [] { return 7; };
    QObject owner;
    std::vector<QString> reached;
    // Makes a callback that appends What to reached; reached is captured by reference and outlives
    // every hook set below.
    auto record = [&reached](const char *What) {
        return [&reached, What] { reached.push_back(QLatin1String(What)); };
    };
    TLobbyModule::Links &links = lobby->Hooks();
    links.NewUser.Set(&owner, record("NewUser"));
    links.ShowValidateEmail.Set(&owner, record("ShowValidateEmail"));
    links.ShowChangePlayerImage.Set(&owner, record("ShowChangePlayerImage"));
    links.ShowChangePassword.Set(&owner, record("ShowChangePassword"));
    links.OpenMailingAddress.Set(&owner, record("OpenMailingAddress"));
    links.ShowChangeProfile.Set(&owner, record("ShowChangeProfile"));
    links.ShowRecordedHands.Set(&owner, record("ShowRecordedHands"));
    links.ShowHandHistory.Set(&owner, record("ShowHandHistory"));
    links.ShowTransferFunds.Set(&owner, record("ShowTransferFunds"));
    links.ShowStatistics.Set(&owner, record("ShowStatistics"));
    links.ShowFindPlayer.Set(&owner, record("ShowFindPlayer"));
    links.ShowWelcomeModal.Set(&owner, record("ShowWelcomeModal"));
    links.ShowAboutModal.Set(&owner, record("ShowAboutModal"));
    // Web items are recorded by the URL's path only, so the host and query are not compared.
    links.OpenUrl = [&reached](const QUrl &Url) { reached.push_back(Url.path()); };
    // The support and export items open windows through the form's own callbacks, which are
    // replaced here by recorders.
    form->ShowCustomerSupport = record("CustomerSupport");
    form->ShowHandHistoryExport = record("ExportHandHistories");

    for (const MenuCase &c : MenuCases) {
        SCOPED_TRACE(c.Item);
        // Both records are cleared and the menu states refreshed for each item, so each check sees
        // only what its own trigger causes.
        reached.clear();
        sent.clear();
        form->MenuPopupTimerTimer();
        QAction *item = form->MenuItem(QLatin1String(c.Item));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isVisible());
        // "Create New Account..." is for a player who is not logged in.
        if (QLatin1String(c.Item) == QLatin1String("CreateNewAccountItem")) {
            EXPECT_FALSE(item->isEnabled());
            // Logging out and refreshing must enable the item; user 7 is restored after the
            // trigger.
            lobby->Hooks().UserID = [] { return 0; };
            form->MenuPopupTimerTimer();
        }
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        lobby->Hooks().UserID = [] { return 7; };
        // Hook calls and requests are merged, and exactly one entry must result, so an item that
        // reaches two targets or none fails.
        std::vector<QString> all = reached;
        all.insert(all.end(), sent.begin(), sent.end());
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all.front(), QLatin1String(c.Reaches));
    }
}

// The play-chips item is for a logged-in player, like the login item is for a logged-out one.
TEST_F(LobbyFormTest, PlayChipsItemFollowsTheLogin)
{
    // User ID 0 means logged out: play chips off and login on; user 7 swaps both.
    lobby->Hooks().UserID = [] { return 0; };
    form->MenuPopupTimerTimer();
    EXPECT_FALSE(form->MenuItem(QStringLiteral("GetMorePlayChipsItem"))->isEnabled());
    EXPECT_TRUE(form->MenuItem(QStringLiteral("LoginItem"))->isEnabled());
    lobby->Hooks().UserID = [] { return 7; };
    form->MenuPopupTimerTimer();
    EXPECT_TRUE(form->MenuItem(QStringLiteral("GetMorePlayChipsItem"))->isEnabled());
    EXPECT_FALSE(form->MenuItem(QStringLiteral("LoginItem"))->isEnabled());
}
