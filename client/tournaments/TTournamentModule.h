#pragma once

#include "core/TEventSlot.h"
#include "tournaments/TTournamentProcess.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The tournament module: one TTournamentProcess per tournament whose lobby the player
// has opened, filled from the server's replies to the object "tournament" and refreshed
// every 10 seconds. It drives registration, unregistration, rebuys, add-ons and the
// automatic rebuy, and carries out the server's tournament events: the start of a
// tournament table, the change of table, breaks, the end of a tournament and the
// automatic registration into a follow-up tournament. Tournament tables themselves are
// processes of the process module.
//
// A module: no window header is included. The lobby window of each tournament comes
// from the factory in Links, which the windows library installs; the other modules are
// reached through Links as well (the application's ClientLinks joins them).
class TTournamentModule : public QObject {
    Q_OBJECT
public:
    static constexpr int UpdateInterval = 10000;
    static constexpr int RegisterInfoInterval = 11000;
    static constexpr int FinishProcessInterval = 10;

    // The requests the module sends; by default the parser module's Send_ operations.
    // Tests replace them to see what would go on the wire.
    struct Requests {
        std::function<bool(int TournamentID)> GetInfo;
        std::function<bool(int TournamentID)> GetPlayers;
        std::function<bool(int TournamentID)> GetProcesses;
        std::function<bool(int TournamentID)> GetLevelsInfo;
        std::function<bool(int TournamentID, const QString &Password)> Register;
        std::function<bool(int TournamentID)> Unregister;
        std::function<bool(int TournamentID, int Value)> Rebuy;
        std::function<bool(int TournamentID, int Value)> AutoRebuy;
    };

    // Work of other modules and windows. Each owner sets its part when it is created;
    // an empty entry reads as "nobody logged in" or is skipped.
    struct Links {
        // The lobby window of a new tournament (windows library).
        std::function<std::unique_ptr<cr::TournamentLobbyWindow>(TTournamentProcess &)> CreateLobbyWindow;
        // The private tournament's password window; it answers with RegisterWithPassword.
        TEventSlot<int> AskPassword;
        // The picture message window: the table-move picture and its closing.
        TEventSlot<> ShowTableMovePicture;
        TEventSlot<> ClosePictureMessage;
        // User module.
        std::function<bool()> Logged;
        std::function<int()> UserID;
        std::function<QString()> CaptionSuffix;
        TEventSlot<> ShowLogin;
        // Lobby module.
        TEventSlot<> MinimizeLobbyWindow;
        TEventSlot<> RestoreLobbyWindow;
        // Process module: OpenTournamentTable (process id, tournament id, start duration,
        // process name, tournament name, action dispatcher id); ChangeTable (old process
        // id, new process id, tournament id, action dispatcher id, tournament name,
        // process name, reason); ShowBreak (process id, duration); UpdateOptions.
        TEventSlot<int, int, int, QString, QString, int> OpenTournamentTable;
        TEventSlot<int, int, int, int, QString, QString, QString> ChangeTable;
        TEventSlot<int, int> ShowBreak;
        TEventSlot<> UpdateOptions;
        // The most tournaments open at once from the session's connect reply, read when a
        // lobby opens (negative: none known yet, the value set by SetTournamentLimit stays).
        std::function<int()> SessionTournamentLimit;
        // Whether the session is working (the last closed lobby restores the main lobby).
        std::function<bool()> SessionWorking;
    };

    explicit TTournamentModule(QObject *parent = nullptr);
    ~TTournamentModule() override;

    void SetRequests(Requests Senders) { FRequests = std::move(Senders); }
    Links &Hooks() { return FLinks; }

    // The routed handler for the object "tournament".
    void RunCommand(const pugi::xml_node &Node);

    // Called by the lobby, the lobby window's satellite link, a tournament table's
    // "viewlobby" and the "start" and "changetable" events.
    void StartTournament(int TournamentID, const QString &Name);
    void StopTournament(int TournamentID);
    // Hides the tournament's lobby window and stops it 10 ms later.
    void FinishTournament(int TournamentID);
    void SetTournamentLimit(int Count) { FTournamentLimit = Count; }
    TTournamentProcess *FindTournament(int TournamentID) const;
    // The login state changed: every open tournament is asked for afresh.
    void RefreshAll();
    void RequestRebuy(int TournamentID, int Value);
    void SetAutoRebuy(int TournamentID, int Value);
    // The rebuy, auto-rebuy and add-on state a tournament table's options carry; false
    // when the tournament is not open.
    bool TournamentOptions(int TournamentID, bool &RebuyOrAddon, bool &AutoRebuy, bool &AddOn) const;

