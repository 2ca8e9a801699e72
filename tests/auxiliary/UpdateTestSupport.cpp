/*
 * Produces the material of the update tests: Ed25519 keys and signatures through OpenSSL, and
 * package archives through libarchive. A signature covers the SHA-256 digest computed by
 * UpdateSignature, not the file's bytes directly, so signer and verifier share that one digest
 * function. Failures are told by the return value, an empty array or false, and it is up to the
 * calling test to check it.
 */
#include "tests/auxiliary/UpdateTestSupport.h"

#include "auxiliary/UpdateSignature.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

namespace UpdateTestSupport {

KeyPair makeKeyPair()
{
    KeyPair pair;
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY *key = nullptr;
    // If a step fails, both arrays stay empty, which the fixtures notice by comparing the public
    // key's or the signature's size.
    if (context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key) == 1) {
        size_t length = 32;
        pair.publicKey.resize(32);
        pair.privateKey.resize(32);
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(pair.publicKey.data()), &length);
        // OpenSSL reads length as the room in the buffer and overwrites it with the bytes stored,
        // so it is set again before the second call.
        length = 32;
        EVP_PKEY_get_raw_private_key(key, reinterpret_cast<unsigned char *>(pair.privateKey.data()), &length);
    }
    // Both free functions accept null, so this also cleans up after a failed step.
    EVP_PKEY_free(key);
    EVP_PKEY_CTX_free(context);
    return pair;
}

QByteArray signFile(const QString &path, const QByteArray &privateKey)
{
    const Result<QByteArray> digest = UpdateSignature::sha256OfFile(path);
    if (!digest)
        return {};
    EVP_PKEY *key = EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(privateKey.constData()),
        size_t(privateKey.size()));
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    QByteArray signature(64, Qt::Uninitialized);
    size_t length = 64;
    // Ed25519 hashes internally, so the digest type must be null and the whole message goes into
    // one EVP_DigestSign call.
    const bool signedOk =
        key && context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(digest->constData()),
                       size_t(digest->size())) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return signedOk ? signature : QByteArray();
}

// The first failure ends the loop, but the writer is still closed and freed. Results other than
// ARCHIVE_OK count as failures, warnings included.
bool writeArchive(const QString &path, const QList<Entry> &entries, ArchiveFormat format)
{
    archive *writer = archive_write_new();
    if (format == ArchiveFormat::Zip)
        archive_write_set_format_zip(writer);
    else
        archive_write_set_format_pax_restricted(writer);
    bool ok = archive_write_open_filename(writer, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const Entry &e : entries) {
        if (!ok)
            break;
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.toUtf8().constData());
        archive_entry_set_perm(entry, mode_t(e.mode));
        switch (e.kind) {
        case Entry::Kind::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size must be in the header before it is written, because the data that follows
            // is limited to it.
            archive_entry_set_size(entry, e.content.size());
            break;
        case Entry::Kind::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Entry::Kind::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.content.constData());
            break;
        }
        ok = archive_write_header(writer, entry) == ARCHIVE_OK;
        if (ok && e.kind == Entry::Kind::File && !e.content.isEmpty())
            ok = archive_write_data(writer, e.content.constData(), size_t(e.content.size())) ==
                 e.content.size();
        archive_entry_free(entry);
    }
    // The close stands before && so that it runs even when an earlier step has failed.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

QByteArray readFile(const QString &path)
{
    // An unreadable file and an empty file both give an empty array.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<Entry> installerPackageEntries()
{
    // The last two entries rely on the defaults of Entry: a regular file with mode 0644.
    return {
        {QStringLiteral(".update/"), {}, Entry::Kind::Folder, 0755},
        {QStringLiteral(".update/KovariUpdateInstaller"), readFile(QStringLiteral(ARBORLY_TEST_INSTALLER)),
         Entry::Kind::File, 0755},
        {QStringLiteral(".update/appnamefile"), "Arborly\n"},
        {QStringLiteral("Arborly/README"), "the new program\n"},
    };
}

} // namespace UpdateTestSupport
