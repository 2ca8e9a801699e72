#pragma once
// A table cell that draws its image (the decoration, else the value when it is an image) scaled
// proportionally to fit the cell, enlarged when smaller, and centred, with smooth scaling.

#include <QStyledItemDelegate>

class MyImageCell final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where an image of that size goes in the frame.
    static QRectF imageRectInFrame(const QSizeF &imageSize, const QRectF &frame);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
