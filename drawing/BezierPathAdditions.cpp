#include "drawing/BezierPathAdditions.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// Qt measures arc angles counter-clockwise with y upwards on screen; the corner arcs below are
// given in the mathematical sense of the path's own coordinates (0 degrees along +x, 90 along +y),
// which is the same angle negated.
void appendCornerArc(QPainterPath &path, const QPointF &centre, qreal radius, qreal fromDegrees)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // A quarter turn towards smaller angles (clockwise in the path's coordinates).
    path.arcTo(box, -fromDegrees, 90);
}

QColor halfWayBlend(const QColor &a, const QColor &b)
{
    return QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2,
                            (a.blueF() + b.blueF()) / 2, (a.alphaF() + b.alphaF()) / 2);
}

} // namespace

QPainterPath BezierPathAdditions::pathWithRect(const QRectF &rect, int withRoundEdges)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    int r = withRoundEdges;
    const qreal half = std::min(w, h) / 2;
    if (r > half)
        r = static_cast<int>(std::trunc(half));
    r = std::max(r, 0);

    QPainterPath path;
    path.moveTo(0, r);
    path.lineTo(0, h - r);
    if (r > 0)
        appendCornerArc(path, {qreal(r), h - r}, r, 180);
    path.lineTo(w - r, h);
    if (r > 0)
        appendCornerArc(path, {w - r, h - r}, r, 90);
    path.lineTo(w, r);
    if (r > 0)
        appendCornerArc(path, {w - r, qreal(r)}, r, 0);
    path.lineTo(r, 0);
    if (r > 0)
        appendCornerArc(path, {qreal(r), qreal(r)}, r, 270);
    path.closeSubpath();
    path.translate(rect.x(), rect.y());
    return path;
}

void BezierPathAdditions::fillPath(QPainter &painter, const QPainterPath &path,
                                   const QColor &withGradientFromColor, const QColor &toColor)
{
    if (!painter.isActive())
        return;
    if (!isDrawingToScreen(painter)) {
        painter.fillPath(path, halfWayBlend(withGradientFromColor, toColor));
        return;
    }
    const QRectF bounds = path.boundingRect();
    QLinearGradient gradient(bounds.x(), bounds.y(), bounds.x(), bounds.y() + bounds.height());
    gradient.setColorAt(0, withGradientFromColor);
    gradient.setColorAt(1, toColor);
    gradient.setSpread(QGradient::PadSpread);
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    painter.fillPath(path, gradient);
}

bool BezierPathAdditions::isDrawingToScreen(const QPainter &painter)
{
    if (dynamic_cast<const QPagedPaintDevice *>(painter.device()))
        return false;
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine)
        return true;
    switch (engine->type()) {
    case QPaintEngine::Pdf:
    case QPaintEngine::SVG:
    case QPaintEngine::Picture:
    case QPaintEngine::MacPrinter:
        return false;
    default:
        return true;
    }
}

QPainterPath BezierPathAdditions::bezierPathForString(const QString &string, const QFont &withFont)
{
    QPainterPath path;
    path.moveTo(0, 0);
    if (!string.isEmpty())
        path.addText(QPointF(0, 0), withFont, string);
    return path;
}
