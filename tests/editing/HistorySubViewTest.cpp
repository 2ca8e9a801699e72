// The history sub view and its category selector over a small history store of the test's own:
// spans of persons and events, the age column, the search field, following date changes, the
// categories' stored choice, and the events bubble's range of years.

#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneLayoutGridLeafNode.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/history/HistoryDatabaseCategorySelectorView.h"
#include "editing/history/HistoryEventsWidget.h"
#include "editing/history/SharedSubView_History.h"
#include "editing/persons/EditPersonEventPane.h"
#include "editing/persons/EditPersonPane.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/HistoryCategory.h"
#include "model/HistoryDatabase.h"
#include "model/HistoryEvent.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "tests/editing/EditorTestHelpers.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Start, end, title, category, link; dates as day.month.year (kept at noon).
constexpr const char *referenceLines[] = {
    "01.06.1760\t\tA start alone\t_HDB_Culture\twiki/Start",
    "01.01.1790\t01.01.1801\tA decade before\t_HDB_Politics\twiki/Decade",
    "14.07.1815\t14.07.1815\tPeace of the river\t_HDB_Politics\twiki/Peace",
    "01.06.1840\t01.06.1842\tGreat railway built\t_HDB_Science\t",
    "31.12.1850\t31.12.1850\tLast day of 1850\t_HDB_Culture\thttp://example.org/last",
    "01.01.1880\t01.01.1880\tNew calendar\t_HDB_Culture\twiki/Calendar",
    "01.01.1950\t01.01.1950\tMid century\t_HDB_Science\twiki/Mid",
    "01.01.2999\t01.01.2999\tFar future\t_HDB_Science\twiki/Future",
};

// Writes one line per entry of referenceLines and returns the path, or an empty string when the
// file cannot be opened, which openStore turns into a failure. The QFile closes as the function
// returns, so the lines are on disk before a caller hands the path on.
QString writeReferenceFile(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(u"Test.hdbref"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (const char *line : referenceLines)
        file.write(QByteArray(line) + '\n');
    return path;
}

using EditorTest::subView;

// Every date and age of the list fits its column on one line, as the user reads it.
void expectDatesAndAgesFit(const SharedSubView_History *history)
{
    // Uses EXPECT rather than ASSERT, so one run reports each cell that is too wide, with its
    // column and text. Widths are measured in the table's own font, so the check holds for
    // whatever font the platform supplies.
    QTableView *table = history->historyEventsTableView();
    ArrayTableModel *model = history->tableModel();
    const QFontMetrics metrics(table->font());
    for (const char *identifier : {"date", "age"}) {
        const int column = model->columnForIdentifier(QString::fromLatin1(identifier));
        // A missing or hidden column is passed over, which lets the family editor, where no ages
        // are shown, use the same check as the person editor.
        if (column < 0 || table->isColumnHidden(column))
            continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text = model->index(row, column).data().toString();
            // The cell keeps a margin of three pixels either side of its text.
            EXPECT_LE(metrics.horizontalAdvance(text) + 6, table->columnWidth(column))
                << identifier << " \"" << text.toStdString() << "\" does not fit";
        }
    }
}

// Reads the arranged objects, so the titles come filtered and in the order of the list; the
// controller's content() is what stays whole under a search. The cast is unchecked and relies on
// the controller holding history events alone.
QStringList titles(const SharedSubView_History *history)
{
    QStringList shown;
    for (ManagedObject *object : history->historyEventsController()->arrangedObjects())
        shown.append(static_cast<HistoryEvent *>(object)->title());
    return shown;
}

} // namespace

// Not a test class itself, so that it can be mixed into a plain test and into one that already
// derives from SampleDocumentWindow.
class HistoryStoreFixture {
protected:
    // The assertions end this function only, not the SetUp that calls it. Each step needs the one
    // before: a valid folder, then the written file, then the store made from both.
    void openStore()
    {
        ASSERT_TRUE(m_historyFolder.isValid());
        const QString file = writeReferenceFile(m_historyFolder);
        ASSERT_FALSE(file.isEmpty());
        HistoryDatabase::initializeHistoryDatabase({m_historyFolder.path(), QStringList{file}});
        ASSERT_NE(HistoryDatabase::sharedHistoryDatabase(), nullptr);
        ASSERT_NE(HistoryDatabase::sharedHistoryDatabase()->managedObjectContext(), nullptr);
    }
    // Deletes the folder when the fixture object is destroyed, which comes after TearDown, so a
    // store closed there still has its files.
    QTemporaryDir m_historyFolder;
};

