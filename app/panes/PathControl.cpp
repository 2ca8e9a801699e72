/*
 * Draws a path of descriptions as overlapping arrow segments and turns mouse clicks into delegate
 * calls. layoutPath measures the segments and fills parallel lists in path order, so one index
 * means the same entry in the descriptions, the segments and the rectangles. Painting and hit
 * testing both read those lists. The buttons answer on press, while a segment answers on release,
 * if the mouse is still over it.
 */
#include "app/panes/PathControl.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "model/FunctionPaneDescription.h"
#include "platform/images/Images.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Measuring and painting share this font; a different one in either place would make names miss
// the widths computed for them.
QFont nameFont()
{
    QFont font;
    font.setPointSizeF(10);
    return font;
}

// The icon under a soft dark shadow (black 0.8, blur 2, no offset), drawn as a few widening halos.
void drawIconWithShadow(QPainter &painter, const QImage &icon, const QRectF &target)
{
    QImage shadow(icon.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter shadowPainter(&shadow);
        shadowPainter.drawImage(shadow.rect(), icon);
        // SourceIn keeps the icon's alpha and replaces its colours, leaving a black silhouette.
        // The inner block ends this painter before the image is used as a source.
        shadowPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shadowPainter.fillRect(shadow.rect(), QColor::fromRgbF(0, 0, 0, 0.8));
    }
    painter.save();
    // For a 12 by 12 target the halos are 16 and then 14 points wide, each at an opacity of 0.8 *
    // 0.25 = 0.2 where the icon is opaque.
    for (double spread : {2.0, 1.0}) {
        painter.setOpacity(0.25);
        painter.drawImage(target.adjusted(-spread, -spread, spread, spread), shadow);
    }
    painter.restore();
    painter.drawImage(target, icon);
}

} // namespace

