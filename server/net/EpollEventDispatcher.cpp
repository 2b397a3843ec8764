/*
 * Implements Qt's event-dispatcher interface on Linux epoll. Socket notifiers are merged per
 * descriptor into one epoll registration, and timers are kept both by id and in a set ordered by
 * due time. An eventfd inside the same epoll set wakes a blocked wait. Each processEvents turn
 * sends posted events, then waits on epoll until the earliest timer is due (or only checks, when
 * not asked to wait), activates the ready notifiers, and then fires the due timers. Descriptors
 * that epoll refuses are kept in a list and activated as readable on every turn.
 */
#include "net/EpollEventDispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace cr {

namespace {
// Caps how many ready descriptors one epoll_wait returns; the rest stay ready (level-triggered)
// and come back on the next turn.
constexpr int MaxEventsPerTurn = 512;
// What wakes a notifier of each kind; errors and hang-ups wake readers and writers, as poll does.
constexpr std::uint32_t ReadReady = EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP;
constexpr std::uint32_t WriteReady = EPOLLOUT | EPOLLHUP | EPOLLERR;
// Only urgent (out-of-band) data wakes an exception notifier.
constexpr std::uint32_t ErrorReady = EPOLLPRI;
} // namespace

EpollEventDispatcher::EpollEventDispatcher(QObject *parent) : QAbstractEventDispatcher(parent)
{
    // Both descriptors are close-on-exec. The eventfd is non-blocking, so DrainWake's read never
    // stalls when the counter is already zero.
    FEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    FWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FEpoll < 0 || FWake < 0)
        qFatal("epoll or eventfd unavailable: %s", std::strerror(errno));
    epoll_event ev{};
    // The eventfd is watched for readability only; ActivateSockets recognises it by its descriptor
    // and drains it instead of looking up a notifier.
    ev.events = EPOLLIN;
    ev.data.fd = FWake;
    ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, FWake, &ev);
}

EpollEventDispatcher::~EpollEventDispatcher()
{
    ::close(FWake);
    ::close(FEpoll);
}

std::int64_t EpollEventDispatcher::NowMs()
{
    // A steady clock, so timers ignore wall-clock changes; its epoch is arbitrary and only
    // differences between readings matter.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = static_cast<int>(notifier->socket());
    // operator[] creates an empty Watch for a new descriptor; a second notifier of the same type
    // on one descriptor replaces the first.
    Watch &w = FWatches[fd];
    switch (notifier->type()) {
    case QSocketNotifier::Read:
        w.Read = notifier;
        break;
    case QSocketNotifier::Write:
        w.Write = notifier;
        break;
    case QSocketNotifier::Exception:
        w.Error = notifier;
        break;
    }
    Update(fd, w);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = static_cast<int>(notifier->socket());
    const auto it = FWatches.find(fd);
    if (it == FWatches.end())
        return;
    Watch &w = it->second;
    for (QSocketNotifier **slot : {&w.Read, &w.Write, &w.Error})
        if (*slot == notifier)
            *slot = nullptr;
    Update(fd, w);
    // The entry is dropped only when no notifier of any kind is left, and only after Update has
    // taken the descriptor out of epoll.
    if (!w.Read && !w.Write && !w.Error)
        FWatches.erase(it);
}

