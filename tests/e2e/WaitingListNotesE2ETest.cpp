// Waiting lists and player notes against the demo card room: the player joins the waiting
// list of the demo's table full of robots from the lobby, a robot makes room, the offer
// window appears, the player takes the seat and plays a hand; an offer left to run out is
// declined with "timeout". Notes with a label written at one table reach another open
// table, the lobby's player list and, after a restart of the client, come back from the
// server.
#include "TableE2ESupport.h"

#include "../server/TableTestClient.h"

#include "lobby/forms/ProcessInfoPanel.h"
#include "tables/NoteLabels.h"
#include "tables/PlayerNotes.h"
#include "tables/WaitingLists.h"
#include "tables/forms/TWaitingListJoinForm.h"
#include "tables/forms/TWaitingListTakePlaceForm.h"
#include "waiting/WaitingListModule.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>

namespace {

using cr::test::PlayerSends;
using cr::test::WaitFor;

void Screenshot(QWidget *Window, const QString &Name)
{
    const QString folder = qEnvironmentVariable("CR_SCREENSHOT_DIR");
    if (folder.isEmpty() || !Window)
        return;
    QDir().mkpath(folder);
    Window->grab().save(QDir(folder).filePath(Name + QStringLiteral(".png")));
}

class WaitingListNotesE2E : public cr::test::TableE2EFixture {
protected:
    // Logs a demo account in through the user module; returns its user id.
    int LogIn(int Index)
    {
        const cr::DemoAccount &account = server->DemoAccounts().at(size_t(Index));
        UserModule->Login(QString::fromStdString(account.LoginName), QString::fromStdString(account.Password),
                          false);
        EXPECT_TRUE(WaitFor([] { return UserModule->Logged(); }, 15000));
        return UserModule->UserID();
    }

    cr::WaitingListModule &ServerLists()
    {
        return *dynamic_cast<cr::WaitingListModule *>(
            server->Services().FindModule(cr::WaitingListModule::ModuleName));
    }

    // The demo's table full of robots, as the lobby lists it.
    int FullTable()
    {
        // The Hold'em list holds it.
        LobbyModule->SelectSubCategory(1);
        int found = 0;
        WaitFor(
            [&] {
                const TDataList *rows = LobbyModule->Processes();
                for (int i = 0; rows && i < rows->ChildCount() && !found; ++i) {
                    const TDataList *row = rows->GetChild(i);
                    if (row->GetInteger(QStringLiteral("2")) > 0 &&
                        row->GetInteger(QStringLiteral("2")) == row->GetInteger(QStringLiteral("108"))) {
                        found = row->ID();
                        LobbyModule->SelectProcess(found, i);
                    }
                }
                return found != 0;
            },
            30000);
        if (!found && LobbyModule->Processes())
            for (int i = 0; i < LobbyModule->Processes()->ChildCount(); ++i) {
                const TDataList *row = LobbyModule->Processes()->GetChild(i);
                ADD_FAILURE() << row->ID() << " " << row->Name().toStdString() << " players "
                              << row->GetString(QStringLiteral("2")).toStdString() << " seats "
                              << row->GetString(QStringLiteral("108")).toStdString();
            }
        return found;
    }

    // Joins the table's waiting list through the lobby's command and the join window,
    // and waits for the seat offer.
    void JoinAndWaitForTheOffer(int Table)
    {
        LobbyModule->ExecuteCommand(5);
        ASSERT_TRUE(WaitFor([] { return WaitingListJoinForm->isVisible(); }, 15000))
            << "the join window opens";
        EXPECT_EQ(WaitingListJoinForm->ProcessID(), Table);
        Screenshot(WaitingListJoinForm, QStringLiteral("waitinglist-join"));
        WaitingListJoinForm->JoinButton->click();
        ASSERT_TRUE(WaitFor([] { return WaitingListTakePlaceForm->isVisible(); }, 30000))
            << "a robot makes room and the seat is offered";
        EXPECT_EQ(WaitingListsModule->OfferedProcessID(), Table);
        Screenshot(WaitingListTakePlaceForm, QStringLiteral("waitinglist-offer"));
    }

