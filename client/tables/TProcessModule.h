#pragma once

#include "core/TEventSlot.h"
#include "tables/TGameProcess.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TDownloadSession;

// The registry of open tables and the relay between the server, the client and each
// table's view. It carries every table through its life (limits, files, view, start
// handshake, connection changes, change of table, closing), passes the server's game
// actions and the client's own messages to the view one at a time, and serves what
// the view asks of the client.
//
// A module: it includes no window header. The table window and the loading window
// come from the factories in Links, which the windows library installs.
class TProcessModule : public QObject {
    Q_OBJECT
public:
    // The requests the relay sends; by default the parser's and the file manager's.
    struct Requests {
        std::function<bool(int ProcessID)> CheckEnter;
        std::function<bool(int ProcessID, const QString &Password)> ProcInit;
        // A game action as it goes on the wire, without the object envelope.
        std::function<bool(const QString &Text)> GameAction;
        std::function<bool()> ResetAllIn;
        std::function<int(int ProcessID, std::function<void(TDownloadSession &)> Hook)> ProcessFiles;
        // -1 when no download is needed or the request failed.
        std::function<int(int UserID, int Version, std::function<void(TDownloadSession &)> Hook)> PlayerLogo;
        // The cached picture of a player; "" when none is cached.
        std::function<QString(int UserID)> PlayerLogoPath;
    };

    // What the relay needs of other modules and windows. Each owner sets its part when
    // it is created; an empty slot is skipped.
    struct Links {
        // Window factories (windows library).
        std::function<std::unique_ptr<cr::TableWindow>(TGameProcess &)> CreateTableWindow;
        std::function<std::unique_ptr<cr::LoadingWindow>(int ProcessID, int RecordedHandID,
                                                         std::function<void(int, int)> CloseReceiver)>
            CreateLoadingWindow;
        // Shows the table password window modally; false when it was not answered.
        std::function<bool(QString &Password)> AskTablePassword;
        // User module.
        std::function<bool()> Logged;
        std::function<int()> UserID;
        std::function<QString()> LoginName;
        std::function<bool()> ChatAllowed;
        std::function<int()> AllInsLeft;
        std::function<QString()> CaptionSuffix;
        TEventSlot<> ShowLogin;
        TEventSlot<std::function<void()>> SetAfterLoginAction;
        // Cashier module: the "balance" and "reserved" texts of a currency; false when unknown.
        std::function<bool(int CurrencyID, QString &Balance, QString &Reserved)> Balance;
        // Asks the server for the balances again; the answer reaches every table.
        std::function<void()> RefreshBalance;
        TEventSlot<> ShowCashier;
        // Lobby module (defaults to the global lobby module).
        TEventSlot<> MinimizeLobbyWindow;
        TEventSlot<> RestoreLobbyWindow;
        TEventSlot<> ShowLobby;
        TEventSlot<int> ExecuteLobbyCommand;
        // Tournament module: whether the tournament is known, and its rebuy, auto-rebuy
        // and add-on choices.
        std::function<bool(int TournamentID, bool &RebuyOrAddon, bool &AutoRebuy, bool &Addon)>
            TournamentOptions;
        TEventSlot<int, QString> ShowTournamentLobby;
        TEventSlot<int, int> AutoRebuy;
        TEventSlot<int> AddOn;
        // Waiting lists: the status message for a table (empty: none).
        std::function<QString(TGameProcess &)> WaitingListStatusXML;
        // Recorded hands: a hand the player was dealt into.
        TEventSlot<int> AddPreviousHand;
    };

    // Handler of one view message for the parts that serve statistics, hands, waiting
    // lists and notes; and of one server command.
    using ViewHandler = std::function<void(TGameProcess &, const pugi::xml_node &)>;
    using ServerHandler = std::function<void(const pugi::xml_node &)>;

    explicit TProcessModule(QObject *parent = nullptr);
    ~TProcessModule() override;

