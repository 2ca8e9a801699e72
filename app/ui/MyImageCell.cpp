/*
 * Paints a cell's image scaled to fit and centred, and leaves cells without one to the standard
 * delegate.
 */
#include "app/ui/MyImageCell.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

QRectF MyImageCell::imageRectInFrame(const QSizeF &imageSize, const QRectF &frame)
{
    if (imageSize.isEmpty())
        return {};
    // Small images are enlarged as well as large ones reduced. A 100 × 50 image in a 40 × 40 frame
    // becomes 40 × 20 and starts 10 below the top.
    const QSizeF scaled = imageSize.scaled(frame.size(), Qt::KeepAspectRatio);
    return {frame.x() + (frame.width() - scaled.width()) / 2,
            frame.y() + (frame.height() - scaled.height()) / 2, scaled.width(), scaled.height()};
}

void MyImageCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The display role is asked only when the decoration role has no value, so a model may supply
    // the image under either.
    QVariant value = index.data(Qt::DecorationRole);
    if (!value.isValid())
        value = index.data(Qt::DisplayRole);
    QImage image;
    if (value.canConvert<QImage>() && value.userType() == QMetaType::QImage)
        image = value.value<QImage>();
    else if (value.userType() == QMetaType::QPixmap)
        image = value.value<QPixmap>().toImage();
    if (image.isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(imageRectInFrame(QSizeF(image.size()), QRectF(option.rect)), image);
    painter->restore();
}
