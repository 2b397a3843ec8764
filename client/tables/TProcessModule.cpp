// The process registry: opening, loading, changing and closing tables.
#include "tables/TProcessModule.h"

#include "core/Guarded.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "files/TDownloadSession.h"
#include "files/TFileManagerModule.h"
#include "lobby/TLobbyModule.h"
#include "net/TParserModule.h"
#include "net/TTCPSocketModule.h"

#include <QRegularExpression>

#include <algorithm>

// Set by the constructor; the destructor clears it only while it still points at that instance.
TProcessModule *ProcessModule = nullptr;

namespace {

// Shows a warning box with the given text through the application's message presenter.
void ShowWarning(const QString &Text)
{
    cr::MessagePresenter().Present(TMessagePresenter::Kind::Warning, Text, QString());
}

// Each default request first checks that its global module exists. Without it, the bool requests
// answer false, the download requests answer -1 and PlayerLogoPath answers an empty string. Owner
// is passed on to the file manager with each download.
TProcessModule::Requests DefaultRequests(TProcessModule *Owner)
{
    TProcessModule::Requests r;
    r.CheckEnter = [](int ProcessID) { return ParserModule && ParserModule->Send_CheckEnter(ProcessID); };
    r.ProcInit = [](int ProcessID, const QString &Password) {
        return ParserModule && ParserModule->Send_procinit(ProcessID, Password);
    };
    r.GameAction = [](const QString &Text) { return TCPSocketModule && TCPSocketModule->Send(Text); };
    r.ResetAllIn = [] { return ParserModule && ParserModule->Send_ResetAllIn(); };
    r.ProcessFiles = [Owner](int ProcessID, std::function<void(TDownloadSession &)> Hook) {
        return FileManagerModule ? FileManagerModule->RequestProcessFiles(ProcessID, std::move(Hook), Owner)
                                 : -1;
    };
    r.PlayerLogo = [Owner](int UserID, int Version, std::function<void(TDownloadSession &)> Hook) {
        return FileManagerModule
                   ? FileManagerModule->RequestPlayerLogo(UserID, Version, std::move(Hook), Owner)
                   : -1;
    };
    r.PlayerLogoPath = [](int UserID) {
        return FileManagerModule ? FileManagerModule->PlayerLogoPath(UserID) : QString();
    };
    return r;
}

} // namespace

TProcessModule::TProcessModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ProcessModule"));
    // The timer repeats, but FinishProcessTimerTimer stops it on every tick, so it fires once for
    // each batch of queued stops.
    FFinishProcessTimer.setInterval(FinishProcessInterval);
    FFinishProcessTimer.setSingleShot(false);
    connect(&FFinishProcessTimer, &QTimer::timeout, this, &TProcessModule::FinishProcessTimerTimer);
    FRequests = DefaultRequests(this);

    // Defaults until the user module links its own: nobody is logged in and the user ID is 0.
    FLinks.Logged = [] { return false; };
    FLinks.UserID = [] { return 0; };
    FLinks.MinimizeLobbyWindow.Set(nullptr, [] {
        if (LobbyModule)
            LobbyModule->MinimizeLobbyWindow();
    });
    FLinks.RestoreLobbyWindow.Set(nullptr, [] {
        if (LobbyModule)
            LobbyModule->RestoreLobbyWindow();
    });
    FLinks.ShowLobby.Set(nullptr, [] {
        if (LobbyModule)
            LobbyModule->ShowLobby();
    });
    FLinks.ExecuteLobbyCommand.Set(nullptr, [](int Command) {
        if (LobbyModule)
            LobbyModule->ExecuteCommand(Command);
    });
    // The cache folder is taken once here; FilesFolder asks the file manager again whenever this
    // is empty.
    if (FileManagerModule)
        FFilesFolder = FileManagerModule->CacheFolder();

    // The global pointer is set before the "process" route is registered, so commands routed to
    // RunCommand can already reach this module through it.
    ProcessModule = this;
    if (ParserModule)
        ParserModule->RegisterRoute("process", [this](const pugi::xml_node &Node) { RunCommand(Node); });
    // The lobby's user ID hook replaces the default one only when the lobby has one.
    if (LobbyModule && LobbyModule->Hooks().UserID)
        FLinks.UserID = LobbyModule->Hooks().UserID;
    if (SessionModule) {
        SessionModule->OnConnectionStateChange.Set(this, [this](bool) {
            // The connect reply's limits and the system files' table view arrive with the
            // session; take them over before the tables hear of the change.
            SetProcessLimit(SessionModule->ProcessLimit());
            SetTournamentTableLimit(SessionModule->TournamentTableLimit());
            SetRecordHandLimit(SessionModule->RecordHandLimit());
            // An empty default movie name from the session leaves the one set earlier in place.
            if (!SessionModule->DefaultMovieName().isEmpty())
                SetDefaultMovieName(SessionModule->DefaultMovieName());
            UpdateConnectionState();
        });
        SessionModule->OnApplicationActiveChange.Set(this,
                                                     [this](bool Active) { UpdateWindowState(Active); });
    }
}

