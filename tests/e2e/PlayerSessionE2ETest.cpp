// A player's whole session, scripted, against a real cardroomd: log in, take a seat at a
// play-chip table, play thirty hands going all-in until the chips are gone, buy in again from
// the offer, open the cashier and its play-chip reload, leave the table (confirming), log off
// and exit. After every step the client must still answer: no modal window left behind, the
// table's page answers, and the lobby takes a click. Balances are checked against the
// server's ledger on the table and in the cashier.
#include "ClientE2EFixture.h"

#include "ModalProbe.h"
#include "UserInput.h"

#include "cashier/Ledger.h"
#include "cashier/Money.h"
#include "protocol/ServerServices.h"
#include "tables/TablesModule.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using cr::test::ModalProbe;
using cr::test::Patience;
using cr::test::UserClick;
using cr::test::WaitFor;

constexpr int PlayTable = 116; // NL Hold'em, play chips, 5/10, buy-in 200 to 1,000
constexpr int Holdem = 1;
constexpr int HandsToPlay = 30;

class PlayerSessionE2E : public cr::test::ClientE2EFixture {
protected:
    void SetUp() override
    {
        ClientE2EFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Robots act at once and the next hand follows quickly; the rebuy offer keeps its time.
        auto *tables = dynamic_cast<cr::TablesModule *>(server->Services().FindModule("tables"));
        ASSERT_NE(tables, nullptr);
        tables->SetTiming(cr::TableTiming{0, 200, 90000});
    }

    // Runs script in the table's page and waits for its value.
    QVariant Eval(const QString &Script)
    {
        auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
        form->ShockwaveFlash->page()->runJavaScript(Script, [result](const QVariant &Value) {
            result->first = true;
            result->second = Value;
        });
        WaitFor([&] { return result->first; }, 10000);
        return result->first ? result->second : QVariant(QStringLiteral("<no answer>"));
    }

    // Clicks an element of the page as the player's click would reach it.
    bool Click(const QString &Selector)
    {
        return Eval(QStringLiteral("(() => { const e = document.querySelector('%1'); if (!e) return false; "
                                   "e.click(); return true; })()")
                        .arg(Selector))
            .toBool();
    }

