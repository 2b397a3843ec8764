// Statistics, recorded hands, replays and hand histories against the demo card room: the
// player plays hands at a table, the statistics window counts them, a hand goes into a
// slot on the server, its replay plays to the showdown in a table of its own, its history
// is mailed into the server's mail folder, and the day's hands are exported as text files
// that read back with the chips adding up.
#include "TableE2ESupport.h"

#include "HandHistoryParser.h"
#include "tables/HandHistoryExport.h"
#include "tables/RecordedHands.h"
#include "tables/SessionStatistics.h"
#include "tables/forms/THandHistoryExportForm.h"
#include "tables/forms/TProcessStatisticsForm.h"
#include "tables/forms/TRecordedHandsForm.h"
#include "tables/forms/TRequestHandHistoryForm.h"

#include "RecordingPresenter.h"
#include "store/Database.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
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
    Window->grab().save(QDir(folder).filePath(Name + QStringLiteral(".png")));
}

QString RunScript(TProcessForm &Form, const QString &Script)
{
    QString result;
    bool done = false;
    Form.ShockwaveFlash->page()->runJavaScript(Script, [&](const QVariant &Value) {
        result = Value.toString();
        done = true;
    });
    WaitFor([&] { return done; }, 5000);
    return result;
}

class RecordedHandsE2E : public cr::test::TableE2EFixture {
protected:
    // The message boxes are recorded instead of shown.
    void ConfigureClient(cr::ClientApplication::Options &Options) override { Options.Presenter = &presenter; }

    int userID = 0;
    RecordingPresenter presenter;
};

