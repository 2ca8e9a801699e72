#pragma once
// The page settings a canvas view prints and pages with: the page layout (paper, orientation,
// margins) and the scaling of the drawing on paper (1.0 = 100 %).

#include <QPageLayout>
#include <QRectF>
#include <QSizeF>

struct PrintInfo {
    QPageLayout pageLayout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36),
                           QPageLayout::Point};
    double scalingFactor = 1.0;

    // The printable area of one page in points.
    QSizeF imageablePageSize() const { return pageLayout.paintRect(QPageLayout::Point).size(); }
    // False when pages cannot tile a drawing: an empty printable area or a scaling that is not
    // positive and finite.
    bool canTile() const;
};
