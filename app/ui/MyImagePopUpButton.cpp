#include "app/ui/MyImagePopUpButton.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

MyImagePopUpButton::MyImagePopUpButton(const QRect &frame, const QImage &image, QWidget *parent)
    : QAbstractButton(parent), m_image(image)
{
    setGeometry(frame);
    setFocusPolicy(Qt::NoFocus);
}

MyImagePopUpButton::~MyImagePopUpButton()
{
    delete m_menu;
}

void MyImagePopUpButton::setPopUpMenu(QMenu *menu)
{
    // The earlier menu may be the one whose chosen item asks for the new one: it is still
    // delivering that choice (a QMenu goes on using itself after its item's signal) and may go
    // only once that is done.
    if (m_menu && m_menu != menu) {
        m_menu->hide();
        m_menu->deleteLater();
    }
    m_menu = menu;
    if (menu)
        menu->setParent(this, menu->windowFlags());
}

QPoint MyImagePopUpButton::menuPosition() const
{
    return {12, 2 * height() - 21};
}

QSize MyImagePopUpButton::sizeHint() const
{
    return size();
}

void MyImagePopUpButton::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = QSizeF(m_image.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    if (m_image.width() <= width() && m_image.height() <= height())
        size = m_image.size();
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    painter.drawImage(target, m_image);
}

void MyImagePopUpButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_menu) {
        event->accept();
        return;
    }
    m_menu->popup(mapToGlobal(menuPosition()));
    event->accept();
}
