/*
 * Runs the sidebar: it owns the categories and the model that shows them, keeps the object counts
 * next to the items, and switches the path container to the selected item's panes. Counts start as
 * unknown, are queried once from the store and then follow the context's change notifications,
 * reaching bound items through countChanged. Once the interface is loaded, outline signals drive
 * the rest: expanding and collapsing turns the category's triangle and saves the open categories,
 * and a selection change stores the current path in the item being left before the new item's path
 * is shown.
 */
#include "app/panes/TopLevelPaneListController.h"

#include "app/panes/PaneDocument.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/TopLevelPaneListCategory.h"
#include "app/panes/TopLevelPaneListItem.h"
#include "app/panes/TopLevelPaneListOutlineView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

namespace {

// Holds the identifiers of the open categories; the key after it marks that the first-launch
// opening has been done.
const QString expandedCategoriesKey = QStringLiteral("TopLevelPaneList3");
const QString defaultItemsOpenedKey = QStringLiteral("TopLevelPaneList3DefaultItemsOpenedV2");

// The counts in the order they are updated, with the entity each counts.
const struct {
    const char *key;
    const char *entity;
} countedEntities[] = {{"personsCount", "Person"},         {"familiesCount", "Family"},
                       {"sourcesCount", "Source"},         {"mediaCount", "MediaRelation"},
                       {"savedChartsCount", "SavedChart"}, {"savedReportsCount", "SavedReport"}};

// The outline view's data: categories at the top level, their items below. Rows draw themselves;
// the data answered is an item's whole title as its tool tip, since a narrow sidebar cuts it.
class TopLevelPaneListModel final : public QAbstractItemModel {
public:
    explicit TopLevelPaneListModel(TopLevelPaneListController *controller) : m_controller(controller) {}

    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        if (column != 0 || row < 0)
            return {};
        if (!parent.isValid()) {
            if (row >= int(m_controller->items().size()))
                return {};
            // The pointer is stored as the base type because item() casts it back from void* to
            // exactly that type; a derived pointer put in directly could come back as a wrong
            // address.
            return createIndex(row, 0,
                               static_cast<TopLevelPaneListBaseItem *>(m_controller->items()[row].get()));
        }
        // Items have no children: a parent that is not a category fails the cast and gives an
        // invalid index.
        auto *category = dynamic_cast<TopLevelPaneListCategory *>(item(parent));
        if (!category || row >= int(category->items().size()))
            return {};
        return createIndex(row, 0, static_cast<TopLevelPaneListBaseItem *>(category->items()[row].get()));
    }

    QModelIndex parent(const QModelIndex &child) const override
    {
        // Categories and invalid indexes fail the cast, which places them at the top level.
        auto *row = dynamic_cast<TopLevelPaneListItem *>(item(child));
        if (!row || !row->category())
            return {};
        return indexOf(row->category());
    }

    int rowCount(const QModelIndex &parent) const override
    {
        if (!parent.isValid())
            return int(m_controller->items().size());
        auto *category = dynamic_cast<TopLevelPaneListCategory *>(item(parent));
        return category ? int(category->items().size()) : 0;
    }

    int columnCount(const QModelIndex &) const override { return 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ToolTipRole)
            if (const auto *row = dynamic_cast<TopLevelPaneListItem *>(item(index)))
                // The whole title first (the narrow sidebar may cut it), then what the function does.
                return row->toolTip().isEmpty() ? row->displayName()
                                                : row->displayName() + u'\n' + row->toolTip();
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Only items can be selected; categories only open and close.
        return dynamic_cast<TopLevelPaneListItem *>(item(index)) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                                                 : Qt::ItemIsEnabled;
    }

    // Searches all categories and their items. The row is the position within the parent, so the
    // first item of the third category has row 0. A null pointer or one that is not in the list
    // gives an invalid index.
    QModelIndex indexOf(const TopLevelPaneListBaseItem *wanted) const
    {
        const auto &categories = m_controller->items();
        for (size_t c = 0; c < categories.size(); ++c) {
            if (categories[c].get() == wanted)
                return createIndex(int(c), 0, static_cast<TopLevelPaneListBaseItem *>(categories[c].get()));
            const auto &items = categories[c]->items();
            for (size_t i = 0; i < items.size(); ++i) {
                if (items[i].get() == wanted)
                    return createIndex(int(i), 0, static_cast<TopLevelPaneListBaseItem *>(items[i].get()));
            }
        }
        return {};
    }

    static TopLevelPaneListBaseItem *item(const QModelIndex &index)
    {
        return index.isValid() ? static_cast<TopLevelPaneListBaseItem *>(index.internalPointer()) : nullptr;
    }

