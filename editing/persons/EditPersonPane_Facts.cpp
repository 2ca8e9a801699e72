#include "editing/persons/EditPersonPane_Facts.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionContextualTableView.h"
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

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

EditPersonPane_Facts::EditPersonPane_Facts() = default;
EditPersonPane_Facts::~EditPersonPane_Facts() = default;

QString EditPersonPane_Facts::subViewDisplayName()
{
    return localizedString(str("_EditPersonPane_FactsName"));
}

QVariant EditPersonPane_Facts::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, 140);
    return RelationshipListSubView::defaultValueForKey(key);
}

RelationshipListSubView::ListSetup EditPersonPane_Facts::listSetup() const
{
    ListSetup setup;
    setup.relationshipKey = str("facts");
    setup.arrayControllerKey = str("FactsArrayControllerV3");
    setup.tableAutosaveName = str("FactsTableViewV3");
    setup.emptyListKey = str("_EditPersonPane_Facts_EmptyListInformativeString");
    ArrayTableModel::Column type;
    type.identifier = str("type");
    type.keyPath = str("localizedFactTypeString");
    type.sortKeyPath = str("type");
    type.title = localizedString(str("_EditPersonPane_Facts_TypeColumn"));
    type.editable = true;
    ArrayTableModel::Column value;
    value.identifier = str("value");
    value.keyPath = str("value");
    value.title = localizedString(str("_EditPersonPane_Facts_ValueColumn"));
    value.editable = true;
    setup.columns = {imageColumn("labelImage", "LabelTableHeader.png"), type, value,
                     imageColumn("hasNoteIcon", "HasNoteTableHeader.png"),
                     imageColumn("hasMediaIcon", "HasMediaTableHeader.png")};
    return setup;
}

QWidget *EditPersonPane_Facts::buildContentView(const QString &nibName)
{
    QWidget *content = RelationshipListSubView::buildContentView(nibName);
    QList<TypeItem> items;
    for (const MenuItemData &item : PersonFact::factMenu())
        items.append({item.title, item.tag, item.image});
    setTypeMenu(str("type"), items);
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
    addListButtons([this] { addFact(); }, QString(), [this] { removeFact(); }, QString(), [this] { editFact(); },
                   localizedString(str("_EditPersonPane_EventsSubView_EditButtonToolTip")));
}

void EditPersonPane_Facts::addFact()
{
    PersonFact *fact = PersonEditorActions::addFact(personObject());
    if (!fact)
        return;
    selectObject(fact);
    if (UserDefaults::standard().value(str("editInsertedObjects")).toBool())
        editFact();
}

void EditPersonPane_Facts::editFact()
{
    const QList<ManagedObject *> selected = selectedObjects();
    BaseFunctionPaneController *pane = functionPane();
    if (selected.isEmpty() || !pane || !pane->pathPaneContainerController())
        return;
    auto description = PersonEditorActions::editorDescription(str("EditPersonFactPane"), str("personFactObject"),
                                                              selected.front(),
                                                              PersonEditorActions::factSiblings(personObject()));
    if (description)
        pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void EditPersonPane_Facts::removeFact()
{
    Person *person = personObject();
    const QList<ManagedObject *> selected = selectedObjects();
    if (!person || selected.isEmpty())
        return;
    auto *fact = dynamic_cast<PersonFact *>(selected.front());
    if (!fact)
        return;
    if (asksBeforeRemoving(fact)) {
        if (!EditingAlert::confirmRemoval(tableView()->window(), str("_EditPersonPane_Facts_RemovePersonFactMessage"),
                                          fact->localizedFactTypeString(),
                                          str("_EditPersonPane_Facts_RemovePersonFactInformative")))
            return;
    }
    person->removePersonFact(fact);
    if (person->context())
        person->context()->processPendingChanges();
}

QMenu *EditPersonPane_Facts::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    if (!personObject())
        return nullptr;
    auto *menu = new QMenu(tableView());
    addMenuItem(menu, str("_EditPersonPane_FactsName_AddFactContextualMenuItem"), [this] { addFact(); });
    if (!selected.isEmpty()) {
        menu->addSeparator();
        addMenuItem(menu, str("_EditPersonPane_FactsName_RemoveFactContextualMenuItem"), [this] { removeFact(); });
        addMenuItem(menu, str("_EditPersonPane_Facts_EditFactContextualMenuItem"), [this] { editFact(); });
        menu->addSeparator();
        addLabelSubmenu(menu, selected);
    }
    return menu;
}
