// Game actions a table refuses: wrong turn, absurd amounts, other seats and users, tables
// that need a password. A refusal changes nothing, moves no money and keeps the table going.
#include "TableTestClient.h"

using namespace crtest;

namespace {

// Process id of the table every test opens; it also appears in the "%113,1*" prefix and the
// processid attribute, which the mismatched-prefix test sets against 114.
constexpr int NoLimitTable = 113;

// One row of the parameterised suite; Label becomes the gtest test name, so it must stay a valid
// identifier with no spaces.
struct RefusalCase {
    const char *Label;
    std::string Action; // "{robot}" stands for a seat a robot holds
    int Code;           // the "error" code the view gets
    bool Seated;        // sent after sitting down
};

// Replaces only the first "{robot}" (7 characters). For example, with robotSeat 3, seat="{robot}"
// becomes seat="3"; an action without the marker comes back unchanged.
std::string Fill(std::string action, int robotSeat)
{
    const auto at = action.find("{robot}");
    if (at != std::string::npos)
        action.replace(at, 7, std::to_string(robotSeat));
    return action;
}

class TableRefusal : public testing::TestWithParam<RefusalCase> {};

} // namespace

TEST_P(TableRefusal, IsAnsweredWithAnErrorAndChangesNothing)
{
    const RefusalCase &c = GetParam();
    // Both timers are set to an hour, so no hand is dealt and no robot acts unless the test calls
    // the timer handlers itself.
    TableRig rig(42, cr::TableTiming{3600000, 3600000}); // nothing moves unless the test says so
    ASSERT_TRUE(rig.Ok);
    cr::TableProcess &table = *rig.Tables().Table(NoLimitTable);
    TablePlayer me(rig.Server.Server(), NoLimitTable);
    ASSERT_TRUE(me.Login("demo5", "demo5pass"));
    me.CheckEnter();
    ASSERT_TRUE(me.Until("procinit").Node);
    // Takes the lowest occupied seat; it stays 0 when the table has no robot.
    int robotSeat = 0;
    for (int n = 1; n <= table.Engine().SeatCount() && robotSeat == 0; ++n)
        if (table.Engine().Seat(n).FOccupied)
            robotSeat = n;
    if (c.Seated) {
        // Lowest unoccupied seat, where the player sits with the minimum buy-in of 10.
        int free = 1;
        while (table.Engine().Seat(free).FOccupied)
            ++free;
        me.Game("<sit seat=\"" + std::to_string(free) + "\" amount=\"10\"/>");
        ASSERT_EQ(me.Until("sit").Int("userid"), me.UserId());
        // Deal a hand and get out of the way, so a robot (thinking slowly) is to act.
        table.NextHandTimerTimer();
        // The timer handler is called directly and deals the hand before returning, so the hand
        // can be checked at once.
        ASSERT_TRUE(table.Engine().HandInProgress());
        // If the deal makes the player the actor, they fold so that a robot holds the turn. With
        // the robot timer an hour away, that robot never acts, and "call" is then truly out of
        // turn.
        if (table.Engine().ActorSeat() == free) {
            me.Game("<act type=\"fold\"/>");
            // The fold goes through the socket and the server's event loop, so the test polls
            // instead of reading the state right after sending.
            ASSERT_TRUE(WaitFor([&] { return table.Engine().ActorSeat() != free; }));
        }
    }
    // Snapshot of the real-money balance (currency 2), chips on the table and the player's seat;
    // each must be equal after the refusal.
    const cr::Balance before = rig.BalanceOf(me.UserId(), 2);
    const std::int64_t chips = table.Engine().TotalChips();
    const int seated = table.SeatOfUser(me.UserId());

    me.Game(Fill(c.Action, robotSeat));
    // Until returns an empty element when nothing arrives within its timeout, which the assertion
    // below reports as "no refusal".
    const GameElement error = me.Until("error");
    ASSERT_TRUE(error.Node) << "no refusal";
    EXPECT_EQ(error.Int("code"), c.Code);
    EXPECT_FALSE(error.Str("text").empty());
    EXPECT_EQ(rig.BalanceOf(me.UserId(), 2).Available, before.Available);
    EXPECT_EQ(rig.BalanceOf(me.UserId(), 2).Reserved, before.Reserved);
    EXPECT_EQ(table.Engine().TotalChips(), chips);
    EXPECT_EQ(table.SeatOfUser(me.UserId()), seated);
    // The table still answers.
    me.Game("<procstate/>");
    EXPECT_TRUE(me.Until("procstate").Node);
}

