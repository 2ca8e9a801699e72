#pragma once
// The preference pane of the user's own historical events: a table of start date, end date, title
// and link, read from "Custom History Events.hdbref" in the application-support folder each time
// the pane is shown. Leaving the pane (or Save) writes the list back when it changed and then
// rebuilds the shared history store, so the events show beside persons and families.
//
// The file is replaced atomically; a write that fails is reported and leaves the earlier file and
// the store as they were. Tabs and line breaks typed into a field become spaces, so that no field
// can break the file's lines.

#include "app/ui/AquaSelectionInfoTableView.h"
#include "auxiliary/VexPreferencePane.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariantMap>

#include <functional>

class QAbstractTableModel;

class PreferencePaneHistory final : public VexPreferencePane {
    Q_OBJECT
public:
    static QString className() { return QStringLiteral("PreferencePaneHistory"); }
    static QString nibFileName() { return QStringLiteral("PreferencePaneHistory.nib"); }
    static void registerPane();
    // Shows a failed write's message on the window; tests record it instead.
    using FailureReporter = std::function<void(QWidget *window, const QString &message)>;
    static void setFailureReporter(FailureReporter reporter);

    PreferencePaneHistory();
    ~PreferencePaneHistory() override;

    void update() override;
    void paneWillBeRemoved() override;

    AquaSelectionInfoTableView *tableView() const { return m_tableView; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *removeButton() const { return m_removeButton; }
    QPushButton *saveButton() const { return m_saveButton; }

    // The events as shown, each with "startDate", "endDate", "title" and "link" (any may be missing).
    const QList<QVariantMap> &events() const { return m_events; }
    // The path of the user's file; empty when the application-support folder cannot be made.
    static QString customEventsFilePath();
    // The file's lines read as the pane reads them: five fields a line, the category dropped.
    static QList<QVariantMap> eventsFromText(const QString &text);
    static QString textFromEvents(const QList<QVariantMap> &events);

    // A new event titled with the text of "_Common_UnnamedTitle".
    void add();
    // Removes the selected rows.
    void remove();
    // The same as leaving the pane.
    void save();
    // Changes one field of an event ("startDate", "endDate", "title", "link").
    void setValue(int row, const QString &key, const QString &value);
    // How many times the history store was rebuilt by this pane (tests check that an unchanged list
    // rebuilds nothing).
    int rebuildCount() const { return m_rebuildCount; }

    // The builder of the pane's interface file.
    QWidget *buildInterface();

private:
    void reload();

    QList<QVariantMap> m_events;
    // What the file held when the pane read or last wrote it.
    QString m_writtenText;
    bool m_hasRead = false;
    int m_rebuildCount = 0;
    QPointer<AquaSelectionInfoTableView> m_tableView;
    QPointer<QPushButton> m_addButton;
    QPointer<QPushButton> m_removeButton;
    QPointer<QPushButton> m_saveButton;
    QAbstractTableModel *m_model = nullptr; // owned by the pane (QObject child)
};