void EpollEventDispatcher::Update(int fd, Watch &w)
{
    // Builds the interest mask from the notifiers present. For example, Read and Write give
    // EPOLLIN|EPOLLRDHUP|EPOLLOUT. Epoll reports hang-up and error without being asked.
    const std::uint32_t want = (w.Read ? std::uint32_t(EPOLLIN | EPOLLRDHUP) : 0u) |
                               (w.Write ? std::uint32_t(EPOLLOUT) : 0u) |
                               (w.Error ? std::uint32_t(EPOLLPRI) : 0u);
    // A polled descriptor never enters epoll; it leaves the always-ready list only once all its
    // notifiers are gone.
    if (w.Polled) {
        if (want == 0) {
            std::erase(FAlwaysReady, fd);
            w.Polled = false;
        }
        return;
    }
    // An unchanged interest mask needs no system call.
    if (want == w.Events)
        return;
    epoll_event ev{};
    ev.events = want;
    ev.data.fd = fd;
    int rc = 0;
    if (want == 0)
        rc = ::epoll_ctl(FEpoll, EPOLL_CTL_DEL, fd, nullptr);
    else if (w.Events == 0) {
        rc = ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, fd, &ev);
        if (rc != 0 && errno == EEXIST) // a descriptor closed and reused before its notifier went
            rc = ::epoll_ctl(FEpoll, EPOLL_CTL_MOD, fd, &ev);
        if (rc != 0 && errno == EPERM) {
            // epoll refuses regular files; poll calls them ready at all times.
            w.Polled = true;
            FAlwaysReady.push_back(fd);
            return;
        }
    } else {
        rc = ::epoll_ctl(FEpoll, EPOLL_CTL_MOD, fd, &ev);
        // A MOD on a descriptor that epoll no longer holds falls back to ADD.
        if (rc != 0 && errno == ENOENT)
            rc = ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, fd, &ev);
    }
    // A descriptor closed before its notifier was disabled has left the epoll set by itself.
    w.Events = rc == 0 ? want : 0;
}

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                         QObject *object)
{
    // An id that is registered again first loses its old entry, so each id has exactly one entry
    // in FDue.
    unregisterTimer(timerId);
    Timer t;
    t.Object = object;
    // A negative interval is clamped to 0, which makes the timer due on every turn.
    t.IntervalMs = std::max<qint64>(0, interval);
    t.Type = timerType;
    // The timer type only comes back through registeredTimers; scheduling treats every type alike,
    // to the millisecond.
    t.DueMs = NowMs() + t.IntervalMs;
    FDue.emplace(t.DueMs, timerId);
    FTimers.emplace(timerId, t);
}

bool EpollEventDispatcher::unregisterTimer(int timerId)
{
    const auto it = FTimers.find(timerId);
    if (it == FTimers.end())
        return false;
    // The set key needs the stored due time, so erasing goes through FTimers first.
    FDue.erase({it->second.DueMs, timerId});
    FTimers.erase(it);
    return true;
}

bool EpollEventDispatcher::unregisterTimers(QObject *object)
{
    // The ids are collected first because unregisterTimer erases from FTimers, which the loop
    // would otherwise be walking.
    std::vector<int> ids;
    for (const auto &[id, t] : FTimers)
        if (t.Object == object)
            ids.push_back(id);
    for (const int id : ids)
        unregisterTimer(id);
    return !ids.empty();
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> list;
    for (const auto &[id, t] : FTimers)
        if (t.Object == object)
            list.append(TimerInfo(id, static_cast<int>(t.IntervalMs), t.Type));
    return list;
}

int EpollEventDispatcher::remainingTime(int timerId)
{
    const auto it = FTimers.find(timerId);
    if (it == FTimers.end())
        return -1;
    // An overdue timer reports 0 rather than a negative time.
    return static_cast<int>(std::max<std::int64_t>(0, it->second.DueMs - NowMs()));
}

void EpollEventDispatcher::wakeUp()
{
    // Any thread may post an event; one write wakes the loop however many arrive meanwhile.
    if (FWakePending.exchange(true))
        return;
    const std::uint64_t one = 1;
    // Adding 1 to the eventfd counter makes it readable to epoll_wait until DrainWake reads it.
    [[maybe_unused]] const ssize_t n = ::write(FWake, &one, sizeof one);
}

void EpollEventDispatcher::interrupt()
{
    // The flag is set before the wake, so the woken loop sees it at its next check in
    // processEvents.
    FInterrupted = true;
    wakeUp();
}

void EpollEventDispatcher::DrainWake()
{
    std::uint64_t count = 0;
    // The read resets the eventfd counter to zero; clearing FWakePending afterwards lets the next
    // wakeUp write again.
    [[maybe_unused]] const ssize_t n = ::read(FWake, &count, sizeof count);
    FWakePending = false;
}

int EpollEventDispatcher::TimeToNextTimer(std::int64_t now) const
{
    if (FDue.empty())
        return -1;
    // The result is clamped to between 0 and one day in milliseconds, so the int cast cannot
    // overflow and a due time already past gives 0.
    return static_cast<int>(std::clamp<std::int64_t>(FDue.begin()->first - now, 0, 24 * 3600 * 1000));
}

