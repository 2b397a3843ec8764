#pragma once

#include <QString>

namespace cr {

// A place for the remembered login outside the settings file: the desktop's
// credential store. Calls are synchronous; a vault that cannot reach its store says so
// by returning false, and the caller then keeps the enciphered settings instead.
class CredentialVault {
public:
    virtual ~CredentialVault() = default;

    // True when the store answered. Found tells whether the entry exists (Value is
    // empty when it does not).
    virtual bool Read(const QString &Key, QString &Value, bool &Found) = 0;
    virtual bool Write(const QString &Key, const QString &Value) = 0;
    // True when the store answered (a missing entry counts as removed).
    virtual bool Remove(const QString &Key) = 0;
};

} // namespace cr