    QJsonObject PageState()
    {
        const QString json = Eval(QStringLiteral(R"JS((() => {
            const $ = (id) => document.getElementById(id);
            const me = document.querySelector('.seat.me');
            return JSON.stringify({
              turn: !!document.querySelector('#actionButtons .action'),
              buyIn: !$('buyIn').classList.contains('hidden'),
              buyInTitle: $('buyInTitle').textContent,
              confirm: !$('confirmLeave').classList.contains('hidden'),
              balance: $('balance').textContent,
              stack: me ? me.querySelector('.stack').textContent : '',
              notice: $('notice').classList.contains('hidden') ? '' : $('notice').textContent,
              seated: !!me,
            });
          })())JS"))
                                 .toString();
        return QJsonDocument::fromJson(json.toUtf8()).object();
    }

    // The client answers: nothing modal is left, the table's page answers a script, a
    // zero-length timer fires, and the lobby takes a click on its game buttons.
    void ExpectAnswers(const char *Step, bool ClickLobby)
    {
        SCOPED_TRACE(Step);
        ASSERT_TRUE(WaitFor(
            [] { return !QApplication::activeModalWidget() && !QGuiApplication::modalWindow(); }, 5000))
            << "a modal window is left after: " << Step;
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        ASSERT_TRUE(WaitFor([&] { return fired; }, 5000)) << "the event loop stalls after: " << Step;
        if (form && ProcessModule->FindProcess(PlayTable, 0)) {
            ASSERT_EQ(Eval(QStringLiteral("1 + 1")).toInt(), 2) << "the table's page does not answer";
        }
        if (!ClickLobby)
            return;
        LobbyForm->ShowLobbyWindow();
        QPushButton *holdem = nullptr;
        QPushButton *other = nullptr;
        for (QPushButton *button : LobbyForm->SubCategoryButtons()) {
            if (button->toolTip() == QLatin1String("Hold'em"))
                holdem = button;
            else if (!other && button->isEnabled())
                other = button;
        }
        ASSERT_TRUE(holdem && other);
        ASSERT_TRUE(UserClick(other));
        ASSERT_NE(LobbyModule->SubCategoryID(), Holdem)
            << "the lobby does not answer the mouse after: " << Step;
        ASSERT_TRUE(UserClick(holdem));
        ASSERT_EQ(LobbyModule->SubCategoryID(), Holdem)
            << "the lobby does not answer the mouse after: " << Step;
        if (form && form->isVisible())
            form->ShowTable();
    }

    std::int64_t LedgerPlayChips()
    {
        return cr::Ledger(server->Services().Db)
                   .BalanceOf(UserModule->UserID(), TCashierModule::PlayMoney)
                   .Available /
               cr::Money::Unit;
    }

    static qint64 Digits(const QString &Text)
    {
        QString digits = Text;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        return digits.isEmpty() ? -1 : digits.toLongLong();
    }

    int HandsEnded(qsizetype From)
    {
        Logger.Flush();
        const QString log = cr::test::ReadAll(clientDir.filePath(QStringLiteral("Process.log")));
        return static_cast<int>(log.mid(From).count(QStringLiteral("<handend")));
    }

    // What the page sent since the log was at offset From, readiness answers left out.
    QString PageSent(qsizetype From)
    {
        Logger.Flush();
        const QStringList lines = cr::test::ReadAll(clientDir.filePath(QStringLiteral("Process.log")))
                                      .mid(From)
                                      .split(QLatin1Char('\n'));
        QStringList sent;
        for (qsizetype i = 0; i + 2 < lines.size(); ++i)
            if (lines[i].contains(QStringLiteral("Received from Process ID")) &&
                !lines[i + 2].contains(QStringLiteral("readytoreceive")))
                sent << lines[i + 2];
            else if (lines[i].contains(QStringLiteral("<error")) ||
                     lines[i].contains(QStringLiteral("<sit ")))
                sent << QStringLiteral("(to the page) ") + lines[i].left(400);
        return sent.join(QLatin1Char(' '));
    }

    void Screenshot(const QString &Name)
    {
        const QString folder = qEnvironmentVariable("CR_SCREENSHOT_DIR");
        if (!folder.isEmpty() && form) {
            QDir().mkpath(folder);
            form->grab().save(QDir(folder).filePath(QStringLiteral("session-%1.png").arg(Name)));
        }
    }

    TProcessForm *form = nullptr;
};

