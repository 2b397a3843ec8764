/*
 * Builds the pugixml elements that describe a poker table to one viewer. AppendEvent turns each
 * table event into one child element, and AppendSnapshot writes the whole current state of a
 * table. Money goes through Money::Format, and card lists replace the cards the viewer may not see
 * with "xx". The caller passes the viewer's seat and a FaceOf callback that supplies each seat's
 * avatar and city. The helpers in the unnamed namespace write the attributes.
 */
#include "tables/GameMessages.h"

#include "cashier/Money.h"

#include <type_traits>

namespace cr {

namespace {

// Each call appends a new attribute and does not replace one of the same name.
void Set(pugi::xml_node node, const char *name, const std::string &value)
{
    node.append_attribute(name).set_value(value.c_str());
}

// The integer overload writes the number in decimal; -5 becomes "-5".
void Set(pugi::xml_node node, const char *name, std::int64_t value)
{
    Set(node, name, std::to_string(value));
}

// Every money attribute goes through GameMessages::Amount, so all of them share one format.
void SetAmount(pugi::xml_node node, const char *name, std::int64_t amount)
{
    Set(node, name, GameMessages::Amount(amount));
}

// The switch has no default label: DeadSmallBlind, and any value not listed, leave the switch and
// get "dead".
const char *ForcedName(ev::ForcedBetKind kind)
{
    switch (kind) {
    case ev::ForcedBetKind::SmallBlind:
        return "sb";
    case ev::ForcedBetKind::BigBlind:
        return "bb";
    case ev::ForcedBetKind::Ante:
        return "ante";
    case ev::ForcedBetKind::DeadSmallBlind:
        break;
    }
    return "dead";
}

// All, and any value not listed, get "all".
const char *WinName(ev::WinKind kind)
{
    switch (kind) {
    case ev::WinKind::High:
        return "hi";
    case ev::WinKind::Low:
        return "lo";
    case ev::WinKind::All:
        break;
    }
    return "all";
}

// Joins the seats with single spaces: {2, 5, 7} gives "2 5 7", and an empty list gives "".
std::string SeatList(const std::vector<int> &seats)
{
    std::string text;
    for (const int s : seats)
        text += (text.empty() ? "" : " ") + std::to_string(s);
    return text;
}

// Writes one player child, with its seat and stack, per entry, in the vector's order.
void AppendPlayers(pugi::xml_node node, const std::vector<ev::SeatStack> &players)
{
    for (const ev::SeatStack &p : players) {
        pugi::xml_node child = node.append_child("player");
        Set(child, "seat", p.FSeat);
        SetAmount(child, "stack", p.FStack);
    }
}

// Pots are numbered from 0 in vector order, so the first pot has n="0".
void AppendPots(pugi::xml_node node, const std::vector<ev::Pot> &pots)
{
    int n = 0;
    for (const ev::Pot &pot : pots) {
        pugi::xml_node child = node.append_child("pot");
        Set(child, "n", n++);
        SetAmount(child, "amount", pot.FAmount);
        Set(child, "seats", SeatList(pot.FSeats));
    }
}

// The in-hand states apply only while a hand runs and the seat is in it, and "folded" wins over
// "allin". Otherwise the seat is "sitout" or "waiting", so between hands a player from the last
// hand shows as waiting.
const char *SeatStateName(const PokerTable &table, const SeatState &seat)
{
    if (table.HandInProgress() && seat.FInHand) {
        if (seat.FFolded)
            return "folded";
        return seat.FAllIn ? "allin" : "active";
    }
    return seat.FSittingOut ? "sitout" : "waiting";
}

} // namespace

std::string GameMessages::Amount(std::int64_t amount)
{
    return Money::Format(amount);
}

// A card shows its text when the viewer is ViewerAll, when the viewer owns the seat, or when its
// up flag is set. A card past the end of up counts as down. Three cards with up {false, false,
// true}, seen from another seat, give "xx xx" followed by the third card's text.
std::string GameMessages::CardList(const Cards &cards, const std::vector<bool> &up, int owner, int viewerSeat)
{
    std::string text;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const bool visible = viewerSeat == ViewerAll || viewerSeat == owner || (i < up.size() && up[i]);
        text += (i ? " " : "") + (visible ? cards[i].ToString() : std::string("xx"));
    }
    return text;
}

