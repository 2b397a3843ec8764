/*
 * Turns one hand's XML element stream into hand-history text lines. Format parses the content as
 * an XML fragment, and Writer::Run passes each top-level element, in document order, to a handler.
 * The handlers keep per-seat state (name, stack, committed chips, fold street, shown cards,
 * winnings) and per-street betting state, and each appends its text line. Game elements that come
 * before a handstart has set a hand id are skipped. On "handend" Summary adds the pot, rake and
 * seat result lines, and only a stream that reaches it yields text; all amounts are integer cents.
 */
#include "HandHistoryText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <vector>

namespace cr {

namespace {

using Cents = std::int64_t;

// A missing attribute reads as an empty string, which ParseAmount turns into 0 and the title
// helpers treat as their default.
std::string Attr(const pugi::xml_node &Node, const char *Name)
{
    return Node.attribute(Name).as_string();
}

// A missing or non-numeric attribute gives 0 through atoi, so an element without "seat" is booked
// on seat 0.
int IntAttr(const pugi::xml_node &Node, const char *Name)
{
    return std::atoi(Node.attribute(Name).as_string());
}

// "12", "12.5" or "12.50" as cents; the messages carry at most two decimals.
Cents ParseAmount(const std::string &Text)
{
    // Digits fill the whole part until a dot; after it only the first two are kept and later ones
    // are dropped without rounding, so "-3.456" gives -345 and "" gives 0.
    const bool negative = !Text.empty() && Text[0] == '-';
    Cents whole = 0;
    Cents fraction = 0;
    int decimals = -1;
    for (size_t i = negative ? 1 : 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '.') {
            decimals = 0;
            continue;
        }
        // Parsing stops at the first character that is neither a digit nor a dot, keeping what
        // came before.
        if (c < '0' || c > '9')
            break;
        if (decimals < 0)
            whole = whole * 10 + (c - '0');
        else if (decimals < 2) {
            fraction = fraction * 10 + (c - '0');
            ++decimals;
        }
    }
    // One decimal means tenths: "12.5" is 12 * 100 + 5 * 10 = 1250 cents.
    if (decimals == 1)
        fraction *= 10;
    const Cents value = whole * 100 + fraction;
    return negative ? -value : value;
}

// Always writes the whole units, and the cents only when non-zero, then always as two digits: 1250
// gives "12.50", 1200 gives "12", -5 gives "-0.05".
std::string AmountText(Cents Value)
{
    std::string text = Value < 0 ? "-" : "";
    const Cents v = std::llabs(Value);
    text += std::to_string(v / 100);
    if (v % 100 != 0) {
        const int cents = int(v % 100);
        text += '.';
        text += char('0' + cents / 10);
        text += char('0' + cents % 10);
    }
    return text;
}

// Only blanks separate, and runs of blanks or leading and trailing ones produce no empty parts.
std::vector<std::string> Split(const std::string &Text)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char c : Text) {
        if (c == ' ') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else
            current += c;
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

std::string Join(const std::vector<std::string> &Parts)
{
    std::string text;
    for (const std::string &p : Parts)
        text += (text.empty() ? "" : " ") + p;
    return text;
}

// Any type not listed, including the Writer's starting value 1, is titled Hold'em.
const char *GameTitle(int PokerType)
{
    switch (PokerType) {
    case 2:
        return "Omaha";
    case 3:
        return "Omaha Hi/Lo";
    case 4:
        return "7 Card Stud";
    case 5:
        return "7 Card Stud Hi/Lo";
    default:
        return "Hold'em";
    }
}

// Anything but "fl" or "pl", an empty limit included, is titled No Limit.
const char *LimitTitle(const std::string &Limit)
{
    if (Limit == "fl")
        return "Limit";
    if (Limit == "pl")
        return "Pot Limit";
    return "No Limit";
}

std::string UtcText(std::int64_t Ms, const char *Format)
{
    // The milliseconds are truncated to whole seconds and broken down in UTC, not local time.
    const std::time_t seconds = static_cast<std::time_t>(Ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, Format, &parts);
    return buffer;
}

// One hand being written.
class Writer {
public:
    // With Hero 0 no seat counts as the hero, so only cards flagged face up are written.
    Writer(std::int64_t StartedMs, std::int32_t Hero) : FStarted(StartedMs), FHero(Hero) {}

    // False when the content held no whole hand.
    bool Run(const pugi::xml_node &Root);
    std::string Text() const
    {
        std::string text;
        for (const std::string &line : FLines)
            text += line + '\n';
        return text;
    }

private:
    struct SeatInfo {
        std::string Name;
        std::int32_t UserID = 0;
        Cents Stack = 0;
        bool Dealt = false;
        Cents Committed = 0; // put into the pot, returns taken off
        Cents Won = 0;
        std::string FoldedOn;
        bool Mucked = false;
        bool Shown = false;
        std::string ShownCards;
        std::string ShownHand;
        bool SmallBlind = false;
        bool BigBlind = false;
        std::vector<std::string> Known; // cards this player's history shows
    };

    void Snapshot(const pugi::xml_node &Node);
    void HandStart(const pugi::xml_node &Node);
    void Post(const pugi::xml_node &Node);
    void Deal(const pugi::xml_node &Node);
    void Action(const pugi::xml_node &Node);
    void Return(const pugi::xml_node &Node);
    void Street(const pugi::xml_node &Node);
    void Show(const pugi::xml_node &Node);
    void Muck(const pugi::xml_node &Node);
    void Win(const pugi::xml_node &Node);
    void Pots(const pugi::xml_node &Node);
    void Summary();

    bool Stud() const { return FPokerType == 4 || FPokerType == 5; }
    bool HiLo() const { return FPokerType == 3 || FPokerType == 5; }
    std::string Money(Cents Value) const { return FSign + AmountText(Value); }
    SeatInfo &At(int Seat) { return FSeats[Seat]; }
    std::string Name(int Seat)
    {
        return At(Seat).Name.empty() ? "Seat " + std::to_string(Seat) : At(Seat).Name;
    }
    void ShowDownHeader();
    std::string StreetPhrase(const std::string &Street) const;

    std::int64_t FStarted;
    std::int32_t FHero;
    std::vector<std::string> FLines;
    std::map<int, SeatInfo> FSeats;
    int FPokerType = 1;
    std::string FLimit;
    std::string FTableName;
    int FMaxSeats = 0;
    std::string FSign;
    Cents FSmallBlind = 0, FBigBlind = 0, FSmallBet = 0, FBigBet = 0;
    std::int64_t FHandID = 0;
    int FButton = 0;
    std::string FStreet;
    // The street bets are cleared by Street, and together with FMaxBet, the highest of them, they
    // size the raise and completion text.
    std::map<int, Cents> FStreetBets;
    Cents FMaxBet = 0;
    std::vector<std::string> FBoard;
    std::vector<Cents> FPots;
    bool FHoleCardsDone = false;
    bool FShowDownDone = false;
    bool FStarted3rd = false;
    // Set on handend; it stops Run's loop and is its result.
    bool FEnded = false;
};

bool Writer::Run(const pugi::xml_node &Root)
{
    using Handler = void (Writer::*)(const pugi::xml_node &);
    // Element names without an entry here, and not handled inline below, are ignored.
    static const std::pair<const char *, Handler> handlers[] = {
        {"procinit", &Writer::Snapshot},
        {"procstate", &Writer::Snapshot},
        {"handstart", &Writer::HandStart},
        {"post", &Writer::Post},
        {"deal", &Writer::Deal},
        {"action", &Writer::Action},
        {"return", &Writer::Return},
        {"street", &Writer::Street},
        {"show", &Writer::Show},
        {"muck", &Writer::Muck},
        {"win", &Writer::Win},
        {"pots", &Writer::Pots},
    };
    for (pugi::xml_node node = Root.first_child(); node && !FEnded; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        const std::string name = node.name();
        // A handend before any handstart means the content held no whole hand; a hand id of 0
        // counts as no handstart.
        if (name == "handend") {
            if (FHandID == 0)
                return false;
            Summary();
            FEnded = true;
            break;
        }
        // Seat names and user ids are taken even before a hand id exists; Name and the hero check
        // in Deal read them.
        if (name == "sit") {
            SeatInfo &s = At(IntAttr(node, "seat"));
            s.Name = Attr(node, "name");
            s.UserID = IntAttr(node, "userid");
            continue;
        }
        // Before handstart only the table snapshot and the handstart itself are acted on, so posts
        // or actions of a hand whose start was not seen are skipped.
        if (FHandID == 0 && name != "procinit" && name != "procstate" && name != "handstart")
            continue;
        for (const auto &[element, handler] : handlers)
            if (name == element) {
                (this->*handler)(node);
                break;
            }
    }
    // False when the elements ran out before any handend.
    return FEnded;
}

// Overwrites the table settings on each snapshot and names the listed seats; seats already known
// are updated, not removed.
void Writer::Snapshot(const pugi::xml_node &Node)
{
    FPokerType = IntAttr(Node, "pokertype");
    FLimit = Attr(Node, "limit");
    FTableName = Attr(Node, "name");
    FMaxSeats = IntAttr(Node, "seats");
    FSign = Attr(Node, "sign");
    FSmallBlind = ParseAmount(Attr(Node, "sb"));
    FBigBlind = ParseAmount(Attr(Node, "bb"));
    FSmallBet = ParseAmount(Attr(Node, "smallbet"));
    FBigBet = ParseAmount(Attr(Node, "bigbet"));
    for (pugi::xml_node seat = Node.child("seat"); seat; seat = seat.next_sibling("seat")) {
        SeatInfo &s = At(IntAttr(seat, "n"));
        s.Name = Attr(seat, "name");
        s.UserID = IntAttr(seat, "userid");
    }
}

void Writer::HandStart(const pugi::xml_node &Node)
{
    FHandID = Node.attribute("handid").as_llong();
    // Stud has no button, so FButton 0 leaves the button text out of the table line.
    FButton = Stud() ? 0 : IntAttr(Node, "dealer");
    // Fixed-limit and stud games show the small and big bet as their stakes, other games the
    // blinds: sign "$", smallbet "2" and bigbet "4" give "($2/$4)".
    const bool fixed = Stud() || FLimit == "fl";
    const Cents low = fixed ? FSmallBet : FSmallBlind;
    const Cents high = fixed ? FBigBet : FBigBlind;
    FLines.push_back("CorvalenPoker Hand #" + std::to_string(FHandID) + ": " + GameTitle(FPokerType) + " " +
                     LimitTitle(Stud() ? "fl" : FLimit) + " (" + Money(low) + "/" + Money(high) + ") - " +
                     UtcText(FStarted, "%Y/%m/%d %H:%M:%S") + " UTC");
    std::string table = "Table '" + FTableName + "' " + std::to_string(FMaxSeats) + "-max";
    if (FButton > 0)
        table += " Seat #" + std::to_string(FButton) + " is the button";
    FLines.push_back(table);
    // Only the seats listed here are marked Dealt, and only those get a line in the summary.
    for (pugi::xml_node player = Node.child("player"); player; player = player.next_sibling("player")) {
        const int seat = IntAttr(player, "seat");
        SeatInfo &s = At(seat);
        s.Dealt = true;
        s.Stack = ParseAmount(Attr(player, "stack"));
        FLines.push_back("Seat " + std::to_string(seat) + ": " + Name(seat) + " (" + Money(s.Stack) +
                         " in chips)");
    }
    FStreet = Stud() ? "3rd" : "preflop";
}

void Writer::Post(const pugi::xml_node &Node)
{
    const int seat = IntAttr(Node, "seat");
    const std::string type = Attr(Node, "type");
    const Cents amount = ParseAmount(Attr(Node, "amount"));
    SeatInfo &s = At(seat);
    s.Committed += amount;
    std::string what;
    // Antes count toward the committed chips, and so the total pot, but not toward the street
    // bets, so they never change what raises are measured from; after blinds of 1 and 2 FMaxBet is
    // 2.
    if (type == "ante")
        what = "posts the ante ";
    else {
        what = type == "sb" ? "posts small blind " : type == "bb" ? "posts big blind " : "posts dead blind ";
        s.SmallBlind = s.SmallBlind || type == "sb";
        s.BigBlind = s.BigBlind || type == "bb";
        FStreetBets[seat] += amount;
        FMaxBet = std::max(FMaxBet, FStreetBets[seat]);
    }
    FLines.push_back(Name(seat) + ": " + what + Money(amount));
}

void Writer::Deal(const pugi::xml_node &Node)
{
    const int seat = IntAttr(Node, "seat");
    SeatInfo &s = At(seat);
    const bool hero = FHero != 0 && s.UserID == FHero;
    const std::vector<std::string> cards = Split(Attr(Node, "cards"));
    const std::string up = Attr(Node, "up");
    std::vector<std::string> fresh;
    for (size_t i = 0; i < cards.size(); ++i) {
        // A card is visible unless it is "xx", and then only to the hero or when "up" has '1' at
        // the same index; cards past the end of "up" stay hidden from others.
        const bool visible = cards[i] != "xx" && (hero || (i < up.size() && up[i] == '1'));
        if (visible)
            fresh.push_back(cards[i]);
    }
    // Flop games write the hole-card header once and a line only for the hero; Known accumulates,
    // so a second deal to the hero repeats all his cards so far.
    if (!Stud()) {
        if (!FHoleCardsDone) {
            FLines.push_back("*** HOLE CARDS ***");
            FHoleCardsDone = true;
        }
        if (hero && !fresh.empty()) {
            s.Known.insert(s.Known.end(), fresh.begin(), fresh.end());
            FLines.push_back("Dealt to " + Name(seat) + " [" + Join(s.Known) + "]");
        }
        return;
    }
    // Stud writes the 3rd street header at the first deal, and Street then skips it.
    if (!FStarted3rd) {
        FLines.push_back("*** 3rd STREET ***");
        FStarted3rd = true;
    }
    if (fresh.empty())
        return;
    std::string line = "Dealt to " + Name(seat) + " ";
    // Later stud cards show what was known before in the first bracket and the new cards in the
    // second: Known [Ah Kd] plus [7c] gives "[Ah Kd] [7c]".
    line += s.Known.empty() ? "[" + Join(fresh) + "]" : "[" + Join(s.Known) + "] [" + Join(fresh) + "]";
    s.Known.insert(s.Known.end(), fresh.begin(), fresh.end());
    FLines.push_back(line);
}

// amount is what this action puts in and is added to the committed chips; bet is the seat's street
// total after the action, which replaces its street bet.
void Writer::Action(const pugi::xml_node &Node)
{
    const int seat = IntAttr(Node, "seat");
    const std::string type = Attr(Node, "type");
    const Cents amount = ParseAmount(Attr(Node, "amount"));
    const Cents bet = ParseAmount(Attr(Node, "bet"));
    SeatInfo &s = At(seat);
    // A stud bet after a bring-in has set FMaxBet reads as a completion, a raise shows its step
    // over the previous highest bet (FMaxBet 2 and bet 6 give "raises 4 to 6"), and unlisted types
    // are written by their raw name.
    std::string what;
    if (type == "fold") {
        what = "folds";
        s.FoldedOn = FStreet;
    } else if (type == "check")
        what = "checks";
    else if (type == "call")
        what = "calls " + Money(amount);
    else if (type == "bringin")
        what = "brings in for " + Money(amount);
    else if (type == "bet")
        what = Stud() && FMaxBet > 0 ? "completes it to " + Money(bet) : "bets " + Money(amount);
    else if (type == "raise")
        what = "raises " + Money(bet - FMaxBet) + " to " + Money(bet);
    else if (type == "allin") {
        // An all-in is worded by its bet: above the street's highest it is a bet when nothing was
        // bet yet and a raise otherwise, else a call.
        if (bet > FMaxBet)
            what = FMaxBet == 0 ? "bets " + Money(amount)
                                : "raises " + Money(bet - FMaxBet) + " to " + Money(bet);
        else
            what = "calls " + Money(amount);
        what += " and is all-in";
    } else
        what = type;
    s.Committed += amount;
    // Folds and checks leave the street bets untouched, so a missing bet attribute, read as 0,
    // cannot wipe out the seat's earlier bet.
    if (type != "fold" && type != "check") {
        FStreetBets[seat] = bet;
        FMaxBet = std::max(FMaxBet, bet);
    }
    FLines.push_back(Name(seat) + ": " + what);
}

void Writer::Return(const pugi::xml_node &Node)
{
    const int seat = IntAttr(Node, "seat");
    const Cents amount = ParseAmount(Attr(Node, "amount"));
    // Taking the returned chips off Committed keeps them out of the summary's total pot and rake.
    At(seat).Committed -= amount;
    FStreetBets[seat] -= amount;
    FLines.push_back("Uncalled bet (" + Money(amount) + ") returned to " + Name(seat));
}

void Writer::Street(const pugi::xml_node &Node)
{
    const std::string name = Attr(Node, "name");
    // Every new street, showdown included, starts its betting from zero.
    FStreetBets.clear();
    FMaxBet = 0;
    // Showdown writes no header here; the first Show or Muck does.
    if (name == "showdown") {
        FStreet = name;
        return;
    }
    FStreet = name;
    if (Stud()) {
        if (name == "3rd" && FStarted3rd)
            return;
        FStarted3rd = true;
        FLines.push_back("*** " + name + " STREET ***");
        return;
    }
    // The board grows across streets; the flop line shows only its own cards, while turn and river
    // show the earlier board and then the new cards, as "*** TURN *** [Ah Kd 7c] [2s]".
    const std::vector<std::string> fresh = Split(Attr(Node, "cards"));
    const std::string before = FBoard.empty() ? "" : "[" + Join(FBoard) + "] ";
    FBoard.insert(FBoard.end(), fresh.begin(), fresh.end());
    std::string title = name;
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    FLines.push_back("*** " + title + " *** " +
                     (name == "flop" ? "[" + Join(fresh) + "]" : before + "[" + Join(fresh) + "]"));
}

void Writer::ShowDownHeader()
{
    if (!FShowDownDone)
        FLines.push_back("*** SHOW DOWN ***");
    FShowDownDone = true;
}

void Writer::Show(const pugi::xml_node &Node)
{
    ShowDownHeader();
    const int seat = IntAttr(Node, "seat");
    SeatInfo &s = At(seat);
    s.Shown = true;
    s.ShownCards = Join(Split(Attr(Node, "cards")));
    // In hi/lo games the hand gets "HI: " and, only when a low attribute is present, "; LO: "; the
    // summary repeats both strings.
    const std::string low = Attr(Node, "low");
    s.ShownHand =
        HiLo() ? "HI: " + Attr(Node, "hand") + (low.empty() ? "" : "; LO: " + low) : Attr(Node, "hand");
    FLines.push_back(Name(seat) + ": shows [" + s.ShownCards + "] (" + s.ShownHand + ")");
}

void Writer::Muck(const pugi::xml_node &Node)
{
    ShowDownHeader();
    const int seat = IntAttr(Node, "seat");
    At(seat).Mucked = true;
    FLines.push_back(Name(seat) + ": mucks hand");
}

void Writer::Win(const pugi::xml_node &Node)
{
    const int seat = IntAttr(Node, "seat");
    const int pot = IntAttr(Node, "pot");
    const Cents amount = ParseAmount(Attr(Node, "amount"));
    At(seat).Won += amount;
    const std::string kind = Attr(Node, "kind");
    // With fewer than two pots in the last pots element every win is from "pot"; otherwise pot 0
    // is the main pot and pot n is side pot-n.
    std::string from = FPots.size() > 1 ? (pot == 0 ? "main pot" : "side pot-" + std::to_string(pot)) : "pot";
    if (kind == "hi" || kind == "lo")
        from += std::string(" (") + (kind == "hi" ? "Hi" : "Lo") + ")";
    FLines.push_back(Name(seat) + " collected " + Money(amount) + " from " + from);
}

void Writer::Pots(const pugi::xml_node &Node)
{
    // Replaces the pot list, so Win and Summary read only the latest one.
    FPots.clear();
    for (pugi::xml_node pot = Node.child("pot"); pot; pot = pot.next_sibling("pot"))
        FPots.push_back(ParseAmount(Attr(pot, "amount")));
}

// "preflop" gives "before Flop", stud streets "on the 4th Street", and other streets are
// capitalized, as "on the Turn".
std::string Writer::StreetPhrase(const std::string &Street) const
{
    if (Street == "preflop")
        return "before Flop";
    if (Stud())
        return "on the " + Street + " Street";
    std::string title = Street;
    if (!title.empty())
        title[0] = char(std::toupper(static_cast<unsigned char>(title[0])));
    return "on the " + title;
}

void Writer::Summary()
{
    // The total pot is every seat's committed chips and the rake is what was not won back:
    // committed 10, 10 and 5 against wins of 24 gives total pot 25 and rake 1.
    Cents total = 0;
    Cents won = 0;
    for (const auto &[seat, s] : FSeats) {
        total += s.Committed;
        won += s.Won;
    }
    FLines.push_back("*** SUMMARY ***");
    std::string pot = "Total pot " + Money(total);
    if (FPots.size() > 1) {
        pot += " Main pot " + Money(FPots[0]) + ".";
        for (size_t i = 1; i < FPots.size(); ++i)
            pot += " Side pot-" + std::to_string(i) + " " + Money(FPots[i]) + ".";
    }
    FLines.push_back(pot + " | Rake " + Money(total - won));
    if (!FBoard.empty())
        FLines.push_back("Board [" + Join(FBoard) + "]");
    // Each dealt seat gets one result, the first that applies: folded, showed, collected, mucked,
    // otherwise lost.
    for (auto &[seat, s] : FSeats) {
        if (!s.Dealt)
            continue;
        std::string line = "Seat " + std::to_string(seat) + ": " + Name(seat);
        if (seat == FButton)
            line += " (button)";
        if (s.SmallBlind)
            line += " (small blind)";
        if (s.BigBlind)
            line += " (big blind)";
        // "(didn't bet)" needs zero committed chips, so a seat that posted an ante or blind never
        // gets it.
        if (!s.FoldedOn.empty())
            line += " folded " + StreetPhrase(s.FoldedOn) + (s.Committed == 0 ? " (didn't bet)" : "");
        else if (s.Shown)
            line += " showed [" + s.ShownCards + "] and " +
                    (s.Won > 0 ? "won (" + Money(s.Won) + ")" : std::string("lost")) + " with " + s.ShownHand;
        else if (s.Won > 0)
            line += " collected (" + Money(s.Won) + ")";
        else if (s.Mucked)
            line += " mucked";
        else
            line += " lost";
        FLines.push_back(line);
    }
}

} // namespace

std::string HandHistoryText::Format(std::string_view Content, std::int64_t StartedMs, std::int32_t HeroUserID)
{
    pugi::xml_document doc;
    // parse_fragment allows several top-level elements; malformed XML or a stream without a
    // handend gives an empty string.
    if (!doc.load_buffer(Content.data(), Content.size(), pugi::parse_default | pugi::parse_fragment))
        return {};
    Writer writer(StartedMs, HeroUserID);
    if (!writer.Run(doc))
        return {};
    return writer.Text();
}

// Keeps ASCII letters, digits, blanks, '-' and '_' byte by byte, so multi-byte characters vanish:
// "Table #7 " becomes "Table 7".
std::string HandHistoryText::FileName(std::string_view TableName, std::int64_t StartedMs)
{
    std::string name;
    for (const char c : TableName)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
            c == '-' || c == '_')
            name += c;
    // Only trailing blanks are trimmed; leading ones stay.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (name.empty())
        name = "Table";
    return "HH" + UtcText(StartedMs, "%Y%m%d") + " " + name + ".txt";
}

} // namespace cr
