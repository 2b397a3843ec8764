// A tournament module whose requests are recorded instead of sent, whose lobby windows
// are recording stand-ins, and whose links to the user, lobby and process modules
// record what they were asked to do.
#pragma once

#include "core/TConversions.h"
#include "core/TDataList.h"
#include "tournaments/TTournamentModule.h"

#include "RecordingPresenter.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>
#include <memory>
#include <ostream>

// Lets gtest print QString values in failed assertions as quoted text instead of raw bytes.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace tourntest {

// What the module did to one lobby window.
struct WindowLog {
    // Counts each ShowTournamentLobby call. OpenLobbyIsShownAgainAndNotRequestedTwice expects 2
    // after showing the lobby again.
    int shown = 0;
    int hidden = 0;
    bool visible = false;
    // The last state passed to ShowTournamentLobby or UpdateButtons.
    cr::TournamentButtonState buttons;
    int buttonUpdates = 0;
    QString base, advanced, prizeRules, prizeLines;
    // A value of -1 means SetInfo was never called.
    int winners = -1;
    TCurrency pool;
    int tablesFilled = 0;
    // Stays -1 until FillTables runs; likewise playerCount until FillPlayers.
    int tableCount = -1;
    int playersFilled = 0;
    int playerCount = -1;
    int tablePlayersFor = -1;
    int addOnEnabled = 0;
    int infoShown = 0;
    QString infoStartingChips;
    // Stays -1 until ShowTournamentInfo runs, and also when it gets a null list; infoPrizes works
    // the same way.
    int infoLevels = -1;
    int infoPrizes = -1;
    // Set by the window's destructor, so a test can tell that the module destroyed the window.
    bool destroyed = false;
};

// Each call the module makes on the window is recorded in a WindowLog, so tests can check calls
// without a real window.
class FakeLobbyWindow : public cr::TournamentLobbyWindow {
public:
    // The log is shared with the fixture's windows map, so it outlives the window. Tests can still
    // read it after the module destroys the window.
    explicit FakeLobbyWindow(std::shared_ptr<WindowLog> Log) : FLog(std::move(Log)) {}
    ~FakeLobbyWindow() override { FLog->destroyed = true; }
    void ShowTournamentLobby(const cr::TournamentButtonState &State) override
    {
        FLog->buttons = State;
        ++FLog->shown;
        FLog->visible = true;
    }
    void UpdateButtons(const cr::TournamentButtonState &State) override
    {
        FLog->buttons = State;
        ++FLog->buttonUpdates;
    }
    void SetInfo(const QString &Base, const QString &Advanced, int Winners, TCurrency Pool, const QString &,
                 const QString &Rules, const QString &Lines) override
    {
        FLog->base = Base;
        FLog->advanced = Advanced;
        FLog->winners = Winners;
        FLog->pool = Pool;
        FLog->prizeRules = Rules;
        FLog->prizeLines = Lines;
    }
    void FillTables(const TDataList &Tables) override
    {
        ++FLog->tablesFilled;
        FLog->tableCount = Tables.ChildCount();
    }
    // Only the table id is kept; the player list is not recorded.
    void FillTablePlayers(int TableID, const TDataList &) override { FLog->tablePlayersFor = TableID; }
    void FillPlayers(const TDataList &Players) override
    {
        ++FLog->playersFilled;
        FLog->playerCount = Players.ChildCount();
    }
    void EnableAddOn() override { ++FLog->addOnEnabled; }
    void ShowTournamentInfo(int, const QString &StartingChips, const TDataList *Prizes,
                            const TDataList *Levels) override
    {
        ++FLog->infoShown;
        FLog->infoStartingChips = StartingChips;
        FLog->infoLevels = Levels ? Levels->ChildCount() : -1;
        FLog->infoPrizes = Prizes ? Prizes->ChildCount() : -1;
    }
    void HideLobby() override
    {
        ++FLog->hidden;
        FLog->visible = false;
    }
    bool IsLobbyVisible() const override { return FLog->visible; }

private:
    std::shared_ptr<WindowLog> FLog;
};

class TournamentModuleTest : public ::testing::Test {
protected:
    // The user id returned by the UserID hook. PlayerRow(Me) therefore lists the current user,
    // named p12.
    static constexpr int Me = 12;

