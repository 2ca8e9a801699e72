#pragma once
// A borderless momentary image button of a fixed width for the bottom bar; a click runs the action.

#include <QToolButton>

#include <functional>

class ButtonBarButton final : public QToolButton {
    Q_OBJECT
public:
    ButtonBarButton(const QImage &image, const QString &toolTip, std::function<void()> action, int width,
                    QWidget *parent = nullptr);
};
