/*
 * Draws an image button for a bar, with shading while it is pressed, and forwards clicks to a
 * given action. Creating the first button under a QApplication also changes the tool-tip delay for
 * the whole application, by wrapping its style unless the delay already matches.
 */
#include "app/panes/ButtonBarButton.h"

#include "drawing/BezierPathAdditions.h"
#include "platform/appearance/ColorAdditions.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

// The application's own style, with the shorter tool-tip delay.
class ToolTipDelayStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return ButtonBarButton::toolTipDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void ButtonBarButton::initialize()
{
    static bool done = false;
    // Without a QApplication there is no style to wrap; the flag stays unset so that a later
    // button tries again.
    if (done || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    done = true;
    QStyle *current = QApplication::style();
    if (current->styleHint(QStyle::SH_ToolTip_WakeUpDelay) == toolTipDelayMs)
        return;
    // A fresh copy of the style in use as the base: the application keeps owning its own.
    QApplication::setStyle(new ToolTipDelayStyle(QStyleFactory::create(current->name())));
}

ButtonBarButton::ButtonBarButton(const QImage &image, const QString &toolTip, std::function<void()> action,
                                 int width, QWidget *parent)
    : QAbstractButton(parent)
{
    initialize();
    setFocusPolicy(Qt::NoFocus);
    if (!image.isNull()) {
        m_image = image;
        setIcon(QIcon(QPixmap::fromImage(image)));
    }
    if (!toolTip.isEmpty())
        setToolTip(toolTip);
    resize(width, 100); // the bar fits the height
    // An empty action is not connected, because calling an empty std::function throws.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QSize ButtonBarButton::sizeHint() const
{
    // Reports the present size, so the width given at construction also serves as the preferred
    // width.
    return size();
}

void ButtonBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double w = width();
    const double h = height();
    if (!m_image.isNull()) {
        const QSizeF size = m_image.deviceIndependentSize();
        // Centred, then rounded to whole units below so the image is not smeared between pixels:
        // 19 wide in a 32 wide button gives 6.5, drawn at 7.
        const QPointF origin((w - size.width()) / 2, (h - size.height()) / 2);
        painter.setOpacity(isEnabled() ? 1.0 : 0.4);
        painter.drawImage(QRectF(QPointF(qRound(origin.x()), qRound(origin.y())), size), m_image);
        // Restored so the pressed shading is not faded along with a disabled image.
        painter.setOpacity(1.0);
    }
    if (!isDown())
        return;
    // Pressed: shaded from the top, a dark line on the left and a light one on the right.
    QPainterPath pressed;
    pressed.addRect(QRectF(0, 1, w, h - 1));
    BezierPathAdditions::fillPath(painter, pressed, ColorAdditions::black(0.4), ColorAdditions::black(0.1));
    painter.setPen(QPen(ColorAdditions::black(0.3), 1));
    // The half-unit offset puts the one-unit line fully inside the first column; the right line
    // mirrors it.
    painter.drawLine(QLineF(0.5, 1, 0.5, h));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.5f), 1));
    painter.drawLine(QLineF(w - 0.5, 1, w - 0.5, h));
}
