// cardroomd: the card-room server. Prints one "listening ..." line once every listener is up.
#include "app/CardRoomServer.h"
#include "demo/DemoData.h"
#include "net/EpollEventDispatcher.h"
#include "web/AvatarAdmin.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
int SignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &c, 1);
}

// The main thread's dispatcher must be chosen before the application object exists, so
// "--event-loop qt" is looked for here (ServerConfig checks the option with the others).
bool WantsQtEventLoop(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--event-loop") == 0 && std::strcmp(argv[i + 1], "qt") == 0)
            return true;
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    if (!WantsQtEventLoop(argc, argv))
        QCoreApplication::setEventDispatcher(new cr::EpollEventDispatcher);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cardroomd"));

    cr::ServerConfig config;
    QString error;
    QStringList args = QCoreApplication::arguments();
    QStringList avatarAction;
    const bool operatorAction = cr::AvatarAdmin::TakeAction(args, avatarAction);
    if (!config.ApplyArguments(args, &error)) {
        std::fprintf(
            stderr,
            "cardroomd: %s\nusage: cardroomd [--demo] [--config FILE] [--data-dir DIR] [--database URL] "
            "[--listen-plain PORT] [--listen-blowfish PORT] [--listen-tls PORT] "
            "[--listen-http PORT] [--table-views DIR] [--system-files DIR] [--seed N] "
            "[--robot-delay MS] [--live-tables N] [--demo-players N] [--event-loop epoll|qt] "
            "[--node-id ID] [--lease-seconds N]\n"
            "       cardroomd [--config FILE] [--data-dir DIR] [--database URL] avatars list|approve "
            "ID|reject ID\n",
            qPrintable(error));
        return 2;
    }
    if (operatorAction)
        return cr::AvatarAdmin::Run(config, avatarAction, stdout, stderr);

    // SIGINT and SIGTERM end the event loop, so the database is closed cleanly.
    if (::pipe(SignalPipe) == 0) {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
    }
    QSocketNotifier stop(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGPIPE, SIG_IGN);

    cr::CardRoomServer server(config);
    if (!server.Start(&error)) {
        std::fprintf(stderr, "cardroomd: %s\n", qPrintable(error));
        return 1;
    }
    for (const cr::DemoAccount &a : server.DemoAccounts())
        std::printf("demo account %s %s\n", a.LoginName.c_str(), a.Password.c_str());
    if (config.Demo && config.DemoBulkPlayers > 0)
        std::printf("demo accounts %s1..%s%d %s\n", cr::BulkPrefix.c_str(), cr::BulkPrefix.c_str(),
                    config.DemoBulkPlayers, cr::BulkPassword.c_str());
    const auto &p = server.ListeningPorts();
    std::printf("listening plain=%d blowfish=%d tls=%d http=%d\n", p.Plain, p.Blowfish, p.Tls, p.Http);
    std::fflush(stdout);
    return app.exec();
}
