#include "app/panes/ButtonBar.h"

#include <cmath>

ButtonBar::ButtonBar(QWidget *parent) : Bar(parent) {}

void ButtonBar::discardHolder()
{
    if (!m_holder)
        return;
    // A control of the holder may be the one whose click led here: it goes after its event.
    m_holder->hide();
    m_holder->deleteLater();
    m_holder = nullptr;
    m_rightViews.clear();
}

void ButtonBar::beginPopulating()
{
    discardHolder();
    m_hasItems = false;
    m_spaceOccupiedLeft = m_spaceOccupiedRight = 0;
    m_holder = new QWidget(this);
    m_holder->setGeometry(rect());
    m_holder->hide();
}

void ButtonBar::addEmtpySpace(int points, bool atRightSide)
{
    (atRightSide ? m_spaceOccupiedRight : m_spaceOccupiedLeft) += points;
}

void ButtonBar::addView(QWidget *view, bool adjustHeight, bool atRightSide)
{
    if (!view)
        return;
    if (!m_holder)
        beginPopulating();
    const int w = view->width();
    const int h = adjustHeight ? qMax(0, height() - 2 * m_spaceAtTopAndBottom) : view->height();
    // Measured from the bottom as the bar's drawing is, each half rounded on its own; then turned
    // into the distance from the top.
    const long bottom = std::lround(height() * 0.5) - std::lround(h * 0.5);
    const int y = height() - int(bottom) - h;
    int x = 0;
    if (atRightSide) {
        x = width() - (w + m_spaceOccupiedRight + m_spaceBetweenViews);
        m_spaceOccupiedRight += w + m_spaceBetweenViews;
        m_rightViews.push_back({view, width() - x});
    } else {
        x = m_spaceOccupiedLeft + m_spaceBetweenViews;
        m_spaceOccupiedLeft += w + m_spaceBetweenViews;
    }
    view->setParent(m_holder);
    view->setGeometry(x, y, w, h);
    view->show();
    m_hasItems = true;
}

void ButtonBar::endPopulating()
{
    if (!m_holder)
        return;
    m_holder->setGeometry(rect());
    m_holder->show();
}

void ButtonBar::flush()
{
    discardHolder();
    m_spaceOccupiedLeft = m_spaceOccupiedRight = 0;
    update();
}

void ButtonBar::resizeEvent(QResizeEvent *event)
{
    Bar::resizeEvent(event);
    if (!m_holder)
        return;
    m_holder->setGeometry(rect());
    for (const RightView &right : m_rightViews) {
        if (right.view)
            right.view->move(width() - right.distanceToRightEnd, right.view->y());
    }
}