private:
    TopLevelPaneListController *m_controller;
};

} // namespace

TopLevelPaneListController::TopLevelPaneListController(
    PathPaneContainerController *pathPaneContainerController)
    : m_pathPaneContainerController(pathPaneContainerController)
{
    // Without a container, document or context nothing is observed and no entity is looked up, and
    // the first count below leaves the values at -1.
    if (ObjectContext *context = managedObjectContext()) {
        m_contextObservation = ScopedObserver(
            NotificationCenter::defaultCenter(), ObjectContext::objectsDidChangeNotification(), context,
            [this](const Notification &notification) { objectsDidChange(&notification); });
        for (const auto &counted : countedEntities)
            m_countedEntities.insert(QString::fromLatin1(counted.key),
                                     context->model().entity(QString::fromLatin1(counted.entity)));
    }
    m_selectedItem = nullptr;
    // -1 means not counted yet and sends updateKey to the store. The keys are in place before the
    // items are added and the first update runs.
    for (const auto &counted : countedEntities)
        m_counts.insert(QString::fromLatin1(counted.key), -1);
    // The model has no rows of its own and reads the controller's list on each call, so it can be
    // made while that list is still empty.
    m_model = std::make_unique<TopLevelPaneListModel>(this);
    addStandardTopLevelListItems();
    // Without a notification this asks for the first full count of each entity.
    objectsDidChange(nullptr);
}

TopLevelPaneListController::~TopLevelPaneListController()
{
    // The observer goes first so that no change reaches a half-destroyed controller; then the
    // outline lets go of the model, which is destroyed with the members.
    m_contextObservation.reset();
    if (m_paneList)
        m_paneList->setModel(nullptr);
}

QWidget *TopLevelPaneListController::view()
{
    loadNib();
    return contentView();
}

PathPaneContainerController *TopLevelPaneListController::pathPaneContainerController() const
{
    return m_pathPaneContainerController;
}

ObjectContext *TopLevelPaneListController::managedObjectContext() const
{
    // Looked up on each call, so the answer follows the container's present document, while the
    // observer set up in the constructor stays with the context found then.
    PaneDocument *document =
        m_pathPaneContainerController ? m_pathPaneContainerController->document() : nullptr;
    return document ? document->managedObjectContext() : nullptr;
}

TopLevelPaneListOutlineView *TopLevelPaneListController::paneList() const
{
    return m_paneList;
}

QAbstractItemModel *TopLevelPaneListController::model() const
{
    return m_model.get();
}

QModelIndex TopLevelPaneListController::indexForItem(const TopLevelPaneListBaseItem *item) const
{
    // The cast holds because the constructor puts a TopLevelPaneListModel there.
    return static_cast<TopLevelPaneListModel *>(m_model.get())->indexOf(item);
}

void TopLevelPaneListController::redrawItem(const TopLevelPaneListBaseItem *item)
{
    if (!m_paneList)
        return;
    // An item in a collapsed category has no rectangle and needs no repaint. For the others the
    // full width of the viewport is repainted, not just the indented cell.
    const QRect row = m_paneList->visualRect(indexForItem(item));
    if (row.isValid())
        m_paneList->viewport()->update(QRect(0, row.y(), m_paneList->viewport()->width(), row.height()));
}

QVariant TopLevelPaneListController::valueForKey(const QString &key) const
{
    // The count keys are answered here, as -1 while not yet counted; other keys go on to the base.
    const auto found = m_counts.constFind(key);
    if (found != m_counts.constEnd())
        return *found;
    return NibLoadingPaneController::valueForKey(key);
}

void TopLevelPaneListController::objectsDidChange(const Notification *notification)
{
    for (const auto &counted : countedEntities)
        updateKey(QString::fromLatin1(counted.key), QString::fromLatin1(counted.entity), notification);
}

