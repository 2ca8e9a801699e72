/*
 * Shows the events that have a coordinate in a sortable, searchable table and ties its selection
 * to the globe. The array controller filters and orders the events and the table model presents
 * them; a changed selection comes back through selectionDidChange(), which updates the edit button
 * and asks the globe to focus on the event. Row heights are measured by heightOfRow(), cached by
 * event for one column width, and applied by frameDidChange() when rows or widths change.
 * buildContentView() creates the controller, so it must run before the methods that use it
 * unchecked, such as editEvent() and heightOfRow().
 */
#include "gl/globe/views/MapChartPane_EventList.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ColumnDescription.h"
#include "drawing/StringAdditions.h"
#include "gl/globe/views/MapChartPane_EventTableView.h"
#include "gl/globe/views/MapChartPane_MainView.h"
#include "gl/globe/views/MapChartView.h"
#include "model/BaseObject.h"
#include "model/Event.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/images/Images.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSizeF>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Set on the table, whose font heightOfRow() reads back for measuring, so a change of size here
// reaches both the drawing and the row heights.
QFont descriptionFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    return font;
}

} // namespace

MapChartPane_EventList::MapChartPane_EventList() = default;

// The controller is still null if buildContentView() never ran. Otherwise it is a child of this
// object and outlives this body, so its state can still be saved.
MapChartPane_EventList::~MapChartPane_EventList()
{
    if (m_eventsController)
        m_eventsController->saveToUserDefaults();
}

QString MapChartPane_EventList::subViewDisplayName()
{
    return localizedString(u"_MapChartPane_EventListName"_s);
}

// The default limits leave the width only 50 to vary, from 250 to 300, while the height may grow
// from 300 up to 5000.
QVariant MapChartPane_EventList::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return PropertyList::stringFromSize(QSizeF(250, 300));
    if (key == u"maxFrameSize")
        return PropertyList::stringFromSize(QSizeF(300, 5000));
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

// The order matters in several places: the controller before the model built on it, the model
// before the selection model, the sort order before sorting is turned on, and the signals only
// after the content is set, with one measuring pass at the end.
QWidget *MapChartPane_EventList::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_eventsController = new PreferenceSavingArrayController(this);
    m_eventsTableView = new MapChartPane_EventTableView(content);
    m_eventsTableView->setObjectName(u"eventsTableView"_s);
    m_tableModel = new ArrayTableModel(m_eventsController, this);

    // The third entry is the key a column sorts by, so a click on the description's header orders
    // the events by date, not by their text. The column lookup for the sort indicator below relies
    // on the same two keys.
    static constexpr ColumnDescription columns[] = {
        {"objectIcon", "objectIcon", "type", "PersonEventTableHeader.png"},
        {"objectDescription", "objectDescription", "dateAsDate", "",
         "_MapChartPane_EventListDescriptionColumnTitle"},
    };
    m_tableModel->setColumns(ColumnDescription::columns(columns));
    m_eventsTableView->setModel(m_tableModel);
    // setModel() gives the table a new selection model, so attaching has to come after it.
    m_tableModel->attachSelectionModel(m_eventsTableView->selectionModel());
    m_eventsTableView->setWordWrap(true);
    m_eventsTableView->setFont(descriptionFont());
    QHeaderView *header = m_eventsTableView->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 22);
    // The description column takes all the width the 22 pixels of the icon column leave over;
    // descriptionWidth() reads the result.
    header->setStretchLastSection(true);
    m_eventsTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Equal to the smallest height heightOfRow() returns. A larger minimum from the style would
    // otherwise keep single-line rows from shrinking to 16.
    m_eventsTableView->verticalHeader()->setMinimumSectionSize(16);
    m_eventsTableView->verticalHeader()->setDefaultSectionSize(16);
    // The pane is asked at each call instead of being captured, and without a pane the table gets
    // an invalid QVariant.
    m_eventsTableView->setSetting([this](const QString &key) {
        const BaseFunctionPaneController *pane = functionPane();
        return pane ? pane->valueForKey(key) : QVariant();
    });
    m_eventsTableView->setEventOfRow(
        [this](int row) -> const ManagedObject * { return m_eventsController->objectAt(row); });
    m_eventsTableView->setDoubleAction([this](AquaSelectionTableView *) { editEvent(); });
    m_eventsTableView->setEmptyListInformativeString(localizedString(u"_MapChartPane_NoDataString"_s));
    m_eventsTableView->setEmptyListInformativeStringFontSize(12);
    layout->addWidget(m_eventsTableView);
    setFirstKeyView(m_eventsTableView);
    setLastKeyView(m_eventsTableView);

    // Only the events with a coordinate; the search text narrows them by their description.
    m_eventsController->setAvoidsEmptySelection(false);
    m_eventsController->setSearchKeyPath(u"objectDescription"_s);
    m_eventsController->setFilterPredicate(*Predicate::parse(u"coordinate != NULL"_s, {}));
    m_eventsController->setEntityContent(managedObjectContext(), u"Event"_s);
    m_eventsController->setKeyForSavingUserDefaults(u"MapChartPane_EventList"_s);
    // Read after the saving key is set, so that a stored order takes precedence; the oldest event
    // comes first only when there is none. The first() below also needs this list not to be empty.
    if (m_eventsController->sortDescriptors().isEmpty())
        m_eventsController->setSortDescriptors({SortDescriptor(u"dateAsDate"_s, true)});
    // The header shows the order in force; turning sorting on sorts by the indicator, so it is set first.
    const SortDescriptor order = m_eventsController->sortDescriptors().first();
    // A stored order by type, descending, marks column 0 with a descending arrow. An order by any
    // other key gives -1, for which Qt shows no indicator.
    const int column = order.keyPath() == u"type" ? 0 : order.keyPath() == u"dateAsDate" ? 1 : -1;
    header->setSortIndicator(column, order.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_eventsTableView->setSortingEnabled(true);

    connect(m_eventsController, &ArrayController::selectionChanged, this, [this] { selectionDidChange(); });
    // Heights belong to row positions, not to events, so after events are reordered, added or
    // removed each row must be given the height of the event it now holds.
    connect(m_eventsController, &ArrayController::rearranged, this, [this] { frameDidChange(); });
    connect(m_eventsController, &ArrayController::rowsInserted, this, [this] { frameDidChange(); });
    connect(m_eventsController, &ArrayController::rowsRemoved, this, [this] { frameDidChange(); });
    connect(m_eventsController, &ArrayController::rowMoved, this, [this] { frameDidChange(); });
    // A changed description may wrap differently.
    connect(m_eventsController, &ArrayController::rowChanged, this, [this](int row) {
        // Dropped first, or heightOfRow() would return the height of the old text.
        m_heights.remove(m_eventsController->objectAt(row));
        if (m_eventsTableView)
            m_eventsTableView->verticalHeader()->resizeSection(row, heightOfRow(row));
    });
    // A new column width makes heightOfRow() discard its cache, so this pass measures the rows
    // afresh.
    connect(header, &QHeaderView::sectionResized, this, [this] { frameDidChange(); });
    // The stretched description column follows the table's width.
    m_eventsTableView->installEventFilter(this);
    m_eventsTableView->viewport()->installEventFilter(this);
    frameDidChange();
    return content;
}

