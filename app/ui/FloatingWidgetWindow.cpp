#include "app/ui/FloatingWidgetWindow.h"

#include "app/ui/BaseFloatingWidget.h"
#include "app/ui/BubbleFloatingWidgetWindowContentView.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

FloatingWidgetWindow::FloatingWidgetWindow(BaseFloatingWidget *widget)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_floatingWidget(widget)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("FloatingWidgetWindow"));
    resize(300, 200);
    if (widget->floatingWidgetWindowContentViewClass() == BaseFloatingWidget::ContentViewClass::Bubble)
        m_contentView = new BubbleFloatingWidgetWindowContentView(widget, this);
    else
        m_contentView = new FloatingWidgetWindowContentView(widget, this);
    m_contentView->setGeometry(rect());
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
    if (m_floatingWidget->isAnimating() && !m_floatingWidget->isOpen())
        event->ignore(); // stays visible for its fade-out, which hides it
    else
        event->accept();
}

void FloatingWidgetWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_contentView)
        m_contentView->setGeometry(rect());
    // The widget's content follows the window's size inside the margins.
    if (QWidget *content = m_floatingWidget->contentView(); content && content->parentWidget() == m_contentView)
        content->setGeometry(m_floatingWidget->contentRectForWindowSize(size()));
}

void FloatingWidgetWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_contentView)
        m_contentView->update(); // the bubble's pointer follows the window
}

void FloatingWidgetWindow::mousePressEvent(QMouseEvent *event)
{
    if (!rect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event); // a pop-up closes on a press outside
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - pos();
    }
}

void FloatingWidgetWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    else
        m_dragging = false;
}