TProcessModule::~TProcessModule()
{
    if (ParserModule)
        ParserModule->UnregisterRoute("process");
    // Every table goes, first to last, without messages or log lines.
    while (!FProcesses.empty()) {
        // The table is moved out and erased before it is freed, the same order FreeProcess keeps.
        auto process = std::move(FProcesses.front());
        FProcesses.erase(FProcesses.begin());
        process.reset();
    }
    // A newer module may already have taken the global pointer; it is cleared only if it still
    // points here.
    if (ProcessModule == this)
        ProcessModule = nullptr;
}

void TProcessModule::SetViewHandler(const std::string &Name, ViewHandler Handler)
{
    // A second handler under the same name replaces the first.
    FViewHandlers[Name] = std::move(Handler);
}

void TProcessModule::SetServerHandler(const std::string &Name, ServerHandler Handler)
{
    FServerHandlers[Name] = std::move(Handler);
}

void TProcessModule::Guarded(const char *Operation, const std::function<void()> &Body) const
{
    cr::Guarded("ProcessModule", Operation, Body);
}

bool TProcessModule::SessionEstablished() const
{
    // The session counts as established only in state ssWorking; with no session module it is not.
    return SessionModule && SessionModule->State() == ssWorking;
}

QString TProcessModule::FilesFolder() const
{
    // A folder set explicitly wins over the file manager's cache folder; with neither, the result
    // is empty.
    if (!FFilesFolder.isEmpty())
        return FFilesFolder;
    return FileManagerModule ? FileManagerModule->CacheFolder() : QString();
}

bool TProcessModule::Contains(const TGameProcess *Process) const
{
    return std::any_of(FProcesses.begin(), FProcesses.end(),
                       [Process](const auto &p) { return p.get() == Process; });
}

TGameProcess *TProcessModule::FindProcess(int ProcessID, int RecordedHandID) const
{
    // RecordedHandID picks the match: a negative value matches nothing, 0 matches any entry with
    // the process ID, and any other value must be equal. For example, FindProcess(7, 0) returns
    // the first entry of process 7, even a replay, while FindProcess(7, -1) returns null.
    if (RecordedHandID < 0)
        return nullptr;
    for (const auto &process : FProcesses)
        if (process->FProcessID == ProcessID &&
            (RecordedHandID == 0 || process->FRecordedHandID == RecordedHandID))
            return process.get();
    return nullptr;
}

void TProcessModule::OpenTable(int ProcessID, int ActionDispatcherID, const QString &TableName,
                               const QString &SubcategoryName)
{
    // The table name is stored as the process name.
    StartProcess(pkTable, ProcessID, 0, QString(), TableName, SubcategoryName, ActionDispatcherID, 0, 0);
}

void TProcessModule::OpenTournamentTable(int ProcessID, int TournamentID, int StartDuration,
                                         const QString &ProcessName, const QString &TournamentName,
                                         int ActionDispatcherID)
{
    StartProcess(pkTournamentTable, ProcessID, StartDuration, QString(), ProcessName, TournamentName,
                 ActionDispatcherID, TournamentID, 0);
}

void TProcessModule::OpenRecordedHand(int ProcessID, int RecordedHandID, const QString &InitXML,
                                      const QString &SubcategoryName, const QString &ProcessName)
{
    StartProcess(pkRecordedHand, ProcessID, 0, InitXML, ProcessName, SubcategoryName, 0, 0, RecordedHandID);
}

