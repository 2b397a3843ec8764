// Lobby list costs for a large list: a process-list reply of N tables in one
// subcategory handled into a rebuilt, sorted list (parse included), and one click on a
// column header (a full rebuild and sort of the list already held). Each figure is taken
// after a warm-up run, so the first run's fresh heap is not counted against the large
// list alone; the ratios 20,000 / 2,000 rows (CPU time) are printed at the end with the
// machine's load before and after.
#include "core/TDataList.h"
#include "lobby/TLobbyModule.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::string CategoriesReply()
{
    return R"(<object name="lobby"><apgetcategories result="0"><category id="1" name="Poker">)"
           R"(<subcategory id="1" name="Hold'em"/><subcategory id="2" name="Omaha"/>)"
           R"(<subcategory id="3" name="7 Card Stud"/><subcategory id="4" name="Omaha Hi/Lo"/>)"
           R"(<subcategory id="5" name="7 Card Stud Hi/Lo"/></category></apgetcategories></object>)";
}

// N tables of mixed stakes, limits, groups and seat counts, like a busy card room.
std::string ListReply(int Count, int SubCategory = 1)
{
    static const char *const Stakes[] = {"$0.10/$0.20", "$0.50/$1", "$1/$2", "$2/$4", "$5/$10",
                                         "NL $0.25",    "NL $1",    "NL $2", "PL $1", "PL $5"};
    std::string xml = R"(<object name="lobby"><apgetprocesses result="0" subcategoryid=")" +
                      std::to_string(SubCategory) +
                      R"("><columns>)"
                      R"(<column id="1" order="1"/><column id="102" order="2"/><column id="203" order="3"/>)"
                      R"(<column id="2" order="4"/><column id="103" order="5"/><column id="104" order="6"/>)"
                      R"(<column id="105" order="7"/><column id="106" order="8"/></columns><processes>)";
    for (int i = 0; i < Count; ++i) {
        const int kind = i % 10;
        const std::string id = std::to_string(1000 + i);
        const std::string players = std::to_string((i * 7) % 11);
        xml += R"(<process id=")" + id + R"(" name="Table )" + id + R"(" groupid=")" +
               std::to_string(kind + 1) +
               R"(" chairscount="10" gametypeid="1" actiondispatcherid="1" currencyid=")" +
               (i % 3 == 0 ? "2" : "1") + R"(">)";
        xml += R"(<stat id="2" value=")" + players + R"("/><stat id="108" value="10"/>)";
        xml += R"(<stat id="102" value=")" + std::string(Stakes[kind]) + R"("/><stat id="203" value=")" +
               (kind < 5   ? "Fixed"
                : kind < 8 ? "No Limit"
                           : "Pot Limit") +
               R"("/>)";
        xml += R"(<stat id="103" value="$)" + std::to_string(i % 97) + R"("/><stat id="104" value=")" +
               std::to_string(i % 60) + R"(%"/><stat id="105" value=")" + std::to_string(i % 120) +
               R"("/><stat id="106" value="0"/></process>)";
    }
    xml += "</processes></apgetprocesses></object>";
    return xml;
}

void Route(TLobbyModule &Lobby, const std::string &Xml)
{
    pugi::xml_document doc;
    doc.load_buffer(Xml.data(), Xml.size());
    Lobby.RunCommand(doc.document_element());
}

// A lobby showing subcategory 1, requests going nowhere.
void Prepare(TLobbyModule &Lobby)
{
    TLobbyModule::Requests none;
    none.UpdateSummary = [] { return true; };
    none.UpdateLobby = [](int, int) { return true; };
    none.GetProcesses = [](int) { return true; };
    none.GetProcessInfo = [](int) { return true; };
    none.GetTournaments = [](int) { return true; };
    none.GetTournamentInfo = [](int) { return true; };
    none.CustomSupport = [](const QString &, const QString &) { return true; };
    none.GetBalanceInfo = [] { return true; };
    Lobby.SetRequests(none);
    Route(Lobby, CategoriesReply());
    Lobby.SetTournamentFilter(false);
    Lobby.SelectSubCategory(1);
}

