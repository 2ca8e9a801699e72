#pragma once
// A borderless button that shows only its image and opens its menu just below itself on a plain
// click; without a menu a click does nothing. The button owns its menu.

#include <QAbstractButton>
#include <QImage>
#include <QPointer>

#include <QMenu>

class MyImagePopUpButton final : public QAbstractButton {
    Q_OBJECT
public:
    MyImagePopUpButton(const QRect &frame, const QImage &image, QWidget *parent = nullptr);
    ~MyImagePopUpButton() override;

    // Replaces the earlier menu, which is deleted once the event loop comes back to it (it may be
    // the menu the call came from); nullptr leaves the button without one.
    void setPopUpMenu(QMenu *menu);
    QMenu *popUpMenu() const { return m_menu; }
    // Where the menu opens, in the button's coordinates: 12 points in, 11 below the bottom edge
    // for the bar's 32-point button.
    QPoint menuPosition() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    QPointer<QMenu> m_menu;
};
