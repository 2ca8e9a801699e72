#pragma once
// Disk space of a file or of everything below a folder, and sizes as short texts.

#include <QString>

class VexFiles final {
public:
    // The space allocated on disk for the item at the path (not following a link); 0 when it cannot
    // be read.
    static quint64 fileSizeForFileAtPath(const QString &path);
    // With entries below the path: the sum over every entry that is not a folder, at any depth
    // (links are not followed); otherwise the item's own allocation.
    static quint64 fileSizeAtPath(const QString &path);
    // "1023 bytes", "1.0 KB", "1.0 MB", "1.0 GB".
    static QString fileSizeStringForFileSize(quint64 size);
    static QString fileSizeStringForFileAtPath(const QString &path);

    VexFiles() = delete;
};
