/*
 * Implements the credential vault over QtKeychain jobs, each run synchronously on a local event
 * loop bounded by a time-out. Any time-out or unexpected error clears FAvailable. Every later call
 * then returns false at once, without starting a job.
 */
#include "account/KeychainVault.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace cr {

KeychainVault::KeychainVault(QString Service, int TimeoutMs)
    : FService(std::move(Service)), FTimeoutMs(TimeoutMs)
{
}

// The jobs live on the caller's stack, so auto-deletion must be off or the job would delete itself
// after finishing.
bool KeychainVault::RunJob(QKeychain::Job &Job)
{
    Job.setAutoDelete(false);
    // Never fall back to a plain-text file of the library's own: the enciphered
    // settings are the fallback.
    Job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    // The lambda's connection context is the loop, so the lambda is disconnected once the loop is
    // destroyed at the end of this call.
    QObject::connect(&Job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(FTimeoutMs, &loop, &QEventLoop::quit);
    Job.start();
    // A job that finished inside start() has already set the flag; entering the loop then would
    // only wait for the timer. User input is held back so no window action re-enters the module
    // meanwhile.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}

bool KeychainVault::Read(const QString &Key, QString &Value, bool &Found)
{
    Value.clear();
    Found = false;
    if (!FAvailable)
        return false;
    QKeychain::ReadPasswordJob job(FService);
    job.setKey(Key);
    if (!RunJob(job)) {
        FAvailable = false;
        return false;
    }
    // A missing entry is a successful answer with Found left false and Value empty.
    if (job.error() == QKeychain::EntryNotFound)
        return true;
    if (job.error() != QKeychain::NoError) {
        FAvailable = false;
        return false;
    }
    Value = job.textData();
    Found = true;
    return true;
}

bool KeychainVault::Write(const QString &Key, const QString &Value)
{
    if (!FAvailable)
        return false;
    QKeychain::WritePasswordJob job(FService);
    job.setKey(Key);
    job.setTextData(Value);
    if (!RunJob(job) || job.error() != QKeychain::NoError) {
        FAvailable = false;
        return false;
    }
    return true;
}

bool KeychainVault::Remove(const QString &Key)
{
    if (!FAvailable)
        return false;
    QKeychain::DeletePasswordJob job(FService);
    job.setKey(Key);
    if (!RunJob(job)) {
        FAvailable = false;
        return false;
    }
    // A missing entry counts as removed, so deleting twice succeeds.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        FAvailable = false;
        return false;
    }
    return true;
}

} // namespace cr
