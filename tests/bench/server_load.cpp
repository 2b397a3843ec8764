// Load on cardroomd: N loopback clients in the plain mode each handshake, synchronise and
// log in, then ask for the lobby (summary + Hold'em list) once a second. The accounts come
// from the server's bulk demo accounts (--demo-players); a server without that option (the
// baseline) gets its clients registered one by one instead.
// The clients are plain non-blocking sockets on one epoll loop in this process, so one
// core drives tens of thousands of them; the server runs as its own process (the
// cardroomd beside this binary, or the one named by CR_LOAD_CARDROOMD). CR_LOAD_BASELINE
// names a second binary, e.g. a build of an older revision, measured the same way in the
// same run; CR_LOAD_BASELINE_REV is printed with it.
//
// Scenarios:
//   BM_LobbyPolling/N           every client polls once a second (the server's own epoll loop)
//   BM_LobbyPollingQtLoop/N     the same server on Qt's event dispatcher (--event-loop qt)
//   BM_LobbyPollingBaseline/N   the baseline binary
//   BM_HeldConnections/N        N clients logged in and held, 1,000 of them polling once a second
//
// Reports, per server: connections held, lobby replies per second, reply latency (p50,
// p99, p99.9), the server's CPU share over the measuring window (cores, from
// /proc/<pid>/stat) and its resident memory (/proc/<pid>/status), with the machine's
// load average beside them. The server's limits are raised for the load in its config
// (connections, registrations and password checks per address, descriptors), not switched off.
#include "FrameCutter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::int64_t Second = 1'000'000'000;

const std::string PollText = cr::Frame("<objects><object name=\"api\"><apupdatesummary/><apgetprocesses "
                                       "subcategoryid=\"1\"/></object></objects>");

struct Client {
    enum class Stage { Connecting, Handshake, Login, Polling, Failed };

    int Fd = -1;
    int Index = 0;
    Stage State = Stage::Connecting;
    std::string Out;
    std::size_t OutDone = 0;
    cr::FrameCutter Cutter;
    std::int64_t NextPollNs = 0;
    std::int64_t SentNs = -1;
    bool WantWrite = false;
};

// How the clients get their accounts.
enum class Accounts { Register, BulkLogin };

// The clients of one run and their epoll loop. Only the first `pollers` clients poll.
class LoadGenerator {
public:
    LoadGenerator(int count, quint16 port, std::string prefix, Accounts accounts, int pollers)
        : FPort(port), FPrefix(std::move(prefix)), FAccounts(accounts), FPollers(pollers)
    {
        FEpoll = ::epoll_create1(EPOLL_CLOEXEC);
        FClients.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            FClients[static_cast<std::size_t>(i)].Index = i;
    }
    ~LoadGenerator()
    {
        for (Client &c : FClients)
            if (c.Fd >= 0)
                ::close(c.Fd);
        ::close(FEpoll);
    }

    // Connects and signs everybody up, at most `inFlight` clients setting up at a time (the
    // server's accept backlog is short). Returns when every client polls or failed, or at the
    // deadline.
    void SetUp(int inFlight, std::int64_t deadlineNs)
    {
        std::size_t next = 0;
        while (NowNs() < deadlineNs) {
            while (next < FClients.size() && FSettingUp < inFlight)
                Connect(FClients[next++]);
            if (next == FClients.size() && FSettingUp == 0)
                return;
            Turn(5);
        }
    }

    // Runs the polling for the window; latencies are kept when `measure` is set.
    void Run(std::int64_t untilNs, bool measure)
    {
        FMeasure = measure;
        while (NowNs() < untilNs) {
            Turn(2);
            const std::int64_t now = NowNs();
            for (Client &c : FClients)
                if (c.State == Client::Stage::Polling && c.Index < FPollers && c.SentNs < 0 &&
                    now >= c.NextPollNs) {
                    c.NextPollNs += Second;
                    if (c.NextPollNs < now)
                        c.NextPollNs = now + Second;
                    c.SentNs = now;
                    Send(c, PollText);
                }
        }
        FMeasure = false;
    }