    void SetUp() override
    {
        // Currency signs must be known before any reply is parsed or any buy-in is formatted.
        LoadCurrencies();
        module = std::make_unique<TTournamentModule>();
        TTournamentModule::Requests r;
        // Builds one recorder per command. Each writes "command id" into sent and reports success,
        // so the module never sees a failed send.
        auto record = [this](const char *Command) {
            return [this, Command](int ID) {
                sent << QStringLiteral("%1 %2").arg(QLatin1String(Command)).arg(ID);
                return true;
            };
        };
        r.GetInfo = record("togetinfo");
        r.GetPlayers = record("togetplayers");
        r.GetProcesses = record("togetprocesses");
        r.GetLevelsInfo = record("togetlevelsinfo");
        r.Unregister = record("tounregister");
        // The password goes inside brackets, so an empty password shows as "[]".
        r.Register = [this](int ID, const QString &Password) {
            sent << QStringLiteral("toregister %1 [%2]").arg(ID).arg(Password);
            return true;
        };
        r.Rebuy = [this](int ID, int Value) {
            sent << QStringLiteral("torebuy %1 %2").arg(ID).arg(Value);
            return true;
        };
        r.AutoRebuy = [this](int ID, int Value) {
            sent << QStringLiteral("toautorebuy %1 %2").arg(ID).arg(Value);
            return true;
        };
        module->SetRequests(r);

        TTournamentModule::Links &l = module->Hooks();
        // Each created window stores its log under the tournament id. A second window for the same
        // id would replace the earlier log in the map.
        l.CreateLobbyWindow =
            [this](TTournamentProcess &Process) -> std::unique_ptr<cr::TournamentLobbyWindow> {
            auto log = std::make_shared<WindowLog>();
            windows[Process.FTournamentID] = log;
            return std::make_unique<FakeLobbyWindow>(log);
        };
        // Each UI hook only appends one readable line to calls, and tests compare these lines.
        l.AskPassword.Set(nullptr, [this](int ID) { calls << QStringLiteral("password %1").arg(ID); });
        l.ShowTableMovePicture.Set(nullptr, [this] { calls << QStringLiteral("picture 2"); });
        l.ClosePictureMessage.Set(nullptr, [this] { calls << QStringLiteral("close picture"); });
        // Reads logged at call time, so a test can change the login state between calls.
        l.Logged = [this] { return logged; };
        l.UserID = [] { return Me; };
        l.ShowLogin.Set(nullptr, [this] { calls << QStringLiteral("login"); });
        l.MinimizeLobbyWindow.Set(nullptr, [this] { calls << QStringLiteral("minimize lobby"); });
        l.RestoreLobbyWindow.Set(nullptr, [this] { calls << QStringLiteral("restore lobby"); });
        l.OpenTournamentTable.Set(nullptr, [this](int Process, int Tournament, int Start, const QString &Name,
                                                  const QString &TournamentName, int Dispatcher) {
            calls << QStringLiteral("open table %1 %2 %3 [%4] [%5] %6")
                         .arg(Process)
                         .arg(Tournament)
                         .arg(Start)
                         .arg(Name, TournamentName)
                         .arg(Dispatcher);
        });
        l.ChangeTable.Set(nullptr, [this](int Old, int New, int Tournament, int Dispatcher,
                                          const QString &TName, const QString &PName, const QString &Reason) {
            calls << QStringLiteral("change table %1 %2 %3 %4 [%5] [%6] [%7]")
                         .arg(Old)
                         .arg(New)
                         .arg(Tournament)
                         .arg(Dispatcher)
                         .arg(TName, PName, Reason);
        });
        l.ShowBreak.Set(nullptr, [this](int Process, int Duration) {
            calls << QStringLiteral("break %1 %2").arg(Process).arg(Duration);
        });
        l.UpdateOptions.Set(nullptr, [this] { calls << QStringLiteral("update options"); });
        // The session counts as working by default; StoppingOneOfTwoKeepsTheMainLobbyMinimised
        // replaces this hook.
        l.SessionWorking = [] { return true; };
    }

    // Members are destroyed in reverse order of declaration, so windows would go before module.
    // Resetting here destroys the module first, while the maps and lists its hooks write into
    // still exist.
    void TearDown() override { module.reset(); }

