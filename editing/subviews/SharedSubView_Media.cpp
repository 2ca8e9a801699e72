/*
 * Presents the media linked to a container both as a sliding picture and as a table, with one
 * array controller of relations behind the two. Buttons, timer and table all change the
 * controller's selection, and its selectionChanged signal then updates picture and buttons.
 * Commands ask the pane for the container again, write to the model, and process the pending
 * changes. The position of a medium is a number on its relation, so dragging rows rewrites that
 * number instead of moving entries in a list. buildContentView() must have run before the button
 * bar is filled, because opening the saved tab and starting the timer need its widgets.
 */
#include "editing/subviews/SharedSubView_Media.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "editing/EditingMenus.h"
#include "editing/ObjectProtocols.h"
#include "editing/media/AddMediaController.h"
#include "editing/media/MediaEditing.h"
#include "editing/media/MediaSlidingImageView.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/BaseMedia.h"
#include "model/FunctionPaneDescription.h"
#include "model/Label.h"
#include "model/MediaContainer.h"
#include "model/MediaFiles.h"
#include "model/MediaRelation.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QButtonGroup>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Deleted relations and objects of other types are left out. The container is dereferenced without
// a test, so callers check it first.
QList<MediaRelation *> sortedRelations(const MediaContainer *container)
{
    QList<MediaRelation *> relations;
    for (ManagedObject *object : container->mediaRelations()) {
        if (auto *relation = dynamic_cast<MediaRelation *>(object); relation && !relation->isDeleted())
            relations.append(relation);
    }
    // The sort is stable: relations with equal order keep the sequence in which the container
    // returned them.
    std::stable_sort(relations.begin(), relations.end(),
                     [](const MediaRelation *a, const MediaRelation *b) { return a->order() < b->order(); });
    return relations;
}

// The list: drags its selected rows as "mediaRelationURIs" and takes them back between rows only.
class MediaListTableView final : public AquaSelectionContextualTableView {
public:
    explicit MediaListTableView(SharedSubView_Media *owner) : m_owner(owner)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
    }

    // The row a drop above which the position means; -1 for a position on a row (refused).
    int dropRowAt(const QPoint &position) const
    {
        const QModelIndex index = indexAt(position);
        // Below the last row the drop means the end of the list, for instance 4 in a list of four
        // rows; without a model it means 0.
        if (!index.isValid())
            return model() ? model()->rowCount() : 0;
        // The upper quarter of a row means before it and the lower quarter after it. For a row 20
        // high starting at 100, bottom() is 119 and the quarter is 5: up to 104 gives the row
        // itself, from 114 the next one, and 105 to 113 is refused with -1.
        const QRect rowRect = visualRect(index);
        // At least one pixel, so that a very low row keeps an edge that can be hit.
        const int quarter = std::max(1, rowRect.height() / 4);
        if (position.y() < rowRect.top() + quarter)
            return index.row();
        if (position.y() >= rowRect.bottom() - quarter)
            return index.row() + 1;
        return -1;
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        // Replaces the standard drag, which would remove the dragged rows from the model after a
        // move. Here the move consists of new order values set by acceptRowDrop(), so the rows
        // must stay.
        QList<int> rows;
        for (const QModelIndex &index : selectionModel()->selectedRows())
            rows.append(index.row());
        // The selection model returns rows in no promised order; sorting gives the dragged data
        // the order seen in the list.
        std::sort(rows.begin(), rows.end());
        QMimeData *data = m_owner->mimeDataForRows(rows);
        if (!data)
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        // Blocks until the drag ends. The result is not used because the drop handler has done the
        // work by then.
        drag->exec(Qt::MoveAction);
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasFormat(MediaEditing::relationURIsType()))
            event->acceptProposedAction();
        else
            event->ignore(); // files go to the sub view
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (!event->mimeData()->hasFormat(MediaEditing::relationURIsType())) {
            event->ignore();
            return;
        }
        // Tested on each movement, so the cursor shows the refusal while it is over the middle of
        // a row.
        if (dropRowAt(event->position().toPoint()) < 0) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }
    void dropEvent(QDropEvent *event) override
    {
        // The row is computed again from the drop position and not remembered from the last
        // movement.
        const int row = dropRowAt(event->position().toPoint());
        if (!event->mimeData()->hasFormat(MediaEditing::relationURIsType()) || row < 0) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->setAccepted(m_owner->acceptRowDrop(event->mimeData(), row));
    }