    void SetRequests(Requests Senders) { FRequests = std::move(Senders); }
    Links &Hooks() { return FLinks; }
    // Adds or replaces the handler of a view message or a server command that this
    // module does not serve itself.
    void SetViewHandler(const std::string &Name, ViewHandler Handler);
    void SetServerHandler(const std::string &Name, ServerHandler Handler);
    // Every server game action ("gaaction") relayed to a running table, after it was queued
    // for the view (the table HUD reads the hands from it).
    TEventSlot<TGameProcess &, const pugi::xml_node &> OnServerGameAction;
    // Every message from a view that is answered: this module's own and the handlers set so far.
    std::vector<std::string> ViewMessageNames() const;

    // --- lifecycle ---
    void SetProcessLimit(int Count) { FProcessLimit = Count; }
    void SetRecordHandLimit(int Count) { FRecordHandLimit = Count; }
    void SetTournamentTableLimit(int Count) { FTournamentTableLimit = Count; }
    void SetDefaultMovieName(const QString &FileName) { FDefaultMovieName = FileName; }
    void SetFilesFolder(const QString &Folder) { FFilesFolder = Folder; }

    void OpenTable(int ProcessID, int ActionDispatcherID, const QString &TableName,
                   const QString &SubcategoryName);
    void OpenTournamentTable(int ProcessID, int TournamentID, int StartDuration, const QString &ProcessName,
                             const QString &TournamentName, int ActionDispatcherID);
    void OpenRecordedHand(int ProcessID, int RecordedHandID, const QString &InitXML,
                          const QString &SubcategoryName, const QString &ProcessName);
    void ChangeTable(int OldProcessID, int NewProcessID, int TournamentID, int ActionDispatcherID,
                     const QString &TournamentName, const QString &ProcessName, const QString &Reason);
    void StopProcess(int ProcessID, int RecordedHandID, bool ShowMessage);
    void FinishProcess(int ProcessID, int RecordedHandID);
    void FinishProcessTimerTimer();
    void UpdateConnectionState();
    TGameProcess *FindProcess(int ProcessID, int RecordedHandID) const;

    void StartProcess(TProcessKind Kind, int ProcessID, int StartDuration, const QString &InitXML,
                      const QString &ProcessName, const QString &SubcategoryName, int ActionDispatcherID,
                      int TournamentID, int RecordedHandID);
    void OnFilesProgress(TDownloadSession &Job);
    // The same report by its parts: the job, its state, its percentage and how many files
    // the table's own list held.
    void FilesProgress(int JobID, int Status, int Percent, int FileCount);
    void OpenProcess(TGameProcess &Process);
    QString GetCaption(const TGameProcess &Process) const;
    QString GetLoadingText(const TGameProcess &Process) const;
    void UpdateCaption(TGameProcess &Process);

    // --- relay ---
    void RunCommand(const pugi::xml_node &Node);
    void Run_Action(const pugi::xml_node &Node);
    void DoCommand(TGameProcess &Process, const QString &Text);
    void Send(TGameProcess &Process, const QString &Text, bool Deferred);

    // Broadcasts.
    void UpdateUserBalance();
    void UpdateOptions();
    void UpdateLoginState();
    void UpdateChatState();
    void UpdateWindowState(bool Active);
    void ShowBreak(int ProcessID, int Duration);
    void ShowAllIns();
    void ResetAllIns();

    // The table window's own events.
    void TableActivated(TGameProcess &Process, bool Active);
    void TableCloseQuery(TGameProcess &Process);
    // The view's page ended unexpectedly: the view is loaded afresh and the table starts
    // again from the server's snapshot; after MaxViewRestarts the table is stopped.
    void ViewTerminated(TGameProcess &Process);

    // Message texts (empty when composing failed).
    QString GetOptionsXML(const TGameProcess *Process) const;
    QString ProcessInit(const TGameProcess &Process) const;
    QString GetLoggedXML() const;
    QString GetChatStateXML() const;
    QString GetBalanceXML(const TGameProcess &Process) const;
    QString GetChangeTableXML(int NewProcessID, const QString &ProcessName, const QString &Reason) const;
    QString GetAvatarLogoXML(int UserID) const;
    static QString WindowStateXML(bool Active);
    static QString ConnectionXML(bool Connected);

