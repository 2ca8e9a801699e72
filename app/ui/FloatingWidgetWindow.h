#pragma once
// The borderless, translucent pop-up window of a floating widget. Its content view draws one of the
// two looks; the widget's own content sits inside it. Escape and a close from outside (a click
// elsewhere) cancel the widget; dragging the background moves the window. Owned by its widget.
// Its shadow is drawn by us, in a click-through window just behind it that follows it (the window
// system is asked for none, so there are never two).

#include <QMargins>
#include <QPoint>
#include <QWidget>

class BaseFloatingWidget;

class FloatingWidgetWindow final : public QWidget {
    Q_OBJECT
    // The window's opacity and its shadow's, which fade together.
    Q_PROPERTY(qreal opacity READ windowOpacity WRITE setOpacity)
public:
    explicit FloatingWidgetWindow(BaseFloatingWidget *widget);

    BaseFloatingWidget *floatingWidget() const { return m_floatingWidget; }
    // The view that draws the look and holds the widget's content and the close button.
    QWidget *windowContentView() const { return m_contentView; }
    // Asks the content view for its close button.
    void addCloseButton();
    // Hides the window for good at the end of a close (not a cancel).
    void finishClose();
    void setOpacity(qreal opacity);
    // The window that draws the shadow; shown exactly while this window is.
    QWidget *shadowWindow() const { return m_shadow; }
    // How far the shadow reaches beyond the window on each side.
    static QMargins shadowMargins();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    BaseFloatingWidget *m_floatingWidget; // owns this window
    QWidget *m_contentView = nullptr;
    QWidget *m_shadow = nullptr; // owned: deleted with the window
    void placeShadow();
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_closingFromWidget = false;
};
