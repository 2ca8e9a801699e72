#pragma once
// The standard look of a floating widget: a rounded, glossy grey-to-white body with an optional
// title bar in the pane-tab colour, and a close button at the top-left corner.

#include <QWidget>

class BaseFloatingWidget;
class QPainter;
class QToolButton;

class FloatingWidgetWindowContentView : public QWidget {
    Q_OBJECT
public:
    explicit FloatingWidgetWindowContentView(BaseFloatingWidget *widget, QWidget *parent = nullptr);

    // A 20-point image button at closeButtonOrigin() that cancels the widget; made once.
    void addCloseButton();
    QToolButton *closeButton() const { return m_closeButton; }
    BaseFloatingWidget *floatingWidget() const { return m_widget; }

    // The radius of the gloss oval: the larger of 300 and three times the width.
    static int glossRadiusForWidth(int width);

protected:
    virtual QPoint closeButtonOrigin() const { return {2, 0}; }
    // Clears the view to transparent and switches antialiasing on.
    void clearForPainting(QPainter &painter) const;
    void paintEvent(QPaintEvent *event) override;

private:
    BaseFloatingWidget *m_widget; // not owned
    QToolButton *m_closeButton = nullptr;
};