// Writes one character per card in the same positions as CardList: {false, false, true} gives
// "001".
std::string GameMessages::UpFlags(const std::vector<bool> &up)
{
    std::string text;
    for (const bool u : up)
        text += u ? '1' : '0';
    return text;
}

// NoLimit, and any value not listed, give "nl".
const char *GameMessages::LimitCode(LimitType limit)
{
    switch (limit) {
    case LimitType::FixedLimit:
        return "fl";
    case LimitType::PotLimit:
        return "pl";
    case LimitType::NoLimit:
        break;
    }
    return "nl";
}

// The banking attribute appears only while the time bank runs; otherwise it is left out, not set
// to "0". The options attribute lists the allowed actions in this fixed order, joined by spaces. A
// player who may fold, call and raise gets "fold call raise", and one with no allowed action gets
// "".
void GameMessages::AppendTurn(pugi::xml_node parent, const ActionOptions &o)
{
    pugi::xml_node e = parent.append_child("turn");
    Set(e, "seat", o.FSeat);
    Set(e, "time", o.FTimeSeconds);
    Set(e, "timebank", o.FTimeBankSeconds);
    if (o.FTimeBankRunning)
        Set(e, "banking", "1");
    SetAmount(e, "call", o.FCall);
    SetAmount(e, "minbet", o.FMinTo);
    SetAmount(e, "maxbet", o.FMaxTo);
    std::string options;
    const std::pair<bool, const char *> names[] = {{o.FCanFold, "fold"},   {o.FCanCheck, "check"},
                                                   {o.FCanCall, "call"},   {o.FCanBet, "bet"},
                                                   {o.FCanRaise, "raise"}, {o.FCanBringIn, "bringin"}};
    for (const auto &[allowed, name] : names)
        if (allowed)
            options += (options.empty() ? "" : " ") + std::string(name);
    Set(e, "options", options);
    SetAmount(e, "bringin", o.FBringIn);
}

