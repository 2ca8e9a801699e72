#include "editing/ListPaneSupport.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/PersonEditorActions.h"
#include "model/ContextOperations.h"
#include "model/FunctionPaneDescription.h"
#include "platform/controllers/ArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QLineEdit>
#include <QTableView>

QLineEdit *ListPaneSupport::makeSearchField(const QString &placeholderKey)
{
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("searchField"));
    field->setFixedSize(150, 20);
    field->setClearButtonEnabled(true);
    field->setPlaceholderText(localizedString(placeholderKey));
    field->setAttribute(Qt::WA_MacSmallSize);
    return field;
}

void ListPaneSupport::openInFollowUpPane(BaseFunctionPaneController &pane, const QString &objectKey,
                                         ManagedObject *object)
{
    if (!PersonEditorActions::isLive(object) || !pane.pathPaneContainerController())
        return;
    const auto &attributes = pane.functionPaneDescription()->localFunctionPaneAttributes();
    auto description = FunctionPaneDescription::create(attributes.value(QStringLiteral("followUpPaneClassName")).toString(),
                                                       pane.functionPaneDescription()->managedObjectContext());
    description->localFunctionPaneAttributes().insert(objectKey, KeyValueCoding::toVariant(object));
    pane.pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

bool ListPaneSupport::showInsertedObject(ArrayController &controller, QTableView &table, ManagedObject *object)
{
    if (!object)
        return false;
    if (ObjectContext *context = object->context())
        context->processPendingChanges();
    controller.setSelectedObjects({object});
    const int row = controller.indexOf(object);
    if (row >= 0 && table.model())
        table.scrollTo(table.model()->index(row, 0));
    return UserDefaults::standard().value(QStringLiteral("editInsertedObjects")).toInt() != 0;
}

void ListPaneSupport::storeLastSelectedObject(BaseFunctionPaneController &pane, const ArrayController *controller)
{
    // A pane retired after its document closed finds the context gone with the objects.
    if (!controller || !controller->context() || !pane.functionPaneDescription())
        return;
    ManagedObject *first = controller->selectedObject();
    ObjectContext *context = pane.functionPaneDescription()->managedObjectContext();
    if (first && context && !first->isDeleted())
        pane.functionPaneDescription()->localFunctionPaneAttributes().insert(
            QStringLiteral("lastSelectedObjectID"), ContextOperations::idForObject(*context, first));
}

void ListPaneSupport::restoreLastSelectedObject(BaseFunctionPaneController &pane, ArrayController &controller,
                                                QTableView &table, const std::function<bool(ManagedObject *)> &accepts)
{
    ObjectContext *context = pane.functionPaneDescription()->managedObjectContext();
    const QString id =
        pane.functionPaneDescription()->localFunctionPaneAttributes().value(QStringLiteral("lastSelectedObjectID")).toString();
    if (!context || id.isEmpty())
        return;
    ManagedObject *object = ContextOperations::objectForID(*context, id);
    if (!object || !accepts(object) || !controller.setSelectedObjects({object}))
        return;
    const int row = controller.indexOf(object);
    if (row >= 0 && table.model())
        table.scrollTo(table.model()->index(row, 0), QAbstractItemView::PositionAtCenter);
}
