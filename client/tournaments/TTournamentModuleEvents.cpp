// The server's tournament events: a tournament table starts or moves, breaks begin and
// end, the tournament ends for the player or altogether, and the player is registered
// into a follow-up tournament.
#include "tournaments/TTournamentModule.h"

#include "core/TLogger.h"
#include "core/TMessagePresenter.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

QString Text(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).value());
}

// An integer attribute; 0 when missing or not a whole number.
int Number(const pugi::xml_node &Node, const char *Name)
{
    bool ok = false;
    const int value = Text(Node, Name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString ElementXML(const pugi::xml_node &Node)
{
    struct Writer : pugi::xml_writer {
        std::string text;
        void write(const void *data, size_t size) override
        {
            text.append(static_cast<const char *>(data), size);
        }
    } writer;
    Node.print(writer, "", pugi::format_raw);
    return QString::fromStdString(writer.text);
}

void ShowNotice(const QString &Text)
{
    cr::MessagePresenter().Present(TMessagePresenter::Kind::Notice, Text, QStringLiteral("Information..."));
}

// What one event carries, with the defaults for what it leaves out.
struct EventFields {
    QString Msg;
    int TournamentID = 0;
    QString TournamentName;
    int OldProcessID = 0;
    int ProcessID = 0;
    QString ProcessName;
    int ActionDispatcherID = 0;
    int OldTournamentID = 0;
    int BreakDuration = 0;
};

} // namespace

// Logs the raw element, reads every field before branching, then acts on the lowercased "action";
// an action not listed here does nothing. Missing names get defaults: for tournament 42 and
// process 7 with neither name sent, the tournament is "Tournament #42" and the process "42 7".
void TTournamentModule::Run_TournamentEvent(const pugi::xml_node &Node)
{
    Logger.Log(QStringLiteral("##### \r\n") + ElementXML(Node), 2);
    EventFields e;
    e.Msg = Text(Node, "msg");
    const QString action = Text(Node, "action").toLower();
    e.TournamentID = Number(Node, "tournamentid");
    e.TournamentName = Node.attribute("tournamentname")
                           ? Text(Node, "tournamentname")
                           : QStringLiteral("Tournament #") + QString::number(e.TournamentID);
    e.OldProcessID = Number(Node, "oldprocessid");
    e.ProcessID = Number(Node, "processid");
    e.ProcessName = Node.attribute("processname")
                        ? Text(Node, "processname")
                        : QString::number(e.TournamentID) + QLatin1Char(' ') + QString::number(e.ProcessID);
    e.ActionDispatcherID = Number(Node, "actiondispatcherid");
    e.OldTournamentID = Number(Node, "oldtournamentid");
    e.BreakDuration = Number(Node, "breakduration");

    // Looked up once before branching. "start" and "autoregistration" act without an open lobby;
    // the table events that follow need one.
    TTournamentProcess *open = FindTournament(e.TournamentID);
    auto logAction = [](const char *Name) {
        Logger.Log(
            QStringLiteral("TournamentModule.Run_TournamentEvent action is \"%1\"").arg(QLatin1String(Name)),
            1);
    };

    // The lobby is started before the table opens; the break duration is passed on as the table's
    // start duration.
    if (action == QLatin1String("start")) {
        logAction("start");
        StartTournament(e.TournamentID, e.TournamentName);
        FLinks.OpenTournamentTable(e.ProcessID, e.TournamentID, e.BreakDuration, e.ProcessName,
                                   e.TournamentName, e.ActionDispatcherID);
    } else if (action == QLatin1String("changetable")) {
        // A table move for a tournament whose lobby is not open is dropped without showing the
        // move picture.
        if (!open)
            return;
        FLinks.ShowTableMovePicture();
        logAction("changetable");
        StartTournament(e.TournamentID, e.TournamentName);
        FLinks.ChangeTable(e.OldProcessID, e.ProcessID, e.TournamentID, e.ActionDispatcherID,
                           e.TournamentName, e.ProcessName, e.Msg);
    } else if (action == QLatin1String("break")) {
        // A break of zero or negative length is ignored entirely, so rebuys stay as they were.
        if (!open || e.BreakDuration <= 0)
            return;
        // Rebuys stay off for the break. Every open table's options and this lobby's buttons are
        // redrawn so the change shows everywhere.
        open->FRebuyAllowed = false;
        FLinks.ShowBreak(e.ProcessID, e.BreakDuration);
        FLinks.UpdateOptions();
        RefreshButtons(*open);
    } else if (action == QLatin1String("endbreak")) {
        if (open)
            FLinks.ClosePictureMessage();
    } else if (action == QLatin1String("finishtournament")) {
        // The rebuy state is changed and the notice shown only for an open lobby.
        if (!open)
            return;
        open->FRebuyAllowed = false;
        RefreshButtons(*open);
        ShowNotice(e.Msg);
    } else if (action == QLatin1String("congratulations") || action == QLatin1String("userlost")) {
        if (open)
            ShowNotice(e.Msg);
    } else if (action == QLatin1String("autoregistration")) {
        // The stored id, name and message are read later by RegisterInfoTimerTimer. A second
        // autoregistration before the timer fires overwrites them, so only the latest is shown.
        FAutoRegID = e.TournamentID;
        FAutoRegName = e.TournamentName;
        FAutoRegMessage = e.Msg;
        // The old lobby is hidden and stopped only if it is still open.
        if (FindTournament(e.OldTournamentID))
            FinishTournament(e.OldTournamentID);
        FRegisterInfoTimer.start();
    }
}

// Stops its timer first, so each start of FRegisterInfoTimer leads to one modal notice and one
// StartTournament for the stored follow-up tournament.
void TTournamentModule::RegisterInfoTimerTimer()
{
    FRegisterInfoTimer.stop();
    Guarded("RegisterInfoTimerTimer", [this] {
        cr::MessagePresenter().Present(TMessagePresenter::Kind::InfoModal, FAutoRegMessage,
                                       QStringLiteral("Information..."));
        StartTournament(FAutoRegID, FAutoRegName);
    });
}
