/*
 * Paints the frame and the drop overlay from the rectangles and state flags kept by the rest of
 * the class. paintEvent works from back to front: shadow, filled shape, body, tab gradient, gloss,
 * edge lines, title, close button. The frontmost frame of a stack paints tab and body as one
 * shape, the others their tab alone. paintDropOverlay is called by the overlay widget and takes
 * its movement from the phase that the drop timer advances.
 */
#include "app/panes/FunctionPaneSubViewContainerView.h"

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/images/Images.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QColor blend(const QColor &color, double fraction, const QColor &towards)
{
    return ColorAdditions::blendedColorWithFraction(color, fraction, towards);
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// A vertical gradient from `bottom` at the rect's lower edge to `top` at its upper edge.
void fillWithGradient(QPainter &painter, const QPainterPath &path, const QRectF &rect, const QColor &bottom,
                      const QColor &top)
{
    QLinearGradient gradient(rect.bottomLeft(), rect.topLeft());
    gradient.setColorAt(0, bottom);
    gradient.setColorAt(1, top);
    painter.fillPath(path, gradient);
}

// A soft shadow below and to the right of the path.
void dropShadow(QPainter &painter, const QPainterPath &path, double alpha)
{
    // Three copies of the path, widened by 3, 2 and 1 pixels, lie over each other, so the shadow
    // is densest near the path and fades outwards. With alpha 0.7 each adds about 0.12 and the
    // unwidened copy below 0.35.
    for (int spread = 3; spread >= 1; --spread) {
        QPainterPathStroker stroker;
        stroker.setWidth(spread * 2);
        const QPainterPath grown = path.united(stroker.createStroke(path)).translated(2, 2);
        painter.fillPath(grown, withAlpha(Qt::black, alpha / 6));
    }
    painter.fillPath(path.translated(2, 2), withAlpha(Qt::black, alpha / 2));
}

} // namespace

// The outline is built at the origin and then moved to the tab's place. Only the top corners are
// round; the square bottom joins the body. The radius is 8 but at most half the shorter side, so
// the two arcs cannot overlap: a tab 13 wide gets 6.
QPainterPath FunctionPaneSubViewContainerView::topBarPath() const
{
    const QRectF tab = rectForTopBar();
    const double half = std::min(tab.width(), tab.height()) / 2;
    const double radius = half >= 8 ? 8 : std::trunc(half);
    QPainterPath path;
    const double w = tab.width();
    const double h = tab.height();
    path.moveTo(0, h);
    path.lineTo(0, radius);
    path.arcTo(QRectF(0, 0, 2 * radius, 2 * radius), 180, -90);
    path.lineTo(w - radius, 0);
    path.arcTo(QRectF(w - 2 * radius, 0, 2 * radius, 2 * radius), 90, -90);
    path.lineTo(w, h);
    path.closeSubpath();
    return path.translated(tab.topLeft());
}

