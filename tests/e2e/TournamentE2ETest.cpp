// Tournaments end to end against a real cardroomd: a player opens a sit & go from the lobby's
// Sit & Go's list, registers from its tournament lobby, gets the table on "start", plays it to
// the end against robots, sees the finish notice and finds the buy-in (and the prize, if any)
// in the cashier's history; and in a two-table tournament the player is moved when a table
// breaks: the old table goes, the new one opens in the same window with the table-move
// picture; and a Mini-Tourney registered by taking a seat at its table plays on that table and
// opens the next round. Throughout, the money of the currency played adds up to what it was
// before.
#include "TournamentE2EFixture.h"

#include "UserInput.h"

#include "cashier/Money.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using cr::test::ModalAnswerer;
using cr::test::Patience;
using cr::test::UserClick;
using cr::test::WaitFor;

constexpr int SitAndGo6Max = 501; // $10 + $1, six seats, robots fill it
constexpr int RealMoney = 2;
constexpr int MoveTest = 9101;
constexpr int MiniTourneys = 17;
constexpr int HeadsUpDuel = 404; // a Mini-Tourney: two seats, $20 + $1

class TournamentE2E : public cr::test::TournamentE2EFixture {
protected:
    // The player's journal rows of one kind for a tournament, newest first.
    std::vector<cr::JournalEntry> Journal(const std::string &Kind, int TournamentID)
    {
        std::vector<cr::JournalEntry> out;
        for (const cr::JournalEntry &e :
             cr::Ledger(server->Services().Db).LastEntries(UserModule->UserID(), RealMoney, 500))
            if (e.Kind == Kind && e.Reference == "Tournament #" + std::to_string(TournamentID))
                out.push_back(e);
        return out;
    }

    // A screenshot of the screen where Window is, for the documentation (under a real display
    // only): the window with whatever shows above it.
    void Screenshot(const QString &Name, QWidget *Window)
    {
        const QString folder = qEnvironmentVariable("CR_SCREENSHOT_DIR");
        if (folder.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            return;
        QDir().mkpath(folder);
        // No window manager keeps the picture message window on top on a bare test display,
        // so it is raised by hand; the browser engine paints a moment after the page changed.
        if (PictureMessageForm && PictureMessageForm->isVisible())
            PictureMessageForm->raise();
        WaitFor([] { return false; }, 1500);
        const QRect at = Window->frameGeometry();
        QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
            .save(QDir(folder).filePath(Name + ".png"));
    }

    // Plays on until the finish notice has been answered: the player at every turn all in
    // (busting early, or winning), the blinds raised every so often, the money checked after
    // every step; Step runs once a round.
    void PlayToTheEnd(int TournamentID, const ModalAnswerer &Answers, std::int64_t Money,
                      const std::function<void()> &Step = {})
    {
        QElapsedTimer played;
        played.start();
        qint64 raised = 0;
        while (!Answers.Saw(QStringLiteral(" is over. The winner is "))) {
            ASSERT_LT(played.elapsed(), 240000)
                << "the tournament did not end; notices: " << Answers.Texts().toStdString() << "; "
                << ClientLog();
            ASSERT_EQ(ConservedMoney(RealMoney), Money) << "money appeared or vanished";
            if (TGameProcess *table = TournamentTable(TournamentID))
                if (auto *window = dynamic_cast<TProcessForm *>(table->FForm.get());
                    window && table->FState == psRunning)
                    Act(window, true);
            if (Step)
                Step();
            if (played.elapsed() - raised > 1500) {
                raised = played.elapsed();
                RaiseBlinds(TournamentID);
            }
            WaitFor([] { return false; }, 30);
        }
    }

    // The prize, or nothing, is in the server's journal and in the cashier's history window
    // with the buy-in.
    void ExpectPrizeInJournalAndHistory(int TournamentID, std::int64_t Prize)
    {
        const std::vector<cr::JournalEntry> prizes = Journal("Tournament prize", TournamentID);
        ASSERT_EQ(prizes.size(), Prize > 0 ? 1u : 0u);
        if (Prize > 0) {
            EXPECT_EQ(prizes.front().DeltaAvailable, Prize);
        }
        CashierModule->ShowHistory();
        ASSERT_TRUE(WaitFor(
            [&] {
                return TransactionHistoryForm->isVisible() &&
                       !HistoryRows(QStringLiteral("Tournament buy-in")).isEmpty();
            },
            Patience))
            << "the history does not list the buy-in";
        const QList<QTreeWidgetItem *> rows = HistoryRows(QStringLiteral("Tournament prize"));
        ASSERT_EQ(rows.size(), Prize > 0 ? 1 : 0);
        if (Prize > 0) {
            EXPECT_TRUE(rows.front()->text(3).contains(QString::fromStdString(cr::Money::Format(Prize))))
                << rows.front()->text(3).toStdString();
        }
    }

    // The history window lists the player's real-money journal; the rows of a kind.
    QList<QTreeWidgetItem *> HistoryRows(const QString &Kind)
    {
        QList<QTreeWidgetItem *> rows;
        QTreeWidget *list = TransactionHistoryForm->AccountList;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(1) == Kind)
                rows << list->topLevelItem(i);
        return rows;
    }
};