TEST_F(RecordedHandsE2E, PlayCountReplayMailAndExportTheHands)
{
    ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
    LogIn();
    userID = UserModule->UserID();
    // After the login the statistics session starts and the slots are asked for.
    ASSERT_TRUE(WaitFor([] { return RecordedHandsModule->RecordedHandsLoaded(); }, 15000));

    // Sit at the lobby's first table and play (check or call) until a hand reached a showdown.
    ASSERT_TRUE(WaitFor([] { return LobbyModule->Processes() && LobbyModule->Processes()->ChildCount() > 0; },
                        15000));
    const int processID = LobbyModule->Processes()->GetChild(0)->ID();
    LobbyModule->GoToTable(processID);
    TGameProcess *table = ProcessModule->FindProcess(processID, 0);
    ASSERT_NE(table, nullptr);
    auto *form = dynamic_cast<TProcessForm *>(table->FForm.get());
    ASSERT_TRUE(WaitFor([&] { return table->FState == psRunning && form->isVisible(); }, 60000));
    const QString processLog = clientDir.filePath(QStringLiteral("Process.log"));
    Logger.Flush();
    const QString log = cr::test::ReadAll(processLog);
    const auto snapshot =
        QRegularExpression(QStringLiteral("<procinit [^>]*seats=\"(\\d+)\"[^>]*minbuyin=\"([0-9.]+)\""))
            .match(log);
    ASSERT_TRUE(snapshot.hasMatch());
    QList<int> taken;
    for (const auto &m : QRegularExpression(QStringLiteral("<seat n=\"(\\d+)\"")).globalMatch(log))
        taken << m.captured(1).toInt();
    int seat = 1;
    while (taken.contains(seat))
        ++seat;
    PlayerSends(*form, QStringLiteral("<gaaction><sit seat=\"%1\" amount=\"%2\"/></gaaction>")
                           .arg(seat)
                           .arg(snapshot.captured(2)));
    const QRegularExpression turn(QStringLiteral("<turn seat=\"%1\"[^>]*options=\"([^\"]*)\"").arg(seat));
    const QRegularExpression showdownHand(
        QStringLiteral(
            "<handstart handid=\"(\\d+)\"(?:(?!<handstart).)*<show seat=(?:(?!<handstart).)*<handend"),
        QRegularExpression::DotMatchesEverythingOption);
    int answered = 0;
    int showdownHandID = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            Logger.Flush();
            const QString now = cr::test::ReadAll(processLog);
            int turns = 0;
            QString options;
            for (const auto &m : turn.globalMatch(now)) {
                ++turns;
                options = m.captured(1);
            }
            if (turns > answered) {
                answered = turns;
                const QString type = options.contains(QStringLiteral("check")) ? QStringLiteral("check")
                                                                               : QStringLiteral("call");
                PlayerSends(*form, QStringLiteral("<gaaction><act type=\"%1\"/></gaaction>").arg(type));
            }
            // A hand the player was dealt into (one of his previous hands) that went to a showdown.
            const int from = now.indexOf(QStringLiteral("<sit seat=\"%1\"").arg(seat));
            for (const auto &m : showdownHand.globalMatch(now, std::max(from, 0)))
                if (RecordedHandsModule->PreviousHands().FindChild(m.captured(1).toInt()))
                    showdownHandID = m.captured(1).toInt();
            return showdownHandID > 0;
        },
        180000))
        << "turns answered: " << answered;

    // The statistics window counts the finished hands.
    // The hand's statistics arrive when the view has shown its end.
    const auto finished = [] {
        const TDataList *g = SessionStats->Statistics().GetChild(0);
        return g ? g->GetInteger(QStringLiteral("won")) + g->GetInteger(QStringLiteral("lose")) : 0;
    };
    ASSERT_TRUE(WaitFor([&] { return finished() > 0; }, 30000));
    ASSERT_EQ(SessionStats->Statistics().ChildCount(), 1);
    const TDataList *game = SessionStats->Statistics().GetChild(0);
    SessionStats->SelectStatisticsGame(game->ID());
    SessionStats->ShowStatistics();
    ASSERT_TRUE(ProcessStatisticsForm->isVisible());
    const int hands = game->GetInteger(QStringLiteral("won")) + game->GetInteger(QStringLiteral("lose"));
    EXPECT_GE(hands, 1);
    EXPECT_EQ(ProcessStatisticsForm->SessionGamesLabel->text(), QString::number(hands));
    EXPECT_EQ(ProcessStatisticsForm->windowTitle(),
              QStringLiteral("CorvalenPoker - Statistics - ") + game->GetString(QStringLiteral("gamename")));
    Screenshot(ProcessStatisticsForm, QStringLiteral("statistics-window"));

    // Leave the table; the hands stay with the player.
    form->close();
    ASSERT_TRUE(WaitFor([&] { return ProcessModule->FindProcess(processID, 0) == nullptr; }, 15000));

    // The recorded-hands window lists the hand; it goes into slot 1, checked by the server.
    RecordedHandsModule->ShowRecordedHands();
    ASSERT_TRUE(RecordedHandsForm->isVisible());
    EXPECT_EQ(RecordedHandsForm->PreviousRows[0].First->text(),
              QStringLiteral("Hand #%1")
                  .arg(RecordedHandsModule->PreviousHands()
                           .GetChild(RecordedHandsModule->PreviousHands().ChildCount() - 1)
                           ->ID()));
    RecordedHandsForm->SelectPrevious(showdownHandID);
    Screenshot(RecordedHandsForm, QStringLiteral("recorded-hands-previous"));
    RecordedHandsForm->HandsPageControl->setCurrentWidget(RecordedHandsForm->SelectedHandsTabSheet);
    RecordedHandsForm->SelectSlot(1);
    RecordedHandsForm->EditButtonClick();
    EXPECT_EQ(RecordedHandsForm->SlotHandEdit->currentText(), QString::number(showdownHandID));
    RecordedHandsForm->SlotCommentEdit->setText(QStringLiteral("showdown"));
    RecordedHandsForm->SlotOkButton->click();
    ASSERT_TRUE(WaitFor(
        [&] {
            return RecordedHandsModule->RecordedSlots().FindChild(1)->GetInteger(QStringLiteral("handid")) ==
                       showdownHandID &&
                   !RecordedHandsForm->SlotPanel->isVisible();
        },
        15000));
    EXPECT_EQ(RecordedHandsForm->SlotRows[0].First->text(), QStringLiteral("Hand #%1").arg(showdownHandID));
    EXPECT_TRUE(
        server->Services()
            .Db
            .Scalar(QStringLiteral("SELECT comment FROM recorded_slots WHERE user_id = ? AND slot = 1"),
                    {userID})
            .value_or(QVariant())
            .toString() == QStringLiteral("showdown"));
    Screenshot(RecordedHandsForm, QStringLiteral("recorded-hands-window"));

    // Play the slot: the content comes from the server and a replay table plays it, at
    // four times the speed, to the showdown and the end of the hand.
    RecordedHandsForm->PlayButton->click();
    TGameProcess *replay = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] { return (replay = ProcessModule->FindProcess(processID, showdownHandID)) != nullptr; }, 15000));
    EXPECT_TRUE(replay->IsReplay());
    auto *replayForm = dynamic_cast<TProcessForm *>(replay->FForm.get());
    ASSERT_TRUE(WaitFor([&] { return replay->FState == psRunning && replayForm->isVisible(); }, 60000));
    // The controls come with the table's snapshot, the replay's first element.
    ASSERT_TRUE(WaitFor(
        [&] {
            return RunScript(
                       *replayForm,
                       QStringLiteral("String(!!document.querySelector('[data-intent=\"replaySpeed\"]'))")) ==
                   QStringLiteral("true");
        },
        30000));
    for (int i = 0; i < 2; ++i)
        RunScript(*replayForm,
                  QStringLiteral("document.querySelector('[data-intent=\"replaySpeed\"]').click(); 1"));
    // The page draws the new speed on its next frame.
    EXPECT_TRUE(WaitFor(
        [&] {
            return RunScript(*replayForm, QStringLiteral("document.body.innerText"))
                .contains(QStringLiteral("Speed 4x"));
        },
        10000));
    // The content the replay plays holds the showdown; the view plays it to its end.
    EXPECT_TRUE(RecordedHandsModule->RecordedSlots()
                    .FindChild(1)
                    ->GetString(QStringLiteral("InitXML"))
                    .contains(QStringLiteral("<show seat=")));
    ASSERT_TRUE(WaitFor(
        [&] {
            return RunScript(*replayForm, QStringLiteral("document.body.innerText"))
                .contains(QStringLiteral("Replay finished"));
        },
        120000));
    WaitFor([] { return false; }, 1500); // let the last frame reach the window
    Screenshot(replayForm, QStringLiteral("table-replay"));
    RunScript(*replayForm, QStringLiteral("document.querySelector('[data-intent=\"leave\"]').click(); 1"));
    ASSERT_TRUE(
        WaitFor([&] { return ProcessModule->FindProcess(processID, showdownHandID) == nullptr; }, 15000));

    // The hand's history is "mailed": a text file in the server's mail folder.
    const QDir mail(QDir(serverDir.path()).filePath(QStringLiteral("mail")));
    RecordedHandsModule->ShowHandHistory(showdownHandID);
    ASSERT_TRUE(RequestHandHistoryForm->isVisible());
    EXPECT_EQ(RequestHandHistoryForm->HandNumberComboBox->currentText(), QString::number(showdownHandID));
    RequestHandHistoryForm->HandNumberRadioButton->setChecked(true);
    Screenshot(RequestHandHistoryForm, QStringLiteral("hand-history-window"));
    RequestHandHistoryForm->OkButton->click();
    QString mailed;
    ASSERT_TRUE(WaitFor(
        [&] {
            const QStringList files = mail.entryList({QStringLiteral("handhistory-*.txt")}, QDir::Files);
            if (!files.isEmpty())
                mailed = cr::test::ReadAll(mail.filePath(files.front()));
            return !mailed.isEmpty();
        },
        15000));
    EXPECT_TRUE(mailed.contains(QStringLiteral("Hand #%1:").arg(showdownHandID)));
    EXPECT_TRUE(mailed.contains(QStringLiteral("*** SHOW DOWN ***")));
    ASSERT_TRUE(WaitFor([&] { return !RequestHandHistoryForm->isVisible(); }, 10000));
    ASSERT_FALSE(presenter.shown.empty());
    EXPECT_EQ(presenter.shown.back().text, QStringLiteral("Your request will send to your Email Address"));

    // The day's hands exported: one file per table, every hand reads back and adds up, and
    // the mailed hand reads exactly as the exported one.
    const QString folder = clientDir.filePath(QStringLiteral("HandHistory"));
    int files = -1;
    int exported = -1;
    HandHistoryExporter->OnExportDone.Set(nullptr, [&](int Files, int Hands, const QString &) {
        files = Files;
        exported = Hands;
    });
    QString failure;
    HandHistoryExporter->OnExportFailed.Set(nullptr, [&failure](const QString &Text) { failure = Text; });
    const QDate today = QDateTime::currentDateTimeUtc().date();
    ASSERT_TRUE(HandHistoryExporter->Start(today.addDays(-1), today, folder));
    ASSERT_TRUE(WaitFor([&] { return files >= 0 || !failure.isEmpty(); }, 20000));
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_GE(exported, hands);
    const QStringList texts = QDir(folder).entryList({QStringLiteral("HH*.txt")}, QDir::Files);
    ASSERT_GE(files, 1) << "one file per table and day";
    ASSERT_EQ(texts.size(), files);
    QString exportedText;
    for (const QString &name : texts)
        exportedText += cr::test::ReadAll(QDir(folder).filePath(name)) + QStringLiteral("\n\n\n");
    const auto parsed = crtest::HandHistoryParser::Parse(exportedText.toStdString());
    EXPECT_EQ(static_cast<int>(parsed.size()), exported);
    bool found = false;
    for (const crtest::ParsedHand &h : parsed) {
        EXPECT_TRUE(h.ChipsAddUp()) << "hand " << h.Number;
        found = found || h.Number == showdownHandID;
    }
    EXPECT_TRUE(found);
    const int at = exportedText.indexOf(QStringLiteral("CorvalenPoker Hand #%1:").arg(showdownHandID));
    const int next = exportedText.indexOf(QStringLiteral("CorvalenPoker Hand #"), at + 1);
    const QString one = exportedText.mid(at, next < 0 ? -1 : next - at).trimmed();
    EXPECT_TRUE(mailed.contains(one)) << "the client's export and the server's mail read the same";
}

} // namespace
