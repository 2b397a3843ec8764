// Foundation figures: loading a large lobby reply into a data tree, sorting a lobby
// list by a numeric column, and the cost of one log line written through to disk.
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <random>
#include <string>

namespace {

// A lobby list reply with the given number of processes, shaped like the server's.
std::string LobbyReply(int processes)
{
    // The fixed seed makes each run build the same reply. Ids run from 1000, while currency,
    // stakes and buy-in cycle with the index.
    std::mt19937 rng(7);
    std::string xml = R"(<object name="lobby"><lbgetprocesses result="0" categoryid="1" subcategoryid="2">)";
    for (int i = 0; i < processes; ++i) {
        // Player counts run from 0 to 10 against maxplayers 10; the waiting count, average pot,
        // flop percentage and hands per hour are random within fixed ranges.
        const int players = static_cast<int>(rng() % 11);
        xml += "<process id=\"" + std::to_string(1000 + i) + "\" name=\"Table " + std::to_string(i) +
               "\" gametype=\"1\" currencyid=\"" + std::to_string(1 + i % 2) + "\" stakes=\"$" +
               std::to_string(1 + i % 5) + "/$" + std::to_string(2 + 2 * (i % 5)) + "\" minbuyin=\"" +
               std::to_string(20 * (1 + i % 5)) + ".00\" maxplayers=\"10\" players=\"" +
               std::to_string(players) + "\" waiting=\"" + std::to_string(rng() % 4) + "\" avgpot=\"" +
               std::to_string(rng() % 500) + "." + std::to_string(rng() % 100) + "\" flop_percent=\"" +
               std::to_string(rng() % 100) + "\" handsperhour=\"" + std::to_string(40 + rng() % 60) +
               "\" limittype=\"2\" protocolversion=\"3\" tableview=\"holdem\" password=\"0\"/>";
    }
    xml += "</lbgetprocesses></object>";
    return xml;
}

void BM_ParseAndLoadLobbyReply(benchmark::State &state)
{
    // Parsing and loading both sit inside the loop, so the time covers the whole path from text to
    // data tree for 1000 processes.
    const std::string xml = LobbyReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(xml.data(), xml.size());
        TDataList list;
        // The first child of the object element is the lbgetprocesses element that holds the
        // process rows.
        list.LoadFromXMLNode(doc.document_element().first_child(), true);
        benchmark::DoNotOptimize(list.ChildCount());
    }
    // Bytes count the reply text once per iteration, and items count one per process.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseAndLoadLobbyReply)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The XML parser alone on the same reply, for comparison with the two above.
void BM_ParseLobbyReplyOnly(benchmark::State &state)
{
    const std::string xml = LobbyReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        // The result of load_buffer is kept observable, so the parse cannot be optimised away.
        benchmark::DoNotOptimize(doc.load_buffer(xml.data(), xml.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseLobbyReplyOnly)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LoadParsedLobbyReply(benchmark::State &state)
{
    const std::string xml = LobbyReply(static_cast<int>(state.range(0)));
    // The reply is parsed once, outside the loop, so only the load into a TDataList is timed; this
    // figure and the parse-only figure together make up the first one.
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size());
    for (auto _ : state) {
        TDataList list;
        list.LoadFromXMLNode(doc.document_element().first_child(), true);
        benchmark::DoNotOptimize(list.ChildCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadParsedLobbyReply)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SortByNumericKey(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    std::mt19937 rng(11);
    TDataList list;
    // Creates rows with ids 1 to rows.
    for (int i = 0; i < rows; ++i)
        list.GetOrAddChild(i + 1);
    for (auto _ : state) {
        // New random values are written with the timer paused, so each timed sort starts from
        // unsorted data and only Sort is measured.
        state.PauseTiming();
        for (int i = 0; i < rows; ++i)
            list.GetChild(i)->SetString("avgpot", QString::number(rng() % 100000 / 100.0, 'f', 2));
        state.ResumeTiming();
        list.Sort("avgpot", false, true);
        benchmark::DoNotOptimize(list.GetChild(0));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SortByNumericKey)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SortByTextKey(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    std::mt19937 rng(13);
    TDataList list;
    for (int i = 0; i < rows; ++i)
        list.GetOrAddChild(i + 1);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < rows; ++i)
            list.GetChild(i)->SetName(QStringLiteral("Table %1").arg(rng() % 100000));
        state.ResumeTiming();
        list.Sort("name", true, false);
        benchmark::DoNotOptimize(list.GetChild(0));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SortByTextKey)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One log entry through to the file (masking check, time stamp, one append).
void BM_LogLineWrittenThrough(benchmark::State &state)
{
    QTemporaryDir dir;
    // Empty settings, with the log opened in a temporary directory that is removed when the
    // benchmark ends.
    TLogger logger;
    TDataList settings;
    logger.Open(dir.path(), settings);
    // Runs at levels 3 and 0, each logging the same message at level 2, so the two figures show
    // how the level setting changes the cost of one call.
    logger.SetLevel(static_cast<int>(state.range(0)));
    const QString message =
        QStringLiteral(R"(<object name="lobby"><lbgetprocesses categoryid="1"/></object>)");
    for (auto _ : state)
        logger.Log(message, 2);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineWrittenThrough)->Arg(3)->Arg(0);

void BM_Str2Cur(benchmark::State &state)
{
    // Cycles through five inputs: a decimal, a dollar amount with a thousands separator, a
    // negative value, a whole number and one with more than two decimals.
    const QString texts[] = {"12.5", "$1,234", "-0.25", "1000", "12.34567"};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TConversions::Str2Cur(texts[i++ % 5]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Str2Cur);

} // namespace

// Supplies main, which reads the Google Benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
