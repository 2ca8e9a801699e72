/*
 * Starts chart tests from default options in a sample document window and gives them data, panes
 * and simulated clicks. A test usually picks a person or family from the sample, opens a pane on
 * it through the document's path, and lets queued events run before looking at the drawing.
 * Preferences are cleared both before and after a test, because they outlive the pane that stored
 * them. The helpers report problems as non-fatal failures and may still return null, so callers
 * check the pointer before using it.
 */
#include "ChartTestSupport.h"

#include "app/panes/HelpBar.h"
#include "app/panes/PathPaneContainerController.h"
#include "charts/views/AncestorChartBox.h"
#include "charts/views/AncestorChartPane.h"
#include "charts/views/ChartBoxOptionsWidget.h"
#include "charts/views/ChartView.h"
#include "drawing/objects/Drawplane.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "model/SavedChart.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Counts recursively, parents first and then their own ancestors with one generation less. Two
// parents and four grandparents within 2 generations give (1 + 2) + (1 + 2) = 6. Someone reached
// along two lines is counted twice.
int ancestorsWithin(const Person *person, int generations)
{
    // Accepts null, so callers can pass the result of a failed cast. The falling generation number
    // also ends the recursion if the family data should loop.
    if (!person || generations == 0)
        return 0;
    int count = 0;
    for (const Family *family : person->familiesWithPersonAsChild()) {
        for (const Person *parent : {family->man(), family->woman()}) {
            if (parent)
                count += 1 + ancestorsWithin(parent, generations - 1);
        }
    }
    return count;
}

// The chart's options are settings of the pane class: each test starts from the defaults.
void clearChartPreferences()
{
    // Each pane name is joined with each option, as in "FanChartPane_angle", whether or not that
    // pane has the option. An option missing from the list would carry its value from one test
    // into the next.
    for (const char *pane :
         {"AncestorChartPane_", "DescendantChartPane_", "GenogramChartPane_", "FanChartPane_"}) {
        for (const char *key : {"scalingFactor",
                                "precision",
                                "theme",
                                "showArrows",
                                "showParentsConnection",
                                "generationsCount",
                                "verticalSpacingV2",
                                "horizontalSpacingV2",
                                "markDeadPersons",
                                "alignment",
                                "showNotes",
                                "baseFontData",
                                "EventSelector_EventSelectorView",
                                "verticalSpacing",
                                "horizontalSpacing",
                                "showPersonPictures",
                                "type",
                                "generations",
                                "itemHeight",
                                "heightIncrement",
                                "circleDistance",
                                "itemDistance",
                                "angle",
                                "style"})
            UserDefaults::standard().removeValue(QString::fromLatin1(pane) + QString::fromLatin1(key));
    }
}

} // namespace

// Preferences are cleared before the base class sets up its window, so that nothing opened there
// can start from an old value.
void ChartWindowTest::SetUp()
{
    clearChartPreferences();
    SampleDocumentWindow::SetUp();
    setDefault(u"animateFloatingWidgets"_s, 0);
    setDefault(u"alwaysSizeToFitCharts"_s, 1);
    // The help bars show their text at once, so that the screenshots have it.
    HelpBarAnimation::setAnimatesInstantly(true);
}

// Runs in the opposite order: the window goes first, so preferences stored while it is torn down
// are cleared too.
void ChartWindowTest::TearDown()
{
    SampleDocumentWindow::TearDown();
    HelpBarAnimation::setAnimatesInstantly(false);
    clearChartPreferences();
}

QList<SavedChart *> ChartWindowTest::savedCharts(ObjectContext &context)
{
    QList<SavedChart *> charts;
    const auto fetched = context.executeFetchRequest(FetchRequest(u"SavedChart"_s));
    // A failed fetch is treated like an empty one and gives an empty list.
    for (ManagedObject *object : fetched ? *fetched : QList<ManagedObject *>()) {
        if (auto *chart = dynamic_cast<SavedChart *>(object); chart && !chart->isDeleted())
            charts << chart;
    }
    return charts;
}

