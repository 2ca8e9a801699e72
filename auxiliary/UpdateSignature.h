#pragma once
// The check that an update package comes from the maker: a detached Ed25519 signature over the
// package's SHA-256 digest, verified against the maker's public key built into the library.

#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QString>

namespace UpdateSignature {

// The raw 32-byte Ed25519 public key packages are checked against: the built-in one unless a test
// replaced it.
QByteArray publicKey();
// Tests only: checks packages against this raw 32-byte key; an empty one restores the built-in key.
void setPublicKeyForTesting(const QByteArray &rawKey);

// The SHA-256 digest of the file, read in pieces; an error when it cannot be read.
Result<QByteArray> sha256OfFile(const QString &path);

// Whether signature (64 bytes) is a valid Ed25519 signature of the SHA-256 digest of the file
// under the public key. Fails with a reason for a missing or malformed signature, an unreadable
// file, a bad key, or a signature that does not match.
Result<void> verifyFile(const QString &path, const QByteArray &signature,
                        const QByteArray &rawPublicKey = publicKey());

// The signature as the update service sends it: raw data, or its Base64 text.
QByteArray signatureFromReplyValue(const QVariant &value);

} // namespace UpdateSignature
