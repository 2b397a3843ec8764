// Twelve tables at once: the resident memory of the client (this process) and of the
// browser engine's processes it started, and the processor time they take while the
// player sits at all twelve tables and the robots deal on. Also the memory left once every
// table is closed. Prints figures; asserts nothing.
//
//   bench_multitable [--tables N] [--idle-seconds S] [--private-profiles]
//
// --private-profiles gives every table a browser profile of its own, as the client did
// before the tables of one view folder shared theirs.
//
// A real cardroomd (next to this binary, or in CR_BIN_DIR) runs the demo card room.
#define CR_BIN_DIR ""
#include "E2EProcess.h"
#include "EngineProcesses.h"

#include "account/TUserModule.h"
#include "app/forms/ClientApplication.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "lobby/TLobbyModule.h"
#include "tables/TProcessModule.h"
#include "tables/forms/TProcessForm.h"
#include "tables/forms/TableViewSandbox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using cr::test::WaitFor;

struct Usage {
    double RssMb = 0;
    long long Ticks = 0; // user + system clock ticks
    int Processes = 0;
};

// Reads /proc/<pid>/stat: the parent and the processor ticks.
bool ReadStat(int Pid, int &Parent, long long &Ticks)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return false;
    Parent = fields[1].toInt();
    Ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return true;
}

double RssMb(int Pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// This process and every process below it, except the server's.
Usage Measure(int ServerPid)
{
    std::map<int, int> parents;
    std::map<int, long long> ticks;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        int parent = 0;
        long long t = 0;
        if (number && ReadStat(pid, parent, t)) {
            parents[pid] = parent;
            ticks[pid] = t;
        }
    }
    const int self = int(getpid());
    Usage usage;
    for (const auto &[pid, parent] : parents) {
        bool ours = pid == self;
        for (int up = parent; !ours && up > 1; up = parents.count(up) ? parents[up] : 0) {
            if (up == ServerPid)
                break;
            ours = up == self;
        }
        if (!ours || pid == ServerPid)
            continue;
        usage.RssMb += RssMb(pid);
        usage.Ticks += ticks[pid];
        ++usage.Processes;
    }
    return usage;
}

void Report(const char *What, const Usage &U)
{
    std::printf("%-46s %8.1f MB resident in %d processes\n", What, U.RssMb, U.Processes);
    std::fflush(stdout);
}

void Settle(int Ms)
{
    WaitFor([] { return false; }, Ms);
}