// The present is passed in as an argument, so the expected values do not depend on the day the
// test runs.
TEST(HistorySpan, TheEndOfAPersonsSpanIsNeverLaterThanNow)
{
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    const QDateTime born(QDate(1950, 3, 1), QTime(12, 0));
    // A living person: birth plus the maximum age lies ahead, so the span ends now.
    const SharedSubView_History::Span living = SharedSubView_History::spanFor(born, born.addYears(90), now);
    // 1950 plus 90 gives 2040, which is later than 2026, so the end is cut to now while givenEnd
    // keeps the uncut date.
    EXPECT_EQ(living.end, now);
    EXPECT_EQ(living.givenEnd, born.addYears(90));
    const QDateTime early(QDate(1800, 3, 1), QTime(12, 0));
    // 1800 plus 90 gives 1890, already past, so nothing is cut.
    EXPECT_EQ(SharedSubView_History::spanFor(early, early.addYears(90), now).end.date().year(), 1890);
    // A span needs both dates: a missing birth or a missing end makes it invalid, whatever the
    // present is.
    EXPECT_FALSE(SharedSubView_History::spanFor(QDateTime(), now, now).isValid());
    EXPECT_FALSE(SharedSubView_History::spanFor(early, QDateTime(), now).isValid());
}

// Both years are included. An end at midnight on 31 December would lose the events of that day,
// because the store keeps its dates at noon.
TEST(HistoryEventsWidgetRange, YearsRunFromNewYearToTheLastMomentOfTheYear)
{
    const auto [start, end] = HistoryEventsWidget::rangeOfYears(1850, 1860);
    EXPECT_EQ(start, QDateTime(QDate(1850, 1, 1), QTime(0, 0)));
    EXPECT_EQ(end, QDateTime(QDate(1860, 12, 31), QTime(23, 59, 59, 999)));
    EXPECT_GT(end, QDateTime(QDate(1860, 12, 31), QTime(12, 0)))
        << "an event of the last day is kept at noon";
    EXPECT_EQ(HistoryEventsWidget::middleYear(1850, 1860), 1855);
    // The sum of -5 and 0 halves to -2.5 and the expected result is -2, towards zero; rounding
    // down would give -3.
    EXPECT_EQ(HistoryEventsWidget::middleYear(-5, 0), -2);
}

// Needs the history store but no document window, so it opens only the store.
class HistoryStoreTest : public testing::Test, protected HistoryStoreFixture {
protected:
    void SetUp() override { openStore(); }
    void TearDown() override
    {
        // Closed here, while the temporary folder still exists.
        HistoryDatabase::closeHistoryDatabase();
        // The selector writes its choice to the standard defaults when it is destroyed. Left
        // there, it would break the next run, which begins by expecting nothing stored and every
        // category enabled.
        UserDefaults::standard().removeValue(u"HistoryTest_HistoryCategorySelector"_s);
    }
};

TEST_F(HistoryStoreTest, TheEventsBubbleFindsTheLastDayOfTheLastYear)
{
    HistoryEventsWidget widget;
    widget.showAtPoint(QPoint(400, 300));
    // With 1850 as first and last year the range runs from 1 January to the last millisecond of 31
    // December. The event kept at noon on the last day falls inside, while the railway, which
    // ended in 1842, does not.
    widget.showEventsFromYear(1850, 1850);
    QStringList shown;
    for (ManagedObject *object : widget.eventsArrayController()->arrangedObjects())
        shown.append(static_cast<HistoryEvent *>(object)->title());
    EXPECT_EQ(shown, QStringList{u"Last day of 1850"_s});
    // The middle of 1850 and 1850 is 1850 again, the year the heading names.
    EXPECT_EQ(widget.topLabel()->text(), u"Historical events around 1850"_s);
    widget.cancel();
}

