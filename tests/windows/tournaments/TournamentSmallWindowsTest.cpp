// The leader board (its ranking and period texts), the leader points window (its date
// boxes and their rules) and the find player window. With CR_SCREENSHOT_DIR set the
// pictures are kept.
#include "core/AppOptions.h"
#include "core/TSessionModule.h"
#include "lobby/TLobbyModule.h"
#include "tournaments/forms/TFindPlayerForm.h"
#include "tournaments/forms/TTournLeaderPointsForm.h"
#include "tournaments/forms/TTournamentLeaderBoardForm.h"
#include "ui/forms/TThemeEngineModule.h"

#include "RecordingPresenter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <ostream>

namespace {

// Each test gets its own temporary folder for data and settings, so whatever the windows store
// never outlives the test. The session is built first and published through the global
// SessionModule before the theme, presenter and lobby are made.
class TournamentSmallWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The data folder is given with a trailing slash, and the settings file sits inside the
        // same temporary folder.
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        skin = std::make_unique<TThemeEngineModule>();
        presenter = std::make_unique<RecordingPresenter>();
        lobby = std::make_unique<TLobbyModule>();
    }

    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp. The global pointer is cleared before the
        // session is freed so it never points at a destroyed object, and the options are reset for
        // the next test.
        lobby.reset();
        presenter.reset();
        skin.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    // Feeds a canned server reply to the lobby as if it had arrived over the wire. A parse failure
    // prints the XML. Being an ASSERT inside a helper, it only leaves this helper, not the calling
    // test.
    void LeaderBoardReply(const char *Xml)
    {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(Xml)) << Xml;
        lobby->RunCommand(doc.document_element());
    }

    // Collects one column's text from every top-level row in display order. An empty tree gives an
    // empty list.
    static QStringList Column(const QTreeWidget *List, int Column)
    {
        QStringList rows;
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            rows << List->topLevelItem(i)->text(Column);
        return rows;
    }

    // Grabbing the window always has to give a picture. The PNG is written only when
    // CR_SCREENSHOT_DIR is set, named after Name inside that folder.
    static void Keep(QWidget *Window, const char *Name)
    {
        const QImage image = Window->grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QByteArray keep = qgetenv("CR_SCREENSHOT_DIR");
        if (!keep.isEmpty()) {
            EXPECT_TRUE(
                image.save(QDir(QString::fromLocal8Bit(keep)).filePath(QLatin1String(Name) + ".png")));
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TThemeEngineModule> skin;
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<TLobbyModule> lobby;
};

TEST_F(TournamentSmallWindowsTest, LeaderBoardRanksByPointsAndCutsFractions)
{
    // The board exists before the reply, and the reply alone is what shows it and fills it.
    TTournamentLeaderBoardForm board;
    LeaderBoardReply(R"(<object name="lobby"><togetleaderboard result="0" requesttype="thisweek"
        fromtime="2026-12-14" totime="2026-12-20"><row loginname="ann" points="7"/><row loginname="bob" points="5"/>
        <row loginname="cat" points="5"/><row loginname="dan" points="1234.9"/></togetleaderboard></object>)");
    ASSERT_TRUE(board.isVisible());
    EXPECT_EQ(board.size(), QSize(449, 368));
    EXPECT_EQ(board.windowTitle(), QStringLiteral("Tournament Leader Board - This Week"));
    EXPECT_EQ(board.PeriodLabel->text(), QStringLiteral("From 2026-12-14 to 2026-12-20"));
    // Column 1 holds the rank 1..n in list order, column 2 the login and column 3 the points.
    EXPECT_EQ(Column(board.DataListView, 1), QStringList({"1", "2", "3", "4"}));
    // The shell sort leaves the two players with 5 points in the order it reaches.
    EXPECT_EQ(Column(board.DataListView, 2), QStringList({"dan", "ann", "cat", "bob"}));
    // 1234.9 shows as 1234, not 1235: the fraction is dropped, not rounded.
    EXPECT_EQ(Column(board.DataListView, 3), QStringList({"1234", "7", "5", "5"}));
    Keep(&board, "tournament-leader-board");
}

TEST_F(TournamentSmallWindowsTest, ShellSortKeepsItsOwnOrderForEqualPoints)
{
    using Row = TTournamentLeaderBoardForm::TLeaderBoard;
    // Two pairs of equal points (7 and 5) so the test can pin where ties land.
    std::vector<Row> rows{{QStringLiteral("A"), TCurrency::FromInteger(7)},
                          {QStringLiteral("B"), TCurrency::FromInteger(5)},
                          {QStringLiteral("C"), TCurrency::FromInteger(5)},
                          {QStringLiteral("D"), TCurrency::FromInteger(7)}};
    // Sorts the vector in place, highest points first.
    TTournamentLeaderBoardForm::ShellSort(rows);
    QStringList names;
    for (const Row &row : rows)
        names << row.LoginName;
    // Gap 2 swaps B and D; gap 1 finds nothing to swap, so C stays before B.
    EXPECT_EQ(names, QStringList({"A", "D", "C", "B"}));
}

// One case for the caption test: the request type the server sends and the words the caption uses
// for it.
struct PeriodRow {
    const char *type;
    const char *name;
};

// Gives googletest a readable name for a failing case instead of the struct's raw bytes.
void PrintTo(const PeriodRow &Row, std::ostream *Out)
{
    *Out << Row.type;
}

class LeaderBoardPeriods : public ::testing::TestWithParam<PeriodRow> {};

TEST_P(LeaderBoardPeriods, AreNamedForTheCaption)
{
    // The alltime row expects its type text back unchanged.
    EXPECT_EQ(TTournamentLeaderBoardForm::PeriodName(QLatin1String(GetParam().type)),
              QLatin1String(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    Types, LeaderBoardPeriods,
    ::testing::Values(PeriodRow{"thisweek", "This Week"}, PeriodRow{"thismonth", "This Month"},
                      PeriodRow{"thisyear", "This Year"}, PeriodRow{"previousweek", "Previous Week"},
                      PeriodRow{"previousmonth", "Previous Month"},
                      PeriodRow{"previousyear", "Previous Year"}, PeriodRow{"alltime", "alltime"}),
    [](const auto &Info) { return std::string(Info.param.type); });

// The leader points window's date rules.
struct RangeRow {
    const char *name;
    // Months and days are 1-based here; Choose turns them into box positions.
    int fromYear, fromMonth, fromDay;
    int toYear, toMonth, toDay;
    const char *error; // empty: accepted
};

void PrintTo(const RangeRow &Row, std::ostream *Out)
{
    *Out << Row.name;
}

// Takes the shared fixture's temporary folder and modules, and adds the date row as its parameter.
class LeaderPointsRange : public TournamentSmallWindowsTest,
                          public ::testing::WithParamInterface<RangeRow> {};

// The year is picked by its text and the month and day by position, so month 3 is index 2 and day
// 9 is index 8. A year missing from the box makes findText return -1, which leaves no year chosen.
void Choose(QComboBox *Month, QComboBox *Day, QComboBox *Year, int Y, int M, int D)
{
    Year->setCurrentIndex(Year->findText(QString::number(Y)));
    Month->setCurrentIndex(M - 1);
    Day->setCurrentIndex(D - 1);
}

TEST_P(LeaderPointsRange, IsCheckedAsTheBoxesChange)
{
    const RangeRow &row = GetParam();
    TTournLeaderPointsForm form;
    // From is set before To, so the error text passes through in-between states. Only the text
    // after the last change is checked.
    Choose(form.FromMonthBox, form.FromDayBox, form.FromYearBox, row.fromYear, row.fromMonth, row.fromDay);
    Choose(form.ToMonthBox, form.ToDayBox, form.ToYearBox, row.toYear, row.toMonth, row.toDay);
    EXPECT_EQ(form.ErrorLabel->text(), QLatin1String(row.error));
    // OK is enabled exactly when the error text is empty.
    EXPECT_EQ(form.OkButton->isEnabled(), QLatin1String(row.error).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Dates, LeaderPointsRange,
    ::testing::Values(RangeRow{"SameDay", 2008, 3, 9, 2008, 3, 9, ""},
                      RangeRow{"OneWeek", 2008, 3, 1, 2008, 3, 9, ""},
                      RangeRow{"FromAfterToSameMonth", 2008, 3, 10, 2008, 3, 9, "Error: From is after To"},
                      RangeRow{"FromAfterToEarlierMonth", 2008, 4, 1, 2008, 3, 9, "Error: From is after To"},
                      RangeRow{"ToYearBeforeFromYear", 2009, 1, 1, 2008, 12, 31, "Error: From is after To"},
                      RangeRow{"AcrossYears", 2007, 12, 31, 2008, 1, 1, ""},
                      RangeRow{"February30From", 2008, 2, 30, 2008, 3, 9, "Invalid From Date"},
                      RangeRow{"February30To", 2008, 2, 1, 2008, 2, 30, "Invalid To Date"},
                      RangeRow{"LeapDay", 2008, 2, 29, 2008, 3, 1, ""},
                      RangeRow{"NoLeapDay", 2009, 2, 29, 2009, 3, 1, "Invalid From Date"}),
    [](const auto &Info) { return std::string(Info.param.name); });

TEST_F(TournamentSmallWindowsTest, LeaderPointsBoxesStartOnThisWeek)
{
    TTournLeaderPointsForm form;
    // PrepareBoxes takes today's date as an argument, so the result does not depend on the real
    // clock.
    form.PrepareBoxes(QDate(2026, 12, 17)); // a Thursday
    EXPECT_EQ(form.ToMonthBox->currentText(), QStringLiteral("December"));
    EXPECT_EQ(form.ToDayBox->currentText(), QStringLiteral("17"));
    EXPECT_EQ(form.ToYearBox->currentText(), QStringLiteral("2026"));
    // The entry before the last is the year before the date, 2025 for a 2026 date; the list starts
    // at 2000.
    EXPECT_EQ(form.ToYearBox->itemText(form.ToYearBox->count() - 2), QStringLiteral("2025"));
    EXPECT_EQ(form.ToYearBox->itemText(0), QStringLiteral("2000"));
    // The Sunday before this week.
    EXPECT_EQ(form.FromDayBox->currentText(), QStringLiteral("13"));
    EXPECT_EQ(form.FromMonthBox->currentText(), QStringLiteral("December"));
    EXPECT_EQ(form.FromYearBox->currentText(), QStringLiteral("2026"));
    EXPECT_TRUE(form.OkButton->isEnabled());
    // Pins the exact text the form uses at index 10, the eleventh month.
    EXPECT_EQ(form.FromMonthBox->itemText(10), QStringLiteral("Novermber"));

    // Early in a month the Sunday before lies in the month before: no day is chosen and
    // OK waits for one.
    form.PrepareBoxes(QDate(2026, 12, 2)); // a Wednesday
    // Wednesday 2 December less three days is Sunday 29 November, a day outside December, so no
    // day is chosen.
    EXPECT_EQ(form.FromDayBox->currentIndex(), -1);
    EXPECT_FALSE(form.OkButton->isEnabled());
    EXPECT_EQ(form.ErrorLabel->text(), QStringLiteral("Invalid From Date"));
    // Picking the first day clears the error and enables OK.
    form.FromDayBox->setCurrentIndex(0);
    EXPECT_TRUE(form.OkButton->isEnabled());
    // The years are not appended twice.
    EXPECT_EQ(form.ToYearBox->count(), 13);

    // At the turn of a year the week's ISO year leads the From row.
    form.PrepareBoxes(QDate(2027, 1, 1)); // a Friday of the ISO year 2026
    // The From year follows the week while the To year stays with the date itself.
    EXPECT_EQ(form.FromYearBox->currentText(), QStringLiteral("2026"));
    EXPECT_EQ(form.ToYearBox->currentText(), QStringLiteral("2027"));
}

TEST_F(TournamentSmallWindowsTest, LeaderPointsOkSendsTheRangeAndCloses)
{
    TTournLeaderPointsForm form;
    QStringList sent;
    // The sender and the clock are injected, so OK reaches this lambda instead of the server and
    // the time is fixed.
    form.SetPointsSender([&sent](const QString &From, const QString &To) { sent << From << To; });
    form.SetClock([] { return QDateTime(QDate(2026, 12, 17), QTime(21, 4, 5, 67)); });
    form.ShowLeaderPoints();
    Choose(form.FromMonthBox, form.FromDayBox, form.FromYearBox, 2008, 3, 1);
    Choose(form.ToMonthBox, form.ToDayBox, form.ToYearBox, 2008, 3, 9);
    Keep(&form, "tournament-leader-points");
    form.OkButton->click();
    // From goes out as a bare date. To carries the clock's time of day with milliseconds:
    // QTime(21, 4, 5, 67) becomes 21:04:05.067.
    EXPECT_EQ(sent, QStringList({"2008-03-01", "2008-03-09 21:04:05.067"}));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(TournamentSmallWindowsTest, FindPlayerAsksForANameThenSendsIt)
{
    TFindPlayerForm form;
    QStringList sent;
    form.SetFindSender([&sent](const QString &Name) { sent << Name; });
    form.ShowFindPlayer();
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.size(), QSize(274, 117));
    // An empty Player ID gives one modal notice and sends nothing.
    form.FindButton->click();
    ASSERT_EQ(presenter->shown.size(), 1u);
    EXPECT_EQ(presenter->shown[0].kind, TMessagePresenter::Kind::InfoModal);
    EXPECT_EQ(presenter->shown[0].text, QStringLiteral("Please fill in Player ID"));
    EXPECT_TRUE(sent.isEmpty());
    form.PlayerIDEdit->insert(QStringLiteral("demo2"));
    Keep(&form, "tournament-find-player");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key at once, so Return in the field sends the name the same way the
    // button does.
    QCoreApplication::sendEvent(form.PlayerIDEdit, &enter);
    EXPECT_EQ(sent, QStringList({"demo2"}));
    EXPECT_FALSE(form.isVisible());
    // Shown again, the field starts empty.
    form.ShowFindPlayer();
    // The earlier demo2 is gone when the window is shown again.
    EXPECT_TRUE(form.PlayerIDEdit->text().isEmpty());
}

} // namespace
