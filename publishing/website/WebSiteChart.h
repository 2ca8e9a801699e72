#pragma once
// A saved chart offered for the web site: ticked (active) when made; the settings pane's list lets
// the user untick it. The chart belongs to the document's context.

#include <QImage>
#include <QString>

class SavedChart;

class WebSiteChart final {
public:
    explicit WebSiteChart(SavedChart *savedChart) : m_savedChart(savedChart) {}

    SavedChart *savedChart() const { return m_savedChart; }
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    // A carriage return, then the chart's title.
    QString localizedNameForTableView() const;
    QImage thumbnail() const;

private:
    SavedChart *m_savedChart;
    bool m_active = true;
};
