// How a cash table keeps going: a player who loses every chip is offered to add chips and is
// stood up when the offer runs out; robots deal on beside a player who sits out; play-chip
// tables deal whole chips; the pots the server announces always hold every chip collected;
// stud has no dealer button.
#include "TableTestClient.h"

#include "cashier/Money.h"
#include "lobby/LobbyModule.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <set>

using namespace crtest;

namespace {

constexpr int RealNoLimit = 113; // NL Hold'em, real money, $0.25/$0.50, buy-in $10 to $50
constexpr int PlayNoLimit = 116; // NL Hold'em, play chips, 5/10, buy-in 200 to 1,000
constexpr int PlayStud = 141;    // 7 Card Stud, play chips, fixed limit
constexpr int RealStud = 139;

std::int64_t Amount(const GameElement &e, const char *name)
{
    return cr::Money::Parse(e.Str(name)).value_or(-1);
}

int FreeSeat(cr::TableProcess &table)
{
    for (int n = 1; n <= table.Engine().SeatCount(); ++n)
        if (!table.Engine().Seat(n).FOccupied)
            return n;
    return 0;
}

int EnterAndSit(TablePlayer &me, cr::TableProcess &table, const std::string &buyIn)
{
    me.CheckEnter();
    EXPECT_TRUE(me.Until("procinit").Node);
    const int seat = FreeSeat(table);
    me.Game("<sit seat=\"" + std::to_string(seat) + "\" amount=\"" + buyIn + "\"/>");
    EXPECT_EQ(me.Until("sit").Int("userid"), me.UserId());
    return seat;
}

// Plays every turn of the seat all-in (or calls when it cannot raise) until `stop` says so
// for an element; returns that element, or an empty one when the table went quiet.
GameElement ShoveUntil(TablePlayer &me, int seat, const std::function<bool(const GameElement &)> &stop,
                       int maxHands = 200)
{
    int hands = 0;
    for (;;) {
        GameElement e = me.Next();
        if (!e.Node || stop(e))
            return e;
        if (e.Name() == "handend" && ++hands > maxHands)
            return {};
        if (e.Name() == "turn" && e.Int("seat") == seat) {
            const std::string options = e.Str("options");
            if (options.find("raise") != std::string::npos || options.find("bet") != std::string::npos) {
                const char *type = options.find("raise") != std::string::npos ? "raise" : "bet";
                me.Game(std::string("<act type=\"") + type + "\" amount=\"" + e.Str("maxbet") + "\"/>");
            } else {
                me.Game(options.find("call") != std::string::npos ? "<act type=\"call\"/>"
                                                                  : "<act type=\"check\"/>");
            }
        }
    }
}

} // namespace

