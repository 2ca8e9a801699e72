#include "app/panes/ButtonBar.h"

ButtonBar::ButtonBar(QWidget *parent) : Bar(parent) {}

void ButtonBar::discardHolder()
{
    if (!m_holder)
        return;
    // A button of the holder may be the one whose click led here: it goes after its event.
    m_holder->hide();
    m_holder->deleteLater();
    m_holder = nullptr;
}

void ButtonBar::beginPopulating()
{
    discardHolder();
    m_placed.clear();
    m_leftTaken = m_rightTaken = 0;
    m_hasItems = false;
    m_holder = new QWidget(this);
    m_holder->setGeometry(rect());
    m_holder->hide();
}

void ButtonBar::addEmtpySpace(int points, bool atRightSide)
{
    (atRightSide ? m_rightTaken : m_leftTaken) += points;
}

void ButtonBar::addView(QWidget *view, bool adjustHeight, bool atRightSide)
{
    if (!view)
        return;
    if (!m_holder)
        beginPopulating();
    view->setParent(m_holder);
    int &taken = atRightSide ? m_rightTaken : m_leftTaken;
    if (taken > 0)
        taken += spacing;
    m_placed.push_back({view, taken, atRightSide, adjustHeight});
    taken += view->width();
    m_hasItems = true;
    layoutViews();
}

void ButtonBar::endPopulating()
{
    if (!m_holder)
        return;
    m_holder->setGeometry(rect());
    m_holder->show();
    layoutViews();
}

void ButtonBar::flush()
{
    discardHolder();
    m_placed.clear();
    m_leftTaken = m_rightTaken = 0;
    m_hasItems = false;
    update();
}

void ButtonBar::resizeEvent(QResizeEvent *event)
{
    Bar::resizeEvent(event);
    if (m_holder)
        m_holder->setGeometry(rect());
    layoutViews();
}

void ButtonBar::layoutViews()
{
    for (const Placed &placed : m_placed) {
        if (!placed.view)
            continue;
        const int h =
            placed.adjustHeight ? qMax(1, height() - 2 * m_spaceAtTopAndBottom) : placed.view->height();
        const int w = placed.view->width();
        const int x = placed.atRight ? width() - placed.offset - w : placed.offset;
        placed.view->setGeometry(x, (height() - h) / 2, w, h);
    }
}
