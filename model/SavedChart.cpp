#include "model/SavedChart.h"

#include "drawing/BezierPathAdditions.h"
#include "drawing/GraphicsUtilities.h"
#include "drawing/objects/Drawplane.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtDebug>

namespace {

const QString chartTitleKey = QStringLiteral("title");
const QString drawplaneDataKey = QStringLiteral("drawplaneData");
const QString thumbnailDataKey = QStringLiteral("thumbnailData");
const QString printToMultiplePagesKey = QStringLiteral("printToMultiplePages");

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace

QImage SavedChart::thumbnailFromData(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    // The size is checked before anything is decoded; the allocation limit is the program's own
    // (set here it would refuse every larger picture read afterwards, anywhere).
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    constexpr int largest = 4 * SavedChart::thumbnailSide;
    if (!size.isValid() || size.width() > largest || size.height() > largest)
        return {};
    return reader.read();
}

QString SavedChart::title() const
{
    return stringForKey(chartTitleKey);
}

void SavedChart::setTitle(const QString &title)
{
    if (const Result<void> set = setValueForKey(chartTitleKey, title); !set)
        qWarning().noquote() << "Model:" << set.error();
}

QByteArray SavedChart::drawplaneData() const
{
    return dataForKey(drawplaneDataKey);
}

void SavedChart::setDrawplaneData(const QByteArray &data)
{
    if (const Result<void> set =
            setValueForKey(drawplaneDataKey, data.isNull() ? QVariant() : QVariant(data));
        !set)
        qWarning().noquote() << "Model:" << set.error();
}

QByteArray SavedChart::thumbnailData() const
{
    return dataForKey(thumbnailDataKey);
}

void SavedChart::setThumbnailData(const QByteArray &data)
{
    if (const Result<void> set =
            setValueForKey(thumbnailDataKey, data.isEmpty() ? QVariant() : QVariant(data));
        !set)
        qWarning().noquote() << "Model:" << set.error();
}

bool SavedChart::printToMultiplePages() const
{
    return boolForKey(printToMultiplePagesKey);
}

void SavedChart::setPrintToMultiplePages(bool multiple)
{
    if (const Result<void> set = setValueForKey(printToMultiplePagesKey, multiple); !set)
        qWarning().noquote() << "Model:" << set.error();
}

std::unique_ptr<Drawplane> SavedChart::drawplane() const
{
    auto layer = std::make_unique<Drawplane>();
    const QByteArray data = drawplaneData();
    if (!data.isEmpty()) {
        // A drawing that does not read leaves the layer empty, as one without data.
        if (const Result<void> read = layer->readObjectsFromData(data); !read)
            qWarning().noquote() << "Saved chart not read:" << read.error();
    }
    return layer;
}

QByteArray SavedChart::thumbnailDataForDrawplane(const Drawplane &layer)
{
    // Drawn at four times the thumbnail's size, not at the size of the largest image: a large
    // chart then fills a sixteenth of the pixels, and the thumbnail looks the same. A drawing
    // smaller than that is drawn as before, at its own size.
    constexpr int drawnSide = 4 * thumbnailSide;
    const QImage thumbnail = thumbnailOfPicture(layer.pngImage(drawnSide));
    return thumbnail.isNull() ? QByteArray() : pngBytes(thumbnail);
}

QImage SavedChart::thumbnailOfPicture(const QImage &picture)
{
    return thumbnailOfPicture(picture, thumbnailSide);
}

QImage SavedChart::thumbnailOfPicture(const QImage &picture, int side)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return {};
    const QSize size = GraphicsUtilities::proportionallyScaleSize(QSizeF(picture.size()), QSizeF(side, side))
                           .toSize()
                           .expandedTo(QSize(1, 1));
    QImage thumbnail(size, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), picture);
    painter.end();
    return thumbnail;
}

void SavedChart::setDrawplane(const Drawplane &layer)
{
    setDrawplaneData(layer.data());
    setThumbnailData(thumbnailDataForDrawplane(layer));
}

QImage SavedChart::thumbnailWithFrame() const
{
    const QByteArray data = thumbnailData();
    if (data.isEmpty())
        return {};
    const QImage stored = thumbnailFromData(data);
    if (stored.isNull() || stored.width() <= 0)
        return {};
    // Whatever its stored size, the thumbnail is shown 256 wide.
    const double width = thumbnailSide;
    const double height = thumbnailSide * double(stored.height()) / double(stored.width());
    QImage framed(QSizeF(width + 64, height + 64).toSize(), QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::transparent);
    QPainter painter(&framed);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card(16, 16, width + 32, height + 32);
    // The shadow: black at half opacity, offset 4 to the right and 4 down, softened by a few
    // widening passes in place of a blur of radius 8.
    constexpr int blurSteps = 8;
    for (int step = blurSteps; step >= 1; --step) {
        const double spread = step;
        QColor shadow(0, 0, 0, int(0.5 * 255 / blurSteps));
        painter.fillPath(BezierPathAdditions::pathWithRect(
                             card.translated(4, 4).adjusted(-spread, -spread, spread, spread), 32 + step),
                         shadow);
    }
    painter.fillPath(BezierPathAdditions::pathWithRect(card, 32), Qt::white);
    painter.drawImage(QRectF(32, 32, width, height), stored);
    painter.end();
    return framed;
}
