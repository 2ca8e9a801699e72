#include "app/panes/Bar.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

Bar::Bar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Bar::setDrawBlackLineAtTop(bool draw)
{
    m_lineAtTop = draw;
    update();
}

void Bar::setDrawBlackLineAtBottom(bool draw)
{
    m_lineAtBottom = draw;
    update();
}

void Bar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawBar(painter);
}

void Bar::changeEvent(QEvent *event)
{
    // The bar looks lighter in a window that is not the active one.
    if (event->type() == QEvent::ActivationChange)
        update();
    QWidget::changeEvent(event);
}

void Bar::drawBar(QPainter &painter)
{
    const bool active = isActiveWindow();
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, active ? QColor::fromRgbF(0.86, 0.86, 0.86) : QColor::fromRgbF(0.93, 0.93, 0.93));
    gradient.setColorAt(1, active ? QColor::fromRgbF(0.66, 0.66, 0.66) : QColor::fromRgbF(0.82, 0.82, 0.82));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor::fromRgbF(0, 0, 0, active ? 0.8 : 0.4));
    if (m_lineAtTop)
        painter.drawLine(0, 0, width(), 0);
    if (m_lineAtBottom)
        painter.drawLine(0, height() - 1, width(), height() - 1);
}

void Bar::drawFadeOutAtLeft(QPainter &painter)
{
    const int fade = qMin(64, width());
    QImage strip(fade, height(), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    {
        QPainter stripPainter(&strip);
        drawBar(stripPainter);
        QLinearGradient mask(0, 0, fade, 0);
        mask.setColorAt(0, Qt::black);
        mask.setColorAt(1, Qt::transparent);
        stripPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        stripPainter.fillRect(strip.rect(), mask);
    }
    painter.drawImage(0, 0, strip);
}