void BM_ListReplyToSortedList(benchmark::State &State)
{
    TLobbyModule lobby;
    Prepare(lobby);
    const std::string reply = ListReply(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        Route(lobby, reply);
        benchmark::DoNotOptimize(lobby.Processes());
    }
    State.counters["rows"] = lobby.Processes() ? lobby.Processes()->ChildCount() : 0;
}

// The same reply for a list that is not shown: parsed and stored, not sorted. The
// difference to the case above is the cost of the rebuild and its sorting.
void BM_ListReplyStoredOnly(benchmark::State &State)
{
    TLobbyModule lobby;
    Prepare(lobby);
    const std::string reply = ListReply(static_cast<int>(State.range(0)), 2);
    for (auto _ : State)
        Route(lobby, reply);
}

void BM_ColumnSort(benchmark::State &State)
{
    TLobbyModule lobby;
    Prepare(lobby);
    Route(lobby, ListReply(static_cast<int>(State.range(0))));
    // Alternate between two columns so each click is a real re-sort, as a user's would be.
    const int columns[] = {TLobbyModule::StatPlayers, TLobbyModule::StatStakes};
    int next = 0;
    for (auto _ : State) {
        lobby.SortByColumn(columns[next]);
        next ^= 1;
        benchmark::DoNotOptimize(lobby.Processes());
    }
    State.counters["rows"] = lobby.Processes() ? lobby.Processes()->ChildCount() : 0;
}

// The selection sort the list order is defined by, on the same keys: the baseline the
// data tree's n log n sort is measured against.
void BM_SelectionSortBaseline(benchmark::State &State)
{
    const int n = static_cast<int>(State.range(0));
    std::vector<QString> keys(n);
    for (int i = 0; i < n; ++i)
        keys[i] = QString::number((i * 7) % 11);
    for (auto _ : State) {
        std::vector<QString> work = keys;
        for (int a = 0; a < n; ++a) {
            int best = a;
            for (int b = a + 1; b < n; ++b)
                if (QString::compare(work[b], work[best]) < 0)
                    best = b;
            std::swap(work[a], work[best]);
        }
        benchmark::DoNotOptimize(work.data());
    }
}

void BM_DataTreeSort(benchmark::State &State)
{
    const int n = static_cast<int>(State.range(0));
    TDataList list;
    for (int i = 0; i < n; ++i)
        list.GetOrAddChild(i + 1)->SetString("k", QString::number((i * 7) % 11));
    bool ascending = true;
    for (auto _ : State) {
        list.Sort("k", ascending, false, false);
        ascending = !ascending;
    }
}

// The console report, keeping each run's CPU time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &Runs) override
    {
        for (const Run &run : Runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                FCpu[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(Runs);
    }

    void PrintRatios() const
    {
        for (const char *name : {"BM_ListReplyToSortedList", "BM_ListReplyStoredOnly", "BM_ColumnSort",
                                 "BM_SelectionSortBaseline", "BM_DataTreeSort"}) {
            const auto small = FCpu.find(std::string(name) + "/2000");
            const auto large = FCpu.find(std::string(name) + "/20000");
            if (small != FCpu.end() && large != FCpu.end() && small->second > 0)
                std::printf("%-26s 2,000 rows %8.2f ms, 20,000 rows %9.2f ms: ratio %.1f\n", name,
                            small->second, large->second, large->second / small->second);
        }
    }

private:
    std::map<std::string, double> FCpu;
};

std::string LoadAverage()
{
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    return loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().trimmed().toStdString() : std::string("?");
}

} // namespace

BENCHMARK(BM_ListReplyToSortedList)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->MinWarmUpTime(0.2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListReplyStoredOnly)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->MinWarmUpTime(0.2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnSort)->Arg(200)->Arg(2000)->Arg(20000)->MinWarmUpTime(0.2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionSortBaseline)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataTreeSort)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The machine's load beside the figures: a busy machine explains a slow run.
    benchmark::AddCustomContext("loadavg", LoadAverage());
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("load average after the runs: %s\n", LoadAverage().c_str());
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
