/*
 * Shows which containers a medium is linked to, one table row for each relation in its
 * "mediaContainerRelations", and lets the user link it to further containers, unlink it, or open a
 * container's editor. The medium comes from the pane on every use, so each action ends early when
 * there is none. An array controller feeds the table model and holds the selection; its signals
 * update the displayed count and the remove and edit buttons. Adding and removing the last link
 * run through popups whose commit actions come back here. Changes are followed by
 * processPendingChanges() on the context.
 */
#include "editing/subviews/SharedSubView_MediaRelations.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AlertBoxWidget.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ObjectSelectionWidget.h"
#include "editing/ObjectProtocols.h"
#include "editing/media/MediaEditing.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/BaseMedia.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaContainer.h"
#include "model/MediaNesting.h"
#include "model/MediaRelation.h"
#include "platform/controllers/ArrayController.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/images/Images.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/Predicate.h"

#include <QHeaderView>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Null when the sub view has no pane or the pane does not implement the protocol, so callers have
// to test the result.
const MediaRelationsObjectProtocol *provider(const BaseFunctionPaneContainerSubViewController &subView)
{
    return dynamic_cast<const MediaRelationsObjectProtocol *>(subView.functionPane());
}

} // namespace

SharedSubView_MediaRelations::SharedSubView_MediaRelations() = default;

SharedSubView_MediaRelations::~SharedSubView_MediaRelations()
{
    // Both popups hold commit actions that capture this sub view, so they are closed before it
    // goes away.
    if (m_removeAlertBoxWidget)
        m_removeAlertBoxWidget->close();
    if (m_objectSelectionWidget)
        m_objectSelectionWidget->close();
}

QString SharedSubView_MediaRelations::subViewDisplayName()
{
    return MediaEditing::string("_SharedSubViews_MediaRelationsSubViewName");
}

QVariant SharedSubView_MediaRelations::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, 200);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

// Nothing is cached: the pane is asked each time. The answer is null when the pane lacks the
// protocol, when its object is not a BaseMedia, or when that medium is no longer live.
BaseMedia *SharedSubView_MediaRelations::mediaObject() const
{
    const MediaRelationsObjectProtocol *pane = provider(*this);
    auto *media = pane ? dynamic_cast<BaseMedia *>(pane->objectForMediaRelations()) : nullptr;
    return PersonEditorActions::isLive(media) ? media : nullptr;
}

QWidget *SharedSubView_MediaRelations::buildContentView(const QString &)
{
    m_relationsArrayController = new PreferenceSavingArrayController(this);
    // No row has to be selected, so firstSelectedRelation() can be null even when the list has
    // rows.
    m_relationsArrayController->setAvoidsEmptySelection(false);
    // The description belongs to the container, not to the relation in the row, so its path is
    // observed separately.
    m_relationsArrayController->addObservedKeyPath(u"mediaContainer.objectDescription"_s);
    if (BaseMedia *media = mediaObject())
        m_relationsArrayController->setRelationshipContent(media, u"mediaContainerRelations"_s);

    m_tableView = new AquaSelectionContextualTableView;
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(20);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableModel = new ArrayTableModel(m_relationsArrayController, this);
    // The header images at their own size; the title from the media editors' table.
    static constexpr ColumnDescription specs[] = {
        MediaEditing::markerColumn("icon", "mediaContainer.objectIcon", "PersonEventTableHeader.png"),
        MediaEditing::assignmentColumn,
        {"description", "mediaContainer.objectDescription"},
    };
    QList<ArrayTableModel::Column> columns = ColumnDescription::columns(specs);
    columns.last().title = MediaEditing::string("_SharedSubViews_MediaRelations_ObjectColumn");
    // Index 1 is the assignment column in specs, so the order there matters. Without a pane, or
    // when the pane does not use assignments, the column goes and two remain; the description
    // stays last and keeps the title set above.
    const MediaRelationsObjectProtocol *pane = provider(*this);
    if (!pane || !pane->canUseMediaRelationAssignments())
        columns.removeAt(1);
    m_tableModel->setColumns(columns);
    m_tableView->setModel(m_tableModel);
    // Has to follow setModel(), because Qt gives the view a new selection model there.
    m_tableModel->attachSelectionModel(m_tableView->selectionModel());
    // Every column but the last is fixed at 22 pixels, and the last one stretches. With three
    // columns this covers 0 and 1, with two just 0. The header has these sections only once the
    // model is set.
    for (int column = 0; column + 1 < columns.size(); ++column) {
        m_tableView->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        m_tableView->horizontalHeader()->resizeSection(column, 22);
    }
    m_tableView->setArrayControllerForContextualMenuSelection(m_relationsArrayController);
    m_tableView->setDoubleAction([this](AquaSelectionTableView *table) {
        if (table->currentIndex().isValid())
            edit();
    });
    // A click in the region column switches the link's region.
    const int assignment = m_tableModel->columnForIdentifier(u"assignment"_s);
    // The column is looked up by its identifier, since it may have been dropped above; in that
    // case no click handler is connected.
    if (assignment >= 0) {
        connect(m_tableView, &QAbstractItemView::clicked, this, [this, assignment](const QModelIndex &index) {
            auto *relation = dynamic_cast<MediaRelation *>(m_tableModel->objectAtRow(index.row()));
            if (index.column() != assignment || !relation || !mediaObject())
                return;
            relation->setHasMediaRelationAssignment(!relation->hasMediaRelationAssignment());
            if (ObjectContext *context = relation->context())
                context->processPendingChanges();
        });
    }
    // Rows can come and go through inserts, removals or a rearrangement, so all three signals
    // refresh the number in the display name.
    const auto count = [this] { setNumberOfItemsForDisplayName(m_relationsArrayController->count()); };
    for (auto signal : {&ArrayController::rowsInserted, &ArrayController::rowsRemoved})
        connect(m_relationsArrayController, signal, this, count);
    connect(m_relationsArrayController, &ArrayController::rearranged, this, count);
    connect(m_relationsArrayController, &ArrayController::selectionChanged, this,
            &SharedSubView_MediaRelations::updateButtons);
    // The content was set before the signals were connected, so the first count is made by hand.
    count();
    // The table is both ends of the key view chain, being the one focusable view built here.
    setFirstKeyView(m_tableView);
    setLastKeyView(m_tableView);
    return m_tableView;
}