PathControl::PathControl(QWidget *parent) : Bar(parent)
{
    setDrawBlackLineAtTop(false);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool PathControl::hasSiblingArrows(const FunctionPaneDescription &description)
{
    const QVariantMap &attributes = description.localFunctionPaneAttributes();
    return attributes.value(QStringLiteral("forwardBackwardObjectsArray")).toList().size() > 1 &&
           attributes.value(QStringLiteral("nextObject")).isValid() &&
           attributes.value(QStringLiteral("previousObject")).isValid();
}

PathControl::Segment PathControl::segmentForDescription(const FunctionPaneDescription &description,
                                                        bool isLast)
{
    Segment segment;
    // A description without a registered pane class keeps an empty name and no icon, and still
    // gets a segment 45 wide.
    if (const FunctionPaneClass *paneClass = functionPaneClassForDescription(description)) {
        if (paneClass->displayNameWithDescription)
            segment.name = paneClass->displayNameWithDescription(description);
        if (paneClass->displayIconWithDescription)
            segment.icon = paneClass->displayIconWithDescription(description);
    }
    segment.hasArrows = isLast && hasSiblingArrows(description);
    const double textWidth = QFontMetricsF(nameFont()).horizontalAdvance(segment.name);
    // A name 60.4 wide with arrows and an icon gives int(60.4 + 45 + 30) + 16 = 151. The paint
    // offsets for arrows (30) and icon (16) must match these amounts.
    segment.width = int(textWidth + 45 + (segment.hasArrows ? 30 : 0)) + (segment.icon.isNull() ? 0 : 16);
    return segment;
}

QRectF PathControl::flipped(double x, double y, double w, double h) const
{
    // In a bar 32 high, a box 12 high whose bottom is at 11 gets the top 32 - 11 - 12 = 9.
    return {x, height() - y - h, w, h};
}

void PathControl::setFunctionPaneDescriptions(
    const QList<std::shared_ptr<FunctionPaneDescription>> &descriptions)
{
    m_descriptions = descriptions;
    updatePath();
}

void PathControl::updatePath()
{
    ++m_updateRequests;
    layoutPath();
    update();
}

void PathControl::resizeEvent(QResizeEvent *event)
{
    Bar::resizeEvent(event);
    layoutPath();
}

void PathControl::changeEvent(QEvent *event)
{
    Bar::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        updatePath();
}

// Neighbours overlap by 20, the width of a cap, so each segment adds its width less 20. Widths 100
// and 80 give a total of 140. Going from the right, the second gets X = 140 - 80 = 60 and the
// first X = 80 - 100 = -20; drawing starts at X + 20, so the first begins at 0. Prepending
// restores path order.
void PathControl::layoutPath()
{
    m_pathRects.clear();
    m_segmentRects.clear();
    m_segments.clear();
    m_segmentX.clear();
    double total = 0;
    for (qsizetype i = 0; i < m_descriptions.size(); ++i) {
        // The pointer is dereferenced unchecked, so the path must not hold a null description.
        m_segments.append(segmentForDescription(*m_descriptions[i], i == m_descriptions.size() - 1));
        total += m_segments.last().width - 20;
    }
    // The last end cap reaches 20 past the total, and the two buttons take the rightmost 40
    // points, which leaves a gap of 10. In a bar 400 wide a total of 500 is cut to 330; the layout
    // still runs from the right, so the first segments slide out past the left edge.
    m_pathIsCut = total > width() - 70;
    if (m_pathIsCut)
        total = int(width() - 70);
    // Reset on each layout, since a path without arrows leaves them untouched below; an empty
    // rectangle contains no point and so takes no clicks.
    m_backButtonRect = m_forwardButtonRect = QRectF();
    double x = total;
    for (qsizetype i = m_segments.size() - 1; i >= 0; --i) {
        const Segment &segment = m_segments[i];
        const double w = segment.width;
        const double X = x - w;
        x = X + 20;
        m_segmentX.prepend(X);
        m_segmentRects.prepend(flipped(X + 20, 0, w, 32));
        const double a = segment.hasArrows ? 30 : 0;
        if (segment.hasArrows) {
            const QImage back = Images::imageNamed(QStringLiteral("pathBackButton.png"));
            const QImage forward = Images::imageNamed(QStringLiteral("pathForwardButton.png"));
            m_backButtonRect = flipped(X + 38, 11, back.width(), back.height());
            m_forwardButtonRect = flipped(X + 51, 11, forward.width(), forward.height());
        }
        // The arrows take the clicks on the segment that carries them.
        m_pathRects.prepend(flipped(X + 40 + a, 0, w - 20, segment.hasArrows ? 2 : 32));
    }
}

void PathControl::paintEvent(QPaintEvent *)
{
    // Laid out again on each paint, because names and icons are asked from the descriptions and
    // may have changed since the last layout.
    layoutPath();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBar(painter);

    const QImage begin = Images::imageNamed(QStringLiteral("pathBegin.png"));
    const QImage middle = Images::imageNamed(QStringLiteral("pathMiddle.png"));
    const QImage end = Images::imageNamed(QStringLiteral("pathEnd.png"));
    const QImage beginHighlighted = Images::imageNamed(QStringLiteral("pathBeginHighlighted.png"));
    const QImage middleHighlighted = Images::imageNamed(QStringLiteral("pathMiddleHighlighted.png"));
    const QImage endHighlighted = Images::imageNamed(QStringLiteral("pathEndHighlighted.png"));
    const QImage beginSelected = Images::imageNamed(QStringLiteral("pathBeginSelected.png"));
    const QImage middleSelected = Images::imageNamed(QStringLiteral("pathMiddleSelected.png"));
    const QImage endSelected = Images::imageNamed(QStringLiteral("pathEndSelected.png"));

    painter.setFont(nameFont());
    // From the last segment to the first, so that each end cap lies over the begin cap to its right.
    for (qsizetype i = m_segments.size() - 1; i >= 0; --i) {
        const Segment &segment = m_segments[i];
        const double w = segment.width;
        const double X = m_segmentX[i];
        const bool pressed = i == m_indexOfClickedPath;
        const bool last = i == m_segments.size() - 1;
        // The pressed look wins over the highlighted look of the last segment.
        const QImage &b = pressed ? beginSelected : last ? beginHighlighted : begin;
        const QImage &m = pressed ? middleSelected : last ? middleHighlighted : middle;
        const QImage &e = pressed ? endSelected : last ? endHighlighted : end;
        painter.drawImage(flipped(X + 20, 0, 20, 32), b);
        painter.drawImage(flipped(X + 40, 0, w - 40, 32), m);
        painter.drawImage(flipped(X + w, 0, 20, 32), e);

        const double a = segment.hasArrows ? 30 : 0;
        const double iconSpace = segment.icon.isNull() ? 0 : 16;
        // Engraved: a half-transparent white copy one point right and below.
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.5));
        painter.drawText(QPointF(X + 39 + iconSpace + a, height() - 9), segment.name);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(X + 38 + iconSpace + a, height() - 10), segment.name);
        if (!segment.icon.isNull())
            drawIconWithShadow(painter, segment.icon, flipped(X + 37 + a, 11, 12, 12));
        if (segment.hasArrows) {
            painter.drawImage(m_backButtonRect.topLeft(),
                              Images::imageNamed(QStringLiteral("pathBackButton.png")));
            painter.drawImage(m_forwardButtonRect.topLeft(),
                              Images::imageNamed(QStringLiteral("pathForwardButton.png")));
        }
    }
    if (m_pathIsCut)
        drawFadeOutAtLeft(painter);

    const QImage close = Images::imageNamed(QStringLiteral("pathCloseButton.png"));
    const int closeMargin = int((height() - close.width()) * 0.5);
    // The dimming is only visual: mousePressEvent does not look at the number of descriptions, so
    // the delegate hears of the click either way.
    painter.setOpacity(m_descriptions.size() <= 1 ? 0.3 : 1.0);
    painter.drawImage(
        flipped(width() - close.width() - closeMargin, closeMargin, close.width(), close.height()), close);
    const QImage newWindow = Images::imageNamed(QStringLiteral("pathNewWindowButton.png"));
    const int windowMargin = int((height() - newWindow.width()) * 0.5);
    painter.setOpacity(m_descriptions.isEmpty() ? 0.3 : 1.0);
    painter.drawImage(flipped(width() - newWindow.width() - windowMargin - 20, windowMargin,
                              newWindow.width(), newWindow.height()),
                      newWindow);
}

