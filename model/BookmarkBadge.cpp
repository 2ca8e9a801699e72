/*
 * Draws the bookmark badge over a copy of a label image, or answers the badge alone when there is
 * no image.
 */
#include "model/BookmarkBadge.h"

#include "platform/images/Images.h"

#include <QPainter>

QImage addBookmarkedImageToLabelImage(const QImage &image)
{
    const QString badgeName = QStringLiteral("BookmarkedIcon.png");
    if (image.isNull())
        return Images::imageNamed(badgeName);
    // The conversion gives a format with alpha that QPainter can draw on, and it leaves the
    // caller's image untouched.
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage badge = Images::imageNamed(badgeName, QSize(10, 10));
    if (badge.isNull())
        return result;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    // The badge sits at the image's lower right corner.
    painter.drawImage(QRectF(result.width() - 10, result.height() - 10, 10, 10), badge);
    return result;
}
