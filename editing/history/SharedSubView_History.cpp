/*
 * Lists the historical events that fall into the life span of the object its pane names, limited
 * to the categories ticked in the options. refreshWithObject is the centre: it asks the pane,
 * through HistoryObjectProtocol, for the dates, cuts the span at the present, fetches the events
 * and sets rows, range text and count. Changes of the object, of the ticked categories and of the
 * history store all lead back to it. m_currentObject is what those later calls reload, and
 * m_spanStart is what the age column counts from.
 */
#include "editing/history/SharedSubView_History.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ChartOptionWidget.h"
#include "app/ui/ColumnFitter.h"
#include "editing/ObjectProtocols.h"
#include "editing/history/HistoryDatabaseCategorySelectorView.h"
#include "editing/history/HistoryEventsTable.h"
#include "editing/history/WebBrowserWidget.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/HistoryDatabase.h"
#include "model/HistoryEvent.h"
#include "model/Person.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A function static holds the replacement for the clock; while it is empty, now() answers the real
// time.
std::optional<QDateTime> &nowOverride()
{
    static std::optional<QDateTime> now;
    return now;
}

QDateTime now()
{
    return nowOverride().value_or(QDateTime::currentDateTime());
}

int commonEraYear(const QDateTime &date)
{
    return date.date().year();
}

} // namespace

SharedSubView_History::SharedSubView_History() = default;

// The notification and change callbacks capture this, so they are removed before anything they use
// is destroyed. A token of 0 means that nothing was registered.
SharedSubView_History::~SharedSubView_History()
{
    if (m_willChangeToken)
        NotificationCenter::defaultCenter().removeObserver(m_willChangeToken);
    if (m_didChangeToken)
        NotificationCenter::defaultCenter().removeObserver(m_didChangeToken);
    if (m_observer && m_observedContext)
        m_observedContext->removeChangeObserver(m_observer);
    if (m_historyEventsController)
        m_historyEventsController->saveToUserDefaults();
    // The selector writes the choice as it goes; the bubble hands it back first.
    delete m_chartOptionWidget;
    delete m_historyDatabaseCategorySelectorView;
}

void SharedSubView_History::registerClass()
{
    SubViewControllerRegistry::registerClass(
        SubViewControllerClass{u"SharedSubView_History"_s,
                               []() -> std::unique_ptr<BaseFunctionPaneContainerSubViewController> {
                                   // Without a shared history store the factory answers null, so
                                   // callers must expect no controller.
                                   if (!HistoryDatabase::sharedHistoryDatabase())
                                       return nullptr;
                                   return std::make_unique<SharedSubView_History>();
                               },
                               [] { return SharedSubView_History::subViewDisplayName(); },
                               [] { return SharedSubView_History::canClose(); },
                               [] { return SharedSubView_History::canBeMoved(); }});
}

void SharedSubView_History::setNowForTesting(std::optional<QDateTime> now)
{
    nowOverride() = std::move(now);
}

QString SharedSubView_History::subViewDisplayName()
{
    return localizedString(u"_SharedSubView_History"_s);
}

QVariant SharedSubView_History::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, 120);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

// Null when the pane does not implement the protocol; the callers check for that and then load
// nothing.
HistoryObjectProtocol *SharedSubView_History::provider() const
{
    return dynamic_cast<HistoryObjectProtocol *>(functionPane());
}

// Cuts an end in the future back to the present and keeps the uncut date in givenEnd. With 1950 to
// 2100 and a present of 2020, end becomes 2020 and givenEnd stays 2100. An invalid end is passed
// on as it is.
SharedSubView_History::Span SharedSubView_History::spanFor(const QDateTime &start, const QDateTime &end,
                                                           const QDateTime &present)
{
    Span span;
    span.start = start;
    span.givenEnd = end;
    span.end = end.isValid() && end > present ? present : end;
    return span;
}

