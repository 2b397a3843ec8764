// Two tables at once against the demo card room: the player sits at two No Limit tables
// where robots play; once both wait for the player, the next-table key pressed at one
// moves the keyboard to the other, and the ⅔-pot key bets there, and only there.
#include "TableE2ESupport.h"

#include "tables/MultiTabling.h"
#include "tables/TableLayout.h"
#include "tables/TablesModule.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

using cr::test::PlayerSends;
using cr::test::WaitFor;

class MultiTableE2E : public cr::test::TableE2EFixture {
protected:
    void ConfigureServer(cr::ServerConfig &Config) override { Config.RobotDelayMs = 150; }

    // Presses a key where the keyboard focus is, as the player would.
    static void Press(Qt::Key Key, const QString &Text)
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no widget has the keyboard";
        QKeyEvent down(QEvent::KeyPress, Key, Qt::NoModifier, Text);
        QKeyEvent up(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
        QCoreApplication::sendEvent(target, &down);
        QCoreApplication::sendEvent(target, &up);
    }

    // The decisions a table's view sent, from the client's relay log.
    QStringList Decisions(int ProcessID)
    {
        Logger.Flush();
        const QString log = cr::test::ReadAll(clientDir.filePath(QStringLiteral("Process.log")));
        QStringList found;
        const QRegularExpression sent(
            QStringLiteral(
                "Received from Process ID=%1:\\s*\\n\\s*\\[[^\\]]*\\] (<gaaction><act [^\\n]*</gaaction>)")
                .arg(ProcessID));
        for (const auto &m : sent.globalMatch(log))
            found << m.captured(1);
        return found;
    }

    static QString Script(TProcessForm &Form, const QString &Code)
    {
        QString result;
        bool done = false;
        Form.ShockwaveFlash->page()->runJavaScript(Code, [&](const QVariant &Value) {
            result = Value.toString();
            done = true;
        });
        WaitFor([&] { return done; }, 10000);
        return result;
    }
};

TEST_F(MultiTableE2E, NextTableKeyMovesBetweenWaitingTablesAndAPresetKeyBetsAtTheFocusedOne)
{
    ASSERT_TRUE(WaitFor([] { return SessionModule->State() == ssWorking; }, 30000));
    LogIn();
    const int userID = UserModule->UserID();
    ASSERT_TRUE(WaitFor([] { return LobbyModule->Processes() && LobbyModule->Processes()->ChildCount() > 0; },
                        15000));

    // Two play-money No Limit Hold'em tables of the demo room, robots at each.
    // (10 seats, buy-in 200 to 1000, and 6 seats, buy-in 1000 to 5000)
    const int ids[2] = {116, 117};
    const char *buyIns[2] = {"500", "1000"};
    TProcessForm *forms[2] = {nullptr, nullptr};
    auto *tables =
        dynamic_cast<cr::TablesModule *>(server->Services().FindModule(cr::TablesModule::ModuleName));
    ASSERT_NE(tables, nullptr);
    for (int i = 0; i < 2; ++i) {
        LobbyModule->GoToTable(ids[i]);
        TGameProcess *table = ProcessModule->FindProcess(ids[i], 0);
        ASSERT_NE(table, nullptr);
        forms[i] = dynamic_cast<TProcessForm *>(table->FForm.get());
        ASSERT_TRUE(WaitFor([&] { return table->FState == psRunning && forms[i]->isVisible(); }, 60000));
        cr::TableProcess *served = tables->Table(ids[i]);
        ASSERT_NE(served, nullptr);
        int seat = 1;
        while (seat <= served->Engine().SeatCount() && served->Engine().Seat(seat).FOccupied)
            ++seat;
        ASSERT_LE(seat, served->Engine().SeatCount());
        PlayerSends(*forms[i], QStringLiteral("<gaaction><sit seat=\"%1\" amount=\"%2\"/></gaaction>")
                                   .arg(seat)
                                   .arg(QLatin1String(buyIns[i])));
        ASSERT_TRUE(WaitFor([&] { return served->SeatOfUser(userID) == seat; }, 15000));
    }
    // The two windows sit side by side, not one on top of the other.
    EXPECT_FALSE(forms[0]->frameGeometry().intersects(forms[1]->frameGeometry()));

    auto *multi = ProcessModule->findChild<cr::MultiTabling *>();
    ASSERT_NE(multi, nullptr);
    // Wait until both tables wait for the player at once, each offering a raise.
    auto canRaise = [&](int i) {
        return Script(*forms[i],
                      QStringLiteral("!!document.querySelector('#presets button:nth-child(2)')")) ==
               QLatin1String("true");
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            return multi->Queue().IsDue(ids[0]) && multi->Queue().IsDue(ids[1]) && canRaise(0) && canRaise(1);
        },
        150000))
        << "waiting: " << multi->Queue().Waiting().size();
    const int first = multi->Queue().Waiting().at(0);
    const int second = multi->Queue().Waiting().at(1);
    TProcessForm *firstForm = forms[first == ids[0] ? 0 : 1];
    TProcessForm *secondForm = forms[first == ids[0] ? 1 : 0];

    // The player looks at the table that waited longest, and presses the next-table key.
    firstForm->FocusTable();
    ASSERT_TRUE(WaitFor([&] { return firstForm->isActiveWindow(); }, 10000));
    const QStringList firstBefore = Decisions(first);
    Press(Qt::Key_N, QStringLiteral("n"));
    ASSERT_TRUE(WaitFor([&] { return secondForm->isActiveWindow(); }, 10000))
        << "the next-table key moves the keyboard to the other waiting table";

    // The ⅔-pot key bets the amount the ⅔-pot preset shows, at the focused table only.
    const QString twoThirds = Script(
        *secondForm, QStringLiteral("document.querySelector('#presets button:nth-child(2)').dataset.bet"));
    ASSERT_FALSE(twoThirds.isEmpty());
    Press(Qt::Key_2, QStringLiteral("2"));
    ASSERT_TRUE(WaitFor([&] { return !Decisions(second).isEmpty(); }, 10000));
    const QString decision = Decisions(second).constLast();
    const auto amount =
        QRegularExpression(QStringLiteral("type=\"(bet|raise)\" amount=\"([0-9.]+)\"")).match(decision);
    ASSERT_TRUE(amount.hasMatch()) << decision.toStdString();
    EXPECT_EQ(qRound(amount.captured(2).toDouble() * 100), twoThirds.toInt()) << decision.toStdString();
    EXPECT_EQ(Decisions(first), firstBefore) << "the key acted at the focused table only";

    // From there the key goes back to the table still waiting.
    ASSERT_TRUE(WaitFor([&] { return !multi->Queue().IsDue(second); }, 10000));
    if (multi->Queue().IsDue(first)) {
        Press(Qt::Key_N, QStringLiteral("n"));
        EXPECT_TRUE(WaitFor([&] { return firstForm->isActiveWindow(); }, 10000));
    }
    const QString folder = qEnvironmentVariable("CR_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        secondForm->grab().save(QDir(folder).filePath(QStringLiteral("multitable-focused.png")));
    }
}

} // namespace
