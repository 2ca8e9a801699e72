/*
 * Builds and runs a table over one to-many relationship of an owner object, with subclasses
 * supplying the setup, the context menu and the edit action. buildContentView comes first: it
 * creates the controller, the model on top of it and the table, and the other methods do little or
 * nothing until these exist. Selection changes travel from the controller to updateButtons, and
 * row changes to the count in the title. When the owner changes, reloadContent points the same
 * controller at the new object, so table and connections stay as they are.
 */
#include "editing/subviews/RelationshipListSubView.h"

#include "app/ui/ColumnFitter.h"
#include "app/ui/TableColumnAutosave.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "editing/EditingMenus.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/BaseObject.h"
#include "model/Label.h"
#include "model/Person.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>

namespace {

// Edits a type column through a pop-up of the kind's types; the row's object gets the chosen type.
class TypeMenuDelegate final : public QStyledItemDelegate {
public:
    // The table's delegate at the time of construction is remembered for painting. The table is
    // also the parent, and so frees this object, because a view doesn't own delegates set for a
    // column.
    TypeMenuDelegate(QList<RelationshipListSubView::TypeItem> items, QString key, QAbstractItemView *table)
        : QStyledItemDelegate(table), m_items(std::move(items)), m_key(std::move(key)),
          m_look(table->itemDelegate())
    {
    }
    // The cell looks like the rest of its row (the table's own selection), only its editor differs.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The pointer turns null if the remembered delegate is destroyed, and the cell then falls
        // back to standard painting.
        if (m_look)
            m_look->paint(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        // Each entry carries its tag as item data. That tag, not the position in the menu, is what
        // gets compared and stored, so items may be reordered freely.
        for (const RelationshipListSubView::TypeItem &item : m_items)
            box->addItem(QIcon(QPixmap::fromImage(item.icon)), item.title, item.tag);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // A stored type without an entry selects nothing. With tags 1, 2 and 3 and a stored 7,
        // findData gives -1 and the box stays blank; unless the user picks an entry, setModelData
        // sees the negative index and leaves the 7 alone. A missing value converts to 0 and
        // selects the entry tagged 0, if there is one.
        if (const ManagedObject *object = objectAt(index))
            box->setCurrentIndex(box->findData(object->valueForKey(m_key).toInt()));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        ManagedObject *object = objectAt(index);
        if (!object || box->currentIndex() < 0)
            return;
        // The value goes straight to the row's object and not through the model passed in, so
        // processing the pending changes is what lets observers of the context learn of it.
        BaseObject::setStoredValue(object, m_key, box->currentData().toInt());
        if (object->context())
            object->context()->processPendingChanges();
    }

private:
    // Gives null for a row whose object role holds no managed object, and both callers then do
    // nothing.
    static ManagedObject *objectAt(const QModelIndex &index)
    {
        KeyValueCoding *value = KeyValueCoding::fromVariant(index.data(ArrayTableModel::ObjectRole));
        return value ? value->asManagedObject() : nullptr;
    }
    QList<RelationshipListSubView::TypeItem> m_items;
    QString m_key;
    QPointer<QAbstractItemDelegate> m_look;
};

} // namespace

RelationshipListSubView::RelationshipListSubView() = default;

RelationshipListSubView::~RelationshipListSubView()
{
    // The controller is a child of this object, and children are deleted only in the QObject
    // destructor, so it still exists here. It is null if the content view was never built.
    if (m_arrayController)
        m_arrayController->saveToUserDefaults();
}

Person *RelationshipListSubView::personObject() const
{
    return EditPersonSubViews::panePerson(*this);
}

ManagedObject *RelationshipListSubView::ownerObject() const
{
    return personObject();
}

void RelationshipListSubView::reloadContent()
{
    if (!m_arrayController)
        return;
    // The setup is asked for again on each reload, so a subclass may name another relationship for
    // the new owner. Without an owner the old rows are cleared, not left standing.
    if (ManagedObject *owner = ownerObject())
        m_arrayController->setRelationshipContent(owner, listSetup().relationshipKey);
    else
        m_arrayController->clearContent();
}

