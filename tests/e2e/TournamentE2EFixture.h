#pragma once

// The client with its tournament module, tournament lobby windows, picture message window and
// transaction history against a cardroomd in this process whose tournaments move on quickly:
// robots act at once, hands follow each other closely and the test raises the blinds through
// the tournament's own level handler. Helpers read and drive a table's page as the player
// would, answer every message box as the player would, and add up the money that must stay
// constant while tournaments run.

#include "ClientE2EFixture.h"

#include "ModalProbe.h"

#include "cashier/Ledger.h"
#include "cashier/forms/TTransactionHistoryForm.h"
#include "store/Database.h"
#include "tournaments/TTournamentModule.h"
#include "tournaments/TournamentStore.h"
#include "tournaments/TournamentsModule.h"
#include "tournaments/forms/TTournamentLobbyForm.h"
#include "ui/forms/SkinPicture.h"
#include "ui/forms/TPasswordForm.h"
#include "ui/forms/TPictureMessageForm.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <memory>
#include <vector>

namespace cr::test {

// Answers every modal window as the player would (Return), one after another, and keeps what
// each one showed. The probes run inside the windows' own modal loops.
class ModalAnswerer : public QObject {
public:
    ModalAnswerer()
    {
        FArm.setInterval(10);
        QObject::connect(&FArm, &QTimer::timeout, this, [this] { Tick(); });
        FArm.start();
        Tick();
    }

    // Whether a modal window with Part in its text was seen (and answered).
    bool Saw(const QString &Part) const
    {
        for (const ModalSeen &seen : FSeen)
            if (seen.Text.contains(Part))
                return true;
        return false;
    }
    const std::vector<ModalSeen> &Seen() const { return FSeen; }
    QString Texts() const
    {
        QStringList texts;
        for (const ModalSeen &seen : FSeen)
            texts << seen.Text;
        return texts.join(QStringLiteral(" | "));
    }

private:
    void Tick()
    {
        // A probe stops its timer before it types the answer, which may run this tick.
        if (FProbe && (!FProbe->Done() || (FProbe->Result().Settled && !FProbe->Result().Answered)))
            return;
        if (FProbe && FProbe->Result().Seen)
            FSeen.push_back(FProbe->Result());
        FProbe = std::make_unique<ModalProbe>();
    }

    QTimer FArm;
    std::unique_ptr<ModalProbe> FProbe;
    std::vector<ModalSeen> FSeen;
};

class TournamentE2EFixture : public ClientE2EFixture {
protected:
    void ConfigureServer(cr::ServerConfig &Config) override
    {
        ClientE2EFixture::ConfigureServer(Config);
        // Reproducible seating and cards.
        Config.Seed = 20261217;
    }

    void SetUp() override
    {
        ClientE2EFixture::SetUp();
        if (HasFatalFailure())
            return;
        tournaments = dynamic_cast<cr::TournamentsModule *>(
            server->Services().FindModule(cr::TournamentsModule::ModuleName));
        ASSERT_NE(tournaments, nullptr);
        // Robots act at once, the next hand follows soon, the first hand comes at once.
        tournaments->SetTiming(cr::TournamentTiming{0, 150, 5000, 0, 0});
    }

    // --- money ---------------------------------------------------------------------------

    // The money of one currency that must not change while tournaments run, from the server's
    // ledger and its stored tournaments: every account's balance (available and reserved), the
    // prize money the tournaments still hold and the fees they took, less what the house put
    // in for robots (net of what robots won back for it).
    std::int64_t ConservedMoney(int Currency)
    {
        cr::Database &db = server->Services().Db;
        cr::Ledger ledger(db);
        std::int64_t sum = 0;
        QSqlQuery users = db.Exec(QStringLiteral("SELECT id FROM users"));
        while (users.next()) {
            const cr::Balance b = ledger.BalanceOf(users.value(0).toInt(), Currency);
            sum += b.Available + b.Reserved;
        }
        for (const cr::TournamentStore::Run &run : cr::TournamentStore::AllRuns(db))
            if (run.Currency == Currency)
                sum += (run.Pool - run.Paid) + run.Fees - (run.HouseIn - run.HouseOut);
        return sum;
    }

    // --- the tournament lobby ------------------------------------------------------------

