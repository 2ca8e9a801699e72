#include "charts/views/ChartBoxPictureTextAttachmentCell.h"

#include "drawing/objects/BoundedCache.h"
#include "model/Person.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

QSize ChartBoxPictureTextAttachmentCell::cellSize(const QSize &imageSize)
{
    if (imageSize.width() <= 0 || imageSize.height() <= 0)
        return QSize(cellWidth, cellWidth);
    const int height =
        std::max(1, int(std::lround(double(cellWidth) * imageSize.height() / imageSize.width())));
    // A sliver of a panorama or a tower of a picture stays a readable cell.
    return QSize(cellWidth, std::min(height, 4 * cellWidth));
}

namespace {

// The HTML of the pictures encoded so far, by their pixels: a chart of thousands of boxes often
// shows the same picture many times, and encoding it as PNG was most of such a box's cost.
BoundedCache<QByteArray, QString> &encodedPictures()
{
    static BoundedCache<QByteArray, QString> pictures(256);
    return pictures;
}

QByteArray pixelDigest(const QImage &image)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const int header[] = {image.width(), image.height(), int(image.format()), int(image.bytesPerLine())};
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(header), sizeof header));
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    return hash.result();
}

} // namespace

QString ChartBoxPictureTextAttachmentCell::htmlForImage(const QImage &image)
{
    if (image.isNull())
        return {};
    BoundedCache<QByteArray, QString> &encoded = encodedPictures();
    const QByteArray key = pixelDigest(image);
    if (std::optional<QString> known = encoded.find(key))
        return *known;
    const QSize size = cellSize(image.size());
    const QImage scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "PNG"))
        return {};
    const QString html = u"<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\"/>"_s.arg(
        QString::fromLatin1(png.toBase64()), QString::number(size.width()), QString::number(size.height()));
    encoded.insert(key, html);
    return html;
}

void ChartBoxPictureTextAttachmentCell::forgetEncodedPictures()
{
    encodedPictures().clear();
}

const QString &ChartBoxPictureTextAttachmentCell::placeholderHtml()
{
    static const QString html = htmlForImage(Person::noPicturePresentPicture());
    return html;
}

QString ChartBoxPictureTextAttachmentCell::htmlForPerson(const Person &person)
{
    // Asked at twice the cell's size so that the fitted picture is cut no smaller than it is drawn.
    const QImage picture = person.bestImageWithSize(QSizeF(cellWidth * 2, cellWidth * 8));
    if (picture.isNull())
        return placeholderHtml();
    const QString html = htmlForImage(picture);
    return html.isEmpty() ? placeholderHtml() : html;
}