TEST(TableFlow, BustedPlayerIsOfferedChipsTheHandsGoOnAndARebuyPlays)
{
    TableRig rig;
    ASSERT_TRUE(rig.Ok);
    cr::TableProcess &table = *rig.Tables().Table(RealNoLimit);
    TablePlayer me(rig.Server.Server(), RealNoLimit);
    ASSERT_TRUE(me.Login("demo1", "demo1pass"));
    const cr::Balance before = rig.BalanceOf(me.UserId(), 2);
    const std::int64_t conserved = before.Available + table.Engine().TotalChips() - table.RobotChipsIn();
    const int seat = EnterAndSit(me, table, "10.00");

    const GameElement offer = ShoveUntil(me, seat, [](const GameElement &e) { return e.Name() == "rebuy"; });
    ASSERT_TRUE(offer.Node) << "no offer to add chips after losing everything";
    EXPECT_EQ(offer.Int("seat"), seat);
    EXPECT_EQ(offer.Int("time"), 90);
    EXPECT_EQ(table.Engine().Seat(seat).FStack, 0);
    EXPECT_TRUE(table.RebuyOffered(seat));
    EXPECT_EQ(table.SeatOfUser(me.UserId()), seat) << "the seat is kept while the offer stands";

    // The robots play on while the busted player thinks it over.
    const GameElement next = me.Until("handstart");
    ASSERT_TRUE(next.Node) << "the table stopped after the bust";
    for (const pugi::xml_node p : next.Node.children("player"))
        EXPECT_NE(p.attribute("seat").as_int(), seat) << "a player without chips is not dealt in";

    // A snapshot (the window opened again) repeats the offer.
    me.Game("<procstate/>");
    EXPECT_EQ(me.Until("procstate").Name(), "procstate");
    const GameElement again = me.Next();
    EXPECT_EQ(again.Name(), "rebuy");
    EXPECT_GT(again.Int("time"), 0);

    // Adding less than a buy-in is refused; a buy-in puts the player back in the game.
    me.Game("<addchips amount=\"5.00\"/>");
    const GameElement refused = me.Until("error");
    EXPECT_EQ(refused.Int("code"), cr::TableProcess::BadAmount);
    me.Game("<addchips amount=\"20.00\"/>");
    GameElement stack;
    do
        stack = me.Until("stack");
    while (stack.Node && stack.Int("seat") != seat);
    ASSERT_TRUE(stack.Node);
    EXPECT_EQ(Amount(stack, "value"), 200000);
    EXPECT_FALSE(table.RebuyOffered(seat));
    table.RebuyTimerTimer();
    EXPECT_EQ(table.SeatOfUser(me.UserId()), seat) << "a player who bought in again keeps the seat";
    GameElement dealt;
    do
        dealt = me.Until("deal");
    while (dealt.Node && dealt.Int("seat") != seat);
    EXPECT_TRUE(dealt.Node) << "the rebuy is dealt in";
    // Leaving settles both buy-ins: what the player owns plus every chip at the table, less
    // the robots' chips, is what it was before the first buy-in.
    me.Game("<stand/>");
    ASSERT_TRUE(WaitFor([&] { return table.SeatOfUser(me.UserId()) == 0; }));
    const cr::Balance after = rig.BalanceOf(me.UserId(), 2);
    EXPECT_EQ(after.Reserved, before.Reserved);
    EXPECT_EQ(after.Available + table.Engine().TotalChips() - table.RobotChipsIn(), conserved);
}

TEST(TableFlow, BustedPlayerWhoAddsNothingInTimeIsStoodUp)
{
    TableRig rig(42, cr::TableTiming{0, 1, 0});
    ASSERT_TRUE(rig.Ok);
    cr::TableProcess &table = *rig.Tables().Table(RealNoLimit);
    TablePlayer me(rig.Server.Server(), RealNoLimit);
    ASSERT_TRUE(me.Login("demo2", "demo2pass"));
    const cr::Balance before = rig.BalanceOf(me.UserId(), 2);
    const int seat = EnterAndSit(me, table, "10.00");
    ASSERT_TRUE(ShoveUntil(me, seat, [](const GameElement &e) { return e.Name() == "rebuy"; }).Node);
    table.RebuyTimerTimer(); // the offer's time is up
    GameElement stand;
    do
        stand = me.Until("stand");
    while (stand.Node && stand.Int("seat") != seat);
    ASSERT_TRUE(stand.Node) << "the busted player was not stood up";
    EXPECT_EQ(table.SeatOfUser(me.UserId()), 0);
    EXPECT_EQ(rig.BalanceOf(me.UserId(), 2).Reserved, before.Reserved) << "the reservation is released";
    EXPECT_EQ(rig.BalanceOf(me.UserId(), 2).Available, before.Available - 100000);
    // Still watching, the table deals on.
    EXPECT_TRUE(me.Until("handstart").Node);
}

TEST(TableFlow, RobotsDealOnBesideAPlayerWhoSitsOut)
{
    TableRig rig;
    ASSERT_TRUE(rig.Ok);
    cr::TableProcess &table = *rig.Tables().Table(RealNoLimit);
    TablePlayer me(rig.Server.Server(), RealNoLimit);
    ASSERT_TRUE(me.Login("demo3", "demo3pass"));
    const int seat = EnterAndSit(me, table, "30.00");
    me.Game("<sitout value=\"1\"/>");
    // The hand under way is folded; then three hands are dealt without the player.
    int without = 0;
    while (without < 3) {
        const GameElement e = me.Next();
        ASSERT_TRUE(e.Node) << "the table stopped with a player sitting out, after " << without << " hands";
        if (e.Name() == "turn" && e.Int("seat") == seat)
            me.Game("<act type=\"fold\"/>");
        if (e.Name() != "handstart")
            continue;
        bool dealt = false;
        for (const pugi::xml_node p : e.Node.children("player"))
            dealt = dealt || p.attribute("seat").as_int() == seat;
        without += dealt ? 0 : 1;
    }
    EXPECT_EQ(table.SeatOfUser(me.UserId()), seat);
}

