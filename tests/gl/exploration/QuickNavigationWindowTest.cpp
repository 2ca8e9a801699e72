// The quick-navigation sub view of the editors in the main window of the sample document: in the
// person editor's layout in its place, the edited person's relatives around it, a double click on
// the father's card opening his editor while the person's own card does nothing, no selection by a
// click, and the family editor's view following a new man.

#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/families/EditFamilyPane.h"
#include "editing/persons/EditPersonPane.h"
#include "gl/exploration/views/ExplorationView.h"
#include "gl/exploration/views/ExplorationViewPerson.h"
#include "gl/exploration/views/SharedSubView_QuickNavigation.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QTest>

namespace {

// Every test starts from the family that SetUp adds to the sample document: Zack, Zara and their
// son Zed. The helpers open an editor through the path and look for the sub view in whichever pane
// is current, so quickNavigation() has to be asked again once another pane has opened.
class QuickNavigationWindow : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        // The base class goes first, because person() and the family creation below work in its
        // context.
        SampleDocumentWindow::SetUp();
        zeno = person(u"Zack"_qs, false);
        zara = person(u"Zara"_qs, true);
        zed = person(u"Zed"_qs, false);
        const Result<Family *> made =
            ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(context(), zeno, zara, {zed});
        // A failed assertion in SetUp keeps the test body from running, so no test meets a null
        // couple.
        ASSERT_TRUE(made.ok());
        couple = made.value();
        context().processPendingChanges();
    }
    Person *person(const QString &first, bool female)
    {
        Person *created = ContextOperations::createNewPerson(context());
        created->setFirstName(first);
        created->setLastName(u"Zyx"_qs);
        created->setIsFemale(female);
        return created;
    }
    // Opens the object's editor after the shown panes, as every pane does.
    void openEditor(ManagedObject *object)
    {
        // The object must be a BaseObject, as the result of the cast is dereferenced at once.
        std::shared_ptr<FunctionPaneDescription> description =
            dynamic_cast<BaseObject *>(object)->objectEditFunctionPaneDescription();
        path()->appendFunctionPaneWithFunctionPaneDescription(description);
    }
    SharedSubView_QuickNavigation *quickNavigation() const
    {
        // Gives null when there is no current pane, when its content is another kind of view, or
        // when the container has no sub view of that name and type. The tests therefore assert on
        // the result before using it.
        auto *container =
            currentPane() ? qobject_cast<FunctionPaneContainerView *>(currentPane()->contentView()) : nullptr;
        return container ? dynamic_cast<SharedSubView_QuickNavigation *>(
                               container->functionPaneSubViewControllerWithName(
                                   u"SharedSubView_QuickNavigation"_qs))
                         : nullptr;
    }
    // The card's centre once the view is centred on it.
    static QPoint showCard(ExplorationView *view, ExplorationViewPerson *card)
    {
        view->handle(0.22f);
        view->centerViewForPerson(card);
        // Centring only sets a target. Jumping to it makes the returned point match where the card
        // is now, not where it would be midway through a movement.
        view->setCurrentViewPosition(view->targetViewPosition());
        // Scene position minus view position gives the widget point that QTest expects: a card at
        // (500, 300) in a view at (400, 250) is clicked at (100, 50).
        return (card->currentPosition() - view->currentViewPosition()).toPoint();
    }
    static bool shows(ExplorationView *view, const Person *start)
    {
        // False while the view has no start person yet, so this can be polled until the view is
        // built.
        return view->getStartPerson() && view->getStartPerson()->person() == start;
    }

    Person *zeno = nullptr, *zara = nullptr, *zed = nullptr;
    Family *couple = nullptr;
};

