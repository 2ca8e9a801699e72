/*
 * Shows the family's child relations as a table and offers the ways to change them: a new child,
 * an existing person found by search or dropped on the list, removal, and editing of the type. The
 * rows are relations, not persons, so actions on the person go through the relation's child.
 * Buttons, keyboard, context menu and drops lead to the same few methods, which read the current
 * family and selection when they run and leave the changes to FamilyEditorActions. The table must
 * be built before its delegates and selection signal are attached.
 */
#include "editing/families/EditFamilyPane_Childs.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ColumnDescription.h"
#include "app/ui/PersonSelectionWidget.h"
#include "editing/ListPaneSupport.h"
#include "editing/families/FamilyEditorActions.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "editing/persons/PersonURIs.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QMenu>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace {

// Does nothing without a pane, a path container or a family, so callers can pass on the result of
// a look-up unchecked.
void openFamily(BaseFunctionPaneController *pane, Family *family)
{
    if (!pane || !pane->pathPaneContainerController() || !family)
        return;
    pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
        family->objectEditFunctionPaneDescription());
}

} // namespace

EditFamilyPane_Childs::EditFamilyPane_Childs() = default;
EditFamilyPane_Childs::~EditFamilyPane_Childs() = default;

QString EditFamilyPane_Childs::subViewDisplayName()
{
    return localizedString(u"_EditFamilyPane_ChildsSubViewName"_s);
}

QVariant EditFamilyPane_Childs::defaultValueForKey(const QString &key) const
{
    // At least 250 by 120, and no upper limit; other keys are answered by the base class.
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(250, 120);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedSizeString();
    return RelationshipListSubView::defaultValueForKey(key);
}

Family *EditFamilyPane_Childs::familyObject() const
{
    // The family belongs to the surrounding pane, not to this sub view, and is looked up on each
    // call. Null when the pane has none.
    return dynamic_cast<Family *>(EditPersonSubViews::paneObject(*this, u"familyObject"_s));
}

ManagedObject *EditFamilyPane_Childs::ownerObject() const
{
    return familyObject();
}

RelationshipListSubView::ListSetup EditFamilyPane_Childs::listSetup() const
{
    ListSetup setup;
    setup.relationshipKey = u"childRelations"_s;
    setup.arrayControllerKey = u"FamilyChildsArrayControllerV4"_s;
    setup.tableAutosaveName = u"FamilyChildsTableViewV4"_s;
    setup.emptyListKey = u"_EditFamilyPane_Childs_EmptyListInformativeString"_s;
    // The children by age, oldest first, until the user sorts by another column.
    setup.defaultSortDescriptors = {SortDescriptor(u"childBirthDateAsDate"_s, true)};
    // Key paths start at the relation, so the person's own values need the "child." prefix. Two
    // columns sort by something other than what they show: the birth date by childBirthDateAsDate,
    // the same key as the default order, and the type by its stored value instead of its localized
    // text.
    static constexpr ColumnDescription columns[] = {
        {"label", "child.labelImage", "", "LabelTableHeader.png"},
        {"gender", "child.genderIcon", "", "GenderTableHeader.png"},
        {"hasMedia", "child.hasMediaIcon", "", "HasMediaTableHeader.png"},
        {"coordinate", "child.hasCoordinatesImage", "", "HasCoordinateTableHeader.png"},
        {"name", "childFullName", "", "", "_EditFamilyPane_Childs_NameColumn"},
        {"birthdate", "child.birthDate", "childBirthDateAsDate", "",
         "_EditFamilyPane_Childs_BirthDateColumn"},
        {.identifier = "type",
         .keyPath = "localizedRelationTypeString",
         .sortKeyPath = "type",
         .titleKey = "_EditFamilyPane_Childs_TypeColumn",
         .editable = true},
    };
    setup.columns = ColumnDescription::columns(columns);
    return setup;
}

