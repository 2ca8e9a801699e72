/*
 * Holds what several editor boxes have in common: the page and certainty columns of citation
 * lists, opening an object's editor, deleting or labelling a batch of objects, and setting column
 * widths. It also registers panes and sub views under the names by which they are later looked up.
 * The functions keep no state of their own apart from the certainty transformer, which is
 * registered once on first use. The batch operations skip objects that are no longer live and
 * process the context's pending changes once, after the loop.
 */
#include "editing/subviews/SharedSubViews.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "app/ui/ColumnDescription.h"
#include "editing/EditingMenus.h"
#include "editing/sources/EditSourcePane.h"
#include "editing/sources/EditSourcePane_ObjectsWithSource.h"
#include "editing/sources/EditSourcePane_StandardInfo.h"
#include "editing/sources/EditSourcePane_Text.h"
#include "editing/sources/SourcesListPane.h"
#include "editing/subviews/SharedSubView_ChangeDate.h"
#include "editing/subviews/SharedSubView_Label.h"
#include "editing/subviews/SharedSubView_Note.h"
#include "editing/subviews/SharedSubView_Source.h"
#include "model/BaseObject.h"
#include "model/FunctionPaneDescription.h"
#include "model/Label.h"
#include "model/SourceRelation.h"
#include "platform/foundation/ValueTransformer.h"
#include "platform/store/ObjectContext.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>

namespace {

// A citation's certainty as the title of its level.
class CertaintyTitleTransformer final : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override
    {
        // A value that is missing or not a number converts to 0 and so shows the title for level
        // 0.
        return SourceRelation::certaintyTitle(value.toInt());
    }
};

QString certaintyTransformerName()
{
    // The static initialiser runs a single time, however many lists ask for the columns, so the
    // transformer is registered once. Fetching the name through this function guarantees that the
    // registration has happened before a column refers to it.
    static const QString name = [] {
        const QString registered = QStringLiteral("SourceRelationCertaintyTitleTransformer");
        ValueTransformer::setValueTransformerForName(std::make_unique<CertaintyTitleTransformer>(),
                                                     registered);
        return registered;
    }();
    return name;
}

} // namespace

QList<ArrayTableModel::Column> SharedSubViews::pageAndCertaintyColumns()
{
    static constexpr ColumnDescription columns[] = {
        {.identifier = "page",
         .keyPath = "page",
         .titleKey = "_SharedSubViews_Source_PageColumnTitle",
         .editable = true},
        {.identifier = "certainty",
         .keyPath = "certainty",
         .titleKey = "_SharedSubViews_Source_CertaintyColumnTitle",
         .editable = true, // through the pop-up of the levels
         .comparison = SortDescriptor::Comparison::Compare},
    };
    QList<ArrayTableModel::Column> result = ColumnDescription::columns(columns);
    // Relies on certainty being the last column in the table above. A column added after it would
    // receive the level titles in its place.
    result.last().valueTransformerName = certaintyTransformerName();
    return result;
}

QList<RelationshipListSubView::TypeItem> SharedSubViews::certaintyItems()
{
    QList<RelationshipListSubView::TypeItem> items;
    for (const MenuItemData &item : SourceRelation::certaintyLevelsMenu())
        items.append({item.title, item.tag, item.image});
    return items;
}

// Appends the object's editor to the pane's path and returns true. Returns false, with nothing
// opened, for a null or deleted object, one that is not a BaseObject, a sub view outside a path
// container, or an editor that is not registered.
bool SharedSubViews::openEditorOfObject(const BaseFunctionPaneContainerSubViewController &subView,
                                        ManagedObject *object)
{
    const auto *base = dynamic_cast<const BaseObject *>(object);
    BaseFunctionPaneController *pane = subView.functionPane();
    if (!base || !PersonEditorActions::isLive(base) || !pane || !pane->pathPaneContainerController())
        return false;
    // The object itself names its editor. The name is checked against the registry first, so a
    // kind of object without a registered pane gives false here instead of reaching the path.
    const std::shared_ptr<FunctionPaneDescription> description = base->objectEditFunctionPaneDescription();
    if (!description || !FunctionPaneRegistry::classNamed(description->functionPaneName()))
        return false;
    pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
    return true;
}

// The objects are expected to share one context, as only the context of the last one deleted has
// its changes processed. An empty list, or one with nothing live in it, touches no context.
void SharedSubViews::deleteObjects(const QList<ManagedObject *> &objects)
{
    ObjectContext *context = nullptr;
    for (ManagedObject *object : objects) {
        if (!PersonEditorActions::isLive(object))
            continue;
        context = object->context();
        // Nothing refuses the deletion: no entity of the model has a deny rule.
        (void)context->deleteObject(object);
    }
    if (context)
        context->processPendingChanges();
}

// Objects that are not a BaseObject are passed over, so a mixed selection is fine. As in
// deleteObjects(), all of them should belong to one context.
void SharedSubViews::setLabelOfObjects(const QList<ManagedObject *> &objects, ManagedObject *label)
{
    ObjectContext *context = nullptr;
    for (ManagedObject *object : objects) {
        auto *base = dynamic_cast<BaseObject *>(object);
        if (!base || !PersonEditorActions::isLive(base))
            continue;
        base->setLabel(label);
        context = base->context();
    }
    if (context)
        context->processPendingChanges();
}

void SharedSubViews::resizeColumns(QTableView *table, const QList<QPair<QString, int>> &widths)
{
    auto *model = table ? dynamic_cast<ArrayTableModel *>(table->model()) : nullptr;
    if (!model)
        return;
    // Identifiers the table does not have are ignored. In the citations list "title" is column 2
    // and "page" column 3, so {title, 240} and {page, 90} resize those two and leave the others
    // alone. The header takes logical indexes, so columns the user has moved still get their own
    // width.
    for (const auto &[identifier, width] : widths) {
        const int column = model->columnForIdentifier(identifier);
        if (column >= 0)
            table->horizontalHeader()->resizeSection(column, width);
    }
}

// Has to run before a pane or sub view is requested by name. The strings must match those used
// elsewhere: editSource() asks for "EditSourcePane", and openEditorOfObject() refuses names that
// are not registered.
void SharedSubViews::registerPanes()
{
    FunctionPaneRegistry::registerClass<SourcesListPane>(QStringLiteral("SourcesListPane"));
    FunctionPaneRegistry::registerClass<EditSourcePane>(QStringLiteral("EditSourcePane"));

    SubViewControllerRegistry::registerClass<SharedSubView_Note>(QStringLiteral("SharedSubView_Note"));
    SubViewControllerRegistry::registerClass<SharedSubView_ChangeDate>(
        QStringLiteral("SharedSubView_ChangeDate"));
    SubViewControllerRegistry::registerClass<SharedSubView_Label>(QStringLiteral("SharedSubView_Label"));
    SubViewControllerRegistry::registerClass<SharedSubView_Source>(QStringLiteral("SharedSubView_Source"));
    SubViewControllerRegistry::registerClass<EditSourcePane_StandardInfo>(
        QStringLiteral("EditSourcePane_StandardInfo"));
    SubViewControllerRegistry::registerClass<EditSourcePane_Text>(QStringLiteral("EditSourcePane_Text"));
    SubViewControllerRegistry::registerClass<EditSourcePane_ObjectsWithSource>(
        QStringLiteral("EditSourcePane_ObjectsWithSource"));
}
