/*
 * Finds the library's resource folder on disk and reads its texts and images from there, with some
 * helpers for service addresses and windows. The folder is looked up anew on each call, and the
 * text and image functions fall back to the key or a null image without it.
 */
#include "auxiliary/TessalineBundle.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QWidget>

namespace TessalineBundle {

QString frameworkBundle()
{
    const QString base = Resources::resourceDirectory();
    for (const QString &folder : {QStringLiteral("Tessaline"), QStringLiteral("Tessaline GC")}) {
        if (QFileInfo(base + u'/' + folder).isDir())
            return folder;
    }
    return {};
}

QString localizedString(const QString &key)
{
    const QString folder = frameworkBundle();
    if (folder.isEmpty())
        return key;
    // The leading :: picks the global function; without it the name would mean this namespace's
    // own.
    return ::localizedString(key, QStringLiteral("Localizable"), folder);
}

QImage imageNamed(const QString &name)
{
    const QString folder = frameworkBundle();
    if (folder.isEmpty())
        return {};
    const QString base = Resources::resourceDirectory() + u'/' + folder + u'/';
    // Drops only the last suffix: "UpdateIcon.png" gives "UpdateIcon", so "UpdateIcon.svg" is
    // tried first.
    const QString stem = QFileInfo(name).completeBaseName();
    if (QFileInfo::exists(base + stem + QStringLiteral(".svg"))) {
        QSvgRenderer renderer(base + stem + QStringLiteral(".svg"));
        QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }
    return QImage(base + name);
}

QUrl serviceURL(const QString &base, const QString &path)
{
    QUrl url(base.trimmed());
    QString prefix = url.path();
    // A base ending in a slash must not give a double one: "/v1/" becomes "/v1", then "/v1/check".
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

bool isWebURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

void centreAndShow(QWidget *window)
{
    // Sized first, because centring works with the final frame size.
    window->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace TessalineBundle
