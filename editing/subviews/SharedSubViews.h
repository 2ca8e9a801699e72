#pragma once
// What the shared sub views (notes, change date, label, source citations) and the source editor's
// own sub views have in common: the object the hosting pane provides through one of the provider
// interfaces, and their registration with the pane and sub-view registries.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "editing/persons/PersonEditorActions.h"
#include "editing/subviews/RelationshipListSubView.h"
#include "platform/controllers/ArrayController.h"
#include "platform/controllers/ArrayTableModel.h"

#include "platform/store/Predicate.h"

#include <functional>
#include <optional>

class ManagedObject;
class ObjectContext;
class QMenu;
class QTableView;
class QWidget;

namespace SharedSubViews {

// The object the sub view's pane answers through Protocol's getter; nullptr when the pane does not
// adopt the protocol or its object is gone.
template <typename Protocol>
ManagedObject *providedObject(const BaseFunctionPaneContainerSubViewController &subView,
                              ManagedObject *(Protocol::*getter)() const)
{
    const auto *provider = dynamic_cast<const Protocol *>(subView.functionPane());
    ManagedObject *object = provider ? (provider->*getter)() : nullptr;
    return PersonEditorActions::isLive(object) ? object : nullptr;
}

// Appends the object's own editor to the path of the sub view's pane; nothing for an object that
// answers no editor (a citation, a label) or when the pane is not in a path.
bool openEditorOfObject(const BaseFunctionPaneContainerSubViewController &subView, ManagedObject *object);

// Deletes the objects that are still there from their context and processes the change.
void deleteObjects(const QList<ManagedObject *> &objects);

// Gives every object the label (nullptr: none) and processes the change at once.
void setLabelOfObjects(const QList<ManagedObject *> &objects, ManagedObject *label);

// The citation lists' last columns: the page, typed in the list, and the certainty, shown by its
// title and chosen from the four levels.
QList<ArrayTableModel::Column> pageAndCertaintyColumns();
QList<RelationshipListSubView::TypeItem> certaintyItems();

// Gives the table's columns of the identifiers their widths.
void resizeColumns(QTableView *table, const QList<QPair<QString, int>> &widths);

// Registers the source list, the source editor and the shared sub views of this feature.
void registerPanes();

} // namespace SharedSubViews