void TProcessModule::StartProcess(TProcessKind Kind, int ProcessID, int StartDuration, const QString &InitXML,
                                  const QString &ProcessName, const QString &SubcategoryName,
                                  int ActionDispatcherID, int TournamentID, int RecordedHandID)
{
    Guarded("StartProcess", [&] {
        if (!SessionEstablished())
            return;
        // Opening a table that is already open creates no second one. It only brings the existing
        // window forward, and only once that table is running.
        if (TGameProcess *found = FindProcess(ProcessID, RecordedHandID)) {
            if (found->FState == psRunning && found->FForm)
                found->FForm->ShowTable();
            return;
        }
        // Indexed by TProcessKind, so the order must stay table, recorded hand, tournament table.
        static const struct {
            const char *Tail;
        } tails[] = {{" tables."}, {" recorded hands."}, {" tournament tables."}};
        // Only open entries of the same kind count, and a limit of 0 or less means no limit. With
        // a table limit of 4 and four tables open, a fifth is refused with "...to 4 tables. Thank
        // you...".
        const int limit = Kind == pkTable          ? FProcessLimit
                          : Kind == pkRecordedHand ? FRecordHandLimit
                                                   : FTournamentTableLimit;
        const auto open = std::count_if(FProcesses.begin(), FProcesses.end(),
                                        [Kind](const auto &p) { return p->FKind == Kind; });
        if (limit > 0 && open >= limit) {
            ShowWarning(
                QStringLiteral("We apologize for the inconvenience, however it is our policy to limit "
                               "simultaneous play to ") +
                QString::number(limit) + QLatin1String(tails[Kind].Tail) +
                QStringLiteral(" Thank you for your understanding."));
            return;
        }
        Logger.Log(QStringLiteral("ProcessModule.StartProcess ID: %1").arg(ProcessID), 1, true);

        auto process = std::make_unique<TGameProcess>();
        TGameProcess &p = *process;
        p.FKind = Kind;
        p.FState = psCreated;
        p.FProcessID = ProcessID;
        p.FRecordedHandID = RecordedHandID;
        p.FTournamentID = TournamentID;
        p.FActionDispatcherID = ActionDispatcherID;
        p.FProcessName = ProcessName;
        p.FSubcategoryName = SubcategoryName;
        p.FInitXML = InitXML;
        // Without a factory the table has no window; OpenProcess later stops it for that reason.
        if (FLinks.CreateTableWindow)
            p.FForm = FLinks.CreateTableWindow(p);
        // Tournament tables get no loading window. Its close goes through FinishProcess, which
        // only queues the stop, so the loading window is not freed while its own close call is
        // still running.
        if (TournamentID == 0 && FLinks.CreateLoadingWindow) {
            p.FLoadingForm = FLinks.CreateLoadingWindow(
                ProcessID, RecordedHandID, [this](int ID, int HandID) { FinishProcess(ID, HandID); });
            if (p.FLoadingForm) {
                p.FLoadingForm->SetStatus(GetLoadingText(p));
                p.FLoadingForm->ShowLoading();
            }
        }
        FProcesses.push_back(std::move(process));
        p.FTournamentStartDuration = StartDuration;
        UpdateCaption(p);

        // When the file manager is absent or refuses the request, job is -1.
        const int job =
            FRequests.ProcessFiles
                ? FRequests.ProcessFiles(ProcessID, [this](TDownloadSession &Job) { OnFilesProgress(Job); })
                : -1;
        // The request can run code that frees this table, so p is looked up in the list before it
        // is written to.
        if (!Contains(&p))
            return;
        p.FDownloadID = job;
        // A failed request stops the table without a message.
        if (job < 0)
            StopProcess(ProcessID, RecordedHandID, false);
    });
}

QString TProcessModule::GetCaption(const TGameProcess &Process) const
{
    // Subcategory, a blank, then the process name, with line breaks turned into blanks. In
    // diagnostics mode the IDs follow: "Holdem Table 5" becomes "Holdem Table 5 :: ProcessID=12,
    // HandID=0".
    QString caption = Process.FSubcategoryName + QLatin1Char(' ') + Process.FProcessName;
    caption.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (SessionModule && TLogger::IsDiagnosticsMode(SessionModule->Settings()))
        caption += QStringLiteral(" :: ProcessID=%1, HandID=%2").arg(Process.FProcessID).arg(Process.FHandID);
    return caption;
}

