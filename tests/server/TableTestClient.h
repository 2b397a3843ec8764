#pragma once
// A player at a table over loopback: logs in, enters a table, sends the view's game actions
// as the client does ("%<process>,<dispatcher>*<gaaction>") and reads the game elements the
// server sends for that table.
#include "CardRoomTestServer.h"
#include "cashier/Ledger.h"
#include "protocol/ServerServices.h"
#include "store/Database.h"
#include "tables/TablesModule.h"

#include <deque>
#include <functional>
#include <string>

namespace crtest {

inline cr::TablesModule &TablesOf(cr::CardRoomServer &server)
{
    return *dynamic_cast<cr::TablesModule *>(server.Services().FindModule("tables"));
}

// One game element received for the table, with the text it came in.
struct GameElement {
    std::shared_ptr<pugi::xml_document> Doc;
    pugi::xml_node Node;
    std::string Name() const { return Node.name(); }
    int Int(const char *name) const { return Node.attribute(name).as_int(); }
    std::string Str(const char *name) const { return Node.attribute(name).value(); }
};

class TablePlayer {
public:
    TablePlayer(cr::CardRoomServer &server, int processId)
        : FClient(server, cr::Transport::Plain), FProcess(processId)
    {
    }
    // At a server running in another process.
    TablePlayer(int plainPort, int processId) : FClient(plainPort), FProcess(processId) {}
    WireClient &Wire() { return FClient; }
    int UserId() const { return FUserId; }

    bool Login(const std::string &name, const std::string &password)
    {
        FUserId = FClient.Login(name, password);
        return FUserId > 0;
    }
    // The check-enter request in the envelope, as the client sends it after "loaded".
    void CheckEnter()
    {
        FClient.Request("gameadapter", "<gaaction processid=\"" + std::to_string(FProcess) +
                                           "\"><gacheckenter userid=\"" + std::to_string(FUserId) +
                                           "\"/></gaaction>");
    }
    void ProcInit(const std::string &password)
    {
        FClient.Request("gameadapter", "<gaaction processid=\"" + std::to_string(FProcess) +
                                           "\"><procinit password=\"" + password + "\"/></gaaction>");
    }
    // A game action of the view; the client adds the ids.
    void Game(const std::string &element, int userId = -1)
    {
        FClient.Send("%" + std::to_string(FProcess) + ",1*<gaaction actiondispatcherid=\"1\" processid=\"" +
                     std::to_string(FProcess) + "\" userid=\"" +
                     std::to_string(userId < 0 ? FUserId : userId) + "\" sessionid=\"1\">" + element +
                     "</gaaction>");
    }
    // The next game element for this table (lobby pushes and other replies are kept aside).
    GameElement Next(int ms = 10000)
    {
        while (FQueue.empty()) {
            const std::string text = FClient.Next(ms);
            if (text.empty())
                return {};
            auto doc = std::make_shared<pugi::xml_document>();
            if (!doc->load_string(text.c_str()))
                continue;
            const pugi::xml_node object = doc->child("object");
            if (std::string(object.attribute("name").value()) != "process") {
                Others.push_back(text);
                continue;
            }
            for (pugi::xml_node command : object.children()) {
                if (std::string(command.name()) == "gacrash")
                    FQueue.push_back({doc, command});
                if (command.attribute("result"))
                    Others.push_back(text); // a failure reply of the dispatcher
                if (std::string(command.name()) != "gaaction" ||
                    command.attribute("processid").as_int() != FProcess) {
                    continue;
                }
                for (pugi::xml_node e : command.children())
                    FQueue.push_back({doc, e});
            }
        }
        GameElement e = FQueue.front();
        FQueue.pop_front();
        return e;
    }
    // Skips to the next element of that name; an empty element when none came.
    GameElement Until(const std::string &name, int ms = 10000)
    {
        for (;;) {
            GameElement e = Next(ms);
            if (!e.Node || e.Name() == name)
                return e;
        }
    }

    std::vector<std::string> Others; // replies of other objects (lobby pushes, failures)

private:
    WireClient FClient;
    int FProcess;
    int FUserId = 0;
    std::deque<GameElement> FQueue;
};

// The server, reproducible with a seed; by default robots act at once and the next hand
// starts a millisecond later (robots deal on beside a watcher; a zero-length timer would keep
// the event loop from reading the players' sockets). Hands at that pace take a player far past
// a real client's command rate, so the rig lifts the per-connection budget.
class TableRig {
public:
    explicit TableRig(std::uint64_t seed = 42, cr::TableTiming timing = {0, 1})
        : Server([seed](cr::ServerConfig &c) {
              c.Seed = seed;
              c.CommandsPerSecond = 100000;
              c.CommandBurst = 100000;
          })
    {
        if (!Server.Start())
            return;
        Tables().SetTiming(timing);
        Ok = true;
    }
    cr::TablesModule &Tables() { return TablesOf(Server.Server()); }
    cr::Database &Db() { return Server.Server().Services().Db; }
    cr::Balance BalanceOf(int userId, int currency) { return cr::Ledger(Db()).BalanceOf(userId, currency); }

    TestServer Server;
    bool Ok = false;
};

} // namespace crtest
