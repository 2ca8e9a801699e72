#pragma once
// The sidebar of a document window: five categories of functions, each item with a path of panes
// of its own that comes back when the user returns to the item, live counts of the document's
// persons, families, sources, media links, saved charts and saved reports, and the categories'
// expanded state kept across launches.
//
// Counts are fetched from the store once (while -1) and afterwards adjusted from the inserted and
// deleted sets of the context's change notification, without touching the store; a change that
// does not concern an entity leaves its count, and so its badge, alone.
//
// Make one for the window's path container (whose document gives the context) and put view() into
// the window. The controller owns its categories and items.

#include "app/panes/NibLoadingPaneController.h"

#include "platform/foundation/NotificationCenter.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

class EntityDescription;
class ObjectContext;
class PathPaneContainerController;
class QAbstractItemModel;
class QModelIndex;
class TopLevelPaneListBaseItem;
class TopLevelPaneListCategory;
class TopLevelPaneListItem;
class TopLevelPaneListOutlineView;

class TopLevelPaneListController final : public NibLoadingPaneController {
    Q_OBJECT
public:
    explicit TopLevelPaneListController(PathPaneContainerController *pathPaneContainerController);
    ~TopLevelPaneListController() override;

    // The sidebar's top widget, the outline view (built on first use).
    QWidget *view();

    PathPaneContainerController *pathPaneContainerController() const;
    ObjectContext *managedObjectContext() const;
    const std::vector<std::unique_ptr<TopLevelPaneListCategory>> &items() const { return m_items; }
    TopLevelPaneListOutlineView *paneList() const;
    TopLevelPaneListCategory *editCategory() const { return m_editCategory; }
    TopLevelPaneListCategory *viewCategory() const { return m_viewCategory; }
    TopLevelPaneListCategory *reportCategory() const { return m_reportCategory; }
    TopLevelPaneListCategory *webSiteCategory() const { return m_webSiteCategory; }
    TopLevelPaneListCategory *mobileDevicesCategory() const { return m_mobileDevicesCategory; }

    // The six counts, -1 while not yet counted.
    int personsCount() const { return count(QStringLiteral("personsCount")); }
    int familiesCount() const { return count(QStringLiteral("familiesCount")); }
    int sourcesCount() const { return count(QStringLiteral("sourcesCount")); }
    int mediaCount() const { return count(QStringLiteral("mediaCount")); }
    int savedChartsCount() const { return count(QStringLiteral("savedChartsCount")); }
    int savedReportsCount() const { return count(QStringLiteral("savedReportsCount")); }
    int count(const QString &key) const { return m_counts.value(key, -1); }
    QVariant valueForKey(const QString &key) const override;
    // How many times a count was taken from the store.
    int storeCountQueries() const { return m_storeCountQueries; }

    // Updates the six counts from a change notification; nullptr counts from the store what is unknown.
    void objectsDidChange(const Notification *notification);
    void updateKey(const QString &key, const QString &entityName, const Notification *notification);

    // The item shown now, nullptr for none (an empty path).
    TopLevelPaneListItem *selectedItem() const { return m_selectedItem; }
    // Selects the item's row (expanding its category) or, for nullptr or an item not in the sidebar,
    // clears the selection; then shows the selection's path.
    void setSelectedItem(TopLevelPaneListItem *item);
    void updatePaneToSelection();
    // The sidebar's double action: the current path goes back to its first pane.
    void listDoubleClicked();
    // Binds the item's badge to a count key.
    void bindDisplayNumber(TopLevelPaneListItem *item, const QString &countKey);

    // The table of the categories and items.
    void addStandardTopLevelListItems();

    QString nibName() const override;
    void nibDidLoad() override;

    // The outline view's model, and the index of a row object.
    QAbstractItemModel *model() const;
    QModelIndex indexForItem(const TopLevelPaneListBaseItem *item) const;
    void redrawItem(const TopLevelPaneListBaseItem *item);

Q_SIGNALS:
    void countChanged(const QString &key, int value);

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    TopLevelPaneListCategory *addCategory(const QString &titleKey, const QString &identifier);
    void saveExpandedCategories();

    // Not owned; the window may take the container down first.
    QPointer<PathPaneContainerController> m_pathPaneContainerController;
    std::vector<std::unique_ptr<TopLevelPaneListCategory>> m_items;
    TopLevelPaneListCategory *m_editCategory = nullptr;
    TopLevelPaneListCategory *m_viewCategory = nullptr;
    TopLevelPaneListCategory *m_reportCategory = nullptr;
    TopLevelPaneListCategory *m_webSiteCategory = nullptr;
    TopLevelPaneListCategory *m_mobileDevicesCategory = nullptr;
    TopLevelPaneListItem *m_selectedItem = nullptr;
    QHash<QString, int> m_counts;
    QHash<QString, const EntityDescription *> m_countedEntities;
    ScopedObserver m_contextObservation;
    std::unique_ptr<QAbstractItemModel> m_model;
    QPointer<TopLevelPaneListOutlineView> m_paneList;
    int m_storeCountQueries = 0;
    bool m_restoringExpansion = false;
};
