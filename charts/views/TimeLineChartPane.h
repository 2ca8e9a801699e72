#pragma once
// The timeline of the whole tree: one life bar per person with a birth date, oldest birth first,
// on a common year axis with a grid of years behind the bars, a year ruler above the scrolling
// chart, and a click that lists the historical events of the years around the clicked point.
//
// The pane owns its historical-events bubble; the ruler belongs to the view hierarchy. The axis
// values are recomputed by every rebuild and kept only for the ruler and the click. A tree with
// more persons than a saved chart can hold shows the oldest ones that fit (see maximumBarCount) and
// says so above the ruler.

#include "charts/views/BaseChartFunctionPaneController.h"
#include "charts/views/TimeLineTopTimeBarView.h"

#include <QDateTime>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class HistoryEventsWidget;
class Person;
class TimeLineChartObject;
class QSpinBox;
class TimeLineTopTimeBarView;

class TimeLineChartPane final : public BaseChartFunctionPaneController {
    Q_OBJECT
public:
    // The range offered for "precision" (years per grid step) and for the years of the axis.
    static constexpr int minimumPrecision = 1;
    static constexpr int maximumPrecision = 100;
    static constexpr int minimumYear = -4000;
    static constexpr int maximumYear = 4000;

    explicit TimeLineChartPane(std::shared_ptr<FunctionPaneDescription> description);
    ~TimeLineChartPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    static bool displayLoadingScreenPriorToOpen() { return true; }
    QString chartDisplayName() const override;
    QString nibName() const override;
    QVariant defaultValueForKey(const QString &key) const override;
    bool alwaysFitWidthWhenSizeToFit() const override { return true; }
    Pagination verticalPagination() const override { return AutoPagination; }
    QWidget *topBarAboveContentView() override;
    void nibDidLoad() override;
    void contentViewWillBeRemovedFromSuperView() override;
    // Adjusted years written back while a rebuild runs ask for no further rebuild.
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;

    void rebuild() override;
    bool isRebuilding() const { return m_isRebuilding; }

    int currentStartYear() const { return m_currentStartYear; }
    int currentEndYear() const { return m_currentEndYear; }
    int currentStartWidth() const { return m_currentStartWidth; }
    int currentEndWidth() const { return m_currentEndWidth; }
    int precisionStepWidth() const { return m_precisionStepWidth; }
    int precisionStepYear() const { return m_precisionStepYear; }
    bool automaticAdjustDates() const { return m_automaticAdjustDates; }
    const QDateTime &startDate() const { return m_startDate; }
    const QDateTime &endDate() const { return m_endDate; }
    // x of the date on the axis as the chart was built (before its move to the top left); an
    // invalid date lies before the axis.
    double positionForDate(const QDateTime &date) const;
    // Where the start year and the end year of the axis lie in the layer now; whether there is an
    // axis (a chart with bars).
    double axisStartX() const { return m_currentStartWidth + m_axisShift; }
    double axisEndX() const { return m_currentEndWidth + m_axisShift; }
    bool hasAxis() const { return m_hasAxis; }

    QList<Person *> personsForTimeLine();
    void buildPersons(const QList<Person *> &persons);
    void buildGridWithPersons(const QList<Person *> &persons);
    // The year under a point of the chart view (view coordinates).
    double yearAtViewPoint(const QPointF &point, const ChartView &view) const;
    // A plain click on the chart: the historical events of the five years before and after the
    // clicked year, in a bubble at the click; nothing outside the axis's years.
    void didClickAtPoint(const QPointF &point, ChartView *view);

    HistoryEventsWidget *historyEventsWidget() const { return m_historyEventsWidget.get(); }
    TimeLineTopTimeBarView *topTimeBarView() const { return m_topTimeBarView; }
    // The event keys the pane shows; nullopt when every event is shown.
    std::optional<QStringList> enabledEventKeys() const;
    // The font of the marks' labels: one font shared by every mark of a build.
    QFont markFont() const;
    // The bars a chart holds at most: with its grid it stays within the drawables a saved chart
    // may hold. Besides, the bars stop where the saved chart's archive would expand to more
    // values than a chart archive is read back with (archiveValuesOfBar() estimates them on the
    // safe side). Persons born later are left out and counted.
    int maximumBarCount() const;
    qint64 archiveValuesOfGrid() const;
    static qint64 archiveValuesOfBar(const TimeLineChartObject &bar);
    int leftOutPersonCount() const { return m_leftOut; }
    // A lower bar limit than the saved chart's (tests); nullopt for that one alone.
    void setBarLimit(std::optional<int> limit);
    // The notice above the ruler, shown while persons are left out.
    QLabel *leftOutNotice() const { return m_leftOutNotice; }

protected:
    QWidget *buildOptionsView() override;
    std::unique_ptr<ChartView> makeChartView(Drawplane *layer) override;

private:
    void recomputeDatesAndWidth();
    int gridObjectCount() const;
    void showYearsInOptions();
    void showLeftOutNotice();

    bool m_isRebuilding = false;
    int m_currentStartYear = 1800;
    int m_currentEndYear = 2010;
    int m_currentStartWidth = 10;
    int m_currentEndWidth = 1270;
    int m_precisionStepWidth = 30;
    int m_precisionStepYear = 5;
    bool m_automaticAdjustDates = true;
    bool m_markFictional = true;
    bool m_hasAxis = false;
    double m_axisShift = 0;
    int m_leftOut = 0;
    int m_shownBars = 0;
    std::optional<int> m_barLimit;
    // Set while buildPersons() runs.
    std::optional<QFont> m_markFont;
    QDateTime m_startDate;
    QDateTime m_endDate;
    QPointer<QWidget> m_topBar;
    QPointer<QLabel> m_leftOutNotice;
    QPointer<TimeLineTopTimeBarView> m_topTimeBarView;
    std::unique_ptr<HistoryEventsWidget> m_historyEventsWidget;
    QPointer<QSpinBox> m_startYearBox;
    QPointer<QSpinBox> m_endYearBox;
};
