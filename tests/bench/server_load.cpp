// Load on cardroomd: N loopback clients in the plain mode each handshake, synchronise,
// register and log in, then ask for the lobby (summary + Hold'em list) once a second.
// Reports the connections still held, lobby replies per second and the reply latency.
// The server runs as its own process (the cardroomd beside this binary).
#include "FrameCutter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

QElapsedTimer Clock;

class LoadClient {
public:
    enum class Stage { Connecting, Handshake, Login, Polling, Failed };

    LoadClient(int index, quint16 port) : FIndex(index)
    {
        QObject::connect(&FSocket, &QTcpSocket::connected, [this] {
            FStage = Stage::Handshake;
            Send("<connect csaid=\"1\" csabuild=\"201003183\" affiliateid=\"\" advertisementid=\"\" "
                 "macaddress=\"\" "
                 "internalip=\"127.0.0.1\" internalhost=\"load\"/>");
        });
        QObject::connect(&FSocket, &QTcpSocket::readyRead, [this] { Read(); });
        QObject::connect(&FSocket, &QTcpSocket::disconnected, [this] { FStage = Stage::Failed; });
        FSocket.connectToHost(QHostAddress::LocalHost, port);
    }

    Stage State() const { return FStage; }
    bool Connected() const { return FSocket.state() == QAbstractSocket::ConnectedState; }
    // Sends a poll when one is due and none is outstanding.
    void MaybePoll(qint64 nowMs)
    {
        if (FStage != Stage::Polling || FPollSentNs >= 0 || nowMs < FNextPollMs)
            return;
        FNextPollMs = nowMs + 1000;
        FPollSentNs = Clock.nsecsElapsed();
        Send("<objects><object name=\"api\"><apupdatesummary/><apgetprocesses "
             "subcategoryid=\"1\"/></object></objects>");
    }
    std::vector<qint64> Latencies; // ns, lobby list replies inside the measuring window
    bool Measuring = false;

private:
    void Send(const std::string &xml)
    {
        const std::string f = cr::Frame(xml);
        FSocket.write(f.data(), static_cast<qint64>(f.size()));
    }

    void Read()
    {
        const QByteArray b = FSocket.readAll();
        FCutter.Append(std::string_view(b.constData(), static_cast<std::size_t>(b.size())));
        std::vector<std::string> bodies;
        FCutter.Cut(bodies);
        for (const std::string &body : bodies)
            Handle(body);
    }

    void Handle(const std::string &body)
    {
        if (FStage == Stage::Handshake && body.find("<connect result=\"0\"") != std::string::npos) {
            FStage = Stage::Login;
            Send(
                "<objects><object name=\"api\"><apgetcountries/><apgetstates/><apgetcurrencies/><apgetstats/>"
                "<apgetcategories/></object></objects>");
            const std::string name = "load" + std::to_string(FIndex);
            Send("<objects><object name=\"user\"><uoregister loginname=\"" + name +
                 "\" password=\"pass1234\" firstname=\"Load\" lastname=\"Test\" email=\"" + name +
                 "@load.invalid\" showlocation=\"1\" location=\"Here\" sexid=\"1\" affiliateid=\"\" "
                 "advertisementid=\"\"/></object></objects>");
        } else if (FStage == Stage::Login && body.find("<uoregister result=\"0\"") != std::string::npos) {
            FStage = Stage::Polling;
            FNextPollMs =
                Clock.elapsed() + static_cast<qint64>(FIndex % 1000); // spread the polls over a second
        } else if (FStage == Stage::Polling && FPollSentNs >= 0 &&
                   body.find("<apgetprocesses") != std::string::npos) {
            if (Measuring)
                Latencies.push_back(Clock.nsecsElapsed() - FPollSentNs);
            FPollSentNs = -1;
        } else if ((FStage == Stage::Handshake && body.find("<connect ") != std::string::npos) ||
                   (FStage == Stage::Login && body.find("<uoregister ") != std::string::npos)) {
            FStage = Stage::Failed; // refused
        }
    }

    int FIndex;
    QTcpSocket FSocket;
    cr::FrameCutter FCutter;
    Stage FStage = Stage::Connecting;
    qint64 FNextPollMs = 0;
    qint64 FPollSentNs = -1;
};

void RaiseFileLimit()
{
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

template <class Pred> bool RunUntil(Pred pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return pred();
}

void BM_LobbyPolling(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const int windowMs = 10000;
    RaiseFileLimit();
    QTemporaryDir dir;
    QFile ini(dir.filePath("load.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[accounts]\npassword_iterations=1000\n[network]\nidle_timeout_seconds=120\n");
    ini.close();
    QProcess server;
    server.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath("cardroomd"));
    server.setArguments({"--demo", "--config", ini.fileName(), "--data-dir", dir.filePath("data"),
                         "--listen-plain", "0", "--listen-blowfish", "-1", "--listen-tls", "-1",
                         "--listen-http", "0"});
    server.start();
    quint16 port = 0;
    RunUntil(
        [&] {
            while (server.canReadLine()) {
                const QString line = QString::fromUtf8(server.readLine());
                if (line.startsWith("listening "))
                    port = static_cast<quint16>(line.section("plain=", 1).section(' ', 0, 0).toInt());
            }
            return port != 0 || server.state() == QProcess::NotRunning;
        },
        30000);
    if (port == 0) {
        state.SkipWithError("cardroomd did not start");
        return;
    }
    for (auto _ : state) {
        Clock.start();
        std::vector<std::unique_ptr<LoadClient>> clients;
        QTimer pollTimer;
        pollTimer.setInterval(10);
        QObject::connect(&pollTimer, &QTimer::timeout, [&] {
            const qint64 now = Clock.elapsed();
            for (auto &c : clients)
                c->MaybePoll(now);
        });
        pollTimer.start();
        for (int i = 0; i < n; ++i) {
            clients.push_back(std::make_unique<LoadClient>(i, port));
            if (i % 50 == 49)
                QCoreApplication::processEvents(); // let the accept queue drain
        }
        QElapsedTimer setup;
        setup.start();
        RunUntil(
            [&] {
                return std::all_of(clients.begin(), clients.end(), [](const auto &c) {
                    return c->State() == LoadClient::Stage::Polling ||
                           c->State() == LoadClient::Stage::Failed;
                });
            },
            120000);
        const double setupSeconds = static_cast<double>(setup.elapsed()) / 1000.0;
        for (auto &c : clients)
            c->Measuring = true;
        QElapsedTimer window;
        window.start();
        RunUntil([&] { return window.elapsed() >= windowMs; }, windowMs + 1000);
        const double seconds = static_cast<double>(window.elapsed()) / 1000.0;
        std::vector<qint64> all;
        int held = 0;
        for (auto &c : clients) {
            all.insert(all.end(), c->Latencies.begin(), c->Latencies.end());
            held += c->Connected() && c->State() == LoadClient::Stage::Polling ? 1 : 0;
        }
        std::sort(all.begin(), all.end());
        const auto pct = [&](double p) {
            return all.empty()
                       ? 0.0
                       : static_cast<double>(
                             all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))]) /
                             1e6;
        };
        state.counters["connections_held"] = held;
        state.counters["lobby_replies_per_s"] = static_cast<double>(all.size()) / seconds;
        state.counters["p50_ms"] = pct(0.50);
        state.counters["p99_ms"] = pct(0.99);
        state.counters["setup_s"] = setupSeconds;
    }
    server.terminate();
    server.waitForFinished(10000);
}

BENCHMARK(BM_LobbyPolling)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