private:
    SharedSubView_Media *m_owner;
};

} // namespace

SharedSubView_Media::SharedSubView_Media() = default;

// Saves the controller's settings while the controller still exists: it is a child of this object
// and is destroyed after this body has run.
SharedSubView_Media::~SharedSubView_Media()
{
    if (m_mediaArrayController)
        m_mediaArrayController->saveToUserDefaults();
}

QString SharedSubView_Media::subViewDisplayName()
{
    return MediaEditing::string("_SharedSubViews_MediaSubViewName");
}

// A minimum size alone is set here; the maximum comes from the base class like other keys.
QVariant SharedSubView_Media::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(250, 190);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

// Gives nullptr when the pane is no media provider, when it provides something other than a
// container, or when the container is no longer live. Callers ask again for each operation instead
// of keeping the pointer.
MediaContainer *SharedSubView_Media::mediaContainer() const
{
    const auto *provider = dynamic_cast<const MediaObjectProtocol *>(functionPane());
    auto *container = provider ? dynamic_cast<MediaContainer *>(provider->objectForMedia()) : nullptr;
    return PersonEditorActions::isLive(container) ? container : nullptr;
}

// Gives starting positions to relations that have none. A single order above 0 is taken as a sign
// that the container is already ordered, and then nothing is written.
void SharedSubView_Media::checkForOrderSetInMediaRelations(MediaContainer *container)
{
    if (!PersonEditorActions::isLive(container))
        return;
    const QList<ManagedObject *> relations = container->mediaRelations();
    for (const ManagedObject *object : relations) {
        if (const auto *relation = dynamic_cast<const MediaRelation *>(object);
            relation && relation->order() > 0.0)
            return;
    }
    // The first three relations get 500, 700 and 900. The gaps leave room for reorderRelations()
    // to place a relation between two others without renumbering them.
    int position = 0;
    for (ManagedObject *object : relations) {
        if (auto *relation = dynamic_cast<MediaRelation *>(object))
            relation->setOrder(500.0 + 200.0 * position);
        ++position;
    }
}

// Places the dragged relations before the given row by setting an order halfway between the
// neighbours. The row counts in the list sorted by order, and a row equal to the list's size means
// the end.
void SharedSubView_Media::reorderRelations(MediaContainer *container, const QList<MediaRelation *> &dragged,
                                           int row)
{
    if (!PersonEditorActions::isLive(container))
        return;
    const QList<MediaRelation *> sorted = sortedRelations(container);
    const int n = int(sorted.size());
    // With fewer than two relations there is nothing to rearrange, and a row outside 0 to n has no
    // neighbours to measure from.
    if (n <= 1 || row < 0 || row > n)
        return;
    // At the ends a neighbour 100 away is assumed. With orders 500, 700 and 900, row 1 gives 600,
    // row 0 gives (400 + 500) / 2 = 450, and row 3 gives (900 + 1000) / 2 = 950.
    const double lower = row >= 1 ? sorted.at(row - 1)->order() : sorted.front()->order() - 100.0;
    const double upper = row < n ? sorted.at(row)->order() : sorted.back()->order() + 100.0;
    const double order = (lower + upper) / 2.0;
    for (MediaRelation *relation : dragged) {
        // Only this object's own links move; another object's relation is left alone.
        if (relation && !relation->isDeleted() && relation->mediaContainer() == container)
            relation->setOrder(order);
    }
    if (ObjectContext *context = container->context())
        context->processPendingChanges();
}

