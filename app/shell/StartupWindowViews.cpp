/*
 * Paints the parts of the start window: the header with name and version, the white background
 * with its grey bottom band, the flat buttons and a tree that grows in a loop. All drawing happens
 * in the paint events, from small pieces of state such as m_mouseInside and m_progress; whatever
 * changes that state calls update() to have the widget painted again. The tree's animation runs
 * only between its show and hide events.
 */
#include "app/shell/StartupWindowViews.h"

#include "model/HistoryDatabase.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Draws with the baseline starting at the painter's origin, so callers translate first. The
// gradient runs from the top to the bottom of the text's own outline. The size is in pixels, as it
// goes to setPixelSize.
void fillTextOutline(QPainter &painter, const QString &text, int pointSize, const QColor &from,
                     const QColor &to)
{
    QFont font(QStringLiteral("Helvetica"), -1, QFont::Bold);
    font.setPixelSize(pointSize);
    QPainterPath outline;
    outline.addText(0, 0, font, text);
    const QRectF box = outline.boundingRect();
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillPath(outline, gradient);
}

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

} // namespace

StartupWindowHeaderView::StartupWindowHeaderView(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(64);
}

void StartupWindowHeaderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, 45);
    fillTextOutline(painter, localizedString(QStringLiteral("_AppName")), 45, Qt::black, grey(0.6));
    // Adds to the first translation: the version's baseline lies at 45 + 17 = 62, just inside the
    // minimum height of 64.
    painter.translate(2, 17);
    fillTextOutline(painter, tr("Version %1").arg(HistoryDatabase::applicationVersion()), 16, grey(0.25),
                    grey(0.45));
}

StartupWindowContentView::StartupWindowContentView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void StartupWindowContentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode replaces the pixels below instead of blending with them; normal blending is
    // restored before the separator is drawn.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::white);
    const QRect band(0, height() - bottomBandHeight, width(), bottomBandHeight);
    QLinearGradient gradient(band.bottomLeft(), band.topLeft());
    gradient.setColorAt(0, grey(0.6));
    gradient.setColorAt(1, grey(0.75));
    painter.fillRect(band, gradient);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawSeparatorAtHeight(painter, bottomBandHeight);
}

// Heights count from the bottom edge, as the band does.
void StartupWindowContentView::drawSeparatorAtHeight(QPainter &painter, int h) const
{
    // A dark line with a light one below it looks engraved. The half pixels put each line on the
    // centre of a pixel row: with a height of 440 and h = 40 they fill rows 400 and 401, the first
    // two of the band.
    painter.setPen(grey(0.4));
    painter.drawLine(QPointF(0, height() - h + 0.5), QPointF(width(), height() - h + 0.5));
    painter.setPen(grey(0.88));
    painter.drawLine(QPointF(0, height() - h + 1.5), QPointF(width(), height() - h + 1.5));
}