TEST_F(TournamentE2E, SitAndGoFromTheLobbyPlayedToTheEndWithTheMoneyAccountedFor)
{
    ModalAnswerer answers;
    LogIn();
    const std::int64_t before = ConservedMoney(RealMoney);

    // The tournament lobby opens from the Sit & Go's list; the player registers with its button
    // (the confirmation, which names the buy-in with the fee, is answered yes).
    TTournamentLobbyForm *lobby = OpenFromSitAndGoList(SitAndGo6Max);
    ASSERT_NE(lobby, nullptr) << ClientLog();
    ASSERT_TRUE(WaitFor(
        [&] { return lobby->RegisterButton->isVisible() && lobby->RegisterButton->isEnabled(); }, Patience));
    ASSERT_TRUE(UserClick(lobby->RegisterButton));
    ASSERT_TRUE(
        WaitFor([&] { return answers.Saw(QStringLiteral("Are you sure you agree to register")); }, Patience))
        << answers.Texts().toStdString();
    EXPECT_TRUE(answers.Saw(QStringLiteral("Buy-In is $11.00"))) << answers.Texts().toStdString();

    // Robots take the other seats, the tournament starts and its table opens on "start".
    TGameProcess *table = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (table = TournamentTable(SitAndGo6Max)) != nullptr; }, Patience))
        << ClientLog();
    ASSERT_TRUE(TableRuns(table)) << ClientLog();
    const std::vector<cr::JournalEntry> buyIn = Journal("Tournament buy-in", SitAndGo6Max);
    ASSERT_EQ(buyIn.size(), 1u);
    EXPECT_EQ(buyIn.front().DeltaAvailable, -cr::Money::FromWhole(11));
    EXPECT_EQ(ConservedMoney(RealMoney), before);
    cr::Tournament *t = tournaments->Find(SitAndGo6Max);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->EntrantCount(), 6);

    // The player closes the tournament's lobby; the table's Lobby button brings it back.
    lobby->close();
    ASSERT_TRUE(WaitFor([] { return !TournamentModule->FindTournament(SitAndGo6Max); }, Patience));
    auto *window = dynamic_cast<TProcessForm *>(table->FForm.get());
    ASSERT_TRUE(Click(window, QStringLiteral("#lobbyButton")));
    ASSERT_TRUE(WaitFor(
        [] {
            TTournamentProcess *open = TournamentModule->FindTournament(SitAndGo6Max);
            return open && open->FLobbyForm && open->FLobbyForm->IsLobbyVisible();
        },
        Patience))
        << "the table's Lobby button did not bring the tournament lobby back";

    PlayToTheEnd(SitAndGo6Max, answers, before);
    if (HasFatalFailure())
        return;

    // The player's own notice came before the one that ends the tournament, each shown.
    const std::int64_t prize = t->Tables()->Play().Find(UserModule->UserID())->Prize;
    EXPECT_TRUE(answers.Saw(prize > 0 ? QStringLiteral("Congratulations!")
                                      : QStringLiteral("You finished in place ")))
        << answers.Texts().toStdString();
    for (const cr::test::ModalSeen &seen : answers.Seen())
        EXPECT_TRUE(seen.Visible && seen.Answered) << seen.Text.toStdString();
    EXPECT_EQ(t->CurrentState(), cr::Tournament::Completed);
    EXPECT_EQ(ConservedMoney(RealMoney), before);

    ExpectPrizeInJournalAndHistory(SitAndGo6Max, prize);
}

