// The browser engine's page process lives only while a table is open: it ends when the last table
// closes (nothing is kept in reserve) and starts again with the next table.
#include "TableE2ESupport.h"

#include "EngineProcesses.h"

namespace {

using cr::test::EngineProcesses;
using cr::test::WaitFor;

class EngineProcessesE2E : public cr::test::TableE2EFixture {
protected:
    TGameProcess *Open(int ProcessID)
    {
        LobbyModule->GoToTable(ProcessID);
        TGameProcess *table = ProcessModule->FindProcess(ProcessID, 0);
        const bool running =
            table && WaitFor([&] { return table->FState == psRunning && table->FForm; }, 60000);
        return running ? table : nullptr;
    }

    int Renderers() { return EngineProcesses()["renderer"]; }
};

TEST_F(EngineProcessesE2E, ThePageProcessEndsWithTheLastTableAndComesBackWithTheNext)
{
    ASSERT_TRUE(WaitFor(
        [] {
            return SessionModule->State() == ssWorking && LobbyModule->Processes() &&
                   LobbyModule->Processes()->ChildCount() > 1;
        },
        30000));
    const int first = LobbyModule->Processes()->GetChild(0)->ID();
    const int second = LobbyModule->Processes()->GetChild(1)->ID();
    ASSERT_NE(Open(first), nullptr);
    ASSERT_NE(Open(second), nullptr);
    ASSERT_TRUE(WaitFor([&] { return Renderers() > 0; }, 20000)) << cr::test::Describe(EngineProcesses());

    // One table closed: the other still needs the page process.
    ProcessModule->StopProcess(first, 0, false);
    ASSERT_TRUE(WaitFor([] { return ProcessModule->Processes().size() == 1; }, 10000));
    EXPECT_GT(Renderers(), 0);
    // The last one closed: the page process ends.
    ProcessModule->StopProcess(second, 0, false);
    ASSERT_TRUE(WaitFor([] { return ProcessModule->Processes().empty(); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return Renderers() == 0; }, 30000))
        << "left after the last table closed: " << cr::test::Describe(EngineProcesses());

    // The next table starts one again and runs.
    TGameProcess *again = Open(first);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(WaitFor([&] { return Renderers() > 0; }, 20000));
}

} // namespace
