/*
 * Paints one image at the widget's full size, replacing the pixels beneath, alpha included, rather
 * than blending with them.
 */
#include "charts/views/InspectorBackgroundView.h"

#include "platform/images/Images.h"

#include <QPainter>

void InspectorBackgroundView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect(), Images::imageNamed(QStringLiteral("InspectorBackground.png"), size()));
}
