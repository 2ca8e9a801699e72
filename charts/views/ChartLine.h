#pragma once
// The connection line of the tree charts: a connection line in the pane's theme (no shadow in
// black and white). The pane is not owned.

#include "drawing/objects/GraphicsConnectionLine.h"

#include <QPointer>

class BaseChartFunctionPaneController;

class ChartLine final : public GraphicsConnectionLine {
public:
    explicit ChartLine(BaseChartFunctionPaneController *hostPane = nullptr);

    BaseChartFunctionPaneController *hostPane() const;
    void setHostPane(BaseChartFunctionPaneController *pane);
    void setPropertiesAccordingToTheme();
    QStringList archiveClasses() const override;

private:
    QPointer<BaseChartFunctionPaneController> m_hostPane;
};