// Builds the controller first, then both pages on top of it, and connects the selection last. It
// also works without a container: the controller then gets no content and the placeholder is
// shown.
QWidget *SharedSubView_Media::buildContentView(const QString &)
{
    MediaContainer *container = mediaContainer();
    // Must come before the controller gets its content, since that content is sorted by the order
    // values written here.
    checkForOrderSetInMediaRelations(container);

    m_mediaArrayController = new PreferenceSavingArrayController(this);
    m_mediaArrayController->setAvoidsEmptySelection(true);
    // Has to agree with sortedRelations(), because a drop row taken from the table is used as an
    // index into that list.
    m_mediaArrayController->setSortDescriptors({SortDescriptor(u"order"_s, true)});
    // The rows are relations, but what they show belongs to the medium behind them, so those paths
    // are observed for the table to follow a changed title, bookmark or label.
    m_mediaArrayController->addObservedKeyPath(u"baseMedia.title"_s);
    m_mediaArrayController->addObservedKeyPath(u"baseMedia.isBookmarked"_s);
    m_mediaArrayController->addObservedKeyPath(u"baseMedia.label"_s);
    if (container)
        m_mediaArrayController->setRelationshipContent(container, u"mediaRelations"_s);

    // Page 0 is the slide show and page 1 the table. The segment numbers and the saved setting use
    // the same numbering.
    m_tabView = new QStackedWidget;

    // The slide show: the sliding picture, a placeholder while there is nothing to show, back and next.
    auto *slideshow = new QWidget;
    auto *slideLayout = new QVBoxLayout(slideshow);
    slideLayout->setContentsMargins(0, 0, 0, 0);
    slideLayout->setSpacing(0);
    auto *stack = new QWidget(slideshow);
    // Index 0 is the picture and index 1 the placeholder; showSelection() picks between them by
    // these numbers.
    auto *stackLayout = new QStackedWidget(stack);
    auto *stackOuter = new QVBoxLayout(stack);
    stackOuter->setContentsMargins(0, 0, 0, 0);
    stackOuter->addWidget(stackLayout);
    m_firstMediaImageView = new MediaSlidingImageView;
    m_firstMediaImageView->setObjectName(u"firstMediaImageView"_s);
    m_firstMediaPlaceholderImageView = new QLabel;
    m_firstMediaPlaceholderImageView->setAlignment(Qt::AlignCenter);
    m_firstMediaPlaceholderImageView->setTextFormat(Qt::PlainText);
    m_firstMediaPlaceholderImageView->setWordWrap(true);
    m_firstMediaPlaceholderImageView->setPixmap(
        QPixmap::fromImage(Images::imageNamed(u"Media.png"_s, QSize(64, 64))));
    m_firstMediaPlaceholderImageView->setAcceptDrops(false);
    stackLayout->addWidget(m_firstMediaImageView);
    stackLayout->addWidget(m_firstMediaPlaceholderImageView);
    slideLayout->addWidget(stack, 1);
    auto *steps = new QHBoxLayout;
    steps->setContentsMargins(4, 2, 4, 2);
    m_backButton = new QToolButton(slideshow);
    m_backButton->setArrowType(Qt::LeftArrow);
    m_backButton->setAutoRaise(true);
    m_backButton->setToolTip(MediaEditing::string("_SharedSubViews_Media_BackButtonToolTip"));
    m_nextButton = new QToolButton(slideshow);
    m_nextButton->setArrowType(Qt::RightArrow);
    m_nextButton->setAutoRaise(true);
    m_nextButton->setToolTip(MediaEditing::string("_SharedSubViews_Media_NextButtonToolTip"));
    steps->addWidget(m_backButton);
    steps->addStretch(1);
    steps->addWidget(m_nextButton);
    slideLayout->addLayout(steps);
    connect(m_backButton, &QToolButton::clicked, this, &SharedSubView_Media::back);
    connect(m_nextButton, &QToolButton::clicked, this, &SharedSubView_Media::next);
    // Which of the two stands in front follows the selection (showSelection).
    m_firstMediaPlaceholderImageView->setProperty("stack", QVariant::fromValue<QObject *>(stackLayout));

    // The list of links.
    auto *table = new MediaListTableView(this);
    m_mediaListTableView = table;
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableModel = new ArrayTableModel(m_mediaArrayController, this);
    // The header images at their own size; the title from the media editors' table.
    static constexpr ColumnDescription specs[] = {
        MediaEditing::markerColumn("label", "baseMedia.labelImage", "LabelTableHeader.png"),
        MediaEditing::markerColumn("icon", "baseMedia.objectIcon", "HasMediaTableHeader.png"),
        MediaEditing::assignmentColumn,
        {"title", "baseMedia.title"},
    };
    QList<ArrayTableModel::Column> columns = ColumnDescription::columns(specs);
    // Relies on the title column being the last one in the table above.
    columns.last().title = MediaEditing::string("_SharedSubViews_Media_TitleColumn");
    m_tableModel->setColumns(columns);
    table->setModel(m_tableModel);
    // Must follow setModel(), which gives the view a new selection model; one fetched earlier
    // would no longer be in use.
    m_tableModel->attachSelectionModel(table->selectionModel());
    // The three narrow columns before the title keep a fixed width of 22, and the title takes the
    // rest through the stretched last section.
    for (int column = 0; column < 3; ++column) {
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        table->horizontalHeader()->resizeSection(column, 22);
    }
    table->setArrayControllerForContextualMenuSelection(m_mediaArrayController);
    table->setContextualMenuDelegate(
        [this](const QList<ManagedObject *> &selected) { return menuForSelectedObjects(selected); });
    // A double click on the empty area can arrive without a valid index and is ignored.
    table->setDoubleAction([this](AquaSelectionTableView *view) {
        if (view->currentIndex().isValid())
            editMedia();
    });
    table->setEmptyListInformativeStringFontSize(10);
    table->setEmptyListInformativeString(
        MediaEditing::string("_SharedSubViews_Media_EmptyListInformativeString"));

    m_tabView->addWidget(slideshow);
    m_tabView->addWidget(table);

    m_slideshowTimer = new QTimer(this);
    // Five seconds for each picture. The timer is only prepared here; startSlideshow() sets it
    // going.
    m_slideshowTimer->setInterval(5000);
    connect(m_slideshowTimer, &QTimer::timeout, this, &SharedSubView_Media::slideshowNext);

    // The count shown with the name is refreshed on insertion, removal and rearranging, and once
    // directly for the content that is already there.
    const auto count = [this] { setNumberOfItemsForDisplayName(m_mediaArrayController->count()); };
    for (auto signal : {&ArrayController::rowsInserted, &ArrayController::rowsRemoved})
        connect(m_mediaArrayController, signal, this, count);
    connect(m_mediaArrayController, &ArrayController::rearranged, this, count);
    count();

    // The three actions are, in this order, stopping the slide show, editing the medium and
    // supplying the context menu.
    m_firstMediaImageView->setDelegate({[this] { stopSlideshow(); }, [this] { editMedia(); },
                                        [this] { return contextMenuForSlidingView(); }});
    // Called directly for the selection that exists before the signals are connected.
    showSelection();
    connect(m_mediaArrayController, &ArrayController::selectionChanged, this,
            &SharedSubView_Media::showSelection);
    connect(m_mediaArrayController, &ArrayController::selectionChanged, this,
            &SharedSubView_Media::updateButtons);
    setFirstKeyView(table);
    setLastKeyView(table);
    return m_tabView;
}

