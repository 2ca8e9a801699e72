/*
 * Paints one sidebar row (icon, title and an optional count badge) and flashes the badge when the
 * count changes. A new number goes to setDisplayNumber, which redraws and may start an animation;
 * the animation's progress comes back through setAnimationProgress, which sets the flash strength
 * and redraws again. drawInRect reads that strength and colour, so the painting itself holds no
 * state. A negative number means that no badge is drawn, and the title then uses the freed width.
 */
#include "app/panes/TopLevelPaneListItem.h"

#include "app/panes/PathPaneBackgroundView.h"
#include "app/panes/TopLevelPaneListBaseItemAnimation.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QFont systemFont(double size, bool bold)
{
    QFont font;
    font.setPixelSize(int(size));
    font.setBold(bold);
    return font;
}

} // namespace

// The base gets an empty title, as the name is set afterwards. With a null description the item
// starts with an empty path.
TopLevelPaneListItem::TopLevelPaneListItem(const std::shared_ptr<FunctionPaneDescription> &description,
                                           TopLevelPaneListController *controller)
    : TopLevelPaneListBaseItem(QString(), controller)
{
    if (description)
        m_paneDescriptions.append(description);
}

// The animation was given a raw pointer to this item, so it is stopped before the item goes. Its
// deletion is left to the event loop, since it may be in the middle of a step.
TopLevelPaneListItem::~TopLevelPaneListItem()
{
    if (m_animation) {
        m_animation->stop();
        m_animation.release()->deleteLater();
    }
}

bool TopLevelPaneListItem::isFlashing() const
{
    return m_animation && m_animation->isAnimating();
}

// The first count after -1 shows without a flash, and so does a jump from 0 to several. For
// example -1 to 250, 0 to 250 and 5 to 5 stay still, 0 to 1 and 5 to 6 flash green, and 5 to 4
// flashes red.
void TopLevelPaneListItem::setDisplayNumber(int number)
{
    const int previous = m_displayNumber;
    m_displayNumber = number;
    // Comes before the early return, so the new number shows even when nothing flashes.
    redrawRow();
    if (previous == -1 || previous == number || (previous == 0 && number != 1))
        return;
    const QColor base = previous > number ? QColor(Qt::red) : QColor(Qt::green);
    startAnimationWithColor(PathPaneBackgroundView::blended(base, 0.5, Qt::white));
}

void TopLevelPaneListItem::startAnimationWithColor(const QColor &color)
{
    if (m_animation)
        return; // a running flash keeps its colour
    m_animationColorAlpha = 0;
    m_animationColor = color;
    m_animation = std::make_unique<TopLevelPaneListBaseItemAnimation>(this);
    m_animation->start();
}

void TopLevelPaneListItem::setAnimationProgress(double value)
{
    // Rises and falls in one flash: 0 at the start, 1 at half way, and about 0.06 at 0.98, so
    // ending there leaves hardly a visible jump.
    m_animationColorAlpha = std::sin(M_PI * value);
    if (value > 0.98) {
        if (m_animation) {
            m_animation->stop();
            m_animation.release()->deleteLater(); // it is running this very step
        }
        // With the pointer released and the colour invalid, the badge returns to its resting look
        // and the next change can start a new flash.
        m_animationColor = QColor();
        m_animationColorAlpha = 0;
    }
    redrawRow();
}

int TopLevelPaneListItem::rowHeight() const
{
    return 19;
}

QString TopLevelPaneListItem::badgeText(int number)
{
    return QLocale().toString(number);
}

QFont TopLevelPaneListItem::titleFont(bool isSelected)
{
    return systemFont(11, isSelected);
}

// With a width of 200 and a badge text 20 wide, end is 161 and the title gets 125; without a badge
// it gets 158.
QRectF TopLevelPaneListItem::titleRectInRect(const QRect &rect) const
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // The title runs up to the badge, or to the row's end when there is none: a long title
    // ("Database Maintenance") is cut only when the sidebar is too narrow for it.
    double end = w - 6;
    // Must stay the same test as the one in drawInRect, or the title would leave room for a
    // missing badge or run under a drawn one.
    if (m_displayNumber >= 0 && w > 70)
        end = w -
              std::ceil(QFontMetricsF(systemFont(10, true)).horizontalAdvance(badgeText(m_displayNumber))) -
              13 - 6;
    return {x + 36, y + 4, end - 36, h - 4};
}

void TopLevelPaneListItem::drawInRect(QPainter &painter, const QRect &rect, bool isSelected, int)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    int badgeWidth = 0;
    if (m_displayNumber >= 0 && w > 70) {
        const QString text = badgeText(m_displayNumber);
        const QFont font = systemFont(10, true);
        badgeWidth = int(QFontMetricsF(font).horizontalAdvance(text));
        const double a = m_animationColorAlpha;
        // The text has 5 pixels of padding on either side. At rest the badge ends 3 pixels before
        // the row's right edge; at full flash it has moved 10 pixels to the left.
        const QRectF badge(std::round(x + w - badgeWidth - 13 - 10 * a), std::round(y + 3), badgeWidth + 10,
                           std::round(h - 6));
        QColor fill = QColor::fromRgbF(1, 1, 1, 0.35);
        if (a > 0 && m_animationColor.isValid())
            fill = PathPaneBackgroundView::blended(fill, a, m_animationColor);
        QPainterPath shape;
        shape.addRoundedRect(badge, 7, 7);
        painter.fillPath(shape.translated(2, 2), QColor::fromRgbF(0, 0, 0, 0.35));
        painter.fillPath(shape, fill);
        QLinearGradient gradient(badge.topLeft(), badge.bottomLeft());
        gradient.setColorAt(0, PathPaneBackgroundView::blended(fill, 0.1, Qt::black));
        gradient.setColorAt(1, PathPaneBackgroundView::blended(fill, 0.3, Qt::black));
        painter.fillPath(shape, gradient);
        painter.setFont(font);
        const QRectF textRect = badge.adjusted(5, 0, -5, 0);
        painter.setPen(QColor::fromRgbF(0, 0, 0, 0.2));
        painter.drawText(textRect.translated(-2, -2), Qt::AlignVCenter | Qt::AlignLeft, text);
        painter.setPen(Qt::white);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    if (!m_icon.isNull()) {
        const QRectF iconRect(x + 13, y + 2, 16, 16);
        QPainterPath shadow;
        shadow.addRoundedRect(iconRect.translated(2, 2).adjusted(1, 1, -1, -1), 3, 3);
        painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.25));
        painter.drawImage(iconRect, m_icon);
    }
    const QRectF titleRect = titleRectInRect(rect);
    // Without a badge this drops the title once the row is 58 pixels wide or less, leaving just
    // the icon.
    if (titleRect.width() > 16) {
        const QFont font = titleFont(isSelected);
        painter.setFont(font);
        const QString title =
            QFontMetricsF(font).elidedText(displayName(), Qt::ElideRight, titleRect.width());
        const QPointF shadowOffset = isSelected ? QPointF(2, 2) : QPointF(3, 3);
        painter.setPen(QColor::fromRgbF(0, 0, 0, isSelected ? 0.35 : 0.1));
        painter.drawText(titleRect.translated(shadowOffset / 2), Qt::AlignTop | Qt::AlignLeft, title);
        painter.setPen(isSelected ? Qt::white : Qt::black);
        painter.drawText(titleRect, Qt::AlignTop | Qt::AlignLeft, title);
    }
    painter.restore();
}
