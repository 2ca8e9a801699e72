#pragma once
// The event list of the "Map" pane: the document's events that have a coordinate, narrowed by a
// search field (the text is matched as a value against the events' descriptions, ignoring case
// and accents). Choosing an event turns the globe to its pin; a double click, Return or the edit
// button opens the event's editor. Rows are as high as their wrapped description; while the pane
// shows only events inside its time frame, the others are shaded. The sort order is kept under
// "MapChartPane_EventList", the oldest event first when none is stored.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include "app/panes/ButtonBarButton.h"
#include "gl/globe/views/MapChartPane_EventTableView.h"
#include <QHash>

#include <QLineEdit>
#include <QPointer>

class ArrayTableModel;
class ManagedObject;
class PreferenceSavingArrayController;

class MapChartPane_EventList final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    MapChartPane_EventList();
    ~MapChartPane_EventList() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    static bool canBeMoved() { return false; }

    QString nibName() const override { return QStringLiteral("MapChartPane_EventList.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;

    // Redraws the table (the shading follows the time frame).
    void rebuild();
    // The first selected event's editor, appended to the pane's path; nothing without a selection.
    void editEvent();
    void controlTextDidChange(const QString &text);
    // The heights of every row again (after the width or the order changed).
    void frameDidChange();
    // The row's height: its description wrapped to the description column less 6 points, in the
    // system font of 11 points; at least 16.
    int heightOfRow(int row) const;

    PreferenceSavingArrayController *eventsController() const { return m_eventsController; }
    MapChartPane_EventTableView *eventsTableView() const { return m_eventsTableView; }
    ArrayTableModel *tableModel() const { return m_tableModel; }
    QLineEdit *searchField() const { return m_searchField; }
    ButtonBarButton *editButton() const { return m_editButton; }

protected:
    QWidget *buildContentView(const QString &nibName) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectionDidChange();
    void updateEditButton();
    int descriptionWidth() const;

    PreferenceSavingArrayController *m_eventsController = nullptr;
    QPointer<MapChartPane_EventTableView> m_eventsTableView;
    ArrayTableModel *m_tableModel = nullptr;
    QPointer<QLineEdit> m_searchField;
    QPointer<ButtonBarButton> m_editButton;
    // Heights by event for the width they were measured at.
    mutable QHash<const ManagedObject *, int> m_heights;
    mutable int m_heightsWidth = -1;
};