// Creates the buttons and the tab switch. On the first call it also finishes the opening of the
// sub view, because the saved tab and the slide show need the segments made here.
void SharedSubView_Media::populateBottomButtonBar()
{
    BaseFunctionPaneContainerSubViewController::populateBottomButtonBar();
    ButtonBar *bar = bottomButtonBar();
    if (!bar)
        return;
    const bool hasContainer = mediaContainer() != nullptr;
    m_addButton = new ButtonBarButton(
        Images::imageNamed(u"AddButton.png"_s),
        MediaEditing::string("_SharedSubViews_Media_AddButtonToolTip"), [this] { addMedia(); }, 20);
    m_addButton->setEnabled(hasContainer);
    bar->addView(m_addButton, true, false);
    m_removeButton = new ButtonBarButton(
        Images::imageNamed(u"RemoveButton.png"_s),
        MediaEditing::string("_SharedSubViews_Media_RemoveButtonToolTip"), [this] { removeMedia(); }, 20);
    bar->addView(m_removeButton, true, false);
    m_editButton = new ButtonBarButton(
        Images::imageNamed(u"EditButton.png"_s),
        MediaEditing::string("_SharedSubViews_Media_EditButtonToolTip"), [this] { editMedia(); }, 20);
    bar->addView(m_editButton, true, true);

    // The tab switch: two small exclusive segments.
    auto *segments = new QWidget;
    segments->setToolTip(MediaEditing::string("_SharedSubViews_Media_SegmentedControlToolTip"));
    auto *layout = new QHBoxLayout(segments);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *group = new QButtonGroup(segments);
    QFont font = segments->font();
    font.setPointSizeF(9);
    // Drops the segments of an earlier bar, so that ids start at 0 again and match the pages.
    m_segments.clear();
    // The sequence of the keys sets the ids: 0 for the slide show, 1 for the list. Swapping them
    // would make each segment open the other page.
    for (const char *key : {"_SharedSubView_Media_Slideshow", "_SharedSubView_Media_List"}) {
        auto *segment = new QToolButton(segments);
        segment->setCheckable(true);
        segment->setText(MediaEditing::string(key));
        segment->setFont(font);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        group->addButton(segment, int(m_segments.size()));
        layout->addWidget(segment);
        m_segments.append(segment);
    }
    // idClicked is sent for clicks only, so the setChecked() call inside setSelectedSegment() does
    // not lead back here.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { setSelectedSegment(id); });
    segments->adjustSize();
    m_segmentControl = segments;
    bar->addView(segments, false, true);
    updateButtons();

    // Filling the bar again must not reset the tab or restart a slide show that the user has
    // stopped.
    if (!m_opened) {
        // Opening, once the bar exists: the saved tab, then the slide show when the user wants it.
        m_opened = true;
        // Anything but a saved 1, including no saved value, opens the slide show.
        setSelectedSegment(valueForKey(u"segmentControlLastSelection"_s).toInt() == 1 ? 1 : 0);
        // A preference that was never set counts as yes. The slide show still needs page 0 in
        // front and a container.
        const QVariant autoStart = UserDefaults::standard().value(u"AutoStartSlideShowInMediaPane"_s);
        if ((!autoStart.isValid() || autoStart.toBool()) && m_selectedSegment == 0 && hasContainer)
            startSlideshow();
        m_addMediaController =
            new AddMediaController(mediaContainer(), nullptr, managedObjectContext(), m_addButton, this);
        m_addMediaController->setDelegate([this](const QList<BaseMedia *> &media) { didAddMedia(media); });
    }
}

