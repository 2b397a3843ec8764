// Several tables at once: the tables waiting for the player in the order their decisions
// became due, the next-table key, the alerts, and the table settings the views get.
#include "TablesTestSupport.h"

#include "tables/ActionQueue.h"
#include "tables/MultiTabling.h"
#include "tables/TablePreferences.h"

using namespace tablestest;

namespace {

TEST(ActionQueueTest, NextIsTheTableThatWaitedLongestOtherThanTheCurrentOne)
{
    // Next(current) returns the first waiting table that is not current, or 0 if there is none:
    // with 7, 3 and 9 waiting, Next(0) is 7, Next(7) is 3 and Next(3) is 7.
    cr::ActionQueue queue;
    EXPECT_EQ(queue.Next(1), 0) << "no table waits";
    queue.SetDue(7, true);
    queue.SetDue(3, true);
    queue.SetDue(9, true);
    queue.SetDue(7, true); // already waiting: keeps its place
    EXPECT_EQ(queue.Waiting(), (std::vector<int>{7, 3, 9}));
    EXPECT_EQ(queue.Next(0), 7);
    EXPECT_EQ(queue.Next(7), 3);
    EXPECT_EQ(queue.Next(3), 7);
    // A table that is no longer due leaves the queue, so Next(3) skips on to 9; when it is due
    // again it goes to the end: 3, 9, 7.
    queue.SetDue(7, false);
    EXPECT_EQ(queue.Next(3), 9);
    queue.SetDue(7, true); // due again: now last
    EXPECT_EQ(queue.Waiting(), (std::vector<int>{3, 9, 7}));
    queue.Remove(3);
    queue.Remove(9);
    EXPECT_EQ(queue.Next(7), 0) << "only the current table waits";
}

// Windows that record the alerts and the focus.
struct Alerts {
    // due stays -1 until the first alert and then holds the last Due flag as 1 or 0; front counts
    // the requests to bring the window forward; focused counts the FocusTable calls.
    int due = -1;
    int front = 0;
    int focused = 0;
};

// Writes every alert and focus into an Alerts record that the test shares, so the test can still
// read it after the module owns the window.
class AlertingView : public FakeView {
public:
    AlertingView(std::shared_ptr<ViewLog> Log, std::shared_ptr<Alerts> Record)
        : FakeView(std::move(Log)), FRecord(std::move(Record))
    {
    }
    void AlertTable(bool Due, bool BringToFront) override
    {
        FRecord->due = Due ? 1 : 0;
        FRecord->front += BringToFront ? 1 : 0;
    }
    void FocusTable() override { ++FRecord->focused; }

private:
    std::shared_ptr<Alerts> FRecord;
};

class MultiTablingTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        // Each new table window gets a fresh ViewLog and Alerts, so alerts[i] belongs to the i-th
        // table started, the same index as views.
        module->Hooks().CreateTableWindow = [this](TGameProcess &) -> std::unique_ptr<cr::TableWindow> {
            views.push_back(std::make_shared<ViewLog>());
            alerts.push_back(std::make_shared<Alerts>());
            return std::make_unique<AlertingView>(views.back(), alerts.back());
        };
        // Built over the module once the window hook is in place.
        multi = new cr::MultiTabling(*module);
    }

    std::vector<std::shared_ptr<Alerts>> alerts;
    cr::MultiTabling *multi = nullptr;
};

TEST_F(MultiTablingTest, TheNextTableKeyFocusesOnlyTheTableThatWaitedLongest)
{
    TGameProcess &a = Start(11);
    TGameProcess &b = Start(12);
    TGameProcess &c = Start(13);
    // c (13) becomes due before a (11), so the key pressed at b goes to c, and from c it goes on
    // to a.
    View(c, QStringLiteral("<actiondue value=\"1\"/>"));
    View(a, QStringLiteral("<actiondue value=\"1\"/>"));
    // The key pressed at table b (which the player is looking at) goes to c, the first due.
    View(b, QStringLiteral("<nexttable/>"));
    EXPECT_EQ(alerts[2]->focused, 1);
    EXPECT_EQ(alerts[0]->focused + alerts[1]->focused, 0) << "no other table is touched";
    // From c the key goes on to a; once c is decided, from a there is no other.
    View(c, QStringLiteral("<nexttable/>"));
    EXPECT_EQ(alerts[0]->focused, 1);
    // Once c no longer waits, the key pressed at a finds no other table, the focus counts do not
    // change, and only 11 is left waiting.
    View(c, QStringLiteral("<actiondue value=\"0\"/>"));
    View(a, QStringLiteral("<nexttable/>"));
    EXPECT_EQ(alerts[0]->focused, 1);
    EXPECT_EQ(alerts[2]->focused, 1);
    EXPECT_EQ(multi->Queue().Waiting(), std::vector<int>{11});
}

TEST_F(MultiTablingTest, AClosedTableLeavesTheQueue)
{
    TGameProcess &a = Start(11);
    TGameProcess &b = Start(12);
    View(a, QStringLiteral("<actiondue value=\"1\"/>"));
    // The process closes only when the finish timer fires; after that the key at b finds an empty
    // queue, so the closed table's entry is gone.
    module->FinishProcess(11, 0);
    module->FinishProcessTimerTimer();
    ASSERT_EQ(module->FindProcess(11, 0), nullptr);
    View(b, QStringLiteral("<nexttable/>"));
    EXPECT_TRUE(multi->Queue().Waiting().empty());
}

