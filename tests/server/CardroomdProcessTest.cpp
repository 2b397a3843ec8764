// The cardroomd program itself: what it prints for scripts, and how it ends.
#include "CardRoomTestServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <csignal>

using namespace crtest;

namespace {

QString Program()
{
    return QDir(QStringLiteral(CR_BIN_DIR)).filePath(QStringLiteral("cardroomd"));
}

TEST(CardroomdProcess, DemoPrintsAccountsThenOneListeningLineAndStopsOnSigterm)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(Program(), {"--demo", "--data-dir", dir.path(), "--listen-plain", "0", "--listen-blowfish", "0",
                        "--listen-tls", "0", "--listen-http", "0"});
    ASSERT_TRUE(p.waitForStarted());
    QStringList lines;
    ASSERT_TRUE(WaitFor(
        [&] {
            while (p.canReadLine())
                lines << QString::fromUtf8(p.readLine()).trimmed();
            return !lines.isEmpty() && lines.last().startsWith("listening");
        },
        60000))
        << p.readAllStandardError().toStdString();
    const QRegularExpression listening(
        QStringLiteral("^listening plain=(\\d+) blowfish=(\\d+) tls=(\\d+) http=(\\d+)$"));
    const auto m = listening.match(lines.last());
    ASSERT_TRUE(m.hasMatch()) << lines.last().toStdString();
    for (int i = 1; i <= 4; ++i)
        EXPECT_GT(m.captured(i).toInt(), 0);
    ASSERT_GE(lines.size(), 2);
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^demo account \\S+ \\S+$")).match(lines[i]).hasMatch())
            << lines[i].toStdString();
    for (const char *file : {"cardroom.db", "ca.pem", "server.pem", "server.key", "cardroomd.log"})
        EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(file))) << file;
    EXPECT_EQ(QFile(QDir(dir.path()).filePath("server.key")).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    // A demo account logs in over the plain port.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m.captured(1).toInt()));
    ASSERT_TRUE(WaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }));
    const QStringList demo = lines.first().split(' ');
    s.write(QByteArray::fromStdString(cr::Frame("<connect csaid=\"1\" csabuild=\"201003183\"/>") +
                                      cr::Frame("<objects><object name=\"user\"><uologin loginname=\"" +
                                                demo[2].toStdString() + "\" password=\"" +
                                                demo[3].toStdString() + "\"/></object></objects>")));
    QByteArray got;
    ASSERT_TRUE(WaitFor([&] {
        got += s.readAll();
        return got.contains("<uologin result=\"0\"");
    }));

    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

TEST(CardroomdProcess, BadCommandLineExitsWithUsage)
{
    QProcess p;
    p.start(Program(), {"--listen-plain", "seventy"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
    const QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(err.contains("--listen-plain needs a port"));
    EXPECT_TRUE(err.contains("usage: cardroomd"));
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
}

} // namespace
