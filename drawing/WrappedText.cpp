/*
 * Draws wrapped text from a layout kept between calls. The draw method hands cases it can't
 * reproduce to QPainter::drawText; otherwise it asks isCurrent whether the kept layout fits the
 * call, has layOut rebuild it if not, then paints its lines. The layout holds line positions
 * relative to the rectangle's top left and leaves out alignment offsets, which are worked out at
 * each draw.
 */
#include "drawing/WrappedText.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QTextOption>

#include <algorithm>
#include <cmath>

struct WrappedText::Layout {
    QString string;
    QFont font;
    int dpiX = 0;
    int dpiY = 0;
    qreal width = 0;
    qreal height = 0;
    int flags = 0;
    Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;
    QTextLayout text;
    // What the laid-out lines cover, from the rectangle's top: their widest natural width and
    // their height.
    qreal usedWidth = 0;
    qreal usedHeight = 0;
};

// Constructor and destructor are defined below Layout because the unique_ptr member needs the
// complete type to destroy it.
WrappedText::WrappedText() = default;

WrappedText::~WrappedText() = default;

namespace {

// A flag bit outside this mask sends draw() to drawText.
constexpr int handledFlags = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop |
                             Qt::AlignBottom | Qt::AlignVCenter | Qt::TextWordWrap;

// A painter without a device gives 0, so two such painters compare as equal in isCurrent().
int deviceDpiX(const QPainter &painter)
{
    return painter.device() ? painter.device()->logicalDpiX() : 0;
}

int deviceDpiY(const QPainter &painter)
{
    return painter.device() ? painter.device()->logicalDpiY() : 0;
}

} // namespace

bool WrappedText::isCurrent(const QPainter &painter, const QRectF &rect, int flags,
                            const QString &string) const
{
    // The null test must come first, as nothing is kept before the first layout. The rectangle's
    // position and the pen are not compared: draw() adds the position and the lines take the
    // painter's current pen, so a moved or recoloured text reuses its layout.
    return m_layout && m_layout->flags == flags && m_layout->direction == painter.layoutDirection() &&
           m_layout->width == rect.width() && m_layout->height == rect.height() &&
           m_layout->dpiX == deviceDpiX(painter) && m_layout->dpiY == deviceDpiY(painter) &&
           m_layout->string == string && m_layout->font == painter.font();
}

void WrappedText::layOut(const QPainter &painter, const QRectF &rect, int flags, const QString &string)
{
    m_layout = std::make_unique<Layout>();
    Layout &kept = *m_layout;
    kept.string = string;
    kept.font = painter.font();
    kept.dpiX = deviceDpiX(painter);
    kept.dpiY = deviceDpiY(painter);
    kept.width = rect.width();
    kept.height = rect.height();
    kept.flags = flags;
    kept.direction = painter.layoutDirection();

    // The characters drawText treats specially, replaced as it replaces them.
    QString text = string;
    // Each character is replaced by exactly one, so "\r\n" becomes a space and a line break. The
    // kept string stays unreplaced, since isCurrent() compares it with the caller's.
    for (QChar &c : text) {
        if (c == u'\r' || c == u'\t')
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
    }
    kept.text.setText(text);
    kept.text.setFont(kept.font);
    QTextOption option;
    option.setTextDirection(kept.direction);
    option.setAlignment(Qt::AlignLeft); // each line is placed below, as drawText places it
    kept.text.setTextOption(option);
    kept.text.setCacheEnabled(true);

    // Lines start on whole pixels, a font's leading apart; none is laid out below the rectangle.
    const qreal leading = QFontMetricsF(kept.font).leading();
    const qreal lineWidth = std::max<qreal>(0, rect.width());
    qreal height = -leading;
    qreal width = 0;
    kept.text.beginLayout();
    for (QTextLine line = kept.text.createLine(); line.isValid(); line = kept.text.createLine()) {
        line.setLineWidth(lineWidth);
        height += leading;
        height = std::ceil(height);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        // Tested after the line is placed, so a line crossing the bottom edge is kept and is the
        // last.
        if (height >= rect.height())
            break;
    }
    kept.text.endLayout();
    kept.usedWidth = width;
    kept.usedHeight = height;
}

void WrappedText::draw(QPainter &painter, const QRectF &rect, int flags, const QString &string)
{
    if (string.isEmpty() || painter.pen().style() == Qt::NoPen)
        return;
    const QFont font = painter.font();
    const Qt::LayoutDirection direction = painter.layoutDirection();
    // Right-aligned lines of a right-to-left text leave out the width of their trailing spaces,
    // which the public layout does not tell.
    const bool rightToLeft =
        direction == Qt::RightToLeft || (direction == Qt::LayoutDirectionAuto && string.isRightToLeft());
    if ((flags & ~handledFlags) != 0 || !(flags & Qt::TextWordWrap) ||
        (rightToLeft && (flags & Qt::AlignRight)) || direction == Qt::RightToLeft || font.underline() ||
        font.overline() || font.strikeOut() || string.contains(QChar(0x9c))) {
        painter.drawText(rect, flags, string);
        return;
    }
    if (!isCurrent(painter, rect, flags, string))
        layOut(painter, rect, flags, string);
    const Layout &kept = *m_layout;

    // Without a bottom or centre flag the text stays at the top. Text taller than the rectangle
    // gives a negative offset: 40 high in 30, centred, starts at -5 and loses 5 at both ends.
    qreal yOffset = 0;
    if (flags & Qt::AlignBottom)
        yOffset = rect.height() - kept.usedHeight;
    else if (flags & Qt::AlignVCenter)
        yOffset = (rect.height() - kept.usedHeight) / 2;
    // Serves only the clip test below; each line gets its own x from its own advance.
    qreal xOffset = 0;
    if (flags & Qt::AlignRight)
        xOffset = rect.width() - kept.usedWidth;
    else if (flags & Qt::AlignHCenter)
        xOffset = (rect.width() - kept.usedWidth) / 2;
    const bool clip =
        !rect.contains(QRectF(rect.x() + xOffset, rect.y() + yOffset, kept.usedWidth, kept.usedHeight));
    // The clip is set only when text sticks out, and it intersects the caller's clip rather than
    // replacing it.
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < kept.text.lineCount(); ++i) {
        const QTextLine line = kept.text.lineAt(i);
        const qreal advance = line.horizontalAdvance();
        qreal x = 0;
        if (flags & Qt::AlignRight)
            x = rect.width() - advance;
        else if (flags & Qt::AlignHCenter)
            x = (rect.width() - advance) / 2;
        line.draw(&painter, QPointF(rect.x() + x, rect.y() + yOffset));
    }
    if (clip)
        painter.restore();
}
