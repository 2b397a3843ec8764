// The lobby's numbered commands and the log upload.
#include "LobbyTestSupport.h"

#include "Base64.h"
#include "Zlib.h"
#include "core/TSettingsStore.h"

#include <QUrl>

using lobbytest::LobbyTest;

namespace {

// Every command that hands over to another module or window reaches its hook.
struct HandOverCase {
    // Name becomes the case's test-name suffix through the lambda at the end of the instantiation,
    // so each Name must be unique and contain only letters, digits or underscores.
    const char *Name;
    int Command;
    // A pointer to a member of TLobbyModule::Links lets one test body attach its counter to
    // whichever hook the case names.
    TEventSlot<> TLobbyModule::Links::*Slot;
};

class HandOverTest : public LobbyTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOverTest, CallsItsHookAndRefreshesTheMenu)
{
    // Both counters must end at exactly 1. One command fires its own hook once and raises
    // OnCommandExecuted once; a second call to either would mean a double hand-over or a double
    // menu refresh.
    int called = 0, menus = 0;
    (lobby->Hooks().*(GetParam().Slot)).Set(nullptr, [&] { ++called; });
    lobby->OnCommandExecuted.Set(nullptr, [&] { ++menus; });
    lobby->ExecuteCommand(GetParam().Command);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(menus, 1);
}

