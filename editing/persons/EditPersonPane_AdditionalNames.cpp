/*
 * Shows the edited person's additional names in a table whose cells are edited in place. Setup has
 * two halves: listSetup names the relationship and columns, and buildContentView attaches the type
 * menu and the keyboard handler to the view the base class returns. Buttons, context menu and
 * keyboard all end in the same add and remove methods, which take no argument but read the person
 * and the selection when they run. Both change the person object and then have its context process
 * the pending changes.
 */
#include "editing/persons/EditPersonPane_AdditionalNames.h"

#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ColumnDescription.h"
#include "editing/persons/EditPersonSubViews.h"
#include "model/AdditionalName.h"
#include "model/Person.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/ObjectContext.h"

#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

} // namespace

EditPersonPane_AdditionalNames::EditPersonPane_AdditionalNames() = default;
EditPersonPane_AdditionalNames::~EditPersonPane_AdditionalNames() = default;

QString EditPersonPane_AdditionalNames::subViewDisplayName()
{
    return localizedString(u"_EditPersonPane_AdditionalNamesName"_s);
}

QVariant EditPersonPane_AdditionalNames::defaultValueForKey(const QString &key) const
{
    // Only the minimum size is answered here; other keys go on to the base class.
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, 140);
    return RelationshipListSubView::defaultValueForKey(key);
}

RelationshipListSubView::ListSetup EditPersonPane_AdditionalNames::listSetup() const
{
    ListSetup setup;
    setup.relationshipKey = u"additionalNames"_s;
    setup.arrayControllerKey = u"AdditionalNamesArrayController"_s;
    setup.tableAutosaveName = u"AdditionalNamesTableView"_s;
    // Each sorts by its identifier; the type by its stored value, not its shown text.
    static constexpr auto name = [](const char *identifier, const char *keyPath, const char *titleKey) {
        // For the five name columns identifier and key path are equal, so they sort by what they
        // show. The type column is the one that passes two different strings.
        return ColumnDescription{.identifier = identifier,
                                 .keyPath = keyPath,
                                 .sortKeyPath = identifier,
                                 .titleKey = titleKey,
                                 .editable = true};
    };
    static constexpr ColumnDescription columns[] = {
        name("type", "typeString", "_EditPersonPane_AdditionalNames_TypeColumn"),
        name("namePrefix", "namePrefix", "_EditPersonPane_PersonName_PrefixLabel"),
        name("firstName", "firstName", "_EditPersonPane_PersonName_FirstNameLabel"),
        name("nameMiddle", "nameMiddle", "_EditPersonPane_PersonName_MiddleNameLabel"),
        name("lastName", "lastName", "_EditPersonPane_PersonName_LastNameLabel"),
        name("nameSuffix", "nameSuffix", "_EditPersonPane_PersonName_SuffixLabel"),
    };
    setup.columns = ColumnDescription::columns(columns);
    return setup;
}

QWidget *EditPersonPane_AdditionalNames::buildContentView(const QString &nibName)
{
    // The base class call comes first, because the type menu and the keyboard delegate below are
    // attached to the view it builds.
    QWidget *content = RelationshipListSubView::buildContentView(nibName);
    QList<TypeItem> items;
    // The choices come from the model's own menu, so a new name type is added there and not here.
    for (const MenuItemData &item : AdditionalName::menuForAdditionalNameType())
        items.append({item.title, item.tag, item.image});
    setTypeMenu(u"type"_s, items);
    // The handler's result tells whether it acted: false when canRemove() refuses, true once
    // removal has been called. The second handler is left empty.
    tableView()->setKeyboardDelegate({[this] {
                                          if (!canRemove())
                                              return false;
                                          removeAdditionalName();
                                          return true;
                                      },
                                      {}});
    return content;
}

void EditPersonPane_AdditionalNames::populateBottomButtonBar()
{
    RelationshipListSubView::populateBottomButtonBar();
    // The empty function in the third place means there is no edit action, since names are edited
    // in their cells. The empty strings give the buttons no tooltip text.
    addListButtons([this] { addAdditionalName(); }, QString(), [this] { removeAdditionalName(); }, QString(),
                   {}, QString());
}

void EditPersonPane_AdditionalNames::addAdditionalName()
{
    Person *person = personObject();
    if (!person)
        return;
    // Clearing the old selection first keeps a following remove from hitting a name that was
    // selected before the add.
    arrayController()->setSelectionIndexes({});
    person->addAdditionName();
    // Has the change processed at once instead of leaving it pending; a person without a context
    // skips this step.
    if (person->context())
        person->context()->processPendingChanges();
}

// Removes one name per call, the first of the selection: with three names selected, two remain.
void EditPersonPane_AdditionalNames::removeAdditionalName()
{
    Person *person = personObject();
    const QList<ManagedObject *> selected = selectedObjects();
    if (!person || selected.isEmpty())
        return;
    person->removeAdditionalName(dynamic_cast<AdditionalName *>(selected.front()));
    if (person->context())
        person->context()->processPendingChanges();
}

QMenu *EditPersonPane_AdditionalNames::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    if (!personObject())
        return nullptr;
    // The table is the menu's parent, so the menu is deleted with the table at the latest.
    auto *menu = new QMenu(tableView());
    addMenuItem(menu, u"_EditPersonPane_AdditionalName_AddAdditionalNameContextualMenuItem"_s,
                [this] { addAdditionalName(); });
    // The passed selection only decides whether the remove entry appears. The action itself reads
    // the current selection again when it is triggered.
    if (!selected.isEmpty()) {
        menu->addSeparator();
        addMenuItem(menu, u"_EditPersonPane_AdditionalName_RemoveAdditionalNameContextualMenuItem"_s,
                    [this] { removeAdditionalName(); });
    }
    return menu;
}