// Gives nullptr for a number out of range and also for a segment that was destroyed with its bar.
QToolButton *SharedSubView_Media::segmentButton(int segment) const
{
    return segment >= 0 && segment < m_segments.size() ? m_segments.at(segment).data() : nullptr;
}

// Timer and animation are stopped and the controller is disconnected before the base class goes
// on, so no selection change reaches widgets that are being taken down.
void SharedSubView_Media::subViewWillBeRemoved()
{
    stopSlideshow();
    if (m_firstMediaImageView)
        m_firstMediaImageView->stopAnimation();
    if (m_mediaArrayController)
        disconnect(m_mediaArrayController, nullptr, this, nullptr);
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
}

QStringList SharedSubView_Media::typesForRecievingDrop() const
{
    return {u"text/uri-list"_s};
}

// Offered as a copy whatever the data is; acceptDrop() sorts out the usable file paths afterwards.
Qt::DropAction SharedSubView_Media::validateDrop(const QMimeData *)
{
    return Qt::CopyAction;
}

bool SharedSubView_Media::acceptDrop(const QMimeData *data)
{
    addFiles(MediaEditing::droppedFilePaths(data));
    return true;
}

QString SharedSubView_Media::dropInformativeString() const
{
    return MediaEditing::string("_SharedSubViews_Media_DropInformativeString");
}

// Turns files into media one at a time and collects the reason for each refusal, so one bad file
// does not hold up the others. The reasons are reported together at the end.
void SharedSubView_Media::addFiles(const QStringList &paths)
{
    BaseMedia *last = nullptr;
    QStringList refused;
    for (const QString &path : paths) {
        // Asked again for each file, because pending changes are processed between two files and
        // the container must still be live.
        MediaContainer *container = mediaContainer();
        if (!container)
            return;
        // The selection follows the last file only when it became a medium.
        QString why;
        last = MediaFiles::createMedium(*container, path, &why);
        if (!last)
            refused.append(why);
        if (ObjectContext *context = container->context())
            context->processPendingChanges();
    }
    // Rearranging comes before selecting, so that the new relation is among the controller's
    // arranged objects when it is looked for.
    if (m_mediaArrayController)
        m_mediaArrayController->rearrangeObjects();
    if (last)
        selectRelationOfMedia(last);
    restartSlideshowIfRunning();
    MediaEditing::tellRefusedFiles(contentView() ? contentView()->window() : nullptr, refused);
}