QWidget *RelationshipListSubView::buildContentView(const QString &)
{
    const ListSetup setup = listSetup();
    m_arrayController = new PreferenceSavingArrayController(this);
    m_arrayController->setAvoidsEmptySelection(false);
    // The key is set before the sort order is looked at: the default order is used only if the
    // controller has none by then, so an order it already holds wins.
    m_arrayController->setKeyForSavingUserDefaults(setup.arrayControllerKey);
    if (m_arrayController->sortDescriptors().isEmpty() && !setup.defaultSortDescriptors.isEmpty())
        m_arrayController->setSortDescriptors(setup.defaultSortDescriptors);
    if (ManagedObject *owner = ownerObject())
        m_arrayController->setRelationshipContent(owner, setup.relationshipKey);

    m_tableView = new AquaSelectionContextualTableView;
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setSortingEnabled(true);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(18);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_tableModel = new ArrayTableModel(m_arrayController, this);
    m_tableModel->setColumns(setup.columns);
    m_tableView->setModel(m_tableModel);
    // Has to follow setModel, which gives the table a new selection model; one attached earlier
    // would no longer be the table's.
    m_tableModel->attachSelectionModel(m_tableView->selectionModel());
    m_tableView->setArrayControllerForContextualMenuSelection(m_arrayController);
    m_tableView->setContextualMenuDelegate(
        [this](const QList<ManagedObject *> &selected) { return menuForSelectedObjects(selected); });
    m_tableView->setDoubleAction([this](AquaSelectionTableView *table) {
        // A double click on the header or below the rows opens nothing.
        if (table->currentIndex().isValid() && canRemove())
            editSelected();
    });
    if (!setup.emptyListKey.isEmpty()) {
        m_tableView->setEmptyListInformativeStringFontSize(10);
        m_tableView->setEmptyListInformativeString(localizedString(setup.emptyListKey));
    }
    // Columns headed by an image hold just an icon, so they get a fixed width of 22 pixels that
    // the user can't drag.
    for (int i = 0; i < setup.columns.size(); ++i) {
        if (!setup.columns.at(i).headerImage.isNull()) {
            m_tableView->horizontalHeader()->setSectionResizeMode(i, QHeaderView::Fixed);
            m_tableView->horizontalHeader()->resizeSection(i, 22);
        }
    }
    if (!setup.tableAutosaveName.isEmpty())
        new TableColumnAutosave(m_tableView->horizontalHeader(), setup.tableAutosaveName);
    new ColumnFitter(m_tableView, setup.tableAutosaveName);
    showSortOrderInHeader(m_tableView);
    setFirstKeyView(m_tableView);
    setLastKeyView(m_tableView);

    // Rows can change by insertion, removal or rearranging, so all three signals refresh the
    // number in the title. The direct call below is needed because the content was set before
    // these connections existed.
    const auto count = [this] { setNumberOfItemsForDisplayName(m_arrayController->count()); };
    for (auto signal : {&ArrayController::rowsInserted, &ArrayController::rowsRemoved})
        connect(m_arrayController, signal, this, count);
    connect(m_arrayController, &ArrayController::rearranged, this, count);
    connect(m_arrayController, &ArrayController::selectionChanged, this,
            &RelationshipListSubView::updateButtons);
    count();
    return m_tableView;
}

void RelationshipListSubView::setTypeMenu(const QString &columnIdentifier, const QList<TypeItem> &items,
                                          const QString &key)
{
    // Gives -1 before the table is built or when the list has no such column, so a subclass has to
    // call this after buildContentView for it to take effect.
    const int column = m_tableModel ? m_tableModel->columnForIdentifier(columnIdentifier) : -1;
    if (column < 0)
        return;
    m_tableView->setItemDelegateForColumn(column, new TypeMenuDelegate(items, key, m_tableView));
}

