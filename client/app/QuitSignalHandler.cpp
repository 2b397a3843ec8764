/*
 * Carries quit signals into the event loop through a socket pair: the handler writes one byte to
 * one end, and a read notifier on the other end wakes SignalArrived on the user-interface thread,
 * which drains the byte and ends the session, or the loop when there is no session module.
 */
#include "app/QuitSignalHandler.h"

#include "core/TLogger.h"
#include "core/TSessionModule.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace cr {

namespace {

int SignalPair[2] = {-1, -1};

extern "C" void OnQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPair[0], &byte, 1);
}

} // namespace

QuitSignalHandler::QuitSignalHandler(QObject *parent) : QObject(parent)
{
    // If the pair cannot be made, no notifier or handler is installed and the signals keep their
    // default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPair) != 0)
        return;
    FNotifier = std::make_unique<QSocketNotifier>(SignalPair[1], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &QuitSignalHandler::SignalArrived);
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

QuitSignalHandler::~QuitSignalHandler()
{
    // Default actions return before the descriptors close, so a late signal cannot write to a
    // closed end.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
    FNotifier.reset();
    for (int &fd : SignalPair) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void QuitSignalHandler::SignalArrived()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(SignalPair[1], &byte, 1);
    Logger.Log(QStringLiteral("SessionModule.TerminateApplication on a quit signal"), 1);
    if (SessionModule)
        SessionModule->TerminateApplication(true);
    else
        QCoreApplication::quit();
}

} // namespace cr