// The inner blocks matter: each selector is destroyed at the end of its block, and the stored
// value is read only after that.
TEST_F(HistoryStoreTest, TheCategoryChoiceIsStoredWhenTheSelectorGoes)
{
    const QString key = u"HistoryTest_HistoryCategorySelector"_s;
    {
        HistoryDatabaseCategorySelectorView selector;
        selector.setKeyForPreferenceSaving(key);
        // Nothing stored: every category, sorted by localised name.
        EXPECT_EQ(selector.enabledCategories().size(), selector.categories().size());
        // The reference lines use three categories: culture, politics and science.
        EXPECT_GE(selector.categories().size(), 3);
        int changes = 0;
        selector.setChangedAction([&changes] { ++changes; });
        selector.deactivateAll();
        // Switching all categories off reports one change, not one per category, so a list that
        // follows the selector is rebuilt once.
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(selector.enabledCategories().isEmpty());
    }
    // An unset key would read as an empty list here too. The next selector tells the two apart:
    // with nothing stored it would enable every category, but it starts with none.
    EXPECT_EQ(UserDefaults::standard().value(key).toStringList(), QStringList());
    {
        HistoryDatabaseCategorySelectorView selector;
        selector.setKeyForPreferenceSaving(key);
        EXPECT_TRUE(selector.enabledCategories().isEmpty());
        // Ticking one box in the list enables that category alone.
        const int row = static_cast<int>(selector.categories().indexOf(selector.categories().front()));
        // The selector began with none enabled, so after this call the list of names holds exactly
        // this one. The row counts in the order of categories(), and the first category gives row
        // 0.
        selector.setCategoryEnabled(row, true);
        EXPECT_EQ(selector.enabledCategories(), QStringList{selector.categories().front()->name()});
    }
    EXPECT_EQ(UserDefaults::standard().value(key).toStringList().size(), 1);
}

// Joins the sample document's window with the history store, for tests that open real editors and
// read the sub view inside them.
class HistorySubViewTest : public SampleDocumentWindow, protected HistoryStoreFixture {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A failed assertion in the base SetUp ends only that function, so without this check the
        // rest would run with no usable window.
        if (HasFatalFailure())
            return;
        // Empty values replace stored settings of the sub view and the person pane, so that
        // choices kept from an earlier run do not decide what these tests see.
        setDefault(u"SharedSubView_HistoryConfiguration"_s, QVariant());
        setDefault(u"EditPersonPaneV6_openFunctionPaneNames"_s, QVariant());
        // The assumed length of a life without a death date. Born in 1949, such a person would
        // reach 2039.
        setDefault(u"maxPersonAge"_s, 90);
        openStore();
        // Must be set before an editor opens, because the span of a living person and the text of
        // its range end at this moment. With the real clock the expected 2026 would go out of
        // date.
        SharedSubView_History::setNowForTesting(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    }
    void TearDown() override
    {
        // The moment is set through a static function and would outlast this fixture, so it is
        // withdrawn for the tests that follow.
        SharedSubView_History::setNowForTesting(std::nullopt);
        SampleDocumentWindow::TearDown();
    }

    // Opens the person's editor at the end of the path and returns its history sub view, or null
    // if the pane has none. The test without a store relies on that null.
    SharedSubView_History *openEditorFor(Person *person)
    {
        auto description = FunctionPaneDescription::create(u"EditPersonPane"_s, &context());
        // The pane finds its person under this key in the description, so the attribute has to be
        // there before the description is appended.
        description->localFunctionPaneAttributes().insert(u"personObject"_s,
                                                          KeyValueCoding::toVariant(person));
        path()->appendFunctionPaneWithFunctionPaneDescription(description);
        // The sub views are laid out once the window handled the pane's arrival.
        QCoreApplication::processEvents();
        return subView<SharedSubView_History>(currentPane(), "SharedSubView_History");
    }
};

