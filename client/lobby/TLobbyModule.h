#pragma once

#include "core/DateTime.h"
#include "core/TEventSlot.h"
#include "lobby/LeaderBoard.h"
#include "lobby/ProcessList.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <pugixml.hpp>

#include <functional>
#include <memory>

class QUrl;
class TDataList;

namespace cr {
class LobbyCommands;
}

// The lobby module: everything the lobby window shows. It keeps the statistic
// definitions that name the list columns, the tree of categories and subcategories
// (each subcategory holding its columns, its process list and the details of its
// processes), the summary counters and the tournament leader board (cr::LeaderBoard).
// It turns the server's replies to the object "lobby" into these trees, keeps them fresh
// with its timers and tells the lobby window through event slots what to redraw. The
// shown process list with its filter, order and selection is a cr::ProcessList; the
// numbered commands (the menu actions of the lobby window) are the cr::LobbyCommands
// table.
//
// A module: no window header is included. Windows register in the notification slots;
// the modules and windows this one hands work to are reached through Links.
class TLobbyModule : public QObject {
    Q_OBJECT
public:
    // The two subcategories the client adds under every category for tournaments.
    static constexpr int TourneysID = cr::ProcessList::TourneysID;
    static constexpr int SitAndGoID = cr::ProcessList::SitAndGoID;
    // Statistic ids the module itself interprets.
    static constexpr int StatPlayers = cr::ProcessList::StatPlayers;
    static constexpr int StatStakes = cr::ProcessList::StatStakes;
    static constexpr int StatSeats = 108;
    static constexpr int StatProcessID = 200;
    static constexpr int StatStartTime = cr::ProcessList::StatStartTime;
    static constexpr int StatGameName = 202;
    static constexpr int StatLimit = 203;
    static constexpr int StatTournamentState = cr::ProcessList::StatTournamentState;
    static constexpr int StatEntrants = 206;

    static constexpr int FastUpdateInterval = 10000;
    static constexpr int SlowUpdateInterval = 100000;
    static constexpr int SendProcessInfoInterval = 10;

    // Hidden setting that, holding the lobby access code, keeps the remembered login
    // from being used at start; and the setting that holds that code.
    static constexpr const char *LobbyAccessSetting = "L7X2PC1136IB150322WF343CY39AVCQ24WXKGFG61164CWGI11U9";
    static constexpr const char *LobbyAccessCodeSetting = "lobbyaccesscode";
    // Setting with the card room's web site (help pages).
    static constexpr const char *WebSiteSetting = "website";

    // The requests the lobby sends; by default the parser module's Send_ operations.
    // Tests replace them to see what would go on the wire.
    struct Requests {
        std::function<bool()> UpdateSummary;
        std::function<bool(int SubCategoryID, int ProcessID)> UpdateLobby;
        std::function<bool(int SubCategoryID)> GetProcesses;
        std::function<bool(int ProcessID)> GetProcessInfo;
        // SubCategoryID -7 (kind 1) or -8 (kind 2).
        std::function<bool(int SubCategoryID)> GetTournaments;
        std::function<bool(int TournamentID)> GetTournamentInfo;
        std::function<bool(const QString &Subject, const QString &Message)> CustomSupport;
        std::function<bool()> GetBalanceInfo;
    };

