/*
 * Hashes a package file with SHA-256 and checks an Ed25519 signature over the 32 digest bytes, not
 * over the file itself. The signature is first brought into raw form from the service's reply
 * value, then passed to the check together with a key. The key comes from a getter that prefers a
 * replacement set for tests, and a mutex guards that replacement. Failures come back as error
 * texts in the result.
 */
#include "auxiliary/UpdateSignature.h"

#include <QFile>
#include <QMutex>
#include <QVariant>

#include <openssl/evp.h>

#include <memory>

namespace {

// The maker's release key (raw Ed25519 public key). Its private half never enters this repository.
constexpr unsigned char builtInKey[32] = {
    0xc2, 0x25, 0x76, 0xce, 0x37, 0x3d, 0x09, 0x44, 0x62, 0x3e, 0xe8, 0x23, 0xdb, 0xda, 0x3a, 0x05,
    0x17, 0x70, 0x1c, 0xe8, 0x99, 0x49, 0x9c, 0x1a, 0x1a, 0xba, 0x26, 0x22, 0xa5, 0xbb, 0x60, 0x74,
};
constexpr qsizetype keyLength = 32;
constexpr qsizetype signatureLength = 64;
// 4 << 20 is 4194304 bytes, so memory use stays at one 4 MiB buffer however large the package is.
constexpr qsizetype readPiece = 4 << 20;

QMutex keyMutex;
// Callers hold keyMutex while they use the returned reference.
QByteArray &testKey()
{
    static QByteArray key;
    return key;
}

// Lets unique_ptr release the OpenSSL context on every return path.
struct MdContextDeleter {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};

} // namespace

namespace UpdateSignature {

QByteArray publicKey()
{
    QMutexLocker lock(&keyMutex);
    if (!testKey().isEmpty())
        return testKey();
    // The byte array copies the key, so callers can change their result without touching the
    // constant.
    return QByteArray(reinterpret_cast<const char *>(builtInKey), keyLength);
}

void setPublicKeyForTesting(const QByteArray &rawKey)
{
    QMutexLocker lock(&keyMutex);
    testKey() = rawKey;
}

Result<QByteArray> sha256OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return Error{QStringLiteral("SHA-256 is not available")};
    QByteArray buffer(readPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0)
            return Error{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
        // Zero marks the end of the file and a negative count an error, so the two are told apart
        // before hashing. An empty file gives the digest of no data.
        if (read == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.constData(), size_t(read));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return Error{QStringLiteral("SHA-256 failed")};
    return QByteArray(reinterpret_cast<const char *>(digest), qsizetype(length));
}

Result<void> verifyFile(const QString &path, const QByteArray &signature, const QByteArray &rawPublicKey)
{
    // The cheap checks on lengths come before the file is read, so a malformed signature or key is
    // reported without hashing a large package.
    if (signature.isEmpty())
        return Error{QStringLiteral("the update package is not signed")};
    if (signature.size() != signatureLength)
        return Error{QStringLiteral("the update package's signature is malformed")};
    if (rawPublicKey.size() != keyLength)
        return Error{QStringLiteral("the update key is malformed")};
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(rawPublicKey.constData()),
        size_t(rawPublicKey.size())));
    if (!key)
        return Error{QStringLiteral("the update key is malformed")};
    const Result<QByteArray> digest = sha256OfFile(path);
    if (!digest)
        return Error{digest.error()};
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    // The digest type is null because Ed25519 does its own hashing. It also takes the whole
    // message in one call, here the finished file digest.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Error{QStringLiteral("Ed25519 is not available")};
    const int verified = EVP_DigestVerify(
        context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
        size_t(signature.size()), reinterpret_cast<const unsigned char *>(digest->constData()),
        size_t(digest->size()));
    // Only 1 means a match; 0 and negative values are both failures, so a plain test for non-zero
    // would accept errors.
    if (verified != 1)
        return Error{QStringLiteral("the update package's signature does not match")};
    return success();
}

QByteArray signatureFromReplyValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    if (value.typeId() == QMetaType::QString) {
        // Decoding stops at the first invalid character instead of skipping it. The result is then
        // empty, which verifyFile reports as a package that is not signed.
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? *decoded : QByteArray();
    }
    return {};
}

} // namespace UpdateSignature
