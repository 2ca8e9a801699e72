/*
 * Checks the verification of a file against a separate Ed25519 signature, the choice between the
 * built-in and a replaced public key, and the reading of a signature from a reply value. The
 * fixture makes a new key pair and a new file for each test; the tests sign that file with the
 * support code and pass path, signature and key to the verifier. The replaced key lives outside
 * the fixture, so the test that sets it has to clear it again.
 */
#include "auxiliary/UpdateSignature.h"

#include "tests/auxiliary/UpdateTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

using namespace UpdateTestSupport;

class UpdateSignatureTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_keys = makeKeyPair();
        ASSERT_EQ(m_keys.publicKey.size(), 32);
        m_path = m_dir.filePath(QStringLiteral("package.tar"));
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300000, 'p') + "tail");
    }

    QTemporaryDir m_dir;
    KeyPair m_keys;
    QString m_path;
};

TEST_F(UpdateSignatureTest, OnlyASignatureOfTheSameBytesByTheSameKeyVerifies)
{
    const QByteArray signature = signFile(m_path, m_keys.privateKey);
    ASSERT_EQ(signature.size(), 64);
    EXPECT_TRUE(UpdateSignature::verifyFile(m_path, signature, m_keys.publicKey).ok());

    QByteArray flipped = signature;
    // Flipping the lowest bit of byte 10 keeps the length at 64, so this case cannot be refused
    // for its size.
    flipped[10] = char(flipped[10] ^ 0x01);
    const KeyPair other = makeKeyPair();
    const struct {
        const char *what;
        QByteArray signature;
        QByteArray key;
    } refused[] = {
        {"no signature", QByteArray(), m_keys.publicKey},
        {"short signature", signature.left(63), m_keys.publicKey},
        {"altered signature", flipped, m_keys.publicKey},
        {"unknown key", signature, other.publicKey},
        {"malformed key", signature, m_keys.publicKey.left(16)},
        {"signed by another key", signFile(m_path, other.privateKey), m_keys.publicKey},
    };
    for (const auto &c : refused)
        EXPECT_FALSE(UpdateSignature::verifyFile(m_path, c.signature, c.key).ok()) << c.what;

    // One byte changed after signing.
    QFile file(m_path);
    // ReadWrite keeps the existing content, whereas WriteOnly alone would truncate the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Offset 150000 lies within the 300000 bytes of 'p', so writing "q" changes one byte and
    // leaves the length at 300004.
    file.seek(150000);
    file.write("q");
    // Closing flushes the buffered byte, so that the verifier, which opens the file by its path,
    // sees it.
    file.close();
    EXPECT_FALSE(UpdateSignature::verifyFile(m_path, signature, m_keys.publicKey).ok());
    EXPECT_FALSE(
        UpdateSignature::verifyFile(m_dir.filePath(QStringLiteral("missing")), signature, m_keys.publicKey)
            .ok());
}

TEST_F(UpdateSignatureTest, TheBuiltInKeyIsUsedUnlessATestReplacesIt)
{
    const QByteArray builtIn = UpdateSignature::publicKey();
    ASSERT_EQ(builtIn.size(), 32);
    const QByteArray signature = signFile(m_path, m_keys.privateKey);
    EXPECT_FALSE(UpdateSignature::verifyFile(m_path, signature).ok());
    UpdateSignature::setPublicKeyForTesting(m_keys.publicKey);
    EXPECT_TRUE(UpdateSignature::verifyFile(m_path, signature).ok());
    // An empty key brings the built-in one back.
    UpdateSignature::setPublicKeyForTesting({});
    EXPECT_EQ(UpdateSignature::publicKey(), builtIn);
}

TEST_F(UpdateSignatureTest, ReplyValuesAreDataOrBase64Text)
{
    // The explicit length 3 makes the array exactly these bytes; their Base64 text is "AQL/", and
    // both forms must give the same result.
    const QByteArray raw("\x01\x02\xff", 3);
    EXPECT_EQ(UpdateSignature::signatureFromReplyValue(QVariant(raw)), raw);
    EXPECT_EQ(UpdateSignature::signatureFromReplyValue(QVariant(QString::fromLatin1(raw.toBase64()))), raw);
    EXPECT_TRUE(UpdateSignature::signatureFromReplyValue(QVariant(QStringLiteral("not base64!"))).isEmpty());
    EXPECT_TRUE(UpdateSignature::signatureFromReplyValue(QVariant(42)).isEmpty());
    EXPECT_TRUE(UpdateSignature::signatureFromReplyValue(QVariant()).isEmpty());
}

} // namespace