TEST_F(HistorySubViewTest, APersonsEditorListsTheEventsOfTheLifeWithAges)
{
    // A person of the sample, given a life from 1800 to 1851 here.
    Result<QList<ManagedObject *>> persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
    ASSERT_TRUE(persons);
    auto *person = static_cast<Person *>(persons->front());
    person->setBirthDate(u"1 JAN 1800"_s);
    person->setDeathDate(u"1 JAN 1851"_s);
    // The edited dates are processed before the editor opens, so the first list is already built
    // from them.
    context().processPendingChanges();
    SharedSubView_History *history = openEditorFor(person);
    ASSERT_NE(history, nullptr);
    // An event is listed when it overlaps the life, not only when it lies inside: the decade from
    // 1790 to 1801 began before the birth but reaches one year into it. The events of 1760 and
    // 1880 lie wholly outside.
    EXPECT_EQ(titles(history), (QStringList{u"A decade before"_s, u"Peace of the river"_s,
                                            u"Great railway built"_s, u"Last day of 1850"_s}));
    EXPECT_TRUE(history->ageColumnShown());
    // The header shows the order by date, not Qt's default of the icon column.
    QHeaderView *header = history->historyEventsTableView()->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), history->tableModel()->columnForIdentifier(u"date"_s));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(history->rangeTextField()->text(), u"Events from 1800 to 1851"_s);
    EXPECT_EQ(history->numberOfItemsForDisplayName(), 4);
    // The ages count from the birth: the peace of 1815 came at 15.5.
    const int age = history->tableModel()->columnForIdentifier(u"age"_s);
    // The row is looked up by title, so the check of the age does not depend on where the event
    // stands in the list.
    const int peace = static_cast<int>(titles(history).indexOf(u"Peace of the river"_s));
    // From 1 January 1800 to 14 July 1815 are 15 years and 194 days, about 15.53, shown with one
    // decimal.
    EXPECT_EQ(history->tableModel()->index(peace, age).data().toString(), u"15.5"_s);
    ASSERT_NE(history->layoutGridLeafNode(), nullptr);
    history->layoutGridLeafNode()->makeFrontmostController(history);
    expectDatesAndAgesFit(history);
    screenshot(u"history-person-editor"_s);

    // The search field narrows the list without changing its content.
    history->searchField()->setFocus();
    // Capitals are typed on purpose: the title has "railway" in small letters, so the match must
    // ignore case.
    typeInto(history->searchField(), u"RAIL"_s);
    EXPECT_EQ(titles(history), QStringList{u"Great railway built"_s});
    EXPECT_EQ(history->historyEventsController()->content().size(), 4u);
    // Clearing from code emits textChanged but not textEdited, so the filter has to follow the
    // text itself and not only what the user types.
    history->searchField()->clear();
    EXPECT_EQ(titles(history).size(), 4);

    // A later death date rebuilds the list.
    person->setDeathDate(u"1 JAN 1900"_s);
    context().processPendingChanges();
    EXPECT_TRUE(titles(history).contains(u"New calendar"_s));
    EXPECT_EQ(history->rangeTextField()->text(), u"Events from 1800 to 1900"_s);
}

// An event with a start date and no end is a moment: listed for the lives it falls into.
TEST_F(HistorySubViewTest, AnEventWithAStartDateAloneIsListedForTheLivesItFallsInto)
{
    Result<QList<ManagedObject *>> persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
    ASSERT_TRUE(persons);
    auto *person = static_cast<Person *>(persons->front());
    struct Case {
        const char *birth;
        const char *death;
        bool listed;
    };
    // The event is on 1 June 1760. Both ends of a life count: being born or dying on that very day
    // lists it, while a birth one day later or a death the year before does not. No other
    // reference event touches these lives, the next one starting in 1790.
    const Case cases[] = {
        {"1 JAN 1750", "1 JAN 1770", true},  {"1 JUN 1760", "1 JAN 1770", true},
        {"1 JAN 1750", "1 JUN 1760", true},  {"2 JUN 1760", "1 JAN 1770", false},
        {"1 JAN 1740", "1 JAN 1759", false},
    };
    SharedSubView_History *history = nullptr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.birth);
        person->setBirthDate(QString::fromLatin1(c.birth));
        person->setDeathDate(QString::fromLatin1(c.death));
        context().processPendingChanges();
        // Only the first case opens the editor. The later ones change the person under the open
        // sub view, so they also test that the list follows each change.
        if (!history)
            history = openEditorFor(person);
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(titles(history), c.listed ? QStringList{u"A start alone"_s} : QStringList());
        if (c.listed) {
            // Its date is the start alone, with no dash to an empty end.
            const QString start = QLocale().toString(
                QDate(1760, 6, 1),
                HistoryEvent::displayFormatFromShortFormat(QLocale().dateFormat(QLocale::ShortFormat)));
            const int date = history->tableModel()->columnForIdentifier(u"date"_s);
            EXPECT_EQ(history->tableModel()->index(0, date).data().toString(), start);
        }
    }
    // The last case leaves the list empty, so the life is moved back over the event to give the
    // screenshot a row.
    person->setBirthDate(u"1 JAN 1750"_s);
    person->setDeathDate(u"1 JAN 1770"_s);
    context().processPendingChanges();
    ASSERT_NE(history->layoutGridLeafNode(), nullptr);
    history->layoutGridLeafNode()->makeFrontmostController(history);
    screenshot(u"history-start-date-alone"_s);
}

