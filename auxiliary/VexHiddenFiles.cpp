/*
 * Stores and reads one blob per identifier, each in its own dot file.
 */
#include "auxiliary/VexHiddenFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString VexHiddenFiles::pathForIdentifier(const QString &identifier)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/.") +
           identifier;
}

bool VexHiddenFiles::writeData(const std::optional<QByteArray> &data, const QString &identifier)
{
    // An empty array is not absent: it goes on and leaves an empty file.
    if (!data)
        return false;
    const QString path = pathForIdentifier(identifier);
    // Opening a file for writing does not create its folder, so that comes first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(*data) == data->size();
}

std::optional<QByteArray> VexHiddenFiles::readDataWithIdentifier(const QString &identifier)
{
    QFile file(pathForIdentifier(identifier));
    // An existing empty file gives an empty array, not nullopt.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
