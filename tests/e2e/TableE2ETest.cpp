// A table against the demo card room: the client's modules and the real table window run
// in this process against a cardroomd built with its demo data on loopback ports. A
// table opened from the lobby downloads its view, loads it in the web view, starts on the
// server's snapshot and shows; when the connection drops the table shows it, and after
// the reconnection it runs again on the server's fresh snapshot.
#include "TableE2ESupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using cr::test::WaitFor;

void Screenshot(QWidget *Window, const QString &Name)
{
    const QString folder = qEnvironmentVariable("CR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    Window->grab().save(QDir(folder).filePath(QStringLiteral("table-client-%1.png").arg(Name)));
}

using cr::test::PlayerSends;

class TableE2E : public cr::test::TableE2EFixture {};

TEST_F(TableE2E, OpensFromTheLobbyRunsAndResumesAfterTheConnectionDrops)
{
    ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
    ASSERT_TRUE(WaitFor([] { return LobbyModule->Processes() && LobbyModule->Processes()->ChildCount() > 0; },
                        15000));
    const TDataList *row = LobbyModule->Processes()->GetChild(0);
    const int processID = row->ID();
    LobbyModule->GoToTable(processID);

    TGameProcess *table = ProcessModule->FindProcess(processID, 0);
    ASSERT_NE(table, nullptr) << "the lobby's double click opens the table";
    EXPECT_EQ(table->FProcessName, row->Name());
    auto *form = dynamic_cast<TProcessForm *>(table->FForm.get());
    ASSERT_NE(form, nullptr);

    // Files, view, check-enter, snapshot: the table runs and its window shows.
    ASSERT_TRUE(WaitFor([&] { return table->FState == psRunning && form->isVisible(); }, 60000))
        << "state " << int(table->FState);
    // The robots deal on while the player watches: wait for a moment between two messages.
    ASSERT_TRUE(WaitFor([&] { return !table->FBusy && table->FQueue.empty(); }, 30000))
        << "busy " << table->FBusy << ", " << table->FQueue.size() << " queued";
    // Let the robots play a little, so the picture shows a hand under way.
    WaitFor([] { return false; }, 4000);
    Screenshot(form, QStringLiteral("running"));

    // The connection drops: the table is told and waits.
    TCPSocketModule->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return table->FState == psDisconnected; }, 10000));
    Screenshot(form, QStringLiteral("disconnected"));

    // The client reconnects and synchronises; the view asks for a fresh snapshot and the
    // table runs on.
    ASSERT_TRUE(WaitFor([&] { return SessionModule->State() == ssWorking; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return table->FState == psRunning; }, 30000)) << "state " << int(table->FState);
    EXPECT_EQ(ProcessModule->FindProcess(processID, 0), table);

    // Closing the window asks the view, which ends the table.
    form->close();
    ASSERT_TRUE(WaitFor([&] { return ProcessModule->FindProcess(processID, 0) == nullptr; }, 15000));
}