void TopLevelPaneListController::updateKey(const QString &key, const QString &entityName,
                                           const Notification *notification)
{
    const int current = count(key);
    int result = current;
    // Taken while the count is unknown. The result stored below is at least 0, so later changes
    // are added up without asking the store.
    if (current == -1) {
        ObjectContext *context = managedObjectContext();
        if (!context)
            return;
        // Changes not yet announced would be counted now and again when they are announced.
        context->processPendingChanges();
        if (count(key) != -1)
            return; // that announcement has just counted this entity
        ++m_storeCountQueries;
        const Result<qint64> counted = context->countForFetchRequest(FetchRequest(entityName));
        result = counted ? int(*counted) : 0; // a failed count counts nothing
    } else {
        // A known count has nothing to learn from a call without a notification.
        if (!notification)
            return;
        const EntityDescription *entity = m_countedEntities.value(key);
        if (!entity)
            return;
        const auto delta = [entity](const QVariant &objects) {
            int changed = 0;
            for (const QVariant &value : objects.toList()) {
                const auto *object = dynamic_cast<const ManagedObject *>(KeyValueCoding::fromVariant(value));
                // Values that are not managed objects, and objects without an entity, are passed
                // over.
                if (object && object->entity() && object->entity()->isKindOf(entity))
                    ++changed;
            }
            return changed;
        };
        const int inserted = delta(notification->userInfo.value(QStringLiteral("inserted")));
        const int deleted = delta(notification->userInfo.value(QStringLiteral("deleted")));
        if (inserted == 0 && deleted == 0)
            return; // not this entity's change: no badge redraws
        // With 12 known, 3 inserted and 1 deleted this gives 14.
        result = current + inserted - deleted;
    }
    // The floor also protects the meaning of -1: a count of 1 with two deletions would otherwise
    // read as not yet counted and cause a new query.
    result = std::max(0, result);
    // Key observers are told before and after the stored value changes; countChanged comes last
    // and updates the numbers of bound items.
    Q_EMIT valueForKeyWillChange(key);
    m_counts.insert(key, result);
    Q_EMIT valueForKeyDidChange(key);
    Q_EMIT countChanged(key, result);
}

void TopLevelPaneListController::bindDisplayNumber(TopLevelPaneListItem *item, const QString &countKey)
{
    // Shows the present count at once, since the connection reports only later changes.
    item->setDisplayNumber(count(countKey));
    // The item is the connection's context, so Qt drops the connection when the item is destroyed
    // and the captured pointer is not used after that.
    connect(this, &TopLevelPaneListController::countChanged, item,
            [item, countKey](const QString &key, int value) {
                if (key == countKey)
                    item->setDisplayNumber(value);
            });
}

QString TopLevelPaneListController::nibName() const
{
    return QStringLiteral("TopLevelPaneListView.nib");
}

QWidget *TopLevelPaneListController::buildInterface(const QString &name)
{
    if (name != nibName())
        return nullptr;
    auto *outline = new TopLevelPaneListOutlineView(this);
    outline->setObjectName(QStringLiteral("TopLevelPaneList"));
    // Setting a model gives the view a new selection model, so this has to happen before
    // nibDidLoad connects to the selection.
    outline->setModel(m_model.get());
    m_paneList = outline;
    return outline;
}

