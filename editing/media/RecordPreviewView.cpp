/*
 * Keeps one frame and redraws it centred and scaled to the widget's current size, so a resize
 * needs no new frame.
 */
#include "editing/media/RecordPreviewView.h"

#include <QPainter>

RecordPreviewView::RecordPreviewView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RecordPreviewView::showFrame(const QImage &frame)
{
    m_frame = frame;
    update();
}

// A 640 by 480 frame in a 400 by 240 view becomes 320 by 240 at x 40, y 0; without a frame the
// rectangle is empty.
QRect RecordPreviewView::frameRect() const
{
    if (m_frame.isNull())
        return {};
    QSize size = m_frame.size();
    size.scale(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void RecordPreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frameRect(), m_frame);
    }
}
