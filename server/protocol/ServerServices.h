#pragma once
#include <string>
#include <vector>

class QHttpServer;

namespace cr {

class ConnectionHub;
class Database;
class ServerLog;
struct ServerConfig;
class FileStore;

// What the server hands to every module: the database, the connections, the settings,
// the log and the file store. Lives as long as the server.
class ServerModule;

struct ServerServices {
    Database &Db;
    ConnectionHub &Hub;
    const ServerConfig &Config;
    ServerLog &Log;
    FileStore *Files = nullptr;          // set once the file store is up
    QHttpServer *Http = nullptr;         // the HTTP listener; modules may add routes in Register
    std::vector<ServerModule *> Modules; // every running module, in registration order

    // The running module of that name, or nullptr.
    ServerModule *FindModule(const std::string &name) const;
};

} // namespace cr
