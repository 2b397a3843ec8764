// The game actions a table view sends: entering, seats, decisions, chips and chat.
#include "accounts/AccountStore.h"
#include "accounts/PasswordHasher.h"
#include "cashier/Money.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerServices.h"
#include "store/Database.h"
#include "tables/TableProcess.h"

#include <QByteArray>
#include <QStringList>
#include <cstring>
#include <map>
#include <sstream>

namespace cr {

namespace {

constexpr std::size_t MaxChatBytes = 200;

const std::map<std::string, ActionType, std::less<>> &ActionTypes()
{
    static const std::map<std::string, ActionType, std::less<>> types = {
        {"fold", ActionType::Fold}, {"check", ActionType::Check}, {"call", ActionType::Call},
        {"bet", ActionType::Bet},   {"raise", ActionType::Raise}, {"bringin", ActionType::BringIn},
    };
    return types;
}

// A request that cannot be served: the view gets an "error" element and nothing changes.
struct Refusal {
    int Code;
    std::string Text;
};

} // namespace

const std::map<std::string, TableProcess::Handler, std::less<>> &TableProcess::Handlers()
{
    static const std::map<std::string, Handler, std::less<>> handlers = {
        {"gacheckenter", &TableProcess::CheckEnter},
        {"procinit", &TableProcess::ProcInit},
        {"procstate", &TableProcess::ProcState},
        {"procleave", &TableProcess::ProcLeave},
        {"sit", &TableProcess::Sit},
        {"stand", &TableProcess::Stand},
        {"sitout", &TableProcess::SitOut},
        {"playeroptions", &TableProcess::PlayerOptions},
        {"postblinds", &TableProcess::PostBlinds},
        {"act", &TableProcess::Act},
        {"addchips", &TableProcess::AddChips},
        {"chat", &TableProcess::Chat},
    };
    return handlers;
}

std::vector<std::string> TableProcess::ActionNames()
{
    std::vector<std::string> names;
    for (const auto &entry : Handlers())
        names.push_back(entry.first);
    return names;
}

void TableProcess::HandleAction(const TableRequester &who, pugi::xml_node action)
{
    const auto &handlers = Handlers();
    const auto it = handlers.find(action.name());
    if (it == handlers.end()) {
        FBroadcast.SendError(who.ConnectionId, BadAction, "unknown game action");
        return;
    }
    try {
        (this->*(it->second))(who, action);
        Pump();
    } catch (const Refusal &r) {
        Log("refused " + std::string(action.name()) + " from user " + std::to_string(who.UserId) + ": " +
            r.Text);
        FBroadcast.SendError(who.ConnectionId, r.Code, r.Text);
    } catch (const std::exception &e) {
        Crash(e.what());
    }
}

int TableProcess::RequireSeat(const TableRequester &who)
{
    if (who.UserId <= 0)
        throw Refusal{NotLoggedIn, "Please log in first."};
    const int seat = SeatOfUser(who.UserId);
    if (seat == 0)
        throw Refusal{NotSeated, "You are not seated at this table."};
    return seat;
}

std::int64_t TableProcess::ParseAmount(pugi::xml_node action, const char *name) const
{
    const std::optional<std::int64_t> amount = Money::Parse(action.attribute(name).value());
    if (!amount || *amount <= 0 || *amount > Money::MaxAmount || *amount % FSetup.Config.FChipUnit != 0)
        throw Refusal{BadAmount, "That amount is not valid."};
    return *amount;
}

bool TableProcess::PasswordMatches(const std::string &password) const
{
    const QStringList parts = QString::fromStdString(FSetup.PasswordHash).split(QLatin1Char(':'));
    if (parts.size() != 3)
        return false;
    PasswordHasher::Hash stored;
    stored.Iterations = parts[0].toInt();
    stored.Salt = QByteArray::fromHex(parts[1].toLatin1());
    stored.Digest = QByteArray::fromHex(parts[2].toLatin1());
    return stored.Iterations > 0 && PasswordHasher::Verify(password, stored);
}

void TableProcess::Admit(const TableRequester &who)
{
    FAdmitted[who.ConnectionId] = true;
    FBroadcast.Watch(who.ConnectionId, who.UserId);
}

// --- Entering and leaving --------------------------------------------------------------------

void TableProcess::CheckEnter(const TableRequester &who, pugi::xml_node)
{
    const bool locked = !FSetup.PasswordHash.empty() && !FAdmitted.count(who.ConnectionId);
    FBroadcast.Send(who.ConnectionId,
                    std::string("<gacheckenter result=\"0\" password=\"") + (locked ? "1" : "0") + "\"/>");
    // An open table follows at once with its snapshot; a locked one waits for the password.
    if (!locked) {
        Admit(who);
        SendSnapshot(who.ConnectionId, "procinit");
    }
}

void TableProcess::ProcInit(const TableRequester &who, pugi::xml_node action)
{
    if (!FSetup.PasswordHash.empty() && !FAdmitted.count(who.ConnectionId) &&
        !PasswordMatches(action.attribute("password").value())) {
        Log("wrong table password from connection " + std::to_string(who.ConnectionId));
        FBroadcast.Send(who.ConnectionId, "<procclose reason=\"Wrong password.\"/>");
        return;
    }
    Admit(who);
    SendSnapshot(who.ConnectionId, "procinit");
}

void TableProcess::ProcState(const TableRequester &who, pugi::xml_node)
{
    if (!FSetup.PasswordHash.empty() && !FAdmitted.count(who.ConnectionId))
        throw Refusal{NoAccess, "This table needs its password."};
    Admit(who);
    SendSnapshot(who.ConnectionId, "procstate");
}

void TableProcess::ProcLeave(const TableRequester &who, pugi::xml_node)
{
    if (const int seat = SeatOfUser(who.UserId); seat > 0)
        FTable->StandUp(seat);
    FBroadcast.Forget(who.ConnectionId);
    FAdmitted.erase(who.ConnectionId);
}

void TableProcess::ConnectionGone(std::uint64_t connectionId)
{
    if (!FBroadcast.Watching(connectionId))
        return;
    const std::int32_t user = FBroadcast.Forget(connectionId);
    FAdmitted.erase(connectionId);
    const int seat = SeatOfUser(user);
    if (seat == 0 || FBroadcast.UserWatching(user))
        return;
    // The player keeps the seat and the stack; the table checks or folds for them.
    Log("user " + std::to_string(user) + " disconnected at seat " + std::to_string(seat));
    try {
        FTable->SetConnected(seat, false);
        Pump();
    } catch (const std::exception &e) {
        Crash(e.what());
    }
}

void TableProcess::Abandon(const std::string &reason)
{
    TurnTimer.stop();
    RobotTimer.stop();
    NextHandTimer.stop();
    AwayTimer.stop();
    RebuyTimer.stop();
    Log("stopped here: " + reason);
    pugi::xml_document doc;
    doc.append_child("procclose").append_attribute("reason") = reason.c_str();
    std::ostringstream text;
    doc.first_child().print(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    FBroadcast.SendAll(text.str());
    FBroadcast.Clear();
    FAdmitted.clear();
    FSeats.clear();
    FBank.Clear();
}

void TableProcess::UserLoggedIn(const TableRequester &who)
{
    const int seat = SeatOfUser(who.UserId);
    if (seat == 0 && !FBroadcast.Watching(who.ConnectionId))
        return;
    // A seated player coming back passed the table's password before.
    Admit(who);
    try {
        if (seat > 0)
            FTable->SetConnected(seat, true);
        SendSnapshot(who.ConnectionId, "procstate");
        Pump();
    } catch (const std::exception &e) {
        Crash(e.what());
    }
}

// --- Seats and chips -------------------------------------------------------------------------

void TableProcess::Sit(const TableRequester &who, pugi::xml_node action)
{
    if (who.UserId <= 0)
        throw Refusal{NotLoggedIn, "Please log in first."};
    if (!FAdmitted.count(who.ConnectionId))
        throw Refusal{NoAccess, "Enter the table first."};
    if (SeatOfUser(who.UserId) > 0)
        throw Refusal{AlreadySeated, "You are already seated at this table."};
    const int seat = action.attribute("seat").as_int(0);
    if (seat < 1 || seat > FSetup.Config.FSeatCount)
        throw Refusal{BadAction, "No such seat."};
    if (FSeats.count(seat) || FTable->Seat(seat).FOccupied)
        throw Refusal{SeatTaken, "This seat is taken."};
    if (FHost.SeatHooks && FHost.SeatHooks->HeldForOthers &&
        FreeSeats() <= FHost.SeatHooks->HeldForOthers(Id(), who.UserId))
        throw Refusal{SeatTaken, "This seat is held for a player from the waiting list."};
    const std::int64_t amount = ParseAmount(action, "amount");
    if (amount < FSetup.Facts.MinBuyIn || amount > FSetup.Facts.MaxBuyIn)
        throw Refusal{BadAmount, "The buy-in must be between " + GameMessages::Amount(FSetup.Facts.MinBuyIn) +
                                     " and " + GameMessages::Amount(FSetup.Facts.MaxBuyIn) + "."};
    if (!FBank.Reserve(seat, who.UserId, amount))
        throw Refusal{NotEnoughMoney, "You do not have enough money for this buy-in."};
    Occupant o;
    o.UserId = who.UserId;
    o.Face = HumanFace(who.UserId);
    FSeats[seat] = o;
    if (const EngineError error = FTable->SitDown(seat, who.UserId, who.LoginName, amount);
        error != EngineError::None) {
        FBank.Cancel(seat, amount, "could not sit down");
        FSeats.erase(seat);
        throw Refusal{SeatTaken, ErrorText(error)};
    }
    ApplyPlayerOptions(seat, action);
    FBroadcast.Watch(who.ConnectionId, who.UserId);
    SaveSeats();
    Log("user " + std::to_string(who.UserId) + " sat at seat " + std::to_string(seat) + " with " +
        GameMessages::Amount(amount));
    PushLobby();
    if (FHost.SeatHooks && FHost.SeatHooks->Seated)
        FHost.SeatHooks->Seated(*this, who.UserId);
}

void TableProcess::Stand(const TableRequester &who, pugi::xml_node)
{
    FTable->StandUp(RequireSeat(who));
}

void TableProcess::SitOut(const TableRequester &who, pugi::xml_node action)
{
    const int seat = RequireSeat(who);
    FTable->SetSittingOut(seat, std::strcmp(action.attribute("value").value(), "1") == 0);
}

void TableProcess::PlayerOptions(const TableRequester &who, pugi::xml_node action)
{
    ApplyPlayerOptions(RequireSeat(who), action);
}

void TableProcess::ApplyPlayerOptions(int seat, pugi::xml_node action)
{
    // An attribute left out keeps the seat's choice.
    const SeatBlinds &now = FTable->Seat(seat).FBlinds;
    const auto flag = [&](const char *name, bool current) {
        const pugi::xml_attribute a = action.attribute(name);
        return a ? std::strcmp(a.value(), "1") == 0 : current;
    };
    BlindChoices choices;
    choices.FWaitForBigBlind = flag("waitbb", now.FWaitForBigBlind);
    choices.FAutoPost = flag("autopost", now.FAutoPost);
    choices.FSitOutNextHand = flag("sitoutnext", now.FSitOutNextHand);
    if (const EngineError error = FTable->SetBlindChoices(seat, choices); error != EngineError::None)
        throw Refusal{NotSeated, ErrorText(error)};
}

void TableProcess::PostBlinds(const TableRequester &who, pugi::xml_node)
{
    if (FTable->PostOwedBlinds(RequireSeat(who)) != EngineError::None)
        throw Refusal{BadAction, "You owe no blinds."};
}

void TableProcess::AddChips(const TableRequester &who, pugi::xml_node action)
{
    const int seat = RequireSeat(who);
    const std::int64_t amount = ParseAmount(action, "amount");
    const SeatState &s = FTable->Seat(seat);
    if (s.FLeaving || s.FStack + s.FPendingChips + amount > FSetup.Facts.MaxBuyIn)
        throw Refusal{BadAmount,
                      "Your stack may not pass " + GameMessages::Amount(FSetup.Facts.MaxBuyIn) + "."};
    // Out of chips, the player buys in again: at least the table's minimum.
    if (s.FStack + s.FPendingChips == 0 && amount < FSetup.Facts.MinBuyIn)
        throw Refusal{BadAmount, "Add at least " + GameMessages::Amount(FSetup.Facts.MinBuyIn) + "."};
    if (!FBank.Reserve(seat, who.UserId, amount))
        throw Refusal{NotEnoughMoney, "You do not have enough money to add these chips."};
    if (const EngineError error = FTable->AddChips(seat, amount); error != EngineError::None)
        throw std::logic_error("chips reserved but not added: " + ErrorText(error));
    FSeats[seat].RebuyUntilMs = 0;
    SaveSeats();
}

void TableProcess::Act(const TableRequester &who, pugi::xml_node action)
{
    const int seat = RequireSeat(who);
    const auto type = ActionTypes().find(action.attribute("type").value());
    if (type == ActionTypes().end())
        throw Refusal{BadAction, "Unknown decision."};
    if (FTable->ActorSeat() != seat)
        throw Refusal{NotYourTurn, "It is not your turn."};
    const bool sized = type->second == ActionType::Bet || type->second == ActionType::Raise;
    const std::int64_t amountTo = sized ? ParseAmount(action, "amount") : 0;
    if (const EngineError error = FTable->Act(seat, type->second, amountTo); error != EngineError::None)
        throw Refusal{sized ? BadAmount : BadAction, DecisionErrorText(error, type->second)};
    ChargeTimeBank(seat);
    TurnTimer.stop();
    FTurnSeat = 0;
}

void TableProcess::Chat(const TableRequester &who, pugi::xml_node action)
{
    if (who.UserId <= 0)
        throw Refusal{NotLoggedIn, "Please log in first."};
    if (!FBroadcast.Watching(who.ConnectionId))
        throw Refusal{NoAccess, "Enter the table first."};
    const std::string text = action.attribute("text").value();
    if (text.empty() || text.size() > MaxChatBytes ||
        std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        throw Refusal{BadAction, "That chat line cannot be sent."};
    if (!AccountStore(FHost.Services.Db).ChatAllowed(who.UserId))
        throw Refusal{ChatNotAllowed, "Chat is switched off for your account."};
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("chat");
    e.append_attribute("userid").set_value(who.UserId);
    e.append_attribute("name").set_value(who.LoginName.c_str());
    e.append_attribute("text").set_value(text.c_str());
    e.append_attribute("kind").set_value("player");
    FBroadcast.SendAll(TableBroadcast::NodeText(e));
}

} // namespace cr