// Builds table, controller and category selector and registers for changes of the store. No events
// are loaded here; that first happens at the end of populateBottomButtonBar.
QWidget *SharedSubView_History::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_historyEventsController = new PreferenceSavingArrayController(this);
    m_historyEventsTableView = new AquaSelectionContextualTableView(content);
    m_historyEventsTableView->setObjectName(u"historyEventsTableView"_s);
    m_tableModel = new ArrayTableModel(m_historyEventsController, this);
    m_historyEventsTableView->setModel(m_tableModel);
    m_tableModel->attachSelectionModel(m_historyEventsTableView->selectionModel());
    m_historyEventsTableView->setSortingEnabled(true);
    m_historyEventsTableView->setDoubleAction([this](AquaSelectionTableView *) { openInBrowser(); });
    layout->addWidget(m_historyEventsTableView);
    setFirstKeyView(m_historyEventsTableView);
    setLastKeyView(m_historyEventsTableView);

    // Created without a parent, since it is shown only once the options bubble takes it in; the
    // destructor deletes it. It exists from the start because refreshWithObject reads the ticked
    // categories from it.
    m_historyDatabaseCategorySelectorView = new HistoryDatabaseCategorySelectorView;
    m_historyDatabaseCategorySelectorView->setKeyForPreferenceSaving(u"SharedSubView_HistoryConfiguration"_s);
    m_historyDatabaseCategorySelectorView->setChangedAction([this] { categoriesChanged(); });

    m_historyEventsController->setKeyForSavingUserDefaults(
        u"SharedSubView_HistoryArrayControllerPreferences"_s);
    // Asked only after the preference key is set, so an order the controller already has by then
    // is kept and the date order is just the default.
    if (m_historyEventsController->sortDescriptors().isEmpty())
        m_historyEventsController->setSortDescriptors({SortDescriptor(u"dateForSorting"_s, true)});
    // The display name carries the number of rows. These signals renew it when the list changes
    // outside refreshWithObject, which sets it too.
    const auto count = [this] { setNumberOfItemsForDisplayName(m_historyEventsController->count()); };
    connect(m_historyEventsController, &ArrayController::rearranged, this, count);
    connect(m_historyEventsController, &ArrayController::rowsInserted, this, count);
    connect(m_historyEventsController, &ArrayController::rowsRemoved, this, count);

    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The rows are objects of the store about to go, so the list lets go of them before the change
    // and is loaded again after it.
    m_willChangeToken =
        center.addObserver(HistoryDatabase::historyDatabaseWillChangeNotification(), nullptr,
                           [this](const auto &) { m_historyEventsController->clearContent(); });
    m_didChangeToken = center.addObserver(HistoryDatabase::historyDatabaseDidChangeNotification(), nullptr,
                                          [this](const auto &) {
                                              // The rebuilt store may hold other categories.
                                              m_historyDatabaseCategorySelectorView->writeToPreferences();
                                              // Has to follow the writing, because it rebuilds the
                                              // ticks from the stored names; the other way round
                                              // the user's latest choice would be lost. The reload
                                              // comes last, as it asks the selector for categories
                                              // of the new store.
                                              m_historyDatabaseCategorySelectorView->rebuildCategories();
                                              refreshWithObject(m_currentObject);
                                          });
    // Starts with the age column; refreshWithObject takes it away when the pane does not want it.
    applyColumns(true);
    return content;
}

// Replaces all columns, with or without the age. The columns must be set before sizeColumns, which
// addresses them by position.
void SharedSubView_History::applyColumns(bool withAge)
{
    m_ageShown = withAge;
    HistoryEventsTable::AgeText age;
    if (withAge) {
        // The age counts from the span start the list was made for.
        age = [this](const ManagedObject *object) -> QVariant {
            // Reads m_spanStart when a cell is asked for its value, not when the columns are made,
            // so the same columns serve each later object. A row without an age text stays blank.
            const auto *event = dynamic_cast<const HistoryEvent *>(object);
            const std::optional<QString> text =
                event ? event->ageSinceDateAsString(m_spanStart) : std::nullopt;
            return text ? QVariant(*text) : QVariant();
        };
    }
    m_tableModel->setColumns(HistoryEventsTable::columns(age));
    HistoryEventsTable::sizeColumns(m_historyEventsTableView->horizontalHeader(), withAge);
    // The header shows the list's order, not Qt's default of the first column.
    showSortOrderInHeader(m_historyEventsTableView);
}

