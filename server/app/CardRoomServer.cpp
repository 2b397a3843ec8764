/*
 * Builds and runs the whole server from one configuration. Start opens the log and database, sets
 * connection limits and creates the connection server, HTTP server, file store and relay hub. It
 * then gathers modules, migrates, registers commands, installs web routes, starts modules and
 * opens the client listeners. A failing step ends Start with false, a message and a log line,
 * leaving what was built to the destructor. Incoming messages go to the RequestDispatcher, and
 * closed connections are reported to every module in order.
 */
#include "app/CardRoomServer.h"

#include "LmdDigest.h"
#include "cluster/RelayHub.h"
#include "files/FileStore.h"
#include "net/ConnectionServer.h"
#include "net/DescriptorGuard.h"
#include "net/HttpListener.h"
#include "protocol/RequestDispatcher.h"
#include "session/HandshakeModule.h"
#include "store/Database.h"
#include "tls/DemoCertificates.h"
#include "tls/TlsIdentity.h"
#include "web/UploadService.h"
#include "web/WebPages.h"

#include <QDir>
#include <QFile>
#include <QHttpServer>

namespace cr {

CardRoomServer::CardRoomServer(ServerConfig config) : FConfig(std::move(config)) {}

CardRoomServer::~CardRoomServer()
{
    // Connections first: their close reports reach modules that must still exist.
    if (FConnections)
        FConnections->Shutdown();
    FConnections.reset();
    FHttp.reset();
    // Modules are released before the hub and the descriptor guard, and the database is closed
    // only after all of them.
    FModules.clear();
    FHub.reset();
    FDescriptors.reset();
    if (FDb)
        FDb->Close();
}

void CardRoomServer::AddModule(std::unique_ptr<ServerModule> module)
{
    // Modules added here wait in FExtraModules until Start appends them after the built-in ones.
    FExtraModules.push_back(std::move(module));
}

bool CardRoomServer::Start(QString *error)
{
    // fail hands the message to the caller and to the log and returns false, so each failing step
    // is a single return fail(...).
    const auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        FLog.Write("start failed: " + message.toStdString());
        return false;
    };
    // The uptime shown on the status page counts from here.
    FUptime.start();
    if (!QDir().mkpath(FConfig.DataDir))
        return fail(QStringLiteral("cannot create data folder %1").arg(FConfig.DataDir));
    if (!FLog.Open(FConfig.LogPath().toStdString()))
        return fail(QStringLiteral("cannot write log %1").arg(FConfig.LogPath()));
    FLog.Write("cardroomd starting, data folder " + QDir(FConfig.DataDir).absolutePath().toStdString());

    const std::optional<DatabaseUrl> where = DatabaseUrl::Parse(FConfig.DatabasePath(), nullptr);
    if (!where)
        return fail(QStringLiteral("bad database URL %1").arg(FConfig.DatabasePath()));
    // In demo mode on SQLite, the database file and its -wal and -shm companions are deleted, so
    // Open starts with an empty database.
    if (FConfig.Demo && where->Kind == DatabaseUrl::Engine::Sqlite) // fresh demo data every time
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(FConfig.DatabasePath() + QLatin1String(suffix));
    FDb = std::make_unique<Database>();
    try {
        FDb->Open(*where);
        FLog.Write("database " + where->Display().toStdString());
    } catch (const DatabaseError &e) {
        return fail(QString::fromStdString(e.what()));
    }

