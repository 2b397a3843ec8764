// The statistics, recorded-hands and hand-history windows over their modules: what the
// labels show, the statistics menu (reached by its button, since right clicks never
// reach a window) and what it holds, the previous-hands rows, and the hand-history request's choices.
#include "core/AppOptions.h"
#include "core/TSessionModule.h"
#include "tables/RecordedHands.h"
#include "tables/SessionStatistics.h"
#include "tables/TProcessModule.h"
#include "tables/forms/TProcessStatisticsForm.h"
#include "tables/forms/TRecordedHandsForm.h"
#include "tables/forms/TRequestHandHistoryForm.h"

#include "RecordingPresenter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a temporary data directory, a session module in the global SessionModule, and the
// process, statistics and recorded-hands modules, followed by the three forms. The hands module's
// requests write a line into sent instead of sending anything, and its Logged hook always answers
// true. TearDown frees the forms before the modules and clears the global before the session goes.
class StatisticsAndHandsWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        process = std::make_unique<TProcessModule>();
        stats = std::make_unique<cr::SessionStatistics>();
        hands = std::make_unique<cr::RecordedHands>();
        cr::RecordedHands::Requests r;
        // Logs "content <hand>", so a Play can be checked by text.
        r.GetRecordedHandHistory = [this](int HandID) {
            sent << QStringLiteral("content %1").arg(HandID);
            return true;
        };
        // Logs "history <last> <hand> <direction>"; for example, the last five hands oldest first
        // log "history 5 0 0".
        r.RequestHandHistory = [this](int Last, int HandID, int Direction) {
            sent << QStringLiteral("history %1 %2 %3").arg(Last).arg(HandID).arg(Direction);
            return true;
        };
        hands->SetRequests(r);
        hands->Hooks().Logged = [] { return true; };
        statsForm = std::make_unique<TProcessStatisticsForm>();
        handsForm = std::make_unique<TRecordedHandsForm>();
        historyForm = std::make_unique<TRequestHandHistoryForm>();
    }
    void TearDown() override
    {
        historyForm.reset();
        handsForm.reset();
        statsForm.reset();
        hands.reset();
        stats.reset();
        process.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }
    // Parses the XML and hands the root element to the statistics module. An ASSERT failure here
    // ends only this helper, not the calling test.
    void Stats(const char *Text)
    {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(Text));
        stats->GameStats(doc.document_element());
    }
    // Menu texts in order, with each separator as "-".
    QStringList MenuTexts() const
    {
        QStringList texts;
        for (QAction *a : statsForm->StatisticsPopupMenu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    QTemporaryDir dir;
    RecordingPresenter presenter;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TProcessModule> process;
    std::unique_ptr<cr::SessionStatistics> stats;
    std::unique_ptr<cr::RecordedHands> hands;
    std::unique_ptr<TProcessStatisticsForm> statsForm;
    std::unique_ptr<TRecordedHandsForm> handsForm;
    std::unique_ptr<TRequestHandHistoryForm> historyForm;
    QStringList sent;
};

TEST_F(StatisticsAndHandsWindows, StatisticsWindowShowsTheCountsAndItsMenuOpensFromTheMenuButton)
{
    // Before any game, the game list is a single disabled "Statistics is empty" item at index 2.
    statsForm->BuildMenu();
    EXPECT_EQ(MenuTexts(),
              (QStringList{QStringLiteral("Always on top"), QStringLiteral("-"),
                           QStringLiteral("Statistics is empty"), QStringLiteral("-"),
                           QStringLiteral("Copy statistics to clipboard"), QStringLiteral("Reset statistics"),
                           QStringLiteral("-"), QStringLiteral("Preserve statistics next session"),
                           QStringLiteral("Statistics logging")}));
    EXPECT_FALSE(statsForm->StatisticsPopupMenu->actions().at(2)->isEnabled());

    // Two games start (types 1 and 2), then type 1 gets a call, a won finish with one showdown and
    // flop seen, and a show. That gives one game, 100 % won and 100 % on the third action label.
    Stats("<gamestats name=\"gamestarted\" pokertype=\"1\" gamename=\"Hold'em\" flopname=\"Flops seen\" "
          "winflopname=\"Win % if flop seen\"><stage name=\"Pre-flop\"/></gamestats>");
    Stats("<gamestats name=\"gamestarted\" pokertype=\"2\" gamename=\"Omaha\" flopname=\"Flops seen\" "
          "winflopname=\"Win % if flop seen\"/>");
    Stats("<gamestats name=\"gameaction\" pokertype=\"1\" action=\"call\"/>");
    Stats("<gamestats name=\"gamefinished\" pokertype=\"1\" result=\"won\" showdowncount=\"1\" "
          "winshowdowncount=\"1\" "
          "flopparticipate=\"1\" foldon=\"no fold\"/>");
    Stats("<gamestats name=\"show\" pokertype=\"1\"/>");
    ASSERT_TRUE(statsForm->isVisible());
    // The window opens at the screen origin.
    EXPECT_EQ(statsForm->pos(), QPoint(0, 0));
    EXPECT_EQ(statsForm->SessionGamesLabel->text(), QStringLiteral("1"));
    EXPECT_EQ(statsForm->GamesWonLabel->text(), QStringLiteral("100 %"));
    EXPECT_EQ(statsForm->ActionLabels[2]->text(), QStringLiteral("100 %"));
    EXPECT_EQ(statsForm->windowTitle(), QStringLiteral("CorvalenPoker - Statistics - Hold'em"));

    // The menu button opens the menu with one item per game, the shown one checked.
    statsForm->MenuButton->click();
    EXPECT_TRUE(statsForm->StatisticsPopupMenu->isVisible());
    statsForm->StatisticsPopupMenu->hide();
    const QList<QAction *> actions = statsForm->StatisticsPopupMenu->actions();
    // The placeholder has given way to one item per started game, in the order they started.
    ASSERT_EQ(MenuTexts().mid(0, 5),
              (QStringList{QStringLiteral("Always on top"), QStringLiteral("-"), QStringLiteral("Hold'em"),
                           QStringLiteral("Omaha"), QStringLiteral("-")}));
    EXPECT_TRUE(actions.at(2)->isChecked());
    EXPECT_FALSE(actions.at(3)->isChecked());
    // Choosing a game goes through the timer, out of the menu's own handler.
    actions.at(3)->trigger();
    EXPECT_EQ(stats->StatisticsPokerType(), 1);
    statsForm->ChangeGameTimerTimer();
    EXPECT_EQ(stats->StatisticsPokerType(), 2);
    EXPECT_EQ(statsForm->windowTitle(), QStringLiteral("CorvalenPoker - Statistics - Omaha"));

    // The settings items toggle their settings and show their marks.
    statsForm->StatisticsLoggingItem->trigger();
    EXPECT_TRUE(session->Settings().GetBoolean(QStringLiteral("ProcessStatisticsLogging")));
    EXPECT_TRUE(statsForm->StatisticsLoggingItem->isChecked());

    // Hold'em is selected again so the copied text holds its 100 % line; the copy is confirmed
    // through the presenter.
    stats->SelectStatisticsGame(1);
    statsForm->SaveToClipboardItem->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Hands won: 100 %")));
    EXPECT_EQ(presenter.shown.back().text, QStringLiteral("Your statistics was copied to the clipboard"));
}

TEST_F(StatisticsAndHandsWindows, RecordedHandsWindowListsNewestFirstAndPlaysTheChosenRow)
{
    // Adds hands 4701 to 4703. Rows list newest first, so row 0 is 4703 and row 2 is 4701, and the
    // fourth row's radio stays hidden.
    for (int id = 1; id <= 3; ++id)
        hands->AddPreviousHand(1203, QStringLiteral("Aurora"), QStringLiteral("Hold'em"), 4700 + id);
    hands->ShowRecordedHands();
    ASSERT_TRUE(handsForm->isVisible());
    EXPECT_EQ(handsForm->PreviousRows[0].First->text(), QStringLiteral("Hand #4703"));
    EXPECT_EQ(handsForm->PreviousRows[2].Second->text(), QStringLiteral("Hold'em Aurora"));
    EXPECT_FALSE(handsForm->PreviousRows[3].Radio->isVisible());
    EXPECT_FALSE(handsForm->PreviousHandsTabSheet->isEnabled()) << "disabled until the slots are in";
    pugi::xml_document doc;
    // A reply with result 0 enables the previous-hands tab.
    doc.load_string("<apgetrecordedhands result=\"0\"/>");
    hands->Run_GetRecordedHands(doc.first_child());
    EXPECT_TRUE(handsForm->PreviousHandsTabSheet->isEnabled());

    // Selecting 4702 checks the second row, and Play asks for that hand's content.
    handsForm->SelectPrevious(4702);
    EXPECT_TRUE(handsForm->PreviousRows[1].Radio->isChecked());
    handsForm->PH_PlayButton->click();
    EXPECT_EQ(sent.last(), QStringLiteral("content 4702"));
}

TEST_F(StatisticsAndHandsWindows, HandHistoryWindowSendsTheChosenHandsInTheChosenOrder)
{
    hands->AddPreviousHand(1203, QStringLiteral("Aurora"), QStringLiteral("Hold'em"), 4711);
    hands->AddPreviousHand(1203, QStringLiteral("Aurora"), QStringLiteral("Hold'em"), 4712);
    // Opened with 0, the window picks the newest hand, 4712, and a last-hands count of 5 with the
    // hand box disabled; Ok sends last 5, hand 0, direction 0.
    hands->ShowHandHistory(0);
    ASSERT_TRUE(historyForm->isVisible());
    EXPECT_EQ(historyForm->HandNumberComboBox->currentText(), QStringLiteral("4712")) << "the newest hand";
    EXPECT_EQ(historyForm->LastHandsSpinEdit->value(), 5);
    EXPECT_FALSE(historyForm->HandNumberComboBox->isEnabled());
    historyForm->OkButton->click();
    EXPECT_EQ(sent.last(), QStringLiteral("history 5 0 0"));

    // Opened with 4711, that hand is chosen. Picking the hand-number option enables the box and
    // sets last to 0, and newest first sends direction 1.
    hands->ShowHandHistory(4711);
    EXPECT_EQ(historyForm->HandNumberComboBox->currentText(), QStringLiteral("4711"));
    historyForm->HandNumberRadioButton->setChecked(true);
    EXPECT_TRUE(historyForm->HandNumberComboBox->isEnabled());
    historyForm->NewestFirstRadioButton->setChecked(true);
    historyForm->OkButton->click();
    EXPECT_EQ(sent.last(), QStringLiteral("history 0 4711 1"));
    historyForm->HandHistoryFailed(); // the reply gives the controls back
    // Text that is not a number is sent as hand 0.
    historyForm->HandNumberComboBox->setEditText(QStringLiteral("abc"));
    historyForm->OkButton->click();
    EXPECT_EQ(sent.last(), QStringLiteral("history 0 0 1")) << "not a number: hand 0";
}

} // namespace