using L = TLobbyModule::Links;
// Command numbers are not contiguous (2–4, 10–21, 30, 33, 40). Each case pairs one number with the
// slot it must fire, so the run is named, for example,
// Lobby/HandOverTest.CallsItsHookAndRefreshesTheMenu/Login.
INSTANTIATE_TEST_SUITE_P(Lobby, HandOverTest,
                         ::testing::Values(HandOverCase{"Login", 2, &L::ShowLogin},
                                           HandOverCase{"NewUser", 3, &L::NewUser},
                                           HandOverCase{"Cashier", 4, &L::OpenCashier},
                                           HandOverCase{"AllIns", 10, &L::ShowAllIns},
                                           HandOverCase{"ResetAllIns", 11, &L::ResetAllIns},
                                           HandOverCase{"RecordedHands", 12, &L::ShowRecordedHands},
                                           HandOverCase{"HandHistory", 13, &L::ShowHandHistory},
                                           HandOverCase{"Statistics", 14, &L::ShowStatistics},
                                           HandOverCase{"TransferFunds", 15, &L::ShowTransferFunds},
                                           HandOverCase{"FindPlayer", 16, &L::ShowFindPlayer},
                                           HandOverCase{"Profile", 17, &L::ShowChangeProfile},
                                           HandOverCase{"PlayerImage", 18, &L::ShowChangePlayerImage},
                                           HandOverCase{"ValidateEmail", 19, &L::ShowValidateEmail},
                                           HandOverCase{"MailingAddress", 20, &L::OpenMailingAddress},
                                           HandOverCase{"Password", 21, &L::ShowChangePassword},
                                           HandOverCase{"Welcome", 30, &L::ShowWelcomeModal},
                                           HandOverCase{"About", 33, &L::ShowAboutModal},
                                           HandOverCase{"LeaderPoints", 40, &L::ShowTournLeaderPoints}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(LobbyTest, CommandsOutsideTheTableDoNothing)
{
    int menus = 0;
    lobby->OnCommandExecuted.Set(nullptr, [&] { ++menus; });
    // Zero and 47 are both treated as outside the command table. Neither may raise
    // OnCommandExecuted, so menus stays 0.
    lobby->ExecuteCommand(0);
    lobby->ExecuteCommand(47);
    EXPECT_EQ(menus, 0);
}

TEST_F(LobbyTest, ToggledOptionsAreSavedAndPassedToTables)
{
    int options = 0, tables = 0;
    lobby->OnOptionsChanged.Set(nullptr, [&] { ++options; });
    lobby->Hooks().UpdateOptions.Set(nullptr, [&] { ++tables; });
    // The check compares against the value read before the command, not a fixed true or false, so
    // it holds whatever default EnableSounds has.
    const bool before = session->Settings().GetBoolean(QStringLiteral("EnableSounds"));

    lobby->ExecuteCommand(25);
    EXPECT_NE(session->Settings().GetBoolean(QStringLiteral("EnableSounds")), before);
    EXPECT_EQ(options, 1);
    EXPECT_EQ(tables, 1);
    // Saved at once: a fresh settings tree reads the new value.
    TDataList stored;
    // Loading into a separate TDataList from the registry shows the toggle was written to storage
    // at once, not only to the in-memory session settings.
    TSettingsStore::LoadFromRegistry(stored);
    EXPECT_NE(stored.GetBoolean(QStringLiteral("EnableSounds")), before);

    // Command 7 twice leaves the welcome setting as it was.
    const bool welcome = session->Settings().GetBoolean(QStringLiteral("HideWelcomeMessage"));
    // The first command 7 must flip the flag and the second must flip it back. This proves the
    // command is a toggle, not a set to a fixed value.
    lobby->ExecuteCommand(7);
    EXPECT_NE(session->Settings().GetBoolean(QStringLiteral("HideWelcomeMessage")), welcome);
    lobby->ExecuteCommand(7);
    EXPECT_EQ(session->Settings().GetBoolean(QStringLiteral("HideWelcomeMessage")), welcome);
}

TEST_F(LobbyTest, FilterCommandsReloadTheShownList)
{
    ShowHoldem();
    SetSetting("HideFullTables", false);
    // With HideFullTables false beforehand, command 43 turns it on. It then asks for list 1 again,
    // still naming table 101 in the request.
    lobby->ExecuteCommand(43);
    EXPECT_TRUE(session->Settings().GetBoolean(QStringLiteral("HideFullTables")));
    EXPECT_EQ(sent, std::vector<QString>{"refresh 1 101"});

    // Table kinds: the selection is dropped and the list asked for again.
    sent.clear();
    // Command 9 leaves only no-limit tables chosen: limit off, no-limit on, play money off. The
    // dropped selection comes back as row 101 once the list is rebuilt, so the request text is
    // unchanged.
    lobby->ExecuteCommand(9);
    EXPECT_FALSE(session->Settings().GetBoolean(QStringLiteral("ShowLimitTables")));
    EXPECT_TRUE(session->Settings().GetBoolean(QStringLiteral("ShowNoLimitTables")));
    EXPECT_FALSE(session->Settings().GetBoolean(QStringLiteral("ShowPlayMoneyTables")));
    EXPECT_EQ(sent, std::vector<QString>{"refresh 1 101"}); // the rebuild selects the first row again
}

TEST_F(LobbyTest, WaitingListCommandDependsOnTheList)
{
    ShowHoldem();
    std::vector<int> requested;
    lobby->Hooks().RequestWaitingList.Set(nullptr, [&](int ID) { requested.push_back(ID); });
    // On a table list, command 5 passes the selected table 101 to RequestWaitingList and shows no
    // message.
    lobby->ExecuteCommand(5);
    EXPECT_EQ(requested, std::vector<int>{101});
    EXPECT_TRUE(presenter.shown.empty());

    lobby->SetTournamentFilter(true);
    lobby->SelectSubCategory(TLobbyModule::SitAndGoID);
    // On the sit & go list the same command must not reach the hook, so requested keeps its one
    // entry. A single warning is shown instead.
    lobby->ExecuteCommand(5);
    EXPECT_EQ(requested.size(), 1u);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].kind, TMessagePresenter::Kind::Warning);
    EXPECT_EQ(
        presenter.shown[0].text,
        QStringLiteral("The waiting list is currently unavailable, please select an open table to play."));
}

TEST_F(LobbyTest, LeaderBoardsPlayChipsAndWebPages)
{
    std::vector<QString> boards, pages;
    lobby->Hooks().ShowLeaderBoard.Set(nullptr, [&](const QString &Period) { boards.push_back(Period); });
    lobby->Hooks().OpenUrl = [&](const QUrl &Url) { pages.push_back(Url.toString()); };
    // Commands 34 to 39 map in order to the six periods listed below, one ShowLeaderBoard call
    // each.
    for (int n = 34; n <= 39; ++n)
        lobby->ExecuteCommand(n);
    EXPECT_EQ(boards, (std::vector<QString>{"thisweek", "thismonth", "thisyear", "previousweek",
                                            "previousmonth", "previousyear"}));

    lobby->ExecuteCommand(44);
    // Command 44 sends only the balance request and leaves MoreChipsRequested set.
    EXPECT_EQ(sent, std::vector<QString>{"aogetbalanceinfo"});
    EXPECT_TRUE(lobby->MoreChipsRequested());

    session->Settings().SetString(QLatin1String(TLobbyModule::WebSiteSetting),
                                  QStringLiteral("https://room.test/"));
    // With the site ending in a slash, commands 27 and 45 append their page names directly, giving
    // the two addresses expected below.
    lobby->ExecuteCommand(27);
    lobby->ExecuteCommand(45);
    // A site that is not a web address is never handed to the desktop.
    session->Settings().SetString(QLatin1String(TLobbyModule::WebSiteSetting), QStringLiteral("file:///bin"));
    // The file: site makes command 28 add nothing, so pages must hold exactly the two earlier
    // entries.
    lobby->ExecuteCommand(28);
    EXPECT_EQ(pages,
              (std::vector<QString>{"https://room.test/support_commonquestions", "https://room.test/forum"}));
}