QString TProcessModule::GetLoadingText(const TGameProcess &Process) const
{
    // The status the loading window shows until the download reports progress.
    return GetCaption(Process) + QStringLiteral(" is loading...");
}

void TProcessModule::UpdateCaption(TGameProcess &Process)
{
    // The caption suffix link adds its text when it is set.
    if (Process.FForm)
        Process.FForm->SetCaption(GetCaption(Process) +
                                  (FLinks.CaptionSuffix ? FLinks.CaptionSuffix() : QString()));
}

void TProcessModule::OnFilesProgress(TDownloadSession &Job)
{
    // FileCount is the number of child nodes in the job's file list.
    FilesProgress(Job.ID(), Job.Status(), Job.Percent(), Job.Files().ChildCount());
}

void TProcessModule::FilesProgress(int JobID, int Status, int Percent, int FileCount)
{
    Guarded("OnFilesProgress", [&] {
        // Tables are matched by their download ID; a report for a job no table owns is ignored.
        auto it = std::find_if(FProcesses.begin(), FProcesses.end(),
                               [JobID](const auto &p) { return p->FDownloadID == JobID; });
        if (it == FProcesses.end())
            return;
        TGameProcess &p = **it;
        switch (Status) {
        case jsDownloading:
            if (p.FLoadingForm) {
                // Every "loading" in the text is replaced, whatever its case, so "Holdem Table 5
                // is loading..." at 42 percent shows as "Holdem Table 5 is downloading...42%".
                static const QRegularExpression loading(QStringLiteral("loading"),
                                                        QRegularExpression::CaseInsensitiveOption);
                QString text = GetLoadingText(p);
                text.replace(loading, QStringLiteral("downloading"));
                p.FLoadingForm->SetStatus(text + QString::number(Percent) + QLatin1Char('%'));
            }
            break;
        // A failed download stops the table without a message.
        case jsFailed:
            StopProcess(p.FProcessID, p.FRecordedHandID, false);
            break;
        case jsDone:
            // A table without files of its own plays the common table view.
            if (FileCount == 0)
                p.FFiles.emplace_back(FilesFolder() + FDefaultMovieName, TGameProcess::MainMovieTag);
            if (p.FLoadingForm)
                p.FLoadingForm->SetStatus(GetLoadingText(p));
            // OpenProcess runs only after the files are complete.
            OpenProcess(p);
            break;
        default:
            break;
        }
    });
}

void TProcessModule::OpenProcess(TGameProcess &Process)
{
    // Without a session the table stays in psCreated and no view is loaded.
    if (!SessionEstablished())
        return;
    Logger.Log(QStringLiteral("ProcessModule.OpenProcess ID: %1").arg(Process.FProcessID), 3, true);
    const QString movie = Process.MainMovie();
    // The stop passes hand 0, which matches every entry with this process ID, replays included.
    if (movie.isEmpty() || !Process.FForm) {
        StopProcess(Process.FProcessID, 0, false);
        return;
    }
    // The state is set before LoadMovie, so anything the window reports during the load already
    // sees psLoading.
    Process.FState = psLoading;
    Process.FForm->LoadMovie(Process, movie);
}

void TProcessModule::ChangeTable(int OldProcessID, int NewProcessID, int TournamentID, int ActionDispatcherID,
                                 const QString &TournamentName, const QString &ProcessName,
                                 const QString &Reason)
{
    Guarded("ChangeTable", [&] {
        // With no table for the old ID, the new tournament table is opened in its place.
        TGameProcess *p = FindProcess(OldProcessID, 0);
        if (!p) {
            OpenTournamentTable(NewProcessID, TournamentID, 0, ProcessName, TournamentName,
                                ActionDispatcherID);
            return;
        }
        // The existing window is moved to the new process in place, so its view is not loaded
        // again.
        p->FProcessID = NewProcessID;
        p->FTournamentID = TournamentID;
        p->FProcessName = ProcessName;
        UpdateCaption(*p);
        // Sent without deferring, so it goes into FQueue and reaches the view before any server
        // actions already queued.
        Send(*p, GetChangeTableXML(NewProcessID, ProcessName, Reason), false);
        if (p->FState == psRunning && p->FForm)
            p->FForm->ShowTable();
    });
}

