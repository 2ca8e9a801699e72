/*
 * Paints the dividers of a splitter with a light bevel and a row of grip dots. QSplitter obtains
 * its handles from createHandle, and each handle passes its whole rectangle to the static
 * drawDividerInRect, which takes the dot positions from gripDotRects.
 */
#include "app/ui/BeveledSplitView.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QSplitterHandle>

#include <cmath>

namespace {

class BeveledSplitViewHandle final : public QSplitterHandle {
public:
    BeveledSplitViewHandle(Qt::Orientation orientation, BeveledSplitView *parent)
        : QSplitterHandle(orientation, parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // A horizontal splitter sets its panes side by side, so its divider is a vertical bar.
        BeveledSplitView::drawDividerInRect(painter, QRectF(rect()), orientation() == Qt::Horizontal);
    }
};

} // namespace

BeveledSplitView::BeveledSplitView(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
    setHandleWidth(dividerThickness());
    // Dragging a divider stops at a pane's minimum size instead of collapsing the pane to nothing.
    setChildrenCollapsible(false);
}

QSplitterHandle *BeveledSplitView::createHandle()
{
    return new BeveledSplitViewHandle(orientation(), this);
}

QList<QRectF> BeveledSplitView::gripDotRects(const QRectF &rect, bool vertical)
{
    QList<QRectF> dots;
    // Eight dots, 4 apart, around the middle. For a height of 100, p runs from 34 to 62, so the
    // dots' tops run from 32 to 60; truncation keeps them on whole pixels for odd lengths.
    for (int i = 0; i <= 28; i += 4) {
        if (vertical) {
            const double p = std::trunc(rect.height() / 2 - 16 + i);
            dots.append(QRectF(rect.x() + 2, p - 2, 2, 2));
        } else {
            const double p = std::trunc(rect.width() / 2 - 16 + i);
            dots.append(QRectF(p, rect.y() + 2, 2, 2));
        }
    }
    return dots;
}

void BeveledSplitView::drawDividerInRect(QPainter &painter, const QRectF &rect, bool vertical)
{
    painter.save();
    // Left to right across a divider between side-by-side panes, top to bottom otherwise.
    QLinearGradient gradient(rect.topLeft(), vertical ? rect.topRight() : rect.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 1));
    gradient.setColorAt(1, QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1));
    painter.fillRect(rect, gradient);

    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.4f), 1));
    // The half-pixel offset centres the 1-wide pen on a pixel row, so the line fills exactly that
    // row.
    painter.drawLine(QLineF(rect.x(), rect.y() + 0.5, rect.x() + rect.width(), rect.y() + 0.5));
    painter.drawLine(QLineF(rect.x(), rect.y() + rect.height() - 0.5, rect.x() + rect.width(),
                            rect.y() + rect.height() - 0.5));

    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // Turned on only now, for the round dots; the fill and lines above need none.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.3f));
    for (const QRectF &dot : gripDotRects(rect, vertical))
        painter.drawEllipse(dot);
    painter.restore();
}
