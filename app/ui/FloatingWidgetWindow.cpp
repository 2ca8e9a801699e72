/*
 * Shows a floating widget in a pop-up and draws a blurred shadow in a second top-level window
 * behind it. The constructor picks the content view and makes the shadow; show, hide, move, resize
 * and opacity changes are then passed on to that shadow. Escape and a close from outside both go
 * to the widget's cancel, while finishClose hides the window under a flag that makes closeEvent
 * accept without cancelling. The shadow's image is rendered on paint and kept until its size
 * changes.
 */
#include "app/ui/FloatingWidgetWindow.h"

#include "app/ui/BaseFloatingWidget.h"
#include "app/ui/BubbleFloatingWidgetWindowContentView.h"

#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <memory>
#include <vector>

namespace {

constexpr int blurRadius = 6;
constexpr int shadowOffset = 3; // downwards, as from a light above

// A soft dark copy of the window's shape, offset downwards and blurred, drawn behind the window.
class FloatingWidgetShadow final : public QWidget {
public:
    // Input passes through and focus is refused, so that clicks and keys are left to the other
    // windows.
    FloatingWidgetShadow(bool bubble)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus),
          m_bubble(bubble)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setObjectName(QStringLiteral("FloatingWidgetShadow"));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_image = QImage();
    }
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.size() != size())
            m_image = render(size());
        QPainter painter(this);
        // Source copies the image's alpha as it stands instead of blending it with what the
        // surface holds.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, m_image);
    }

private:
    QImage render(QSize size) const
    {
        const QMargins margins = FloatingWidgetWindow::shadowMargins();
        // For a 300 × 200 window the shadow is 316 × 219: removing the margins gives the window's
        // own rectangle at (8, 8), and the offset moves it down to (8, 11).
        QRectF body = QRectF(QPointF(0, 0), QSizeF(size)).marginsRemoved(QMarginsF(margins));
        body.translate(0, shadowOffset);
        if (m_bubble)
            body.setTop(body.top() + 20); // the pointer casts next to nothing
        QPainterPath shape;
        shape.addRoundedRect(body, 8, 8);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(shape, QColor(0, 0, 0, 110));
        }
        blurAlpha(image);
        return image;
    }

    // Three box blurs in each direction, close to a Gaussian, on the alpha of a black image.
    static void blurAlpha(QImage &image)
    {
        const int w = image.width(), h = image.height();
        std::vector<int> alpha(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                alpha[size_t(y) * w + x] = qAlpha(line[x]);
        }
        const int r = blurRadius / 3 + 1;
        std::vector<int> scratch(alpha.size());
        // Averages each row or column over 2r + 1 pixels, here 7 with r = 3, counting pixels
        // beyond the edge as 0. A running sum adds the pixel that enters the span and drops the
        // one that leaves it, so the work per pixel does not grow with r.
        const auto pass = [&](bool horizontal) {
            const int lines = horizontal ? h : w, length = horizontal ? w : h;
            for (int l = 0; l < lines; ++l) {
                const auto at = [&](int i) -> int & {
                    return horizontal ? alpha[size_t(l) * w + i] : alpha[size_t(i) * w + l];
                };
                int sum = 0;
                for (int i = -r; i <= r; ++i)
                    sum += (i >= 0 && i < length) ? at(i) : 0;
                for (int i = 0; i < length; ++i) {
                    // Results wait in scratch because at(out) must still read this line's values
                    // from before the pass.
                    scratch[size_t(i)] = sum / (2 * r + 1);
                    const int out = i - r, in = i + r + 1;
                    sum += (in < length ? at(in) : 0) - (out >= 0 ? at(out) : 0);
                }
                for (int i = 0; i < length; ++i)
                    at(i) = scratch[size_t(i)];
            }
        };
        for (int i = 0; i < 3; ++i) {
            pass(true);
            pass(false);
        }
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = qRgba(0, 0, 0, alpha[size_t(y) * w + x]); // premultiplied black
        }
    }

    bool m_bubble;
    QImage m_image;
};

} // namespace

