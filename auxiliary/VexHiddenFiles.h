#pragma once
// A blob of data kept in a hidden file of the user's settings folder under an identifier: the
// identifier "abc" is the file ".abc" in the XDG config folder.

#include <QByteArray>
#include <QString>

#include <optional>

class VexHiddenFiles final {
public:
    static QString pathForIdentifier(const QString &identifier);
    // Replaces the file's content (not atomically); nothing happens for absent data. Answers
    // whether the data was written.
    static bool writeData(const std::optional<QByteArray> &data, const QString &identifier);
    // The file's content; empty when it cannot be read.
    static std::optional<QByteArray> readDataWithIdentifier(const QString &identifier);

    VexHiddenFiles() = delete;
};