// Called by the add controller with media that already exist; what remains is to select the last
// of them and give it its full time in the slide show.
void SharedSubView_Media::didAddMedia(const QList<BaseMedia *> &media)
{
    if (m_mediaArrayController)
        m_mediaArrayController->rearrangeObjects();
    if (!media.isEmpty())
        selectRelationOfMedia(media.back());
    restartSlideshowIfRunning();
}

// The controller holds relations and not media, so the medium's link to this container has to be
// found first. Without such a link the selection stays as it was.
void SharedSubView_Media::selectRelationOfMedia(BaseMedia *media)
{
    MediaContainer *container = mediaContainer();
    if (!container || !media || !m_mediaArrayController)
        return;
    if (MediaRelation *relation = media->findRelationToMediaContainer(container))
        m_mediaArrayController->setSelectedObjects({relation});
}

// Returns an empty list before the controller exists, which lets button updates run at any time.
QList<MediaRelation *> SharedSubView_Media::selectedRelations() const
{
    QList<MediaRelation *> relations;
    if (!m_mediaArrayController)
        return relations;
    for (ManagedObject *object : m_mediaArrayController->selectedObjects()) {
        if (auto *relation = dynamic_cast<MediaRelation *>(object))
            relations.append(relation);
    }
    return relations;
}

// With several rows selected the picture shows the medium of the first. No selection, or a
// relation without a medium, brings the placeholder to the front.
void SharedSubView_Media::showSelection()
{
    if (!m_firstMediaImageView)
        return;
    const QList<MediaRelation *> selected = selectedRelations();
    BaseMedia *media = selected.isEmpty() ? nullptr : selected.front()->baseMedia();
    m_firstMediaImageView->setCurrentMedia(media, mediaContainer());
    // The placeholder stands in front while there is nothing to show.
    if (auto *stack = qobject_cast<QStackedWidget *>(
            m_firstMediaPlaceholderImageView->property("stack").value<QObject *>()))
        stack->setCurrentIndex(media ? 0 : 1);
    // Stepping makes sense from two entries on; with one or none both arrows are off.
    const bool several = m_mediaArrayController && m_mediaArrayController->count() > 1;
    m_backButton->setEnabled(several);
    m_nextButton->setEnabled(several);
}

// Removing and editing need a selection and a live container, adding just the container. The
// buttons are tested because the selection can change before the bar is filled.
void SharedSubView_Media::updateButtons()
{
    const bool selected = !selectedRelations().isEmpty() && mediaContainer();
    for (ButtonBarButton *button : {m_removeButton.data(), m_editButton.data()}) {
        if (button)
            button->setEnabled(selected);
    }
    if (m_addButton)
        m_addButton->setEnabled(mediaContainer() != nullptr);
}

// A running timer is left alone, so a second start does not lengthen the current picture's time.
void SharedSubView_Media::startSlideshow()
{
    if (m_slideshowTimer && !m_slideshowTimer->isActive())
        m_slideshowTimer->start();
}

void SharedSubView_Media::stopSlideshow()
{
    if (m_slideshowTimer)
        m_slideshowTimer->stop();
}

bool SharedSubView_Media::isSlideshowRunning() const
{
    return m_slideshowTimer && m_slideshowTimer->isActive();
}

// Stopping first is necessary because startSlideshow() ignores an active timer. The effect is a
// fresh five seconds for the picture just selected, and a stopped slide show stays stopped.
void SharedSubView_Media::restartSlideshowIfRunning()
{
    if (!isSlideshowRunning())
        return;
    stopSlideshow();
    startSlideshow();
}

void SharedSubView_Media::slideshowNext()
{
    if (!m_mediaArrayController || !m_firstMediaImageView)
        return;
    // The direction is set before the selection changes, since that change makes showSelection()
    // hand the new medium to the picture view.
    m_firstMediaImageView->setNextScrollingDirection(false);
    const QList<int> selection = m_mediaArrayController->selectionIndexes();
    const int count = m_mediaArrayController->count();
    // With nothing selected, -1 makes the next step land on row 0. In a list of three, row 1 leads
    // to 2 and row 2 wraps to 0; a single selected entry stays where it is.
    const int current = selection.isEmpty() ? -1 : selection.front();
    if (current + 1 < count)
        m_mediaArrayController->setSelectionIndexes({current + 1});
    else if (count >= 2)
        m_mediaArrayController->setSelectionIndexes({0});
}