// The amount cases bracket a buy-in range of 10 to 50. For example, "ChipsPastTheMaximum" sits
// with 10 and adds 45, which would make 55. "SecondSeat" targets a robot's seat after the player
// already sits, and is expected to be refused as AlreadySeated.
INSTANTIATE_TEST_SUITE_P(
    Table, TableRefusal,
    testing::Values(
        RefusalCase{"NotYourTurn", "<act type=\"call\"/>", cr::TableProcess::NotYourTurn, true},
        RefusalCase{"ActWithoutSeat", "<act type=\"fold\"/>", cr::TableProcess::NotSeated, false},
        RefusalCase{"StandWithoutSeat", "<stand/>", cr::TableProcess::NotSeated, false},
        RefusalCase{"RobotsSeat", "<sit seat=\"{robot}\" amount=\"20\"/>", cr::TableProcess::SeatTaken,
                    false},
        RefusalCase{"NoSuchSeat", "<sit seat=\"11\" amount=\"20\"/>", cr::TableProcess::BadAction, false},
        RefusalCase{"BuyInBelowMinimum", "<sit seat=\"2\" amount=\"9.99\"/>", cr::TableProcess::BadAmount,
                    false},
        RefusalCase{"BuyInAboveMaximum", "<sit seat=\"2\" amount=\"50.01\"/>", cr::TableProcess::BadAmount,
                    false},
        RefusalCase{"AbsurdAmount", "<sit seat=\"2\" amount=\"1e308\"/>", cr::TableProcess::BadAmount, false},
        RefusalCase{"NegativeAmount", "<sit seat=\"2\" amount=\"-20\"/>", cr::TableProcess::BadAmount, false},
        RefusalCase{"PartOfACent", "<sit seat=\"2\" amount=\"20.005\"/>", cr::TableProcess::BadAmount, false},
        RefusalCase{"SecondSeat", "<sit seat=\"{robot}\" amount=\"10\"/>", cr::TableProcess::AlreadySeated,
                    true},
        RefusalCase{"ChipsPastTheMaximum", "<addchips amount=\"45\"/>", cr::TableProcess::BadAmount, true},
        RefusalCase{"UnknownDecision", "<act type=\"allin\"/>", cr::TableProcess::BadAction, true},
        RefusalCase{"UnknownAction", "<teleport/>", cr::TableProcess::BadAction, false},
        RefusalCase{"ChatWithControlCharacters", "<chat text=\"a&#10;b\"/>", cr::TableProcess::BadAction,
                    false}),
    [](const testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.Label); });

TEST(TableRefusal, BuyInBeyondTheBalanceReservesNothing)
{
    TableRig rig;
    ASSERT_TRUE(rig.Ok);
    cr::TableProcess &table = *rig.Tables().Table(NoLimitTable);
    TablePlayer me(rig.Server.Server(), NoLimitTable);
    ASSERT_TRUE(me.Login("demo6", "demo6pass"));
    // Spend all but $5 of the real money first.
    const cr::Balance start = rig.BalanceOf(me.UserId(), 2);
    // Debits everything above 50000 ledger units, the five dollars the comment above names, so the
    // 10-dollar buy-in exceeds what is available.
    cr::Ledger(rig.Db()).Debit(me.UserId(), 2, start.Available - 50000, "Test", "leave five dollars");
    me.CheckEnter();
    ASSERT_TRUE(me.Until("procinit").Node);
    me.Game("<sit seat=\"2\" amount=\"10\"/>");
    // The test expects NotEnoughMoney, with no hold left on the money and no seat taken.
    EXPECT_EQ(me.Until("error").Int("code"), cr::TableProcess::NotEnoughMoney);
    EXPECT_EQ(rig.BalanceOf(me.UserId(), 2).Available, 50000);
    EXPECT_EQ(rig.BalanceOf(me.UserId(), 2).Reserved, start.Reserved);
    EXPECT_EQ(table.SeatOfUser(me.UserId()), 0);
}

