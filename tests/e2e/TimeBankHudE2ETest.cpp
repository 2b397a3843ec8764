// The time bank and the HUD through the whole chain: cardroomd's table, the client's relay and
// HUD module, and the table view in the real web view.
#include "TableE2ESupport.h"

#include "tables/TableHud.h"
#include "tables/TablesModule.h"

#include <QDir>
#include <QEventLoop>
#include <QRegularExpression>

namespace {

using cr::test::PlayerSends;
using cr::test::WaitFor;

void Screenshot(QWidget *Window, const QString &Name)
{
    const QString folder = qEnvironmentVariable("CR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    Window->grab().save(QDir(folder).filePath(QStringLiteral("table-client-%1.png").arg(Name)));
}

// Runs a script in the view's page and returns its result as text.
QString PageValue(TProcessForm &Form, const QString &Script)
{
    QString value;
    bool done = false;
    Form.ShockwaveFlash->page()->runJavaScript(Script, [&](const QVariant &v) {
        value = v.toString();
        done = true;
    });
    WaitFor([&] { return done; }, 10000);
    return value;
}

class TimeBankHudE2E : public cr::test::TableE2EFixture {
protected:
    void ConfigureServer(cr::ServerConfig &Config) override { Config.RobotDelayMs = 0; }

    // Logs the first demo player in (the process module's links follow the login).
    void LogIn()
    {
        ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
        cr::test::TableE2EFixture::LogIn();
        userID = UserModule->UserID();
    }

    // Opens the lobby's first table and waits until its view runs.
    TProcessForm *OpenFirstTable()
    {
        EXPECT_TRUE(WaitFor(
            [] { return LobbyModule->Processes() && LobbyModule->Processes()->ChildCount() > 0; }, 15000));
        if (!LobbyModule->Processes() || LobbyModule->Processes()->ChildCount() == 0)
            return nullptr;
        processID = LobbyModule->Processes()->GetChild(0)->ID();
        LobbyModule->GoToTable(processID);
        TGameProcess *table = ProcessModule->FindProcess(processID, 0);
        auto *form = table ? dynamic_cast<TProcessForm *>(table->FForm.get()) : nullptr;
        const bool running =
            form && WaitFor([&] { return table->FState == psRunning && form->isVisible(); }, 60000);
        return running ? form : nullptr;
    }

    QString ProcessLog() const
    {
        Logger.Flush();
        return cr::test::ReadAll(clientDir.filePath(QStringLiteral("Process.log")));
    }

    cr::TableProcess &ServerTable()
    {
        auto *tables = dynamic_cast<cr::TablesModule *>(server->Services().FindModule("tables"));
        return *tables->Table(processID);
    }

    int userID = 0;
    int processID = 0;
};

// A watcher's client counts every hand it sees: after a few hands the seats show HUD lines, and a
// click opens the details.
TEST_F(TimeBankHudE2E, TheHudShowsAfterAFewHands)
{
    constexpr int Hands = 3;
    ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
    TProcessForm *form = OpenFirstTable();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(WaitFor(
        [&] {
            Logger.Flush();
            return ProcessLog().count(QStringLiteral("<handend")) >= Hands;
        },
        120000));
    // Every robot seated was dealt in at least most hands: the book knows them.
    const cr::TableProcess &table = ServerTable();
    int known = 0;
    for (int seat = 1; seat <= table.Engine().SeatCount(); ++seat)
        if (table.Engine().Seat(seat).FOccupied &&
            TableHudModule->Book().Of(table.Engine().Seat(seat).FName).Hands >= Hands - 1)
            ++known;
    EXPECT_GE(known, 2);
    ASSERT_TRUE(WaitFor(
        [&] {
            return PageValue(*form, QStringLiteral("document.querySelectorAll('.hudline').length")).toInt() >=
                   2;
        },
        20000));
    const QString line = PageValue(*form, QStringLiteral("document.querySelector('.hudline').textContent"));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^(\\d+|–)/(\\d+|–)/([0-9.]+|–) · \\d+$")).match(line).hasMatch())
        << line.toStdString();
    PageValue(*form, QStringLiteral("document.querySelector('.hudline').click(); 1"));
    ASSERT_TRUE(WaitFor(
        [&] {
            return PageValue(*form, QStringLiteral("document.getElementById('hudPopup').className"))
                       .indexOf(QStringLiteral("hidden")) < 0;
        },
        5000));
    EXPECT_TRUE(PageValue(*form, QStringLiteral("document.getElementById('hudPopup').textContent"))
                    .contains(QStringLiteral("Went to showdown")));
    Screenshot(form, QStringLiteral("hud"));
    // The figures are kept in the data folder.
    TableHudModule->SaveTimerTimer();
    EXPECT_TRUE(QFile::exists(clientDir.filePath(QStringLiteral("Hud.xml"))));
}

// The player lets the turn time run out: the server starts the time bank, the view's countdown
// switches to it and asks the client for attention; when the bank runs out too the server acts.
TEST_F(TimeBankHudE2E, AHandWhereTheTimeBankIsUsed)
{
    LogIn();
    TProcessForm *form = OpenFirstTable();
    ASSERT_NE(form, nullptr);
    const QString log = ProcessLog();
    const auto snapshot =
        QRegularExpression(QStringLiteral("<procinit [^>]*seats=\"(\\d+)\"[^>]*minbuyin=\"([0-9.]+)\""))
            .match(log);
    ASSERT_TRUE(snapshot.hasMatch());
    cr::TableProcess &table = ServerTable();
    int seat = 1;
    while (seat <= table.Engine().SeatCount() && table.Engine().Seat(seat).FOccupied)
        ++seat;
    ASSERT_LE(seat, table.Engine().SeatCount());
    PlayerSends(*form, QStringLiteral("<gaaction><sit seat=\"%1\" amount=\"%2\"/></gaaction>")
                           .arg(seat)
                           .arg(snapshot.captured(2)));
    // Wait for the player's turn, answering nothing.
    ASSERT_TRUE(WaitFor([&] { return table.Engine().ActorSeat() == seat; }, 120000));
    ASSERT_TRUE(
        WaitFor([&] { return ProcessLog().contains(QStringLiteral("<turn seat=\"%1\"").arg(seat)); }, 10000));
    EXPECT_TRUE(
        ProcessLog().contains(QStringLiteral("<turn seat=\"%1\" time=\"20\" timebank=\"30\"").arg(seat)));

    table.TurnTimerTimer(); // the turn time is over
    ASSERT_TRUE(WaitFor(
        [&] {
            return ProcessLog().contains(QStringLiteral("<timebank seat=\"%1\" time=\"30\"/>").arg(seat));
        },
        10000));
    ASSERT_TRUE(WaitFor(
        [&] { return ProcessLog().contains(QStringLiteral("<attention reason=\"timebank\"/>")); }, 10000));
    ASSERT_TRUE(WaitFor(
        [&] {
            return PageValue(*form, QStringLiteral("document.querySelectorAll('.timer.bank').length"))
                       .toInt() == 1;
        },
        10000));
    EXPECT_EQ(table.Engine().ActorSeat(), seat);
    Screenshot(form, QStringLiteral("timebank"));

    table.TurnTimerTimer(); // the bank runs out as well: the server acts for the player
    ASSERT_TRUE(WaitFor(
        [&] {
            return QRegularExpression(
                       QStringLiteral("<action seat=\"%1\" type=\"(check|fold)\"[^>]*timeout=\"1\"")
                           .arg(seat))
                .match(ProcessLog())
                .hasMatch();
        },
        10000));
    EXPECT_EQ(table.Engine().Bank().Seconds(userID), 0);
}

} // namespace
