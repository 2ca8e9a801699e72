#pragma once
// What the web site tests share: a progress that records what the run showed, reading a written
// page, and unpacking a zip with libarchive.

#include "platform/foundation/Progress.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

namespace WebSiteTest {

class RecordingProgress final : public Progress {
public:
    QStringList calls;
    QList<double> values;
    void setHeadline(const QString &text) override { calls << QStringLiteral("headline:") + text; }
    void setInformativeText(const QString &text) override { calls << QStringLiteral("info:") + text; }
    void setProgressText(const QString &) override {}
    void setProgress(double value) override { values << value; }
    void setIconName(const QString &name) override { calls << QStringLiteral("icon:") + name; }
    void open() override { calls << QStringLiteral("open"); }
    void close() override { calls << QStringLiteral("close"); }
};

inline QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every entry of the zip by its name; the names alone (no content) for folders. Empty when the
// file does not read as a zip.
QMap<QString, QByteArray> unzip(const QString &path);

} // namespace WebSiteTest
