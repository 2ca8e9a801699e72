/*
 * Turns a name and an optional size into a QImage through a cache. A lookup that misses goes to
 * load, which prefers an SVG of the same base name and renders it at the wanted size, and
 * otherwise reads the bitmap and stretches it when the size differs. The result is labelled, then
 * cached.
 */
#include "platform/images/Images.h"

#include "platform/foundation/Resources.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

struct CacheKey {
    QString name;
    QSize size;
    bool operator==(const CacheKey &) const = default;
};

size_t qHash(const CacheKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.size.width(), key.size.height());
}

QHash<CacheKey, QImage> &cache()
{
    static QHash<CacheKey, QImage> images;
    return images;
}

QImage renderSvg(const QString &path, QSize size)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    // Without a usable size the SVG's own is taken; if that is empty too, there is nothing to draw
    // on.
    if (!size.isValid() || size.isEmpty())
        size = renderer.defaultSize();
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

QImage load(const QString &name, QSize size)
{
    const QFileInfo info(name);
    // "Person.png" becomes "Person"; only the last suffix is dropped, so "a.b.png" looks for
    // "a.b".
    const QString base = info.completeBaseName();
    const QString svg = Resources::pathForResource(base, QStringLiteral("svg"), QStringLiteral("images"));
    // Once an SVG is found the bitmap is not tried, even if rendering gives a null image.
    if (!svg.isEmpty())
        return renderSvg(svg, size);
    QString path = Resources::pathForResource(name, QString(), QStringLiteral("images"));
    if (path.isEmpty())
        return {};
    QImage image(path);
    if (image.isNull() || !size.isValid() || size.isEmpty() || image.size() == size)
        return image;
    return Images::scaledImageWithSize(image, size);
}

} // namespace

namespace Images {

QImage imageNamed(const QString &name)
{
    // The invalid QSize, -1 by -1, is a cache key of its own, apart from the same image asked for
    // at an explicit size.
    return imageNamed(name, QSize());
}

QImage imageNamed(const QString &name, QSize size)
{
    if (name.isEmpty())
        return {};
    const CacheKey key{name, size};
    auto it = cache().constFind(key);
    if (it != cache().constEnd())
        return *it;
    QImage image = load(name, size);
    if (!image.isNull())
        image.setText(QStringLiteral("Name"), QFileInfo(name).completeBaseName());
    // Null results are stored too, so a missing name is not searched for again until clearCache.
    cache().insert(key, image);
    return image;
}

QImage scaledImageWithSize(const QImage &image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    QImage scaled(size, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    QPainter painter(&scaled);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image);
    return scaled;
}

void clearCache()
{
    cache().clear();
}

} // namespace Images
