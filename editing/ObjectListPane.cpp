/*
 * Supplies the shared working parts of a table list, which a subclass puts together in a fixed
 * order. makeContent creates the controller and layout, addTable connects a table to them, and
 * addEmptyListLabel needs that table. Rows, selection and sort order live in the array controller;
 * the table model, the buttons and the help text follow it. The description carries the settings
 * read through attribute and the last selected object, which is stored when the pane is destroyed.
 */
#include "editing/ObjectListPane.h"

#include "app/panes/ButtonBar.h"
#include "app/ui/ColumnFitter.h"
#include "app/ui/TableColumnAutosave.h"
#include "editing/ListPaneSupport.h"
#include "model/FunctionPaneDescription.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QEvent>
#include <QHeaderView>
#include <QVBoxLayout>

ObjectListPane::ObjectListPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseOptionsAndFontsFunctionPaneController(std::move(description))
{
}

ObjectListPane::~ObjectListPane()
{
    // The controller is a child of the pane and is deleted only after this body, so its selection
    // and sort order can still be read here.
    storeLastSelectedObject();
    if (m_arrayController)
        m_arrayController->saveToUserDefaults();
    // The table may outlive the pane and its rows: nothing measures them any more.
    delete m_columnFitter;
}

// A key that is not set gives an invalid variant, which reads as false or as an empty string; a
// list without "hideAddRemoveButtons" therefore shows its buttons.
QVariant ObjectListPane::attribute(const QString &key) const
{
    return functionPaneDescription()->localFunctionPaneAttributes().value(key);
}

bool ObjectListPane::hidesAddRemoveButtons() const
{
    return attribute(QStringLiteral("hideAddRemoveButtons")).toBool();
}

void ObjectListPane::nibDidLoad()
{
    BaseOptionsAndFontsFunctionPaneController::nibDidLoad();
    // Remembered as a weak pointer: it turns null when the document goes, which tells
    // storeLastSelectedObject that there is nothing left to store from.
    m_context = functionPaneDescription()->managedObjectContext();
}

QWidget *ObjectListPane::makeContent()
{
    auto *content = new QWidget;
    content->setMinimumSize(300, 200);
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_arrayController = new PreferenceSavingArrayController(this);
    return content;
}

// Call it after makeContent, whose controller and layout it uses.
void ObjectListPane::addTable(QTableView *table, const QString &autosaveName)
{
    m_table = table;
    m_tableModel = new ArrayTableModel(m_arrayController, this);
    table->setModel(m_tableModel);
    // Has to follow setModel, which gives the table a new selection model; one attached earlier
    // would no longer be the table's.
    m_tableModel->attachSelectionModel(table->selectionModel());
    m_columnAutosave = new TableColumnAutosave(table->horizontalHeader(), autosaveName);
    m_columnFitter = new ColumnFitter(table, autosaveName);
    // The order the user chose is kept at once: the next list of this kind may open before this
    // one is gone.
    connect(table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] {
        if (m_arrayController)
            m_arrayController->saveToUserDefaults();
    });
    m_layout->addWidget(table);
}

void ObjectListPane::fitColumns()
{
    if (!m_table)
        return;
    // Widths of the user's own: the last column takes what is left, as before.
    m_table->horizontalHeader()->setStretchLastSection(!m_columnFitter->isFitting());
    m_columnFitter->fit();
    showSortOrderInHeader(m_table);
}

// Needs the table from addTable. The label only lies over the rows, so it has to be told about
// changes of the viewport's size as well as of the row count.
void ObjectListPane::addEmptyListLabel()
{
    m_emptyListLabel = ListPaneSupport::makeEmptyListLabel(m_table);
    m_tableViewport = m_table->viewport();
    m_table->viewport()->installEventFilter(this);
    for (auto signal : {&ArrayController::rowsInserted, &ArrayController::rowsRemoved})
        connect(m_arrayController, signal, this, &ObjectListPane::updateEmptyListLabel);
    connect(m_arrayController, &ArrayController::rearranged, this, &ObjectListPane::updateEmptyListLabel);
}

void ObjectListPane::updateEmptyListLabel()
{
    ListPaneSupport::updateEmptyListLabel(m_emptyListLabel, m_table, m_emptyListTextEnabled,
                                          m_arrayController ? m_arrayController->count() : 0);
}

bool ObjectListPane::eventFilter(QObject *watched, QEvent *event)
{
    // Compares addresses without touching the table, which may be half destroyed when an event
    // arrives. The label is tested too, as it may already be gone.
    if (event->type() == QEvent::Resize && watched == m_tableViewport && !m_emptyListLabel.isNull())
        updateEmptyListLabel();
    return BaseOptionsAndFontsFunctionPaneController::eventFilter(watched, event);
}