TEST(TableFlow, PlayChipTablesDealWholeChipsRobotsIncluded)
{
    TableRig rig(11);
    ASSERT_TRUE(rig.Ok);
    cr::TableProcess &table = *rig.Tables().Table(PlayNoLimit);
    TablePlayer me(rig.Server.Server(), PlayNoLimit);
    ASSERT_TRUE(me.Login("demo4", "demo4pass"));
    me.CheckEnter();
    const GameElement init = me.Until("procinit");
    ASSERT_TRUE(init.Node);
    EXPECT_EQ(init.Str("chipunit"), "1.00");
    // A part of a chip is not a play-chip amount.
    const int seat = FreeSeat(table);
    me.Game("<sit seat=\"" + std::to_string(seat) + "\" amount=\"300.50\"/>");
    EXPECT_EQ(me.Until("error").Int("code"), cr::TableProcess::BadAmount);
    me.Game("<sit seat=\"" + std::to_string(seat) + "\" amount=\"300\"/>");
    ASSERT_EQ(me.Until("sit").Int("userid"), me.UserId());

    // Every amount of every element over many hands, robots' bets and split pots included.
    const char *amounts[] = {"amount", "stack", "bet", "value", "call", "minbet", "maxbet", "bringin"};
    int hands = 0;
    int robotBets = 0;
    std::set<std::string> fractions;
    const auto check = [&](pugi::xml_node n) {
        for (const char *name : amounts)
            if (const pugi::xml_attribute a = n.attribute(name);
                a && (cr::Money::Parse(a.value()).value_or(0) % cr::Money::Unit) != 0)
                fractions.insert(std::string(n.name()) + " " + name + "=" + a.value());
    };
    int calls = 0;
    while (hands < 25) {
        const GameElement e = me.Next();
        ASSERT_TRUE(e.Node) << "stalled after " << hands << " hands";
        check(e.Node);
        for (const pugi::xml_node child : e.Node.children())
            check(child);
        if (e.Name() == "action" && e.Int("seat") != seat &&
            (e.Str("type") == "bet" || e.Str("type") == "raise"))
            ++robotBets;
        if (e.Name() == "turn" && e.Int("seat") == seat) {
            // Mostly call; now and then a raise the size of the pot's third, a whole amount.
            const std::string options = e.Str("options");
            if (++calls % 4 == 0 && options.find("raise") != std::string::npos)
                me.Game("<act type=\"raise\" amount=\"" + e.Str("minbet") + "\"/>");
            else
                me.Game(options.find("check") != std::string::npos ? "<act type=\"check\"/>"
                                                                   : "<act type=\"call\"/>");
        } else if (e.Name() == "rebuy") {
            me.Game("<addchips amount=\"300\"/>");
        } else if (e.Name() == "handend") {
            ++hands;
        }
    }
    EXPECT_GT(robotBets, 0) << "the robots bet, so their amounts were checked";
    EXPECT_TRUE(fractions.empty()) << (fractions.empty() ? "" : *fractions.begin());
    // The lobby's average pot of the table is in whole chips too.
    auto *lobby = dynamic_cast<cr::LobbyModule *>(rig.Server.Server().Services().FindModule("lobby"));
    ASSERT_NE(lobby, nullptr);
    const cr::LobbyTable *listed = lobby->Directory().FindTable(PlayNoLimit);
    ASSERT_NE(listed, nullptr);
    EXPECT_GT(listed->AveragePot, 0);
    EXPECT_EQ(listed->AveragePot % cr::Money::Unit, 0) << listed->AveragePot;
}

namespace {

// Sums of one hand record, element by element.
struct PotLedger {
    std::int64_t Committed = 0; // every chip put in so far, less the bets given back
    std::int64_t Won = 0;
    int PotMessages = 0;
    std::vector<std::string> Faults;
};

PotLedger Audit(const std::string &record)
{
    PotLedger l;
    pugi::xml_document doc;
    if (!doc.load_string(("<r>" + record + "</r>").c_str())) {
        l.Faults.push_back("record does not parse");
        return l;
    }
    for (const pugi::xml_node e : doc.child("r").children()) {
        const std::string name = e.name();
        const auto amount = [&](const char *a) {
            return cr::Money::Parse(e.attribute(a).value()).value_or(0);
        };
        if (name == "post" || name == "action")
            l.Committed += amount("amount");
        else if (name == "return")
            l.Committed -= amount("amount");
        else if (name == "win")
            l.Won += amount("amount");
        else if (name == "pots") {
            ++l.PotMessages;
            std::int64_t sum = 0;
            for (const pugi::xml_node p : e.children("pot"))
                sum += cr::Money::Parse(p.attribute("amount").value()).value_or(0);
            if (sum != l.Committed)
                l.Faults.push_back("pots " + cr::Money::Format(sum) + " but " +
                                   cr::Money::Format(l.Committed) + " collected");
        }
    }
    if (l.Won != l.Committed)
        l.Faults.push_back("won " + cr::Money::Format(l.Won) + " of " + cr::Money::Format(l.Committed));
    return l;
}

struct PotCase {
    const char *Label;
    int Table;
};

class TablePots : public testing::TestWithParam<PotCase> {};

} // namespace

