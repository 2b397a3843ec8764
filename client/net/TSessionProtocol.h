#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <pugixml.hpp>

#include <functional>

class TDownloadSession;
class THTTPGetFileThread;
class TSessionModule;

// The session protocol: chooses the server, sends the connect handshake and handles its
// reply, runs the client and system-file updates, counts the synchronisation replies and
// reconnects after a loss. It drives the session module's state and keeps what the
// connect reply granted there, where the other modules read it.
//
// Created once the session module, the connection, the parser and the file manager exist:
// it joins them (the connection's connected and disconnected hooks, the parser's routes
// "session" and "conversions", a stand-in route for the cashier's synchronisation replies,
// the file manager's requests and route, the session's connection duties) and leaves them
// again when destroyed. Modules created later replace a stand-in route by registering
// their own. The session's StartConnection then runs InitConnect.
class TSessionProtocol : public QObject {
    Q_OBJECT
public:
    static constexpr int ReconnectInterval = 500;
    // Consecutive losses without a completed synchronisation that end the application.
    static constexpr int MaxReconnects = 20;
    static constexpr int SyncSteps = 6;
    static constexpr const char *UpdateFileName = "CorvalenPoker_Update.exe";

    explicit TSessionProtocol(QObject *parent = nullptr);
    ~TSessionProtocol() override;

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
    // The reconnect timer's action, and the timer's handler.
    void Reconnect();
    void ReconnectTimerTimer();

    QTimer &ReconnectTimer() { return FReconnectTimer; }
    int SyncCount() const { return FSyncCount; }
    int ReconnectCount() const { return FReconnectCount; }

private:
    // Runs Body; a failure is logged as "SessionModule.<Operation> failed" and goes no further.
    void Guarded(const char *Operation, const std::function<void()> &Body);
    void Attach();
    void Detach();

    TSessionModule &FSession;
    int FSyncCount = 0;
    int FReconnectCount = 0;
    bool FGraphicsFailReported = false;
    // The update file's expected Ed25519 signature (Base64), from the connect reply.
    QString FUpdateSignature;
    QTimer FReconnectTimer;
};

// The one session protocol of the client (null outside its lifetime).
extern TSessionProtocol *SessionProtocol;
