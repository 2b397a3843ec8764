// The server's tournament events, one row per case of the events table: what each
// action does for a tournament whose lobby is open and for one that is not.
#include "TournamentTestSupport.h"

using namespace tourntest;

namespace {

// One events-table case. lobbyOpen decides whether tournament 602's lobby is opened first, and
// attributes are pasted raw into the event element.
struct EventRow {
    const char *name;
    bool lobbyOpen;
    const char *attributes;
    // The calls to other modules and windows, in order.
    std::vector<const char *> calls;
    // The notice shown, or none.
    const char *notice;
};

// gtest prints a row by its name when it reports a failure, instead of its bytes.
void PrintTo(const EventRow &Row, std::ostream *Out)
{
    *Out << Row.name;
}

class TournamentEvents : public TournamentModuleTest, public ::testing::WithParamInterface<EventRow> {};

TEST_P(TournamentEvents, ActAsTheEventsTableSays)
{
    const EventRow &row = GetParam();
    // Opens 602's lobby with the current user as a player and rebuys allowed, so the break row can
    // show rebuys ending.
    if (row.lobbyOpen)
        OpenLobby(602, PlayerRow(Me), QStringLiteral("rebuyallowed=\"1\""));
    // Cleared so that calls and requests made while opening the lobby are not compared.
    calls.clear();
    sent.clear();
    // For example, the break row sends <totournamentevent action="break" tournamentid="602"
    // processid="602001" breakduration="300"/>.
    Reply(QStringLiteral("<totournamentevent %1/>").arg(QLatin1String(row.attributes)));
    QStringList expected;
    for (const char *call : row.calls)
        expected << QLatin1String(call);
    EXPECT_EQ(calls, expected);
    // Only boxes of the Notice kind are counted here.
    const auto notices = ShownOf(TMessagePresenter::Kind::Notice);
    if (row.notice) {
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].text, QLatin1String(row.notice));
    } else {
        EXPECT_TRUE(notices.empty());
    }
}

// A start opens the table even with the lobby closed. Uppercase START acts the same, falling back
// to the names "602 602003" and "Tournament #602" and a break of 0. With the lobby closed, a table
// change, break, finish or userlost does nothing. With it open, a table change shows picture 2 and
// moves the table, a break of 300 tells the table and updates options, and a break of 0 does
// nothing. Endbreak closes the picture, and finish, congratulations and userlost show msg as a
// notice. Unknown or missing actions do nothing.
INSTANTIATE_TEST_SUITE_P(
    Actions, TournamentEvents,
    ::testing::Values(
        EventRow{"StartOpensLobbyAndTable",
                 false,
                 R"(action="start" tournamentid="602" tournamentname="Nightly" processid="602001"
                    processname="Table 1" actiondispatcherid="0" breakduration="12")",
                 {"open table 602001 602 12 [Table 1] [Nightly] 0"},
                 nullptr},
        EventRow{"StartWithoutNamesUsesTheDefaults",
                 false,
                 R"(action="START" tournamentid="602" processid="602003")",
                 {"open table 602003 602 0 [602 602003] [Tournament #602] 0"},
                 nullptr},
        EventRow{"ChangeTableForAClosedLobbyDoesNothing",
                 false,
                 R"(action="changetable" tournamentid="602" oldprocessid="602001" processid="602002")",
                 {},
                 nullptr},
        EventRow{"ChangeTableMovesTheTable",
                 true,
                 R"(action="changetable" tournamentid="602" tournamentname="Nightly" oldprocessid="602001"
                    processid="602002" processname="Table 2" actiondispatcherid="4"
                    msg="You have been moved to Table 2.")",
                 {"picture 2",
                  "change table 602001 602002 602 4 [Nightly] [Table 2] [You have been moved to Table 2.]"},
                 nullptr},
        EventRow{"BreakOfZeroSecondsDoesNothing",
                 true,
                 R"(action="break" tournamentid="602" processid="602001" breakduration="0")",
                 {},
                 nullptr},
        EventRow{"BreakTellsTheTableAndEndsRebuys",
                 true,
                 R"(action="break" tournamentid="602" processid="602001" breakduration="300")",
                 {"break 602001 300", "update options"},
                 nullptr},
        EventRow{"BreakOfAClosedLobbyDoesNothing",
                 false,
                 R"(action="break" tournamentid="602" processid="602001" breakduration="300")",
                 {},
                 nullptr},
        EventRow{"EndBreakClosesThePicture",
                 true,
                 R"(action="endbreak" tournamentid="602")",
                 {"close picture"},
                 nullptr},
        EventRow{
            "FinishShowsItsNotice",
            true,
            R"(action="finishtournament" tournamentid="602" msg="Nightly is over. The winner is demo1.")",
            {},
            "Nightly is over. The winner is demo1."},
        EventRow{"FinishOfAClosedLobbyShowsNothing",
                 false,
                 R"(action="finishtournament" tournamentid="602" msg="Nightly is over.")",
                 {},
                 nullptr},
        EventRow{
            "CongratulationsShowItsNotice",
            true,
            R"(action="congratulations" tournamentid="602" msg="Congratulations! You finished in place 1.")",
            {},
            "Congratulations! You finished in place 1."},
        EventRow{"UserLostShowsItsNotice",
                 true,
                 R"(action="userlost" tournamentid="602" msg="You finished in place 5 of 6.")",
                 {},
                 "You finished in place 5 of 6."},
        EventRow{"UserLostOfAClosedLobbyShowsNothing",
                 false,
                 R"(action="userlost" tournamentid="602" msg="You finished in place 5 of 6.")",
                 {},
                 nullptr},
        EventRow{"UnknownActionIsIgnored", true, R"(action="somethingelse" tournamentid="602")", {}, nullptr},
        EventRow{"NoActionIsIgnored", true, R"(tournamentid="602")", {}, nullptr}),
    [](const auto &Info) { return std::string(Info.param.name); });

