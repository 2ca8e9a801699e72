#pragma once
// What the lists of the sidebar (persons, sources …) do alike: the search field of their bottom
// bar, opening the chosen object in the follow-up pane their description names, showing a newly
// added object, and keeping the selection in the description ("lastSelectedObjectID") while the
// user walks the path.

#include <QString>

#include <functional>

class ArrayController;
class BaseFunctionPaneController;
class ManagedObject;
class QLineEdit;
class QTableView;

namespace ListPaneSupport {

// The 150 by 20 search field with a clear button and the placeholder text of the key.
QLineEdit *makeSearchField(const QString &placeholderKey);

// Appends the pane named under "followUpPaneClassName" with the object under objectKey; nothing
// for a gone object or a pane outside a path.
void openInFollowUpPane(BaseFunctionPaneController &pane, const QString &objectKey, ManagedObject *object);

// After an insertion: processes it, selects the object alone and scrolls to it. Answers whether
// the user wants new objects opened at once ("editInsertedObjects").
bool showInsertedObject(ArrayController &controller, QTableView &table, ManagedObject *object);

// The first selected object's ID under "lastSelectedObjectID"; nothing once the context went.
void storeLastSelectedObject(BaseFunctionPaneController &pane, const ArrayController *controller);
// Selects and centres the object stored there when it still exists and accepts takes it.
void restoreLastSelectedObject(BaseFunctionPaneController &pane, ArrayController &controller, QTableView &table,
                               const std::function<bool(ManagedObject *)> &accepts);

} // namespace ListPaneSupport