void SharedSubView_MediaRelations::populateBottomButtonBar()
{
    BaseFunctionPaneContainerSubViewController::populateBottomButtonBar();
    ButtonBar *bar = bottomButtonBar();
    if (!bar)
        return;
    m_addButton = new ButtonBarButton(
        Images::imageNamed(u"AddButton.png"_s),
        MediaEditing::string("_SharedSubViews_MediaRelations_AddButtonToolTip"), [this] { add(m_addButton); },
        20);
    // The add button depends on the medium, not on the selection, and updateButtons() leaves it
    // alone.
    m_addButton->setEnabled(mediaObject() != nullptr);
    bar->addView(m_addButton, true, false);
    m_removeButton = new ButtonBarButton(
        Images::imageNamed(u"RemoveButton.png"_s),
        MediaEditing::string("_SharedSubViews_MediaRelations_RemoveButtonToolTip"),
        [this] { remove(m_removeButton); }, 20);
    bar->addView(m_removeButton, true, false);
    m_editButton = new ButtonBarButton(
        Images::imageNamed(u"EditButton.png"_s),
        MediaEditing::string("_SharedSubViews_MediaRelations_EditButtonToolTip"), [this] { edit(); }, 20);
    bar->addView(m_editButton, true, true);
    updateButtons();
}

void SharedSubView_MediaRelations::updateButtons()
{
    const bool selected = firstSelectedRelation() != nullptr;
    // The selection can change while the bar has no such buttons, hence the null test.
    for (ButtonBarButton *button : {m_removeButton.data(), m_editButton.data()}) {
        if (button)
            button->setEnabled(selected);
    }
}

// Remove and edit both act on this single relation, even though the table allows several selected
// rows.
MediaRelation *SharedSubView_MediaRelations::firstSelectedRelation() const
{
    if (!m_relationsArrayController || !mediaObject())
        return nullptr;
    auto *relation = dynamic_cast<MediaRelation *>(m_relationsArrayController->selectedObject());
    return PersonEditorActions::isLive(relation) ? relation : nullptr;
}

void SharedSubView_MediaRelations::add(QWidget *sender)
{
    ObjectContext *context = managedObjectContext();
    if (!context || !mediaObject())
        return;
    // The widget is created once and reused, while the filter below is rebuilt at each opening
    // because the nesting may have changed since.
    if (!m_objectSelectionWidget) {
        m_objectSelectionWidget = new ObjectSelectionWidget(context, this);
        m_objectSelectionWidget->setEntityNameToFetch(u"MediaContainer"_s);
        m_objectSelectionWidget->setCommitAction([this] { addDidCommit(); });
    }
    m_objectSelectionWidget->showAttachedToView(sender, QSize(-1, -1), 0);
    // Not the medium itself, nor a medium it shows: either would show the medium inside itself.
    if (ArrayController *list = m_objectSelectionWidget->arrayController()) {
        // For a medium A that shows B, the list is {A, B}, and the predicate hides both from the
        // choice.
        QVariantList closing{KeyValueCoding::toVariant(mediaObject())};
        for (BaseMedia *shown : MediaNesting::mediaShownWithin(*mediaObject()))
            closing.append(KeyValueCoding::toVariant(shown));
        if (Result<Predicate> filter = Predicate::parse(u"NOT (SELF IN %@)"_s, {QVariant(closing)}))
            list->setFilterPredicate(*filter);
    }
}