void TopLevelPaneListController::nibDidLoad()
{
    NibLoadingPaneController::nibDidLoad();
    TopLevelPaneListOutlineView *outline = m_paneList;
    connect(outline, &QTreeView::doubleClicked, this, [this](const QModelIndex &) { listDoubleClicked(); });
    // Categories cannot be selected, so a click on one toggles it instead.
    connect(outline, &QTreeView::clicked, this, [this, outline](const QModelIndex &index) {
        if (dynamic_cast<TopLevelPaneListCategory *>(TopLevelPaneListModel::item(index)))
            outline->setExpanded(index, !outline->isExpanded(index));
    });
    connect(outline, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (auto *category = dynamic_cast<TopLevelPaneListCategory *>(TopLevelPaneListModel::item(index))) {
            // During the restore the triangles are not animated; checkIfOpen sets them at the end.
            if (!m_restoringExpansion)
                category->setIsOpen(true);
        }
        saveExpandedCategories();
    });
    connect(outline, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (auto *category = dynamic_cast<TopLevelPaneListCategory *>(TopLevelPaneListModel::item(index))) {
            if (!m_restoringExpansion)
                category->setIsOpen(false);
        }
        saveExpandedCategories();
    });
    connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updatePaneToSelection(); });

    // The remembered expanded categories, and on the first launch edit, view and report.
    m_restoringExpansion = true;
    // The handlers above are already connected, so without the flag each expand would save a
    // half-restored list over the stored one.
    UserDefaults &defaults = UserDefaults::standard();
    if (defaults.hasValue(expandedCategoriesKey)) {
        const QVariantList expanded = defaults.array(expandedCategoriesKey);
        for (const auto &category : m_items) {
            if (expanded.contains(category->identifier()))
                outline->expand(indexForItem(category.get()));
        }
    }
    // Runs even when a stored list was restored and adds to it. The mark set afterwards keeps
    // these three from being opened again at the next launch if the user has closed them.
    if (!defaults.boolean(defaultItemsOpenedKey)) {
        for (TopLevelPaneListCategory *category : {m_editCategory, m_viewCategory, m_reportCategory})
            outline->expand(indexForItem(category));
        defaults.setValue(defaultItemsOpenedKey, true);
    }
    // Cleared before saving, because saveExpandedCategories returns at once while it is set.
    m_restoringExpansion = false;
    saveExpandedCategories();
    // Comes after all expanding, as it reads the final state back from the outline.
    for (const auto &category : m_items)
        category->checkIfOpen();
}

void TopLevelPaneListController::saveExpandedCategories()
{
    if (m_restoringExpansion || !m_paneList)
        return;
    // The list is rebuilt from the outline each time. With all categories closed an empty list is
    // stored, which the next restore takes as a stored choice and expands nothing.
    QStringList expanded;
    for (const auto &category : m_items) {
        if (m_paneList->isExpanded(indexForItem(category.get())))
            expanded << category->identifier();
    }
    UserDefaults::standard().setValue(expandedCategoriesKey, expanded);
}

void TopLevelPaneListController::updatePaneToSelection()
{
    // Stays null for an empty selection or a row that is not an item.
    TopLevelPaneListItem *selected = nullptr;
    if (m_paneList && m_paneList->selectionModel()) {
        const QModelIndexList rows = m_paneList->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            selected = dynamic_cast<TopLevelPaneListItem *>(TopLevelPaneListModel::item(rows.first()));
    }
    if (!m_pathPaneContainerController)
        return;
    // The item being left keeps the path reached in it, so selecting it again brings those panes
    // back. This must come before the container is given another path.
    if (m_selectedItem && m_selectedItem != selected)
        m_selectedItem->setPaneDescriptions(m_pathPaneContainerController->functionPaneDescriptions());
    // With nothing selected the container gets an empty path, and no item is remembered as the
    // source of the next one.
    if (!selected) {
        m_pathPaneContainerController->setPanesWithFunctionPaneDescriptions({});
        m_selectedItem = nullptr;
        return;
    }
    // The same item may be reported twice, by selectionChanged and by setSelectedItem. Going on
    // would replace the panes opened since with the item's stored path.
    if (selected == m_selectedItem)
        return;
    m_pathPaneContainerController->setPanesWithFunctionPaneDescriptions(selected->paneDescriptions());
    m_selectedItem = selected;
}

void TopLevelPaneListController::setSelectedItem(TopLevelPaneListItem *item)
{
    // The outline is used below without a check, so the interface has to be asked for first.
    view();
    // A null item, or one not in the list, ends up clearing the selection.
    const QModelIndex index = item ? indexForItem(item) : QModelIndex();
    QItemSelectionModel *selection = m_paneList->selectionModel();
    if (index.isValid()) {
        // A collapsed category opens so that its item has a row to select.
        m_paneList->expand(index.parent());
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the current row for the keyboard without touching the selection just
        // made.
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else {
        selection->clearSelection();
    }
    // Needed when the selection was already as asked, since selectionChanged is then not emitted;
    // after a real change it finds the work done.
    updatePaneToSelection();
}

void TopLevelPaneListController::listDoubleClicked()
{
    // Acts on the container's path, not on the row hit, so a double click on a category does the
    // same.
    if (m_pathPaneContainerController)
        m_pathPaneContainerController->removeAllFunctionPanesToIndex(0);
}