QWidget *EditFamilyPane_Childs::buildContentView(const QString &nibName)
{
    // Has to come first, since the table, its model and the array controller are used below.
    QWidget *content = RelationshipListSubView::buildContentView(nibName);
    QList<TypeItem> items;
    // The tag travels with each title, so the choice is identified by a number and not by the
    // translated text. These items have no image.
    for (const MenuItemData &item : ChildRelation::relationTypeMenuItems())
        items.append({item.title, item.tag, QImage()});
    setTypeMenu(u"type"_s, items);
    // Looked up by identifier, so the columns above can be reordered without touching this code.
    const int name = tableModel()->columnForIdentifier(u"name"_s);
    tableView()->setItemDelegateForColumn(name, ListPaneSupport::boldNameDelegate(tableView()));
    tableView()->setColumnWidth(name, 200);
    // Returns false when nothing can be removed, which tells the table that the key was not used.
    tableView()->setKeyboardDelegate({[this] {
                                          if (!canRemove())
                                              return false;
                                          removeChild();
                                          return true;
                                      },
                                      {}});
    // Without a context there is no selection widget, and searchPerson then returns without doing
    // anything.
    if (ObjectContext *context = managedObjectContext()) {
        m_personSelectionWidget = new PersonSelectionWidget(context, this);
        m_personSelectionWidget->setCommitAction([this] { searchPersonDidEnd(); });
    }
    // Keeps the jump button in step with the selection. The signal may come while there is no
    // button yet, which is why updateOwnButtons tests for it.
    connect(arrayController(), &ArrayController::selectionChanged, this,
            &EditFamilyPane_Childs::updateOwnButtons);
    return content;
}

void EditFamilyPane_Childs::populateBottomButtonBar()
{
    RelationshipListSubView::populateBottomButtonBar();
    addListButtons([this] { addChild(); }, localizedString(u"_EditFamilyPane_Childs_AddButtonToolTip"_s),
                   [this] { removeChild(); },
                   localizedString(u"_EditFamilyPane_Childs_RemoveButtonToolTip"_s), [this] { editChild(); },
                   localizedString(u"_EditFamilyPane_Childs_EditButtonToolTip"_s));
    ButtonBar *bar = bottomButtonBar();
    // Without a bar both button members stay null; the code that uses them checks for this.
    if (!bar)
        return;
    m_searchButton = new ButtonBarButton(
        Images::imageNamed(u"SearchPerson.png"_s),
        localizedString(u"_EditFamilyPane_Childs_SearchButtonToolTip"_s), [this] { searchPerson(); }, 20);
    m_searchButton->setEnabled(familyObject() != nullptr);
    bar->addView(m_searchButton, true, false);
    m_jumpToFamilyButton = new ButtonBarButton(
        Images::imageNamed(u"JumpToParents.png"_s),
        localizedString(u"_EditFamilyPane_Childs_JumpToFamilyButtonToolTip"_s),
        [this] { jumpToFamilyButton(); }, 20);
    bar->addView(m_jumpToFamilyButton, true, true);
    // Sets the jump button's first state, as no selection change need have happened yet.
    updateOwnButtons();
}

void EditFamilyPane_Childs::updateOwnButtons()
{
    // Jumping needs a selected child just as removing does, so the same test serves both.
    if (m_jumpToFamilyButton)
        m_jumpToFamilyButton->setEnabled(canRemove());
}

QList<ChildRelation *> EditFamilyPane_Childs::selectedRelations() const
{
    QList<ChildRelation *> relations;
    // Keeps the order of the selection and passes over objects that are not child relations.
    for (ManagedObject *object : selectedObjects()) {
        if (auto *relation = dynamic_cast<ChildRelation *>(object))
            relations.append(relation);
    }
    return relations;
}

void EditFamilyPane_Childs::addChild()
{
    Family *family = familyObject();
    if (!family)
        return;
    // Clears the old selection before the insertion, so that the new relation ends up as the
    // single selected row. If no child is created, nothing stays selected.
    arrayController()->setSelectionIndexes({});
    ChildRelation *relation = FamilyEditorActions::addNewChild(family);
    if (!relation)
        return;
    // Must come before editChild, which takes its child from the selection and does nothing unless
    // exactly one relation is selected.
    selectObject(relation);
    if (UserDefaults::standard().value(u"editInsertedObjects"_s).toInt() != 0)
        editChild();
}

void EditFamilyPane_Childs::removeChild()
{
    FamilyEditorActions::removeChildRelations(familyObject(), selectedRelations());
}