// The filter sees the resize before the table has handled it, when the stretched column still has
// its old width. Measuring therefore waits for the next turn of the event loop. The event itself
// is passed on.
bool MapChartPane_EventList::eventFilter(QObject *watched, QEvent *event)
{
    if (m_eventsTableView && (watched == m_eventsTableView || watched == m_eventsTableView->viewport()) &&
        event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { frameDidChange(); });
    return BaseFunctionPaneContainerSubViewController::eventFilter(watched, event);
}

// Without a bar only the base class's part runs. The button's state is set at once, because no
// selection change may come for a while.
void MapChartPane_EventList::populateBottomButtonBar()
{
    ButtonBar *bar = bottomButtonBar();
    if (bar) {
        m_editButton = new ButtonBarButton(
            Images::imageNamed(u"EditButton.png"_s),
            localizedString(u"_FamilyWizardPane_EditButtonToolTip"_s), [this] { editEvent(); }, 20);
        m_editButton->setObjectName(u"editButton"_s);
        bar->addView(m_editButton, true, true);
        m_searchField = new QLineEdit;
        m_searchField->setObjectName(u"searchField"_s);
        m_searchField->setFixedSize(100, 16);
        QFont tiny = m_searchField->font();
        tiny.setPixelSize(9);
        m_searchField->setFont(tiny);
        m_searchField->setClearButtonEnabled(false);
        m_searchField->setPlaceholderText(localizedString(u"_Common_Search"_s));
        connect(m_searchField, &QLineEdit::textChanged, this, &MapChartPane_EventList::controlTextDidChange);
        bar->addView(m_searchField, false, true);
        updateEditButton();
    }
    BaseFunctionPaneContainerSubViewController::populateBottomButtonBar();
}

// Repaints only; which events are listed and how high their rows are does not depend on the time
// frame.
void MapChartPane_EventList::rebuild()
{
    if (m_eventsTableView)
        m_eventsTableView->viewport()->update();
}

void MapChartPane_EventList::controlTextDidChange(const QString &text)
{
    // The text is a value to look for, never read as predicate syntax.
    m_eventsController->setSearchString(text);
}

