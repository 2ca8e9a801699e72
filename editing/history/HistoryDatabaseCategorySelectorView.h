#pragma once
// The list of every category of the shared history store with a check box each, in the options
// bubble of the views that show historical events. The choice (the names of the enabled
// categories) is stored under the key given, read whenever the key is set and written when the
// view goes; with nothing stored every category is enabled, and a category added later starts
// disabled for a view that stored a choice.

#include "app/panes/PaneOptionSelectors.h"

#include <QList>
#include <QPointer>
#include <QTableWidget>
#include <QWidget>

#include <functional>

class HistoryCategory;

class HistoryDatabaseCategorySelectorView final : public QWidget, public HistoryCategorySelector {
    Q_OBJECT
public:
    explicit HistoryDatabaseCategorySelectorView(QWidget *parent = nullptr);
    ~HistoryDatabaseCategorySelectorView() override;

    void setKeyForPreferenceSaving(const QString &key) override;
    const QString &keyForPreferenceSaving() const { return m_keyForPreferenceSaving; }
    void setChangedAction(std::function<void()> action) override { m_action = std::move(action); }
    // Names of the enabled categories, in the list's order.
    QStringList enabledCategories() const override;
    QList<HistoryCategory *> enabledHistoryCategories() const;
    // All categories in the list's order (by localised name).
    QList<HistoryCategory *> categories() const;

    void setEnabledStateForAllEvents(bool enabled);
    void activateAll();
    void deactivateAll();
    void setCategoryEnabled(int row, bool enabled);
    // The change action, when one is set.
    void changedEvents();
    void rebuildCategories();
    void writeToPreferences() const;

    QTableWidget *tableView() const { return m_tableView; }

private:
    struct Wrapper {
        HistoryCategory *historyCategory; // owned by the history store
        QString name;                     // kept, so the choice can be written after the store went
        bool enabled;
    };
    void fillTable();
    // Whether the categories still belong to the store they were read from.
    bool storeIsCurrent() const;

    QList<Wrapper> m_wrappers;
    QString m_keyForPreferenceSaving;
    std::function<void()> m_action;
    QPointer<QTableWidget> m_tableView;
    bool m_filling = false;
    const void *m_store = nullptr;
};
