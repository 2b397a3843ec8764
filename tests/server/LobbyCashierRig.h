#pragma once
// A server without sockets for the lobby and cashier tests: the real registry, dispatcher
// and database, a recording connection hub, and a clock the test sets.
#include "cashier/CashierModule.h"
#include "config/ServerConfig.h"
#include "lobby/LobbyModule.h"
#include "protocol/CommandRegistry.h"
#include "protocol/ConnectionHub.h"
#include "protocol/RequestDispatcher.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerServices.h"
#include "protocol/Session.h"
#include "store/Database.h"

#include "PostgresTestServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QTimeZone>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace crtest {

class RecordingHub : public cr::ConnectionHub {
public:
    bool SendTo(std::uint64_t connectionId, const std::string &xml) override
    {
        Sent[connectionId].push_back(xml);
        return true;
    }
    int SendToUser(std::int32_t userId, const std::string &xml) override
    {
        int n = 0;
        for (auto &[id, s] : Sessions)
            if (s->UserId == userId) {
                Sent[id].push_back(xml);
                ++n;
            }
        return n;
    }
    int SendToAll(const std::string &xml) override
    {
        Broadcasts.push_back(xml);
        for (auto &[id, s] : Sessions)
            Sent[id].push_back(xml);
        return static_cast<int>(Sessions.size());
    }
    std::vector<std::uint64_t> ConnectionsOfUser(std::int32_t userId) const override
    {
        std::vector<std::uint64_t> out;
        for (const auto &[id, s] : Sessions)
            if (s->UserId == userId)
                out.push_back(id);
        return out;
    }
    void SetSessionKey(std::uint64_t, const std::string &) override {}
    void HoldMessages(std::uint64_t connectionId, bool hold) override { Held[connectionId] = hold; }
    cr::Session *FindSession(std::uint64_t connectionId) override
    {
        const auto it = Sessions.find(connectionId);
        return it == Sessions.end() ? nullptr : it->second;
    }

    std::map<std::uint64_t, cr::Session *> Sessions;
    std::map<std::uint64_t, std::vector<std::string>> Sent;
    std::vector<std::string> Broadcasts;
    std::map<std::uint64_t, bool> Held; // a password check is running for the connection
};

// Milliseconds of a UTC date and time.
inline std::int64_t Utc(int y, int mo, int d, int h = 12, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()).toMSecsSinceEpoch();
}

class Rig {
public:
    explicit Rig(const QString &dbPath = QStringLiteral(":memory:"))
        : Services{Db, Hub, Config, Log, nullptr, nullptr, {}}, Cashier([this] { return NowMs; }),
          Lobby([this] { return NowMs; })
    {
        const auto suite =
            dbPath == QLatin1String(":memory:") ? cr::test::PostgresTestServer::SuiteStore() : std::nullopt;
        Db.Open(suite ? suite->Display() : dbPath);
        std::vector<cr::Migration> steps = Cashier.Migrations();
        for (cr::Migration &m : Lobby.Migrations())
            steps.push_back(std::move(m));
        Db.Migrate(steps);
        Cashier.Register(Registry, Services);
        Lobby.Register(Registry, Services);
        Dispatcher = std::make_unique<cr::RequestDispatcher>(Services, Registry);
    }

    // A handshaken connection, logged in as userId when it is above 0.
    cr::Session &Connect(std::int32_t userId = 0)
    {
        auto s = std::make_unique<cr::Session>();
        s->ConnectionId = NextConnection++;
        s->SessionId = static_cast<std::int32_t>(s->ConnectionId) + 100;
        s->Handshaken = true;
        s->UserId = userId;
        s->LoginName = userId > 0 ? "player" + std::to_string(userId) : "";
        Hub.Sessions[s->ConnectionId] = s.get();
        Owned.push_back(std::move(s));
        return *Owned.back();
    }

    // Sends one message and returns the texts the connection received for it.
    std::vector<std::string> Send(cr::Session &session, const std::string &text)
    {
        std::vector<std::string> &box = Hub.Sent[session.ConnectionId];
        const std::size_t before = box.size();
        Dispatcher->Dispatch(session, text);
        // A login or registration finishes on the event loop once its password is checked.
        QDeadlineTimer deadline(10000);
        while (Hub.Held[session.ConnectionId] && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        return std::vector<std::string>(box.begin() + static_cast<long>(before), box.end());
    }

    // One command in an envelope; returns the single reply text (empty when not exactly one).
    std::string Request(cr::Session &session, const std::string &object, const std::string &command)
    {
        const auto replies =
            Send(session, "<objects><object name=\"" + object + "\">" + command + "</object></objects>");
        return replies.size() == 1 ? replies.front() : std::string();
    }

    std::int64_t NowMs = Utc(2026, 12, 16, 12, 0);
    cr::Database Db;
    RecordingHub Hub;
    cr::ServerConfig Config;
    cr::ServerLog Log;
    cr::ServerServices Services;
    cr::CommandRegistry Registry;
    cr::CashierModule Cashier;
    cr::LobbyModule Lobby;
    std::unique_ptr<cr::RequestDispatcher> Dispatcher;

private:
    std::uint64_t NextConnection = 1;
    std::vector<std::unique_ptr<cr::Session>> Owned;
};

// The first command element of a reply text, with the object name it was routed to.
struct Parsed {
    pugi::xml_document Doc;
    pugi::xml_node Object;
    pugi::xml_node Command;
    explicit Parsed(const std::string &text)
    {
        Doc.load_string(text.c_str());
        Object = Doc.child("object");
        Command = Object.first_child();
    }
    std::string Attr(const char *name) const { return Command.attribute(name).value(); }
};

} // namespace crtest
