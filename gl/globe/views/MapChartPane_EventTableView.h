#pragma once
// The table of the map's event list. While the pane's "onlyShowEventsInTimeFrame" is on, it shades
// the rows of events outside the pane's time frame (1 January of "minYear" to 1 January of
// "maxYear", both included; an event whose date text does not parse is outside) with a grey
// gradient under their cells.

#include "app/ui/AquaSelectionInfoTableView.h"

#include <QDateTime>
#include <QVariant>

#include <functional>

class ManagedObject;

class MapChartPane_EventTableView final : public AquaSelectionInfoTableView {
    Q_OBJECT
public:
    // The pane's setting by key; the event of a row.
    using Setting = std::function<QVariant(const QString &key)>;
    using EventOfRow = std::function<const ManagedObject *(int row)>;

    explicit MapChartPane_EventTableView(QWidget *parent = nullptr);

    void setSetting(Setting setting) { m_setting = std::move(setting); }
    void setEventOfRow(EventOfRow eventOfRow) { m_eventOfRow = std::move(eventOfRow); }

    // The height the cell's text needs, wrapped to its column's width as the cell draws it.
    int wrappedHeightOfCell(int row, int column) const;
    // Whether the row is shaded now.
    bool isRowShaded(int row) const;
    // Whether the date text lies within the frame from 1 January of minYear to 1 January of maxYear.
    static bool isInTimeFrame(const QString &dateText, int minYear, int maxYear);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Setting m_setting;
    EventOfRow m_eventOfRow;
};