TEST_F(PlayerSessionE2E, ThirtyHandsABustARebuyTheCashierAndLogOffAndExit)
{
    LogIn();
    ExpectAnswers("log in", true);

    // The table opens from the lobby's Hold'em list and runs.
    LobbyModule->SelectSubCategory(Holdem);
    ASSERT_TRUE(WaitFor(
        [] {
            return LobbyModule->SubCategoryID() == Holdem && LobbyModule->Processes() &&
                   LobbyModule->Processes()->FindChild(PlayTable);
        },
        Patience));
    LobbyModule->GoToTable(PlayTable);
    TGameProcess *table = ProcessModule->FindProcess(PlayTable, 0);
    ASSERT_NE(table, nullptr);
    form = dynamic_cast<TProcessForm *>(table->FForm.get());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(WaitFor([&] { return table->FState == psRunning && form->isVisible(); }, 60000));
    ASSERT_TRUE(WaitFor(
        [&] { return Eval(QStringLiteral("!!document.querySelector('[data-sit]')")).toBool(); }, Patience));
    ExpectAnswers("open the table", true);

    // Sit down with the smallest buy-in from the buy-in window.
    Logger.Flush();
    const qsizetype from = cr::test::ReadAll(clientDir.filePath(QStringLiteral("Process.log"))).size();
    ASSERT_TRUE(Click(QStringLiteral("[data-sit]")));
    ASSERT_TRUE(WaitFor([&] { return PageState().value(QStringLiteral("buyIn")).toBool(); }, Patience));
    Eval(QStringLiteral("(() => { const a = document.getElementById('buyInAmount'); a.value = '200'; "
                        "a.dispatchEvent(new Event('change')); })()"));
    ASSERT_TRUE(Click(QStringLiteral("#buyInOk")));
    ASSERT_TRUE(WaitFor([&] { return PageState().value(QStringLiteral("seated")).toBool(); }, Patience))
        << "not seated; page answers: " << Eval(QStringLiteral("1 + 1")).toString().toStdString()
        << "; page: " << QJsonDocument(PageState()).toJson(QJsonDocument::Compact).toStdString()
        << "; client log: "
        << cr::test::ReadAll(clientDir.filePath(QStringLiteral("DAZ.log"))).right(2000).toStdString()
        << "; the page sent: " << PageSent(from).toStdString();
    ExpectAnswers("sit down", true);
    Screenshot(QStringLiteral("seated"));

    // Thirty hands or more, going all-in at every turn until the chips have gone once and
    // been bought again, then calling.
    int rebuys = 0;
    int lastCount = 0;
    bool balanceChecked = false;
    while (HandsEnded(from) < HandsToPlay || rebuys == 0) {
        ASSERT_LT(HandsEnded(from), 4 * HandsToPlay) << "no bust in " << 4 * HandsToPlay << " hands all-in";
        const QJsonObject page = PageState();
        if (page.value(QStringLiteral("buyIn")).toBool() &&
            page.value(QStringLiteral("buyInTitle")).toString() == QLatin1String("You are out of chips")) {
            Screenshot(QStringLiteral("out-of-chips"));
            ASSERT_TRUE(Click(QStringLiteral("#buyInOk")));
            ASSERT_TRUE(WaitFor(
                [&] {
                    const QJsonObject now = PageState();
                    return !now.value(QStringLiteral("buyIn")).toBool() &&
                           Digits(now.value(QStringLiteral("stack")).toString()) > 0;
                },
                Patience))
                << "the rebuy did not reach the table";
            ++rebuys;
            // The table's balance follows the server's ledger after the rebuy.
            const bool same = WaitFor(
                [&] {
                    return Digits(PageState().value(QStringLiteral("balance")).toString()) ==
                           LedgerPlayChips();
                },
                Patience);
            EXPECT_TRUE(same) << "table shows "
                              << PageState().value(QStringLiteral("balance")).toString().toStdString()
                              << ", the server holds " << LedgerPlayChips();
            balanceChecked = balanceChecked || same;
            ExpectAnswers("buy in again", true);
            continue;
        }
        if (page.value(QStringLiteral("turn")).toBool()) {
            // All-in until the first bust (the All-in preset, the fourth, then the bet or raise
            // button), so the balance lasts for the rest; else call or check. A call of the whole
            // stack asks first: the player confirms.
            const bool shoved = rebuys == 0 && Click(QStringLiteral("#presets button:nth-child(4)")) &&
                                (Click(QStringLiteral("#actionButtons .action.raise")) ||
                                 Click(QStringLiteral("#actionButtons .action.bet")));
            if (!shoved && !Click(QStringLiteral("#actionButtons .action.call")))
                Click(QStringLiteral("#actionButtons .action.check"));
            Click(QStringLiteral("#confirmAllIn:not(.hidden) #confirmAllInOk"));
        }
        const int count = HandsEnded(from);
        if (count != lastCount) {
            lastCount = count;
            ExpectAnswers("a hand", count % 10 == 0);
        }
        WaitFor([] { return false; }, 50);
    }
    EXPECT_GE(rebuys, 1);
    EXPECT_TRUE(balanceChecked);
    Screenshot(QStringLiteral("after-30-hands"));

    // The cashier shows the play chips the server holds; its reload answers (the balance is
    // above the reload limit: the reason is shown and answered) and the cashier closes.
    CashierModule->ShowCashier();
    ASSERT_TRUE(WaitFor([] { return CashierForm->isVisible(); }, Patience));
    ASSERT_TRUE(WaitFor([&] { return Digits(CashierForm->PlayLabels[0]->text()) / 100 == LedgerPlayChips(); },
                        Patience))
        << "cashier shows " << CashierForm->PlayLabels[0]->text().toStdString() << ", the server holds "
        << LedgerPlayChips();
    ModalProbe reload;
    ASSERT_TRUE(UserClick(CashierForm->ReloadChipsButton));
    ASSERT_TRUE(WaitFor([&] { return reload.Done(); }, Patience));
    if (reload.Result().Seen) {
        EXPECT_TRUE(reload.Result().Visible);
        EXPECT_TRUE(reload.Result().Answered);
    }
    ASSERT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }, 5000));
    ASSERT_TRUE(UserClick(CashierForm->LeaveButton));
    ASSERT_TRUE(WaitFor([] { return !CashierForm->isVisible(); }, 5000)) << "Leave Cashier does not answer";
    ExpectAnswers("the cashier's reload", true);

    // "Leave" with chips on the table asks first; confirmed, the table closes and the chips
    // are back in the balance.
    // Robots dealt on meanwhile: a player left all in may have lost, so he buys in again first.
    ASSERT_TRUE(WaitFor(
        [&] {
            const QJsonObject now = PageState();
            if (now.value(QStringLiteral("buyIn")).toBool())
                Click(QStringLiteral("#buyInOk"));
            return Digits(now.value(QStringLiteral("stack")).toString()) > 0;
        },
        Patience))
        << "no chips on the table: " << QJsonDocument(PageState()).toJson().toStdString()
        << "; the table said: "
        << (Logger.Flush(), cr::test::ReadAll(clientDir.filePath(QStringLiteral("Process.log"))).right(3000))
               .toStdString();
    ASSERT_TRUE(Click(QStringLiteral("#leaveButton")));
    ASSERT_TRUE(WaitFor([&] { return PageState().value(QStringLiteral("confirm")).toBool(); }, Patience))
        << "Leave closed the table without asking";
    ASSERT_NE(ProcessModule->FindProcess(PlayTable, 0), nullptr);
    Screenshot(QStringLiteral("leave-asked"));
    // The click closes the page at once, so its script may never answer; the window's going is
    // what counts.
    Click(QStringLiteral("#confirmLeaveOk"));
    ASSERT_TRUE(WaitFor([] { return ProcessModule->FindProcess(PlayTable, 0) == nullptr; }, Patience));
    form = nullptr;
    EXPECT_EQ(
        cr::Ledger(server->Services().Db).BalanceOf(UserModule->UserID(), TCashierModule::PlayMoney).Reserved,
        0);
    ExpectAnswers("leave the table", true);

    // Log Off And Exit: the question, the exit window, the end.
    QAction *logOff = LobbyForm->MenuItem(QStringLiteral("LogOffItem"));
    ASSERT_NE(logOff, nullptr);
    ModalProbe question;
    std::unique_ptr<ModalProbe> exitProbe;
    QTimer arm;
    arm.setInterval(10);
    QObject::connect(&arm, &QTimer::timeout, [&] {
        if (!question.Done() || exitProbe)
            return;
        exitProbe = std::make_unique<ModalProbe>(
            [](QWidget *Modal) { static_cast<TExitForm *>(Modal)->ExitTimerTimer(); }, Patience);
    });
    arm.start();
    logOff->trigger();
    ASSERT_TRUE(WaitFor([&] { return exitProbe && exitProbe->Done(); }, Patience));
    arm.stop();
    EXPECT_TRUE(question.Result().Answered);
    EXPECT_TRUE(exitProbe->Result().Visible);
    EXPECT_TRUE(WaitFor([this] { return quits == 1; }, 5000)) << "the application did not end";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
