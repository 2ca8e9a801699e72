#pragma once
// What the web site tests share: a progress that records what the run showed, reading a written
// page, and unpacking a zip with libarchive.

#include "platform/foundation/Progress.h"

#include <archive.h>
#include <archive_entry.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

namespace WebSiteTest {

class RecordingProgress final : public Progress {
public:
    QStringList calls;
    QList<double> values;
    QStringList progressTexts;
    void setHeadline(const QString &text) override { calls << QStringLiteral("headline:") + text; }
    void setInformativeText(const QString &text) override { calls << QStringLiteral("info:") + text; }
    void setProgressText(const QString &text) override { progressTexts << text; }
    void setProgress(double value) override { values << value; }
    void setIconName(const QString &name) override { calls << QStringLiteral("icon:") + name; }
    void open() override { calls << QStringLiteral("open"); }
    void close() override { calls << QStringLiteral("close"); }
};

// Every file below the folder by its path relative to it, with its content.
inline QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

inline QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every entry of the zip by its name; the names alone (no content) for folders. Empty when the
// file does not read as a zip.
inline QMap<QString, QByteArray> unzip(const QString &path)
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
            while ((read = archive_read_data(reader, buffer, sizeof buffer)) > 0)
                content.append(buffer, qsizetype(read));
            entries.insert(QString::fromUtf8(archive_entry_pathname_utf8(entry)), content);
        }
    }
    archive_read_free(reader);
    return entries;
}

} // namespace WebSiteTest
