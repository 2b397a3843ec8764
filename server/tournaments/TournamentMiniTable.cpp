// A Mini-Tourney's table before its start: the lobby lists it like a cash table, the view opens
// it by its id, and taking a seat registers (buy-in and fee through the ledger); robots take the
// free seats, and the full table starts as the tournament's one table under the same id.
#include "accounts/AccountStore.h"
#include "cashier/Money.h"
#include "protocol/BadRequest.h"
#include "protocol/ConnectionHub.h"
#include "protocol/ServerServices.h"
#include "store/Database.h"
#include "tables/GameMessages.h"
#include "tournaments/Tournament.h"

#include <QSqlQuery>
#include <sstream>

namespace cr {

namespace {

// Writes the node raw, with no indentation and no XML declaration, so several nodes can be
// concatenated into one message body, as MiniPump does.
std::string NodeText(const pugi::xml_node &node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// Builds a standalone error element from the small codes MiniAction passes, not from the
// tournament's 80xx refusal codes.
std::string ErrorText(int code, const std::string &text)
{
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("error");
    e.append_attribute("code").set_value(code);
    e.append_attribute("text").set_value(text.c_str());
    return NodeText(e);
}

} // namespace

// Seats are clamped between 2 and the variant's maximum, or 10 when the game type has no variant:
// a 12-seat definition for a variant allowing 6 plays six-handed.
TournamentPlay::Settings Tournament::PlaySettings() const
{
    TournamentPlay::Settings s;
    s.Game = static_cast<GameType>(FDef.Listing.GameTypeId);
    s.Limit = static_cast<LimitType>(static_cast<int>(FDef.Listing.Limit));
    const GameVariant *variant = GameVariant::ForGameType(FDef.Listing.GameTypeId);
    s.Seats = std::clamp(FDef.Seats, 2, variant ? variant->FMaxSeats : 10);
    s.StartingChips = FDef.StartingChips;
    s.Blinds = FDef.Blinds();
    return s;
}

void Tournament::MiniSend(std::uint64_t connectionId, const std::string &body) const
{
    // Every pre-start message is wrapped as a process action under the tournament's id, which is
    // also the id of the table the client opened.
    FHost.Services.Hub.SendTo(connectionId, "<object name=\"process\"><gaaction processid=\"" +
                                                std::to_string(Id()) + "\">" + body + "</gaaction></object>");
}

void Tournament::MiniSnapshot(std::uint64_t connectionId, const char *name)
{
    TableFacts facts;
    facts.ProcessId = Id();
    facts.Name = Name();
    facts.Currency = FDef.Listing.Currency;
    facts.Sign = Money::Sign(FDef.Listing.Currency);
    // The buy-in dialog asks for exactly the entry: buy-in and fee.
    facts.MinBuyIn = FDef.Listing.BuyIn + FDef.Listing.Fee;
    facts.MaxBuyIn = facts.MinBuyIn;
    const auto w = FMiniWatchers.find(connectionId);
    // The viewer's seat comes from the connection's user and that user's chosen seat, and is 0 for
    // a connection that is not watching or not seated. The count check comes first, so operator[]
    // never inserts into FMiniSeats.
    const int viewer = w != FMiniWatchers.end() && FMiniSeats.count(w->second) ? FMiniSeats[w->second] : 0;
    pugi::xml_document doc;
    // A seat shows a user id and city only when it is occupied by a registered entrant.
    GameMessages::AppendSnapshot(doc, name, *FMiniTable, facts, viewer, [this](int seat) {
        SeatFace face;
        const SeatState &s = FMiniTable->Seat(seat);
        if (const Entrant *e = s.FOccupied ? FindEntrant(s.FPlayerId) : nullptr) {
            face.UserId = static_cast<std::int32_t>(e->Id);
            face.City = e->City;
        }
        return face;
    });
    MiniSend(connectionId, NodeText(doc.first_child()));
}

void Tournament::MiniPump()
{
    // Drains the table's queued events once and renders them in observer view, so every watcher,
    // seated or not, gets the same body. Nothing is sent when no event is pending.
    const std::vector<TableEvent> events = FMiniTable->TakeEvents();
    if (events.empty())
        return;
    std::string body;
    for (const TableEvent &event : events) {
        pugi::xml_document doc;
        GameMessages::AppendEvent(doc, event, GameMessages::Observer, [this](int seat) {
            SeatFace face;
            if (const Entrant *e = FindEntrant(FMiniTable->Seat(seat).FPlayerId)) {
                face.UserId = static_cast<std::int32_t>(e->Id);
                face.City = e->City;
            }
            return face;
        });
        for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
            body += NodeText(n);
    }
    for (const auto &[conn, user] : FMiniWatchers)
        MiniSend(conn, body);
}

void Tournament::MiniSeat(std::int64_t id, const std::string &name, int seat)
{
    // A requested seat of 0 or less, or one already taken, falls back to the lowest free seat.
    // When no seat is free, nothing is seated.
    if (seat <= 0 || FMiniTable->Seat(seat).FOccupied)
        for (seat = 1; seat <= FMiniTable->SeatCount() && FMiniTable->Seat(seat).FOccupied; ++seat) {
        }
    if (seat > FMiniTable->SeatCount())
        return;
    // Chips are scaled by Money::Unit. The chosen seat is recorded so that snapshots can show each
    // viewer their own seat.
    FMiniTable->SitDown(seat, id, name, FDef.StartingChips * Money::Unit);
    FMiniSeats[id] = seat;
    MiniPump();
}

void Tournament::AdoptMiniWatchers(const std::map<std::uint64_t, std::int32_t> &watchers)
{
    // Each adopted connection immediately gets a procinit snapshot of this round's table.
    for (const auto &[conn, user] : watchers) {
        FMiniWatchers[conn] = user;
        MiniSnapshot(conn, "procinit");
    }
}

void Tournament::MiniAction(std::uint64_t connectionId, std::int32_t userId, const std::string &login,
                            pugi::xml_node action)
{
    // Once the tournament runs, this id belongs to the running table, so every action goes to the
    // run instead of the pre-start table.
    if (FPlayRun) {
        FPlayRun->HandleAction(connectionId, userId, Id(), action);
        return;
    }
    const std::string name = action.name();
    if (name == "gacheckenter") {
        // Entry is answered at once, and the connection becomes a watcher with an opening
        // snapshot.
        MiniSend(connectionId, "<gacheckenter result=\"0\" password=\"0\"/>");
        FMiniWatchers[connectionId] = userId;
        MiniSnapshot(connectionId, "procinit");
    } else if (name == "procinit" || name == "procstate") {
        // Both requests are answered with a snapshot named after the request.
        FMiniWatchers[connectionId] = userId;
        MiniSnapshot(connectionId, name.c_str());
    } else if (name == "procleave") {
        FMiniWatchers.erase(connectionId);
    } else if (name == "sit") {
        // Checks run in this order: logged in, seat in range, seat free, then registration. A
        // refused seat therefore moves no money.
        if (userId <= 0)
            return MiniSend(connectionId, ErrorText(1, "Please log in first."));
        const int seat = action.attribute("seat").as_int(0);
        if (seat < 1 || seat > FMiniTable->SeatCount())
            return MiniSend(connectionId, ErrorText(7, "No such seat."));
        if (FMiniTable->Seat(seat).FOccupied)
            return MiniSend(connectionId, ErrorText(5, "This seat is taken."));
        // The seat's city comes from the account store. Registration is passed an empty password.
        const std::string city = AccountStore(FHost.Services.Db).ShownLocation(userId);
        try {
            Register(userId, login, city, {});
        } catch (const BadRequest &e) {
            // Known refusals map to table error codes and texts. Any other BadRequest code gets
            // the generic text with code 7.
            static const std::map<int, std::pair<int, const char *>> texts = {
                {AlreadyRegistered, {8, "You are already registered for this tournament."}},
                {NoMoney, {6, "You do not have enough money for this tournament."}},
                {NotAllowed, {7, "Registration for this tournament is closed."}},
            };
            const auto t = texts.find(e.Code);
            return MiniSend(connectionId, t == texts.end() ? ErrorText(7, "Registration failed.")
                                                           : ErrorText(t->second.first, t->second.second));
        }
        // The connection becomes a watcher before seating, so the player who sat also receives the
        // sit event that MiniPump sends.
        FMiniWatchers[connectionId] = userId;
        MiniSeat(userId, login, seat);
    } else if (name == "stand") {
        // Standing up is unregistration, which hands the money back. A user who is not registered
        // gets an error instead.
        try {
            Unregister(userId);
        } catch (const BadRequest &) {
            MiniSend(connectionId, ErrorText(2, "You are not registered at this table."));
        }
    } else {
        // Any other action, such as a bet, is refused until the start.
        MiniSend(connectionId, ErrorText(7, "The tournament has not started."));
    }
}

} // namespace cr