TEST_F(HistorySubViewTest, ALivingPersonsSpanEndsNowAndCategoriesNarrowIt)
{
    Result<QList<ManagedObject *>> persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
    auto *person = static_cast<Person *>(persons->at(1));
    person->setBirthDate(u"1 JAN 1949"_s);
    // An empty date stands for no known death, so the end comes from the birth and the maximum
    // age, cut to the present.
    person->setDeathDate(QString());
    context().processPendingChanges();
    SharedSubView_History *history = openEditorFor(person);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(titles(history), QStringList{u"Mid century"_s}) << "no event after the present";
    // The range shows the cut at work: without it the text would end in 2039, which is 1949 plus
    // 90.
    EXPECT_EQ(history->rangeTextField()->text(), u"Events from 1949 to 2026"_s);
    // The sub view listens to its selector, so the list empties and fills again without being
    // reopened.
    history->categorySelector()->deactivateAll();
    EXPECT_TRUE(titles(history).isEmpty());
    history->categorySelector()->activateAll();
    EXPECT_EQ(titles(history).size(), 1);
    // The options bubble shows the selector.
    history->openOptionsWidget();
    ASSERT_NE(history->optionsWidget(), nullptr);
    EXPECT_TRUE(history->optionsWidget()->isOpen());
    screenshot(u"history-options"_s);
    history->optionsWidget()->cancel();
}

TEST_F(HistorySubViewTest, AnEventsEditorListsTenYearsAroundTheEventWithoutAges)
{
    Result<QList<ManagedObject *>> events = context().executeFetchRequest(FetchRequest(u"PersonEvent"_s));
    ASSERT_TRUE(events);
    ASSERT_FALSE(events->isEmpty());
    auto *event = static_cast<PersonEvent *>(events->front());
    event->setDate(u"14 JUL 1820"_s);
    context().processPendingChanges();
    auto description = FunctionPaneDescription::create(u"EditPersonEventPane"_s, &context());
    // The same event goes in under two keys, one for events in general and one for events of
    // persons.
    description->localFunctionPaneAttributes().insert(u"eventObject"_s, KeyValueCoding::toVariant(event));
    description->localFunctionPaneAttributes().insert(u"personEventObject"_s,
                                                      KeyValueCoding::toVariant(event));
    path()->appendFunctionPaneWithFunctionPaneDescription(description);
    auto *history = subView<SharedSubView_History>(currentPane(), "SharedSubView_History");
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->ageColumnShown());
    // The peace of 14 July 1815 is exactly five years before.
    EXPECT_EQ(titles(history), QStringList{u"Peace of the river"_s});
    // The range moves to 1840 to 1850, from 1 January to 1 January. The railway of June 1840 is
    // inside, and the last day of 1850 comes almost a year too late.
    event->setDate(u"1 JAN 1845"_s);
    context().processPendingChanges();
    EXPECT_EQ(titles(history), QStringList{u"Great railway built"_s});
}