// The start event opens the lobby of a tournament not yet open and asks for its info, players and
// tables once each.
TEST_F(TournamentModuleTest, StartOpensTheLobbyOnce)
{
    Reply(
        QStringLiteral("<totournamentevent action=\"start\" tournamentid=\"602\" tournamentname=\"Nightly\" "
                       "processid=\"602001\"/>"));
    ASSERT_NE(module->FindTournament(602), nullptr);
    EXPECT_EQ(module->FindTournament(602)->FName, QStringLiteral("Nightly"));
    EXPECT_EQ(sent, QStringList({"togetinfo 602", "togetplayers 602", "togetprocesses 602"}));
}

TEST_F(TournamentModuleTest, BreakAndFinishEndTheRebuyPeriod)
{
    OpenLobby(602, PlayerRow(Me), QStringLiteral("rebuyallowed=\"1\""));
    ASSERT_TRUE(module->FindTournament(602)->FRebuyAllowed);
    // A break ends rebuys both in the module and on the lobby window's button.
    Reply(QStringLiteral("<totournamentevent action=\"break\" tournamentid=\"602\" processid=\"602001\" "
                         "breakduration=\"60\"/>"));
    EXPECT_FALSE(module->FindTournament(602)->FRebuyAllowed);
    EXPECT_FALSE(windows[602]->buttons.RebuyAllowed);
    // Rebuys are allowed again first, so the finish's own effect shows.
    Reply(Info(602, QStringLiteral("rebuyallowed=\"1\"")));
    Reply(
        QStringLiteral("<totournamentevent action=\"finishtournament\" tournamentid=\"602\" msg=\"over\"/>"));
    EXPECT_FALSE(module->FindTournament(602)->FRebuyAllowed);
}

TEST_F(TournamentModuleTest, AutoRegistrationClosesTheOldLobbyAndOpensTheNewAfterElevenSeconds)
{
    // Old lobby 701 is open, so autoregistration has a lobby to close.
    OpenLobby(701);
    sent.clear();
    Reply(QStringLiteral("<totournamentevent action=\"autoregistration\" tournamentid=\"602\" "
                         "tournamentname=\"Nightly\" oldtournamentid=\"701\" "
                         "msg=\"You won a seat in Nightly and are registered for it.\"/>"));
    // Stored until the 11000 ms timer runs; nothing is sent or shown yet.
    EXPECT_EQ(module->AutoRegID(), 602);
    EXPECT_EQ(module->AutoRegName(), QStringLiteral("Nightly"));
    EXPECT_EQ(module->AutoRegMessage(),
              QStringLiteral("You won a seat in Nightly and are registered for it."));
    // The old lobby is hidden at once but removed only when FinishProcessTimer's slot runs.
    EXPECT_EQ(windows[701]->hidden, 1);
    EXPECT_TRUE(module->FinishProcessTimer().isActive());
    EXPECT_TRUE(module->RegisterInfoTimer().isActive());
    EXPECT_EQ(module->RegisterInfoTimer().interval(), 11000);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(ShownOf(TMessagePresenter::Kind::InfoModal).empty());

    // Calling the slots directly stands for the two timers firing in order.
    module->FinishProcessTimerTimer();
    EXPECT_EQ(module->FindTournament(701), nullptr);
    module->RegisterInfoTimerTimer();
    EXPECT_FALSE(module->RegisterInfoTimer().isActive());
    const auto boxes = ShownOf(TMessagePresenter::Kind::InfoModal);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("You won a seat in Nightly and are registered for it."));
    ASSERT_NE(module->FindTournament(602), nullptr);
    EXPECT_EQ(module->FindTournament(602)->FName, QStringLiteral("Nightly"));
    // Only after the timer does the new lobby open, with the same three requests as a start event.
    EXPECT_EQ(sent, QStringList({"togetinfo 602", "togetplayers 602", "togetprocesses 602"}));
}

TEST_F(TournamentModuleTest, AutoRegistrationWithoutAnOpenOldLobbyOnlyWaits)
{
    // Old tournament 9 has no open lobby, so only the info timer starts.
    Reply(QStringLiteral(
        "<totournamentevent action=\"autoregistration\" tournamentid=\"602\" oldtournamentid=\"9\" "
        "msg=\"m\"/>"));
    EXPECT_FALSE(module->FinishProcessTimer().isActive());
    EXPECT_TRUE(module->RegisterInfoTimer().isActive());
    // Without tournamentname, the name defaults to "Tournament #602".
    EXPECT_EQ(module->AutoRegName(), QStringLiteral("Tournament #602"));
}

} // namespace
