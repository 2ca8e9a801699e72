#pragma once
// A floating bubble listing the historical events of a span of years, sorted by date; a double
// click on an event with a link opens its encyclopedia article in a browser bubble. The timeline
// opens it on a click on its time axis: show first, then load the years.

#include "app/ui/BaseFloatingWidget.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>

#include "app/ui/AquaSelectionInfoTableView.h"
#include "editing/history/WebBrowserWidget.h"
class ArrayTableModel;
class PreferenceSavingArrayController;

class HistoryEventsWidget final : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit HistoryEventsWidget(QObject *parent = nullptr);
    ~HistoryEventsWidget() override;

    QString nibName() const override { return QStringLiteral("HistoryEventsWidget.nib"); }
    ContentViewClass floatingWidgetWindowContentViewClass() const override
    {
        return ContentViewClass::Bubble;
    }
    void nibDidLoad() override;

    // The range of the years: from 1 January of the first, 00:00, to the last moment of
    // 31 December of the last, so that events of that day (kept at noon) are in.
    static std::pair<QDateTime, QDateTime> rangeOfYears(int fromYear, int toYear);
    // The middle year shown in the label, truncated toward zero.
    static int middleYear(int fromYear, int toYear) { return (fromYear + toYear) / 2; }

    void showEventsFromYear(int fromYear, int toYear);
    // The window's top edge centred on the point, at its current size.
    void showAtPoint(QPoint globalPoint);
    void openInBrowser();

    PreferenceSavingArrayController *eventsArrayController() const { return m_eventsArrayController; }
    AquaSelectionInfoTableView *eventsTableView() const { return m_eventsTableView; }
    QLabel *topLabel() const { return m_topLabel; }
    WebBrowserWidget *browserWidget() const { return m_browser; }

protected:
    QWidget *buildInterface() override;

private:
    PreferenceSavingArrayController *m_eventsArrayController = nullptr;
    QPointer<AquaSelectionInfoTableView> m_eventsTableView;
    ArrayTableModel *m_tableModel = nullptr;
    QPointer<QLabel> m_topLabel;
    QPointer<WebBrowserWidget> m_browser;
};