StartupWindowButton::StartupWindowButton(const QString &title, QWidget *parent) : QPushButton(title, parent)
{
    setFlat(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(26);
}

// Draws the whole button without the base class, so hover, pressed, focus and disabled states show
// only as far as they are handled here.
void StartupWindowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_mouseInside || isDown()) {
        QPainterPath bezel;
        bezel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        QLinearGradient gradient(0, 0, 0, height());
        // Hovering shades from light at the top to dark at the bottom; pressing swaps the two,
        // which makes the button look sunken.
        gradient.setColorAt(0, grey(isDown() ? 0.5 : 0.75));
        gradient.setColorAt(1, grey(isDown() ? 0.75 : 0.5));
        painter.fillPath(bezel, gradient);
    }
    if (hasFocus()) {
        // The keyboard's place, in the colour and width the platform's focus frames use.
        QPen ring(palette().color(QPalette::Highlight), 2);
        // The pen is 2 wide and its path lies 1 pixel inside the edge, so the ring covers pixels 0
        // to 2 and is not cut off.
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
    painter.setPen(isEnabled() ? Qt::black : Qt::gray);
    painter.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Outside a dialog a push button does not answer Return by itself. Other keys, Space among them,
// and Return with a modifier go to the base class; the keypad's Enter carries a keypad modifier
// and goes there too.
void StartupWindowButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void StartupWindowButton::enterEvent(QEnterEvent *event)
{
    m_mouseInside = true;
    update();
    QPushButton::enterEvent(event);
}

void StartupWindowButton::leaveEvent(QEvent *event)
{
    m_mouseInside = false;
    update();
    QPushButton::leaveEvent(event);
}

StartupAnimationView::StartupAnimationView(QWidget *parent)
    : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    setMinimumSize(160, 160);
    // Growth over six seconds, the full tree held for the last part of each round.
    m_animation->setStartValue(0.0);
    // The value passes 1.0 after 8000 / 1.4, about 5714 ms. The slot caps it there, so the
    // finished tree stands for the remaining 2286 ms before the next round.
    m_animation->setEndValue(1.4);
    m_animation->setDuration(8000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(std::min(1.0, value.toDouble())); });
}

// The clamp keeps m_progress between 0 and 1 for any caller, which paintEvent relies on.
void StartupAnimationView::setProgress(double progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

bool StartupAnimationView::isPlaying() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

// Starting a stopped animation begins at zero, so the tree grows anew each time the view appears.
void StartupAnimationView::showEvent(QShowEvent *event)
{
    m_animation->start();
    QWidget::showEvent(event);
}

void StartupAnimationView::hideEvent(QHideEvent *event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}

void StartupAnimationView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // Puts the origin at the foot of the trunk, centred and 6% of the shorter side above the
    // bottom. Lengths are then in units of 1/200 of that side: in a 160 pixel square the trunk of
    // 62 units is 49.6 pixels long.
    painter.translate(width() / 2.0, height() - side * 0.06);
    painter.scale(side / 200.0, side / 200.0);

    const QColor man = ColorAdditions::manColor();
    const QColor woman = ColorAdditions::womanColor();
    constexpr int levels = 4;
    // Each level grows in its own share of the progress; a branch forks into two.
    struct Branch {
        QPointF from;
        double angle;
        double length;
        int level;
        bool female;
    };
    // A stack of branches still to draw, used instead of recursion. It starts with the trunk; the
    // angle -pi/2 points up because y grows downwards.
    std::vector<Branch> pending{{QPointF(0, 0), -M_PI / 2, 62, 0, false}};
    while (!pending.empty()) {
        const Branch branch = pending.back();
        pending.pop_back();
        // At progress 0.6 the product is 2.4: levels 0 and 1 are complete, level 2 has 0.4 of its
        // length and level 3 is not drawn yet.
        const double share = std::clamp(m_progress * levels - branch.level, 0.0, 1.0);
        if (share <= 0)
            continue;
        const QPointF to =
            branch.from + QPointF(std::cos(branch.angle), std::sin(branch.angle)) * branch.length * share;
        // The width falls by 2 per level: 9, 7, 5 and 3.
        painter.setPen(QPen(QColor(110, 84, 60), 9.0 - 2.0 * branch.level, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(branch.from, to);
        // Forks and leaves start at the branch's tip, so they wait until it has its full length.
        if (share < 1)
            continue;
        if (branch.level + 1 < levels) {
            // Each fork leans 0.48 radians to either side with branches 0.68 times as long. The
            // one turned clockwise is marked female. This side hides the outer variable of the
            // same name.
            for (int side : {-1, 1})
                pending.push_back(
                    {to, branch.angle + side * 0.48, branch.length * 0.68, branch.level + 1, side > 0});
        } else {
            // The last level ends in a circle, eight in all. They appear only at progress 1, so
            // they are seen during the hold at the end of each round.
            painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
            painter.setBrush(branch.female ? woman : man);
            painter.drawEllipse(to, 7, 7);
        }
    }
}
