#pragma once
// Reading a disc image back: its files with libarchive (Rock Ridge names), its volume name from the
// primary volume descriptor.

#include <archive.h>
#include <archive_entry.h>

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

namespace DiscImageTest {

// Every entry by its path ("HTML/index.html"; folders end in "/" and hold no content). Empty when
// the file does not read as an ISO 9660 image.
inline QMap<QString, QByteArray> entries(const QString &imagePath)
{
    QMap<QString, QByteArray> found;
    archive *reader = archive_read_new();
    archive_read_support_format_iso9660(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(imagePath).constData(), 1 << 16) == ARCHIVE_OK) {
        archive_entry *entry = nullptr;
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            QString name = QString::fromUtf8(archive_entry_pathname_utf8(entry));
            if (name == u"." || name == u"./")
                continue; // the root
            if (archive_entry_filetype(entry) == AE_IFDIR) {
                found.insert(name.endsWith(u'/') ? name : name + u'/', {});
                continue;
            }
            QByteArray content;
            char buffer[1 << 15];
            la_ssize_t read = 0;
            while ((read = archive_read_data(reader, buffer, sizeof buffer)) > 0)
                content.append(buffer, qsizetype(read));
            found.insert(name, content);
        }
    }
    archive_read_free(reader);
    return found;
}

// The volume identifier of the primary volume descriptor (sector 16), trailing blanks removed.
inline QString volumeName(const QString &imagePath)
{
    QFile image(imagePath);
    if (!image.open(QIODevice::ReadOnly) || !image.seek(16 * 2048))
        return {};
    const QByteArray descriptor = image.read(2048);
    if (descriptor.size() < 72 || descriptor.at(0) != 1 || descriptor.mid(1, 5) != "CD001")
        return {};
    return QString::fromUtf8(descriptor.mid(40, 32)).trimmed(); // xorriso writes the name as given
}

} // namespace DiscImageTest