    // The guard is given DescriptorReserve, and the text RaiseLimit returns is logged.
    FDescriptors = std::make_unique<DescriptorGuard>(static_cast<std::size_t>(FConfig.DescriptorReserve));
    FLog.Write(FDescriptors->RaiseLimit());
    ClientConnection::Limits limits;
    // Configured seconds become milliseconds here, so 300 s of idle time becomes 300000 ms.
    limits.IdleTimeoutMs = FConfig.IdleTimeoutSeconds * 1000;
    limits.MaxFrameBytes = static_cast<std::size_t>(FConfig.MaxFrameBytes);
    limits.MaxUnpackRatio = static_cast<std::size_t>(FConfig.MaxUnpackRatio);
    limits.MinUnpackAllowance = static_cast<std::size_t>(FConfig.MinUnpackAllowance);
    limits.MaxHeldMessages = static_cast<std::size_t>(FConfig.HeldMessages);
    limits.PreLoginMaxMessage = static_cast<std::size_t>(FConfig.PreLoginMaxMessageBytes);
    // Budget takes a burst and a rate twice: first for commands before login, then for commands
    // after it.
    limits.Budget = {static_cast<double>(FConfig.PreLoginCommandBurst),
                     static_cast<double>(FConfig.PreLoginCommandsPerSecond),
                     static_cast<double>(FConfig.CommandBurst),
                     static_cast<double>(FConfig.CommandsPerSecond)};
    FConnections = std::make_unique<ConnectionServer>(FLog, GenerateKey(FConfig.PassPhrase.toStdString()),
                                                      limits, *FDescriptors, FConfig.ConnectionsPerAddress);
    FHttp = std::make_unique<QHttpServer>();
    FFiles = std::make_unique<FileStore>(*FDb, FLog, FConfig);
    FHub = std::make_unique<RelayHub>(*FConnections);
    // The Modules list starts empty and is filled below in the same order as FModules.
    FServices = std::make_unique<ServerServices>(
        ServerServices{*FDb, *FHub, FConfig, FLog, FFiles.get(), FHttp.get(), {}});

    // The handshake module comes first, then the built-in modules, then the extras. This order is
    // also the order of migrations, registration, start and close reports.
    FModules.push_back(std::make_unique<HandshakeModule>());
    for (auto &m : CreateServerModules())
        FModules.push_back(std::move(m));
    for (auto &m : FExtraModules)
        FModules.push_back(std::move(m));
    // The moved-from entries are null, so the list is emptied.
    FExtraModules.clear();
    std::vector<Migration> migrations;
    for (const auto &m : FModules) {
        FServices->Modules.push_back(m.get());
        for (Migration &step : m->Migrations())
            migrations.push_back(std::move(step));
    }
    try {
        // All migrations run in one call before any module registers, so no command is bound
        // before its tables exist.
        FDb->Migrate(migrations);
        for (const auto &m : FModules)
            m->Register(FRegistry, *FServices);
    } catch (const std::exception &e) {
        return fail(QStringLiteral("setting up modules: %1").arg(QString::fromStdString(e.what())));
    }
    // The dispatcher is created only after every module has filled the registry.
    FDispatcher = std::make_unique<RequestDispatcher>(*FServices, FRegistry);

    // A negative HTTP port leaves HTTP off. The listener gets the per-address connection limit,
    // the header and keep-alive timeouts in milliseconds, and the body size limit.
    if (FConfig.HttpPort >= 0) {
        auto *listener =
            new HttpListener({FConfig.HttpConnectionsPerAddress, FConfig.HttpHeaderTimeoutSeconds * 1000,
                              FConfig.HttpKeepAliveSeconds * 1000, FConfig.HttpMaxBodyBytes},
                             *FDescriptors, FLog, FHttp.get());
        if (!listener->listen(QHostAddress(FConfig.ListenAddress), static_cast<quint16>(FConfig.HttpPort)))
            return fail(QStringLiteral("cannot listen for HTTP on port %1").arg(FConfig.HttpPort));
        FHttp->bind(listener);
        // The port actually bound, not the configured number, is recorded and used for the file
        // store's base URL.
        const quint16 port = listener->serverPort();
        FPorts.Http = port;
        FFiles->SetBaseUrl(FConfig.HttpBase(port).toStdString());
    }
    try {
        // The scan runs after the base URL is set, and a failure stops Start.
        FFiles->Scan();
    } catch (const std::exception &e) {
        return fail(QStringLiteral("file store: %1").arg(QString::fromStdString(e.what())));
    }
    FFiles->InstallRoutes(*FHttp);
    FUploads = std::make_unique<UploadService>(*FServices);
    FUploads->InstallRoutes(*FHttp);
    // The status callback reads the live connection count and the uptime each time a page asks for
    // them.
    WebPages::InstallRoutes(*FHttp, [this] {
        WebPages::Status s;
        s.Connections = static_cast<int>(FConnections->ConnectionCount());
        s.UptimeSeconds = FUptime.elapsed() / 1000;
        return s;
    });