void TProcessModule::FreeProcess(size_t Index)
{
    // Out of the list first, so nothing reached from the window's teardown sees it.
    auto process = std::move(FProcesses[Index]);
    FProcesses.erase(FProcesses.begin() + static_cast<std::ptrdiff_t>(Index));
    process.reset();
}

void TProcessModule::StopProcess(int ProcessID, int RecordedHandID, bool ShowMessage)
{
    Guarded("StopProcess", [&] {
        // A warning box may run a nested event loop that changes the list, so each match
        // is looked up again after it.
        size_t i = 0;
        while (i < FProcesses.size()) {
            TGameProcess *p = FProcesses[i].get();
            // A negative hand ID matches nothing, and 0 matches every hand of the process.
            const bool matches = RecordedHandID >= 0 && p->FProcessID == ProcessID &&
                                 (RecordedHandID == 0 || p->FRecordedHandID == RecordedHandID);
            if (!matches) {
                ++i;
                continue;
            }
            if (ShowMessage) {
                ShowWarning(
                    QStringLiteral("We apologize for the inconvenience, however ") + GetCaption(*p) +
                    QStringLiteral(" is stopped by technical reason. All in play money will be returned. "
                                   "Thank you for understanding."));
                auto it = std::find_if(FProcesses.begin(), FProcesses.end(),
                                       [p](const auto &q) { return q.get() == p; });
                // The table was freed while the warning was open; the loop tries the same index
                // again, which now holds the next entry.
                if (it == FProcesses.end())
                    continue;
                i = static_cast<size_t>(it - FProcesses.begin());
            }
            // i is not advanced, because the next entry moves into index i.
            FreeProcess(i);
            Logger.Log(QStringLiteral("ProcessModule.StopProcess ID: %1").arg(ProcessID), 1, true);
        }
    });
    // Outside the guarded body, so the lobby window comes back whenever no table is left, even
    // when nothing matched.
    if (FProcesses.empty())
        FLinks.RestoreLobbyWindow();
}

void TProcessModule::FinishProcess(int ProcessID, int RecordedHandID)
{
    // Starting a running timer starts its interval again, so stops queued within 50 ms are carried
    // out together on one tick.
    FPendingStops.emplace_back(ProcessID, RecordedHandID);
    FFinishProcessTimer.start();
}

void TProcessModule::FinishProcessTimerTimer()
{
    // Stopping here keeps the repeating timer to one tick per batch.
    FFinishProcessTimer.stop();
    // Taken out first: a stop may queue further stops, which wait for the next tick.
    auto pending = std::move(FPendingStops);
    FPendingStops.clear();
    for (const auto &[processID, handID] : pending)
        StopProcess(processID, handID, false);
}

void TProcessModule::UpdateConnectionState()
{
    Guarded("UpdateConnectionState", [&] {
        // A terminating session and an empty list skip the whole update.
        if (!SessionModule || SessionModule->State() == ssTerminating || FProcesses.empty())
            return;
        const bool connected = SessionEstablished();
        const QString text = ConnectionXML(connected);
        // Walks from the last entry down, because entries are freed along the way.
        for (size_t i = FProcesses.size(); i-- > 0;) {
            // Send can run code that shrinks the list, so an index past its end is skipped.
            if (i >= FProcesses.size())
                continue;
            TGameProcess &p = *FProcesses[i];
            Send(p, text, false);
            // On a loss, running and reconnected tables become disconnected; when the connection
            // is back, disconnected tables become reconnected and wait for "procstate". Either
            // way, a table still loading is freed.
            if (!connected && (p.FState == psRunning || p.FState == psReconnected))
                p.FState = psDisconnected;
            else if (connected && p.FState == psDisconnected)
                p.FState = psReconnected;
            // A table still starting cannot finish its handshake on a changed connection.
            if (p.FState == psLoading)
                FreeProcess(i);
        }
    });
}
