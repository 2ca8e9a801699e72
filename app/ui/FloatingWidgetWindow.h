#pragma once
// The borderless, translucent pop-up window of a floating widget. Its content view draws one of the
// two looks; the widget's own content sits inside it. Escape and a close from outside (a click
// elsewhere) cancel the widget; dragging the background moves the window. Owned by its widget.

#include <QPoint>
#include <QWidget>

class BaseFloatingWidget;

class FloatingWidgetWindow final : public QWidget {
    Q_OBJECT
public:
    explicit FloatingWidgetWindow(BaseFloatingWidget *widget);

    BaseFloatingWidget *floatingWidget() const { return m_floatingWidget; }
    // The view that draws the look and holds the widget's content and the close button.
    QWidget *windowContentView() const { return m_contentView; }
    // Asks the content view for its close button.
    void addCloseButton();
    // Hides the window for good at the end of a close (not a cancel).
    void finishClose();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    BaseFloatingWidget *m_floatingWidget; // owns this window
    QWidget *m_contentView = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_closingFromWidget = false;
};