    QString ProcessLog()
    {
        Logger.Flush();
        return cr::test::ReadAll(clientDir.filePath(QStringLiteral("Process.log")));
    }

    TGameProcess *OpenAndRun(int Table, bool Shown = true)
    {
        TGameProcess *table = ProcessModule->FindProcess(Table, 0);
        if (!table) {
            ProcessModule->OpenTable(Table, 1, QStringLiteral("T"), QStringLiteral("Hold'em"));
            table = ProcessModule->FindProcess(Table, 0);
        }
        EXPECT_NE(table, nullptr);
        if (!table)
            return nullptr;
        auto *form = dynamic_cast<TProcessForm *>(table->FForm.get());
        EXPECT_TRUE(WaitFor(
            [&] { return table->FState == psRunning && form && (!Shown || form->isVisible()); }, 60000))
            << "table " << Table << " state " << int(table->FState) << " visible "
            << (form && form->isVisible());
        return table;
    }
};

TEST_F(WaitingListNotesE2E, JoinFromTheLobbyTakeTheOfferedSeatAndPlayAHand)
{
    ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
    LogIn(0);
    const int id = FullTable();
    ASSERT_NE(id, 0) << "the demo lists a full table";
    JoinAndWaitForTheOffer(id);

    // "I'd like that seat": the table opens; the seat that was freed is taken.
    WaitingListTakePlaceForm->YesButton->click();
    EXPECT_FALSE(WaitingListTakePlaceForm->isVisible());
    TGameProcess *table = OpenAndRun(id);
    ASSERT_NE(table, nullptr);
    auto *form = dynamic_cast<TProcessForm *>(table->FForm.get());
    ASSERT_TRUE(WaitFor([&] { return ProcessLog().contains(QStringLiteral("sitallowed=\"1\"")); }, 15000))
        << "the table is told the player may sit";
    const QString log = ProcessLog();
    const auto snapshot =
        QRegularExpression(QStringLiteral("<procinit [^>]*seats=\"(\\d+)\"[^>]*minbuyin=\"([0-9.]+)\""))
            .match(log);
    ASSERT_TRUE(snapshot.hasMatch());
    const int seats = snapshot.captured(1).toInt();
    const QString snap = log.mid(snapshot.capturedStart());
    QList<int> taken;
    for (const auto &m : QRegularExpression(QStringLiteral("<seat n=\"(\\d+)\""))
                             .globalMatch(snap.left(snap.indexOf(QStringLiteral("</procinit>")))))
        taken << m.captured(1).toInt();
    int seat = 1;
    while (taken.contains(seat) && seat <= seats)
        ++seat;
    ASSERT_LE(seat, seats);
    PlayerSends(*form, QStringLiteral("<gaaction><sit seat=\"%1\" amount=\"%2\"/></gaaction>")
                           .arg(seat)
                           .arg(snapshot.captured(2)));

    // Seated: the offer ends on both sides and the table says so.
    ASSERT_TRUE(WaitFor([&] { return WaitingListsModule->OfferedProcessID() == 0; }, 20000))
        << "the view's sitdown ends the offer";
    EXPECT_EQ(ServerLists().OfferAt(id), nullptr);
    EXPECT_FALSE(WaitingListsModule->Waiting(id));
    EXPECT_TRUE(WaitFor(
        [&] {
            const QString log = ProcessLog();
            return log.lastIndexOf(QStringLiteral("<waitingliststatus value=\"0\" sitallowed=\"0\"/>")) >
                   log.lastIndexOf(QStringLiteral("sitallowed=\"1\""));
        },
        15000))
        << "the table is told the offer ended";

    // A hand is played: every turn of the player is answered by checking or calling.
    const QRegularExpression turn(QStringLiteral("<turn seat=\"%1\"[^>]*options=\"([^\"]*)\"").arg(seat));
    int answered = 0;
    const int before = ProcessLog().count(QStringLiteral("<handend"));
    const bool played = WaitFor(
        [&] {
            const QString now = ProcessLog();
            int turns = 0;
            QString options;
            for (const auto &m : turn.globalMatch(now)) {
                ++turns;
                options = m.captured(1);
            }
            if (turns > answered) {
                answered = turns;
                const QString type = options.contains(QStringLiteral("check"))  ? QStringLiteral("check")
                                     : options.contains(QStringLiteral("call")) ? QStringLiteral("call")
                                                                                : QStringLiteral("fold");
                PlayerSends(*form, QStringLiteral("<gaaction><act type=\"%1\"/></gaaction>").arg(type));
            }
            return now.count(QStringLiteral("<handend")) > before;
        },
        180000);
    EXPECT_TRUE(played) << "turns answered: " << answered;
}

TEST_F(WaitingListNotesE2E, AnOfferLeftToRunOutIsDeclinedWithTimeout)
{
    ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
    LogIn(0);
    const int id = FullTable();
    ASSERT_NE(id, 0);
    JoinAndWaitForTheOffer(id);
    // The client's time-out (fired here instead of waiting its 30 seconds).
    EXPECT_EQ(WaitingListsModule->WaitingListTimeOutTimer().interval(),
              cr::WaitingListModule::OfferSeconds * 1000);
    WaitingListsModule->WaitingListTimeOutTimerTimer();
    EXPECT_FALSE(WaitingListTakePlaceForm->isVisible());
    ASSERT_TRUE(WaitFor([&] { return ServerLists().OfferAt(id) == nullptr; }, 15000))
        << "the server took the decline";
    const auto *list = ServerLists().TableList(id);
    EXPECT_TRUE(!list || list->empty()) << "a declined player leaves the list";
}

TEST_F(WaitingListNotesE2E, NotesWithALabelReachOtherTablesTheLobbyAndComeBackAfterARestart)
{
    ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
    // A second player, on a connection of his own, sits at a table the player watches.
    ASSERT_TRUE(WaitFor([&] { return crtest::TablesOf(*server).TableCount() > 0; }, 15000));
    const int me = LogIn(0);
    const int full = FullTable(); // selects the Hold'em list
    ASSERT_NE(full, 0);
    ASSERT_TRUE(WaitFor([] { return LobbyModule->Processes() && LobbyModule->Processes()->ChildCount() > 2; },
                        15000));
    int first = 0;
    int second = 0;
    for (int i = 0; i < LobbyModule->Processes()->ChildCount() && !second; ++i) {
        const int id = LobbyModule->Processes()->GetChild(i)->ID();
        if (id == full)
            continue;
        (first ? second : first) = id;
    }
    const cr::DemoAccount &other = server->DemoAccounts().at(1);
    crtest::TablePlayer ben(*server, first);
    ASSERT_TRUE(ben.Login(other.LoginName, other.Password));
    ben.CheckEnter();
    const crtest::GameElement snapshot = ben.Until("procinit");
    ASSERT_TRUE(snapshot.Node);
    cr::TableProcess *benTable = crtest::TablesOf(*server).Table(first);
    int free = 1;
    while (benTable->Engine().Seat(free).FOccupied)
        ++free;
    ben.Game("<sit seat=\"" + std::to_string(free) + "\" amount=\"" + snapshot.Str("minbuyin") + "\"/>");
    ASSERT_TRUE(WaitFor([&] { return benTable->SeatOfUser(ben.UserId()) == free; }, 15000));

    TGameProcess *a = OpenAndRun(first, false);
    TGameProcess *b = OpenAndRun(second, false);
    ASSERT_TRUE(a && b);
    // The view of the first table asks for Ben's notes on its own (for his seat's label).
    ASSERT_TRUE(WaitFor([&] { return PlayerNotesModule->Find(ben.UserId()) != nullptr; }, 20000));

    // At the first table the player writes notes with the "Green" label.
    auto *formA = dynamic_cast<TProcessForm *>(a->FForm.get());
    PlayerSends(*formA,
                QStringLiteral("<savenotes foruserid=\"%1\" notes=\"calls every river\" label=\"4\"/>")
                    .arg(ben.UserId()));
    ASSERT_TRUE(WaitFor([&] { return PlayerNotesModule->GetLabel(ben.UserId()) == 4; }, 10000));
    // The second table is told.
    const QString told = QStringLiteral("notes=\"calls every river\" label=\"4\" color=\"#3cb45a\"");
    ASSERT_TRUE(WaitFor(
        [&] {
            const QString log = ProcessLog();
            return log.indexOf(told, log.lastIndexOf(QStringLiteral("Sent to Process ID=%1:").arg(second))) >=
                   0;
        },
        15000));
    // The first table shows the label on Ben's seat once its view took the message.
    WaitFor([] { return false; }, 1500);
    Screenshot(formA, QStringLiteral("table-note-label"));
    // One second after the edit the save goes out; the server keeps it for this player.
    PlayerNotesModule->SaveNotesTimerTimer();
    ASSERT_TRUE(WaitFor([&] { return PlayerNotesModule->UnsavedCount() == 0; }, 10000));

    // The lobby's player list of the first table: Ben's line carries his id and the label.
    ASSERT_TRUE(ParserModule->Send_GetProcessInfo(first));
    ASSERT_TRUE(WaitFor(
        [&] {
            const TDataList *infos = LobbyModule->ProcessInfos();
            const TDataList *details = infos ? infos->FindChild(first) : nullptr;
            for (int i = 0; details && i < details->ChildCount(); ++i)
                if (details->GetChild(i)->GetInteger(QStringLiteral("userid")) == ben.UserId())
                    return true;
            return false;
        },
        15000));
    EXPECT_EQ(PlayerNotesModule->LabelColour(ben.UserId()), cr::NoteLabels::Hex(4));
    {
        // The lobby's details panel draws the label before Ben's name.
        cr::ProcessInfoPanel panel;
        panel.resize(262, 170);
        cr::ProcessInfoContent content;
        content.HasProcesses = content.HasDetails = true;
        content.Title = QStringLiteral("Players");
        const TDataList *details = LobbyModule->ProcessInfos()->FindChild(first);
        for (int i = 0; i < details->ChildCount(); ++i) {
            const TDataList *line = details->GetChild(i);
            content.Lines.push_back({line->Name(), line->GetString(QStringLiteral("city")),
                                     line->GetString(QStringLiteral("value")),
                                     line->GetBoolean(QStringLiteral("isgroup")), false,
                                     line->GetInteger(QStringLiteral("userid"))});
        }
        panel.SetContent(content);
        Screenshot(&panel, QStringLiteral("lobby-players-note-label"));
        const QImage picture = panel.grab().toImage();
        bool green = false;
        for (int y = 41; y < picture.height() && !green; ++y)
            for (int x = 2; x < 14 && !green; ++x)
                green = picture.pixelColor(x, y) == QColor(cr::NoteLabels::Hex(4));
        EXPECT_TRUE(green) << "a green dot in the player list";
    }

    // The client restarts: the notes come back from the server, label and all.
    ProcessModule->FinishProcess(first, 0);
    ProcessModule->FinishProcess(second, 0);
    RestartClient();
    ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
    EXPECT_EQ(LogIn(0), me);
    EXPECT_EQ(PlayerNotesModule->LabelColour(ben.UserId()), QString()) << "asked for, not known yet";
    ASSERT_TRUE(WaitFor([&] { return PlayerNotesModule->GetLabel(ben.UserId()) == 4; }, 15000));
    EXPECT_EQ(PlayerNotesModule->GetNotes(ben.UserId()), QStringLiteral("calls every river"));
}

} // namespace