    // Work the lobby hands to other modules and windows. Each owner sets its slots when
    // it is created; an empty slot is skipped (the action is not available yet).
    struct Links {
        // One synchronisation step counted (default: the session module's).
        TEventSlot<> SyncStep;
        // User module.
        TEventSlot<> AutoLogin;
        TEventSlot<TDateTime> SetLastPlayChipsRequest;
        TEventSlot<> ShowLogin;             // command 2
        TEventSlot<> NewUser;               // command 3
        TEventSlot<> ShowTransferFunds;     // command 15
        TEventSlot<> ShowFindPlayer;        // command 16
        TEventSlot<> ShowChangeProfile;     // command 17
        TEventSlot<> ShowChangePlayerImage; // command 18
        TEventSlot<> ShowValidateEmail;     // command 19
        TEventSlot<> ShowChangePassword;    // command 21
        // "thisweek", "thismonth", "thisyear", "previousweek", "previousmonth", "previousyear".
        TEventSlot<QString> ShowLeaderBoard; // commands 34-39
        TEventSlot<> ShowTournLeaderPoints;  // command 40
        // The logged-in user's id (0 when nobody is logged in) and name (empty then).
        std::function<int()> UserID;
        std::function<QString()> LoginName;
        // Cashier module (each asks for a login first).
        TEventSlot<> OpenCashier;        // command 4
        TEventSlot<> OpenMailingAddress; // command 20
        // The player's balances for the player line (TCashierModule::BalanceSummary).
        std::function<QString()> BalanceSummary;
        // Process module.
        TEventSlot<int> RequestWaitingList; // command 5, the selected table
        TEventSlot<> ShowAllIns;            // command 10
        TEventSlot<> ResetAllIns;           // command 11
        TEventSlot<> ShowRecordedHands;     // command 12
        TEventSlot<> ShowHandHistory;       // command 13
        TEventSlot<> ShowStatistics;        // command 14
        TEventSlot<> UpdateOptions;         // the table options changed (commands 22-26)
        // Opens a table: process id, action dispatcher id, table name, subcategory name.
        TEventSlot<int, int, QString, QString> OpenTable;
        // Tournament module: opens a tournament lobby (tournament id, caption).
        TEventSlot<int, QString> StartTournament;
        // Windows of other parts.
        TEventSlot<> ShowLeaderBoardForm; // a leader board reply arrived
        TEventSlot<> ShowWelcomeModal;    // command 30
        TEventSlot<> ShowAboutModal;      // command 33
        // Uploads the packed log (host, remote folder, file name, packed size, Base64 text,
        // archive flag text) and shows its progress: the log upload window.
        TEventSlot<QString, QString, QString, int, QString, QString> StartLogUpload;
        // Opens a page of the card room's web site (default: the desktop's browser).
        std::function<void(const QUrl &)> OpenUrl;
    };

    explicit TLobbyModule(QObject *parent = nullptr);
    ~TLobbyModule() override;

    void SetRequests(Requests Senders) { FRequests = std::move(Senders); }
    Links &Hooks() { return FLinks; }

    // The routed handler for the object "lobby".
    void RunCommand(const pugi::xml_node &Node);

    // Life of the lobby.
    void ShowLobby();
    void StopWork();
    void MinimizeLobbyWindow();
    void RestoreLobbyWindow();
    void RefreshDisplay();
    // The player's login or balances changed: the lobby window redraws its player line.
    void PlayerChanged();

    // Called by the lobby window.
    void SelectSubCategory(int ID);
    void SortByColumn(int StatID);
    void SelectProcess(int ID, int Row);
    void GoToTable(int ID);
    // The numbered lobby commands 1-46; other numbers do nothing.
    void ExecuteCommand(int Command);
    void SetFastUpdate(bool On);
    void SetTournamentFilter(bool On) { FList.SetTournamentFilter(On); }
    void SetMoreChipsRequested(bool On) { FMoreChipsRequested = On; }
    void SendCustomSupport(const QString &Subject, const QString &Message);
    // Command 46: packs the main log and hands it to the log upload (Links::StartLogUpload).
    void SendLogFile();
    // What the log upload sends for a log's bytes: a log of up to 10000 lines unchanged,
    // a longer one as its newest 10001 lines, newest first, each after a CR LF.
    static QByteArray LogUploadText(const QByteArray &Log);

    // Rebuilds the references into the current subcategory, sorts its processes and
    // keeps the selection (public for the window's refresh and for tests).
    void RebuildProcessList();
    // Sorts rows First..Last of the process list by the sort column.
    void SortProcesses(int First, int Last) { FList.SortRange(First, Last); }

    // Timer handlers.
    void UpdateTimerTimer();
    void SendProcessesTimerTimer();
    void SendProcessInfoTimerTimer();

