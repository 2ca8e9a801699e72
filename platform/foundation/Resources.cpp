/*
 * Works out the resource folder afresh on each call and builds file paths beneath it. Lookups by
 * name and by extension both start from resourceDirectory(), so a folder given to
 * setResourceDirectory() takes effect on the next lookup and comes ahead of the environment
 * variable, the installed folder and the source tree. An empty override restores the normal
 * search.
 */
#include "platform/foundation/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString &overrideDirectory()
{
    static QString path;
    return path;
}

QString joined(const QString &subfolder)
{
    const QString base = Resources::resourceDirectory();
    return subfolder.isEmpty() ? base : base + u'/' + subfolder;
}

} // namespace

namespace Resources {

QString resourceDirectory()
{
    if (!overrideDirectory().isEmpty())
        return overrideDirectory();
    const QString fromEnv = qEnvironmentVariable("ARBORLY_RESOURCES");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // applicationDirPath() needs the application object. A call made before it exists passes this
    // step by without initialising the static, so a later call can still find the installed
    // folder.
    if (QCoreApplication::instance()) {
        // Looked for once: the program does not move while it runs, and every localised text asks.
        static const QString installed = [] {
            const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../resources");
            return QFileInfo(folder).isDir() ? QDir(folder).canonicalPath() : QString();
        }();
        if (!installed.isEmpty())
            return installed;
    }
    return QStringLiteral(ARBORLY_SOURCE_RESOURCES);
}

void setResourceDirectory(const QString &path)
{
    overrideDirectory() = path;
}

QString pathForResource(const QString &name, const QString &extension, const QString &subfolder)
{
    const QString file = extension.isEmpty() ? name : name + u'.' + extension;
    const QString path = joined(subfolder) + u'/' + file;
    return QFileInfo(path).isFile() ? path : QString();
}

QStringList pathsForResourcesOfType(const QString &extension, const QString &subfolder)
{
    QDir dir(joined(subfolder));
    QStringList paths;
    const QStringList names = dir.entryList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        paths << dir.filePath(name);
    return paths;
}

} // namespace Resources
