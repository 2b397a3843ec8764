#pragma once
#include <QString>
#include <QStringList>
#include <cstdio>

namespace cr {

struct ServerConfig;

// The operator's command line for uploads, run against the server's database (--database, the
// config file's, or cardroom.db in the data folder) and data folder; the server may be running
// on them: "avatars list" prints the pictures waiting for approval, the decided ones
// and the stored log files; "avatars approve ID" and "avatars reject ID" decide one picture.
// A running server makes an approved picture the player's logo within a second; a stopped one
// does it when it starts.
class AvatarAdmin {
public:
    // Splits "avatars <action> [id]" off the arguments; the rest stays in args. False when
    // the arguments hold no such action.
    static bool TakeAction(QStringList &args, QStringList &action);
    // Runs the action; the process exit code (0 done, 1 failed, 2 bad usage).
    static int Run(const ServerConfig &config, const QStringList &action, std::FILE *out, std::FILE *err);
};

} // namespace cr
