#pragma once

namespace cr {

class ConnectionHub;
class Database;
class ServerLog;
struct ServerConfig;
class FileStore;

// What the server hands to every module: the database, the connections, the settings,
// the log and the file store. Lives as long as the server.
struct ServerServices {
    Database &Db;
    ConnectionHub &Hub;
    const ServerConfig &Config;
    ServerLog &Log;
    FileStore *Files = nullptr; // set once the file store is up
};

} // namespace cr
