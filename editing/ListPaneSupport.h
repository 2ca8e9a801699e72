#pragma once
// The building blocks of the object lists. ObjectListPane assembles the help text, the search
// field, selecting and removing, and the selection kept across a path change from them; the lists
// themselves use the rest: the word filter (each word, passed as an argument,
// must match the condition), the label submenu of the context menu, the bold names and the
// follow-up pane.

#include "platform/controllers/ArrayTableModel.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ArrayController;
class BaseFunctionPaneController;
class FunctionPaneDescription;
class ManagedObject;
class ObjectContext;
class Predicate;
class QAbstractItemView;
class QLabel;
class QLineEdit;
class QMenu;
class QStyledItemDelegate;
class QWidget;

namespace ListPaneSupport {

// The help text's label over the table's rows; hidden until updateEmptyListLabel shows it.
QLabel *makeEmptyListLabel(QAbstractItemView *table);
// Shows the label while the list is empty, the help is enabled (not while filtering) and the user
// wants help texts.
void updateEmptyListLabel(QLabel *label, QAbstractItemView *table, bool enabled, int count);
// The list's search field, 150 by 20, with the placeholder text of the key.
QLineEdit *
makeSearchField(const QString &placeholderKey = QStringLiteral("_PersonListPane_SearchFieldPlaceholder"));
// The condition (a format with %@ for the word, repeated as often as it has them) for every
// blank-separated word, joined by AND; nullopt for no words.
std::optional<Predicate> wordFilter(const QString &text, const QString &condition);
// "Change label" with the document's labels for the objects; handler gets the chosen label
// (nullptr for none).
void addLabelSubmenu(QMenu *menu, ObjectContext &context, const QList<ManagedObject *> &objects,
                     std::function<void(ManagedObject *label)> handler);
// Keeps the first selected object's ID under "lastSelectedObjectID"; nothing once the context
// is gone.
void storeLastSelectedObject(ArrayController *controller, FunctionPaneDescription *description,
                             ObjectContext *liveContext);
// Selects and centres the object kept there, when it still exists and accepted says it belongs.
void restoreLastSelectedObject(ArrayController *controller, QAbstractItemView *table,
                               FunctionPaneDescription &description,
                               const std::function<bool(ManagedObject *)> &accepted);

// Selects the object alone and scrolls its row into view.
void selectAndReveal(ArrayController *controller, QAbstractItemView *table, ManagedObject *object);
// Whether the selected objects may go: asked (the message formatted with argument) while the user
// wants the question, unless every one of them is empty.
bool confirmRemoval(const QList<ManagedObject *> &selected, QWidget *window, const QString &messageKey,
                    const QString &argument, const QString &informativeKey);
// Draws a column's cells in the bold 12-point font of names.
QStyledItemDelegate *boldNameDelegate(QObject *parent);

// Appends the pane named under "followUpPaneClassName" with the object under objectKey; nothing
// for a gone object or a pane outside a path.
void openInFollowUpPane(BaseFunctionPaneController &pane, const QString &objectKey, ManagedObject *object);

} // namespace ListPaneSupport
