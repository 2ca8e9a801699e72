/*
 * Ties the command list to its box, which it doesn't own.
 */
#include "charts/views/ChartBoxOptionsWidget.h"

ChartBoxOptionsWidget::ChartBoxOptionsWidget(ChartBox *chartBox, QObject *parent)
    : ButtonsOptionsWidget(parent), m_chartBox(chartBox)
{
}
