#pragma once
// The choice of event types a chart or report shows, in the options bubble of its pane: an outline
// of two groups, person events and family events, each listing every event type of the model by
// its localised name with a check box; a group's box switches the whole group and shows the mixed
// state while only some of its types are chosen. Buttons choose all, none or the standard set.
//
// The choice is stored per pane under "<name>_EventSelectorView" (an array of event keys) when the
// name is set (read) and when the view goes (written). Keys stored that the model no longer has
// stay in the set, shown nowhere, and are written back.

#include "app/panes/PaneOptionSelectors.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class EventSelectorView final : public QWidget, public EventSelector {
    Q_OBJECT
public:
    // The outline's two group items.
    static QString personEventGroup() { return QStringLiteral("PersonEvent"); }
    static QString familyEventGroup() { return QStringLiteral("FamilyEvent"); }
    // The outline's columns.
    enum Column { EventNameColumn = 0, ShowColumn = 1 };

    explicit EventSelectorView(QWidget *parent = nullptr);
    ~EventSelectorView() override;

    // EventSelector
    void setIdentifier(const QString &name) override;
    void setChangedAction(std::function<void()> action) override { m_action = std::move(action); }
    // The chosen keys, sorted.
    QStringList enabledEventsIdentifiers() const override;
    void setUsesAllEventsAsStandard(bool usesAll) override;

    // The settings key; empty until a name is set.
    const QString &identifier() const { return m_identifier; }
    bool usesAllEventsAsStandard() const { return m_usesAllEventsAsStandard; }
    const QSet<QString> &enabledEventsIdentifierSet() const { return m_enabled; }
    const QStringList &sortedPersonEventIdentifiers() const { return m_personKeys; }
    const QStringList &sortedFamilyEventIdentifiers() const { return m_familyKeys; }
    // Birth, christening, death, marriage and divorce; or every person then every family key.
    QStringList standardEvents() const;

    // The stored array, when there is one, becomes the selection.
    void loadFromPreferences();
    void writeToPreferences() const;

    // The buttons: each reloads the outline, then runs the change action.
    void activateAll();
    void deactivateAll();
    void reset();

    // Qt::Unchecked when none of the keys is chosen (also for none at all), Qt::Checked when all
    // are, Qt::PartiallyChecked when some are.
    Qt::CheckState checkEventIdentifiersArrayStatus(const QStringList &keys) const;
    // A click on the item's box: a group fully chosen is cleared, otherwise chosen whole; an event
    // type switches. Reloads the outline, then runs the change action.
    void toggleItem(const QString &item);

    QTreeWidget *eventsOutlineView() const { return m_outline; }
    // The outline row of a group or an event key; nullptr for none.
    QTreeWidgetItem *itemForKey(const QString &item) const;

private:
    void buildOutline();
    void reloadOutline();
    void changed();

    QTreeWidget *m_outline = nullptr;
    QStringList m_personKeys;
    QStringList m_familyKeys;
    QSet<QString> m_enabled;
    QString m_identifier;
    bool m_usesAllEventsAsStandard = false;
    bool m_reloading = false;
    std::function<void()> m_action;
};
