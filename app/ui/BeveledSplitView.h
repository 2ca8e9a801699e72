#pragma once
// A split view whose divider is a light bevelled bar, 6 points thick, with a row of eight grip dots
// along its middle. "Vertical" is the Mac's sense: panes side by side (Qt::Horizontal).

#include <QList>
#include <QRectF>
#include <QSplitter>

class QPainter;

class BeveledSplitView final : public QSplitter {
    Q_OBJECT
public:
    explicit BeveledSplitView(Qt::Orientation orientation, QWidget *parent = nullptr);

    static constexpr int dividerThickness() { return 6; }
    // Panes side by side.
    bool isVertical() const { return orientation() == Qt::Horizontal; }

    // Draws the divider into the rectangle (in the divider's own coordinates).
    static void drawDividerInRect(QPainter &painter, const QRectF &rect, bool vertical);
    // The 2 by 2 rectangles of the grip dots of a divider.
    static QList<QRectF> gripDotRects(const QRectF &rect, bool vertical);

protected:
    QSplitterHandle *createHandle() override;
};