    // Opens a tournament from the lobby's Sit & Go's list as a double click on its row does,
    // and waits for its lobby window.
    TTournamentLobbyForm *OpenFromSitAndGoList(int TournamentID)
    {
        LobbyModule->SelectSubCategory(TLobbyModule::SitAndGoID);
        if (!WaitFor(
                [&] {
                    return LobbyModule->SubCategoryID() == TLobbyModule::SitAndGoID &&
                           LobbyModule->Processes() && LobbyModule->Processes()->FindChild(TournamentID);
                },
                Patience))
            return nullptr;
        LobbyModule->GoToTable(TournamentID);
        TTournamentLobbyForm *form = nullptr;
        WaitFor(
            [&] {
                TTournamentProcess *open = TournamentModule->FindTournament(TournamentID);
                form = open ? dynamic_cast<TTournamentLobbyForm *>(open->FLobbyForm.get()) : nullptr;
                return form && form->isVisible();
            },
            Patience);
        return form && form->isVisible() ? form : nullptr;
    }

    // The open table of a tournament, or null: a tournament table, or a Mini-Tourney's table
    // (opened from the lobby, under the tournament's id).
    static TGameProcess *TournamentTable(int TournamentID)
    {
        for (const auto &process : ProcessModule->Processes())
            if ((process->FKind == pkTournamentTable && process->FTournamentID == TournamentID) ||
                process->FProcessID == TournamentID)
                return process.get();
        return nullptr;
    }

    // Waits until the table is running in a visible window whose page answers.
    bool TableRuns(TGameProcess *Table)
    {
        auto *window = Table ? dynamic_cast<TProcessForm *>(Table->FForm.get()) : nullptr;
        return window && WaitFor([&] { return Table->FState == psRunning && window->isVisible(); }, 60000) &&
               WaitFor([&] { return PageState(window).value(QStringLiteral("seated")).toBool(); }, Patience);
    }

    // --- the table's page ----------------------------------------------------------------

    // Runs script in the table's page and waits for its value.
    static QVariant Eval(TProcessForm *Form, const QString &Script)
    {
        auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
        Form->ShockwaveFlash->page()->runJavaScript(Script, [result](const QVariant &Value) {
            result->first = true;
            result->second = Value;
        });
        WaitFor([&] { return result->first; }, 10000);
        return result->first ? result->second : QVariant(QStringLiteral("<no answer>"));
    }

    // Clicks an element of the page as the player's click would reach it.
    static bool Click(TProcessForm *Form, const QString &Selector)
    {
        return Eval(Form,
                    QStringLiteral("(() => { const e = document.querySelector('%1'); if (!e) return false; "
                                   "e.click(); return true; })()")
                        .arg(Selector))
            .toBool();
    }

    static QJsonObject PageState(TProcessForm *Form)
    {
        const QString json = Eval(Form, QStringLiteral(R"JS((() => {
            const $ = (id) => document.getElementById(id);
            const me = document.querySelector('.seat.me');
            return JSON.stringify({
              turn: !!document.querySelector('#actionButtons .action'),
              notice: $('notice').classList.contains('hidden') ? '' : $('notice').textContent,
              seated: !!me,
              stack: me ? me.querySelector('.stack').textContent : '',
              seats: document.querySelectorAll('.seat .stack').length,
            });
          })())JS"))
                                 .toString();
        return QJsonDocument::fromJson(json.toUtf8()).object();
    }

    // At the player's turn: all in when AllIn (the last preset, then bet or raise), else call
    // or check. True when the player acted.
    static bool Act(TProcessForm *Form, bool AllIn)
    {
        if (!PageState(Form).value(QStringLiteral("turn")).toBool())
            return false;
        if (AllIn && Click(Form, QStringLiteral("#presets button:last-child")) &&
            (Click(Form, QStringLiteral("#actionButtons .action.raise")) ||
             Click(Form, QStringLiteral("#actionButtons .action.bet"))))
            return true;
        return Click(Form, QStringLiteral("#actionButtons .action.call")) ||
               Click(Form, QStringLiteral("#actionButtons .action.check"));
    }

    // Raises the blinds of a running tournament through its level handler, as its clock would.
    void RaiseBlinds(int TournamentID)
    {
        cr::Tournament *t = tournaments->Find(TournamentID);
        if (t && t->Tables() && t->CurrentState() == cr::Tournament::Running)
            t->Tables()->LevelTimerTimer();
    }

    std::string ClientLog(int Chars = 3000)
    {
        Logger.Flush();
        return ReadAll(clientDir.filePath(QStringLiteral("DAZ.log"))).right(Chars).toStdString();
    }

    cr::TournamentsModule *tournaments = nullptr;
};

} // namespace cr::test
