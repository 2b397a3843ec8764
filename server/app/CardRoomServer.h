#pragma once
#include "app/ServerModules.h"
#include "config/ServerConfig.h"
#include "protocol/CommandRegistry.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerServices.h"
#include "protocol/Session.h"

#include <QElapsedTimer>
#include <memory>
#include <vector>

class QHttpServer;

namespace cr {

class ConnectionServer;
class Database;
class DescriptorGuard;
class FileStore;
class RelayHub;
class RequestDispatcher;
class UploadService;

// The whole of cardroomd on one event loop: log, database, modules, file store, web pages
// and the listeners. Start() brings it up in that order; the destructor takes it down.
class CardRoomServer {
public:
    struct Ports {
        int Plain = -1;
        int Blowfish = -1;
        int Tls = -1;
        int Http = -1;
    };

    explicit CardRoomServer(ServerConfig config);
    ~CardRoomServer();
    CardRoomServer(const CardRoomServer &) = delete;
    CardRoomServer &operator=(const CardRoomServer &) = delete;

    // Adds a module before Start (tests use it for modules of their own).
    void AddModule(std::unique_ptr<ServerModule> module);
    // False with a message when something essential cannot start.
    bool Start(QString *error);
    // With --demo: fresh demo data; the accounts to print.
    const std::vector<DemoAccount> &DemoAccounts() const { return FDemoAccounts; }

    const Ports &ListeningPorts() const { return FPorts; }
    ServerServices &Services() { return *FServices; }
    UploadService *Uploads() { return FUploads.get(); }
    const ServerConfig &Config() const { return FConfig; }
    ConnectionServer &Connections() { return *FConnections; }
    CommandRegistry &Registry() { return FRegistry; }

private:
    void MessageReceived(Session &session, const std::string &text);
    void ConnectionClosed(Session &session);
    int ListenOne(int port, Transport mode);

    ServerConfig FConfig;
    ServerLog FLog;
    std::unique_ptr<Database> FDb;
    std::unique_ptr<DescriptorGuard> FDescriptors;
    std::unique_ptr<ConnectionServer> FConnections;
    std::unique_ptr<RelayHub> FHub; // the connections of this node and, through it, of the others
    std::unique_ptr<QHttpServer> FHttp;
    std::unique_ptr<FileStore> FFiles;
    std::unique_ptr<UploadService> FUploads;
    std::unique_ptr<ServerServices> FServices;
    std::unique_ptr<RequestDispatcher> FDispatcher;
    CommandRegistry FRegistry;
    std::vector<std::unique_ptr<ServerModule>> FModules;
    std::vector<std::unique_ptr<ServerModule>> FExtraModules;
    std::vector<DemoAccount> FDemoAccounts;
    Ports FPorts;
    QElapsedTimer FUptime;
};

} // namespace cr
