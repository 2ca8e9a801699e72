/*
 * Draws a category header and turns its triangle when the category opens or closes. setIsOpen
 * starts an animation whose steps come back through setAnimationProgress, which moves the triangle
 * and asks for a redraw; checkIfOpen instead takes the state from the outline and jumps to the end
 * position. Replaced or finished animations are let go through one helper, since that can happen
 * inside their own step.
 */
#include "app/panes/TopLevelPaneListCategory.h"

#include "app/panes/PathPaneBackgroundView.h"
#include "app/panes/TopLevelPaneListBaseItemAnimation.h"
#include "app/panes/TopLevelPaneListController.h"
#include "app/panes/TopLevelPaneListItem.h"
#include "app/panes/TopLevelPaneListOutlineView.h"

#include <QLinearGradient>
#include <QModelIndex>
#include <QPainter>
#include <QPainterPath>

namespace {

// Lets go of an animation that may be running the current step.
void releaseAnimation(std::unique_ptr<TopLevelPaneListBaseItemAnimation> &animation)
{
    if (!animation)
        return;
    // The animation holds a plain pointer to its row and lives on until the event loop deletes it,
    // so its timer must stop now or it could call a row that is gone.
    animation->stop();
    animation.release()->deleteLater();
}

} // namespace

TopLevelPaneListCategory::TopLevelPaneListCategory(const QString &displayName,
                                                   TopLevelPaneListController *controller)
    : TopLevelPaneListBaseItem(displayName, controller)
{
}

TopLevelPaneListCategory::~TopLevelPaneListCategory()
{
    releaseAnimation(m_animation);
}

void TopLevelPaneListCategory::addItem(std::unique_ptr<TopLevelPaneListItem> item)
{
    // The model finds an item's parent through this pointer.
    item->setCategory(this);
    m_items.push_back(std::move(item));
}

bool TopLevelPaneListCategory::isAnimating() const
{
    return m_animation && m_animation->isAnimating();
}

void TopLevelPaneListCategory::setIsOpen(bool open)
{
    m_isOpen = open;
    m_arrowPosition = open ? 1 : 0;
    // A turn still in progress is dropped, and the new one runs its full course from the opposite
    // end.
    releaseAnimation(m_animation);
    m_animation = std::make_unique<TopLevelPaneListBaseItemAnimation>(this);
    m_animation->setDuration(200);
    m_animation->start();
}

void TopLevelPaneListCategory::checkIfOpen()
{
    const TopLevelPaneListOutlineView *view = controller() ? controller()->paneList() : nullptr;
    // Without a controller or an outline the category counts as closed.
    m_isOpen = view && view->isExpanded(controller()->indexForItem(this));
    m_arrowPosition = m_currentArrowPosition = m_isOpen ? 1 : 0;
    releaseAnimation(m_animation);
    redrawRow();
}

void TopLevelPaneListCategory::setAnimationProgress(double value)
{
    if (value > 0.98)
        releaseAnimation(m_animation);
    // The value rises from 0 to 1 in both directions, so closing mirrors it: 0.146 puts the
    // triangle at 0.854.
    m_currentArrowPosition = m_isOpen ? value : 1 - value;
    // The last step lands exactly on the end position, 0 or 1, whatever the eased value was.
    if (value > 0.98)
        m_currentArrowPosition = m_arrowPosition;
    redrawRow();
}

int TopLevelPaneListCategory::rowHeight() const
{
    return 14;
}

void TopLevelPaneListCategory::drawInRect(QPainter &painter, const QRect &rect, bool, int)
{
    const QColor base = TopLevelPaneListOutlineView::functionsListBackgroundColor();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, PathPaneBackgroundView::blended(base, 0.7, Qt::white));
    fill.setColorAt(1, PathPaneBackgroundView::blended(base, 0.1, Qt::white));
    painter.fillRect(rect, fill);
    painter.save();
    painter.setClipRect(rect);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.5));
    // For a row at the origin, 200 wide and 14 high, the ellipse runs from x -20 to 220 and from y
    // -6.2 to 7.8, so the light covers about the upper half; the clip cuts off the rest.
    painter.drawEllipse(QRectF(rect.x() - 0.1 * rect.width(), rect.y() - rect.height() / 2.25,
                               1.2 * rect.width(), rect.height()));
    painter.restore();

    QLinearGradient dark(0, rect.top(), 0, rect.bottom());
    dark.setColorAt(0, PathPaneBackgroundView::blended(base, 0.7, Qt::black));
    dark.setColorAt(1, Qt::black);

    QPainterPath triangle;
    triangle.moveTo(-4, -4);
    triangle.lineTo(4, -4);
    triangle.lineTo(0, 4);
    triangle.closeSubpath();
    QTransform turn;
    turn.translate(rect.x() + 10, rect.y() + rect.height() / 2.0);
    // The triangle is drawn around the origin, and QTransform applies the later call to the points
    // first, so it turns about its own centre and then moves into place. Position 0 gives -90
    // degrees, 0.5 gives -45 and 1 gives 0.
    turn.rotate(-90 * (1 - m_currentArrowPosition));
    const QPainterPath arrow = turn.map(triangle);

    QFont font;
    font.setBold(true);
    font.setPointSizeF(11);
    font.setPixelSize(11);
    QPainterPath title;
    title.addText(QPointF(20, rect.y() + rect.height() - 4), font, displayName());

    for (const QPainterPath &path : {arrow, title}) {
        painter.fillPath(path.translated(0, 1), Qt::white); // the crisp light edge below
        painter.fillPath(path, Qt::black);
        painter.fillPath(path, dark);
    }
    painter.restore();
}
