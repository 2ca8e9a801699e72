/*
 * Reads a zip through libarchive straight into memory, so a test can look up an entry's bytes by
 * its path without extracting to disk.
 */
#include "tests/publishing/website/WebSiteTestSupport.h"

#include <archive.h>
#include <archive_entry.h>

namespace WebSiteTest {

QMap<QString, QByteArray> unzip(const QString &path)
{
    QMap<QString, QByteArray> entries;
    archive *reader = archive_read_new();
    archive_read_support_format_zip(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(path).constData(), 1 << 16) == ARCHIVE_OK) {
        archive_entry *entry = nullptr;
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            QByteArray content;
            char buffer[1 << 15];
            la_ssize_t read = 0;
            // Zero ends the entry and a negative value reports a read error; either way the bytes
            // gathered so far are kept.
            while ((read = archive_read_data(reader, buffer, sizeof buffer)) > 0)
                content.append(buffer, qsizetype(read));
            entries.insert(QString::fromUtf8(archive_entry_pathname_utf8(entry)), content);
        }
    }
    archive_read_free(reader);
    return entries;
}

} // namespace WebSiteTest
