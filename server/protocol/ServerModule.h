#pragma once
#include "store/Migration.h"

#include <string>
#include <vector>

namespace cr {

class CommandRegistry;
struct ServerServices;
struct Session;

// A part of the server that brings its own tables and commands (accounts, cashier, lobby,
// tables…). The server opens the database, applies every module's migrations, calls
// Register on each, then Start, and only then starts listening.
class ServerModule {
public:
    virtual ~ServerModule() = default;
    virtual std::string Name() const = 0;
    virtual std::vector<Migration> Migrations() const { return {}; }
    virtual void Register(CommandRegistry &registry, ServerServices &services) = 0;
    // After every module is registered: timers, caches, demo data checks.
    virtual void Start(ServerServices &services) {}
    // A new account was created (registration or demo data); e.g. open its cashier accounts.
    virtual void OnUserCreated(ServerServices &services, int userId) {}
    // A user logged in on this connection.
    virtual void OnLogin(ServerServices &services, const Session &session) {}
    // A user's session ended on this connection (logout, forced logout or the connection closed).
    virtual void OnLogout(ServerServices &services, const Session &session) {}
    // The connection is gone (after OnLogout when a user was logged in).
    virtual void OnConnectionClosed(ServerServices &services, const Session &session) {}
};

} // namespace cr