    // Read access for the windows. Columns, Processes and ProcessInfos are null until the
    // current subcategory is located.
    const TDataList &Stats() const { return *FStats; }
    const TDataList &Categories() const { return *FCategories; }
    TDataList *Columns() const { return FList.Columns(); }
    TDataList *Processes() const { return FList.Processes(); }
    TDataList *ProcessInfos() const { return FList.ProcessInfos(); }
    // The current category and subcategory items, or null.
    TDataList *CurrentCategory() const;
    TDataList *CurrentSubCategory() const;
    // The selected process's row, or null.
    TDataList *SelectedProcess() const { return FList.Selected(); }
    int CategoryID() const { return FCategoryID; }
    int SubCategoryID() const { return FSubCategoryID; }
    int ProcessID() const { return FList.ProcessID(); }
    int ProcessIndex() const { return FList.ProcessIndex(); }
    int SortColumn() const { return FList.SortColumn(); }
    bool SortAscending() const { return FList.SortAscending(); }
    int PlayersCount() const { return FPlayersCount; }
    int ProcessesCount() const { return FProcessesCount; }
    const QString &ServerTime() const { return FServerTime; }
    const QString &ServerLongDateTime() const { return FServerLongDateTime; }
    bool Active() const { return FActive; }
    bool FastUpdate() const { return FFastUpdate; }
    bool TournamentFilter() const { return FList.TournamentFilter(); }
    bool MoreChipsRequested() const { return FMoreChipsRequested; }
    const TDataList &LeaderBoard() const { return FLeaderBoard.Rows(); }
    const QString &LeaderBoardFrom() const { return FLeaderBoard.From(); }
    const QString &LeaderBoardTo() const { return FLeaderBoard.To(); }
    const QString &LeaderBoardType() const { return FLeaderBoard.Type(); }
    QTimer &UpdateTimer() { return FUpdateTimer; }
    QTimer &SendProcessInfoTimer() { return FSendProcessInfoTimer; }
    QTimer &SendProcessesTimer() { return FSendProcessesTimer; }

    // Notifications to the lobby window. All but OnOptionsChanged, the two support slots,
    // OnPlayerChanged and OnCommandExecuted fire only while the lobby is active.
    TEventSlot<> OnStartWork;
    TEventSlot<> OnStopWork;
    TEventSlot<> OnShowLobby;
    TEventSlot<> OnMinimizeLobby;
    TEventSlot<> OnSummaryChanged;
    TEventSlot<> OnCategoriesChanged;
    TEventSlot<> OnProcessesChanged;
    TEventSlot<> OnProcessInfoChanged;
    TEventSlot<> OnOptionsChanged;
    TEventSlot<> OnCustomSupportSent;
    TEventSlot<> OnCustomSupportFailed;
    // The player line changed (PlayerChanged); fires whether or not the lobby is active.
    TEventSlot<> OnPlayerChanged;
    // After every lobby command: the lobby window refreshes its menu states.
    TEventSlot<> OnCommandExecuted;

private:
    // The numbered commands table runs on the module's links, requests, list and settings.
    friend class cr::LobbyCommands;

    void DataModuleCreate();
    void DataModuleDestroy();
    void ApplyCategories();
    void SyncStep();
    bool Synchronizing() const;
    TDataList &Settings() const;
    void Notify(const TEventSlot<> &Slot) const;

    // Reply handlers (TLobbyModuleReplies.cpp).
    void Run_GetStats(const pugi::xml_node &Node);
    void Run_GetCategories(const pugi::xml_node &Node);
    void Run_GetProcesses(const pugi::xml_node &Node);
    void Run_CreateProcess(const pugi::xml_node &Node);
    void Run_DeleteProcess(const pugi::xml_node &Node);
    void Run_UpdateProcess(const pugi::xml_node &Node);
    void Run_GetProcessInfo(const pugi::xml_node &Node);
    void Run_GetTournamentInfo(const pugi::xml_node &Node);
    void Run_GetLeaderBoard(const pugi::xml_node &Node);
    void Run_GetLeaderPoints(const pugi::xml_node &Node);
    void Run_UpdateSummary(const pugi::xml_node &Node);
    void Run_CustomSupport(const pugi::xml_node &Node);
    // The process list a pushed change names (its "subcategoryid", else the shown list).
    TDataList *PushTarget(const pugi::xml_node &Node, int &SubCategoryID) const;
    int BuildProcess(TDataList &Processes, int Position, const pugi::xml_node &Process, int SubCategoryID);

    std::unique_ptr<TDataList> FStats;
    std::unique_ptr<TDataList> FCategories;
    cr::LeaderBoard FLeaderBoard;
    cr::ProcessList FList;
    int FCategoryID = 0;
    int FSubCategoryID = 0;
    int FPlayersCount = 0;
    int FProcessesCount = 0;
    QString FServerTime;
    QString FServerLongDateTime;
    bool FActive = false;
    bool FFastUpdate = false;
    bool FMoreChipsRequested = false;

    QTimer FSendProcessesTimer;
    QTimer FSendProcessInfoTimer;
    QTimer FUpdateTimer;

    Requests FRequests;
    Links FLinks;
};

// The one lobby module of the client (null outside its lifetime).
extern TLobbyModule *LobbyModule;
