/*
 * Finds places for boxes arranged in rows. The row heights are measured first from boxes sorted by
 * row; the vertical start of a row is then the sum of the entries before it, and a new box goes
 * into the horizontal gap closest to a wanted x. Nothing is kept between calls, so the caller
 * passes the measured rows and the boxes already placed each time.
 */
#include "charts/FamilyChartBoxPlacement.h"

#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace FamilyChartBoxPlacement {

Rows measureRowHeights(const std::vector<RowBox> &sortedBoxes)
{
    Rows rows;
    double h = 0;
    std::optional<int> previous;
    for (const RowBox &box : sortedBoxes) {
        if (!previous || *previous != box.row) {
            if (!previous)
                rows.firstRow = box.row;
            // A change of row number closes the row before it, which is why the input must be
            // sorted. h is not reset afterwards: heights 40, 60, 50 in three rows give 40, 60, 60.
            if (h > 0)
                rows.heights.push_back(int(h));
            previous = box.row;
        }
        h = std::max(h, box.height);
    }
    if (h > 0)
        rows.heights.push_back(int(h));
    return rows;
}

int startPositionForRow(const Rows &rows, int row)
{
    if (rows.firstRow == INT_MIN || row <= rows.firstRow)
        return 0;
    int position = 0;
    // Computed in long long, so that firstRow plus the count cannot overflow; a row past the last
    // entry gets the position after that entry. With heights 40 and 60 from row 0, row 2 starts at
    // 110 + 130 = 240.
    const long long last = std::min<long long>(row, static_cast<long long>(rows.firstRow) +
                                                        static_cast<long long>(rows.heights.size()));
    for (long long r = rows.firstRow; r < last; ++r)
        position += rows.heights[size_t(r - rows.firstRow)] + 70;
    return position;
}

QPointF findFreeSpot(const Rows &rows, int row, const QSizeF &size, double nearX,
                     std::vector<QRectF> placedInRow)
{
    const int needed = int(size.width() + 40);
    double rowHalf = 0;
    if (rows.firstRow != INT_MIN && row >= rows.firstRow &&
        static_cast<long long>(row) - rows.firstRow < static_cast<long long>(rows.heights.size()))
        rowHalf = rows.heights[size_t(row - rows.firstRow)] / 2.0;
    const int rowTop = startPositionForRow(rows, row);

    std::sort(placedInRow.begin(), placedInRow.end(),
              [](const QRectF &a, const QRectF &b) { return a.x() < b.x(); });
    constexpr double open = std::numeric_limits<double>::infinity();
    double best = nearX;
    double bestDistance = open;
    double previousEnd = -open;
    for (size_t i = 0; i <= placedInRow.size(); ++i) {
        const double gapEnd = i < placedInRow.size() ? double(int(placedInRow[i].x())) : open;
        if (gapEnd - previousEnd > needed) {
            // For nearX 100, a width of 80 (needed 120) and one box from 150 to 250, the left gap
            // gives 150 - 120 = 30 at distance 70, the right gap 290 at distance 190, so 30 wins.
            double candidate = std::max(previousEnd, nearX);
            if (candidate + needed > gapEnd)
                candidate = gapEnd - needed;
            const double distance = std::fabs(candidate - nearX);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = candidate;
            }
        }
        if (i < placedInRow.size())
            previousEnd = double(int(placedInRow[i].x() + placedInRow[i].width() + 40));
    }
    // A row without an entry has rowHalf 0, so the box is then centred on the row's start
    // position.
    return {best, rowTop + rowHalf - size.height() / 2};
}

} // namespace FamilyChartBoxPlacement