// Asks the model itself, so the answer fits the columns really set; before the interface is built
// it is false.
bool SharedSubView_History::ageColumnShown() const
{
    return m_tableModel && m_tableModel->columnForIdentifier(u"age"_s) >= 0;
}

void SharedSubView_History::populateBottomButtonBar()
{
    BaseFunctionPaneContainerSubViewController::populateBottomButtonBar();
    ButtonBar *bar = bottomButtonBar();
    if (!bar)
        return;
    m_optionsButton = new ButtonBarButton(
        Images::imageNamed(u"OptionsButton.png"_s),
        localizedString(u"_BaseOptionsAndFontsFunctionPaneController_OptionsButtonToolTip"_s),
        [this] { openOptionsWidget(); }, 32);
    m_optionsButton->setFixedHeight(20);
    bar->addView(m_optionsButton, false, true);
    m_rangeTextField = new QLabel;
    m_rangeTextField->setObjectName(u"rangeTextField"_s);
    m_rangeTextField->setTextFormat(Qt::PlainText);
    m_rangeTextField->setFixedSize(250, 14);
    m_rangeTextField->setStyleSheet(u"color: #444444;"_s);
    QFont small = m_rangeTextField->font();
    small.setPixelSize(10);
    m_rangeTextField->setFont(small);
    bar->addView(m_rangeTextField, false, false);
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(u"searchField"_s);
    m_searchField->setFixedSize(100, 16);
    QFont tiny = m_searchField->font();
    tiny.setPixelSize(9);
    m_searchField->setFont(tiny);
    m_searchField->setPlaceholderText(localizedString(u"_Common_Search"_s));
    connect(m_searchField, &QLineEdit::textChanged, this, &SharedSubView_History::searchTextChanged);
    bar->addView(m_searchField, false, true);
    // Comes last so that the range label already exists when the first load writes its text.
    const HistoryObjectProtocol *history = provider();
    refreshWithObject(history ? history->objectForHistory() : nullptr);
}

// Loads the list for the object and remembers it for later reloads. An object that is no longer
// live is treated as null: observation ends and nothing is fetched.
void SharedSubView_History::refreshWithObject(ManagedObject *object)
{
    if (object && !PersonEditorActions::isLive(object))
        object = nullptr;
    m_currentObject = object;
    observeObject(object);
    if (!object)
        return;
    HistoryObjectProtocol *history = provider();
    if (!history)
        return;
    const bool withAge = history->showAgeColumnForHistory();
    // The columns are rebuilt only when the wish of the pane changes, not on each reload.
    if (withAge != ageColumnShown())
        applyColumns(withAge);
    const Span span = spanFor(history->referenceStartDateForHistoryAgeCalculation(),
                              history->referenceEndDateForHistoryAgeCalculation(), now());
    // Set before the rows, because the age cells count from it as soon as the new rows are shown.
    m_spanStart = span.start;
    HistoryDatabase *store = HistoryDatabase::sharedHistoryDatabase();
    QList<ManagedObject *> rows;
    if (span.isValid() && store && m_historyDatabaseCategorySelectorView) {
        for (HistoryEvent *event : store->eventsBetweenDate(
                 span.start, span.end, m_historyDatabaseCategorySelectorView->enabledHistoryCategories()))
            rows.append(event);
    }
    // Also runs with no rows, when the span is not valid or there is no store; otherwise the
    // events of the former object would stay in the list.
    m_historyEventsController->setArrayContent(store ? store->managedObjectContext() : nullptr,
                                               u"HistoryEvent"_s, rows);
    // The label is missing until the button bar is filled. It names the years of the cut span, so
    // for someone still living the second is the present year.
    if (m_rangeTextField) {
        m_rangeTextField->setText(
            span.isValid() ? formatString(localizedString(u"_SharedSubView_History_ExplanationString"_s),
                                          commonEraYear(span.start), commonEraYear(span.end))
                           : QString());
    }
    setNumberOfItemsForDisplayName(m_historyEventsController->count());
}