// A step by hand ends the slide show, so the timer does not move on from the picture the user
// chose. The timer itself uses slideshowNext() for that reason.
void SharedSubView_Media::next()
{
    stopSlideshow();
    if (!m_mediaArrayController)
        return;
    m_firstMediaImageView->setNextScrollingDirection(false);
    m_mediaArrayController->selectNext();
}

void SharedSubView_Media::back()
{
    stopSlideshow();
    if (!m_mediaArrayController)
        return;
    // True marks the backward direction, and is set before the selection moves, as in the forward
    // case.
    m_firstMediaImageView->setNextScrollingDirection(true);
    m_mediaArrayController->selectPrevious();
}

// Any number other than 1 is taken as 0. Page, segment button and saved value are set together
// here, so change the tab through this method.
void SharedSubView_Media::setSelectedSegment(int segment)
{
    m_selectedSegment = segment == 1 ? 1 : 0;
    if (m_tabView)
        m_tabView->setCurrentIndex(m_selectedSegment);
    if (QToolButton *button = segmentButton(m_selectedSegment))
        button->setChecked(true);
    // The list page stops the slide show; going back to page 0 does not start it again by itself.
    if (m_selectedSegment == 1)
        stopSlideshow();
    setValueForKey(m_selectedSegment, u"segmentControlLastSelection"_s);
}

int SharedSubView_Media::selectedSegment() const
{
    return m_selectedSegment;
}

// The add controller is made when the bar is first filled, so before that this does nothing.
void SharedSubView_Media::addMedia()
{
    if (m_addMediaController && mediaContainer())
        m_addMediaController->open();
}

void SharedSubView_Media::removeMedia()
{
    MediaContainer *container = mediaContainer();
    const QList<MediaRelation *> selected = selectedRelations();
    if (!container || selected.isEmpty())
        return;
    // The container decides about the medium as well as the link, which is why the relation is not
    // deleted directly here.
    container->removeMediaRelationAndMediaIfEmpty(selected.front());
    if (ObjectContext *context = container->context())
        context->processPendingChanges();
}

