// The replies of the tournament lobby: information, players, tables and levels.
#include "cashier/Money.h"
#include "lobby/LobbyCatalog.h"
#include "tournaments/PrizeRules.h"
#include "tournaments/Tournament.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>

namespace cr {

// The field is the running play's entrant count once play exists. Before that it is the registered
// count raised to at least 2, so an empty or one-player registration still gets prize lines.
std::vector<std::int64_t> Tournament::PrizeLines() const
{
    const int field = FPlayRun ? FPlayRun->Play().EntrantCount() : std::max(EntrantCount(), 2);
    return PrizeRules::Payouts(FRun.Pool, field, 100);
}

void Tournament::AppendInfo(ReplyBuilder::Element cmd) const
{
    const LobbyTournament &l = FDef.Listing;
    // Same field rule as PrizeLines, so the rule lines below describe the same field that the
    // amounts are computed for.
    const int field = FPlayRun ? FPlayRun->Play().EntrantCount() : std::max(EntrantCount(), 2);
    cmd.Attr("type", FDef.TypeId)
        .Attr("state", static_cast<int>(FState))
        .Attr("buyin", Money::Format(l.BuyIn))
        .Attr("fee", Money::Format(l.Fee))
        .Attr("currencytypeid", l.Currency)
        .Attr("rebuyallowed", RebuyOpen())
        .Attr("rebuycount", FDef.Rebuys() ? FDef.MaxRebuys : 0)
        .Attr("addonallowed", AddOnOpen())
        .Attr("name", l.Name)
        .Attr("startingchips", static_cast<std::int64_t>(FDef.StartingChips))
        .Attr("entrants", EntrantCount())
        .Attr("maxentrants", l.MaxEntrants);
    // Each section is a named child element, and each text line in it is a "line" child with the
    // text in its value attribute.
    const auto lines = [&](const char *name) { return cmd.Child(name); };
    const auto line = [](ReplyBuilder::Element parent, const std::string &text) {
        parent.Child("line").Attr("value", text);
    };
    auto base = lines("base");
    line(base, l.Name);
    line(base, LobbyCatalog::LimitName(l.Limit) + " " + LobbyCatalog::GameName(l.GameTypeId));
    auto advanced = lines("advanced");
    line(advanced,
         "Buy-in: " + Money::Display(l.Currency, l.BuyIn) + " + " + Money::Display(l.Currency, l.Fee));
    // A StartMs of zero or less means there is no scheduled time, and the tournament starts once
    // MaxEntrants players have registered. A scheduled time is formatted in the C locale, in UTC,
    // as month/day/year hours:minutes.
    if (l.StartMs > 0)
        line(advanced, "Start: " +
                           QLocale::c()
                               .toString(QDateTime::fromMSecsSinceEpoch(l.StartMs, QTimeZone::utc()),
                                         QStringLiteral("MM/dd/yyyy hh:mm"))
                               .toStdString() +
                           " UTC");
    else
        line(advanced, "Starts when " + std::to_string(l.MaxEntrants) + " players have registered");
    // The " of N" suffix appears only when MaxEntrants is positive.
    line(advanced, "Entrants: " + std::to_string(EntrantCount()) +
                       (l.MaxEntrants > 0 ? " of " + std::to_string(l.MaxEntrants) : std::string()));
    line(advanced, "Starting chips: " + std::to_string(FDef.StartingChips));
    line(advanced, "Levels: " + BlindSchedule::MinutesText(FDef.LevelSeconds) + " min");
    if (FDef.Rebuys())
        line(advanced, "Rebuys: up to " + std::to_string(FDef.MaxRebuys) + " in the first " +
                           std::to_string(FDef.RebuyLevels) + " levels" +
                           (FDef.AddOn ? ", one add-on at the first break" : ""));
    else
        line(advanced, "Freezeout");
    // The current level is shown only while the tournament is running or on a break. Level()
    // counts from zero, so level 0 is shown as "Level 1", and the ante is appended only when it is
    // positive.
    if (FPlayRun && (FState == Running || FState == OnBreak)) {
        const BlindLevel &lv = FPlayRun->Play().Config().Blinds.Level(FPlayRun->Play().Level());
        line(advanced, "Level " + std::to_string(FPlayRun->Play().Level() + 1) + ": blinds " +
                           BlindSchedule::BlindsText(lv) +
                           (lv.Ante > 0 ? ", ante " + std::to_string(lv.Ante) : ""));
        line(advanced, "Players left: " + std::to_string(FPlayRun->Play().PlayersLeft()));
    }
    auto rules = lines("prizerules");
    for (const std::string &r : PrizeRules::RuleLines(field))
        line(rules, r);
    const std::vector<std::int64_t> prizes = PrizeLines();
    auto pool = cmd.Child("prizepool");
    // winnerscount is the number of prize lines, that is, how many places are paid.
    pool.Attr("pot", Money::Format(FRun.Pool)).Attr("winnerscount", static_cast<int>(prizes.size()));
    for (size_t i = 0; i < prizes.size(); ++i)
        line(pool,
             PrizeRules::Ordinal(static_cast<int>(i) + 1) + ": " + Money::Display(l.Currency, prizes[i]));
}

// Before play exists, each registered entrant gets a row with the starting chips and their
// registration order as the place. During play, rows come from the play's entrants; they are
// sorted and the places of those still playing are replaced by their rank in chips.
void Tournament::AppendPlayers(ReplyBuilder::Element cmd, std::int32_t askingUser, int onlyTable) const
{
    struct Row {
        std::int64_t Id;
        std::string Name, City;
        Chips Amount;
        int Place;
        bool Finished;
        std::int32_t Process;
        int Rebuys;
        std::int64_t Prize;
    };
    std::vector<Row> rows;
    if (!FPlayRun) {
        int order = 1;
        for (const Entrant &e : FEntrants)
            rows.push_back({e.Id, e.Name, e.City, FDef.StartingChips, order++, false, 0, 0, 0});
    } else {
        const TournamentPlay &play = FPlayRun->Play();
        for (const TournamentEntrant &e : play.Entrants()) {
            Chips live = e.Stack;
            // Stack only holds the count from the last hand's end. So for a seated player still in
            // play, the live count is read from the seat: stack plus pending chips plus chips
            // committed in the current hand. It is divided by Unit, so with Unit 10000, 12,000,000
            // stacked and 3,000,000 committed give 1500 chips.
            if (e.Place == 0 && e.Table > 0 && play.HasTable(e.Table)) {
                const SeatState &s = play.Engine(e.Table).Seat(e.Seat);
                live = (s.FStack + s.FPendingChips + (s.FInHand ? s.FCommitted : 0)) / play.Config().Unit;
            }
            rows.push_back({e.Id, e.Name, e.City, live, e.Place, e.Place != 0,
                            e.Table > 0 ? FPlayRun->ProcessId(e.Table) : 0, e.Rebuys, e.Prize});
        }
        // Players still in come first, by chips descending, and finished players follow by place
        // ascending. The stable sort keeps entrant order among equal chip counts.
        std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
            if (a.Finished != b.Finished)
                return !a.Finished;
            return a.Finished ? a.Place < b.Place : a.Amount > b.Amount;
        });
        // Players still in are ranked 1, 2, … in sorted order, so equal stacks still get distinct
        // places.
        int rank = 1;
        for (Row &r : rows)
            if (!r.Finished)
                r.Place = rank++;
    }
    for (const Row &r : rows) {
        // onlyTable is compared with process ids, and 0 means every row. Finished or unseated
        // players carry process 0, so a filtered list shows only those seated at that table.
        if (onlyTable != 0 && r.Process != onlyTable)
            continue;
        auto p = cmd.Child("player");
        p.Attr("userid", r.Id)
            .Attr("name", r.Name)
            .Attr("city", r.City)
            .Attr("amount", static_cast<std::int64_t>(r.Amount))
            .Attr("place", r.Place)
            .Attr("finished", r.Finished)
            .Attr("processid", r.Process)
            .Attr("rebuys", r.Rebuys)
            .Attr("prize", Money::Format(r.Prize));
        // The autorebuy flag is added only on the asking user's own row.
        if (askingUser > 0 && r.Id == askingUser)
            p.Attr("autorebuy", AutoRebuy(askingUser));
    }
}

