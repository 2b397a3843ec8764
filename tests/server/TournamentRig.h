#pragma once
// A server without sockets for the tournament tests: accounts, cashier, lobby and tournaments
// on one database, a recording connection hub, and tournaments that move on at once (robots
// act without thinking, hands follow each other from zero-length timers).
#include "LobbyCashierRig.h"
#include "accounts/AccountsModule.h"
#include "cashier/Ledger.h"
#include "cashier/Money.h"
#include "tournaments/TournamentsModule.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace crtest {

class TournamentRig {
public:
    explicit TournamentRig(const QString &dbPath = QStringLiteral(":memory:"), std::uint64_t seed = 42)
        : Services{Db, Hub, Config, Log, nullptr, nullptr, {}}
    {
        Config.PasswordIterations = 1000;
        Config.Seed = seed;
        Db.Open(dbPath);
        Services.Modules = {&Accounts, &Cashier, &Lobby, &Tournaments};
        std::vector<cr::Migration> steps;
        for (cr::ServerModule *m : Services.Modules)
            for (cr::Migration &s : m->Migrations())
                steps.push_back(std::move(s));
        Db.Migrate(steps);
        for (cr::ServerModule *m : Services.Modules)
            m->Register(Registry, Services);
        Tournaments.SetTiming({0, 0, 0, 0, 0});
        for (cr::ServerModule *m : Services.Modules)
            m->Start(Services);
        Dispatcher = std::make_unique<cr::RequestDispatcher>(Services, Registry);
    }

    // A user with money in every currency, logged in on a connection of its own.
    cr::Session &Player(const std::string &name, std::int64_t money = cr::Money::FromWhole(1000))
    {
        const std::int32_t id = cr::AccountsModule::CreateDemoAccount(Services, name, name + "pass1");
        cr::Ledger ledger(Db);
        for (int c = 1; c <= 2; ++c)
            if (money > 0)
                ledger.Credit(id, c, money, "Demo credit", "test money");
        auto s = std::make_unique<cr::Session>();
        s->ConnectionId = NextConnection++;
        s->Handshaken = true;
        s->UserId = id;
        s->LoginName = name;
        Hub.Sessions[s->ConnectionId] = s.get();
        Owned.push_back(std::move(s));
        return *Owned.back();
    }

    // One tournament command; the reply's command element.
    std::string Request(cr::Session &s, const std::string &command)
    {
        std::vector<std::string> &box = Hub.Sent[s.ConnectionId];
        const std::size_t before = box.size();
        Dispatcher->Dispatch(s, "<objects><object name=\"tournament\">" + command + "</object></objects>");
        for (std::size_t i = before; i < box.size(); ++i)
            if (box[i].find("totournamentevent") == std::string::npos)
                return box[i];
        return {};
    }
    int Result(cr::Session &s, const std::string &command)
    {
        const Parsed p(Request(s, command));
        return p.Command ? p.Command.attribute("result").as_int(-1) : -1;
    }
    std::string Reg(cr::Session &s, int id, const std::string &password = "")
    {
        return "<toregister tournamentid=\"" + std::to_string(id) + "\" userid=\"" +
               std::to_string(s.UserId) + "\" password=\"" + password + "\"/>";
    }

    // The tournament events the user's connection got, in order ("action" values).
    std::vector<std::string> Events(cr::Session &s, const std::string &action = {})
    {
        std::vector<std::string> out;
        for (const std::string &text : Hub.Sent[s.ConnectionId]) {
            const Parsed p(text);
            if (std::string(p.Command.name()) == "totournamentevent" &&
                (action.empty() || action == p.Attr("action")))
                out.push_back(text);
        }
        return out;
    }

    cr::Balance BalanceOf(std::int32_t user, int currency)
    {
        return cr::Ledger(Db).BalanceOf(user, currency);
    }

    // Runs the event loop until pred() holds; every 40 turns of the loop the blinds go up (or a
    // break ends), as the clocks would do.
    template <class Pred> bool PlayUntil(cr::Tournament &t, Pred pred, int maxLoops = 200000)
    {
        for (int i = 0; i < maxLoops; ++i) {
            if (pred())
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (t.Tables() && i % 40 == 39) {
                if (t.Tables()->OnBreak())
                    t.Tables()->BreakTimerTimer();
                else
                    t.Tables()->LevelTimerTimer();
            }
        }
        return pred();
    }

    cr::Database Db;
    RecordingHub Hub;
    cr::ServerConfig Config;
    cr::ServerLog Log;
    cr::ServerServices Services;
    cr::CommandRegistry Registry;
    cr::AccountsModule Accounts;
    cr::CashierModule Cashier;
    cr::LobbyModule Lobby;
    cr::TournamentsModule Tournaments;
    std::unique_ptr<cr::RequestDispatcher> Dispatcher;

private:
    std::uint64_t NextConnection = 1;
    std::vector<std::unique_ptr<cr::Session>> Owned;
};

// A sit & go for the tests: 6 seats, $10 + $1 in real money, robots fill it.
inline cr::TournamentDefinition SitAndGo(std::int32_t id, int seats = 6)
{
    cr::TournamentDefinition d;
    d.Listing.Id = id;
    d.Listing.Kind = 2;
    d.Listing.Name = "Test Sit & Go";
    d.Listing.Currency = 2;
    d.Listing.BuyIn = cr::Money::FromWhole(10);
    d.Listing.Fee = cr::Money::FromWhole(1);
    d.Listing.MaxEntrants = seats;
    d.Seats = seats;
    d.LevelSeconds = 600; // the tests raise the blinds themselves
    d.RobotsFill = true;
    return d;
}

} // namespace crtest