void SharedSubView_MediaRelations::addDidCommit()
{
    BaseMedia *media = mediaObject();
    auto *container = m_objectSelectionWidget
                          ? dynamic_cast<MediaContainer *>(m_objectSelectionWidget->selectedObject())
                          : nullptr;
    // A medium is not shown inside itself, directly or through a medium it shows; anything of
    // another document or deleted adds nothing.
    if (!media || !PersonEditorActions::isLive(container) || container == media ||
        container->context() != media->context())
        return;
    // Checked again at commit, against the nesting as it is now and not as it was when the widget
    // opened. If A shows B, linking A into B would close a loop. A container that is not a medium
    // skips this test.
    if (const auto *medium = dynamic_cast<const BaseMedia *>(container);
        medium && MediaNesting::mediaShownWithin(*media).contains(medium))
        return;
    container->addMedia(media);
    if (ObjectContext *context = media->context())
        context->processPendingChanges();
}

void SharedSubView_MediaRelations::remove(QWidget *sender)
{
    MediaRelation *relation = firstSelectedRelation();
    BaseMedia *media = mediaObject();
    if (!relation || !media)
        return;
    // With two or more links, one can go without a question, as the medium keeps another: from
    // three links it drops to two at once. With a single link the alert below asks first.
    if (media->mediaContainerRelations().size() >= 2) {
        if (MediaContainer *container = relation->mediaContainer())
            container->removeMediaRelation(relation);
        if (ObjectContext *context = media->context())
            context->processPendingChanges();
        return;
    }
    if (m_removeAlertBoxWidget)
        m_removeAlertBoxWidget->deleteLater();
    m_removeAlertBoxWidget = new AlertBoxWidget(400, this);
    m_removeAlertBoxWidget->setAlertTextHeadline(
        MediaEditing::string("_SharedSubViews_MediaRelations_RemoveLastMediaRelationForMediaHeadline"));
    m_removeAlertBoxWidget->setAlertTextString(
        MediaEditing::string("_SharedSubViews_MediaRelations_RemoveLastMediaRelationForMediaText"));
    // removeAlertDidEnd() compares against these tags: 1 removes, anything else leaves the link in
    // place.
    m_removeAlertBoxWidget->addButtonWithTitle(
        MediaEditing::string("_SharedSubViews_MediaRelations_RemoveLastMediaRelationForMediaRemove"), 1);
    m_removeAlertBoxWidget->addButtonWithTitle(
        MediaEditing::string("_SharedSubViews_MediaRelations_RemoveLastMediaRelationForMediaCancel"), 2);
    m_removeAlertBoxWidget->setCommitAction([this] { removeAlertDidEnd(); });
    m_removeAlertBoxWidget->showAttachedToView(sender, QSize(-1, -1), 0);
}

void SharedSubView_MediaRelations::removeAlertDidEnd()
{
    // The member is cleared first, so a second call during close() finds null and returns.
    AlertBoxWidget *alert = m_removeAlertBoxWidget;
    m_removeAlertBoxWidget = nullptr;
    if (!alert)
        return;
    const int tag = alert->lastButtonClickedTag();
    alert->close();
    // This runs inside the alert's own commit action, so deleting the alert directly would destroy
    // it while its code is still on the stack.
    alert->deleteLater();
    // The relation is not kept while the alert is open; it is read from the selection again and
    // may be null by now.
    MediaRelation *relation = firstSelectedRelation();
    if (tag != 1 || !relation)
        return;
    // Pane and path are fetched before the deletion, which may already take the editor off. The
    // guarded pointers turn null if either is destroyed.
    QPointer<BaseFunctionPaneController> pane(functionPane());
    QPointer<PathPaneContainerController> path(pane ? pane->pathPaneContainerController() : nullptr);
    // Unlike remove(), this call can take the medium along with the link. A relation without a
    // container is deleted directly through its context.
    if (MediaContainer *container = relation->mediaContainer())
        container->removeMediaRelationAndMediaIfEmpty(relation);
    else if (ObjectContext *context = relation->context()) {
        // Nothing refuses the deletion: no entity of the model has a deny rule.
        (void)context->deleteObject(relation);
    }
    // The relation may be deleted by this point, so the context comes from the sub view instead.
    if (ObjectContext *context = managedObjectContext())
        context->processPendingChanges();
    // The medium is gone with its last link: its editor leaves the path, once the alert has returned
    // (the editor may already have taken itself off by then).
    if (path)
        QTimer::singleShot(0, path, [path, pane] {
            // The event loop has run in between, so both pointers are tested again. Comparing with
            // the current pane keeps a different pane, now last in the path, from being removed.
            if (path && pane && path->currentPaneController() == pane.data())
                path->removeLastFunctionPane();
        });
}

// Opens the selected link's container, not the link itself, by appending its editor to the pane's
// path. Nothing happens without a live container or a path to append to.
void SharedSubView_MediaRelations::edit()
{
    MediaRelation *relation = firstSelectedRelation();
    MediaContainer *container = relation ? relation->mediaContainer() : nullptr;
    BaseFunctionPaneController *pane = functionPane();
    if (!PersonEditorActions::isLive(container) || !pane || !pane->pathPaneContainerController())
        return;
    // A container that gives no edit description opens nothing.
    if (const auto description = container->objectEditFunctionPaneDescription())
        pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}
