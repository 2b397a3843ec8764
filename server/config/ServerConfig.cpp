/*
 * Fills the server settings from an INI file and the command line, and derives file paths and the
 * HTTP base URL from them. ApplyArguments loads every --config file first and then applies the
 * other options, so command-line values win. A setting keeps its prior value when its key is
 * absent. Several file values are clamped or raised to a minimum, while out-of-range command-line
 * values are rejected. Both loaders report a failure through the optional error string and return
 * false.
 */
#include "config/ServerConfig.h"

#include "store/DatabaseUrl.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

namespace cr {

namespace {
QString Under(const QString &dir, const QString &name)
{
    return QDir(dir).filePath(name);
}

// An absent key or text that is not an integer leaves target as it was; for example, "ten" keeps
// the default.
void ReadInt(QSettings &ini, const char *key, int &target)
{
    bool ok = false;
    const int v = ini.value(QLatin1String(key)).toString().toInt(&ok);
    if (ok)
        target = v;
}

// A node id shows in logs and in the database: a plain name.
bool ValidNodeId(const QString &id)
{
    // An empty id passes here; only the command-line option refuses it. isLetterOrNumber combined
    // with the below-128 test admits just ASCII letters and digits.
    if (id.size() > 64)
        return false;
    for (const QChar c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('_') &&
            c != QLatin1Char('-'))
            return false;
    return true;
}

void ReadText(QSettings &ini, const char *key, QString &target)
{
    // A key that is present but empty still overwrites target with an empty string, unlike
    // ReadInt.
    if (ini.contains(QLatin1String(key)))
        target = ini.value(QLatin1String(key)).toString();
}
} // namespace

QString ServerConfig::DatabasePath() const
{
    // An explicit file wins; otherwise the default name under DataDir is used. CertificatePath and
    // KeyPath follow the same rule.
    return DatabaseFile.isEmpty() ? Under(DataDir, QStringLiteral("cardroom.db")) : DatabaseFile;
}

QString ServerConfig::CertificatePath() const
{
    return CertificateFile.isEmpty() ? Under(DataDir, QStringLiteral("server.pem")) : CertificateFile;
}

QString ServerConfig::KeyPath() const
{
    return KeyFile.isEmpty() ? Under(DataDir, QStringLiteral("server.key")) : KeyFile;
}

QString ServerConfig::LogPath() const
{
    return Under(DataDir, QStringLiteral("cardroomd.log"));
}

QString ServerConfig::FileStoreDir() const
{
    return Under(DataDir, QStringLiteral("files"));
}

QString ServerConfig::HttpBase(int httpPort) const
{
    const QString host = PublicHost.isEmpty() ? ListenAddress : PublicHost;
    return QStringLiteral("http://%1:%2").arg(host).arg(httpPort);
}

bool ServerConfig::LoadIni(const QString &path, QString *error)
{
    // Checked up front so a missing or unreadable file is an error rather than a load that changes
    // nothing.
    if (!QFileInfo(path).isReadable()) {
        if (error)
            *error = QStringLiteral("cannot read config file %1").arg(path);
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    ReadText(ini, "network/listen_address", ListenAddress);
    ReadInt(ini, "network/plain_port", PlainPort);
    ReadInt(ini, "network/blowfish_port", BlowfishPort);
    ReadInt(ini, "network/tls_port", TlsPort);
    ReadInt(ini, "network/http_port", HttpPort);
    ReadText(ini, "network/public_host", PublicHost);
    ReadInt(ini, "network/idle_timeout_seconds", IdleTimeoutSeconds);
    // Goes through an int so ReadInt can be reused; the current value stays when the key is
    // absent.
    int maxFrame = static_cast<int>(MaxFrameBytes);
    ReadInt(ini, "network/max_frame_bytes", maxFrame);
    MaxFrameBytes = maxFrame;
    ReadText(ini, "network/pass_phrase", PassPhrase);
    ReadText(ini, "tls/certificate", CertificateFile);
    ReadText(ini, "tls/key", KeyFile);
    ReadText(ini, "storage/data_dir", DataDir);
    ReadText(ini, "storage/database", DatabaseFile);
    ReadText(ini, "storage/tableviews", TableViewsDir);
    ReadText(ini, "storage/system_files", SystemFilesDir);
    ReadInt(ini, "session/minimum_build", MinimumBuild);
    if (ini.contains(QStringLiteral("session/affiliates")))
        Affiliates = ini.value(QStringLiteral("session/affiliates")).toStringList();
    ReadText(ini, "session/refuse_reason", RefuseReason);
    ReadText(ini, "session/update_file", UpdateFile);
    ReadText(ini, "session/update_signing_key", UpdateSigningKeyFile);
    ReadText(ini, "session/webservice", WebService);
    ReadInt(ini, "session/process_limit", ProcessLimit);
    ReadInt(ini, "session/tournament_limit", TournamentLimit);
    ReadInt(ini, "session/tournament_table_limit", TournamentTableLimit);
    ReadInt(ini, "session/record_hand_limit", RecordHandLimit);
    ReadInt(ini, "accounts/password_iterations", PasswordIterations);
    ReadInt(ini, "run/live_tables", LiveTablesPerBand);
    ReadText(ini, "cluster/node_id", NodeId);
    ReadInt(ini, "cluster/lease_seconds", LeaseSeconds);
    // Clamped rather than refused: a file value of 1 becomes 3, and 7200 becomes 3600.
    LeaseSeconds = std::clamp(LeaseSeconds, 3, 3600);
    // Checked after reading, so a bad node_id fails the load even though the settings read before
    // it are already applied.
    if (!ValidNodeId(NodeId)) {
        if (error)
            *error = QStringLiteral("[cluster] node_id: letters, digits, '.', '_' and '-' only, at most 64");
        return false;
    }
    // A lower iteration count is raised to 1000 rather than refused.
    if (PasswordIterations < 1000)
        PasswordIterations = 1000;
    struct LimitKey {
        const char *Key;
        int *Target;
        int Min;
    };
    // Each limit is read and then raised to its minimum; for example, commands_per_second = 0
    // becomes 1, and min_unpack_allowance = 100 becomes 1024.
    const LimitKey limits[] = {
        {"limits/max_commands_per_message", &MaxCommandsPerMessage, 1},
        {"limits/max_unpack_ratio", &MaxUnpackRatio, 1},
        {"limits/min_unpack_allowance", &MinUnpackAllowance, 1024},
        {"limits/commands_per_second", &CommandsPerSecond, 1},
        {"limits/command_burst", &CommandBurst, 1},
        {"limits/prelogin_commands_per_second", &PreLoginCommandsPerSecond, 1},
        {"limits/prelogin_command_burst", &PreLoginCommandBurst, 1},
        {"limits/prelogin_max_message_bytes", &PreLoginMaxMessageBytes, 4096},
        {"limits/held_messages", &HeldMessages, 1},
        {"limits/connections_per_address", &ConnectionsPerAddress, 1},
        {"limits/http_connections_per_address", &HttpConnectionsPerAddress, 1},
        {"limits/http_header_timeout_seconds", &HttpHeaderTimeoutSeconds, 1},
        {"limits/http_keepalive_seconds", &HttpKeepAliveSeconds, 1},
        {"limits/descriptor_reserve", &DescriptorReserve, 8},
        {"limits/password_workers", &PasswordWorkers, 1},
        {"limits/password_checks_per_minute", &PasswordChecksPerMinute, 1},
        {"limits/password_check_burst", &PasswordCheckBurst, 1},
        {"limits/registrations_per_hour", &RegistrationsPerHour, 1},
        {"limits/registration_burst", &RegistrationBurst, 1},
        {"limits/support_messages_per_hour", &SupportMessagesPerHour, 1},
        {"limits/support_message_burst", &SupportMessageBurst, 1},
        {"limits/validation_attempts_per_code", &ValidationAttemptsPerCode, 1},
        {"limits/validation_attempts_per_hour", &ValidationAttemptsPerHour, 1},
        {"limits/validation_code_hours", &ValidationCodeHours, 1},
        {"limits/http_max_body_bytes", &HttpMaxBodyBytes, 64 * 1024},
        {"limits/upload_max_bytes", &UploadMaxBytes, 1024},
        {"limits/upload_expiry_seconds", &UploadExpirySeconds, 1},
        {"limits/pending_uploads_per_user", &PendingUploadsPerUser, 1},
        {"limits/log_quota_bytes_per_user", &LogQuotaBytesPerUser, 1024},
    };
    for (const LimitKey &l : limits) {
        ReadInt(ini, l.Key, *l.Target);
        *l.Target = std::max(*l.Target, l.Min); // a limit of zero would lock everyone out
    }
    // Read with no floor, so a negative file value survives until --demo replaces it.
    ReadInt(ini, "uploads/avatar_auto_approve_seconds", AvatarAutoApproveSeconds);
    return true;
}

bool ServerConfig::ApplyArguments(const QStringList &args, QString *error)
{
    const auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // The file first, so every option on the command line wins over it.
    for (int i = 1; i < args.size(); ++i) {
        // Each --config is loaded in order, so a later file overrides an earlier one for keys both
        // set.
        if (args[i] != QLatin1String("--config"))
            continue;
        if (i + 1 >= args.size())
            return fail(QStringLiteral("--config needs a file"));
        if (!LoadIni(args[i + 1], error))
            return false;
    }
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // Consumes the next argument by advancing i, so the main loop skips it; returns false when
        // the option is the last argument.
        const auto value = [&](QString &out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        // Accepts -1 through 65535; a missing or non-numeric value fails.
        const auto port = [&](int &out) {
            QString v;
            bool ok = false;
            if (!value(v))
                return false;
            const int p = v.toInt(&ok);
            if (!ok || p < -1 || p > 65535) // -1 switches the listener off
                return false;
            out = p;
            return true;
        };
        if (a == QLatin1String("--demo")) {
            Demo = true;
            // Files load before this loop, so a non-negative value from a file is kept.
            if (AvatarAutoApproveSeconds < 0) // the demo shows the whole picture flow
                AvatarAutoApproveSeconds = 3;
        } else if (a == QLatin1String("--config")) {
            ++i; // loaded above
        } else if (a == QLatin1String("--database")) {
            if (!value(DatabaseFile))
                return fail(QStringLiteral("--database needs sqlite:PATH or postgresql://user@host:port/db"));
            // The text is stored as given; Parse only checks it, and its message reaches the
            // caller through error.
            if (!DatabaseUrl::Parse(DatabaseFile, error))
                return false;
        } else if (a == QLatin1String("--data-dir")) {
            if (!value(DataDir))
                return fail(QStringLiteral("--data-dir needs a folder"));
        } else if (a == QLatin1String("--table-views")) {
            if (!value(TableViewsDir))
                return fail(QStringLiteral("--table-views needs a folder"));
        } else if (a == QLatin1String("--system-files")) {
            if (!value(SystemFilesDir))
                return fail(QStringLiteral("--system-files needs a folder"));
        } else if (a == QLatin1String("--listen-plain")) {
            if (!port(PlainPort))
                return fail(QStringLiteral("--listen-plain needs a port 0-65535 (-1: off)"));
        } else if (a == QLatin1String("--listen-blowfish")) {
            if (!port(BlowfishPort))
                return fail(QStringLiteral("--listen-blowfish needs a port 0-65535 (-1: off)"));
        } else if (a == QLatin1String("--listen-tls")) {
            if (!port(TlsPort))
                return fail(QStringLiteral("--listen-tls needs a port 0-65535 (-1: off)"));
        } else if (a == QLatin1String("--listen-http")) {
            if (!port(HttpPort))
                return fail(QStringLiteral("--listen-http needs a port 0-65535 (-1: off)"));
        } else if (a == QLatin1String("--seed")) {
            QString v;
            bool ok = false;
            if (!value(v))
                return fail(QStringLiteral("--seed needs a number"));
            const qulonglong s = v.toULongLong(&ok);
            if (!ok)
                return fail(QStringLiteral("--seed needs a number"));
            Seed = s;
        } else if (a == QLatin1String("--robot-delay")) {
            QString v;
            bool ok = false;
            // A missing value leaves ok false, so it fails like a bad number; the options below
            // use the same pattern.
            const int ms = value(v) ? v.toInt(&ok) : -1;
            if (!ok || ms < 0 || ms > 60000)
                return fail(QStringLiteral("--robot-delay needs milliseconds 0-60000"));
            RobotDelayMs = ms;
        } else if (a == QLatin1String("--live-tables")) {
            QString v;
            bool ok = false;
            const int n = value(v) ? v.toInt(&ok) : -1;
            if (!ok || n < 0 || n > 100)
                return fail(QStringLiteral("--live-tables needs a number 0-100"));
            LiveTablesPerBand = n;
        } else if (a == QLatin1String("--node-id")) {
            // Unlike the file check, an empty name is refused here.
            if (!value(NodeId) || NodeId.isEmpty() || !ValidNodeId(NodeId))
                return fail(QStringLiteral(
                    "--node-id needs a name of letters, digits, '.', '_' and '-' (at most 64)"));
        } else if (a == QLatin1String("--lease-seconds")) {
            QString v;
            bool ok = false;
            const int n = value(v) ? v.toInt(&ok) : -1;
            // Same 3 to 3600 range that LoadIni clamps to, but here out-of-range input is an
            // error.
            if (!ok || n < 3 || n > 3600)
                return fail(QStringLiteral("--lease-seconds needs a number 3-3600"));
            LeaseSeconds = n;
        } else if (a == QLatin1String("--demo-players")) {
            QString v;
            bool ok = false;
            const int n = value(v) ? v.toInt(&ok) : -1;
            if (!ok || n < 0 || n > 1000000)
                return fail(QStringLiteral("--demo-players needs a number 0-1000000"));
            DemoBulkPlayers = n;
        } else if (a == QLatin1String("--event-loop")) {
            QString v;
            if (!value(v) || (v != QLatin1String("epoll") && v != QLatin1String("qt")))
                return fail(QStringLiteral("--event-loop needs epoll or qt"));
            // Only the exact lowercase words epoll and qt are accepted.
            EventLoop = v;
        } else {
            // Any unrecognised argument, including a stray value, ends parsing with an error;
            // settings applied before it stay.
            return fail(QStringLiteral("unknown option %1").arg(a));
        }
    }
    return true;
}

} // namespace cr
