/*
 * Paints the body of a floating widget's window and carries its close button. Each paint clears
 * the view to transparent, then layers a gradient, a gloss and, for a widget with a title, the
 * title bar, clipped to one rounded shape. The button is made on request and passes its click to
 * the widget's cancel.
 */
#include "app/ui/FloatingWidgetWindowContentView.h"

#include "app/ui/BaseFloatingWidget.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/images/Images.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace {

// A vertical gradient with `bottom` at the rectangle's bottom edge and `top` at its top edge.
void fillVertical(QPainter &painter, const QPainterPath &path, const QRectF &rect, const QColor &bottom,
                  const QColor &top)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillPath(path, gradient);
}

} // namespace

FloatingWidgetWindowContentView::FloatingWidgetWindowContentView(BaseFloatingWidget *widget, QWidget *parent)
    : QWidget(parent), m_widget(widget)
{
    setObjectName(QStringLiteral("FloatingWidgetWindowContentView"));
}

void FloatingWidgetWindowContentView::addCloseButton()
{
    if (m_closeButton)
        return;
    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIcon(QIcon(QPixmap::fromImage(
        Images::imageNamed(QStringLiteral("FloatingWidgetCloseButton.png"), QSize(20, 20)))));
    m_closeButton->setIconSize(QSize(16, 16));
    m_closeButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_closeButton->setGeometry(QRect(closeButtonOrigin(), QSize(20, 20)));
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    // The widget is the context object, so the connection ends when the widget is destroyed.
    connect(m_closeButton, &QToolButton::clicked, m_widget, [this] { m_widget->cancel(); });
    m_closeButton->show();
    // The widget's content can be a sibling in this view, so the button is put on top of it.
    m_closeButton->raise();
}

int FloatingWidgetWindowContentView::glossRadiusForWidth(int width)
{
    return std::max(300, 3 * width);
}

void FloatingWidgetWindowContentView::clearForPainting(QPainter &painter) const
{
    // Blending transparent over old pixels would change nothing, so Source writes it in their
    // place.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent); // outside the drawn shape the window stays see-through
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
}

void FloatingWidgetWindowContentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal w = width();
    const qreal h = height();
    clearForPainting(painter);

    QPainterPath body;
    body.addRoundedRect(QRectF(0, 0, w, h), 8, 8);
    // The gloss and the title bar reach the straight edges; the clip keeps them inside the rounded
    // corners.
    painter.setClipPath(body);
    QColor grey = QColor::fromRgbF(0.75, 0.75, 0.75, 0.95);
    QColor white = QColor::fromRgbF(1, 1, 1, 0.95);
    fillVertical(painter, body, QRectF(0, 0, w, h), grey, white);

    // Gloss: the lower arc of a large oval lightens the upper half.
    const qreal radius = glossRadiusForWidth(int(w));
    // At 300 × 200 the radius is 900 and the oval spans y from -100 to 100, so its edge lies at
    // 100 in the middle and at about 98.6 at the sides, almost a straight line.
    QPainterPath gloss;
    gloss.addEllipse(QRectF(w / 2 - radius, -h / 2, 2 * radius, h));
    painter.fillPath(gloss, QColor::fromRgbF(1, 1, 1, 0.3));

    const QString title = m_widget->title();
    // The test is for null, so an empty but non-null title still gets its bar.
    if (!title.isNull()) {
        const QRectF bar(0, 0, w, 20);
        QPainterPath barPath;
        barPath.addRect(bar);
        const QColor tab = ColorAdditions::paneTabHeaderColor();
        fillVertical(painter, barPath, bar, ColorAdditions::blendedColorWithFraction(tab, 0.3, Qt::black),
                     ColorAdditions::blendedColorWithFraction(tab, 0.4, Qt::white));
        painter.setPen(QColor::fromRgbF(0, 0, 0, 0.4));
        painter.drawLine(QPointF(0, 20), QPointF(w, 20));
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.4));
        // At half a pixel down, the one-pixel line fills the top row instead of straddling the
        // view's edge.
        painter.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
        painter.setFont(BaseFloatingWidget::systemFont(12, true));
        const QRectF textRect = bar.adjusted(5, 1, -5, -1);
        // The pale copy, one pixel lower, goes first so that the black text lies over it and looks
        // engraved.
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.7));
        painter.drawText(textRect.translated(0, 1), Qt::AlignCenter | Qt::TextSingleLine, title);
        painter.setPen(Qt::black);
        painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, title);
    }
}
