/*
 * Turns one table's stream of game elements into per-hand HUD counts. Observe dispatches each
 * element by its name. Seat changes and snapshots keep the seat map current at any time, but
 * posts, actions, streets and shows are only looked at between a handstart that dealt in a named
 * player and the handend. HandStart makes a Player record per named seat and resets the street
 * state, Action and Street fill those records, and HandEnd turns each record into a one-hand
 * HudFigures and drops the hand.
 */
#include "tables/HudHandTracker.h"

#include <cmath>
#include <cstring>

namespace cr {

namespace {

std::int64_t Cents(const pugi::xml_node &element, const char *name)
{
    // Rounding to whole cents keeps bet comparisons exact: "0.1" becomes 10, not 9.999…; a missing
    // attribute gives 0.
    return std::llround(element.attribute(name).as_double(0) * 100.0);
}

bool Is(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

} // namespace

HudHandTracker::HandFigures HudHandTracker::Observe(const pugi::xml_node &element)
{
    const char *name = element.name();
    if (Is(name, "procinit") || Is(name, "procstate"))
        Snapshot(element);
    else if (Is(name, "sit"))
        FSeats[element.attribute("seat").as_int()] = element.attribute("name").as_string();
    else if (Is(name, "stand"))
        FSeats.erase(element.attribute("seat").as_int());
    else if (Is(name, "handstart"))
        HandStart(element);
    else if (!FInHand)
        return {};
    else if (Is(name, "post")) {
        const char *type = element.attribute("type").as_string();
        // Only these post types set the bet to beat, so a later all-in counts as a raise only when
        // it tops, for example, the big blind.
        if (Is(type, "sb") || Is(type, "bb") || Is(type, "dead"))
            FHighBet = std::max(FHighBet, Cents(element, "amount"));
    } else if (Is(name, "action"))
        Action(element);
    else if (Is(name, "street"))
        Street(element);
    else if (Is(name, "show"))
        FShowdown = true;
    else if (Is(name, "handend"))
        return HandEnd();
    return {};
}

std::vector<std::string> HudHandTracker::SeatedNames() const
{
    std::vector<std::string> names;
    for (const auto &[seat, name] : FSeats)
        names.push_back(name);
    return names;
}

void HudHandTracker::Snapshot(const pugi::xml_node &element)
{
    // A fresh snapshot of the hand being followed (after logging in, after a reconnection) only
    // renews the seats; one of another hand means its start was missed: it is not counted.
    FSeats.clear();
    if (!FInHand || element.attribute("handid").as_llong() != FHandId) {
        FHand.clear();
        FInHand = false;
    }
    for (const pugi::xml_node seat : element.children("seat"))
        FSeats[seat.attribute("n").as_int()] = seat.attribute("name").as_string();
}

void HudHandTracker::HandStart(const pugi::xml_node &element)
{
    FHand.clear();
    for (const pugi::xml_node player : element.children("player")) {
        const auto seated = FSeats.find(player.attribute("seat").as_int());
        // Seats with an unknown or empty name are left out, so a hand may count fewer players than
        // were dealt in.
        if (seated != FSeats.end() && !seated->second.empty())
            FHand[seated->first].Name = seated->second;
    }
    // A hand with no named player is not followed at all.
    FInHand = !FHand.empty();
    FHandId = element.attribute("handid").as_llong();
    FStreet = 0;
    FFirstRoundRaises = 0;
    FHighBet = 0;
    FShowdown = false;
}

void HudHandTracker::Action(const pugi::xml_node &element)
{
    const auto it = FHand.find(element.attribute("seat").as_int());
    if (it == FHand.end())
        return;
    Player &p = it->second;
    const char *type = element.attribute("type").as_string();
    const std::int64_t bet = Cents(element, "bet");
    bool raises = Is(type, "bet") || Is(type, "raise");
    bool calls = Is(type, "call");
    if (Is(type, "allin")) {
        // An all-in is a raise only when it tops the street's highest bet so far; with a high bet
        // of 200 cents, an all-in of 150 counts as a call.
        raises = bet > FHighBet;
        calls = !raises;
    }
    if (Is(type, "fold"))
        p.Folded = true;
    if (FStreet == 0) {
        // Any decision facing a single raise was a chance to re-raise it.
        if (FFirstRoundRaises == 1 && (raises || calls || p.Folded)) {
            p.ThreeBetChance = true;
            p.ThreeBet = p.ThreeBet || raises;
        }
        p.Vpip = p.Vpip || raises || calls;
        if (raises) {
            p.Pfr = true;
            // A second raise closes the three-bet window, since FFirstRoundRaises is then 2 and
            // later decisions are no longer chances.
            ++FFirstRoundRaises;
        }
    } else {
        p.Aggressive += raises ? 1 : 0;
        p.Calls += calls ? 1 : 0;
    }
    FHighBet = std::max(FHighBet, bet);
}

void HudHandTracker::Street(const pugi::xml_node &element)
{
    if (Is(element.attribute("name").as_string(), "showdown")) {
        FShowdown = true;
        return;
    }
    ++FStreet;
    // Each new street starts with nothing to beat, so its first bet is a raise.
    FHighBet = 0;
    // SawFlop is set once, at the first street change, from who had not folded by then.
    if (FStreet == 1)
        for (auto &[seat, p] : FHand)
            p.SawFlop = !p.Folded;
}

HudHandTracker::HandFigures HudHandTracker::HandEnd()
{
    HandFigures figures;
    for (const auto &[seat, p] : FHand) {
        HudFigures f;
        f.Hands = 1;
        f.Vpip = p.Vpip;
        f.Pfr = p.Pfr;
        f.ThreeBet = p.ThreeBet;
        f.ThreeBetChances = p.ThreeBetChance;
        f.Aggressive = p.Aggressive;
        f.Calls = p.Calls;
        f.SawFlop = p.SawFlop;
        // Counted only for players who saw the flop and had not folded by the end, when a show
        // element or a showdown street came.
        f.Showdowns = p.SawFlop && FShowdown && !p.Folded;
        figures.emplace_back(p.Name, f);
    }
    FHand.clear();
    FInHand = false;
    return figures;
}

} // namespace cr
