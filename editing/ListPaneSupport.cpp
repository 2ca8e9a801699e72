/*
 * Provides the pieces that list panes share: the hint for an empty list, the search field and its
 * filter, the label submenu, keeping and restoring the selection, the question before removal and
 * opening an editor. It keeps no state of its own; controllers, tables and descriptions come in as
 * arguments, and the rest is read from the user defaults. Where a controller's row is used to
 * scroll, the table's model has to show the same rows in the same order.
 */
#include "editing/ListPaneSupport.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/EditingAlert.h"
#include "editing/EditingMenus.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/BaseObject.h"
#include "model/ContextOperations.h"
#include "model/FunctionPaneDescription.h"
#include "model/Label.h"
#include "platform/controllers/ArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Predicate.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

class BoldNameDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base call fills the option from the index, including a font given by the model, so
    // weight and size have to be set after it.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setBold(true);
        option->font.setPixelSize(12);
    }
};

} // namespace

QLabel *ListPaneSupport::makeEmptyListLabel(QAbstractItemView *table)
{
    // As a child of the viewport the label lies over the rows and goes away with the table. It
    // starts hidden until updateEmptyListLabel decides.
    auto *label = new QLabel(table->viewport());
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: gray;"));
    label->hide();
    return label;
}

// Shows the hint only if the caller allows it, the list has no rows, there is a text and the user
// wants help texts.
void ListPaneSupport::updateEmptyListLabel(QLabel *label, QAbstractItemView *table, bool enabled, int count)
{
    if (!label || !table)
        return;
    const bool show = enabled && count == 0 && !label->text().isEmpty() &&
                      UserDefaults::standard().value(QStringLiteral("showHelpTextInEmptyList")).toBool();
    // Set even when the label stays hidden, so it is in place once shown. A viewport of 300 by 200
    // gives a label of 260 by 160.
    label->setGeometry(table->viewport()->rect().adjusted(20, 20, -20, -20));
    label->setVisible(show);
}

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

// Repeats the condition for each word and joins the copies with AND. With three placeholders,
// "anna berg" gives two copies and six arguments, anna three times and then berg three times. A
// condition containing OR has to bring its own parentheses, or the joining would change its
// meaning.
std::optional<Predicate> ListPaneSupport::wordFilter(const QString &text, const QString &condition)
{
    const int placeholders = int(condition.count(QStringLiteral("%@")));
    QStringList conditions;
    QVariantList words;
    // Spaces alone separate words, and several in a row count as one.
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        conditions.append(condition);
        // The typed words go in as arguments and not into the format, so quotes or a %@ in them
        // are not read as syntax.
        for (int i = 0; i < placeholders; ++i)
            words.append(word);
    }
    if (conditions.isEmpty())
        return std::nullopt;
    Result<Predicate> parsed = Predicate::parse(conditions.join(QStringLiteral(" AND ")), words);
    // A condition that can't be parsed gives the same result as an empty search: no filter.
    return parsed ? std::optional<Predicate>(*parsed) : std::nullopt;
}

void ListPaneSupport::addLabelSubmenu(QMenu *menu, ObjectContext &context,
                                      const QList<ManagedObject *> &objects,
                                      std::function<void(ManagedObject *label)> handler)
{
    QList<BaseObject *> bases;
    for (ManagedObject *object : objects)
        bases.append(dynamic_cast<BaseObject *>(object));
    // The handler is captured by copy because it is called when an item is chosen, long after this
    // function has returned.
    const MenuData labels = Label::labelMenuWithManagedObjectContextAndBaseObjects(
        context, bases, [handler](const MenuItemData &chosen) { handler(chosen.representedObject); });
    QMenu *submenu = EditingMenus::menuFromMenuData(labels, menu);
    submenu->setTitle(EditingMenus::escapedMenuTitle(
        localizedString(QStringLiteral("_Common_ContextualMenu_ChangeLabel"))));
    menu->addMenu(submenu);
}

void ListPaneSupport::storeLastSelectedObject(ArrayController *controller,
                                              FunctionPaneDescription *description,
                                              ObjectContext *liveContext)
{
    // A pane may be deleted after its document: the selection then points into nothing.
    if (!controller || !description || !liveContext)
        return;
    ManagedObject *first = controller->selectedObject();
    // Without a live selection the id stored earlier stays as it is.
    if (first && !first->isDeleted())
        description->localFunctionPaneAttributes().insert(
            QStringLiteral("lastSelectedObjectID"), ContextOperations::idForObject(*liveContext, first));
}

// Selects the object stored under lastSelectedObjectID, provided it can still be found and the
// caller accepts its type. Otherwise the selection is left alone.
void ListPaneSupport::restoreLastSelectedObject(ArrayController *controller, QAbstractItemView *table,
                                                FunctionPaneDescription &description,
                                                const std::function<bool(ManagedObject *)> &accepted)
{
    ObjectContext *context = description.managedObjectContext();
    const QString id =
        description.localFunctionPaneAttributes().value(QStringLiteral("lastSelectedObjectID")).toString();
    if (!context || id.isEmpty())
        return;
    ManagedObject *object = ContextOperations::objectForID(*context, id);
    if (!object || !accepted(object))
        return;
    controller->setSelectedObjects({object});
    const int row = controller->indexOf(object);
    // A filtered-out object has no row, and then nothing is scrolled.
    if (row >= 0)
        table->scrollTo(table->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
}

void ListPaneSupport::selectAndReveal(ArrayController *controller, QAbstractItemView *table,
                                      ManagedObject *object)
{
    controller->setSelectedObjects({object});
    const int row = controller->indexOf(object);
    // Scrolls just far enough to make the row visible, whereas restoring a selection centres it.
    if (row >= 0)
        table->scrollTo(table->model()->index(row, 0));
}

// Returns true if the removal may go on. One object with content among three is enough to bring up
// the question, unless the user has switched the warning off.
bool ListPaneSupport::confirmRemoval(const QList<ManagedObject *> &selected, QWidget *window,
                                     const QString &messageKey, const QString &argument,
                                     const QString &informativeKey)
{
    const bool allEmpty = std::all_of(selected.begin(), selected.end(), [](const ManagedObject *object) {
        const auto *base = dynamic_cast<const BaseObject *>(object);
        // An object that is no BaseObject counts as not empty, so in doubt the user is asked.
        return base && base->isEmpty();
    });
    if (allEmpty || !UserDefaults::standard().value(QStringLiteral("showRemoveItemsWarning")).toBool())
        return true;
    return EditingAlert::confirmRemoval(window, messageKey, argument, informativeKey);
}

// Qt views don't take ownership of a delegate, so the parent has to keep it alive as long as the
// view uses it.
QStyledItemDelegate *ListPaneSupport::boldNameDelegate(QObject *parent)
{
    return new BoldNameDelegate(parent);
}

// Opens the pane's follow-up editor for a live object in the same context. The editor looks for
// the object under objectKey, so the caller has to pass the key that editor reads.
void ListPaneSupport::openInFollowUpPane(BaseFunctionPaneController &pane, const QString &objectKey,
                                         ManagedObject *object)
{
    if (!PersonEditorActions::isLive(object) || !pane.pathPaneContainerController())
        return;
    const auto &attributes = pane.functionPaneDescription()->localFunctionPaneAttributes();
    auto description =
        FunctionPaneDescription::create(attributes.value(QStringLiteral("followUpPaneClassName")).toString(),
                                        pane.functionPaneDescription()->managedObjectContext());
    description->localFunctionPaneAttributes().insert(objectKey, KeyValueCoding::toVariant(object));
    pane.pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}