void ChartWindowTest::settle()
{
    // Handling one event can queue another, so a single pass may not be enough. The number of
    // passes is fixed and none of them waits for a timer that is not yet due.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Picks the person with the most ancestors within four generations, so charts have several levels
// to show. On a tie the first one fetched stays, and without any person the result is null.
Person *ChartWindowTest::personWithAncestors()
{
    const auto persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
    EXPECT_TRUE(persons);
    Person *best = nullptr;
    int most = -1;
    for (ManagedObject *object : persons ? *persons : QList<ManagedObject *>()) {
        auto *person = dynamic_cast<Person *>(object);
        const int count = ancestorsWithin(person, 4);
        if (person && count > most) {
            most = count;
            best = person;
        }
    }
    // Two parents alone count 2, so a value above 3 needs more than one pair of parents.
    EXPECT_GT(most, 3) << "the sample has grandparents";
    return best;
}

// Looks for a family with both partners and at least one child, then prefers the one with the most
// ancestors on both sides. With all parents and grandparents known, each side gives 6 and the
// family 12.
Family *ChartWindowTest::familyWithChildrenAndAncestors()
{
    const auto families = context().executeFetchRequest(FetchRequest(u"Family"_s));
    EXPECT_TRUE(families);
    Family *best = nullptr;
    int most = -1;
    for (ManagedObject *object : families ? *families : QList<ManagedObject *>()) {
        auto *family = dynamic_cast<Family *>(object);
        if (!family || !family->man() || !family->woman() || family->allChildsInFamily().isEmpty())
            continue;
        const int count = ancestorsWithin(family->man(), 2) + ancestorsWithin(family->woman(), 2);
        // Starting from -1 lets a family without known ancestors, which counts 0, still be chosen
        // when there is no better one.
        if (count > most) {
            most = count;
            best = family;
        }
    }
    EXPECT_NE(best, nullptr);
    return best;
}

AncestorChartPane *ChartWindowTest::openChart(const QString &key, ManagedObject *object)
{
    auto *pane = dynamic_cast<AncestorChartPane *>(openPane(u"AncestorChartPane"_s, key, object));
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the null pointer goes back to the caller.
    EXPECT_NE(pane, nullptr);
    return pane;
}

BaseChartFunctionPaneController *ChartWindowTest::openPane(const QString &paneName, const QString &key,
                                                           ManagedObject *object)
{
    auto description = FunctionPaneDescription::create(paneName, &context());
    // The object is stored in the description before the description joins the path, so the pane
    // has it from the start. With a null object the key is ignored and the pane opens without a
    // subject.
    if (object)
        description->localFunctionPaneAttributes().insert(key, KeyValueCoding::toVariant(object));
    path()->appendFunctionPaneWithFunctionPaneDescription(description);
    settle();
    auto *pane = dynamic_cast<BaseChartFunctionPaneController *>(currentPane());
    EXPECT_NE(pane, nullptr) << paneName.toStdString();
    return pane;
}

Person *ChartWindowTest::makePerson(const QString &firstName, const QString &lastName, bool female,
                                    const QString &birthDate)
{
    Person *person = ContextOperations::createNewPerson(context());
    person->setFirstName(firstName);
    person->setLastName(lastName);
    person->setIsFemale(female);
    // An empty date leaves the birth date unset instead of storing an empty text.
    if (!birthDate.isEmpty())
        person->setBirthDate(birthDate);
    return person;
}

Family *ChartWindowTest::makeFamily(Person *man, Person *woman, const QList<Person *> &children)
{
    const Result<Family *> family =
        ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(context(), man, woman, children);
    EXPECT_TRUE(family);
    context().processPendingChanges();
    // A failed creation has already been recorded as a test failure; the caller gets null.
    return family ? *family : nullptr;
}

// Clicks the options button of a box and then finds a button by its object name in whatever window
// is showing. Returns null if the box has no widget after the click or no visible window holds
// such a button.
QPushButton *ChartWindowTest::commandButton(BaseChartFunctionPaneController *pane, ChartBox &box,
                                            const QString &name)
{
    ChartView *view = pane->graphicsView();
    // The button's rectangle is relative to the box, so the box's origin is added to get a
    // position in the drawing.
    const QPointF layerPoint = box.origin() + box.rectForOptionsButton().center();
    const QPoint at = view->viewPointFromLayerPoint(layerPoint).toPoint();
    // The button must be on screen to be clicked.
    view->focusPoint(layerPoint);
    settle();
    // Focusing can scroll the view, so the click position is worked out only after that has
    // settled.
    const QPoint visible = view->viewPointFromLayerPoint(layerPoint).toPoint();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, visible);
    (void)at;
    settle();
    if (!box.widget())
        return nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // Hidden windows are skipped, because one left from earlier could hold a button of the
        // same name.
        if (auto *button = top->isVisible() ? top->findChild<QPushButton *>(name) : nullptr)
            return button;
    }
    return nullptr;
}

int ChartWindowTest::boxCount(AncestorChartPane *pane)
{
    int count = 0;
    // The comparison adds 1 for an ancestor box and 0 for any other object in the drawing.
    for (const GraphicsObjectPtr &object : pane->drawplane()->objects())
        count += dynamic_cast<const AncestorChartBox *>(object.get()) != nullptr;
    return count;
}
