#pragma once

#include "core/TEventSlot.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <pugixml.hpp>

#include <exception>
#include <functional>
#include <memory>

class TDataList;
class TDownloadSession;
class THTTPGetFileThread;
class QUrl;
class QWindow;

namespace cr {
class ApplicationInputFilter;
}

// Where the session stands; other modules test it by name.
enum TSessionState {
    ssIdle,         // after creation
    ssConnecting,   // a first connection is being made
    ssDisconnected, // the connection was lost; a reconnect is pending
    ssWorking,      // connected, handshake done, lists synchronised
    ssReconnecting, // a reconnect is being made
    ssTerminating   // the application is closing; nothing may restart work
};

// The session module: owns the settings, runs the application's life (start, close,
// terminate), watches activation for the stay-on-top handling and filters the input
// of the whole application. The session protocol (handshake, synchronisation,
// reconnect) is the other half of this class, in net/TSessionModuleProtocol.cpp.
//
// A module: it includes no window header. Windows take part through the event slots
// below, which they set when created and clear when destroyed.
class TSessionModule : public QObject {
    Q_OBJECT
public:
    explicit TSessionModule(QObject *parent = nullptr);
    ~TSessionModule() override;

    TSessionState State() const { return FState; }
    void SetState(TSessionState State);
    TDataList &Settings() { return *FSettings; }
    const TDataList &Settings() const { return *FSettings; }
    // The data folder (the program's folder unless --data-dir names another), with a trailing "/".
    const QString &AppPath() const { return FAppPath; }
    // The program file's name without folder.
    const QString &AppFileName() const { return FAppFileName; }
    double Progress() const { return FProgress; }
    void SetProgress(double Progress) { FProgress = Progress; }
    cr::ApplicationInputFilter &InputFilter() { return *FInputFilter; }

    // Settings persistence (through TSettingsStore).
    void LoadFromRegistry();
    bool SaveToRegistry();

    // Starts work: shows the connecting state, starts the main log afresh and makes
    // the first connection.
    void StartApplication();
    // The user wants to leave: asks first when a user is logged in on an open connection.
    void CloseApplication();
    // Ends the application: logout, stop the lobby, hide every window, the exit window
    // for two seconds unless Silent, disconnect, close the main window, quit.
    void TerminateApplication(bool Silent);
    // Restores and shows the lobby window while working.
    void ShowLobbyIfWorking();

    // Runs Body; a failure is logged as "SessionModule.<Operation> failed" and goes no further.
    void Guarded(const char *Operation, const std::function<void()> &Body);

    // The last-chance handler: logs an exception that reached the event loop; shows nothing.
    void ApplicationEventsException(const std::exception &Error);
    void ApplicationEventsUnknownException();
    // Application activation and change of the active window.
    void ApplicationEventsActivate();
    void ApplicationEventsDeactivate();
    void ScreenActiveFormChange();

    // Notifications for the connecting window.
    TEventSlot<> OnConnecting;
    TEventSlot<> OnConnectionLost;
    TEventSlot<> OnSynchronizing;
    TEventSlot<> OnReady;
    TEventSlot<> OnClientUpdateProgress;
    TEventSlot<> OnGraphicsUpdateProgress;

    // Window duties the module asks for without knowing the windows.
    TEventSlot<> OnShowExitWindow;  // the exit window, shown modally for its two seconds
    TEventSlot<> OnCloseMainWindow; // the connecting window closes
    TEventSlot<> OnHideAllWindows;  // every window hidden, last to first
    TEventSlot<> OnShowLobby;       // restore and show the lobby window
    // The picture message window: shown with a mode (1 reconnecting) and closed again.
    TEventSlot<int> OnShowPictureMessage;
    TEventSlot<> OnClosePictureMessage;
    // Stay-on-top handling of the skin holder: false releases the stay-on-top state of
    // every skinned window, true releases it and re-applies it to the active window.
    TEventSlot<bool> OnStayOnTopChange;
    // The application became active (true) or inactive (false) while working; the
    // process module tells each open table view.
    TEventSlot<bool> OnApplicationActiveChange;