FloatingWidgetWindow::FloatingWidgetWindow(BaseFloatingWidget *widget)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_floatingWidget(widget)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("FloatingWidgetWindow"));
    // The window is still hidden, so Qt holds the resize event back until it is shown; by then
    // m_shadow, which resizeEvent needs, has been made.
    resize(300, 200);
    if (widget->floatingWidgetWindowContentViewClass() == BaseFloatingWidget::ContentViewClass::Bubble)
        m_contentView = new BubbleFloatingWidgetWindowContentView(widget, this);
    else
        m_contentView = new FloatingWidgetWindowContentView(widget, this);
    m_contentView->setGeometry(rect());
    m_shadow = new FloatingWidgetShadow(widget->floatingWidgetWindowContentViewClass() ==
                                        BaseFloatingWidget::ContentViewClass::Bubble);
    // The signal comes from the QObject destructor, when this class's members are gone, so the
    // lambda carries its own copy of the pointer. The shadow has no parent that would delete it.
    connect(this, &QObject::destroyed, m_shadow, [shadow = m_shadow] { delete shadow; });
}

QMargins FloatingWidgetWindow::shadowMargins()
{
    return {blurRadius + 2, blurRadius + 2, blurRadius + 2, blurRadius + 2 + shadowOffset};
}

void FloatingWidgetWindow::placeShadow()
{
    m_shadow->setGeometry(geometry().marginsAdded(shadowMargins()));
}

void FloatingWidgetWindow::setOpacity(qreal opacity)
{
    setWindowOpacity(opacity);
    m_shadow->setWindowOpacity(opacity);
}

void FloatingWidgetWindow::showEvent(QShowEvent *event)
{
    placeShadow();
    m_shadow->show();
    QWidget::showEvent(event);
    raise(); // in front of its shadow
}

void FloatingWidgetWindow::hideEvent(QHideEvent *event)
{
    m_shadow->hide();
    QWidget::hideEvent(event);
}

void FloatingWidgetWindow::addCloseButton()
{
    static_cast<FloatingWidgetWindowContentView *>(m_contentView)->addCloseButton();
}

void FloatingWidgetWindow::finishClose()
{
    m_closingFromWidget = true;
    hide();
    m_closingFromWidget = false;
}

void FloatingWidgetWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        m_floatingWidget->cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingWidgetWindow::closeEvent(QCloseEvent *event)
{
    if (m_closingFromWidget) {
        event->accept();
        return;
    }
    // Closed from outside: a click elsewhere closes a pop-up.
    m_floatingWidget->cancel();
    // After a cancel that began a fade-out the widget is animating and no longer open; accepting
    // the event then would hide the window before the fade is seen.
    if (m_floatingWidget->isAnimating() && !m_floatingWidget->isOpen())
        event->ignore(); // stays visible for its fade-out, which hides it
    else
        event->accept();
}

// Only content that is still a child of the content view is fitted; content with another parent
// keeps its geometry.
void FloatingWidgetWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_contentView)
        m_contentView->setGeometry(rect());
    placeShadow();
    // The widget's content follows the window's size inside the margins.
    if (QWidget *content = m_floatingWidget->contentView();
        content && content->parentWidget() == m_contentView)
        content->setGeometry(m_floatingWidget->contentRectForWindowSize(size()));
}

void FloatingWidgetWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeShadow();
    if (m_contentView)
        m_contentView->update(); // the bubble's pointer follows the window
}

void FloatingWidgetWindow::mousePressEvent(QMouseEvent *event)
{
    // A pop-up grabs the mouse, so presses outside it arrive here too, with positions beyond
    // rect().
    if (!rect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event); // a pop-up closes on a press outside
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The grabbed point is kept relative to the window's corner: a press at (510, 320) with
        // the window at (500, 300) gives (10, 20), and a cursor at (600, 400) then puts the window
        // at (590, 380).
        m_dragOffset = event->globalPosition().toPoint() - pos();
    }
}

// The drag ends with the first move that arrives without the left button held.
void FloatingWidgetWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    else
        m_dragging = false;
}
