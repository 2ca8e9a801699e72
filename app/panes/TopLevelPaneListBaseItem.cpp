/*
 * Supplies the plain behaviour of a sidebar row, which subclasses override: a height of 18, no
 * drawing and no animation, with redraws passed on to the controller.
 */
#include "app/panes/TopLevelPaneListBaseItem.h"

#include "app/panes/TopLevelPaneListController.h"

TopLevelPaneListBaseItem::TopLevelPaneListBaseItem(const QString &displayName,
                                                   TopLevelPaneListController *controller)
    : m_displayName(displayName), m_controller(controller)
{
}

TopLevelPaneListBaseItem::~TopLevelPaneListBaseItem() = default;

int TopLevelPaneListBaseItem::rowHeight() const
{
    return 18;
}

void TopLevelPaneListBaseItem::drawInRect(QPainter &, const QRect &, bool, int) {}

void TopLevelPaneListBaseItem::setAnimationProgress(double) {}

void TopLevelPaneListBaseItem::redrawRow()
{
    // A row without a controller simply skips the redraw.
    if (m_controller)
        m_controller->redrawItem(this);
}
