/*
 * Makes sure a folder holds a demo CA certificate, a server certificate and the server's private
 * key, creating all three only when any one is missing. Ensure makes two P-256 EC keys with NewKey
 * and builds the self-signed CA with MakeCert. It then signs the server certificate with the CA's
 * key, turns each object into PEM bytes in memory with Pem, and writes them through Save. MakeCert
 * relies on AddExtension for every X.509 v3 extension; any helper failure makes Ensure stop with a
 * short message. Only the files' presence is checked, never their contents or expiry.
 */
#include "tls/DemoCertificates.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace cr {

namespace {
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

KeyPtr NewKey()
{
    // Returns a null KeyPtr when generation fails; Ensure checks both keys before using them.
    return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
}

bool AddExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The issuer must be in the context so that "keyid:always" can copy the issuer's subject key
    // identifier; for the self-signed CA the issuer is the certificate itself.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    // X509_add_ext stores its own copy, so the extension built here is freed either way.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

CertPtr MakeCert(EVP_PKEY *key, const char *commonName, long serial, X509 *issuer, EVP_PKEY *issuerKey,
                 bool ca)
{
    CertPtr cert(X509_new(), &X509_free);
    // Version field 2 means an X.509 v3 certificate, which is needed to carry extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour in the past, so a peer whose clock runs up to an hour behind still
    // accepts it; it expires 825 days after creation.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 825);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("CorvalenPoker demo"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName),
                               -1, -1, 0);
    // With no issuer the certificate signs itself: its issuer name is its own subject and, at the
    // signing step, its own key signs it.
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    bool ok = true;
    if (ca) {
        ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The subject key identifier is what the server certificate's "keyid:always" authority key
        // identifier refers to, so the CA must carry one.
        ok = ok && AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyAgreement");
        ok = ok && AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        // The names a client may connect with: localhost, IPv4 loopback and IPv6 loopback.
        ok =
            ok && AddExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
        ok = ok && AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    // Any failed extension or a failed signature gives a null certificate instead of a partly
    // built one.
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        return CertPtr(nullptr, &X509_free);
    return cert;
}

QByteArray Pem(const std::function<int(BIO *)> &write)
{
    BioPtr bio(BIO_new(BIO_s_mem()), &BIO_free);
    // The writer must return exactly 1 (OpenSSL's success value); otherwise the result is empty,
    // which Ensure treats as an encoding failure.
    if (!bio || write(bio.get()) != 1)
        return {};
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    // The bytes are copied out before the memory BIO is freed when bio goes out of scope.
    return QByteArray(data, static_cast<int>(len));
}

bool Save(const QString &path, const QByteArray &bytes, bool secret)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no half-written file under the real name.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (secret)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(bytes) == bytes.size() && f.commit();
}
} // namespace

bool DemoCertificates::Ensure(const QString &folder, QString *error)
{
    const QDir dir(folder);
    const QString caPath = dir.filePath(QStringLiteral("ca.pem"));
    const QString certPath = dir.filePath(QStringLiteral("server.pem"));
    const QString keyPath = dir.filePath(QStringLiteral("server.key"));
    // If any of the three is missing, all are made again, so an interrupted earlier run cannot
    // leave a mismatched set.
    if (QFile::exists(caPath) && QFile::exists(certPath) && QFile::exists(keyPath))
        return true;
    const auto fail = [&](const char *what) {
        if (error)
            *error = QStringLiteral("demo certificates: %1").arg(QLatin1String(what));
        return false;
    };
    KeyPtr caKey = NewKey();
    KeyPtr serverKey = NewKey();
    if (!caKey || !serverKey)
        return fail("key generation failed");
    // Serial 1 for the CA and 2 for the server certificate; both are freshly made each time.
    CertPtr ca = MakeCert(caKey.get(), "CorvalenPoker demo CA", 1, nullptr, nullptr, true);
    if (!ca)
        return fail("CA certificate failed");
    CertPtr server = MakeCert(serverKey.get(), "localhost", 2, ca.get(), caKey.get(), false);
    if (!server)
        return fail("server certificate failed");
    const QByteArray caPem = Pem([&](BIO *b) { return PEM_write_bio_X509(b, ca.get()); });
    const QByteArray serverPem = Pem([&](BIO *b) { return PEM_write_bio_X509(b, server.get()); });
    const QByteArray keyPem = Pem([&](BIO *b) {
        return PEM_write_bio_PrivateKey(b, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    if (caPem.isEmpty() || serverPem.isEmpty() || keyPem.isEmpty())
        return fail("PEM encoding failed");
    // The key is written first with owner-only permissions; the CA file comes last, so a run that
    // stops early lacks ca.pem and the next call regenerates everything.
    if (!Save(keyPath, keyPem, true) || !Save(certPath, serverPem, false) || !Save(caPath, caPem, false))
        return fail("cannot write the files");
    return true;
}

} // namespace cr