void RelationshipListSubView::addListButtons(std::function<void()> add, const QString &addToolTip,
                                             std::function<void()> remove, const QString &removeToolTip,
                                             std::function<void()> edit, const QString &editToolTip)
{
    ButtonBar *bar = bottomButtonBar();
    if (!bar)
        return;
    m_addButton = new ButtonBarButton(Images::imageNamed(QStringLiteral("AddButton.png")), addToolTip,
                                      std::move(add), 20);
    // Without an owner there is no relationship a new object could join.
    m_addButton->setEnabled(ownerObject() != nullptr);
    bar->addView(m_addButton, true, false);
    m_removeButton = new ButtonBarButton(Images::imageNamed(QStringLiteral("RemoveButton.png")),
                                         removeToolTip, std::move(remove), 20);
    bar->addView(m_removeButton, true, false);
    // Whether there is an edit button depends on the function being set; a tool tip alone doesn't
    // create one.
    if (edit) {
        m_editButton = new ButtonBarButton(Images::imageNamed(QStringLiteral("EditButton.png")), editToolTip,
                                           std::move(edit), 20);
        bar->addView(m_editButton, true, true);
    }
    // The buttons are made after the selection may already have settled, so their first state is
    // set here without waiting for a signal.
    updateButtons();
}

bool RelationshipListSubView::canRemove() const
{
    // The same test also guards editing, both for the edit button and for a double click.
    return m_arrayController && !m_arrayController->selectionIndexes().isEmpty();
}

QList<ManagedObject *> RelationshipListSubView::selectedObjects() const
{
    return m_arrayController ? m_arrayController->selectedObjects() : QList<ManagedObject *>();
}

void RelationshipListSubView::updateButtons()
{
    // A button that was never added, such as edit in a list without that action, is null here and
    // skipped.
    for (ButtonBarButton *button : {m_removeButton.data(), m_editButton.data()}) {
        if (button)
            button->setEnabled(canRemove());
    }
}

void RelationshipListSubView::selectObject(ManagedObject *object)
{
    if (m_arrayController && object)
        m_arrayController->setSelectedObjects({object});
}

QAction *RelationshipListSubView::addMenuItem(QMenu *menu, const QString &key, std::function<void()> action)
{
    QAction *item = menu->addAction(EditingMenus::escapedMenuTitle(localizedString(key)));
    // With this sub view as the connection's context, the action can't run after the sub view is
    // gone, even if the menu is still there.
    connect(item, &QAction::triggered, this, std::move(action));
    return item;
}

void RelationshipListSubView::addLabelSubmenu(QMenu *menu, const QList<ManagedObject *> &selected)
{
    ObjectContext *context = managedObjectContext();
    if (!context)
        return;
    QList<BaseObject *> objects;
    for (ManagedObject *object : selected)
        objects.append(dynamic_cast<BaseObject *>(object));
    // The callback runs later, when an entry is chosen, so it keeps its own copy of the list and
    // doesn't follow a selection that has moved since. The context is fetched anew then, and its
    // changes are processed once after the loop, so labelling ten rows costs one pass and not ten.
    const MenuData labels = Label::labelMenuWithManagedObjectContextAndBaseObjects(
        *context, objects, [this, selected](const MenuItemData &item) {
            // The objects the menu was made for (a list of relations labels their persons).
            for (ManagedObject *object : selected) {
                auto *base = dynamic_cast<BaseObject *>(object);
                if (base && PersonEditorActions::isLive(base))
                    base->setLabel(item.representedObject);
            }
            if (ObjectContext *ctx = managedObjectContext())
                ctx->processPendingChanges();
        });
    QMenu *submenu = EditingMenus::menuFromMenuData(labels, menu);
    submenu->setTitle(EditingMenus::escapedMenuTitle(
        localizedString(QStringLiteral("_Common_ContextualMenu_ChangeLabel"))));
    menu->addMenu(submenu);
}

bool RelationshipListSubView::asksBeforeRemoving(const ManagedObject *object)
{
    const auto *base = dynamic_cast<const BaseObject *>(object);
    // All three conditions must hold. An object that isn't a BaseObject, or one that is empty,
    // goes without a question whatever the preference says, and a preference without a value reads
    // as false.
    return base && !base->isEmpty() &&
           UserDefaults::standard().value(QStringLiteral("showRemoveItemsWarning")).toBool();
}