// Reports each table's occupied, non-leaving seats and the smallest and largest live stack in
// whole chips, using the same count as AppendPlayers. Nothing is reported unless the tournament is
// running or on a break.
void Tournament::AppendProcesses(ReplyBuilder::Element cmd) const
{
    if (!FPlayRun || (FState != Running && FState != OnBreak))
        return;
    const TournamentPlay &play = FPlayRun->Play();
    for (const int table : play.Tables()) {
        const PokerTable &engine = play.Engine(table);
        int count = 0;
        Chips lo = 0, hi = 0;
        for (int s = 1; s <= engine.SeatCount(); ++s) {
            const SeatState &seat = engine.Seat(s);
            if (!seat.FOccupied || seat.FLeaving)
                continue;
            const Chips chips = (seat.FStack + seat.FPendingChips + (seat.FInHand ? seat.FCommitted : 0)) /
                                play.Config().Unit;
            // The minimum is seeded from the first counted seat, so a table with no counted seats
            // reports 0 for both bounds.
            lo = count == 0 ? chips : std::min(lo, chips);
            hi = std::max(hi, chips);
            ++count;
        }
        cmd.Child("process")
            .Attr("id", FPlayRun->ProcessId(table))
            .Attr("name", "Table " + std::to_string(table))
            .Attr("playerscount", count)
            .Attr("minstack", static_cast<std::int64_t>(lo))
            .Attr("maxstack", static_cast<std::int64_t>(hi))
            .Attr("actiondispatcherid", 0);
    }
}

void Tournament::AppendLevels(ReplyBuilder::Element cmd) const
{
    cmd.Attr("startingchips", static_cast<std::int64_t>(FDef.StartingChips));
    const BlindSchedule blinds = FDef.Blinds();
    auto levels = cmd.Child("levels");
    for (const BlindLevel &l : blinds.Levels)
        levels.Child("level")
            .Attr("blinds", BlindSchedule::BlindsText(l))
            .Attr("ante", static_cast<std::int64_t>(l.Ante))
            .Attr("time", BlindSchedule::MinutesText(l.Seconds));
    auto prize = cmd.Child("prizes").Child("prize");
    prize.Attr("name", "Base Prize");
    // Same field rule as PrizeLines, so the shares line up with the amounts.
    const int field = FPlayRun ? FPlayRun->Play().EntrantCount() : std::max(EntrantCount(), 2);
    const std::vector<int> shares = PrizeRules::Shares(field);
    const std::vector<std::int64_t> amounts = PrizeLines();
    for (size_t i = 0; i < amounts.size(); ++i) {
        // Shares may be shorter than the amounts, and any missing share shows as 0%. The share is
        // divided by 100 before the percent sign, so 2500 shows as "25%" and 1250 as "12%".
        const int share = i < shares.size() ? shares[i] : 0;
        prize.Child("place").Attr("value", Money::Display(FDef.Listing.Currency, amounts[i]) + " (" +
                                               std::to_string(share / 100) + "%)");
    }
}

} // namespace cr
