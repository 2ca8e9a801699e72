/*
 * Lays out the sidebar and the pane area and holds the sidebar's width steady while the window
 * changes size. Both setters go through placeAt, which fills or replaces a position and then
 * applies the starting width. On a resize, the width the sidebar has at that moment is read, Qt
 * lays out the splitter, and the width is put back. The divider class supplies the handle and
 * paints it.
 */
#include "app/shell/MainWindowSplitView.h"

#include "platform/images/Images.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

MainWindowSplitView::MainWindowSplitView(QWidget *parent) : QSplitter(Qt::Horizontal, parent)
{
    setHandleWidth(dividerThickness);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

// QSplitter calls this itself when a widget is inserted, which is how the custom divider gets in.
QSplitterHandle *MainWindowSplitView::createHandle()
{
    return new MainWindowSplitViewDivider(orientation(), this);
}

// Handles both first placement and replacement. Index 1 must not be used before index 0 is filled;
// setPaneAreaView sees to that.
void MainWindowSplitView::placeAt(int index, QWidget *view)
{
    if (count() > index) {
        QWidget *old = widget(index);
        replaceWidget(index, view);
        // replaceWidget hands the old widget back without a parent, so it has to be deleted here.
        // Callers must not keep pointers to a replaced view.
        delete old;
    } else {
        insertWidget(index, view);
    }
    if (index == 0) {
        // Dragging the divider stops at this width.
        view->setMaximumWidth(maximumSidebarWidth);
        view->setMinimumWidth(0);
    }
    setStretchFactor(0, 0);
    if (count() > 1)
        setStretchFactor(1, 1);
    keepSidebarWidth(m_sidebarWidth);
}

void MainWindowSplitView::setSidebarView(QWidget *view)
{
    placeAt(0, view);
}

void MainWindowSplitView::setPaneAreaView(QWidget *view)
{
    // An empty widget holds the sidebar's place so that the pane area lands at index 1. A later
    // setSidebarView replaces and deletes it.
    if (count() == 0)
        insertWidget(0, new QWidget);
    placeAt(1, view);
}

QWidget *MainWindowSplitView::sidebarView() const
{
    return count() > 0 ? widget(0) : nullptr;
}

QWidget *MainWindowSplitView::paneAreaView() const
{
    return count() > 1 ? widget(1) : nullptr;
}

void MainWindowSplitView::keepSidebarWidth(int width)
{
    if (count() < 2)
        return;
    // In a splitter 1000 wide, a width of 200 gives 200 and 794, the divider taking 6. A width of
    // 300 is cut to 250, leaving 744.
    const int sidebar = std::min(width, maximumSidebarWidth);
    setSizes({sidebar, std::max(0, this->width() - sidebar - dividerThickness)});
}

// The sidebar keeps its width; the pane area gets the rest.
void MainWindowSplitView::resizeEvent(QResizeEvent *event)
{
    // Before the first layout the sidebar has no width of its own yet.
    const bool laidOut = count() > 1 && event->oldSize().width() > 0 && sizes().value(0) > 0;
    // Must be read before the base class handles the event, since that shares the new space out
    // among both sides. A sidebar dragged to 230 thus stays at 230.
    const int sidebar = laidOut ? sizes().value(0) : m_sidebarWidth;
    QSplitter::resizeEvent(event);
    keepSidebarWidth(sidebar);
}

MainWindowSplitViewDivider::MainWindowSplitViewDivider(Qt::Orientation orientation, QSplitter *parent)
    : QSplitterHandle(orientation, parent)
{
}

QSize MainWindowSplitViewDivider::sizeHint() const
{
    return {MainWindowSplitView::dividerThickness, QSplitterHandle::sizeHint().height()};
}

void MainWindowSplitViewDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QImage divider = Images::imageNamed(QStringLiteral("MainWindowSplitViewDivider.png"));
    // Source mode replaces the pixels, transparency included, instead of blending; SourceAtop then
    // draws the dots only where something has been painted.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (!divider.isNull())
        painter.drawImage(QRectF(rect()), divider, QRectF(divider.rect()));
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.3f));
    for (int k = 0; k < 8; ++k) {
        // Truncating keeps the dots on whole pixels: for a height of 600 or 601 their tops run
        // 282, 286 and so on to 310. Two pixels wide at x 2, they sit in the middle of the 6-pixel
        // divider.
        const double y = std::trunc(height() / 2.0 - 16 + 4 * k) - 2;
        painter.drawEllipse(QRectF(2, y, 2, 2));
    }
}
