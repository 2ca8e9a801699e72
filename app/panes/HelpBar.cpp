/*
 * Shows a help text on a glossy bar, sliding it in from the right while it fades in. The
 * constructor starts the animation, whose steps go through updateCurrentValue to
 * setCurrentProgress, which stores the progress and asks for a repaint; textRect and paintEvent
 * derive position and opacity from it.
 */
#include "app/panes/HelpBar.h"

#include "drawing/BezierPathAdditions.h"
#include "drawing/GraphicsUtilities.h"
#include "drawing/StringAdditions.h"
#include "platform/appearance/ColorAdditions.h"

#include <QPainter>

namespace {

// Shared by all bars and read when an animation starts, so it must be set before a bar is created.
bool instantAnimations = false;

} // namespace

HelpBarAnimation::HelpBarAnimation(HelpBar *helpBar) : QVariantAnimation(helpBar), m_helpBar(helpBar)
{
    setDuration(durationMs);
    setEasingCurve(QEasingCurve::InOutSine);
    setStartValue(0.0);
    setEndValue(1.0);
}

void HelpBarAnimation::setAnimatesInstantly(bool instantly)
{
    instantAnimations = instantly;
}

bool HelpBarAnimation::animatesInstantly()
{
    return instantAnimations;
}

void HelpBarAnimation::startAnimation()
{
    start();
    if (instantAnimations)
        setCurrentTime(duration()); // reaches the end value and stops, telling finished()
}

void HelpBarAnimation::updateCurrentValue(const QVariant &value)
{
    // Each step arrives on the main thread, where the bar is drawn.
    m_helpBar->setCurrentProgress(value.toDouble());
}

HelpBar::HelpBar(const QString &helpString, int height, QWidget *parent)
    : QWidget(parent), m_helpString(helpString)
{
    resize(200, height);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation = new HelpBarAnimation(this);
    m_animation->startAnimation();
}

HelpBar::~HelpBar()
{
    // The animation is a child object and outlives this part of the bar, so it is stopped before a
    // step can reach a half-destroyed bar.
    m_animation->stop();
}

// The first half of the run leaves the bar without new progress; the second is stretched over the
// full range, so 0.75 gives 0.5 and 1 gives 1.
void HelpBar::setCurrentProgress(double value)
{
    if (value <= 0.5)
        return;
    m_animationProgress = (value - 0.5) * 2;
    update();
}

QFont HelpBar::textFont() const
{
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(10);
    return font;
}

// Leaves 25 pixels at each side and measures with the font used for painting. The shift shrinks as
// progress grows: a bar 200 wide draws its text 100 pixels to the right at 0.5 and in place at 1.
QRectF HelpBar::textRect() const
{
    const double w = width();
    const double h = height();
    const double textHeight =
        StringAdditions::getHeightOfStringWhenDrawingWithWidth(m_helpString, w - 50, textFont());
    QRectF rect = GraphicsUtilities::fittedRectInBounds(QRectF(25, 0, w - 50, h), QSizeF(w - 50, textHeight));
    rect.translate(w * (1 - m_animationProgress), 0);
    return rect;
}

void HelpBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const QColor base = ColorAdditions::paneTabHeaderColor();
    QPainterPath bounds;
    bounds.addRect(QRectF(0, 0, w, h));
    BezierPathAdditions::fillPath(painter, bounds,
                                  ColorAdditions::blendedColorWithFraction(base, 0.4, Qt::white),
                                  ColorAdditions::blendedColorWithFraction(base, 0.3, Qt::black));
    // The gloss over the upper half.
    QPainterPath gloss;
    gloss.addEllipse(QRectF(-0.5 * w, -0.5 * h, 2 * w, h));
    painter.fillPath(gloss, QColor::fromRgbF(1, 1, 1, 0.4f));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(QLineF(0, 1.5, w, 1.5));
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 1));
    painter.drawLine(QLineF(0, h, w, h));

    const double p = m_animationProgress;
    if (p <= 0 || m_helpString.isEmpty())
        return;
    painter.save();
    painter.setFont(textFont());
    const QRectF rect = textRect();
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    // Both copies fade in with the progress, the light one at 0.6 of the dark one's opacity: 0.3
    // against 0.5 halfway.
    painter.setPen(QColor::fromRgbF(1, 1, 1, float(0.6 * p)));
    painter.drawText(rect.translated(1, 1), flags, m_helpString);
    painter.setPen(QColor::fromRgbF(0, 0, 0, float(p)));
    painter.drawText(rect, flags, m_helpString);
    painter.restore();
}