void PathControl::mousePressEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    // The buttons are tested before the segments, so they win where a segment's area reaches under
    // them. Without a delegate these areas are skipped and only segments react.
    if (m_delegate) {
        if (flipped(width() - 20, 0, 20, 32).contains(point))
            return m_delegate->didClickOnCloseButton();
        if (flipped(width() - 40, 0, 20, 32).contains(point))
            return m_delegate->didClickOnDeferButton();
        if (m_backButtonRect.contains(point))
            return m_delegate->didClickOnBackButton();
        if (m_forwardButtonRect.contains(point))
            return m_delegate->didClickOnForwardButton();
    }
    for (qsizetype i = 0; i < m_pathRects.size(); ++i) {
        if (m_pathRects[i].contains(point)) {
            m_indexOfClickedPath = int(i);
            update();
            return;
        }
    }
    Bar::mousePressEvent(event);
}

void PathControl::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = m_indexOfClickedPath;
    // The upper bound matters when the path became shorter between press and release.
    const bool inside =
        pressed >= 0 && pressed < m_pathRects.size() && m_pathRects[pressed].contains(event->position());
    // Cleared before the delegate is called, as that call may replace the path; the local copy
    // still names the pressed segment. The control must survive the call, since the base handler
    // and update() run on it afterwards.
    m_indexOfClickedPath = -1;
    if (inside && m_delegate)
        m_delegate->didClickPathAtIndex(pressed);
    Bar::mouseReleaseEvent(event);
    update();
}
