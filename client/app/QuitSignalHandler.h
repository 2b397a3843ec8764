#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace cr {

// Turns SIGTERM, SIGINT and SIGHUP (a desktop session ending, Ctrl+C in a terminal)
// into an orderly, silent shutdown on the event loop, so the user is logged out and
// the settings are saved as on any other exit. The signal handler only writes one
// byte to a socket pair; everything else runs on the user-interface thread.
class QuitSignalHandler : public QObject {
    Q_OBJECT
public:
    explicit QuitSignalHandler(QObject *parent = nullptr);
    ~QuitSignalHandler() override;

private:
    void SignalArrived();

    std::unique_ptr<QSocketNotifier> FNotifier;
};

} // namespace cr
