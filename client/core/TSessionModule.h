#pragma once

#include "core/TEventSlot.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class TDataList;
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
// of the whole application. It holds the session's state and what the server granted;
// the session protocol (net/TSessionProtocol: handshake, synchronisation, reconnect)
// drives them.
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
    // are set by the session protocol; the user and lobby modules set theirs when they
    // are created.
    std::function<bool()> ConnectionOpen;
    std::function<bool()> UserLoggedIn;
    TEventSlot<> LogoutUser;
    TEventSlot<> StopLobbyWork;
    TEventSlot<> DisconnectServer;
    // Opens the first connection (the session protocol calls its InitConnect here).
    std::function<void()> StartConnection;
    // Ends the event loop; replaceable so a test can watch it.
    std::function<void()> QuitApplication;

    // What the connect reply granted; the session protocol (net/TSessionProtocol) fills it in.
    struct TGrant {
        int SessionID = 0;
        // The web-service folder name of the upload service.
        QString WebService;
        // Limits read by the process and tournament modules.
        int ProcessLimit = 0;
        int TournamentLimit = 0;
        int TournamentTableLimit = 0;
        int RecordHandLimit = 0;
        // The table view's main page among the system files (the process module's default movie).
        QString DefaultMovieName;
    };
    static constexpr const char *DefaultWebService = "DazivIruVozirud";

    TGrant &Grant() { return FGrant; }
    int SessionID() const { return FGrant.SessionID; }
    const QString &WebService() const { return FGrant.WebService; }
    int ProcessLimit() const { return FGrant.ProcessLimit; }
    int TournamentLimit() const { return FGrant.TournamentLimit; }
    int TournamentTableLimit() const { return FGrant.TournamentTableLimit; }
    int RecordHandLimit() const { return FGrant.RecordHandLimit; }
    const QString &DefaultMovieName() const { return FGrant.DefaultMovieName; }

    // One of the synchronisation replies has been stored (the session protocol counts it).
    TEventSlot<> SyncStep;
    // The lobby redraws after the connection state changed; the lobby module sets it.
    TEventSlot<> RefreshLobby;
    // The synchronisation is complete: the lobby starts its work and shows itself (the
    // lobby module); unset, OnShowLobby is told instead.
    TEventSlot<> StartLobby;
    // Opens the card room's network-status page.
    void ShowNetworkStatus();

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
    double FProgress = 0;
    TGrant FGrant;

    std::unique_ptr<cr::ApplicationInputFilter> FInputFilter;
    bool FTerminateStarted = false;
};

// The one session module of the client (null outside its lifetime).
extern TSessionModule *SessionModule;