// Hold'em cash tables of the demo room (the lobby's Hold'em list) and a buy-in each takes:
// fixed limit 10 big blinds, pot and no limit 20; real money $0.50, $1 and $2 big blinds,
// play chips 10, 50 and 200.
struct Seat {
    int Table;
    const char *BuyIn;
};
const Seat Tables[] = {{101, "5"},   {102, "10"},   {103, "20"},   {107, "10"},  {108, "20"},  {109, "40"},
                       {113, "10"},  {114, "20"},   {115, "40"},   {104, "100"}, {110, "200"}, {116, "200"},
                       {105, "500"}, {111, "1000"}, {117, "1000"}, {106, "2000"}};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    cr::TableViewSandbox::PrepareEngine();
    QApplication app(argc, argv);
    int tableCount = 12;
    int idleSeconds = 20;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--tables"))
            tableCount = std::clamp(args[i + 1].toInt(), 1, int(std::size(Tables)));
        if (args[i] == QLatin1String("--idle-seconds"))
            idleSeconds = std::max(1, args[i + 1].toInt());
    }
    if (args.contains(QStringLiteral("--private-profiles")))
        cr::TableViewSandbox::SetSharing(false);
    std::printf("view profiles: %s\n",
                args.contains(QStringLiteral("--private-profiles")) ? "one per table" : "shared");
    if (qEnvironmentVariableIsEmpty("CR_BIN_DIR"))
        qputenv("CR_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());

    // The card room lets one client open every table of the run.
    QTemporaryDir configDir;
    const QString config = configDir.filePath(QStringLiteral("cardroomd.ini"));
    {
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue(QStringLiteral("session/process_limit"), int(std::size(Tables)));
    }
    cr::test::ServerProcess server({QStringLiteral("--demo"), QStringLiteral("--config"), config});
    if (!server.Start()) {
        std::fprintf(stderr, "cardroomd did not start\n");
        return 1;
    }
    const int serverPid = int(server.Process().processId());

    QTemporaryDir clientDir;
    const QString settingsFile = clientDir.filePath(QStringLiteral("Settings.ini"));
    {
        QSettings ini(settingsFile, QSettings::IniFormat);
        ini.setValue(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("port"), server.Port("plain"));
        ini.setValue(QStringLiteral("ssl"), 0);
        ini.setValue(QStringLiteral("HideWelcomeMessage"), QStringLiteral("1"));
    }
    // The whole client, as the program builds it.
    cr::ClientApplication::Options options;
    options.DataDir = clientDir.path() + QLatin1Char('/');
    options.SettingsFile = settingsFile;
    options.ShowSplash = false;
    options.UseCredentialStore = false;
    options.QuitApplication = [] {};
    std::unique_ptr<cr::ClientApplication> client = cr::BuildApplication(options);
    client->Start();

    if (!WaitFor(
            [] {
                return SessionModule->State() == ssWorking && LobbyModule->Processes() &&
                       LobbyModule->Processes()->ChildCount() > 0;
            },
            30000)) {
        std::fprintf(stderr, "the client did not reach the lobby\n");
        return 1;
    }
    UserModule->Login(QStringLiteral("demo1"), QStringLiteral("demo1pass"), false);
    if (!WaitFor([] { return UserModule->Logged(); }, 15000)) {
        std::fprintf(stderr, "the demo player could not log in\n");
        return 1;
    }
    Settle(2000);
    Report("client at the lobby, no table", Measure(serverPid));

    QElapsedTimer opening;
    opening.start();
    std::vector<TGameProcess *> open;
    for (int i = 0; i < tableCount; ++i) {
        LobbyModule->GoToTable(Tables[i].Table);
        TGameProcess *table = ProcessModule->FindProcess(Tables[i].Table, 0);
        if (!table || !WaitFor([&] { return table->FState == psRunning && table->FForm; }, 180000)) {
            std::fprintf(stderr, "table %d did not start\n", Tables[i].Table);
            return 1;
        }
        open.push_back(table);
        if (i == 0) {
            Settle(1500);
            Report("one table open", Measure(serverPid));
        }
    }
    std::printf("%d tables opened and running in %.1f s\n", tableCount, opening.elapsed() / 1000.0);
    // The player sits at every table with the buy-in it takes.
    for (int i = 0; i < tableCount; ++i) {
        auto *form = dynamic_cast<TProcessForm *>(open[size_t(i)]->FForm.get());
        for (int seat = 1; seat <= 10; ++seat)
            form->ShockwaveFlash->page()->runJavaScript(
                QStringLiteral(
                    "window.fsCommand('SendMsg', '<gaaction><sit seat=\"%1\" amount=\"%2\"/></gaaction>')")
                    .arg(seat)
                    .arg(QLatin1String(Tables[i].BuyIn)));
        Settle(300);
    }
    Settle(5000);
    const Usage before = Measure(serverPid);
    char title[80];
    std::snprintf(title, sizeof title, "%d tables open, seated, hands running", tableCount);
    Report(title, before);
    std::printf("browser engine processes: %s\n",
                cr::test::Describe(cr::test::EngineProcesses({serverPid})).c_str());
    QElapsedTimer idle;
    idle.start();
    Settle(idleSeconds * 1000);
    const Usage after = Measure(serverPid);
    const double seconds = idle.elapsed() / 1000.0;
    const double cpu = 100.0 * double(after.Ticks - before.Ticks) / double(sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("idle processor time with %d tables running hands: %.1f %% of one core over %.0f s\n",
                tableCount, cpu, seconds);

    for (TGameProcess *table : open)
        ProcessModule->StopProcess(table->FProcessID, 0, false);
    WaitFor([] { return ProcessModule->Processes().empty(); }, 30000);
    Settle(5000);
    Report("every table closed again", Measure(serverPid));
    std::printf("browser engine processes left: %s (client alone: %.1f MB)\n",
                cr::test::Describe(cr::test::EngineProcesses({serverPid})).c_str(), RssMb(int(getpid())));
    client.reset();
    return 0;
}
