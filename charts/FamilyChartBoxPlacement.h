#pragma once
// The placement of the person boxes inside one bubble of the family chart: generation rows 70
// units apart plus their measured heights, and for each box the free gap of its row nearest to the
// box it hangs from, 40 units kept between neighbours. Widget-free: the bubble hands in its boxes'
// rows and frames and moves the boxes to the points answered.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <climits>
#include <vector>

namespace FamilyChartBoxPlacement {

// The boxes a family chart builds at most, over all its bubbles. Each box brings at most about
// four more drawables (a marriage arc, a hub, a bubble, a bubble link), so a chart stays inside
// what a saved chart can be read back with (Drawplane::maximumObjectCount).
constexpr int maximumBoxCount = 16000;
// The range offered for the options "level" and "bubbleMaxSize" (the builder needs both positive).
constexpr int minimumLevel = 1;
constexpr int maximumLevel = 30;
constexpr int minimumBubbleSize = 1;
constexpr int maximumBubbleSize = 100;

struct Rows {
    int firstRow = INT_MIN;
    // Entry i: the tallest box height met in rows firstRow .. firstRow + i (a running maximum).
    std::vector<int> heights;
};

// The rows of boxes sorted by row, given as (row, height) pairs in that order.
struct RowBox {
    int row = 0;
    double height = 0;
};
Rows measureRowHeights(const std::vector<RowBox> &sortedBoxes);

// Sum over the rows from firstRow to row - 1 that have an entry of (height + 70); 0 when the row
// is not below firstRow.
int startPositionForRow(const Rows &rows, int row);

// The point for a box of the size in the row, near nearX, among the frames of the boxes already
// placed in that row (in any order): the gap nearest to nearX wide enough for the box and 40 units
// (the first of equal distances wins), the box centred vertically on its row.
QPointF findFreeSpot(const Rows &rows, int row, const QSizeF &size, double nearX,
                     std::vector<QRectF> placedInRow);

} // namespace FamilyChartBoxPlacement
