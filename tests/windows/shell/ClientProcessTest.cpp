// Starts the real client as a process and ends it the way a desktop session does,
// with SIGTERM: the whole build-up and the orderly shutdown must run, leaving the
// settings saved and the process ending normally.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(ClientProcess, QuitSignalEndsTheClientInOrderWithSettingsSaved)
{
    const QString program = QStringLiteral(CR_BIN_DIR "/corvalenpoker");
    ASSERT_TRUE(QFileInfo::exists(program)) << "the client is built before this test";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString settings = dir.filePath(QStringLiteral("settings.ini"));

    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(program, {QStringLiteral("--data-dir"), data, QStringLiteral("--settings"), settings});
    ASSERT_TRUE(client.waitForStarted(10000));

    // The file cache appears once the modules are built; the quit handler exists by then.
    const QString cache = data + QStringLiteral("/Files/Download");
    for (int i = 0; i < 1000 && !QFileInfo::exists(cache) && client.state() == QProcess::Running; ++i)
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(cache));
    ASSERT_EQ(client.state(), QProcess::Running) << "the client keeps running until asked to stop";

    ::kill(static_cast<pid_t>(client.processId()), SIGTERM);
    ASSERT_TRUE(client.waitForFinished(20000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);

    QSettings stored(settings, QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("chatmode")).toString(), QStringLiteral("2"));
    EXPECT_EQ(stored.value(QStringLiteral("affiliateid")).toString(), QStringLiteral("1"));
}

} // namespace
