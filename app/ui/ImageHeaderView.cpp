/*
 * Paints each header section in the standard way and then, if the model supplies an image, draws
 * that image centred over it.
 */
#include "app/ui/ImageHeaderView.h"

#include <QImage>
#include <QPainter>

ImageHeaderView::ImageHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setSortIndicatorShown(true);
}

void ImageHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const QVariant value =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DecorationRole) : QVariant();
    // Only an exact QImage is drawn here; an icon or a pixmap is left to the base class.
    if (value.userType() != QMetaType::QImage)
        return;
    const QImage image = value.value<QImage>();
    // Leaves 2 pixels on each side and does not enlarge: in a 20 × 24 section a 32 × 16 image
    // becomes 16 × 8, while an 8 × 8 one keeps its size.
    const QSize size =
        image.size().scaled(rect.size() - QSize(4, 4), Qt::KeepAspectRatio).boundedTo(image.size());
    QRect target(QPoint(), size);
    target.moveCenter(rect.center());
    painter->drawImage(target, image);
}
