#pragma once
// The statistics chart: one statistic of the document (ages, years and months of births, deaths
// and marriages, children per family, last names, fact values) counted into buckets along the X
// axis, drawn as bars or lines with a title, two labelled axes and a grid with value labels. The
// numbers come from StatisticsChart; this pane reads the options, draws and fits the height.

#include "charts/StatisticsChart.h"
#include "charts/views/BaseChartFunctionPaneController.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>

class QFormLayout;

class StatisticsChartPane final : public BaseChartFunctionPaneController {
    Q_OBJECT
public:
    // The precision slider's steps from 0 to 1.
    static constexpr int precisionSteps = 20;

    explicit StatisticsChartPane(std::shared_ptr<FunctionPaneDescription> description);
    ~StatisticsChartPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    static bool displayLoadingScreenPriorToOpen() { return true; }
    QString chartDisplayName() const override;
    QString nibName() const override;
    QVariant defaultValueForKey(const QString &key) const override;

    void rebuild() override;
    // Fits the height only: a wide statistic scrolls sideways.
    bool alwaysFitHeightWhenSizeToFit() const override { return true; }

    const StatisticsChart &statistics() const { return m_statistics; }
    QString xAxisLabel() const;
    QString yAxisLabel() const;
    QColor colorForSubValueIndex(int series) const;
    // The title of the selected statistic.
    QString title() const;

    QComboBox *statisticsTypePopUp() const { return m_statisticsTypePopUp; }
    QSlider *precisionSlider() const { return m_precisionSlider; }
    QComboBox *diagramTypePopUp() const { return m_diagramTypePopUp; }
    QLineEdit *fromYearField() const { return m_fromYearField; }
    QLineEdit *toYearField() const { return m_toYearField; }

protected:
    QWidget *buildOptionsView() override;

private:
    void buildGrid();
    void buildChart();
    QLineEdit *addYearField(QFormLayout *form, const QString &key, const QString &titleKey);

    StatisticsChart m_statistics;
    QPointer<QComboBox> m_statisticsTypePopUp;
    QPointer<QSlider> m_precisionSlider;
    QPointer<QComboBox> m_diagramTypePopUp;
    QPointer<QLineEdit> m_fromYearField;
    QPointer<QLineEdit> m_toYearField;
};