TEST_F(QuickNavigationWindow, ThePersonEditorShowsItInItsPlaceAndTheFathersCardOpensHisEditor)
{
    openEditor(zed);
    auto *editor = dynamic_cast<EditPersonPane *>(currentPane());
    ASSERT_NE(editor, nullptr);
    const QStringList available = editor->availableSubViewNames();
    // A missing name has index -1 while the right side is at least 0, so this also fails if the
    // quick navigation is absent. With the related families at 3 it must be at 4.
    EXPECT_EQ(available.indexOf(u"SharedSubView_QuickNavigation"_qs),
              available.indexOf(u"EditPersonPane_RelatedFamilies"_qs) + 1);
    const QStringList open = editor->openSubViewNames();
    EXPECT_EQ(open.indexOf(u"SharedSubView_QuickNavigation"_qs),
              open.indexOf(u"SharedSubView_Source"_qs) + 1);
    SharedSubView_QuickNavigation *navigation = quickNavigation();
    ASSERT_NE(navigation, nullptr);
    ExplorationView *view = navigation->explorationView();
    // Fatal on a timeout, since the clicks below dereference the start person.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return shows(view, zed); }))
        << "built on the next pass of the loop";
    // One generation each way is enough to bring Zack, the father, into Zed's view.
    EXPECT_EQ(view->parentsGenerationsLevel(), 1);
    EXPECT_EQ(view->childsGenerationsLevel(), 1);
    ASSERT_NE(view->findViewPersonForPerson(zeno), nullptr);
    // The count before any click, against which both the ignored and the effective double click
    // are measured.
    const int panes = int(pathTitles().size());

    // A click selects nothing; a double click on the own card opens nothing.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, showCard(view, view->getStartPerson()));
    EXPECT_EQ(view->selectedPerson(), nullptr);
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, showCard(view, view->getStartPerson()));
    EXPECT_EQ(int(pathTitles().size()), panes);
    EXPECT_EQ(currentPane(), editor);
    screenshot(u"quick-navigation"_qs);

    // The father's card is centred first, so that the double click falls inside the widget.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier,
                       showCard(view, view->findViewPersonForPerson(zeno)));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return int(pathTitles().size()) == panes + 1; }));
    auto *fatherEditor = dynamic_cast<EditPersonPane *>(currentPane());
    ASSERT_NE(fatherEditor, nullptr);
    EXPECT_EQ(fatherEditor->personObject(), zeno);
    EXPECT_TRUE(pathTitles().last().contains(zeno->fullName()));
    // The current pane is now the father's editor, so this finds a different sub view from the one
    // in navigation, which belongs to Zed's pane.
    SharedSubView_QuickNavigation *fathers = quickNavigation();
    ASSERT_NE(fathers, nullptr);
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return shows(fathers->explorationView(), zeno); }));
}

TEST_F(QuickNavigationWindow, TheFamilyEditorFollowsItsManAndAnEmptyFamilyShowsNothing)
{
    openEditor(couple);
    ASSERT_NE(dynamic_cast<EditFamilyPane *>(currentPane()), nullptr);
    SharedSubView_QuickNavigation *navigation = quickNavigation();
    ASSERT_NE(navigation, nullptr);
    ExplorationView *view = navigation->explorationView();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return shows(view, zeno); })) << "the man represents the family";
    Person *newMan = person(u"Nils"_qs, false);
    couple->setMan(newMan);
    context().processPendingChanges();
    // The same view is polled as before: the editor is not reopened, so the new man can only
    // arrive through the change to the family.
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return shows(view, newMan); }));

    Family *empty = ContextOperations::createNewFamily(context());
    context().processPendingChanges();
    openEditor(empty);
    SharedSubView_QuickNavigation *emptyNavigation = quickNavigation();
    ASSERT_NE(emptyNavigation, nullptr);
    // Lets a delayed build have its turn. Without it the view could be found empty merely because
    // nothing had run yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(emptyNavigation->explorationView()->personRows().empty());
    EXPECT_EQ(emptyNavigation->explorationView()->getStartPerson(), nullptr);
}

} // namespace
