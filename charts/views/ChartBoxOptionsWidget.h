#pragma once
// The floating list of a chart box's commands; the box fills it (ChartBox::generateWidget).

#include "app/ui/ButtonsOptionsWidget.h"

#include <QWidget>

class ChartBox;

class ChartBoxOptionsWidget final : public ButtonsOptionsWidget {
    Q_OBJECT
public:
    // The box is not owned; the widget belongs to the box's pane (its Qt parent).
    ChartBoxOptionsWidget(ChartBox *chartBox, QObject *parent);
    ChartBox *chartBox() const { return m_chartBox; }

private:
    ChartBox *m_chartBox;
};