TEST_F(HistorySubViewTest, WithoutAHistoryStoreNoSubViewIsMade)
{
    // SetUp opened the store, so it is closed again before the editor is made.
    HistoryDatabase::closeHistoryDatabase();
    Result<QList<ManagedObject *>> persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
    EXPECT_EQ(openEditorFor(static_cast<Person *>(persons->front())), nullptr);
    // The pane itself must still open; otherwise the missing sub view could simply mean that no
    // editor came up.
    EXPECT_NE(dynamic_cast<EditPersonPane *>(currentPane()), nullptr);
}

TEST_F(HistorySubViewTest, AFamilysEditorListsThePartnersSpanWithoutAgesAndFollowsThePartners)
{
    Result<QList<ManagedObject *>> families = context().executeFetchRequest(FetchRequest(u"Family"_s));
    ASSERT_TRUE(families);
    Family *family = nullptr;
    // The loop does not stop at a match, so the last family with both partners is used. Both are
    // needed because the test sets dates on each.
    for (ManagedObject *object : *families) {
        auto *candidate = static_cast<Family *>(object);
        if (candidate->man() && candidate->woman())
            family = candidate;
    }
    ASSERT_NE(family, nullptr);
    // The dates are chosen so that neither partner gives the whole span: the earlier birth is the
    // man's, 1810, and the later death the woman's, 1851. The man's life alone would end in 1845
    // and miss the last day of 1850.
    family->man()->setBirthDate(u"1 JAN 1810"_s);
    family->man()->setDeathDate(u"1 JAN 1845"_s);
    family->woman()->setBirthDate(u"1 JAN 1812"_s);
    family->woman()->setDeathDate(u"1 JAN 1851"_s);
    context().processPendingChanges();
    auto description = FunctionPaneDescription::create(u"EditFamilyPane"_s, &context());
    description->localFunctionPaneAttributes().insert(u"familyObject"_s, KeyValueCoding::toVariant(family));
    path()->appendFunctionPaneWithFunctionPaneDescription(description);
    QCoreApplication::processEvents();
    auto *history = subView<SharedSubView_History>(currentPane(), "SharedSubView_History");
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->ageColumnShown());
    // From the earlier birth to the later death.
    EXPECT_EQ(titles(history),
              (QStringList{u"Peace of the river"_s, u"Great railway built"_s, u"Last day of 1850"_s}));
    EXPECT_EQ(history->rangeTextField()->text(), u"Events from 1810 to 1851"_s);
    ASSERT_NE(history->layoutGridLeafNode(), nullptr);
    history->layoutGridLeafNode()->makeFrontmostController(history);
    expectDatesAndAgesFit(history);
    screenshot(u"history-family-editor"_s);

    // The woman's later death moves the end; the man's events are followed too.
    family->woman()->setDeathDate(u"1 JAN 1890"_s);
    context().processPendingChanges();
    EXPECT_TRUE(titles(history).contains(u"New calendar"_s));
    // A birth in 1795 falls within the decade from 1790 to 1801, and overlapping it is enough to
    // list it.
    family->man()->setBirthDate(u"1 JAN 1795"_s);
    context().processPendingChanges();
    EXPECT_TRUE(titles(history).contains(u"A decade before"_s));

    // A family event's editor lists the ten years around it.
    auto *marriage = static_cast<Event *>(family->createNewFamilyEvent());
    marriage->setDate(u"14 JUL 1820"_s);
    context().processPendingChanges();
    auto eventDescription = FunctionPaneDescription::create(u"EditFamilyEventPane"_s, &context());
    eventDescription->localFunctionPaneAttributes().insert(u"familyEventObject"_s,
                                                           KeyValueCoding::toVariant(marriage));
    path()->appendFunctionPaneWithFunctionPaneDescription(eventDescription);
    QCoreApplication::processEvents();
    // The event's pane is now the current one, so this finds a second sub view; the family's own
    // belongs to the pane before it.
    auto *eventHistory = subView<SharedSubView_History>(currentPane(), "SharedSubView_History");
    ASSERT_NE(eventHistory, nullptr);
    EXPECT_EQ(titles(eventHistory), QStringList{u"Peace of the river"_s});
}