// The button is updated before the early return, so that it is also disabled when the selection
// becomes empty. An empty selection leaves the globe where it is, and of several selected events
// only the first is used.
void MapChartPane_EventList::selectionDidChange()
{
    updateEditButton();
    const QList<ManagedObject *> selected = m_eventsController->selectedObjects();
    if (selected.isEmpty())
        return;
    FunctionPaneContainerView *container = functionPaneContainerView();
    auto *mainView = container
                         ? dynamic_cast<MapChartPane_MainView *>(
                               container->functionPaneSubViewControllerWithName(u"MapChartPane_MainView"_s))
                         : nullptr;
    if (MapChartView *view = mainView ? mainView->mapChartView() : nullptr)
        view->focusOnEvent(dynamic_cast<const Event *>(selected.first()));
}

// Called from both the bar and the selection, so it allows for either the button or the controller
// not existing yet.
void MapChartPane_EventList::updateEditButton()
{
    if (m_editButton)
        m_editButton->setEnabled(m_eventsController && !m_eventsController->selectedObjects().isEmpty());
}

// Does nothing unless there is a selected object, a pane with a path container, and an editor
// description from the object.
void MapChartPane_EventList::editEvent()
{
    const QList<ManagedObject *> selected = m_eventsController->selectedObjects();
    const auto *event = selected.isEmpty() ? nullptr : dynamic_cast<const BaseObject *>(selected.first());
    BaseFunctionPaneController *pane = functionPane();
    if (!event || !pane || !pane->pathPaneContainerController())
        return;
    if (auto description = event->objectEditFunctionPaneDescription())
        pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

int MapChartPane_EventList::descriptionWidth() const
{
    if (!m_eventsTableView)
        return 100;
    // The column less its text margins (at least 6 points), so that a measured line is never cut.
    const int margin =
        m_eventsTableView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_eventsTableView) + 1;
    // With a style metric of 3, margin is 4 and 8 is taken off, so a column of 270 leaves 262.
    // With a metric of 1, margin is 2 and the minimum of 6 applies, leaving 264.
    return m_eventsTableView->horizontalHeader()->sectionSize(1) - std::max(6, 2 * margin);
}

// Answers from the cache where it can. Without a context, an event or a table it returns the
// single-line height and caches nothing. The cache is mutable because measuring does not change
// the list's visible state.
int MapChartPane_EventList::heightOfRow(int row) const
{
    const ManagedObject *event = m_eventsController->context() ? m_eventsController->objectAt(row) : nullptr;
    if (!event || !m_eventsTableView)
        return 16;
    const int width = descriptionWidth();
    // The cached heights hold for one width only, so another width empties them all. Being keyed
    // by event, they survive sorting and searching.
    if (width != m_heightsWidth) {
        m_heights.clear();
        m_heightsWidth = width;
    }
    if (const auto cached = m_heights.constFind(event); cached != m_heights.constEnd())
        return *cached;
    const QString text = event->valueForKey(u"objectDescription"_s).toString();
    // The table's own font, as its cells draw the text.
    const QFont font = m_eventsTableView->font();
    // Two pixels are added to the measured advance: at a width of 262, a text of 260 still counts
    // as one line, while one of 261 is measured as wrapped.
    const QFontMetrics metrics(font);
    // One line needs no layout; a longer text is measured as the table wraps it.
    int height = 16;
    // (With pixels to spare: hinted and unhinted widths differ a little.)
    if (text.contains(u'\n') || metrics.horizontalAdvance(text) + 2 > width)
        height = std::max(
            {16, int(std::ceil(StringAdditions::getHeightOfStringWhenDrawingWithWidth(text, width, font))),
             m_eventsTableView->wrappedHeightOfCell(row, 1)});
    // For wrapped text the larger measurement counts: a drawn height of 27.4 rounds up to 28, and
    // a cell height of 30 then gives 30. Single-line results are stored too, which spares later
    // passes the text lookup.
    m_heights.insert(event, height);
    return height;
}

void MapChartPane_EventList::frameDidChange()
{
    // Nothing to measure once the document has gone (its objects with it).
    if (!m_eventsTableView || !m_eventsController->context())
        return;
    QHeaderView *rows = m_eventsTableView->verticalHeader();
    const int count = m_eventsController->count();
    for (int row = 0; row < count; ++row) {
        const int height = heightOfRow(row);
        // Resizing only on a difference lets repeated passes settle. Changed heights can bring in
        // a scroll bar, which narrows the viewport and starts another pass through eventFilter();
        // a pass that finds every height right touches nothing.
        if (rows->sectionSize(row) != height)
            rows->resizeSection(row, height);
    }
}
