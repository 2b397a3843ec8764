// The cardroomd program itself: what it prints for scripts, and how it ends.
#include "CardRoomTestServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <csignal>

using namespace crtest;

namespace {

// Path of the cardroomd binary built next to these tests, in the folder named by CR_BIN_DIR.
QString Program()
{
    return QDir(QStringLiteral(CR_BIN_DIR)).filePath(QStringLiteral("cardroomd"));
}

// Every port is given as 0 so the system picks free ones. The real ports are then read back from
// the single "listening" line that ends the startup output.
TEST(CardroomdProcess, DemoPrintsAccountsThenOneListeningLineAndStopsOnSigterm)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(Program(), {"--demo", "--data-dir", dir.path(), "--listen-plain", "0", "--listen-blowfish", "0",
                        "--listen-tls", "0", "--listen-http", "0"});
    ASSERT_TRUE(p.waitForStarted());
    QStringList lines;
    // Lines are drained inside the predicate because stdout only arrives while the event loop
    // runs. The 60 s limit covers a demo start, which also makes certificates. If the wait fails,
    // stderr is printed to show why.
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
    // A captured port above 0 shows that each requested 0 was replaced by a port the server
    // actually bound.
    for (int i = 1; i <= 4; ++i)
        EXPECT_GT(m.captured(i).toInt(), 0);
    // At least one demo account line must come before the listening line, and every line except
    // the last must have the shape "demo account NAME PASSWORD".
    ASSERT_GE(lines.size(), 2);
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^demo account \\S+ \\S+$")).match(lines[i]).hasMatch())
            << lines[i].toStdString();
    for (const char *file : {"cardroom.db", "ca.pem", "server.pem", "server.key", "cardroomd.log"})
        EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(file))) << file;
    // The private key must carry neither group nor other read permission, so the masked bits must
    // equal the empty set.
    EXPECT_EQ(QFile(QDir(dir.path()).filePath("server.key")).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    // A demo account logs in over the plain port.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m.captured(1).toInt()));
    ASSERT_TRUE(WaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }));
    // From "demo account alice secret", split on spaces, index 2 is the login name and index 3 the
    // password. The \S+ check above guarantees neither holds a space.
    const QStringList demo = lines.first().split(' ');
    // Both frames are written in one call over the plain port. No key switch happens there, so the
    // login can follow the connect without waiting for its reply.
    s.write(QByteArray::fromStdString(cr::Frame("<connect csaid=\"1\" csabuild=\"201003183\"/>") +
                                      cr::Frame("<objects><object name=\"user\"><uologin loginname=\"" +
                                                demo[2].toStdString() + "\" password=\"" +
                                                demo[3].toStdString() + "\"/></object></objects>")));
    QByteArray got;
    // Replies may arrive in pieces and be preceded by the connect reply or lobby pushes, so the
    // bytes are accumulated and searched.
    ASSERT_TRUE(WaitFor([&] {
        got += s.readAll();
        return got.contains("<uologin result=\"0\"");
    }));

    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    // After SIGTERM the process must end within 30 s with a normal exit and code 0, not by being
    // killed by the signal.
    ASSERT_TRUE(WaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

TEST(CardroomdProcess, BadCommandLineExitsWithUsage)
{
    QProcess p;
    // "seventy" is not a port number. The program must exit with code 2, print the error and the
    // usage text on stderr, and write nothing on stdout.
    p.start(Program(), {"--listen-plain", "seventy"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
    const QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(err.contains("--listen-plain needs a port"));
    EXPECT_TRUE(err.contains("usage: cardroomd"));
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
}

} // namespace

// Installed with `cmake --install` into a prefix and started from "/", cardroomd serves the
// table views and system files from its share folder.
TEST(CardroomdProcess, InstalledServerStartedFromRootServesItsFiles)
{
    QTemporaryDir prefix;
    QProcess install;
    // Only the cardroomd component is installed from the build tree into a fresh temporary prefix.
    install.start(QStringLiteral("cmake"), {"--install", QStringLiteral(CR_BIN_DIR "/.."), "--prefix",
                                            prefix.filePath("usr"), "--component", "cardroomd"});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    QTemporaryDir data;
    QProcess p;
    // Starting from "/" means no relative path can reach the source tree, so the files must come
    // from the prefix's share folder.
    p.setWorkingDirectory(QStringLiteral("/"));
    p.start(prefix.filePath("usr/bin/cardroomd"),
            {"--demo", "--data-dir", data.path(), "--listen-plain", "0", "--listen-blowfish", "-1",
             "--listen-tls", "-1", "--listen-http", "0"});
    ASSERT_TRUE(p.waitForStarted());
    QString listening;
    ASSERT_TRUE(WaitFor(
        [&] {
            while (p.canReadLine()) {
                const QString line = QString::fromUtf8(p.readLine()).trimmed();
                if (line.startsWith("listening"))
                    listening = line;
            }
            return !listening.isEmpty();
        },
        60000))
        << p.readAllStandardError().toStdString();
    const auto http = QRegularExpression(QStringLiteral("http=(\\d+)")).match(listening);
    ASSERT_TRUE(http.hasMatch()) << listening.toStdString();

    // The log must name the table views folder under the installed prefix, not under the source
    // tree.
    QFile log(QDir(data.path()).filePath("cardroomd.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll();
    EXPECT_TRUE(logText.contains(
        ("file store: table views from " + prefix.filePath("usr/share/cardroomd/tableviews/holdem"))
            .toUtf8()))
        << logText.toStdString();

    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(http.captured(1).toInt()));
    ASSERT_TRUE(WaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }));
    // "Connection: close" lets the read loop end either on the closing html tag or when the server
    // closes the socket.
    s.write("GET /files/system/index.html HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    ASSERT_TRUE(WaitFor([&] {
        reply += s.readAll();
        return reply.contains("</html>") || s.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.left(200).toStdString();
    EXPECT_TRUE(reply.contains("<html")) << reply.left(400).toStdString();

    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
}

TEST(CardroomdProcess, MissingTableViewFolderRefusesToStart)
{
    QTemporaryDir data;
    QProcess p;
    p.start(Program(),
            {"--data-dir", data.path(), "--listen-plain", "0", "--listen-blowfish", "-1", "--listen-tls",
             "-1", "--listen-http", "0", "--table-views", data.filePath("no-such-folder")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // A startup failure exits with 1, apart from the 2 used for a bad command line, and reports
    // the missing folder on stderr only.
    EXPECT_EQ(p.exitCode(), 1);
    const QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(err.contains("does not exist")) << err.toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
}