// std::visit picks the branch for the event's alternative at compile time. Each branch appends at
// most one element, and ActionRequired goes through AppendTurn. The viewer seat changes only the
// deal element, the one place where cards are hidden.
void GameMessages::AppendEvent(pugi::xml_node parent, const TableEvent &event, int viewerSeat,
                               const FaceOf &faces)
{
    std::visit(
        [&](const auto &e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, ev::PlayerSeated>) {
                // Asks the caller for the avatar and city of the seat being taken.
                const SeatFace face = faces(e.FSeat);
                pugi::xml_node n = parent.append_child("sit");
                Set(n, "seat", e.FSeat);
                Set(n, "userid", e.FPlayerId);
                Set(n, "name", e.FName);
                SetAmount(n, "stack", e.FStack);
                Set(n, "avatar", face.Avatar);
                Set(n, "city", face.City);
            } else if constexpr (std::is_same_v<T, ev::PlayerLeft>) {
                pugi::xml_node n = parent.append_child("stand");
                Set(n, "seat", e.FSeat);
                Set(n, "userid", e.FPlayerId);
            } else if constexpr (std::is_same_v<T, ev::SitOutChanged>) {
                pugi::xml_node n = parent.append_child("sitout");
                Set(n, "seat", e.FSeat);
                Set(n, "value", e.FSittingOut ? "1" : "0");
            } else if constexpr (std::is_same_v<T, ev::StackChanged>) {
                pugi::xml_node n = parent.append_child("stack");
                Set(n, "seat", e.FSeat);
                SetAmount(n, "value", e.FStack);
            } else if constexpr (std::is_same_v<T, ev::HandStarted>) {
                pugi::xml_node n = parent.append_child("handstart");
                Set(n, "handid", e.FHandId);
                Set(n, "dealer", e.FButton);
                SetAmount(n, "sb", e.FSmallBlind);
                SetAmount(n, "bb", e.FBigBlind);
                SetAmount(n, "ante", e.FAnte);
                SetAmount(n, "bringin", e.FBringIn);
                SetAmount(n, "smallbet", e.FSmallBet);
                SetAmount(n, "bigbet", e.FBigBet);
                AppendPlayers(n, e.FPlayers);
            } else if constexpr (std::is_same_v<T, ev::ForcedBet>) {
                pugi::xml_node n = parent.append_child("post");
                Set(n, "seat", e.FSeat);
                Set(n, "type", ForcedName(e.FKind));
                SetAmount(n, "amount", e.FAmount);
                SetAmount(n, "stack", e.FStack);
            } else if constexpr (std::is_same_v<T, ev::CardsDealt>) {
                pugi::xml_node n = parent.append_child("deal");
                Set(n, "seat", e.FSeat);
                // Passing the dealt seat as the owner lets that seat's player see its own cards
                // while the others see "xx" for cards that are down.
                Set(n, "cards", CardList(e.FCards, e.FUp, e.FSeat, viewerSeat));
                Set(n, "up", UpFlags(e.FUp));
                Set(n, "street", e.FStreet);
            } else if constexpr (std::is_same_v<T, ev::ActionRequired>) {
                AppendTurn(parent, e.FOptions);
            } else if constexpr (std::is_same_v<T, ev::ActionTaken>) {
                pugi::xml_node n = parent.append_child("action");
                Set(n, "seat", e.FSeat);
                // An all-in seat is reported as "allin" only for actions that move chips; its fold
                // or check keeps its own name.
                const bool allIn = e.FAllIn && e.FType != ActionType::Fold && e.FType != ActionType::Check;
                Set(n, "type", allIn ? "allin" : ActionName(e.FType));
                SetAmount(n, "amount", e.FAmount);
                SetAmount(n, "bet", e.FBet);
                SetAmount(n, "stack", e.FStack);
                Set(n, "timeout", e.FTimedOut ? "1" : "0");
            } else if constexpr (std::is_same_v<T, ev::BetReturned>) {
                pugi::xml_node n = parent.append_child("return");
                Set(n, "seat", e.FSeat);
                SetAmount(n, "amount", e.FAmount);
                SetAmount(n, "stack", e.FStack);
            } else if constexpr (std::is_same_v<T, ev::StreetStarted>) {
                pugi::xml_node n = parent.append_child("street");
                Set(n, "name", e.FName);
                Set(n, "cards", CardsToString(e.FBoardCards));
            } else if constexpr (std::is_same_v<T, ev::PotsChanged>) {
                AppendPots(parent.append_child("pots"), e.FPots);
            } else if constexpr (std::is_same_v<T, ev::HandShown>) {
                pugi::xml_node n = parent.append_child("show");
                Set(n, "seat", e.FSeat);
                // Shown cards are sent in full to every viewer, with no masking.
                Set(n, "cards", CardsToString(e.FCards));
                Set(n, "up", UpFlags(e.FUp));
                Set(n, "hand", e.FHand);
                Set(n, "best", CardsToString(e.FBestFive));
                Set(n, "low", e.FLow);
            } else if constexpr (std::is_same_v<T, ev::HandMucked>) {
                Set(parent.append_child("muck"), "seat", e.FSeat);
            } else if constexpr (std::is_same_v<T, ev::PotAwarded>) {
                pugi::xml_node n = parent.append_child("win");
                Set(n, "seat", e.FSeat);
                Set(n, "pot", e.FPot);
                SetAmount(n, "amount", e.FAmount);
                Set(n, "kind", WinName(e.FKind));
                Set(n, "hand", e.FHand);
                SetAmount(n, "stack", e.FStack);
            } else if constexpr (std::is_same_v<T, ev::HandFinished>) {
                pugi::xml_node n = parent.append_child("handend");
                Set(n, "handid", e.FHandId);
                AppendPlayers(n, e.FPlayers);
            } else if constexpr (std::is_same_v<T, ev::TimeBankStarted>) {
                pugi::xml_node n = parent.append_child("timebank");
                Set(n, "seat", e.FSeat);
                Set(n, "time", e.FSeconds);
            } else if constexpr (std::is_same_v<T, ev::BlindsOwed>) {
                pugi::xml_node n = parent.append_child("blinds");
                Set(n, "seat", e.FSeat);
                SetAmount(n, "owe", e.FBigBlind);
                SetAmount(n, "dead", e.FDeadBlind);
                Set(n, "waitbb", e.FWaitForBigBlind ? "1" : "0");
            } else {
                // PlayerBusted produces no element. Any other alternative that lacks a branch
                // above fails this assertion, so the code will not compile.
                static_assert(std::is_same_v<T, ev::PlayerBusted>, "every event needs a message");
            }
        },
        event);
}