TEST(TableRefusal, ActionsForAnotherUserOrAnotherProcessAreNotRun)
{
    TableRig rig;
    ASSERT_TRUE(rig.Ok);
    cr::TableProcess &table = *rig.Tables().Table(NoLimitTable);
    TablePlayer me(rig.Server.Server(), NoLimitTable);
    ASSERT_TRUE(me.Login("demo1", "demo1pass"));
    me.CheckEnter();
    ASSERT_TRUE(me.Until("procinit").Node);

    // The userid attribute names another account while the connection belongs to this player.
    me.Game("<sit seat=\"2\" amount=\"20\"/>", me.UserId() + 1); // someone else's id
    // The prefix names one table, the element another.
    me.Wire().Send("%114,1*<gaaction processid=\"113\"><sit seat=\"3\" amount=\"20\"/></gaaction>");
    // The prefix is correct, but the body is not XML.
    me.Wire().Send("%113,1*not a game action");
    // The procstate reply serves as a barrier: Until reads everything sent earlier, which puts the
    // dispatcher failure replies into Others first.
    me.Game("<procstate/>");
    ASSERT_TRUE(me.Until("procstate").Node);
    EXPECT_EQ(table.SeatOfUser(me.UserId()), 0);
    // Counts replies carrying a result attribute inside a gaaction, which Next files in Others as
    // dispatcher failures. Exactly three are expected, one per malformed send above, and procstate
    // adds none.
    int failures = 0;
    for (const std::string &text : me.Others)
        failures += text.find("result=\"") != std::string::npos && text.find("gaaction") != std::string::npos;
    EXPECT_EQ(failures, 3);
}

TEST(TableRefusal, PasswordTableLetsInOnlyWithThePassword)
{
    constexpr int Locked = NoLimitTable;
    TableRig rig;
    ASSERT_TRUE(rig.Ok);
    cr::TablesModule::SetTablePassword(rig.Db(), Locked, "open sesame", 1000);
    TablePlayer me(rig.Server.Server(), Locked);
    ASSERT_TRUE(me.Login("demo2", "demo2pass"));
    me.CheckEnter();
    // Next is used rather than Until, so gacheckenter must be the first element the table sends;
    // password="1" tells the view a password is required.
    const GameElement check = me.Next();
    ASSERT_EQ(check.Name(), "gacheckenter");
    EXPECT_EQ(check.Str("password"), "1");
    // Before a successful procinit, any game action is refused with NoAccess.
    me.Game("<sit seat=\"2\" amount=\"20\"/>");
    EXPECT_EQ(me.Until("error").Int("code"), cr::TableProcess::NoAccess);

    // A wrong password makes the server close the process for this view and give a reason.
    me.ProcInit("open says me");
    const GameElement closed = me.Next();
    EXPECT_EQ(closed.Name(), "procclose");
    EXPECT_FALSE(closed.Str("reason").empty());

    // The correct password on the same connection then opens the table, and sitting works.
    me.ProcInit("open sesame");
    EXPECT_EQ(me.Next().Name(), "procinit");
    me.Game("<sit seat=\"2\" amount=\"20\"/>");
    EXPECT_EQ(me.Until("sit").Int("userid"), me.UserId());
}

TEST(TableRefusal, UnknownTableIsClosedForTheView)
{
    TableRig rig;
    ASSERT_TRUE(rig.Ok);
    // No table has process id 9999, so the check-enter is expected to come back as procclose.
    TablePlayer me(rig.Server.Server(), 9999);
    ASSERT_TRUE(me.Login("demo1", "demo1pass"));
    me.CheckEnter();
    EXPECT_EQ(me.Next().Name(), "procclose");
}

