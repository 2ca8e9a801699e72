/*
 * Builds a column of action buttons inside one content widget whose height doubles as the
 * insertion point: a new button or a spacing is added at the bottom and the content grows by it.
 * Growing the content also resizes the floating window, once there is one, and stretches the
 * buttons through ContentView's resize handler.
 */
#include "app/ui/ButtonsOptionsWidget.h"

#include "app/ui/FloatingWidgetWindow.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

// Buttons stretch with the content's width.
class ButtonsOptionsWidget::ContentView final : public QWidget {
protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        for (QPushButton *button : findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
            button->resize(width(), button->height());
    }
};

ButtonsOptionsWidget::ButtonsOptionsWidget(QObject *parent)
    : BaseFloatingWidget(parent), m_content(new ContentView)
{
    m_content->setObjectName(QStringLiteral("ButtonsOptionsWidgetContent"));
    m_content->resize(50, 0);
    setContentView(m_content);
}

QString ButtonsOptionsWidget::title() const
{
    // Null, not empty, selects the default: an empty title set on purpose is kept.
    return m_title.isNull() ? BaseFloatingWidget::title() : m_title;
}

QPushButton *ButtonsOptionsWidget::addButtonWithTitle(const QString &title, const QImage &icon,
                                                      std::function<void()> action)
{
    const int w = m_content->width();
    const int h = m_content->height();
    auto *button = new QPushButton(title, m_content);
    button->setFont(systemFont(10));
    button->setIcon(QIcon(QPixmap::fromImage(icon)));
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 4px; }"));
    // From an empty content of height 0, the first button sits at y 2 and leaves height 30, the
    // second at y 32. With insertSpacing(10) between them the second starts at 42.
    button->setGeometry(0, h + 2, w, 28);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    // A child added to a parent already on screen stays hidden until it is shown.
    button->show();
    const int titleWidth = QFontMetrics(systemFont(10)).horizontalAdvance(title) + 64;
    // The width never shrinks: a title 100 wide asks for 164, and a shorter one added later keeps
    // 164.
    const QSize grown(std::max(w, titleWidth), h + 30);
    m_content->resize(grown);
    if (FloatingWidgetWindow *window = widgetWindow(); window && m_content->parentWidget())
        window->resize(windowSizeForContent(grown));
    return button;
}

void ButtonsOptionsWidget::insertSpacing(int points)
{
    m_content->resize(m_content->width(), m_content->height() + points);
    if (FloatingWidgetWindow *window = widgetWindow(); window && m_content->parentWidget())
        window->resize(windowSizeForContent(m_content->size()));
}

void ButtonsOptionsWidget::removeAllButtons()
{
    qDeleteAll(m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}