// Mode is written into the ActionAlert setting; Outlined is the due flag the due table's window
// should get, and BroughtToFront is how many times it should be brought forward.
struct AlertRow {
    const char *Name;
    const char *Mode;    // the ActionAlert setting ("" never set)
    bool OtherActiveDue; // the focused table waits for the player too
    int Outlined;        // the due table's outline
    int BroughtToFront;
};

class AlertModeTest : public MultiTablingTest, public ::testing::WithParamInterface<AlertRow> {};

TEST_P(AlertModeTest, TheDueTableIsOutlinedAndBroughtForwardAsSet)
{
    const AlertRow &row = GetParam();
    SessionModule->Settings().SetString(QLatin1String(cr::TablePreferences::ActionAlert),
                                        QLatin1String(row.Mode));
    TGameProcess &focused = Start(11);
    TGameProcess &other = Start(12);
    // Table 11's view is marked active, so 12 is the table in the background that becomes due.
    ViewOf(0).active = true;
    if (row.OtherActiveDue)
        View(focused, QStringLiteral("<actiondue value=\"1\"/>"));
    View(other, QStringLiteral("<actiondue value=\"1\"/>"));
    EXPECT_EQ(alerts[1]->due, row.Outlined);
    EXPECT_EQ(alerts[1]->front, row.BroughtToFront);
    View(other, QStringLiteral("<actiondue value=\"0\"/>"));
    EXPECT_EQ(alerts[1]->due, 0) << "the outline goes with the decision";
}

// An empty or unknown mode ("blink") acts like "front"; "outline" only marks the table; "off" does
// neither; even with "front", a table is not brought forward while the active table is itself due.
const AlertRow alertRows[] = {
    {"DefaultBringsToFront", "", false, 1, 1},
    {"FrontBringsToFront", "front", false, 1, 1},
    {"OutlineOnly", "outline", false, 1, 0},
    {"Off", "off", false, 0, 0},
    {"UnknownModeIsFront", "blink", false, 1, 1},
    {"NeverStealsTheKeyboardFromADecision", "front", true, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Modes, AlertModeTest, ::testing::ValuesIn(alertRows),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(MultiTablingTest, TheViewGetsTheHotkeysAndPresetsWithTheirDefaults)
{
    SessionModule->Settings().SetString(QStringLiteral("BetPreset1"), QStringLiteral("2.5bb"));
    // BetPreset1 carries the stored value, while the settings not set here come out with their
    // defaults: 75%, ConfirmAllIn 1, and hotkeys starting fold=F;check=X;call=C.
    const QString options = module->GetOptionsXML(nullptr);
    EXPECT_TRUE(options.contains(QStringLiteral("<option name=\"BetPreset1\" value=\"2.5bb\"/>")))
        << options.toStdString();
    EXPECT_TRUE(options.contains(QStringLiteral("<option name=\"BetPreset2\" value=\"75%\"/>")));
    EXPECT_TRUE(options.contains(QStringLiteral("<option name=\"ConfirmAllIn\" value=\"1\"/>")));
    EXPECT_TRUE(options.contains(QStringLiteral("<option name=\"Hotkeys\" value=\"fold=F;check=X;call=C;")));
}

TEST(TablePreferencesTest, HotkeysReadWriteAndConflicts)
{
    // An entry with a known action sets that key, "allin=" leaves allin empty, and the unknown
    // action "bogus" is dropped; actions not named keep their defaults.
    auto keys = cr::TablePreferences::ParseHotkeys(QStringLiteral("fold=F1;raise=Ctrl+R;allin=;bogus=Q;x"));
    EXPECT_EQ(keys[QStringLiteral("fold")], QStringLiteral("F1"));
    EXPECT_EQ(keys[QStringLiteral("raise")], QStringLiteral("Ctrl+R"));
    EXPECT_EQ(keys[QStringLiteral("allin")], QString()) << "an emptied key stays empty";
    EXPECT_EQ(keys[QStringLiteral("call")], QStringLiteral("C")) << "unnamed actions keep their default";
    EXPECT_EQ(keys.count(QStringLiteral("bogus")), 0u);
    // Written and read back, the same keys.
    EXPECT_EQ(cr::TablePreferences::ParseHotkeys(cr::TablePreferences::HotkeysText(keys)), keys);
    EXPECT_TRUE(cr::TablePreferences::Conflicts(keys).isEmpty());
    // Conflicts pairs actions that share a key and ignores case, so "f1" clashes with fold's "F1";
    // the pairs come out as fold/check and then call/nexttable.
    keys[QStringLiteral("check")] = QStringLiteral("f1");
    keys[QStringLiteral("nexttable")] = QStringLiteral("C");
    EXPECT_EQ(cr::TablePreferences::Conflicts(keys),
              QStringList({QStringLiteral("fold/check"), QStringLiteral("call/nexttable")}));
    // The defaults themselves never clash.
    EXPECT_TRUE(cr::TablePreferences::Conflicts(cr::TablePreferences::ParseHotkeys(QString())).isEmpty());
}

TEST(TablePreferencesTest, OwnPresets)
{
    // A preset is a positive number followed by % (at most 1000, with a comma allowed as the
    // decimal mark) or by bb in any case with an optional space; a bare number, 0%, a negative
    // value or words are rejected.
    for (const char *good : {"75%", "3bb", "2.5 BB", "33,3%", "1000%"})
        EXPECT_TRUE(cr::TablePreferences::ValidPreset(QLatin1String(good))) << good;
    for (const char *bad : {"", "75", "0%", "bb", "-3bb", "1001%", "3 big blinds"})
        EXPECT_FALSE(cr::TablePreferences::ValidPreset(QLatin1String(bad))) << bad;
}

} // namespace