// Every "pots" element is sent right after the bets were collected, so it holds every chip
// put in so far: a view that shows it and the bets in front of the seats never counts twice.
TEST_P(TablePots, EveryPotsElementHoldsEveryChipCollected)
{
    // A short pause between hands lets the rebuy in before the robots deal many hands alone.
    TableRig rig(5, cr::TableTiming{0, 10});
    ASSERT_TRUE(rig.Ok);
    const int id = GetParam().Table;
    cr::TableProcess &table = *rig.Tables().Table(id);
    TablePlayer me(rig.Server.Server(), id);
    ASSERT_TRUE(me.Login("demo5", "demo5pass"));
    me.CheckEnter();
    const GameElement init = me.Until("procinit");
    ASSERT_TRUE(init.Node);
    const int seat = FreeSeat(table);
    me.Game("<sit seat=\"" + std::to_string(seat) + "\" amount=\"" + init.Str("minbuyin") + "\"/>");
    ASSERT_EQ(me.Until("sit").Int("userid"), me.UserId());
    ShoveUntil(
        me, seat,
        [&](const GameElement &e) {
            if (e.Name() == "rebuy")
                me.Game("<addchips amount=\"" + init.Str("minbuyin") + "\"/>");
            return e.Name() == "handend" && rig.Tables().Hands().HandsOf(me.UserId(), 100).size() >= 8;
        },
        40);
    const auto records = rig.Tables().Hands().HandsOf(me.UserId(), 100);
    ASSERT_GE(records.size(), 8u);
    int pots = 0;
    // CR_CAPTURE_HANDS names a folder to keep the records in: the table view's tests replay
    // such records (tableviews/test/data/server-hands/).
    const QString capture = qEnvironmentVariable("CR_CAPTURE_HANDS");
    for (const auto &hand : records) {
        const std::string content = rig.Tables().Hands().ContentFor(hand, me.UserId());
        if (!capture.isEmpty()) {
            QFile file(QDir(capture).filePath(QStringLiteral("%1-%2.txt").arg(GetParam().Label).arg(hand)));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray::fromStdString(content));
        }
        const PotLedger l = Audit(content);
        pots += l.PotMessages;
        EXPECT_TRUE(l.Faults.empty())
            << "hand " << hand << ": " << (l.Faults.empty() ? "" : l.Faults.front());
    }
    EXPECT_GT(pots, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TablePots,
                         testing::Values(PotCase{"HoldemNoLimitAllIns", RealNoLimit},
                                         PotCase{"StudAntes", RealStud}),
                         [](const testing::TestParamInfo<PotCase> &info) {
                             return std::string(info.param.Label);
                         });

TEST(TableFlow, StudTablesHaveNoDealerButton)
{
    TableRig rig;
    ASSERT_TRUE(rig.Ok);
    TablePlayer me(rig.Server.Server(), PlayStud);
    ASSERT_TRUE(me.Login("demo6", "demo6pass"));
    me.CheckEnter();
    const GameElement init = me.Until("procinit");
    ASSERT_TRUE(init.Node);
    EXPECT_EQ(init.Str("dealer"), "0");
    cr::TableProcess &table = *rig.Tables().Table(PlayStud);
    me.Game("<sit seat=\"" + std::to_string(FreeSeat(table)) + "\" amount=\"" + init.Str("minbuyin") +
            "\"/>");
    const GameElement start = me.Until("handstart");
    ASSERT_TRUE(start.Node);
    EXPECT_EQ(start.Str("dealer"), "0");
    me.Game("<procstate/>");
    EXPECT_EQ(me.Until("procstate").Str("dealer"), "0");
}