// Decisions the rules refuse on the player's own turn: the view gets the rules' own text, the turn
// stays with the player and a valid decision then plays.
TEST(TableRefusal, DecisionsTheRulesRefuseKeepTheirTextAndTheTurn)
{
    TableRig rig(42, cr::TableTiming{3600000, 3600000});
    ASSERT_TRUE(rig.Ok);
    cr::TableProcess &table = *rig.Tables().Table(NoLimitTable);
    TablePlayer me(rig.Server.Server(), NoLimitTable);
    ASSERT_TRUE(me.Login("demo3", "demo3pass"));
    me.CheckEnter();
    ASSERT_TRUE(me.Until("procinit").Node);
    int seat = 1;
    while (table.Engine().Seat(seat).FOccupied)
        ++seat;
    me.Game("<sit seat=\"" + std::to_string(seat) + "\" amount=\"10\"/>");
    ASSERT_EQ(me.Until("sit").Int("userid"), me.UserId());

    // The robots act when the test says so; the player folds until a turn faces a bet that can be
    // called or raised.
    bool facingABet = false;
    // Drives the table step by step: it deals when no hand is running, lets a robot act when one
    // holds the turn, and otherwise inspects the player's options. The 2000-step cap keeps a seed
    // that never produces such a turn from looping forever.
    for (int steps = 0; steps < 2000 && !facingABet; ++steps) {
        if (!table.Engine().HandInProgress()) {
            table.NextHandTimerTimer();
        } else if (table.Engine().ActorSeat() != seat) {
            table.RobotTimerTimer();
        } else {
            const auto options = table.Engine().CurrentOptions();
            // CurrentOptions may be empty; only a turn where both call and raise are offered
            // counts.
            facingABet = options && options->FCanCall && options->FCanRaise;
            if (!facingABet) {
                me.Game("<act type=\"fold\"/>");
                ASSERT_TRUE(WaitFor([&] { return table.Engine().ActorSeat() != seat; }));
            }
        }
    }
    ASSERT_TRUE(facingABet) << "no turn facing a bet";

    struct Row {
        const char *Label;
        std::string Action;
        int Code;
        const char *Text;
    };
    // Each row expects the rules' wording verbatim, not only a code.
    const Row rows[] = {
        {"CheckFacingABet", "<act type=\"check\"/>", cr::TableProcess::BadAction,
         "\"check\" is not allowed now"},
        {"BetFacingABet", "<act type=\"bet\" amount=\"1\"/>", cr::TableProcess::BadAmount,
         "\"bet\" is not allowed now"},
        {"RaiseBelowTheMinimum", "<act type=\"raise\" amount=\"0.01\"/>", cr::TableProcess::BadAmount,
         "the amount is outside the allowed range"},
    };
    for (const Row &row : rows) {
        me.Game(row.Action);
        const GameElement error = me.Until("error");
        ASSERT_TRUE(error.Node) << row.Label;
        EXPECT_EQ(error.Int("code"), row.Code) << row.Label;
        EXPECT_EQ(error.Str("text"), row.Text) << row.Label;
        // After each refusal the turn must still belong to the player; otherwise the next row
        // would also fail as out of turn.
        EXPECT_EQ(table.Engine().ActorSeat(), seat) << row.Label;
    }
    // A valid decision after the refusals must still be accepted and pass the turn on.
    me.Game("<act type=\"fold\"/>");
    EXPECT_TRUE(WaitFor([&] { return table.Engine().ActorSeat() != seat; }));
}

// The account's chat permission is read when a line is sent: switched off, the line is refused
// and nobody hears it; switched on again, it is heard.
TEST(TableRefusal, ChatNeedsTheAccountsPermission)
{
    TableRig rig(42, cr::TableTiming{3600000, 3600000});
    ASSERT_TRUE(rig.Ok);
    TablePlayer me(rig.Server.Server(), NoLimitTable);
    ASSERT_TRUE(me.Login("demo2", "demo2pass"));
    me.CheckEnter();
    ASSERT_TRUE(me.Until("procinit").Node);

    // The flag is changed in the database while the player stays logged in, with no re-entry to
    // the table.
    rig.Db().Exec(QStringLiteral("UPDATE users SET chat_allowed = 0 WHERE id = ?"), {me.UserId()});
    me.Game("<chat text=\"hello\"/>");
    const GameElement error = me.Until("error");
    ASSERT_TRUE(error.Node);
    EXPECT_EQ(error.Int("code"), cr::TableProcess::ChatNotAllowed);

    rig.Db().Exec(QStringLiteral("UPDATE users SET chat_allowed = 1 WHERE id = ?"), {me.UserId()});
    me.Game("<chat text=\"hello again\"/>");
    // The sender receives its own chat line, which proves the line was broadcast once permission
    // returned.
    const GameElement chat = me.Until("chat");
    ASSERT_TRUE(chat.Node);
    EXPECT_EQ(chat.Str("text"), "hello again");
}