TEST_F(TournamentE2E, TwoTableTournamentMovesThePlayerWhenHisTableBreaks)
{
    // Three entrants at two seats a table: the player and a robot at one table, a robot alone
    // at the other (the seeded seating). The player goes all in with automatic rebuys, so his
    // table is the one whose robot busts; the table is broken and he moves to the other.
    cr::TournamentDefinition d;
    d.Listing.Id = MoveTest;
    d.Listing.Kind = 2;
    d.Listing.Name = "Table Move Test";
    d.Listing.Currency = RealMoney;
    d.Listing.BuyIn = cr::Money::FromWhole(1);
    d.Listing.Fee = cr::Money::Unit / 10;
    d.Listing.MaxEntrants = 3;
    d.TypeId = cr::TournamentDefinition::SitAndGo;
    d.Seats = 2;
    d.StartingChips = 1000;
    d.LevelSeconds = 600; // the test raises the blinds
    d.RebuyLevels = d.LevelCount;
    d.MaxRebuys = 500;
    d.RobotsFill = true;
    tournaments->Add(d);

    ModalAnswerer answers;
    LogIn();
    const std::int64_t before = ConservedMoney(RealMoney);
    TTournamentLobbyForm *lobby = OpenFromSitAndGoList(MoveTest);
    ASSERT_NE(lobby, nullptr) << ClientLog();
    ASSERT_TRUE(WaitFor([&] { return lobby->RegisterButton->isEnabled(); }, Patience));
    ASSERT_TRUE(UserClick(lobby->RegisterButton));
    TGameProcess *table = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (table = TournamentTable(MoveTest)) != nullptr; }, Patience))
        << ClientLog();
    cr::Tournament *t = tournaments->Find(MoveTest);
    ASSERT_TRUE(t && t->Tables());
    const std::int32_t me = UserModule->UserID();
    TournamentModule->SetAutoRebuy(MoveTest, 1);
    ASSERT_TRUE(WaitFor([&] { return t->AutoRebuy(me); }, Patience));
    const int firstTable = t->Tables()->Play().Find(me)->Table;
    int atMyTable = 0;
    for (const cr::TournamentEntrant &e : t->Tables()->Play().Entrants())
        atMyTable += e.Table == firstTable ? 1 : 0;
    ASSERT_EQ(atMyTable, 2) << "the seeded seating left the player alone; the test needs another seed";
    const int oldProcess = table->FProcessID;
    EXPECT_EQ(oldProcess, MoveTest * 1000 + firstTable);
    ASSERT_TRUE(TableRuns(table)) << ClientLog();
    auto *window = dynamic_cast<TProcessForm *>(table->FForm.get());

    // Play until the move: the same window now shows the new table, the old one is gone, the
    // table-move picture is up and the page says where the player went.
    bool moved = false;
    PlayToTheEnd(MoveTest, answers, before, [&] {
        if (moved || ProcessModule->FindProcess(oldProcess, 0))
            return;
        moved = true;
        TGameProcess *now = TournamentTable(MoveTest);
        ASSERT_NE(now, nullptr) << "the moved player's table closed";
        EXPECT_EQ(now, table) << "the move opened a second window";
        const int newTable = t->Tables()->Play().Find(me)->Table;
        EXPECT_NE(newTable, firstTable);
        EXPECT_EQ(now->FProcessID, MoveTest * 1000 + newTable);
        EXPECT_TRUE(PictureMessageForm->isVisible() && PictureMessageForm->TableMoveImage->isVisible())
            << "no table-move picture";
        // The page clears the old table and says where the player goes, then shows the new
        // table from its snapshot.
        EXPECT_TRUE(WaitFor(
            [&] {
                return PageState(window)
                    .value(QStringLiteral("notice"))
                    .toString()
                    .contains(QStringLiteral("You have been moved to Table"));
            },
            Patience))
            << QJsonDocument(PageState(window)).toJson().toStdString();
        EXPECT_TRUE(WaitFor(
            [&] {
                const QJsonObject page = PageState(window);
                return page.value(QStringLiteral("seated")).toBool() &&
                       page.value(QStringLiteral("seats")).toInt() == 2;
            },
            Patience))
            << "the new table's snapshot did not reach the page: "
            << QJsonDocument(PageState(window)).toJson().toStdString() << ClientLog();
        Screenshot(QStringLiteral("tournament-table-move"), window);
    });
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(moved) << "the tournament ended without a table move";
    EXPECT_TRUE(answers.Saw(QStringLiteral("Congratulations! You won Table Move Test")))
        << answers.Texts().toStdString();
    EXPECT_EQ(ConservedMoney(RealMoney), before);
    const std::int64_t prize = t->Tables()->Play().Find(me)->Prize;
    EXPECT_GT(prize, 0);
    ExpectPrizeInJournalAndHistory(MoveTest, prize);
}