    int Held() const
    {
        return static_cast<int>(std::count_if(FClients.begin(), FClients.end(), [](const Client &c) {
            return c.State == Client::Stage::Polling;
        }));
    }
    std::vector<std::int64_t> &Latencies() { return FLatencies; }

private:
    void Connect(Client &c)
    {
        c.Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (c.Fd < 0) {
            c.State = Client::Stage::Failed;
            return;
        }
        const int one = 1;
        ::setsockopt(c.Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Spread the clients over several loopback source addresses: one address has only
        // ~28,000 ephemeral ports towards one server port.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + static_cast<std::uint32_t>(c.Index % 8));
        ::bind(c.Fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(FPort);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ++FSettingUp;
        if (::connect(c.Fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0 &&
            errno != EINPROGRESS) {
            Fail(c);
            return;
        }
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
        ev.data.ptr = &c;
        c.WantWrite = true;
        ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, c.Fd, &ev);
    }

    void Fail(Client &c)
    {
        if (c.State == Client::Stage::Failed)
            return;
        if (c.State != Client::Stage::Polling)
            --FSettingUp;
        c.State = Client::Stage::Failed;
        if (c.Fd >= 0) {
            ::epoll_ctl(FEpoll, EPOLL_CTL_DEL, c.Fd, nullptr);
            ::close(c.Fd);
            c.Fd = -1;
        }
    }

    void Turn(int timeoutMs)
    {
        epoll_event events[1024];
        const int n = ::epoll_wait(FEpoll, events, 1024, timeoutMs);
        for (int i = 0; i < n; ++i) {
            Client &c = *static_cast<Client *>(events[i].data.ptr);
            if (c.Fd < 0)
                continue;
            if (events[i].events & EPOLLOUT)
                Writable(c);
            if (c.Fd >= 0 && (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
                Readable(c);
        }
    }

    void Writable(Client &c)
    {
        if (c.State == Client::Stage::Connecting) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(c.Fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                Fail(c);
                return;
            }
            c.State = Client::Stage::Handshake;
            Send(c, cr::Frame(
                        "<connect csaid=\"1\" csabuild=\"201003183\" affiliateid=\"\" advertisementid=\"\" "
                        "macaddress=\"\" internalip=\"127.0.0.1\" internalhost=\"load\"/>"));
        }
        Flush(c);
    }

    void Readable(Client &c)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(c.Fd, buffer, sizeof buffer);
            if (got > 0) {
                c.Cutter.Append(std::string_view(buffer, static_cast<std::size_t>(got)));
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            Fail(c); // closed by the server, or an error
            return;
        }
        FBodies.clear();
        c.Cutter.Cut(FBodies);
        for (const std::string &body : FBodies)
            Handle(c, body);
    }

    void Handle(Client &c, const std::string &body)
    {
        if (c.State == Client::Stage::Handshake && body.find("<connect result=\"0\"") != std::string::npos) {
            c.State = Client::Stage::Login;
            Send(c,
                 cr::Frame("<objects><object name=\"api\"><apgetcountries/><apgetstates/><apgetcurrencies/>"
                           "<apgetstats/><apgetcategories/></object></objects>"));
            if (FAccounts == Accounts::BulkLogin) {
                Send(c, cr::Frame("<objects><object name=\"user\"><uologin loginname=\"bulk" +
                                  std::to_string(c.Index + 1) +
                                  "\" password=\"bulkpass\"/></object></objects>"));
                return;
            }
            const std::string name = FPrefix + std::to_string(c.Index);
            Send(c, cr::Frame(
                        "<objects><object name=\"user\"><uoregister loginname=\"" + name +
                        "\" password=\"pass1234\" firstname=\"Load\" lastname=\"Test\" email=\"" + name +
                        "@load.invalid\" showlocation=\"1\" location=\"Here\" sexid=\"1\" affiliateid=\"\" "
                        "advertisementid=\"\"/></object></objects>"));
        } else if (c.State == Client::Stage::Login &&
                   (body.find("<uoregister result=\"0\"") != std::string::npos ||
                    body.find("<uologin result=\"0\"") != std::string::npos)) {
            c.State = Client::Stage::Polling;
            --FSettingUp;
            // Spread the polls over a second.
            c.NextPollNs = NowNs() + (static_cast<std::int64_t>(c.Index) * 7919 % 1000) * 1'000'000;
        } else if (c.State == Client::Stage::Polling && c.SentNs >= 0 &&
                   body.find("<apgetprocesses") != std::string::npos) {
            if (FMeasure)
                FLatencies.push_back(NowNs() - c.SentNs);
            c.SentNs = -1;
        } else if ((c.State == Client::Stage::Handshake && body.find("<connect ") != std::string::npos) ||
                   (c.State == Client::Stage::Login && (body.find("<uoregister ") != std::string::npos ||
                                                        body.find("<uologin ") != std::string::npos))) {
            Fail(c); // refused
        }
    }

    void Send(Client &c, const std::string &frame)
    {
        if (c.Fd < 0)
            return;
        c.Out.append(frame);
        Flush(c);
    }

    void Flush(Client &c)
    {
        while (c.OutDone < c.Out.size()) {
            const ssize_t put = ::write(c.Fd, c.Out.data() + c.OutDone, c.Out.size() - c.OutDone);
            if (put > 0) {
                c.OutDone += static_cast<std::size_t>(put);
                continue;
            }
            if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            Fail(c);
            return;
        }
        if (c.OutDone == c.Out.size()) {
            c.Out.clear();
            c.OutDone = 0;
        }
        const bool want = !c.Out.empty();
        if (want != c.WantWrite) {
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLRDHUP | (want ? EPOLLOUT : 0u);
            ev.data.ptr = &c;
            ::epoll_ctl(FEpoll, EPOLL_CTL_MOD, c.Fd, &ev);
            c.WantWrite = want;
        }
    }

    int FEpoll = -1;
    quint16 FPort;
    std::string FPrefix;
    Accounts FAccounts;
    int FPollers;
    std::vector<Client> FClients;
    std::vector<std::string> FBodies;
    std::vector<std::int64_t> FLatencies;
    int FSettingUp = 0;
    bool FMeasure = false;
};

void RaiseFileLimit()
{
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

// User plus system CPU time of a process, in clock ticks.
double CpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    return fields.size() > 12 ? fields[11].toDouble() + fields[12].toDouble() : 0;
}

double RssMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double LoadAverage()
{
    double load = 0;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load;
}

QString ServerBinary(bool baseline)
{
    const QByteArray named = qgetenv(baseline ? "CR_LOAD_BASELINE" : "CR_LOAD_CARDROOMD");
    if (!named.isEmpty())
        return QString::fromLocal8Bit(named);
    return baseline ? QString() : QDir(QCoreApplication::applicationDirPath()).filePath("cardroomd");
}

enum class Server { Current, CurrentQtLoop, Baseline };

// Runs one scenario: `n` clients, the first `pollers` of them polling once a second.
void RunLoad(benchmark::State &state, Server which, int n, int pollers)
{
    const QString binary = ServerBinary(which == Server::Baseline);
    if (binary.isEmpty()) {
        state.SkipWithError("no baseline server: set CR_LOAD_BASELINE to an older cardroomd");
        return;
    }
    // The baseline may predate the bulk accounts; its clients register themselves.
    const Accounts accounts = which == Server::Baseline ? Accounts::Register : Accounts::BulkLogin;
    RaiseFileLimit();
    QTemporaryDir dir;
    QFile ini(dir.filePath("load.ini"));
    ini.open(QIODevice::WriteOnly);
    // The limits sized for the load: every client comes from a few loopback addresses.
    ini.write("[accounts]\npassword_iterations=1000\n"
              "[network]\nidle_timeout_seconds=600\n"
              "[limits]\nconnections_per_address=100000\nregistration_burst=100000\n"
              "registrations_per_hour=10000000\npassword_workers=4\n"
              "password_checks_per_minute=10000000\npassword_check_burst=100000\n");
    ini.close();
    QStringList arguments{"--demo",
                          "--config",
                          ini.fileName(),
                          "--data-dir",
                          dir.filePath("data"),
                          "--listen-plain",
                          "0",
                          "--listen-blowfish",
                          "-1",
                          "--listen-tls",
                          "-1",
                          "--listen-http",
                          "0"};
    if (accounts == Accounts::BulkLogin)
        arguments << "--demo-players" << QString::number(n);
    if (which == Server::CurrentQtLoop)
        arguments << "--event-loop"
                  << "qt";
    QProcess server;
    server.setProgram(binary);
    server.setArguments(arguments);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start();
    quint16 port = 0;
    QDeadlineTimer started(120000);
    while (port == 0 && !started.hasExpired() && server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(100);
        while (server.canReadLine()) {
            const QString line = QString::fromUtf8(server.readLine());
            if (line.startsWith("listening "))
                port = static_cast<quint16>(line.section("plain=", 1).section(' ', 0, 0).toInt());
        }
    }
    if (port == 0) {
        state.SkipWithError("cardroomd did not start");
        return;
    }
    const qint64 pid = server.processId();
    const long ticks = ::sysconf(_SC_CLK_TCK);
    for (auto _ : state) {
        LoadGenerator load(n, port, "load", accounts, pollers);
        const std::int64_t setupStart = NowNs();
        load.SetUp(400, setupStart + 300 * Second);
        const double setupSeconds = static_cast<double>(NowNs() - setupStart) / 1e9;
        // Two seconds to settle into the once-a-second rhythm, then the window.
        load.Run(NowNs() + 2 * Second, false);
        const double cpuBefore = CpuTicks(pid);
        const std::int64_t windowStart = NowNs();
        load.Run(windowStart + 10 * Second, true);
        const double seconds = static_cast<double>(NowNs() - windowStart) / 1e9;
        const double cpu = (CpuTicks(pid) - cpuBefore) / static_cast<double>(ticks) / seconds;
        std::vector<std::int64_t> &all = load.Latencies();
        std::sort(all.begin(), all.end());
        const auto pct = [&](double p) {
            return all.empty() ? 0.0
                               : static_cast<double>(all[std::min(
                                     all.size() - 1, static_cast<std::size_t>(p * double(all.size())))]) /
                                     1e6;
        };
        state.counters["held"] = load.Held();
        state.counters["replies_per_s"] = static_cast<double>(all.size()) / seconds;
        state.counters["p50_ms"] = pct(0.50);
        state.counters["p99_ms"] = pct(0.99);
        state.counters["p999_ms"] = pct(0.999);
        state.counters["server_cpu_cores"] = cpu;
        state.counters["server_rss_mb"] = RssMb(pid);
        state.counters["setup_s"] = setupSeconds;
        state.counters["load_avg"] = LoadAverage();
    }
    QString label = binary;
    if (which == Server::Baseline && !qEnvironmentVariableIsEmpty("CR_LOAD_BASELINE_REV"))
        label += QStringLiteral(" rev ") + qEnvironmentVariable("CR_LOAD_BASELINE_REV");
    if (which == Server::CurrentQtLoop)
        label += QStringLiteral(" --event-loop qt");
    state.SetLabel(label.toStdString());
    server.terminate();
    server.waitForFinished(30000);
}

void BM_LobbyPolling(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    RunLoad(state, Server::Current, n, n);
}

void BM_LobbyPollingQtLoop(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    RunLoad(state, Server::CurrentQtLoop, n, n);
}

void BM_LobbyPollingBaseline(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    RunLoad(state, Server::Baseline, n, n);
}

// Many connections held, a thousand of them polling: what holding costs (memory, the
// loop's wake-ups) and whether the pollers still get quick answers. The process's
// descriptor limit caps n (both this process and the server need one per connection).
void BM_HeldConnections(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    RunLoad(state, Server::Current, n, std::min(n, 1000));
}

void BM_HeldConnectionsBaseline(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    RunLoad(state, Server::Baseline, n, std::min(n, 1000));
}

#define CR_LOAD_ARGS(bench) BENCHMARK(bench)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()

CR_LOAD_ARGS(BM_LobbyPolling)->Arg(1000)->Arg(10000)->Arg(18000);
CR_LOAD_ARGS(BM_LobbyPollingQtLoop)->Arg(1000)->Arg(10000);
CR_LOAD_ARGS(BM_LobbyPollingBaseline)->Arg(1000)->Arg(10000);
CR_LOAD_ARGS(BM_HeldConnections)->Arg(18000);
CR_LOAD_ARGS(BM_HeldConnectionsBaseline)->Arg(18000);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
