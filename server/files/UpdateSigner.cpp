/*
 * Signs data with an Ed25519 private key read from a PEM file and checks a Base64 signature
 * against a raw public key, both through OpenSSL's one-shot EVP digest-sign calls. The unique_ptr
 * aliases free each OpenSSL object on every return path, the early failures included. Sign reports
 * its failures through the optional error string, while Verify reduces every failure, malformed
 * input included, to false.
 */
#include "files/UpdateSigner.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace cr {

namespace {
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
} // namespace

std::optional<QByteArray> UpdateSigner::Sign(const QString &privateKeyPemFile, const QByteArray &data,
                                             QString *error)
{
    // Sets the message only when the caller passed an error pointer, then yields the empty result.
    const auto fail = [&](const QString &m) -> std::optional<QByteArray> {
        if (error)
            *error = m;
        return std::nullopt;
    };
    QFile f(privateKeyPemFile);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read signing key %1").arg(privateKeyPemFile));
    const QByteArray pem = f.readAll();
    // The memory BIO reads the PEM bytes in place, so pem has to stay alive until the key has been
    // parsed.
    BioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), &BIO_free);
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // A key that parses but has another type, such as RSA, is refused here and not later at
    // signing.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return fail(QStringLiteral("%1 is not an Ed25519 private key").arg(privateKeyPemFile));
    MdPtr md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // An Ed25519 signature is 64 bytes; len goes in as the buffer size and comes back as the count
    // written, and the resize below trims to it.
    QByteArray sig(64, '\0');
    size_t len = static_cast<size_t>(sig.size());
    // Ed25519 signs the message itself with no separate digest, which is why the digest type is
    // null and the one-shot EVP_DigestSign is used.
    if (!md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(md.get(), reinterpret_cast<unsigned char *>(sig.data()), &len,
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       static_cast<size_t>(data.size())) != 1)
        return fail(QStringLiteral("signing failed"));
    sig.resize(static_cast<int>(len));
    return sig.toBase64();
}

bool UpdateSigner::Verify(const QByteArray &publicKeyBase64, const QByteArray &data,
                          const QByteArray &signatureBase64)
{
    const QByteArray raw = QByteArray::fromBase64(publicKeyBase64);
    const QByteArray sig = QByteArray::fromBase64(signatureBase64);
    // Rejects wrong lengths after Base64 decoding, undecodable input included, before any OpenSSL
    // call.
    if (raw.size() != 32 || sig.size() != 64)
        return false;
    KeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                           reinterpret_cast<const unsigned char *>(raw.constData()), 32),
               &EVP_PKEY_free);
    MdPtr md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    return key && md && EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char *>(sig.constData()), 64,
                            reinterpret_cast<const unsigned char *>(data.constData()),
                            static_cast<size_t>(data.size())) == 1;
}

} // namespace cr