    // Called by the tournament lobby window.
    void Register(int TournamentID);
    void RegisterWithPassword(int TournamentID, const QString &Password);
    void Unregister(int TournamentID);
    void ShowLogin();
    void ShowMainLobby();
    void RequestLevels(int TournamentID);
    void SelectTable(int TournamentID, int TableID);
    void WatchTable(int TournamentID, int TableID);
    void ShowPlayerDetails(int TournamentID, int UserID);
    // The window's buttons changed the rebuy state: every open table gets its options.
    void UpdateOptions();

    // What the lobby windows read of the user.
    bool Logged() const;
    int UserID() const;
    QString CaptionSuffix() const;

    // Timer handlers.
    void UpdateTimerTimer();
    void RegisterInfoTimerTimer();
    void FinishProcessTimerTimer();

    // Read access.
    int TournamentCount() const { return static_cast<int>(FTournaments.size()); }
    int TournamentLimit() const { return FTournamentLimit; }
    bool AutoRebuyTaken() const { return FAutoRebuyTaken; }
    int AutoRegID() const { return FAutoRegID; }
    const QString &AutoRegName() const { return FAutoRegName; }
    const QString &AutoRegMessage() const { return FAutoRegMessage; }
    QTimer &UpdateTimer() { return FUpdateTimer; }
    QTimer &RegisterInfoTimer() { return FRegisterInfoTimer; }
    QTimer &FinishProcessTimer() { return FFinishProcessTimer; }

    // Message texts.
    static constexpr const char *LimitText =
        "We apologize for the inconvenience, however it is our policy to limit simultaneous play to ";
    static constexpr const char *LimitTail = " tournaments. Thank you for your understanding.";
    static constexpr const char *RegistrationFailedText = "Tournament registation has failed.";

private:
    using Handler = void (TTournamentModule::*)(const pugi::xml_node &);

    void DataModuleCreate();
    void DataModuleDestroy();
    void Guarded(const char *Operation, const std::function<void()> &Body) const;
    // The open tournament a reply names by its "tournamentid", or null.
    TTournamentProcess *ReplyTournament(const pugi::xml_node &Node) const;
    // The silent result check, or the one that shows the server's text.
    bool Check(const pugi::xml_node &Node, bool ShowError) const;
    void RequestLists(int TournamentID);
    void RefreshButtons(TTournamentProcess &Process);
    // One of the first replies of an opening lobby arrived.
    void CountReply(TTournamentProcess &Process);

    // Reply handlers (TTournamentModuleReplies.cpp).
    void Run_GetInfo(const pugi::xml_node &Node);
    void Run_GetPlayers(const pugi::xml_node &Node);
    void Run_GetProcesses(const pugi::xml_node &Node);
    void Run_GetProcessPlayers(const pugi::xml_node &Node);
    void Run_Register(const pugi::xml_node &Node);
    void Run_Unregister(const pugi::xml_node &Node);
    // Both answers: the lists asked again, the message, the registered flag and the buttons.
    void RegistrationReply(const pugi::xml_node &Node, bool Registered);
    void Run_Rebuy(const pugi::xml_node &Node);
    void Run_GetLevelsInfo(const pugi::xml_node &Node);
    // The server's pushed events (TTournamentModuleEvents.cpp).
    void Run_TournamentEvent(const pugi::xml_node &Node);

    // Tournament id -> its process, in opening order.
    std::vector<std::pair<int, std::unique_ptr<TTournamentProcess>>> FTournaments;
    int FTournamentLimit = 0;
    bool FAutoRebuyTaken = false;
    int FAutoRegID = 0;
    QString FAutoRegName;
    QString FAutoRegMessage;
    // Tournaments whose stop waits for FinishProcessTimer.
    std::vector<int> FPendingStops;

    QTimer FFinishProcessTimer;
    QTimer FUpdateTimer;
    QTimer FRegisterInfoTimer;
    Requests FRequests;
    Links FLinks;
};

// The one tournament module of the client (null outside its lifetime).
extern TTournamentModule *TournamentModule;
