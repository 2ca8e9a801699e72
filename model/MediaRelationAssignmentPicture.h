#pragma once
// The region of a picture that shows one container (a face in a group photo). The rectangle is in
// fractions of the picture's width and height, x and y from the picture's lower-left corner; the
// whole picture is (0, 0, 1, 1). It is stored in `rectData` as a keyed archive of the rectangle.

#include "model/BaseMediaRelationAssignment.h"

#include <QRectF>

class MediaRelationAssignmentPicture final : public BaseMediaRelationAssignment {
public:
    // A new assignment covers the middle fifth of the picture: (0.4, 0.4, 0.2, 0.2).
    void awakeFromInsert() override;

    // Archives the rectangle into `rectData` through the observed setter.
    void setRect(const QRectF &rect);
    // The stored rectangle; (-1, -1, -1, -1) when `rectData` is empty or cannot be read (logged).
    QRectF rect() const;

    // The bytes `rectData` holds for a rectangle.
    static QByteArray archivedRect(const QRectF &rect);
};
