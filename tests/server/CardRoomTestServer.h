#pragma once
// An in-process cardroomd on loopback ports chosen by the system, plus a wire client that
// speaks the client's framing in each transport mode. Waiting is on network I/O only.
#include "Bytes.h"
#include "FrameCutter.h"
#include "LmdDigest.h"
#include "PostgresTestServer.h"
#include "StringCipher.h"
#include "app/CardRoomServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>
#include <string>

namespace crtest {

// Runs the event loop until pred() holds or the deadline passes (a safety net for a broken
// server, never a timing assumption).
template <class Pred> bool WaitFor(Pred pred, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

inline cr::ServerConfig TestConfig(const QString &dataDir)
{
    cr::ServerConfig c;
    c.DataDir = dataDir;
    c.PlainPort = 0;
    c.BlowfishPort = 0;
    c.TlsPort = 0;
    c.HttpPort = 0;
    c.Demo = true;               // makes the TLS certificates
    c.PasswordIterations = 1000; // fast hashes keep the suite quick
    c.LiveTablesPerBand = 0;     // tables rest until a test sits down or watches
    c.SystemFilesDir = QStringLiteral(CR_SOURCE_DIR "/server/data/system");
    c.TableViewsDir = QStringLiteral(CR_SOURCE_DIR "/tableviews/holdem");
    if (const auto store = cr::test::PostgresTestServer::SuiteStore())
        c.DatabaseFile = store->Display();
    return c;
}

class TestServer {
public:
    explicit TestServer(const std::function<void(cr::ServerConfig &)> &adjust = {})
    {
        cr::ServerConfig c = TestConfig(FDir.path());
        if (adjust)
            adjust(c);
        FServer = std::make_unique<cr::CardRoomServer>(c);
    }
    bool Start()
    {
        QString error;
        const bool ok = FServer->Start(&error);
        if (!ok)
            ADD_FAILURE() << error.toStdString();
        return ok;
    }
    cr::CardRoomServer &Server() { return *FServer; }
    QString DataDir() const { return FDir.path(); }
    // The log as the flush timer would have written it by now.
    QString LogText() const
    {
        if (FServer)
            FServer->Services().Log.FlushTimerTimer();
        QFile f(QDir(FDir.path()).filePath(QStringLiteral("cardroomd.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir FDir;
    std::unique_ptr<cr::CardRoomServer> FServer;
};

// One client connection in plain, Blowfish or TLS mode.
class WireClient {
public:
    WireClient(cr::CardRoomServer &server, cr::Transport mode) : FMode(mode)
    {
        const auto &p = server.ListeningPorts();
        const int port = mode == cr::Transport::Plain      ? p.Plain
                         : mode == cr::Transport::Blowfish ? p.Blowfish
                                                           : p.Tls;
        FKey = cr::GenerateKey(server.Config().PassPhrase.toStdString());
        if (mode == cr::Transport::Tls) {
            auto ssl = std::make_unique<QSslSocket>();
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setCaCertificates(
                QSslCertificate::fromPath(QDir(server.Config().DataDir).filePath("ca.pem")));
            conf.setProtocol(QSsl::TlsV1_2OrLater);
            ssl->setSslConfiguration(conf);
            ssl->connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
            QSslSocket *raw = ssl.get();
            FSocket = std::move(ssl);
            // The server runs on this thread, so wait by running the loop, never by blocking.
            FConnected = WaitFor([raw] { return raw->isEncrypted(); });
        } else {
            FSocket = std::make_unique<QTcpSocket>();
            FSocket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
            FConnected = WaitFor([&] { return FSocket->state() == QAbstractSocket::ConnectedState; });
        }
        QObject::connect(FSocket.get(), &QTcpSocket::readyRead, [this] { Read(); });
    }
    // A plain connection to a server running in another process.
    explicit WireClient(int plainPort) : FMode(cr::Transport::Plain)
    {
        FSocket = std::make_unique<QTcpSocket>();
        FSocket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(plainPort));
        FConnected = WaitFor([&] { return FSocket->state() == QAbstractSocket::ConnectedState; });
        QObject::connect(FSocket.get(), &QTcpSocket::readyRead, [this] { Read(); });
    }
    bool Connected() const { return FConnected; }
    bool Closed() const { return FSocket->state() == QAbstractSocket::UnconnectedState; }
    QTcpSocket &Socket() { return *FSocket; }

    void SendRaw(const std::string &bytes)
    {
        FSocket->write(bytes.data(), static_cast<qint64>(bytes.size()));
        FSocket->flush();
    }
    void Send(const std::string &xml)
    {
        SendRaw(cr::Frame(FMode == cr::Transport::Blowfish ? cr::SecureTextEncode(xml, FKey) : xml));
    }
    // Sends a command in the request envelope.
    void Request(const std::string &object, const std::string &command)
    {
        Send("<objects><object name=\"" + object + "\">" + command + "</object></objects>");
    }
    // The next reply text, or "" when none came.
    std::string Next(int ms = 10000)
    {
        WaitFor([&] { return !FInbox.empty() || Closed(); }, ms);
        if (FInbox.empty())
            return {};
        std::string t = FInbox.front();
        FInbox.pop_front();
        return t;
    }
    // The next reply as a document; the object element is doc.document_element().
    std::unique_ptr<pugi::xml_document> NextDoc(int ms = 10000)
    {
        auto doc = std::make_unique<pugi::xml_document>();
        const std::string t = Next(ms);
        EXPECT_TRUE(doc->load_string(t.c_str())) << "not XML: " << t;
        return doc;
    }
    // The next reply holding the command (other replies and pushes in between are skipped);
    // an empty document when none came.
    std::unique_ptr<pugi::xml_document> Expect(const char *command, int ms = 10000)
    {
        for (;;) {
            auto doc = std::make_unique<pugi::xml_document>();
            const std::string t = Next(ms);
            if (t.empty())
                return doc;
            doc->load_string(t.c_str());
            if (doc->child("object").child(command))
                return doc;
        }
    }
    std::size_t Pending() const { return FInbox.size(); }
    // Completes the handshake; switches to the magic word in Blowfish mode.
    std::string Handshake(const std::string &build = "201003183")
    {
        Send("<connect csaid=\"1\" csabuild=\"" + build +
             "\" affiliateid=\"\" advertisementid=\"\" macaddress=\"00-11\" internalip=\"127.0.0.1\" "
             "internalhost=\"h\"/>");
        const std::string reply = Next();
        pugi::xml_document doc;
        doc.load_string(reply.c_str());
        const pugi::xml_node c = doc.child("object").child("connect");
        if (c.attribute("result").as_int(-1) == 0 && FMode == cr::Transport::Blowfish)
            FKey = cr::GenerateKey(c.attribute("magicword").value());
        return reply;
    }
    // Handshake + login; returns the user id (0 on failure).
    int Login(const std::string &name, const std::string &password)
    {
        Handshake();
        Request("user", "<uologin loginname=\"" + name + "\" password=\"" + password + "\"/>");
        // Lobby pushes may come first: tables change while the password is checked.
        auto doc = Expect("uologin");
        UploadToken = doc->child("object").child("uologin").attribute("uploadtoken").value();
        return doc->child("object").child("uologin").attribute("userid").as_int();
    }
    std::string UploadToken; // of the last login: the upload service's credential
    void UseKey(const cr::Key16 &key) { FKey = key; }
    cr::Key16 Key() const { return FKey; }

private:
    void Read()
    {
        const QByteArray b = FSocket->readAll();
        FCutter.Append(std::string_view(b.constData(), static_cast<std::size_t>(b.size())));
        std::vector<std::string> bodies;
        FCutter.Cut(bodies);
        for (std::string &body : bodies)
            FInbox.push_back(FMode == cr::Transport::Blowfish ? cr::SecureTextDecode(body, FKey) : body);
    }

    cr::Transport FMode;
    cr::Key16 FKey{};
    std::unique_ptr<QTcpSocket> FSocket;
    cr::FrameCutter FCutter;
    std::deque<std::string> FInbox;
    bool FConnected = false;
};

// Names of the attributes of an element, in order: the reply shapes are compared this way.
inline std::vector<std::string> AttributeNames(const pugi::xml_node &node)
{
    std::vector<std::string> names;
    for (const pugi::xml_attribute a : node.attributes())
        names.emplace_back(a.name());
    return names;
}

} // namespace crtest
