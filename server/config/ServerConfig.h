#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace cr {

// Everything an operator can set, from the INI file (--config) and the command line.
// Defaults give a server for one laptop: loopback only, the usual ports.
struct ServerConfig {
    // [network]
    QString ListenAddress = QStringLiteral("127.0.0.1");
    int PlainPort = 4000; // 0 picks a free port; -1 switches the listener off
    int BlowfishPort = 4001;
    int TlsPort = 4002;
    int HttpPort = 8080;
    QString PublicHost;                   // host name the client is given in URLs; defaults to ListenAddress
    int IdleTimeoutSeconds = 60;          // the client pings every 10 s
    std::int64_t MaxFrameBytes = 1 << 20; // a longer message without its end marker is cut off
    QString PassPhrase = QStringLiteral("Wu8ba"); // the Blowfish-mode connection key's phrase

    // [tls]
    QString CertificateFile; // PEM; empty: <data-dir>/server.pem
    QString KeyFile;         // PEM; empty: <data-dir>/server.key

    // [storage]
    QString DataDir = QStringLiteral(".");
    QString DatabaseFile; // a SQLite path or a database URL (--database); empty: <data-dir>/cardroom.db
    // Empty: the installed share folder beside the binary, else the source tree.
    QString TableViewsDir;  // the table view files
    QString SystemFilesDir; // the system files (skin pictures, logos)

    // [session]
    int MinimumBuild = 0;         // builds below it must update (or are refused without an update file)
    QStringList Affiliates;       // allowed "affiliateid" values; empty allows every one
    QString RefuseReason;         // non-empty: every connect is refused with it
    QString UpdateFile;           // the signed client update offered when a build is too old
    QString UpdateSigningKeyFile; // Ed25519 private key (PEM) that signs the update
    QString WebService = QStringLiteral("DazivIruVozirud");
    int ProcessLimit = 8;
    int TournamentLimit = 4;
    int TournamentTableLimit = 4;
    int RecordHandLimit = 4;

    // [accounts]
    int PasswordIterations = 100000; // PBKDF2-HMAC-SHA256 rounds for new password hashes

    // [limits] what one peer may cost the server (see docs/operating-cardroomd.md, "Limits")
    int MaxCommandsPerMessage = 32; // a message with more commands is refused whole
    int MaxUnpackRatio = 50;        // a Blowfish body may unpack to this many times its size...
    int MinUnpackAllowance =
        64 * 1024;              // ...or to this many bytes, whichever is more (never past max_frame_bytes)
    int CommandsPerSecond = 50; // logged-in connection: steady rate of commands (and pings)
    int CommandBurst = 200;     // ...and how many may come at once
    int PreLoginCommandsPerSecond = 5; // before login
    int PreLoginCommandBurst = 40;
    int PreLoginMaxMessageBytes = 64 * 1024; // a longer message before login drops the connection
    int HeldMessages = 64;                   // messages queued while a password is checked
    int ConnectionsPerAddress = 64;          // game connections (all three transports) from one address
    int HttpConnectionsPerAddress = 32;      // HTTP connections from one address
    int HttpHeaderTimeoutSeconds = 10;       // a request's head must arrive within this
    int HttpKeepAliveSeconds = 15;           // an HTTP connection with no traffic is closed after this
    int DescriptorReserve = 64;              // new connections are refused when fewer descriptors are left
    int PasswordWorkers = 2;                 // threads that hash and check passwords
    int PasswordChecksPerMinute = 30;        // logins and password changes per address: steady rate...
    int PasswordCheckBurst = 30;             // ...and burst
    int RegistrationsPerHour = 30;           // new accounts per address: steady rate...
    int RegistrationBurst = 10;              // ...and burst
    int SupportMessagesPerHour = 10;         // support messages per address: steady rate...
    int SupportMessageBurst = 5;             // ...and burst
    int ValidationAttemptsPerCode = 5;       // wrong e-mail validation codes before the code is void
    int ValidationAttemptsPerHour = 10;      // wrong codes per account and hour, whatever the code
    int ValidationCodeHours = 48;            // a validation code expires after this
    int HttpMaxBodyBytes = 12 << 20;         // a longer HTTP request body is refused (413) before it is read
    int UploadMaxBytes = 8 << 20;            // one uploaded file (picture or packed log), decoded
    int UploadExpirySeconds = 120;           // an upload not finished within this is dropped
    int PendingUploadsPerUser = 4;           // unfinished uploads one player may hold
    int LogQuotaBytesPerUser = 32 << 20;     // stored log files per player; the oldest go first
    int AvatarAutoApproveSeconds = -1;       // >= 0: pictures are approved by themselves (demo: 3)

    // [cluster] several nodes on one PostgreSQL database
    QString NodeId;        // this node's name among them; empty: "<host>-<pid>"
    int LeaseSeconds = 15; // a dead node's tables are taken over this long after its last heartbeat

    // [run]
    bool Demo = false;
    std::optional<std::uint64_t> Seed; // reproducible shuffles and codes
    int RobotDelayMs = 1200;           // how long table robots think; 0: they act at once
    // Tables per game and stake band where robots play among themselves while nobody is there,
    // so the lobby's figures are real and a watcher sees hands; -1: one with --demo, else none.
    int LiveTablesPerBand = -1;
    int LiveTables() const { return LiveTablesPerBand >= 0 ? LiveTablesPerBand : (Demo ? 1 : 0); }
    // With --demo: this many extra accounts "bulk1".."bulkN" (password "bulkpass", play chips),
    // created in one transaction for load tests.
    int DemoBulkPlayers = 0;
    // The main thread's event loop: "epoll" (the server's own dispatcher) or "qt" (Qt's).
    QString EventLoop = QStringLiteral("epoll");

    QString DatabasePath() const; // the SQLite file or database URL the server opens
    QString CertificatePath() const;
    QString KeyPath() const;
    QString LogPath() const;
    QString FileStoreDir() const;         // <data-dir>/files
    QString HttpBase(int httpPort) const; // "http://host:port"

    // Reads the INI file; unknown keys are ignored, bad numbers keep the default. Returns
    // false with a message when the file cannot be read.
    bool LoadIni(const QString &path, QString *error);
    // Applies the command line (after LoadIni); false with a message on a bad option.
    bool ApplyArguments(const QStringList &args, QString *error);
};

} // namespace cr