    try {
        // Modules start only after migration, registration and route setup; demo data is built
        // after every module has started.
        for (const auto &m : FModules)
            m->Start(*FServices);
        if (FConfig.Demo)
            FDemoAccounts = CreateDemoData(*FServices);
    } catch (const std::exception &e) {
        return fail(QStringLiteral("starting modules: %1").arg(QString::fromStdString(e.what())));
    }

    if (FConfig.TlsPort >= 0) {
        QString tlsError;
        // In demo mode without a configured certificate, demo certificates are ensured in the data
        // folder; if that fails, Start stops.
        if (FConfig.Demo && FConfig.CertificateFile.isEmpty() &&
            !DemoCertificates::Ensure(FConfig.DataDir, &tlsError))
            return fail(tlsError);
        // A certificate that cannot be loaded only logs that TLS is off, and Start carries on.
        if (const auto tls = TlsIdentity::Load(FConfig.CertificatePath(), FConfig.KeyPath(), &tlsError))
            FConnections->SetTlsConfiguration(*tls);
        else
            FLog.Write("TLS off: " + tlsError.toStdString());
    }
    // Handlers are set before any port listens, so every message arriving has a handler.
    FConnections->SetHandlers([this](Session &s, const std::string &text) { MessageReceived(s, text); },
                              [this](Session &s) { ConnectionClosed(s); });
    FPorts.Plain = ListenOne(FConfig.PlainPort, Transport::Plain);
    FPorts.Blowfish = ListenOne(FConfig.BlowfishPort, Transport::Blowfish);
    FPorts.Tls = ListenOne(FConfig.TlsPort, Transport::Tls);
    // Only the plain and Blowfish listeners that were requested stop Start when they fail; the TLS
    // result is not checked.
    if (FConfig.PlainPort >= 0 && FPorts.Plain < 0)
        return fail(QStringLiteral("cannot listen on the plain port %1").arg(FConfig.PlainPort));
    if (FConfig.BlowfishPort >= 0 && FPorts.Blowfish < 0)
        return fail(QStringLiteral("cannot listen on the Blowfish port %1").arg(FConfig.BlowfishPort));
    // The baseline is taken once every startup file and socket is open.
    FDescriptors->SetBaseline();
    return true;
}

int CardRoomServer::ListenOne(int port, Transport mode)
{
    // A negative port means that transport is off, and -1 is reported for it.
    if (port < 0)
        return -1;
    return FConnections->Listen(mode, QHostAddress(FConfig.ListenAddress), port);
}

void CardRoomServer::MessageReceived(Session &session, const std::string &text)
{
    FDispatcher->Dispatch(session, text);
}

void CardRoomServer::ConnectionClosed(Session &session)
{
    // Each module gets OnLogout when the session is logged in, then OnConnectionClosed. An
    // exception is logged and the loop moves on to the next module.
    for (const auto &m : FModules) {
        try {
            if (session.LoggedIn())
                m->OnLogout(*FServices, session);
            m->OnConnectionClosed(*FServices, session);
        } catch (const std::exception &e) {
            FLog.Write("module " + m->Name() + " failed on a closed connection: " + e.what());
        }
    }
    // The user id is cleared only after every module has seen the session.
    session.UserId = 0;
}

} // namespace cr
