#pragma once
#include <QObject>
#include <QThreadPool>
#include <functional>

namespace cr {

// A few threads that hash and check passwords, so a slow hash (on purpose: PBKDF2 with many
// rounds) never holds up the event loop that serves every connection and table. Run() takes
// the work, done its result back on the event loop's thread. Work left when the workers are
// destroyed is finished, its results dropped.
class PasswordWorkers {
public:
    explicit PasswordWorkers(int threads);
    ~PasswordWorkers();

    template <class Result> void Run(std::function<Result()> work, std::function<void(Result)> done)
    {
        QObject *home = &FHome;
        FPool.start([home, work = std::move(work), done = std::move(done)]() mutable {
            Result r = work();
            QMetaObject::invokeMethod(
                home, [done = std::move(done), r = std::move(r)]() mutable { done(std::move(r)); },
                Qt::QueuedConnection);
        });
    }
    // Waits until no work is left (tests and shutdown).
    void WaitForDone() { FPool.waitForDone(); }

private:
    QThreadPool FPool;
    QObject FHome; // lives on the event loop's thread; results are delivered through it
};

} // namespace cr