    const std::vector<std::unique_ptr<TGameProcess>> &Processes() const { return FProcesses; }
    int ProcessLimit() const { return FProcessLimit; }
    int RecordHandLimit() const { return FRecordHandLimit; }
    int TournamentTableLimit() const { return FTournamentTableLimit; }
    const QString &DefaultMovieName() const { return FDefaultMovieName; }
    const QString &TablePassword() const { return FTablePassword; }
    QTimer &FinishProcessTimer() { return FFinishProcessTimer; }

    static constexpr int FinishProcessInterval = 50;
    static constexpr int MaxViewRestarts = 3;
    static constexpr int DefaultViewWidth = 784;
    static constexpr int DefaultViewHeight = 552;
    // The options every table gets, in this order.
    static const char *const TableOptionNames[8];

private:
    using ViewCommand = void (TProcessModule::*)(TGameProcess &, const pugi::xml_node &);
    // The view messages this module answers itself, by name.
    static std::span<const std::pair<const char *, ViewCommand>> ViewCommands();
    using ServerCommand = void (TProcessModule::*)(const pugi::xml_node &);

    void Guarded(const char *Operation, const std::function<void()> &Body) const;
    // Composes a message inside its failure handler; empty on failure.
    QString Compose(const char *Operation, const std::function<QString()> &Body) const;
    void Pump(TGameProcess &Process);
    bool Contains(const TGameProcess *Process) const;
    bool SessionEstablished() const;
    QString FilesFolder() const;
    void FreeProcess(size_t Index);
    void Broadcast(const char *Operation, const std::function<void(TGameProcess &)> &Body);
    void StartSequence(TGameProcess &Process);
    void CheckEnterAnswer(TGameProcess &Process, const std::string &Action);

    // Server commands.
    void Run_Crash(const pugi::xml_node &Node);

    // View messages.
    void View_ReadyToReceive(TGameProcess &Process, const pugi::xml_node &Node);
    void View_GameAction(TGameProcess &Process, const pugi::xml_node &Node);
    void View_Loaded(TGameProcess &Process, const pugi::xml_node &Node);
    void View_GameStarted(TGameProcess &Process, const pugi::xml_node &Node);
    void View_GameFinished(TGameProcess &Process, const pugi::xml_node &Node);
    void View_WindowState(TGameProcess &Process, const pugi::xml_node &Node);
    void View_GetUserBalance(TGameProcess &Process, const pugi::xml_node &Node);
    void View_Options(TGameProcess &Process, const pugi::xml_node &Node);
    void View_Login(TGameProcess &Process, const pugi::xml_node &Node);
    void View_Help(TGameProcess &Process, const pugi::xml_node &Node);
    void View_ViewLobby(TGameProcess &Process, const pugi::xml_node &Node);
    void View_ViewCashier(TGameProcess &Process, const pugi::xml_node &Node);
    void View_AutoRebuy(TGameProcess &Process, const pugi::xml_node &Node);
    void View_AddOn(TGameProcess &Process, const pugi::xml_node &Node);
    void View_GetAvatarLogo(TGameProcess &Process, const pugi::xml_node &Node);
    void View_AllIns(TGameProcess &Process, const pugi::xml_node &Node);
    void View_NewHand(TGameProcess &Process, const pugi::xml_node &Node);

    std::vector<std::unique_ptr<TGameProcess>> FProcesses;
    QString FDefaultMovieName;
    QString FFilesFolder;
    int FProcessLimit = 0;
    int FRecordHandLimit = 0;
    int FTournamentTableLimit = 0;
    std::vector<std::pair<int, int>> FPendingStops;
    QString FTablePassword;
    bool FPasswordShowing = false;
    QTimer FFinishProcessTimer;
    Requests FRequests;
    Links FLinks;
    std::map<std::string, ViewHandler> FViewHandlers;
    std::map<std::string, ServerHandler> FServerHandlers;
};

// The one process module of the client (null outside its lifetime).
extern TProcessModule *ProcessModule;
