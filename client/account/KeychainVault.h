#pragma once

#include "account/CredentialVault.h"

namespace QKeychain {
class Job;
}

namespace cr {

// The credential vault on QtKeychain: the Secret Service on Linux, the Credential
// Manager on Windows, the Keychain on macOS. A store that fails for any reason other
// than a missing entry, or does not answer within the time-out, is taken as absent for
// the rest of the run, so a headless machine pays for one failed job at most.
class KeychainVault final : public CredentialVault {
public:
    explicit KeychainVault(QString Service = QStringLiteral("CorvalenPoker"), int TimeoutMs = 3000);

    bool Read(const QString &Key, QString &Value, bool &Found) override;
    bool Write(const QString &Key, const QString &Value) override;
    bool Remove(const QString &Key) override;

    bool Available() const { return FAvailable; }

private:
    // Runs the job to its end on a local event loop; false when it timed out.
    bool RunJob(QKeychain::Job &Job);

    QString FService;
    int FTimeoutMs;
    bool FAvailable = true;
};

} // namespace cr
