/*
 * Checks a detached Ed25519 signature with OpenSSL: both Base64 inputs are decoded strictly and
 * checked for length, the raw key becomes an EVP_PKEY, and a single EVP_DigestVerify call over the
 * whole data gives the answer.
 */
#include "files/UpdateSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace cr {

namespace {

constexpr int kPublicKeySize = 32;
constexpr int kSignatureSize = 64;

// Surrounding whitespace is trimmed, so a pasted key with a trailing newline still decodes. Any
// other invalid character aborts the whole decode instead of being skipped.
bool DecodeBase64(const QString &Text, QByteArray &Out)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(Text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    Out = *decoded;
    return true;
}

} // namespace

bool UpdateSignature::Verify(const QByteArray &Data, const QString &SignatureBase64,
                             const QString &PublicKeyBase64)
{
    QByteArray key;
    QByteArray signature;
    if (!DecodeBase64(PublicKeyBase64, key) || key.size() != kPublicKeySize)
        return false;
    if (!DecodeBase64(SignatureBase64, signature) || signature.size() != kSignatureSize)
        return false;

    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(key.constData()), kPublicKeySize),
        &EVP_PKEY_free);
    if (!pkey)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, so the digest argument is null and the data is verified in
    // one call rather than through update calls.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Only 1 means verified; any other return, including an error, gives false.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(Data.constData()),
                            size_t(Data.size())) == 1;
}

} // namespace cr
