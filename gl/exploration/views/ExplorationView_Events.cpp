// The exploration view's mouse input: clicks go to the cards under the pointer in row order, then
// to the delegate; dragging and scrolling pan the picture.

#include "gl/exploration/views/ExplorationView.h"
#include "gl/exploration/views/ExplorationViewPerson.h"
#include "gl/exploration/views/ExplorationViewPersonRow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

bool ExplorationView::visitCardsForClick(QMouseEvent *event, bool doubleClick)
{
    const QPointF point = convertViewPointToGLCoordinates(event->position());
    const bool rightButton = event->button() == Qt::RightButton;
    // A click may regenerate the view: visit a copy of the rows' cards, kept alive meanwhile.
    std::vector<std::shared_ptr<ExplorationViewPerson>> cards;
    for (const auto &row : m_personRows)
        cards.insert(cards.end(), row->explorationViewPersons().begin(), row->explorationViewPersons().end());
    for (const auto &card : cards) {
        if (!card->checkPointInPerson(point))
            continue;
        if (!doubleClick) {
            if (card->handleMouseDown(point, rightButton))
                return true;
            if (m_delegate.unhandledClickOnPerson)
                m_delegate.unhandledClickOnPerson(card.get());
        } else {
            if (card->handleDoubleMouseDown(point)) {
                if (m_delegate.generatedViewForPerson)
                    m_delegate.generatedViewForPerson(card.get());
                return true;
            }
            if (m_delegate.unhandledDoubleClickOnPerson)
                m_delegate.unhandledDoubleClickOnPerson(card.get());
        }
    }
    return false;
}

void ExplorationView::mousePressEvent(QMouseEvent *event)
{
    m_lastDragPoint = event->position();
    if (visitCardsForClick(event, false)) {
        event->accept();
        return;
    }
    GLEngineView::mousePressEvent(event);
}

void ExplorationView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_lastDragPoint = event->position();
    if (visitCardsForClick(event, true)) {
        event->accept();
        return;
    }
    GLEngineView::mouseDoubleClickEvent(event);
}

void ExplorationView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        const QPointF delta = event->position() - m_lastDragPoint;
        m_lastDragPoint = event->position();
        m_targetViewPosition -= delta;
        setCursor(Qt::OpenHandCursor);
    }
    GLEngineView::mouseMoveEvent(event);
}

void ExplorationView::mouseReleaseEvent(QMouseEvent *event)
{
    setCursor(Qt::ArrowCursor);
    GLEngineView::mouseReleaseEvent(event);
}

void ExplorationView::wheelEvent(QWheelEvent *event)
{
    // In lines, as the platform scrolls a list by them: a notch is a few lines.
    const QPointF lines = event->pixelDelta().isNull()
                              ? QPointF(event->angleDelta()) / 120.0 * QApplication::wheelScrollLines()
                              : QPointF(event->pixelDelta()) / 3.0;
    m_targetViewPosition += lines * -3.0;
    event->accept();
}
