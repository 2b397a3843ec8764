#pragma once

#include <QByteArray>
#include <QString>

namespace cr {

// Checks that a downloaded client update was signed by the card room: an Ed25519
// signature over the file's bytes, checked against the public key the client trusts
// (the setting "updatepublickey"). Nothing downloaded is started unless this holds.
class UpdateSignature {
public:
    // True when SignatureBase64 is the Base64 of a 64-byte Ed25519 signature of Data made
    // with the key whose raw 32 bytes PublicKeyBase64 holds. Malformed Base64, a key or
    // signature of the wrong length, or an empty key all give false.
    static bool Verify(const QByteArray &Data, const QString &SignatureBase64,
                       const QString &PublicKeyBase64);
};

} // namespace cr
