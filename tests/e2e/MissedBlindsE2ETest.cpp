// Missed blinds through the whole chain: the player's view sends its choices, cardroomd's table
// keeps what the seat owes, and the player who comes back waiting for the big blind is dealt in
// when the big blind reaches his seat.
#include "TableE2ESupport.h"

#include "tables/TablesModule.h"

#include <QRegularExpression>

namespace {

using cr::test::PlayerSends;
using cr::test::WaitFor;

class MissedBlindsE2E : public cr::test::TableE2EFixture {
protected:
    void ConfigureServer(cr::ServerConfig &Config) override { Config.RobotDelayMs = 0; }

    void LogIn()
    {
        ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
        const cr::DemoAccount account = server->DemoAccounts().front();
        ParserModule->RegisterRoute("user", [this](const pugi::xml_node &Node) {
            const pugi::xml_node login = Node.child("uologin");
            if (login && login.attribute("result").as_int(-1) == 0)
                userID = login.attribute("userid").as_int();
        });
        ParserModule->SetUserIDSource([this] { return userID; });
        auto &links = ProcessModule->Hooks();
        links.Logged = [this] { return userID > 0; };
        links.UserID = [this] { return userID; };
        links.LoginName = [account] { return QString::fromStdString(account.LoginName); };
        ASSERT_TRUE(ParserModule->Send_Login(QString::fromStdString(account.LoginName),
                                             QString::fromStdString(account.Password)));
        ASSERT_TRUE(WaitFor([this] { return userID > 0; }, 15000));
    }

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

    QString PageText(TProcessForm &Form, const QString &Id)
    {
        QString value;
        bool done = false;
        Form.ShockwaveFlash->page()->runJavaScript(
            QStringLiteral("document.getElementById('%1').textContent").arg(Id), [&](const QVariant &v) {
                value = v.toString();
                done = true;
            });
        WaitFor([&] { return done; }, 10000);
        return value;
    }

    // Plays the table on until Done holds: the player checks or folds when it is his turn, and
    // the next hand is dealt at once instead of after the pause between hands.
    bool PlayUntil(TProcessForm &Form, int Seat, const std::function<bool()> &Done)
    {
        QString lastTurn;
        return WaitFor(
            [&] {
                cr::TableProcess &table = ServerTable();
                const cr::PokerTable &engine = table.Engine();
                if (Done())
                    return true;
                if (!engine.HandInProgress()) {
                    table.NextHandTimerTimer();
                } else if (engine.ActorSeat() == Seat) {
                    // One answer per decision: the hand, the street and what there is to call.
                    const QString turn = QStringLiteral("%1/%2/%3")
                                             .arg(engine.HandId())
                                             .arg(engine.Board().size())
                                             .arg(engine.CurrentOptions()->FCall);
                    if (turn == lastTurn)
                        return false;
                    lastTurn = turn;
                    const bool check = engine.CurrentOptions()->FCanCheck;
                    PlayerSends(Form, QStringLiteral("<gaaction><act type=\"%1\"/></gaaction>")
                                          .arg(check ? QStringLiteral("check") : QStringLiteral("fold")));
                }
                return false;
            },
            120000);
    }

    int userID = 0;
    int processID = 0;
};

// The player sits out until the big blind has passed him, comes back with "wait for the big blind"
// and is dealt in only when the big blind reaches his seat, posting that and nothing more.
TEST_F(MissedBlindsE2E, SitsOutComesBackWaitingAndIsDealtInAtTheBigBlind)
{
    LogIn();
    TProcessForm *form = OpenFirstTable();
    ASSERT_NE(form, nullptr);
    const auto snapshot =
        QRegularExpression(QStringLiteral("<procinit [^>]*minbuyin=\"([0-9.]+)\"")).match(ProcessLog());
    ASSERT_TRUE(snapshot.hasMatch());
    cr::TableProcess &table = ServerTable();
    int seat = 1;
    while (seat <= table.Engine().SeatCount() && table.Engine().Seat(seat).FOccupied)
        ++seat;
    ASSERT_LE(seat, table.Engine().SeatCount());
    PlayerSends(
        *form,
        QStringLiteral("<gaaction><sit seat=\"%1\" amount=\"%2\" waitbb=\"1\" autopost=\"1\"/></gaaction>")
            .arg(seat)
            .arg(snapshot.captured(1)));
    const auto dealtIn = [&] {
        const cr::PokerTable &engine = table.Engine();
        return engine.HandInProgress() && engine.Seat(seat).FInHand;
    };
    ASSERT_TRUE(PlayUntil(*form, seat, dealtIn)) << "the player is dealt in";

    // "Sit out next hand", ticked during the hand, takes effect when it is over.
    PlayerSends(*form, QStringLiteral("<gaaction><playeroptions sitoutnext=\"1\"/></gaaction>"));
    ASSERT_TRUE(WaitFor([&] { return table.Engine().Seat(seat).FBlinds.FSitOutNextHand; }, 10000));
    ASSERT_TRUE(PlayUntil(*form, seat, [&] { return table.Engine().Seat(seat).FSittingOut; }));
    ASSERT_TRUE(PlayUntil(*form, seat, [&] { return table.Engine().Seat(seat).FBlinds.FOwesBig; }))
        << "the big blind passes the seat of a player sitting out";
    ASSERT_TRUE(WaitFor(
        [&] { return ProcessLog().contains(QStringLiteral("<blinds seat=\"%1\" owe=").arg(seat)); }, 10000));

    // Back, waiting for the big blind: not dealt in until it comes.
    PlayerSends(*form, QStringLiteral("<gaaction><sitout value=\"0\"/></gaaction>"));
    ASSERT_TRUE(WaitFor([&] { return !table.Engine().Seat(seat).FSittingOut; }, 10000));
    ASSERT_TRUE(WaitFor(
        [&] {
            return PageText(*form, QStringLiteral("seatControls"))
                .contains(QStringLiteral("Waiting for the big blind"));
        },
        10000));
    ASSERT_TRUE(PlayUntil(*form, seat, dealtIn));
    const QString start = QStringLiteral("<handstart handid=\"%1\"").arg(table.Engine().HandId());
    QString hand;
    ASSERT_TRUE(WaitFor(
        [&] {
            const QString log = ProcessLog();
            const qsizetype at = log.indexOf(start);
            const qsizetype end = at < 0 ? -1 : log.indexOf(QStringLiteral("<deal "), at);
            if (end > at)
                hand = log.mid(at, end - at);
            return end > at;
        },
        10000));
    // He is the big blind: the only big blind posted, and nothing dead.
    EXPECT_TRUE(hand.contains(QStringLiteral("<post seat=\"%1\" type=\"bb\"").arg(seat)))
        << hand.toStdString();
    EXPECT_EQ(hand.count(QStringLiteral("type=\"bb\"")), 1) << hand.toStdString();
    EXPECT_FALSE(hand.contains(QStringLiteral("type=\"dead\""))) << hand.toStdString();
    EXPECT_FALSE(table.Engine().Seat(seat).FBlinds.Owes());
}

} // namespace
