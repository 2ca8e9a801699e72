#pragma once
// The panel behind the chart editor's inspector: its children over the picture
// "InspectorBackground.png" stretched across the whole panel.

#include <QWidget>

class InspectorBackgroundView final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
