/*
 * Paints a bar's background and edge lines, and lends the same painting to subclasses. The paint
 * event, drawBar and the fade-out strip go through one drawing routine, which reads the chosen
 * style from the user defaults at each call, so a changed setting shows at the next repaint. The
 * wood texture is shifted by the bar's place in its window, which patternPhase supplies.
 */
#include "app/panes/Bar.h"

#include "auxiliary/VexSystemInformation.h"
#include "drawing/BezierPathAdditions.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace {

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

} // namespace

QString Bar::backgroundStyleKey()
{
    return QStringLiteral("mainWindowToolbarBackground");
}

Bar::Bar(QWidget *parent) : QWidget(parent)
{
    // Whichever window turns active or inactive, ours may have changed its look.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { update(); });
}

// Gives the bar's top left corner in window coordinates. The drawing code negates it: for a bar 40
// points below the window's top, the texture starts at y = -40 in the bar.
QPoint Bar::patternPhase() const
{
    return mapTo(window(), QPoint(0, 0));
}

void Bar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    drawContentWithClipRect(painter, event->rect(), patternPhase());
}

void Bar::drawBar(QPainter &painter)
{
    drawContentWithClipRect(painter, rect(), patternPhase());
}

// The rectangle is ignored and the geometry comes from width() and height(), so the painter's
// origin must be the bar's top left corner.
void Bar::drawContentWithClipRect(QPainter &painter, const QRect &, QPoint phase)
{
    const double w = width();
    const double h = height();
    QPainterPath path;
    path.addRect(QRectF(0, 0, w, h));
    const qint64 style = UserDefaults::standard().integer(backgroundStyleKey());
    if (style == 0) {
        const bool main = isActiveWindow();
        // These values stay for an inactive window in the older look: top and bottom equal, a flat
        // grey.
        double top = 0.92;
        double bottom = 0.92;
        if (VexSystemInformation::RunningOnLeopardOrLater()) {
            top = main ? 0.773 : 0.914;
            bottom = main ? 0.588 : 0.812;
        } else if (main) {
            top = 0.92;
            bottom = 0.84;
        }
        BezierPathAdditions::fillPath(painter, path, grey(top), grey(bottom));
    } else if (style == 1) {
        painter.save();
        QBrush wood(Images::imageNamed(QStringLiteral("Wood.png")));
        // The texture's origin at the window's: the grain runs on from one bar into the next.
        wood.setTransform(QTransform::fromTranslate(-phase.x(), -phase.y()));
        painter.fillPath(path, wood);
        painter.restore();
        BezierPathAdditions::fillPath(painter, path, QColor::fromRgbF(0, 0, 0, 0),
                                      QColor::fromRgbF(0.4f, 0, 0, 0.3f));
    }
    // The lines are drawn for unknown styles too. Without antialiasing a one-point pen fills a
    // single row instead of blurring over two.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto line = [&](const QColor &color, double y) {
        painter.setPen(QPen(color, 1));
        painter.drawLine(QLineF(0, y, w, y));
    };
    // Pixel rows in Qt's downward y: the row's index is the line's y; 0 is the top row.
    if (m_lineAtBottom)
        line(ColorAdditions::black(0.5), h - 1);
    if (m_lineAtTop)
        line(ColorAdditions::black(0.5), 0);
    // The highlight moves up to row 0 when the dark top line is off, so no gap is left above it.
    line(QColor::fromRgbF(1, 1, 1, 0.5f), m_lineAtTop ? 1 : 0);
    painter.restore();
}

void Bar::drawFadeOutAtLeft(QPainter &painter)
{
    const int fade = 64;
    QImage strip(fade, height(), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the strip itself is drawn.
        QPainter stripPainter(&strip);
        drawContentWithClipRect(stripPainter, QRect(0, 0, fade, height()), patternPhase());
        QLinearGradient mask(0, 0, fade, 0);
        mask.setColorAt(0, Qt::black);
        mask.setColorAt(1, Qt::transparent);
        // DestinationIn keeps the strip's pixels and multiplies them by the mask's alpha: opaque
        // at x = 0, about half at x = 32, gone at the right end. The mask's colour plays no part.
        stripPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        stripPainter.fillRect(strip.rect(), mask);
    }
    painter.drawImage(0, 0, strip);
}