// Opens the editor of the first selected medium as a further pane in the path. It gives up
// silently if the container, a live medium, the pane or its path container is missing, or if the
// medium has no editor description.
void SharedSubView_Media::editMedia()
{
    MediaContainer *container = mediaContainer();
    const QList<MediaRelation *> selected = selectedRelations();
    BaseMedia *media = selected.isEmpty() ? nullptr : selected.front()->baseMedia();
    BaseFunctionPaneController *pane = functionPane();
    if (!container || !PersonEditorActions::isLive(media) || !pane || !pane->pathPaneContainerController())
        return;
    const std::shared_ptr<FunctionPaneDescription> own = media->objectEditFunctionPaneDescription();
    if (!own)
        return;
    // The container's media go along as siblings of the edited one, in the form the editor
    // description takes.
    QVariantList siblings;
    for (BaseMedia *each : container->allMedia())
        siblings.append(KeyValueCoding::toVariant(each));
    const auto description =
        PersonEditorActions::editorDescription(own->functionPaneName(), u"mediaObject"_s, media, siblings);
    if (description)
        pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void SharedSubView_Media::toggleBookmarked()
{
    // The flag is flipped for each selected medium by itself, and the changes are processed once
    // after the loop.
    for (MediaRelation *relation : selectedRelations()) {
        if (BaseMedia *media = relation->baseMedia())
            media->setIsBookmarked(!media->isBookmarked());
    }
    if (ObjectContext *context = managedObjectContext())
        context->processPendingChanges();
}

// Without a container there is no menu, and with no rows selected it holds the add entry alone.
// The entries call the same methods as the buttons, which read the controller's selection for
// themselves.
QMenu *SharedSubView_Media::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    if (!mediaContainer())
        return nullptr;
    auto *menu = new QMenu(m_mediaListTableView);
    // The menu deletes itself when it closes; its entries and the label submenu go with it as
    // children.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto item = [this, menu](const char *key, void (SharedSubView_Media::*action)()) {
        QAction *added = menu->addAction(EditingMenus::escapedMenuTitle(MediaEditing::string(key)));
        connect(added, &QAction::triggered, this, action);
        return added;
    };
    item("_SharedSubViews_Media_AddMediaContextualMenuItem", &SharedSubView_Media::addMedia);
    if (selected.isEmpty())
        return menu;
    menu->addSeparator();
    item("_SharedSubViews_Media_RemoveMediaContextualMenuItem", &SharedSubView_Media::removeMedia);
    item("_SharedSubViews_Media_EditMediaContextualMenuItem", &SharedSubView_Media::editMedia);
    menu->addSeparator();
    QList<BaseObject *> media;
    bool anyBookmarked = false;
    for (ManagedObject *object : selected) {
        auto *relation = dynamic_cast<MediaRelation *>(object);
        BaseMedia *medium = relation ? relation->baseMedia() : nullptr;
        media.append(medium);
        // One bookmarked medium in the selection is enough for the entry to offer removal.
        anyBookmarked = anyBookmarked || (medium && medium->isBookmarked());
    }
    item(anyBookmarked ? "_PersonListPane_RemoveBookmarkMenuItem" : "_PersonListPane_AddBookmarkMenuItem",
         &SharedSubView_Media::toggleBookmarked);
    menu->addSeparator();
    if (ObjectContext *context = managedObjectContext()) {
        // The media collected above are passed for building the label menu. The action reads the
        // selection anew when a label is chosen, so no relation pointers are kept in the menu.
        const MenuData labels = Label::labelMenuWithManagedObjectContextAndBaseObjects(
            *context, media, [this](const MenuItemData &chosen) {
                for (MediaRelation *relation : selectedRelations()) {
                    if (BaseMedia *medium = relation->baseMedia())
                        medium->setLabel(chosen.representedObject);
                }
                if (ObjectContext *ctx = managedObjectContext())
                    ctx->processPendingChanges();
            });
        QMenu *submenu = EditingMenus::menuFromMenuData(labels, menu);
        submenu->setTitle(
            EditingMenus::escapedMenuTitle(MediaEditing::string("_Common_ContextualMenu_ChangeLabel")));
        menu->addMenu(submenu);
    }
    return menu;
}

// The state is read once, when the menu is made, so the entry's text and its action belong
// together even if the timer changes while the menu is open.
QMenu *SharedSubView_Media::contextMenuForSlidingView()
{
    auto *menu = new QMenu;
    const bool running = isSlideshowRunning();
    QAction *action = menu->addAction(EditingMenus::escapedMenuTitle(MediaEditing::string(
        running ? "_SharedSubViews_Media_StopSlideShow" : "_SharedSubViews_Media_StartSlideShow")));
    connect(action, &QAction::triggered, this,
            running ? &SharedSubView_Media::stopSlideshow : &SharedSubView_Media::startSlideshow);
    return menu;
}

// Returns nullptr without a context, a controller or rows, and startDrag() then begins no drag.
QMimeData *SharedSubView_Media::mimeDataForRows(const QList<int> &rows) const
{
    ObjectContext *context = managedObjectContext();
    if (!context || !m_mediaArrayController || rows.isEmpty())
        return nullptr;
    QList<MediaRelation *> relations;
    for (int row : rows)
        relations.append(dynamic_cast<MediaRelation *>(m_mediaArrayController->objectAt(row)));
    return MediaEditing::mimeDataForRelations(*context, relations);
}

// The data is turned back into relations through the context, and reorderRelations() leaves those
// of another container alone. The drop counts as accepted even when there is nothing to change.
bool SharedSubView_Media::acceptRowDrop(const QMimeData *data, int row)
{
    MediaContainer *container = mediaContainer();
    ObjectContext *context = managedObjectContext();
    if (!container || !context)
        return true;
    reorderRelations(container, MediaEditing::relationsFromMimeData(*context, data), row);
    // The order values have changed, so the controller has to sort again for the rows to show
    // their new places.
    if (m_mediaArrayController)
        m_mediaArrayController->rearrangeObjects();
    return true;
}