struct LogCase {
    const char *Name;
    int Lines;
    // Reversed selects how the upload is checked. False means it must equal the written log; true
    // means the newest-first, truncated form.
    bool Reversed;
};

class LogUploadTest : public LobbyTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogUploadTest, SendsThePackedLog)
{
    QByteArray log;
    for (int i = 1; i <= GetParam().Lines; ++i)
        log += "line " + QByteArray::number(i) + "\r\n";
    QFile file(dir.filePath(QStringLiteral("DAZ.log")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(log);
    file.close();

    QString folder, name, flag, body;
    int size = -1;
    // The user ID 42 must reappear as the last part of the upload folder, DAZLogs\42.
    lobby->Hooks().UserID = [] { return 42; };
    lobby->Hooks().StartLogUpload.Set(nullptr,
                                      [&](const QString &, const QString &Folder, const QString &Name,
                                          int Size, const QString &Base64, const QString &Flag) {
                                          folder = Folder;
                                          name = Name;
                                          size = Size;
                                          body = Base64;
                                          flag = Flag;
                                      });
    lobby->ExecuteCommand(46);

    EXPECT_EQ(folder, QStringLiteral("DAZLogs\\42"));
    EXPECT_EQ(name, QStringLiteral("DAZ.pack"));
    EXPECT_EQ(flag, QStringLiteral("false"));
    // The upload body is Base64 of the packed bytes. Size must equal the decoded packed length,
    // not the length of the log text.
    const auto packed = cr::DecodeBase64(body.toStdString());
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(size, static_cast<int>(packed->size()));
    const QByteArray text = QByteArray::fromStdString(cr::UnpackString(*packed));
    // Up to 10000 lines the upload unpacks to the file byte for byte.
    if (!GetParam().Reversed) {
        EXPECT_EQ(text, log);
        return;
    }
    // Newest first, each line after a CR LF, at most 10001 lines.
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 10002);
    EXPECT_EQ(lines[1], "line " + QByteArray::number(GetParam().Lines) + "\r");
    EXPECT_EQ(lines.last(), "line " + QByteArray::number(GetParam().Lines - 10000));
}

INSTANTIATE_TEST_SUITE_P(Lobby, LogUploadTest,
                         ::testing::Values(LogCase{"TenThousandLinesUnchanged", 10000, false},
                                           LogCase{"OneMoreIsReversed", 10001, true},
                                           LogCase{"TwoMoreLosesTheOldest", 10002, true}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(LobbyTest, LogUploadWithoutLog)
{
    int uploads = 0;
    lobby->Hooks().StartLogUpload.Set(nullptr, [&](const QString &, const QString &, const QString &, int,
                                                   const QString &, const QString &) { ++uploads; });
    // SendLogFile is called directly. Without DAZ.log in the fixture's folder it neither uploads
    // nor shows a message.
    lobby->SendLogFile(); // no log file: nothing at all
    EXPECT_EQ(uploads, 0);
    EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(LobbyTest, LogUploadAsksForALogin)
{
    QFile file(dir.filePath(QStringLiteral("DAZ.log")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("one line\r\n");
    file.close();
    int uploads = 0;
    // A user ID of 0 counts as not logged in. The upload hook stays silent, and the login message
    // is the only one shown.
    lobby->Hooks().UserID = [] { return 0; };
    lobby->Hooks().StartLogUpload.Set(nullptr, [&](const QString &, const QString &, const QString &, int,
                                                   const QString &, const QString &) { ++uploads; });
    lobby->SendLogFile();
    EXPECT_EQ(uploads, 0);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, QStringLiteral("Please log in before sending the log file."));
}

} // namespace
