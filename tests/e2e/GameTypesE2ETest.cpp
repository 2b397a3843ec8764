// Every game the lobby lists, played at a demo table: the client's modules and the real
// table window open one table of the game from its lobby list, a logged-in player sits
// down and checks or calls to a showdown against the robots, and the chips of that hand
// add up. The cards shown at the showdown are the game's own: two hidden for Hold'em,
// four for Omaha, seven with up cards for Stud.
#include "TableE2ESupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

using cr::test::PlayerSends;
using cr::test::ReadAll;
using cr::test::WaitFor;

struct GameCase {
    const char *Name;     // row name and screenshot name
    int SubCategory;      // the lobby list the game's tables are in
    int TableID;          // a demo table of the game
    const char *WireName; // the game the table's snapshot names
    int Cards;            // cards a player holds at the showdown
    bool UpCards;         // some of them dealt face up
};

// Test names and failures show the row's name rather than the bytes of the row.
void PrintTo(const GameCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class GameTypesE2E : public cr::test::TableE2EFixture, public ::testing::WithParamInterface<GameCase> {
protected:
    // Robots act at once: the hand is played at the speed of the wire.
    void ConfigureServer(cr::ServerConfig &Config) override { Config.RobotDelayMs = 0; }

    // Logs in the first demo account; returns its user id, or 0.
    int LogInFirstAccount()
    {
        const cr::DemoAccount &account = server->DemoAccounts().front();
        UserModule->Login(QString::fromStdString(account.LoginName), QString::fromStdString(account.Password),
                          false);
        WaitFor([] { return UserModule->Logged(); }, 15000);
        return UserModule->UserID();
    }

    QString ProcessLog()
    {
        Logger.Flush();
        return ReadAll(clientDir.filePath(QStringLiteral("Process.log")));
    }
};

void Screenshot(QWidget *Window, const QString &Name)
{
    const QString folder = qEnvironmentVariable("CR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    Window->grab().save(QDir(folder).filePath(QStringLiteral("table-game-%1.png").arg(Name)));
}

// Saves a picture of the table window once the page has had a moment to paint what it was
// last sent.
void PaintAndGrab(QWidget *Window, const char *Name)
{
    WaitFor([] { return false; }, 800);
    Screenshot(Window, QLatin1String(Name));
}

// The sum of the stacks in the <handstart> or <handend> element starting at From.
double Stacks(const QString &Log, int From)
{
    const int close = Log.indexOf(QStringLiteral("</hand"), From);
    const QString block = Log.mid(From, close - From);
    double sum = 0;
    for (const auto &m :
         QRegularExpression(QStringLiteral("<player seat=\"\\d+\" stack=\"([0-9.]+)\"")).globalMatch(block))
        sum += m.captured(1).toDouble();
    return sum;
}

// Where a hand played with the player's seat and ended at a showdown begins, shows and ends
// in the log.
struct ShowdownHand {
    int Start = -1;
    int Shown = -1;
    int End = -1;
};

std::optional<ShowdownHand> FirstShowdownWithSeat(const QString &Log, int Seat)
{
    const QString player = QStringLiteral("<player seat=\"%1\" ").arg(Seat);
    for (int start = Log.indexOf(QStringLiteral("<handstart")); start >= 0;
         start = Log.indexOf(QStringLiteral("<handstart"), start + 1)) {
        const int end = Log.indexOf(QStringLiteral("<handend"), start);
        if (end < 0)
            return std::nullopt;
        if (!Log.mid(start, Log.indexOf(QStringLiteral("</hand"), start) - start).contains(player))
            continue;
        const int shown = Log.indexOf(QStringLiteral("<show seat="), start);
        if (shown >= 0 && shown < end)
            return ShowdownHand{start, shown, end};
    }
    return std::nullopt;
}

TEST_P(GameTypesE2E, PlaysAHandToTheShowdown)
{
    const GameCase &game = GetParam();
    ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
    ASSERT_FALSE(server->DemoAccounts().empty());
    ASSERT_GT(LogInFirstAccount(), 0);

    LobbyModule->SelectSubCategory(game.SubCategory);
    ASSERT_TRUE(WaitFor(
        [&] { return LobbyModule->Processes() && LobbyModule->Processes()->FindChild(game.TableID); }, 15000))
        << "table " << game.TableID << " is listed";
    LobbyModule->GoToTable(game.TableID);
    TGameProcess *table = ProcessModule->FindProcess(game.TableID, 0);
    ASSERT_NE(table, nullptr);
    auto *form = dynamic_cast<TProcessForm *>(table->FForm.get());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(WaitFor([&] { return table->FState == psRunning && form->isVisible(); }, 60000))
        << "state " << int(table->FState);

    // The snapshot names the game, the seats and the buy-in; sit in the first free seat.
    const QString opened = ProcessLog();
    const auto snapshot =
        QRegularExpression(QStringLiteral("<procinit [^>]*game=\"([a-z]+)\"[^>]*seats=\"(\\d+)\"[^>]*"
                                          "minbuyin=\"([0-9.]+)\""))
            .match(opened);
    ASSERT_TRUE(snapshot.hasMatch());
    EXPECT_EQ(snapshot.captured(1), QLatin1String(game.WireName));
    const int seats = snapshot.captured(2).toInt();
    QList<int> taken;
    for (const auto &m : QRegularExpression(QStringLiteral("<seat n=\"(\\d+)\"")).globalMatch(opened))
        taken << m.captured(1).toInt();
    int seat = 1;
    while (taken.contains(seat) && seat <= seats)
        ++seat;
    ASSERT_LE(seat, seats);
    PlayerSends(*form, QStringLiteral("<gaaction><sit seat=\"%1\" amount=\"%2\"/></gaaction>")
                           .arg(seat)
                           .arg(snapshot.captured(3)));

    // Answer every turn of the player's seat by checking, calling or bringing in, until a
    // hand the player was dealt into has ended at a showdown.
    const QRegularExpression turn(QStringLiteral("<turn seat=\"%1\"[^>]*options=\"([^\"]*)\"").arg(seat));
    int answered = 0;
    QString played;
    std::optional<ShowdownHand> hand;
    bool pictured = false;
    const bool showdown = WaitFor(
        [&] {
            played = ProcessLog();
            int turns = 0;
            QString options;
            for (const auto &m : turn.globalMatch(played)) {
                ++turns;
                options = m.captured(1);
            }
            if (turns > answered) {
                answered = turns;
                // Stud's up and down cards show best while the hand runs: the picture is
                // taken on a later street, while the table waits for the player.
                const int dealt = played.lastIndexOf(QStringLiteral("<handstart"));
                if (game.UpCards && !pictured && played.mid(dealt).count(QStringLiteral("<street ")) >= 2) {
                    PaintAndGrab(form, game.Name);
                    pictured = true;
                }
                const QString type = options.contains(QStringLiteral("check"))     ? QStringLiteral("check")
                                     : options.contains(QStringLiteral("call"))    ? QStringLiteral("call")
                                     : options.contains(QStringLiteral("bringin")) ? QStringLiteral("bringin")
                                                                                   : QStringLiteral("fold");
                PlayerSends(*form, QStringLiteral("<gaaction><act type=\"%1\"/></gaaction>").arg(type));
            }
            hand = FirstShowdownWithSeat(played, seat);
            return hand.has_value();
        },
        180000);
    ASSERT_TRUE(showdown) << "turns answered: " << answered;
    EXPECT_GT(answered, 0);
    EXPECT_TRUE(played.contains(QStringLiteral("<sit seat=\"%1\"").arg(seat)));
    // The showdown stays on the table until the next hand.
    if (!pictured)
        PaintAndGrab(form, game.Name);

    // The player's first showdown: the cards shown are the game's, and the stacks at the
    // hand's end hold what they held at its start.
    int hands = 0;
    for (const auto &m :
         QRegularExpression(QStringLiteral("<show seat=\"\\d+\" cards=\"[^\"]*\" up=\"([01]*)\""))
             .globalMatch(played.mid(hand->Shown, hand->End - hand->Shown))) {
        ++hands;
        const QString up = m.captured(1);
        EXPECT_EQ(up.size(), game.Cards) << up.toStdString();
        EXPECT_EQ(up.contains(QLatin1Char('1')), game.UpCards) << up.toStdString();
    }
    EXPECT_GT(hands, 0) << "hands shown at the showdown";
    EXPECT_GT(Stacks(played, hand->Start), 0);
    EXPECT_DOUBLE_EQ(Stacks(played, hand->Start), Stacks(played, hand->End));
}

// Demo tables: the first fixed-limit table of each game, pot limit for Omaha.
INSTANTIATE_TEST_SUITE_P(Games, GameTypesE2E,
                         ::testing::Values(GameCase{"holdem", 1, 101, "holdem", 2, false},
                                           GameCase{"omaha", 2, 123, "omaha", 4, false},
                                           GameCase{"omahahilo", 4, 131, "omahahilo", 4, false},
                                           GameCase{"stud", 3, 139, "stud", 7, true},
                                           GameCase{"studhilo", 5, 147, "studhilo", 7, true}),
                         [](const ::testing::TestParamInfo<GameCase> &Info) {
                             return std::string(Info.param.Name);
                         });

} // namespace
