#pragma once
#include <QAbstractEventDispatcher>
#include <atomic>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cr {

// An event dispatcher for the server's main thread on Linux epoll. Qt's own dispatchers
// hand every socket to poll() at each wake-up, so with tens of thousands of connections the
// loop spends its time rebuilding and scanning descriptor lists; here a wake-up costs what
// the sockets that are ready cost. Socket notifiers map onto one epoll registration per
// descriptor (level-triggered, as poll is), timers live in a set ordered by due time, and
// posted events wake the loop through an eventfd. Install it before the application object:
// QCoreApplication::setEventDispatcher(new EpollEventDispatcher).
class EpollEventDispatcher final : public QAbstractEventDispatcher {
    Q_OBJECT
public:
    explicit EpollEventDispatcher(QObject *parent = nullptr);
    ~EpollEventDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;

    // Descriptors watched and timers running (for tests and the status page).
    std::size_t WatchedDescriptors() const { return FWatches.size(); }
    std::size_t TimerCount() const { return FTimers.size(); }

private:
    struct Watch {
        QSocketNotifier *Read = nullptr;
        QSocketNotifier *Write = nullptr;
        QSocketNotifier *Error = nullptr;
        std::uint32_t Events = 0; // what epoll watches for now; 0 when not registered
        bool Polled = false;      // a descriptor epoll refuses (a regular file): always ready
    };
    struct Timer {
        QObject *Object = nullptr;
        qint64 IntervalMs = 0;
        Qt::TimerType Type = Qt::CoarseTimer;
        std::int64_t DueMs = 0;
        bool Firing = false;
    };

    static std::int64_t NowMs();
    void Update(int fd, Watch &watch);
    // Milliseconds until the next timer is due; -1 when there is none.
    int TimeToNextTimer(std::int64_t now) const;
    bool ActivateTimers();
    bool ActivateSockets(int timeoutMs);
    void Activate(QSocketNotifier *notifier);
    void DrainWake();

    int FEpoll = -1;
    int FWake = -1;
    std::atomic<bool> FInterrupted{false};
    std::atomic<bool> FWakePending{false};
    std::unordered_map<int, Watch> FWatches;
    std::unordered_map<int, Timer> FTimers;
    std::set<std::pair<std::int64_t, int>> FDue; // (due time, timer id)
    std::vector<int> FAlwaysReady;
};

} // namespace cr