    // Other modules' parts of the shutdown and of the close question. The connection's
    // are wired to the connection module at creation; the user and lobby modules set
    // theirs when they are created.
    std::function<bool()> ConnectionOpen;
    std::function<bool()> UserLoggedIn;
    TEventSlot<> LogoutUser;
    TEventSlot<> StopLobbyWork;
    TEventSlot<> DisconnectServer;
    // Opens the first connection (the protocol half registers its connection hooks
    // and calls InitConnect here).
    std::function<void()> StartConnection;
    // Ends the event loop; replaceable so a test can watch it.
    std::function<void()> QuitApplication;

    // --- Session protocol (net/TSessionModuleProtocol.cpp) ---

    static constexpr int ReconnectInterval = 500;
    // Consecutive losses without a completed synchronisation that end the application.
    static constexpr int MaxReconnects = 20;
    static constexpr int SyncSteps = 6;
    static constexpr const char *DefaultWebService = "DazivIruVozirud";
    static constexpr const char *UpdateFileName = "CorvalenPoker_Update.exe";

    // Joins the protocol to the modules: the connection's connected and disconnected
    // hooks, the parser's route "session", the conversions route, stand-in routes for
    // synchronisation replies whose modules do not exist yet, and the lobby's step
    // counting. StartConnection then runs InitConnect. Call it once the connection,
    // parser and file manager exist and before the modules that take over a stand-in
    // route (registering a route again replaces the stand-in).
    void AttachProtocol();

    // Chooses host, port and transport from the settings and connects.
    void InitConnect();
    // Connection hooks: send the handshake; the reconnect logic.
    void OnSocketConnected();
    void OnSocketDisconnected();
    // The routed handler for object "session" and its commands.
    void RunCommand(const pugi::xml_node &Node);
    void Run_Connect(const pugi::xml_node &Node);
    void ShowServerMessage(const pugi::xml_node &Node);
    // Progress reports of the client-update download and of the system-file job.
    void ClientUpdateEvent(THTTPGetFileThread &Worker);
    void GraphicsUpdateEvent(TDownloadSession &Job);
    // One of the six synchronisation replies has been stored.
    void SyncStep();
    // Opens the card room's network-status page.
    void ShowNetworkStatus();
    // The reconnect timer's action, and the timer's handler.
    void Reconnect();
    void ReconnectTimerTimer();

    QTimer &ReconnectTimer() { return FReconnectTimer; }
    int SessionID() const { return FSessionID; }
    int SyncCount() const { return FSyncCount; }
    int ReconnectCount() const { return FReconnectCount; }
    // The web-service folder name of the upload service.
    const QString &WebService() const { return FWebService; }
    // Limits from the connect reply, read by the process and tournament modules.
    int ProcessLimit() const { return FProcessLimit; }
    int TournamentLimit() const { return FTournamentLimit; }
    int TournamentTableLimit() const { return FTournamentTableLimit; }
    int RecordHandLimit() const { return FRecordHandLimit; }
    // The table view's main page among the system files (the process module's default movie).
    const QString &DefaultMovieName() const { return FDefaultMovieName; }

    // The connection is lost (false) or back (true): the process module marks its tables.
    TEventSlot<bool> OnConnectionStateChange;
    // Logs the user in again after a reconnect (the user module).
    TEventSlot<> AutoLogin;
    // Opens a web page; the desktop's browser by default.
    std::function<void(const QUrl &)> OpenUrl;

private:
    void DataModuleCreate();
    void DataModuleDestroy();
    bool ActiveStayOnTopState() const;
    void HideAllWindows();

    TSessionState FState = ssIdle;
    std::unique_ptr<TDataList> FSettings;
    QString FAppPath;
    QString FAppFileName;
    int FSyncCount = 0;
    double FProgress = 0;
    int FReconnectCount = 0;
    // Session protocol state, driven by net/TSessionModuleProtocol.cpp.
    int FSessionID = 0;
    bool FGraphicsFailReported = false;

    QString FWebService;
    int FProcessLimit = 0;
    int FTournamentLimit = 0;
    int FTournamentTableLimit = 0;
    int FRecordHandLimit = 0;
    QString FDefaultMovieName;
    // The update file's expected Ed25519 signature (Base64), from the connect reply.
    QString FUpdateSignature;
    QTimer FReconnectTimer;

    std::unique_ptr<cr::ApplicationInputFilter> FInputFilter;
    bool FTerminateStarted = false;
};

// The one session module of the client (null outside its lifetime).
extern TSessionModule *SessionModule;
