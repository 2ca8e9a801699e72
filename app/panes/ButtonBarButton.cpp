#include "app/panes/ButtonBarButton.h"

#include <QIcon>
#include <QPixmap>

ButtonBarButton::ButtonBarButton(const QImage &image, const QString &toolTip, std::function<void()> action,
                                 int width, QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setIcon(QIcon(QPixmap::fromImage(image)));
    setIconSize(image.size());
    setToolTip(toolTip);
    resize(width, 100); // the bar fits the height
    if (action)
        connect(this, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
}