bool EpollEventDispatcher::ActivateTimers()
{
    const std::int64_t now = NowMs();
    // The due ids are copied before any timer fires, because handlers may start, stop or restart
    // timers and so change FDue.
    std::vector<int> due;
    for (auto it = FDue.begin(); it != FDue.end() && it->first <= now; ++it)
        due.push_back(it->second);
    bool any = false;
    for (const int id : due) {
        auto it = FTimers.find(id);
        // Stopped by an earlier handler in this turn, or still inside its own handler
        // (a nested event loop): it waits.
        if (it == FTimers.end() || it->second.Firing || it->second.DueMs > now)
            continue;
        Timer &t = it->second;
        FDue.erase({t.DueMs, id});
        // The next due time keeps the rhythm; a timer that fell behind starts afresh from now.
        t.DueMs += t.IntervalMs;
        if (t.DueMs <= now)
            t.DueMs = now + t.IntervalMs;
        FDue.emplace(t.DueMs, id);
        // Firing marks the timer as busy during sendEvent, so a nested event loop inside its
        // handler does not fire it again.
        t.Firing = true;
        QObject *object = t.Object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        any = true;
        // The timer is looked up again because its handler may have killed it, which erases t.
        if (const auto again = FTimers.find(id); again != FTimers.end())
            again->second.Firing = false;
    }
    return any;
}

void EpollEventDispatcher::Activate(QSocketNotifier *notifier)
{
    // SockAct is the event a QSocketNotifier turns into its activated signal.
    QEvent event(QEvent::SockAct);
    QCoreApplication::sendEvent(notifier, &event);
}

bool EpollEventDispatcher::ActivateSockets(int timeoutMs)
{
    // Always-ready descriptors will be activated anyway, so blocking on epoll would only delay
    // them.
    if (!FAlwaysReady.empty())
        timeoutMs = 0;
    epoll_event events[MaxEventsPerTurn];
    // On failure, such as an interrupted wait, n is negative and no events are handled.
    const int n = ::epoll_wait(FEpoll, events, MaxEventsPerTurn, timeoutMs);
    bool any = false;
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == FWake) {
            DrainWake();
            continue;
        }
        const std::uint32_t got = events[i].events;
        // Looked up for each kind afresh: an earlier activation may have removed or replaced
        // a notifier of this descriptor.
        const auto notifierOf = [&](QSocketNotifier *Watch::*kind) -> QSocketNotifier * {
            const auto it = FWatches.find(fd);
            return it == FWatches.end() ? nullptr : it->second.*kind;
        };
        if (got & ReadReady)
            if (QSocketNotifier *sn = notifierOf(&Watch::Read)) {
                Activate(sn);
                any = true;
            }
        if (got & WriteReady)
            if (QSocketNotifier *sn = notifierOf(&Watch::Write)) {
                Activate(sn);
                any = true;
            }
        if (got & ErrorReady)
            if (QSocketNotifier *sn = notifierOf(&Watch::Error)) {
                Activate(sn);
                any = true;
            }
    }
    // A copy is used because activating a notifier may unregister it and so change FAlwaysReady.
    const std::vector<int> always = FAlwaysReady;
    for (const int fd : always)
        if (const auto it = FWatches.find(fd); it != FWatches.end() && it->second.Read) {
            Activate(it->second.Read);
            any = true;
        }
    return any;
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    // The flag is cleared at each turn; an interrupt() raised while posted events are handled ends
    // the turn before any wait.
    FInterrupted = false;
    emit awake();
    QCoreApplication::sendPostedEvents();
    if (FInterrupted)
        return false;

    const bool wait = flags.testFlag(QEventLoop::WaitForMoreEvents);
    const bool timers = !flags.testFlag(QEventLoop::X11ExcludeTimers);
    // Without WaitForMoreEvents the timeout stays 0, so epoll or poll only checks. When waiting
    // with no timer, the timeout is -1 and the wait lasts until a socket is ready or wakeUp is
    // called.
    int timeout = 0;
    if (wait) {
        const int next = timers ? TimeToNextTimer(NowMs()) : -1;
        timeout = next;
        emit aboutToBlock();
    }
    bool any = false;
    if (flags.testFlag(QEventLoop::ExcludeSocketNotifiers)) {
        // Sockets stay ready (level-triggered) for a later turn; only the wake-up is awaited.
        pollfd wake{FWake, POLLIN, 0};
        if (::poll(&wake, 1, timeout) > 0)
            DrainWake();
    } else {
        any = ActivateSockets(timeout);
    }
    // An interrupt raised by a socket handler skips the timers for this turn.
    if (FInterrupted)
        return any;
    if (timers)
        any = ActivateTimers() || any;
    return any;
}

} // namespace cr