void EditFamilyPane_Childs::editChild()
{
    const QList<ChildRelation *> relations = selectedRelations();
    Family *family = familyObject();
    BaseFunctionPaneController *pane = functionPane();
    // The size is tested first because front() on an empty list is undefined. A relation without a
    // child has nothing to edit and ends here too.
    if (relations.size() != 1 || !relations.front()->child() || !family || !pane ||
        !pane->pathPaneContainerController())
        return;
    // The family's children go along with the edited child, so the editor's description carries
    // the whole group and not just one person.
    QVariantList siblings;
    for (Person *child : family->allChildsInFamily())
        siblings.append(KeyValueCoding::toVariant(child));
    auto description = PersonEditorActions::editorDescription(u"EditPersonPane"_s, u"personObject"_s,
                                                              relations.front()->child(), siblings);
    if (description)
        pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void EditFamilyPane_Childs::jumpToFamilyButton()
{
    const QList<ChildRelation *> relations = selectedRelations();
    // With several rows selected the first one decides. The empty case must return here, before
    // front() is called.
    if (relations.isEmpty())
        return;
    openFamily(functionPane(), FamilyEditorActions::familyOfChild(relations.front()->child()));
}

void EditFamilyPane_Childs::searchPerson()
{
    Family *family = familyObject();
    if (!family || !m_personSelectionWidget)
        return;
    // Set again at each opening, because the family's members may have changed since the last
    // search.
    m_personSelectionWidget->setFilteredPersons(family->allPersonsInFamily());
    // Attached to the search button, or to the table when no button bar was made. The cast gives
    // both branches the common type QWidget.
    m_personSelectionWidget->showAttachedToView(
        m_searchButton ? static_cast<QWidget *>(m_searchButton) : tableView(), QSize(400, 300), 0);
}

void EditFamilyPane_Childs::searchPersonDidEnd()
{
    if (!m_personSelectionWidget)
        return;
    // Runs when the search widget commits. The selection moves only if a relation comes back;
    // otherwise it stays as it was.
    if (ChildRelation *relation =
            FamilyEditorActions::addChild(familyObject(), m_personSelectionWidget->selectedPerson()))
        selectObject(relation);
}

QMenu *EditFamilyPane_Childs::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    // Without a family there is no menu at all. With a family but no selected row, the menu holds
    // just the entry for adding a child.
    if (!familyObject())
        return nullptr;
    auto *menu = new QMenu(tableView());
    addMenuItem(menu, u"_EditFamilyPane_Childs_AddChildContextualMenuItem"_s, [this] { addChild(); });
    if (!selected.isEmpty()) {
        menu->addSeparator();
        // Removing and editing read the table's selection when they are clicked, while the label
        // submenu works on the objects passed to this method.
        addMenuItem(menu, u"_EditFamilyPane_Childs_RemoveChildContextualMenuItem"_s,
                    [this] { removeChild(); });
        addMenuItem(menu, u"_EditFamilyPane_Childs_EditChildContextualMenuItem"_s, [this] { editChild(); });
        menu->addSeparator();
        // The label belongs to the child, not to the relation.
        QList<ManagedObject *> children;
        // Relations without a child are left out, so the submenu gets no null entries.
        for (ManagedObject *object : selected) {
            if (auto *relation = dynamic_cast<ChildRelation *>(object); relation && relation->child())
                children.append(relation->child());
        }
        addLabelSubmenu(menu, children);
    }
    return menu;
}

QStringList EditFamilyPane_Childs::typesForRecievingDrop() const
{
    return {PersonURIs::type()};
}

Qt::DropAction EditFamilyPane_Childs::validateDrop(const QMimeData *data)
{
    // Uses the same filter as acceptDrop, so a drop is offered only when at least one dragged
    // person may join.
    return FamilyEditorActions::draggedPersonsWhoMayJoin(familyObject(), data).isEmpty() ? Qt::IgnoreAction
                                                                                         : Qt::CopyAction;
}

bool EditFamilyPane_Childs::acceptDrop(const QMimeData *data)
{
    Family *family = familyObject();
    bool accepted = false;
    // The call stands left of the || so that it runs for every person. With the operands swapped,
    // the first success would skip the rest: of three persons, just the first would be added. As
    // written, results of success, null and success add two and still return true, because one
    // success is enough.
    for (Person *person : FamilyEditorActions::draggedPersonsWhoMayJoin(family, data))
        accepted = FamilyEditorActions::addChild(family, person) != nullptr || accepted;
    return accepted;
}

QString EditFamilyPane_Childs::dropInformativeString() const
{
    return localizedString(u"_EditFamilyPane_DropPersonAsChildInformativeString"_s);
}
