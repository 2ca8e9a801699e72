/*
 * Lists the edited person's facts with editable type and value columns, and adds, removes, opens
 * and labels them. listSetup describes the table, and buildContentView adds the type menu and the
 * keyboard handler once the base class has built the view. The actions share no state except the
 * selection: addFact selects what it created so that editFact can find it there, and removeFact
 * asks first when the fact calls for it. Editing happens in a separate pane appended to the path
 * container.
 */
#include "editing/persons/EditPersonPane_Facts.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ColumnDescription.h"
#include "editing/EditingAlert.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "model/PersonFact.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

} // namespace

EditPersonPane_Facts::EditPersonPane_Facts() = default;
EditPersonPane_Facts::~EditPersonPane_Facts() = default;

QString EditPersonPane_Facts::subViewDisplayName()
{
    return localizedString(u"_EditPersonPane_FactsName"_s);
}

QVariant EditPersonPane_Facts::defaultValueForKey(const QString &key) const
{
    // Overrides the minimum size alone and lets the base class answer the remaining keys.
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, 140);
    return RelationshipListSubView::defaultValueForKey(key);
}

RelationshipListSubView::ListSetup EditPersonPane_Facts::listSetup() const
{
    ListSetup setup;
    setup.relationshipKey = u"facts"_s;
    setup.arrayControllerKey = u"FactsArrayControllerV3"_s;
    setup.tableAutosaveName = u"FactsTableViewV3"_s;
    setup.emptyListKey = u"_EditPersonPane_Facts_EmptyListInformativeString"_s;
    // The type column shows the localized text but sorts by the type itself, so the order of the
    // rows does not depend on the user's language. The value column names no sort path of its own
    // and keeps the default.
    static constexpr ColumnDescription columns[] = {
        {"labelImage", "labelImage", "", "LabelTableHeader.png"},
        {.identifier = "type",
         .keyPath = "localizedFactTypeString",
         .sortKeyPath = "type",
         .titleKey = "_EditPersonPane_Facts_TypeColumn",
         .editable = true},
        {.identifier = "value",
         .keyPath = "value",
         .titleKey = "_EditPersonPane_Facts_ValueColumn",
         .editable = true},
        {"hasNoteIcon", "hasNoteIcon", "", "HasNoteTableHeader.png"},
        {"hasMediaIcon", "hasMediaIcon", "", "HasMediaTableHeader.png"},
    };
    setup.columns = ColumnDescription::columns(columns);
    return setup;
}

QWidget *EditPersonPane_Facts::buildContentView(const QString &nibName)
{
    QWidget *content = RelationshipListSubView::buildContentView(nibName);
    QList<TypeItem> items;
    // The type choices are taken from the model, so the menu follows whatever fact types
    // PersonFact offers.
    for (const MenuItemData &item : PersonFact::factMenu())
        items.append({item.title, item.tag, item.image});
    setTypeMenu(u"type"_s, items);
    // canRemove() is asked first, and false tells the table that nothing was done. After
    // removeFact the result is true, also when the user declined in the confirmation.
    tableView()->setKeyboardDelegate({[this] {
                                          if (!canRemove())
                                              return false;
                                          removeFact();
                                          return true;
                                      },
                                      {}});
    return content;
}

void EditPersonPane_Facts::populateBottomButtonBar()
{
    RelationshipListSubView::populateBottomButtonBar();
    // Add and remove get no tooltip text; the edit button uses the same text key as the one in the
    // events list.
    addListButtons([this] { addFact(); }, QString(), [this] { removeFact(); }, QString(),
                   [this] { editFact(); },
                   localizedString(u"_EditPersonPane_EventsSubView_EditButtonToolTip"_s));
}

void EditPersonPane_Facts::addFact()
{
    // The selection is left alone until a fact exists, so when none could be added the user keeps
    // the rows selected before.
    PersonFact *fact = PersonEditorActions::addFact(personObject());
    if (!fact)
        return;
    // Must come before editFact, which opens the first selected fact and knows nothing of the one
    // just made.
    selectObject(fact);
    // A preference without a value converts to false, so the editor then stays closed.
    if (UserDefaults::standard().value(u"editInsertedObjects"_s).toBool())
        editFact();
}

void EditPersonPane_Facts::editFact()
{
    const QList<ManagedObject *> selected = selectedObjects();
    BaseFunctionPaneController *pane = functionPane();
    // Several selected facts are allowed here, and the first one is opened. Without a path
    // container there is nowhere to put the editor, so the call ends quietly.
    if (selected.isEmpty() || !pane || !pane->pathPaneContainerController())
        return;
    auto description = PersonEditorActions::editorDescription(
        u"EditPersonFactPane"_s, u"personFactObject"_s, selected.front(),
        PersonEditorActions::factSiblings(personObject()));
    // Without a description the path stays as it is and the list remains in view.
    if (description)
        pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void EditPersonPane_Facts::removeFact()
{
    Person *person = personObject();
    const QList<ManagedObject *> selected = selectedObjects();
    if (!person || selected.isEmpty())
        return;
    // Only the first selected object is considered, and the method stops if it is not a
    // PersonFact, since the type text and the removal below need one.
    auto *fact = dynamic_cast<PersonFact *>(selected.front());
    if (!fact)
        return;
    // The question names the fact by its localized type and belongs to the table's window.
    // Declining leaves the fact untouched, because the removal comes after it.
    if (asksBeforeRemoving(fact)) {
        if (!EditingAlert::confirmRemoval(
                tableView()->window(), u"_EditPersonPane_Facts_RemovePersonFactMessage"_s,
                fact->localizedFactTypeString(), u"_EditPersonPane_Facts_RemovePersonFactInformative"_s))
            return;
    }
    person->removePersonFact(fact);
    // Processed straight away if the person has a context; otherwise the removal stands as made on
    // the person.
    if (person->context())
        person->context()->processPendingChanges();
}

QMenu *EditPersonPane_Facts::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    if (!personObject())
        return nullptr;
    auto *menu = new QMenu(tableView());
    addMenuItem(menu, u"_EditPersonPane_FactsName_AddFactContextualMenuItem"_s, [this] { addFact(); });
    // With nothing selected the menu holds just the add entry. Remove and edit ignore the list
    // passed in and read the selection when triggered, while the label submenu works on the passed
    // objects.
    if (!selected.isEmpty()) {
        menu->addSeparator();
        addMenuItem(menu, u"_EditPersonPane_FactsName_RemoveFactContextualMenuItem"_s,
                    [this] { removeFact(); });
        addMenuItem(menu, u"_EditPersonPane_Facts_EditFactContextualMenuItem"_s, [this] { editFact(); });
        menu->addSeparator();
        addLabelSubmenu(menu, selected);
    }
    return menu;
}