TEST_F(TableE2E, LoggedInPlayerSitsDownAndPlaysToAShowdown)
{
    ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
    ASSERT_FALSE(server->DemoAccounts().empty());
    LogIn();

    ASSERT_TRUE(WaitFor([] { return LobbyModule->Processes() && LobbyModule->Processes()->ChildCount() > 0; },
                        15000));
    const int processID = LobbyModule->Processes()->GetChild(0)->ID();
    LobbyModule->GoToTable(processID);
    TGameProcess *table = ProcessModule->FindProcess(processID, 0);
    ASSERT_NE(table, nullptr);
    auto *form = dynamic_cast<TProcessForm *>(table->FForm.get());
    ASSERT_TRUE(WaitFor([&] { return table->FState == psRunning && form->isVisible(); }, 60000));

    // What the view was given, from the table log: the snapshot names the free seats.
    const QString processLog = clientDir.filePath(QStringLiteral("Process.log"));
    Logger.Flush();
    const QString log = cr::test::ReadAll(processLog);
    const auto snapshot =
        QRegularExpression(QStringLiteral("<procinit [^>]*seats=\"(\\d+)\"[^>]*minbuyin=\"([0-9.]+)\""))
            .match(log);
    ASSERT_TRUE(snapshot.hasMatch());
    const int seats = snapshot.captured(1).toInt();
    QList<int> taken;
    for (const auto &m : QRegularExpression(QStringLiteral("<seat n=\"(\\d+)\"")).globalMatch(log))
        taken << m.captured(1).toInt();
    int seat = 1;
    while (taken.contains(seat) && seat <= seats)
        ++seat;
    ASSERT_LE(seat, seats);
    PlayerSends(*form, QStringLiteral("<gaaction><sit seat=\"%1\" amount=\"%2\"/></gaaction>")
                           .arg(seat)
                           .arg(snapshot.captured(2)));

    // Play: answer every turn of the player's seat by checking or calling, until a
    // showdown has been shown at the table.
    const QRegularExpression turn(QStringLiteral("<turn seat=\"%1\"[^>]*options=\"([^\"]*)\"").arg(seat));
    int answered = 0;
    // The robots deal on while the player watches: only a showdown after the player's own first
    // turn counts.
    qsizetype firstTurn = -1;
    const bool showdown = WaitFor(
        [&] {
            Logger.Flush();
            const QString now = cr::test::ReadAll(processLog);
            int turns = 0;
            QString options;
            for (const auto &m : turn.globalMatch(now)) {
                if (firstTurn < 0)
                    firstTurn = m.capturedStart();
                ++turns;
                options = m.captured(1);
            }
            if (turns > answered) {
                answered = turns;
                const QString type = options.contains(QStringLiteral("check"))     ? QStringLiteral("check")
                                     : options.contains(QStringLiteral("call"))    ? QStringLiteral("call")
                                     : options.contains(QStringLiteral("bringin")) ? QStringLiteral("bringin")
                                                                                   : QStringLiteral("fold");
                PlayerSends(*form, QStringLiteral("<gaaction><act type=\"%1\"/></gaaction>").arg(type));
            }
            return firstTurn >= 0 && now.indexOf(QStringLiteral("<show seat="), firstTurn) >= 0;
        },
        180000);
    Screenshot(form, QStringLiteral("midhand"));
    ASSERT_TRUE(showdown) << "turns answered: " << answered;
    EXPECT_GT(answered, 0);
    EXPECT_TRUE(cr::test::ReadAll(processLog).contains(QStringLiteral("<sit seat=\"%1\"").arg(seat)));

    // The chips add up: the stacks at the end of the hand hold what they held at its start.
    ASSERT_TRUE(WaitFor(
        [&] {
            Logger.Flush();
            return cr::test::ReadAll(processLog).lastIndexOf(QStringLiteral("<handend")) >
                   cr::test::ReadAll(processLog).lastIndexOf(QStringLiteral("<show seat="));
        },
        30000));
    const QString played = cr::test::ReadAll(processLog);
    const int start =
        played.lastIndexOf(QStringLiteral("<handstart"), played.lastIndexOf(QStringLiteral("<show seat=")));
    const int end = played.indexOf(QStringLiteral("<handend"), start);
    ASSERT_GE(start, 0);
    auto stacks = [&played](int From) {
        const int close = played.indexOf(QStringLiteral("</hand"), From);
        const QString block = played.mid(From, close - From);
        double sum = 0;
        for (const auto &m : QRegularExpression(QStringLiteral("<player seat=\"\\d+\" stack=\"([0-9.]+)\""))
                                 .globalMatch(block))
            sum += m.captured(1).toDouble();
        return sum;
    };
    EXPECT_GT(stacks(start), 0);
    EXPECT_DOUBLE_EQ(stacks(start), stacks(end));
}

} // namespace
