#pragma once
// The canvas of the chart editor: the chart view base left editable (selection, handles, dragging
// and the inspector), with the export of the chart views.

#include "charts/views/BaseChartView.h"

class ChartEditorView final : public BaseChartView {
    Q_OBJECT
public:
    using BaseChartView::BaseChartView;
};
