/*
 * ServerProcess and ClientProcess each own a temporary data folder and a QProcess. Start launches
 * the binary from BinDir pointed at that folder, and Stop, also run by the destructor, kills it.
 * The server is started with every listener on port 0, and Start parses the ports it prints, so
 * Port is meaningful only after Start returned true. The client gets an INI file written from
 * SetSetting before launch and is observed through the log file in its data folder. All waiting
 * goes through WaitFor.
 */
#pragma once

// Helpers for end-to-end tests: start cardroomd on free loopback ports and the
// client offscreen with its own data folder and settings file, and wait for what
// they write. Waits are on real process output, bounded by a deadline.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <map>
#include <memory>

namespace cr::test {

inline QString BinDir()
{
    // A non-empty environment variable overrides the compile-time directory.
    const QByteArray fromEnv = qgetenv("CR_BIN_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(CR_BIN_DIR) : QString::fromLocal8Bit(fromEnv);
}

// Runs the event loop until the condition holds or the deadline passes.
inline bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is checked before the deadline, so a condition that is already true succeeds
    // even with a zero timeout.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Events are pumped so queued signals and socket reads are delivered while waiting; each
        // round can take about 25 ms, so the timeout may overshoot slightly.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

inline QString ReadAll(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, which lets WaitForLog keep polling before the client has
    // created its log.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 maps every byte to a character, so binary or UTF-8 output never fails to decode.
    return QString::fromLatin1(file.readAll());
}

class ServerProcess {
public:
    explicit ServerProcess(QStringList extraArgs = {}) : FExtraArgs(std::move(extraArgs)) {}
    ~ServerProcess() { Stop(); }

    bool Start(int timeoutMs = 20000)
    {
        if (!FDir.isValid())
            return false;
        // Port 0 lets the system choose a free port for each listener; the actual ports are read
        // back from stdout below.
        QStringList args{"--data-dir",   FDir.path(), "--listen-plain", "0", "--listen-blowfish", "0",
                         "--listen-tls", "0",         "--listen-http",  "0"};
        args += FExtraArgs;
        FProcess.setProgram(BinDir() + "/cardroomd");
        FProcess.setArguments(args);
        // stderr is kept separate and is never read into FOutput.
        FProcess.setProcessChannelMode(QProcess::SeparateChannels);
        FProcess.start();
        if (!FProcess.waitForStarted(5000))
            return false;
        // MultilineOption lets ^ match at any line start in the accumulated output: "listening
        // plain=40123 blowfish=40124 tls=40125 http=40126" fills all four ports.
        QRegularExpression listening(R"(^listening plain=(\d+) blowfish=(\d+) tls=(\d+) http=(\d+))",
                                     QRegularExpression::MultilineOption);
        return WaitFor(
            [&] {
                // Output is accumulated because the listening line may arrive split across reads.
                FOutput += QString::fromLocal8Bit(FProcess.readAllStandardOutput());
                const auto match = listening.match(FOutput);
                if (!match.hasMatch())
                    return false;
                FPorts["plain"] = match.captured(1).toInt();
                FPorts["blowfish"] = match.captured(2).toInt();
                FPorts["tls"] = match.captured(3).toInt();
                FPorts["http"] = match.captured(4).toInt();
                return true;
            },
            timeoutMs);
    }

    void Stop()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            // kill gives the process no chance to shut down cleanly; the wait is bounded at 5
            // seconds.
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    int Port(const std::string &mode) const
    {
        auto it = FPorts.find(mode);
        // Returns 0 for an unknown mode or before the ports were parsed.
        return it == FPorts.end() ? 0 : it->second;
    }
    QString DataDir() const { return FDir.path(); }
    QString Output()
    {
        // Not const because it drains whatever stdout arrived since the last read.
        FOutput += QString::fromLocal8Bit(FProcess.readAllStandardOutput());
        return FOutput;
    }
    QProcess &Process() { return FProcess; }

private:
    QStringList FExtraArgs;
    QTemporaryDir FDir;
    QProcess FProcess;
    QString FOutput;
    std::map<std::string, int> FPorts;
};

class ClientProcess {
public:
    ClientProcess() = default;
    ~ClientProcess() { Stop(); }

    // Settings written to the client's INI file before it starts (names in lower case).
    void SetSetting(const QString &name, const QString &value) { FSettings[name] = value; }

    bool Start()
    {
        if (!FDir.isValid())
            return false;
        {
            // The scope destroys the QSettings object after sync, so the file is complete before
            // the client starts.
            QSettings ini(SettingsFile(), QSettings::IniFormat);
            for (const auto &[name, value] : FSettings)
                ini.setValue(name, value);
            ini.sync();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the client run without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        FProcess.setProcessEnvironment(env);
        FProcess.setProgram(BinDir() + "/corvalenpoker");
        FProcess.setArguments({"--data-dir", FDir.path(), "--settings", SettingsFile()});
        FProcess.start();
        // This only confirms the process started; readiness has to be awaited through WaitForLog.
        return FProcess.waitForStarted(5000);
    }

    void Stop()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    bool WaitForLog(const QString &text, int timeoutMs = 20000)
    {
        // The whole log file is reread on every poll.
        return WaitFor([&] { return Log().contains(text); }, timeoutMs);
    }

    bool WaitForExit(int timeoutMs = 20000)
    {
        return WaitFor([&] { return FProcess.state() == QProcess::NotRunning; }, timeoutMs);
    }

    QString Log() const { return ReadAll(FDir.path() + "/DAZ.log"); }
    QString DataDir() const { return FDir.path(); }
    QString SettingsFile() const { return FDir.path() + "/Settings.ini"; }
    QProcess &Process() { return FProcess; }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    std::map<QString, QString> FSettings;
};

} // namespace cr::test
