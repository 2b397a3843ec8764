/*
 * Runs the operator's "avatars" commands outside the server loop. TakeAction lifts the action
 * words out of the program arguments so the remaining options can be parsed as usual; Run opens
 * the configured database, then lists uploads through AvatarQueue and UploadedLogs or decides one
 * picture. Results go to out and errors to err, each path returning an exit code.
 */
#include "web/AvatarAdmin.h"

#include "config/ServerConfig.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "web/AvatarQueue.h"
#include "web/UploadedLogs.h"

#include <QDateTime>

namespace cr {

bool AvatarAdmin::TakeAction(QStringList &args, QStringList &action)
{
    // A result below 1 means "avatars" is missing or sits at index 0, the program's own place.
    const qsizetype at = args.indexOf(QStringLiteral("avatars"));
    if (at < 1) // args[0] is the program
        return false;
    // "list" takes no id: what follows it are options, kept in their order.
    const QStringList rest = args.mid(at + 1);
    // For "cardroomd --config f avatars approve 7 --data-dir d", action becomes approve and 7, and
    // args keep cardroomd, --config f and --data-dir d; with fewer words after "avatars" the
    // action is simply shorter.
    action = rest.mid(0, rest.value(0) == QLatin1String("list") ? 1 : 2);
    args = args.mid(0, at) + rest.mid(action.size());
    return true;
}

int AvatarAdmin::Run(const ServerConfig &config, const QStringList &action, std::FILE *out, std::FILE *err)
{
    const QString verb = action.value(0);
    if (verb != QLatin1String("list") && verb != QLatin1String("approve") &&
        verb != QLatin1String("reject")) {
        std::fprintf(err, "usage: cardroomd [--config FILE] [--data-dir DIR] [--database URL] avatars "
                          "list|approve ID|reject ID\n");
        return 2;
    }
    Database db;
    try {
        db.Open(config.DatabasePath());
        AvatarQueue queue(db);
        if (verb == QLatin1String("list")) {
            std::fprintf(out, "pictures:\n");
            // List() without a state returns every row, so decided pictures print alongside
            // pending ones.
            for (const AvatarQueue::Entry &e : queue.List())
                std::fprintf(out, "  %lld  user %d (%s)  %lld bytes  %s  %s\n", static_cast<long long>(e.Id),
                             e.UserId, e.LoginName.c_str(), static_cast<long long>(e.Size),
                             qPrintable(e.SubmittedAt.toString(Qt::ISODate)), qPrintable(e.State));
            std::fprintf(out, "log files:\n");
            for (const UploadedLogs::File &f :
                 UploadedLogs(config.DataDir, config.LogQuotaBytesPerUser).List())
                std::fprintf(out, "  user %d  %lld bytes  %s\n", f.UserId, static_cast<long long>(f.Size),
                             qPrintable(f.Path));
            return 0;
        }
        bool ok = false;
        // A missing or non-numeric id fails toLongLong and ends as bad usage, exit 2.
        const qlonglong id = action.value(1).toLongLong(&ok);
        if (!ok) {
            std::fprintf(err, "cardroomd: avatars %s needs a picture id (see avatars list)\n",
                         qPrintable(verb));
            return 2;
        }
        // False means no pending picture has that id, either absent or already decided.
        if (!queue.Decide(id, verb == QLatin1String("approve"), QDateTime::currentDateTimeUtc())) {
            std::fprintf(err, "cardroomd: no picture %lld waits for approval\n", id);
            return 1;
        }
        std::fprintf(out, "picture %lld %s\n", id,
                     verb == QLatin1String("approve") ? "approved" : "rejected");
        return 0;
    } catch (const DatabaseError &e) {
        std::fprintf(err, "cardroomd: %s\n", e.what());
        return 1;
    }
}

} // namespace cr