// Collects anew the objects whose change can move the span. The registration with the context is
// renewed only when the context differs, so reloading within one document keeps the same observer.
void SharedSubView_History::observeObject(ManagedObject *object)
{
    m_observedObjects.clear();
    ObjectContext *context = object ? object->context() : nullptr;
    if (m_observedContext != context) {
        if (m_observer && m_observedContext)
            m_observedContext->removeChangeObserver(m_observer);
        m_observer = 0;
        m_observedContext = context;
        if (context)
            m_observer = context->addChangeObserver(
                [this](const ObjectContext::Changes &changes) { contextChanged(changes); });
    }
    if (!object)
        return;
    // What the span depends on: the object, and for persons and families their events and partners.
    m_observedObjects.insert(object);
    const auto addPerson = [this](const Person *person) {
        if (!person)
            return;
        m_observedObjects.insert(person);
        for (const ManagedObject *event : person->events())
            m_observedObjects.insert(event);
    };
    // A person brings in their own events; a family brings in man and woman with the events of
    // both, and a missing partner is skipped. Any other object is watched alone.
    if (auto *person = dynamic_cast<Person *>(object)) {
        addPerson(person);
    } else if (auto *family = dynamic_cast<Family *>(object)) {
        addPerson(family->man());
        addPerson(family->woman());
    }
}

void SharedSubView_History::contextChanged(const ObjectContext::Changes &changes)
{
    if (!m_currentObject)
        return;
    // Checked first, because a reload would read from the deleted object. The observer goes with
    // it, and the list is emptied.
    if (changes.deleted.contains(m_currentObject)) {
        m_currentObject = nullptr;
        observeObject(nullptr);
        m_historyEventsController->clearContent();
        return;
    }
    const auto touches = [this](const QList<ManagedObject *> &objects) {
        return std::any_of(objects.cbegin(), objects.cend(), [this](const ManagedObject *object) {
            return m_observedObjects.contains(object);
        });
    };
    // A new event cannot be among the watched objects yet, so any inserted event causes a reload,
    // even one of another person. That reload then collects it if it belongs here.
    if (touches(changes.updated) || touches(changes.deleted) ||
        std::any_of(changes.inserted.cbegin(), changes.inserted.cend(), [](const ManagedObject *object) {
            return dynamic_cast<const Event *>(object) != nullptr;
        }))
        refreshWithObject(m_currentObject);
}

void SharedSubView_History::categoriesChanged()
{
    refreshWithObject(m_currentObject);
}

// An empty field lifts the filter. The text is passed as an argument, so quotes in it cannot break
// the format, and [cd] ignores case and accents: "revol" finds "Révolution". If parsing fails, the
// former filter stays.
void SharedSubView_History::searchTextChanged(const QString &text)
{
    if (text.isEmpty()) {
        m_historyEventsController->setFilterPredicate(std::nullopt);
        return;
    }
    Result<Predicate> predicate = Predicate::parse(u"localizedTitle CONTAINS[cd] %@"_s, {text});
    if (predicate)
        m_historyEventsController->setFilterPredicate(*predicate);
}

// Without a selected event openArticle does nothing. The bubble hangs on the options button, or on
// the table while there is no button.
void SharedSubView_History::openInBrowser()
{
    HistoryEventsTable::openArticle(
        this, m_browser, dynamic_cast<const HistoryEvent *>(m_historyEventsController->selectedObject()),
        m_optionsButton ? static_cast<QWidget *>(m_optionsButton) : m_historyEventsTableView.data(), 1);
}

// The bubble is made at the first opening and then reused, since it holds the one category
// selector. The destructor relies on this pair and deletes the bubble before the selector.
void SharedSubView_History::openOptionsWidget()
{
    if (!m_chartOptionWidget) {
        m_chartOptionWidget = new ChartOptionWidget(m_historyDatabaseCategorySelectorView, this);
        m_chartOptionWidget->setCustomTitle(localizedString(u"_SharedSubView_History_OptionsTitle"_s));
    }
    m_chartOptionWidget->showAttachedToView(m_optionsButton, QSize(-1, -1), 1);
}