void ObjectListPane::addListButtons(ButtonBar *bar, const QString &addToolTipKey,
                                    const QString &removeToolTipKey, const QString &placeholderKey)
{
    const auto button = [this](const char *image, const QString &toolTip, void (ObjectListPane::*action)()) {
        return new ButtonBarButton(
            Images::imageNamed(QString::fromLatin1(image)), toolTip, [this, action] { (this->*action)(); },
            20);
    };
    if (!hidesAddRemoveButtons()) {
        m_addButton = button("AddButton.png", localizedString(addToolTipKey), &ObjectListPane::addObject);
        bar->addView(m_addButton, true, false);
        m_removeButton =
            button("RemoveButton.png", localizedString(removeToolTipKey), &ObjectListPane::removeObject);
        bar->addView(m_removeButton, true, false);
    }
    // The attribute holds a localization key, not the text itself; without it the edit button has
    // no tool tip.
    const QString editToolTip = attribute(QStringLiteral("editButtonToolTip")).toString();
    m_editButton = button("EditButton.png", editToolTip.isEmpty() ? QString() : localizedString(editToolTip),
                          &ObjectListPane::editObject);
    bar->addView(m_editButton, true, true);

    m_searchField = ListPaneSupport::makeSearchField(placeholderKey);
    connect(m_searchField, &QLineEdit::textChanged, this, [this] { searchFieldChanged(); });
    bar->addView(m_searchField, false, true);
}

// Null entries are skipped: a chooser has no remove button, and a button may have been deleted
// with its bar. One selected row is enough to enable them, and so are several.
void ObjectListPane::enableButtonsForSelection(const QList<ButtonBarButton *> &others)
{
    const bool selected = m_arrayController && !m_arrayController->selectionIndexes().isEmpty();
    QList<ButtonBarButton *> buttons{m_removeButton.data(), m_editButton.data()};
    buttons.append(others);
    for (ButtonBarButton *button : std::as_const(buttons)) {
        if (button)
            button->setEnabled(selected);
    }
}

// The filter is cleared first, since a new object that does not match the typed words would have
// no row to select. A null result from make ends the work with the filter already cleared.
void ObjectListPane::addNewObject(const std::function<ManagedObject *(ObjectContext &context)> &make)
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!context)
        return;
    if (m_searchField)
        m_searchField->clear();
    // Called directly as well, because clearing a field that is already empty, or having no field,
    // sends no textChanged.
    searchFieldChanged();
    ManagedObject *object = make(*context);
    if (!object)
        return;
    // Comes before selecting, so that the controller can take the new object in as a row first.
    context->processPendingChanges();
    ListPaneSupport::selectAndReveal(m_arrayController, m_table, object);
    if (UserDefaults::standard().value(QStringLiteral("editInsertedObjects")).toBool())
        editObject();
}

// The text for the question comes from the first selected object, and argument is called for it
// even when no question has to be shown.
void ObjectListPane::removeSelectedObjects(const QString &messageKey,
                                           const std::function<QString(ManagedObject *)> &argument,
                                           const QString &informativeKey)
{
    const QList<ManagedObject *> selected = m_arrayController->selectedObjects();
    if (selected.isEmpty())
        return;
    // Several objects are removed unasked only when none of them holds anything.
    if (!ListPaneSupport::confirmRemoval(selected, tableWindow(), messageKey, argument(selected.front()),
                                         informativeKey))
        return;
    // Nothing refuses the deletion: no entity of the model has a deny rule.
    (void)m_arrayController->removeSelectedObjects();
    if (ObjectContext *context = m_arrayController->context())
        context->processPendingChanges();
}

// True means that the key was used up, also when the user then answers the question with no. False
// leaves the key to the caller.
bool ObjectListPane::backspaceKeyPressed()
{
    if (hidesAddRemoveButtons() || m_arrayController->selectionIndexes().isEmpty())
        return false;
    removeObject();
    return true;
}

void ObjectListPane::storeLastSelectedObject()
{
    if (m_arrayController)
        ListPaneSupport::storeLastSelectedObject(m_arrayController, functionPaneDescription().get(),
                                                 m_context);
}

void ObjectListPane::restoreLastSelectedObject()
{
    // The subclass decides through acceptsObject whether the stored object belongs here; without a
    // controller or table nothing is restored.
    if (m_arrayController && m_table)
        ListPaneSupport::restoreLastSelectedObject(
            m_arrayController, m_table, *functionPaneDescription(),
            [this](ManagedObject *object) { return acceptsObject(object); });
}