TEST_F(TournamentE2E, MiniTourneyRegisteredByTakingASeatPlaysOnTheSameTable)
{
    ModalAnswerer answers;
    LogIn();
    const std::int64_t before = ConservedMoney(RealMoney);
    const std::int32_t me = UserModule->UserID();
    const std::int64_t myMoney = cr::Ledger(server->Services().Db).BalanceOf(me, RealMoney).Available;

    // The Mini-Tourney's row opens its table like a cash table's.
    LobbyModule->SelectSubCategory(MiniTourneys);
    ASSERT_TRUE(WaitFor(
        [] {
            return LobbyModule->SubCategoryID() == MiniTourneys && LobbyModule->Processes() &&
                   LobbyModule->Processes()->FindChild(HeadsUpDuel);
        },
        Patience));
    LobbyModule->GoToTable(HeadsUpDuel);
    TGameProcess *table = ProcessModule->FindProcess(HeadsUpDuel, 0);
    ASSERT_NE(table, nullptr);
    auto *window = dynamic_cast<TProcessForm *>(table->FForm.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitFor([&] { return table->FState == psRunning && window->isVisible(); }, 60000));
    ASSERT_TRUE(WaitFor([&] { return Click(window, QStringLiteral("[data-sit]")); }, Patience))
        << "no open seat at the Mini-Tourney";

    // Taking the seat offers the buy-in with the fee; accepted, the player is registered, a robot
    // takes the other seat and the tournament starts on this table: the same window, now a
    // tournament table, with the tournament's lobby opened by "start".
    ASSERT_TRUE(WaitFor(
        [&] {
            return Eval(window,
                        QStringLiteral("!document.getElementById('buyIn').classList.contains('hidden')"))
                .toBool();
        },
        Patience));
    ASSERT_TRUE(Click(window, QStringLiteral("#buyInOk")));
    ASSERT_TRUE(WaitFor([] { return TournamentModule->FindTournament(HeadsUpDuel) != nullptr; }, Patience))
        << "no \"start\" event: " << ClientLog();
    EXPECT_EQ(ProcessModule->FindProcess(HeadsUpDuel, 0), table) << "the start opened a second table";
    EXPECT_EQ(Journal("Tournament buy-in", HeadsUpDuel).size(), 1u);
    ASSERT_TRUE(TableRuns(table)) << ClientLog();

    // Played to the end, the money checked throughout (also once the table has opened the next
    // round on fresh rows).
    PlayToTheEnd(HeadsUpDuel, answers, before);
    if (HasFatalFailure())
        return;

    // The player paid buy-in and fee and got the prize, if any; the table opens the next round.
    const std::vector<cr::JournalEntry> prizes = Journal("Tournament prize", HeadsUpDuel);
    ASSERT_LE(prizes.size(), 1u);
    const std::int64_t prize = prizes.empty() ? 0 : prizes.front().DeltaAvailable;
    EXPECT_TRUE(answers.Saw(prize > 0 ? QStringLiteral("Congratulations! You won Heads-Up Duel")
                                      : QStringLiteral("You finished in place 2 of 2.")))
        << answers.Texts().toStdString();
    EXPECT_EQ(cr::Ledger(server->Services().Db).BalanceOf(me, RealMoney).Available,
              myMoney - cr::Money::FromWhole(21) + prize);
    ExpectPrizeInJournalAndHistory(HeadsUpDuel, prize);
    ASSERT_TRUE(WaitFor(
        [&] {
            cr::Tournament *next = tournaments->Find(HeadsUpDuel);
            return next && next->CurrentState() == cr::Tournament::Registering;
        },
        Patience))
        << "the next round did not open";
    EXPECT_TRUE(WaitFor(
        [&] {
            return Eval(window, QStringLiteral("document.querySelectorAll('[data-sit]').length")).toInt() ==
                   2;
        },
        Patience))
        << "the next round's open seats do not show";
    EXPECT_EQ(ConservedMoney(RealMoney), before) << "the finished round's money went off the record";
}

} // namespace
