// The server's epoll event dispatcher, run on a thread of its own with Qt's own classes on
// top: timers (one-shot, repeating, zero, stopped in their handler), sockets (a large echo,
// more ready sockets than one epoll turn takes, peers that hang up), events posted from
// other threads, and quitting the loop.
#include "net/EpollEventDispatcher.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Runs fn on a fresh thread whose event loop is the epoll dispatcher, and waits for it.
void OnEpollThread(const std::function<void(cr::EpollEventDispatcher &)> &fn)
{
    QThread thread;
    auto *dispatcher = new cr::EpollEventDispatcher;
    thread.setEventDispatcher(dispatcher);
    thread.start();
    QThread *const caller = QThread::currentThread();
    QObject context;
    context.moveToThread(&thread);
    QMetaObject::invokeMethod(
        &context,
        [&] {
            fn(*dispatcher);
            context.moveToThread(caller);
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    ASSERT_TRUE(thread.wait(10000));
}

// Runs the current thread's loop until done() holds or ten seconds pass (a safety net: a
// timer wakes the loop now and then so a broken dispatcher fails instead of hanging).
bool Spin(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    QTimer safety;
    safety.start(100);
    while (!done() && clock.elapsed() < 10000)
        QThread::currentThread()->eventDispatcher()->processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

TEST(EpollEventDispatcher, TimersFireOnceRepeatAndStopInTheirHandler)
{
    OnEpollThread([](cr::EpollEventDispatcher &d) {
        int zero = 0, once = 0, repeats = 0;
        QTimer::singleShot(0, [&] { ++zero; });
        QTimer::singleShot(5, [&] { ++once; });
        QTimer repeating;
        repeating.setInterval(2);
        QObject::connect(&repeating, &QTimer::timeout, [&] {
            if (++repeats == 5)
                repeating.stop();
        });
        repeating.start();
        QTimer later;
        later.setSingleShot(true);
        later.start(60000);
        EXPECT_GT(d.remainingTime(later.timerId()), 50000);
        EXPECT_EQ(d.registeredTimers(&later).size(), 1);
        EXPECT_TRUE(Spin([&] { return repeats == 5 && once == 1 && zero == 1; }));
        later.stop();
        EXPECT_EQ(d.remainingTime(later.timerId()), -1);
        // Nothing fires again: a few more turns with a timer of our own to end them.
        bool end = false;
        QTimer::singleShot(20, [&] { end = true; });
        EXPECT_TRUE(Spin([&] { return end; }));
        EXPECT_EQ(repeats, 5);
        EXPECT_EQ(once, 1);
        EXPECT_EQ(zero, 1);
        EXPECT_EQ(d.TimerCount(), 0u);
    });
}

TEST(EpollEventDispatcher, SocketsEchoALargeBodyAndSeeHangUps)
{
    OnEpollThread([](cr::EpollEventDispatcher &d) {
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        std::unique_ptr<QTcpSocket> peer;
        QObject::connect(&listener, &QTcpServer::newConnection, [&] {
            peer.reset(listener.nextPendingConnection());
            peer->setParent(nullptr);
            QObject::connect(peer.get(), &QTcpSocket::readyRead, [&] { peer->write(peer->readAll()); });
        });
        QTcpSocket client;
        bool disconnected = false;
        QObject::connect(&client, &QTcpSocket::disconnected, [&] { disconnected = true; });
        client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        const QByteArray body(4 << 20, 'x');
        client.write(body);
        QByteArray back;
        QObject::connect(&client, &QTcpSocket::readyRead, [&] { back += client.readAll(); });
        EXPECT_TRUE(Spin([&] { return back.size() == body.size(); }));
        EXPECT_EQ(back, body);
        EXPECT_GE(d.WatchedDescriptors(), 2u);
        peer->close();
        EXPECT_TRUE(Spin([&] { return disconnected; }));
    });
}

TEST(EpollEventDispatcher, MoreReadySocketsThanOneTurnTakesAreAllServed)
{
    OnEpollThread([](cr::EpollEventDispatcher &) {
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        std::vector<std::unique_ptr<QTcpSocket>> accepted;
        QObject::connect(&listener, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *s = listener.nextPendingConnection()) {
                accepted.emplace_back(s);
                s->setParent(nullptr);
                QObject::connect(s, &QTcpSocket::readyRead, [s] { s->write(s->readAll()); });
            }
        });
        constexpr int Count = 700;
        constexpr int Wave = 50; // within the listen backlog
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        int answered = 0;
        while (clients.size() < Count) {
            for (int i = 0; i < Wave; ++i) {
                auto c = std::make_unique<QTcpSocket>();
                QTcpSocket *raw = c.get();
                QObject::connect(raw, &QTcpSocket::readyRead, [raw, &answered] {
                    if (raw->readAll() == "hello")
                        ++answered;
                });
                c->connectToHost(QHostAddress::LocalHost, listener.serverPort());
                clients.push_back(std::move(c));
            }
            ASSERT_TRUE(Spin([&] {
                return accepted.size() == clients.size() &&
                       std::all_of(clients.begin(), clients.end(), [](const auto &c) {
                           return c->state() == QAbstractSocket::ConnectedState;
                       });
            })) << accepted.size()
                << " accepted of " << clients.size();
        }
        // Every client writes before the loop turns again: all of them are ready at once.
        for (auto &c : clients)
            c->write("hello");
        EXPECT_TRUE(Spin([&] { return answered == Count; }));
        EXPECT_EQ(answered, Count);
    });
}

TEST(EpollEventDispatcher, EventsPostedFromOtherThreadsArriveInOrderAndQuitEndsTheLoop)
{
    QThread thread;
    thread.setEventDispatcher(new cr::EpollEventDispatcher);
    thread.start();
    auto *receiver = new QObject;
    receiver->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, receiver, &QObject::deleteLater);
    std::vector<int> seen;
    std::atomic<int> count{0};
    constexpr int Posts = 20000;
    for (int i = 0; i < Posts; ++i)
        QMetaObject::invokeMethod(
            receiver,
            [&seen, &count, i] {
                seen.push_back(i);
                ++count;
            },
            Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    while (count < Posts && clock.elapsed() < 10000)
        QThread::msleep(1);
    thread.quit();
    EXPECT_TRUE(thread.wait(10000));
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(Posts));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

} // namespace
