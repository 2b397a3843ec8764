// Messages per second through the connection's cutting and the parser's routing, for
// small plain replies and for Blowfish-enciphered replies, against pugixml parsing (and
// deciphering) the same texts alone. Argument: the logger level (3 writes every line
// through to the log file, 0 writes nothing).
#include "LmdDigest.h"
#include "StringCipher.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "net/TParserModule.h"
#include "net/TTCPSocketModule.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Replies per timed iteration; the items-processed counts and the routed check both multiply by
// it.
constexpr int kBatch = 100;

std::vector<std::string> Replies()
{
    std::vector<std::string> texts;
    for (int i = 0; i < kBatch; ++i) {
        // Rotates the four route names by i % 4, so the batch of 100 holds 25 replies for each
        // module.
        switch (i % 4) {
        case 0:
            texts.push_back("<object name=\"lobby\"><apupdatesummary result=\"0\" players=\"" +
                            std::to_string(100 + i) + "\" tables=\"42\" tournaments=\"7\"/></object>");
            break;
        case 1:
            texts.push_back("<object name=\"process\"><gaaction processid=\"" + std::to_string(i) +
                            "\"><bet seat=\"3\" amount=\"2.50\" stack=\"97.50\"/></gaaction></object>");
            break;
        case 2:
            texts.push_back(
                "<object name=\"cashier\"><aogetbalanceinfo result=\"0\"><balance currencytypeid=\"1\" "
                "amount=\"1000.00\"/><balance currencytypeid=\"2\" amount=\"25.00\"/></aogetbalanceinfo>"
                "</object>");
            break;
        default:
            texts.push_back("<object name=\"user\"><uologin result=\"0\" userid=\"" + std::to_string(i) +
                            "\" loginname=\"player\"/></object>");
        }
    }
    return texts;
}

// What a module handler does with a reply: read the result of each command.
int Handle(const pugi::xml_node &object)
{
    // pugixml's as_int gives 0 for a missing attribute, so the gaaction reply, which has no
    // result, adds 0 like the others.
    int sum = 0;
    for (const pugi::xml_node &command : object.children())
        sum += command.attribute("result").as_int();
    return sum;
}

// Level comes from the benchmark argument. Close runs in the destructor body, before the member
// Dir and its files are removed.
struct LoggerScope {
    QTemporaryDir Dir;
    TDataList Settings;
    explicit LoggerScope(int level)
    {
        Logger.Open(Dir.path(), Settings);
        Logger.SetLevel(level);
    }
    ~LoggerScope() { Logger.Close(); }
};

// A connected connection module and a parser, with every reply object routed to Handle.
struct Pipeline {
    QTcpServer Server;
    TTCPSocketModule Socket;
    TParserModule Parser;
    int Routed = 0;

    explicit Pipeline(TTransportMode mode)
    {
        Server.listen(QHostAddress::LocalHost, 0);
        // An hour-long interval keeps the timer from firing on its own during a run; the benchmark
        // loop calls its handler directly instead.
        Socket.ReadDataTimer().setInterval(3600 * 1000);
        Socket.SetMode(mode);
        Socket.SetHost(QStringLiteral("127.0.0.1"));
        Socket.SetPort(Server.serverPort());
        // Each route adds 1 plus the summed results, so Routed grows by exactly one per reply
        // whenever every result is 0.
        for (const char *name : {"lobby", "process", "cashier", "user"})
            Parser.RegisterRoute(name, [this](const pugi::xml_node &node) { Routed += 1 + Handle(node); });
        Socket.Connect();
        // Pumps events for up to ten seconds until the loopback connection is up; RunPipeline
        // checks Connected afterwards and skips the run if it is still down.
        QDeadlineTimer deadline(10000);
        while (!Socket.Connected() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

// Wraps every body in the start and end markers and concatenates them; a body "<x/>" becomes
// "&1&1&1<x/>&2&2&2", so one batch carries all kBatch replies.
std::string FramedBatch(const std::vector<std::string> &bodies)
{
    std::string out;
    for (const std::string &body : bodies)
        out += "&1&1&1" + body + "&2&2&2";
    return out;
}

void RunPipeline(benchmark::State &state, TTransportMode mode, const std::vector<std::string> &bodies)
{
    LoggerScope log(int(state.range(0)));
    Pipeline pipeline(mode);
    if (!pipeline.Socket.Connected()) {
        state.SkipWithError("loopback connect failed");
        return;
    }
    const std::string batch = FramedBatch(bodies);
    // Hands the whole batch to the socket, then runs the timer handler that cuts it into replies
    // and routes each one, so both steps are timed.
    for (auto _ : state) {
        pipeline.Socket.DataReceived(batch);
        pipeline.Socket.ReadDataTimerTimer();
    }
    benchmark::DoNotOptimize(pipeline.Routed);
    // Each reply adds at least 1, so fewer than iterations × 100 means some replies were dropped
    // or left uncut.
    if (pipeline.Routed < int(state.iterations()) * kBatch)
        state.SkipWithError("not every reply was routed");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_PlainCutAndRoute(benchmark::State &state)
{
    RunPipeline(state, tmPlain, Replies());
}

// Baseline with no connection or framing: each text gets a fresh document and the same Handle call
// as the routed path.
void BM_PlainParseOnly(benchmark::State &state)
{
    const std::vector<std::string> texts = Replies();
    for (auto _ : state) {
        int sum = 0;
        for (const std::string &text : texts) {
            pugi::xml_document doc;
            doc.load_buffer(text.data(), text.size());
            sum += 1 + Handle(doc.document_element());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Built once on first use, so key generation stays out of every timed loop, including the per-body
// decode below.
const cr::Key16 &BenchKey()
{
    static const cr::Key16 key = cr::GenerateKey("Wu8ba");
    return key;
}

std::vector<std::string> EncipheredReplies()
{
    std::vector<std::string> bodies;
    for (const std::string &text : Replies())
        bodies.push_back(cr::SecureTextEncode(text, BenchKey()));
    return bodies;
}

void BM_BlowfishCutAndRoute(benchmark::State &state)
{
    // The pass phrase of the default settings keys the connection.
    RunPipeline(state, tmBlowfish, EncipheredReplies());
}

void BM_BlowfishDecipherAndParseOnly(benchmark::State &state)
{
    const std::vector<std::string> bodies = EncipheredReplies();
    for (auto _ : state) {
        int sum = 0;
        for (const std::string &body : bodies) {
            const std::string text = cr::SecureTextDecode(body, BenchKey());
            pugi::xml_document doc;
            doc.load_buffer(text.data(), text.size());
            sum += 1 + Handle(doc.document_element());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

} // namespace

// Only RunPipeline reads the argument as a logger level; the parse-only runs register Arg(0) but
// never read it.
BENCHMARK(BM_PlainParseOnly)->Arg(0);
BENCHMARK(BM_PlainCutAndRoute)->Arg(0)->Arg(3);
BENCHMARK(BM_BlowfishDecipherAndParseOnly)->Arg(0);
BENCHMARK(BM_BlowfishCutAndRoute)->Arg(0)->Arg(3);

int main(int argc, char **argv)
{
    // The Qt application object must exist before any Pipeline, whose connect loop processes Qt
    // events.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