void FunctionPaneSubViewContainerView::paintEvent(QPaintEvent *)
{
    if (!m_controller)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool mainWindow = isInMainWindow();
    const QColor header = ColorAdditions::paneTabHeaderColor();
    const QColor base = mainWindow ? header : blend(header, 0.5, Qt::gray);
    const bool frontmost = isFrontmost();
    const bool showClose = closeButtonShown();
    const QRectF body = rectForBody();
    const QRectF tab = rectForTopBar();
    const QPainterPath tabPath = topBarPath();
    QPainterPath shape = tabPath;
    // The body begins exactly where the tab ends, so uniting them gives one outline and one shadow
    // without a seam.
    if (frontmost) {
        QPainterPath bodyPath;
        bodyPath.addRect(body);
        shape = shape.united(bodyPath);
    }

    // Comes first, so that the fill after it covers the shadow inside the shape and leaves just
    // the rim.
    dropShadow(painter, shape, frontmost ? 0.7 : 0.3);
    painter.fillPath(shape, base);

    if (frontmost) {
        QPainterPath bodyPath;
        bodyPath.addRect(body);
        if (m_controller->drawBackgroundWithGradient())
            fillWithGradient(painter, bodyPath, body, QColor::fromRgbF(1, 1, 1, 1),
                             blend(Qt::white, 0.4, header));
        else
            painter.fillPath(bodyPath, Qt::white);
    }

    const QColor darker = blend(base, 0.15, Qt::black);
    const bool hover = m_mouseInTopBar && mainWindow;
    // The frontmost tab looks the same with or without the pointer over it; hover brightens only
    // the tabs behind it, and only in the active window.
    if (frontmost)
        fillWithGradient(painter, tabPath, tab, blend(base, 0.2, Qt::black), base);
    else if (hover)
        fillWithGradient(painter, tabPath, tab, blend(darker, 0.25, Qt::black),
                         blend(darker, 0.05, Qt::white));
    else
        fillWithGradient(painter, tabPath, tab, blend(darker, 0.35, Qt::black), darker);

    // The clip holds the gloss inside the rounded tab and must be undone before the lines and the
    // title. The ellipse is half as wide again as the tab and starts above it: for a height of 20
    // it reaches about 11 pixels down at the middle.
    painter.save();
    painter.setClipPath(tabPath);
    QPainterPath gloss;
    gloss.addEllipse(
        QRectF(tab.x() - 0.25 * tab.width(), tab.y() - tab.height() / 2.25, 1.5 * tab.width(), tab.height()));
    painter.fillPath(gloss, withAlpha(Qt::white, frontmost ? 0.35 : (hover ? 0.3 : 0.2)));
    painter.restore();

    painter.setPen(QPen(withAlpha(Qt::black, 0.3), 1));
    // The half pixel centres the one-pixel pen on a pixel row, which keeps the line sharp under
    // antialiasing.
    painter.drawLine(QPointF(tab.left(), tab.bottom() - 0.5), QPointF(tab.right(), tab.bottom() - 0.5));
    painter.setPen(QPen(withAlpha(Qt::white, frontmost ? 0.4 : 0.25), 1));
    painter.drawLine(QPointF(tab.left() + 6, tab.top() + 0.5), QPointF(tab.right() - 6, tab.top() + 0.5));
    if (frontmost) {
        painter.setPen(QPen(withAlpha(Qt::black, 0.2), 1));
        painter.drawLine(QPointF(m_drawMargins, tab.bottom() + 0.5),
                         QPointF(width() - m_drawMargins, tab.bottom() + 0.5));
    }

    // Title, with the item count when there is one; the name is outside text and stays plain.
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(10);
    QFont regular = bold;
    regular.setBold(false);
    const QString name = m_controller->displayName();
    // -1 stands for no count; a count of 0 is shown as (0).
    const QString count = m_controller->numberOfItemsForDisplayName() != -1
                              ? QStringLiteral("  (%1)").arg(m_controller->numberOfItemsForDisplayName())
                              : QString();
    const double nameWidth = QFontMetricsF(bold).horizontalAdvance(name);
    const double countWidth = QFontMetricsF(regular).horizontalAdvance(count);
    QRectF titleRect(tab.x() + 8, tab.y() + 4, tab.width() - 16, 14);
    // The button ends 17 pixels into the tab and the title area begins at 8. Centred text with at
    // least 20 pixels to spare starts at 18 or later and clears the button; longer text has its
    // area moved to start at 22.
    if (showClose && nameWidth + countWidth > titleRect.width() - 20)
        titleRect.adjust(14, 0, 0, 0);
    // Centres name and count as one line. Only the name is shortened: with 100 pixels available
    // and a count of 30, the name gets 70. If the count alone is too wide, the name's share is 0
    // rather than negative.
    const auto drawTitle = [&](const QRectF &rect, const QColor &nameColor, const QColor &countColor) {
        const double available = rect.width();
        const QString shownName =
            QFontMetricsF(bold).elidedText(name, Qt::ElideRight, std::max(0.0, available - countWidth));
        const double shownWidth = QFontMetricsF(bold).horizontalAdvance(shownName) + countWidth;
        double x = rect.x() + std::max(0.0, (available - shownWidth) / 2);
        painter.setFont(bold);
        painter.setPen(nameColor);
        painter.drawText(QRectF(x, rect.y(), shownWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         shownName);
        x += QFontMetricsF(bold).horizontalAdvance(shownName);
        if (!count.isEmpty()) {
            painter.setFont(regular);
            painter.setPen(countColor);
            // One pixel of slack keeps rounding from cutting off the closing bracket.
            painter.drawText(QRectF(x, rect.y(), countWidth + 1, rect.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, count);
        }
    };
    // A light copy, one pixel down and to the right and drawn first, makes the text look engraved.
    drawTitle(titleRect.translated(1, 1), withAlpha(Qt::white, frontmost ? 0.8 : 0.4),
              withAlpha(Qt::white, 0.5));
    drawTitle(titleRect, palette().color(QPalette::WindowText), palette().color(QPalette::WindowText));

    if (showClose) {
        const QRectF button = rectForCloseButton();
        const QImage image =
            Images::imageNamed(QStringLiteral("PaneSubViewCloseButton.png"), button.size().toSize());
        if (!image.isNull())
            painter.drawImage(button, image);
    }
}

void FunctionPaneSubViewContainerView::paintDropOverlay(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF drop = rectForBody();
    painter.fillRect(drop, withAlpha(Qt::black, 0.7));
    const QRectF dashed = drop.adjusted(20, 40, -20, -40);
    QPainterPath outline;
    outline.addRoundedRect(dashed, 10, 10);
    QPen pen(Qt::white, 10);
    // The default square cap would lengthen each dash by 5 pixels at both ends and so close the
    // gaps of 10.
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({2, 1});
    // Dash lengths and offset count in pen widths, so one tick moves the outline by 0.1 of 10, one
    // pixel. The pattern is 3 widths long and repeats after 30 ticks, 1.5 seconds.
    pen.setDashOffset(dropAnimationLinePhase() / 10.0);
    painter.setPen(withAlpha(Qt::black, 0.2));
    painter.strokePath(outline.translated(3, 3), QPen(withAlpha(Qt::black, 0.2), 10));
    painter.strokePath(outline, pen);
    const QString text = m_controller ? m_controller->dropInformativeString() : QString();
    if (text.isEmpty())
        return;
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(16);
    painter.setFont(font);
    const QRectF textRect = dashed.adjusted(20, 20, -20, -20);
    const QRectF measured =
        QFontMetricsF(font).boundingRect(textRect, Qt::AlignHCenter | Qt::TextWordWrap, text);
    // Text too tall for the outline is left out altogether rather than cut off.
    if (measured.height() >= dashed.height())
        return;
    painter.setPen(Qt::white);
    painter.drawText(QRectF(textRect.x(), dashed.center().y() - measured.height() / 2, textRect.width(),
                            measured.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, text);
}