    // Feeds a conversions reply into the shared Conversions object. It gives ids 2 and 3 the signs
    // $ and B$ and ids 1 and 4 no sign.
    static void LoadCurrencies()
    {
        pugi::xml_document doc;
        doc.load_string(R"(<object name="conversions"><apgetcurrencies result="0">
            <currency id="1" sign=""/><currency id="2" sign="$"/><currency id="3" sign="B$"/>
            <currency id="4" sign=""/></apgetcurrencies></object>)");
        Conversions.RunCommand(doc.document_element());
    }

    // Routes one reply object to the module.
    void Run(const QString &Xml)
    {
        pugi::xml_document doc;
        // The ASSERT returns from Run when the text is not well-formed XML, so a broken reply
        // fails the test instead of reaching the module.
        ASSERT_TRUE(doc.load_string(Xml.toUtf8().constData())) << Xml.toStdString();
        module->RunCommand(doc.document_element());
    }
    void Reply(const QString &Command)
    {
        // Replies reach the module wrapped in an object named tournament.
        Run(QStringLiteral("<object name=\"tournament\">%1</object>").arg(Command));
    }

    // A successful info reply with type 4, state 2, buy-in 10.00 + 1.00 in currency 2, one base
    // line, and a pot of 60 over 2 winners. Extra is inserted as further attributes.
    static QString Info(int ID, const QString &Extra = QString())
    {
        return QStringLiteral(
                   "<togetinfo result=\"0\" tournamentid=\"%1\" type=\"4\" state=\"2\" buyin=\"10.00\" "
                   "fee=\"1.00\" currencytypeid=\"2\" %2><base><line value=\"Sit &amp; Go\"/></base>"
                   "<prizepool pot=\"60\" winnerscount=\"2\"><line value=\"1st: $39.00\"/>"
                   "<line value=\"2nd: $21.00\"/></prizepool></togetinfo>")
            .arg(ID)
            .arg(Extra);
    }
    static QString Players(int ID, const QString &Rows)
    {
        return QStringLiteral("<togetplayers result=\"0\" tournamentid=\"%1\">%2</togetplayers>")
            .arg(ID)
            .arg(Rows);
    }
    static QString Processes(int ID, const QString &Rows)
    {
        return QStringLiteral("<togetprocesses result=\"0\" tournamentid=\"%1\">%2</togetprocesses>")
            .arg(ID)
            .arg(Rows);
    }
    // One player row with the name p<id>, city Town, 1500 chips, place 1, not finished and not at
    // any table. Extra adds or follows with more attributes.
    static QString PlayerRow(int UserID, const QString &Extra = QString())
    {
        return QStringLiteral("<player userid=\"%1\" name=\"p%1\" city=\"Town\" amount=\"1500\" place=\"1\" "
                              "finished=\"0\" processid=\"0\" %2/>")
            .arg(UserID)
            .arg(Extra);
    }

    // Opens a tournament lobby and answers its three first requests.
    void OpenLobby(int ID, const QString &PlayerRows = QString(), const QString &InfoExtra = QString())
    {
        // The caption is "Tournament <id>". The three replies follow in the order info, players,
        // processes, and the processes list is empty.
        module->StartTournament(ID, QStringLiteral("Tournament %1").arg(ID));
        Reply(Info(ID, InfoExtra));
        Reply(Players(ID, PlayerRows));
        Reply(Processes(ID, QString()));
    }

    // Keeps the presenter's messages of one kind, in the order they were shown.
    std::vector<RecordingPresenter::Shown> ShownOf(TMessagePresenter::Kind Kind) const
    {
        std::vector<RecordingPresenter::Shown> found;
        for (const auto &s : presenter.shown) {
            if (s.kind == Kind)
                found.push_back(s);
        }
        return found;
    }

    RecordingPresenter presenter;
    std::unique_ptr<TTournamentModule> module;
    // Window logs keyed by tournament id, filled by the CreateLobbyWindow hook.
    std::map<int, std::shared_ptr<WindowLog>> windows;
    // Each request the module sent, as "command id".
    QStringList sent;
    // Each hook the module called, as one line.
    QStringList calls;
    bool logged = true;
};

} // namespace tourntest