// Writes one element holding the table's settings, its facts and the state of the current hand.
// Under it go one seat child per occupied seat that is not leaving, and, only during a hand, the
// pots and the turn. Between hands handid is 0 and street and board are empty.
void GameMessages::AppendSnapshot(pugi::xml_node parent, const char *name, const PokerTable &table,
                                  const TableFacts &facts, int viewerSeat, const FaceOf &faces)
{
    const TableConfig &c = table.Config();
    const GameVariant &v = table.Variant();
    pugi::xml_node s = parent.append_child(name);
    Set(s, "game", v.FWireName);
    Set(s, "pokertype", static_cast<int>(v.FType));
    Set(s, "limit", LimitCode(c.FLimit));
    Set(s, "seats", c.FSeatCount);
    Set(s, "name", facts.Name);
    Set(s, "currency", facts.Currency);
    Set(s, "sign", facts.Sign);
    Set(s, "chipunit", Amount(c.FChipUnit));
    // Bring-in games report sb and bb as 0 and send the bring-in. Blind games send bringin 0, and
    // dealer is also 0 in bring-in games.
    SetAmount(s, "sb", v.FBringIn ? 0 : c.FSmallBlind);
    SetAmount(s, "bb", v.FBringIn ? 0 : c.FBigBlind);
    SetAmount(s, "ante", c.FAnte);
    SetAmount(s, "bringin", v.FBringIn ? c.FBringIn : 0);
    SetAmount(s, "smallbet", c.SmallBet());
    SetAmount(s, "bigbet", c.BigBet());
    SetAmount(s, "minbuyin", facts.MinBuyIn);
    SetAmount(s, "maxbuyin", facts.MaxBuyIn);
    Set(s, "turntime", c.FTurnSeconds);
    Set(s, "tournament", facts.Tournament ? "1" : "0");
    const bool live = table.HandInProgress();
    Set(s, "handid", live ? table.HandId() : 0);
    Set(s, "dealer", v.FBringIn ? 0 : table.ButtonSeat());
    Set(s, "street", live ? table.StreetName() : std::string());
    Set(s, "board", live ? CardsToString(table.Board()) : std::string());
    // Seats are numbered from 1 through SeatCount inclusive.
    for (int n = 1; n <= table.SeatCount(); ++n) {
        const SeatState &seat = table.Seat(n);
        if (!seat.FOccupied || seat.FLeaving)
            continue;
        const SeatFace face = faces(n);
        pugi::xml_node e = s.append_child("seat");
        Set(e, "n", n);
        Set(e, "userid", seat.FPlayerId);
        Set(e, "name", seat.FName);
        SetAmount(e, "stack", seat.FStack);
        Set(e, "state", SeatStateName(table, seat));
        // A seat that is not in a live hand shows a bet of 0, not a bet left from the last hand.
        SetAmount(e, "bet", live && seat.FInHand ? seat.FBet : 0);
        // Folded seats and seats out of the hand send empty cards and up.
        const bool cards = live && seat.FInHand && !seat.FFolded;
        Set(e, "cards", cards ? CardList(seat.FCards, seat.FUp, n, viewerSeat) : std::string());
        Set(e, "up", cards ? UpFlags(seat.FUp) : std::string());
        Set(e, "avatar", face.Avatar);
        Set(e, "city", face.City);
        // Blinds owed: only at a seat that owes some.
        if (const SeatBlinds &blinds = seat.FBlinds; blinds.Owes()) {
            SetAmount(e, "owe", blinds.FOwesBig ? c.FBigBlind : 0);
            SetAmount(e, "dead", blinds.FOwesSmall ? c.FSmallBlind : 0);
            Set(e, "waitbb", blinds.FWaitForBigBlind ? "1" : "0");
        }
    }
    // The turn element is added only when CurrentOptions returns a value.
    if (live) {
        AppendPots(s, table.CollectedPots());
        if (const auto options = table.CurrentOptions())
            AppendTurn(s, *options);
    }
}

} // namespace cr
