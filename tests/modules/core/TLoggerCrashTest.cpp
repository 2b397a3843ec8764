// What of the log is on disk when the client dies: every entry on a fatal signal, and on
// an outright kill everything but the level 2 and 3 entries since the last timer tick.
// Each case runs in a forked child that dies; the parent reads the file it left.
#include "core/TLogger.h"

#include "core/TDataList.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>

namespace {

QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The child died, by the signal or by a sanitizer's report of it.
bool Died(int status)
{
    return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

class TLoggerCrashTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    QString Main() const { return ReadText(FDir.filePath("DAZ.log")); }
    QString Process() const { return ReadText(FDir.filePath("Process.log")); }

    QTemporaryDir FDir;
};

struct FatalCase {
    const char *Name;
    int Signal;
};

class TLoggerFatalSignalTest : public TLoggerCrashTest, public ::testing::WithParamInterface<FatalCase> {};

} // namespace

TEST_P(TLoggerFatalSignalTest, EveryEntryWaitingIsWrittenBeforeTheProcessEnds)
{
    const int signal = GetParam().Signal;
    const QString folder = FDir.path();
    EXPECT_EXIT(
        {
            TLogger logger;
            logger.Open(folder, TDataList());
            logger.Log(QStringLiteral("ParserModule detail just before the crash"), 3, true);
            logger.Log(QStringLiteral("LobbyModule command just before the crash"), 2);
            std::raise(signal);
            std::_Exit(0);
        },
        Died, "");
    EXPECT_TRUE(Main().contains("] ParserModule detail just before the crash\r\n")) << Main().toStdString();
    EXPECT_TRUE(Main().contains("] LobbyModule command just before the crash\r\n")) << Main().toStdString();
    EXPECT_TRUE(Process().contains("] ParserModule detail just before the crash\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Signals, TLoggerFatalSignalTest,
                         ::testing::Values(FatalCase{"Segv", SIGSEGV}, FatalCase{"Abort", SIGABRT},
                                           FatalCase{"Bus", SIGBUS}, FatalCase{"Fpe", SIGFPE},
                                           FatalCase{"Ill", SIGILL}),
                         [](const ::testing::TestParamInfo<FatalCase> &info) { return info.param.Name; });

TEST_F(TLoggerCrashTest, AbortAfterTheFileWasOpenedAppendsToIt)
{
    const QString folder = FDir.path();
    EXPECT_EXIT(
        {
            TLogger logger;
            logger.Open(folder, TDataList());
            logger.Log(QStringLiteral("written by the timer"), 3);
            logger.SaveTimerTimer();
            logger.Log(QStringLiteral("waiting at the abort"), 3);
            std::abort();
        },
        Died, "");
    const QString text = Main();
    EXPECT_LT(text.indexOf("] written by the timer\r\n"), text.indexOf("] waiting at the abort\r\n"))
        << text.toStdString();
    EXPECT_GE(text.indexOf("] written by the timer\r\n"), 0);
}

TEST_F(TLoggerCrashTest, KillLosesOnlyDetailsSinceTheLastTick)
{
    const QString folder = FDir.path();
    EXPECT_EXIT(
        {
            TLogger logger;
            logger.Open(folder, TDataList());
            logger.Log(QStringLiteral("detail before the tick"), 3);
            logger.SaveTimerTimer();
            logger.Log(QStringLiteral("detail after the tick"), 3);
            logger.Log(QStringLiteral("SessionModule.Failure logged last"), 1);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const QString text = Main();
    EXPECT_TRUE(text.contains("] detail before the tick\r\n")) << text.toStdString();
    // A level 1 entry is written at once, and takes the details before it along.
    EXPECT_TRUE(text.contains("] detail after the tick\r\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("] SessionModule.Failure logged last\r\n")) << text.toStdString();
}

TEST_F(TLoggerCrashTest, KillLosesAtMostTheBufferLimit)
{
    const QString folder = FDir.path();
    const QString detail = QStringLiteral("ParserModule detail %1 ").append(QString(100, QLatin1Char('x')));
    constexpr int Lines = 2000; // far more than the buffer holds, well within the size cap
    EXPECT_EXIT(
        {
            TLogger logger;
            logger.Open(folder, TDataList());
            for (int i = 0; i < Lines; ++i)
                logger.Log(detail.arg(i), 3);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const QString text = Main();
    QFile file(FDir.filePath("DAZ.log"));
    const qint64 entry =
        QByteArray("\r\n[12/17/2026 06:00:00.000] ").size() + detail.arg(Lines).toUtf8().size() + 2;
    EXPECT_GE(file.size(), Lines * entry - TLogger::BufferLimit - entry);
    // What reached the disk is whole entries, in order, from the first.
    EXPECT_TRUE(text.contains("] ParserModule detail 0 x"));
    EXPECT_TRUE(text.endsWith("x\r\n"));
}
