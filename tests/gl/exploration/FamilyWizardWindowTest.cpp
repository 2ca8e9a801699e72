// The "Family Wizard" as a user meets it in the main window of the sample document: the start sheet
// of an empty document, the seven additions through the add button's choice and through a right
// click on a card, the rows with their lines and markers, a rename against a regeneration, the
// search against a selection, and removing a person.

#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ButtonsOptionsWidget.h"
#include "app/ui/FloatingWidgetWindow.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/exploration/views/ExplorationView.h"
#include "gl/exploration/views/ExplorationViewConnectionLine.h"
#include "gl/exploration/views/ExplorationViewPerson.h"
#include "gl/exploration/views/ExplorationViewPersonRow.h"
#include "gl/exploration/views/FamilyWizardPane.h"
#include "gl/exploration/views/FamilyWizardPane_PersonInfo.h"
#include "gl/exploration/views/FamilyWizardPane_PersonList.h"
#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Label.h"
#include "model/Person.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include "app/shell/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <functional>

namespace {

// Drives the wizard through the main window as a user would and checks that its three parts, the
// list, the cards and the person's details, keep to the same person. SetUp fills the document with
// a man in two families and replaces the pane's delayed calls by a queue that a test runs by hand.
// A test opens the pane with openWizard, chooses a person with pick, acts by mouse, keyboard or a
// direct call, and compares the model with the pane's parts. Much of the pane follows a change
// later, hence the many waits with waitUntil.
class FamilyWizardWindow : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // Without the animation the choice of additions is open or closed right after a click,
        // which the tests rely on when they look for its buttons without waiting.
        setDefault(u"animateFloatingWidgets"_qs, false);
        // Instead of starting a timer, the pane's delayed calls are stored with their delays. A
        // test can then check the delay, and decide what happens before the call runs, without
        // real waiting.
        FamilyWizardPane::setDelayedCall([this](QObject *, int milliseconds, std::function<void()> call) {
            delays.append(milliseconds);
            pendingCalls.push_back(std::move(call));
        });
        // The variable is zeno, the person's name in the document is Zack. The search test types
        // that name to find him.
        zeno = person(u"Zack"_qs, u"Zyx"_qs, false);
        zara = person(u"Zara"_qs, u"Zyx"_qs, true);
        zita = person(u"Zita"_qs, u"Zyx"_qs, true);
        zed = person(u"Zed"_qs, u"Zyx"_qs, false);
        zoe = person(u"Zoe"_qs, u"Zyx"_qs, true);
        couple = family(zeno, zara, {zed, zoe});
        // Zack's second family, without children. Zita can be removed in a test without touching
        // the family of Zara, Zed and Zoe.
        family(zeno, zita, {});
        context().processPendingChanges();
    }
    void TearDown() override
    {
        // The stored function holds a pointer to this fixture and is set on the class, not on one
        // pane, so it would outlive the test. It is taken back before the window is torn down.
        FamilyWizardPane::setDelayedCall({});
        SampleDocumentWindow::TearDown();
    }
    // Creates the person in the context but leaves the pending changes unprocessed. Callers build
    // what they need first and then call processPendingChanges once, before they pick or look for
    // the person.
    Person *person(const QString &first, const QString &last, bool female)
    {
        Person *created = ContextOperations::createNewPerson(context());
        created->setFirstName(first);
        created->setLastName(last);
        created->setIsFemale(female);
        return created;
    }
    Family *family(Person *man, Person *woman, const QList<Person *> &children)
    {
        const Result<Family *> created = ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(
            context(), man, woman, children);
        // A failure is recorded and null returned, so the test goes on with a null family and has
        // to be read from this first message.
        EXPECT_TRUE(created.ok());
        return created.ok() ? created.value() : nullptr;
    }
    FamilyWizardPane *openWizard()
    {
        clickSidebarItem(localizedString(u"_TopLevelList_FamilyWizardPaneName"_qs));
        auto *pane = dynamic_cast<FamilyWizardPane *>(currentPane());
        // ASSERT macros can't be used in a function that returns a value, so a wrong pane is
        // recorded here and returned as null. The callers that go on with the pane assert it
        // themselves.
        EXPECT_NE(pane, nullptr);
        if (pane) {
            EXPECT_TRUE(
                WidgetTest::waitUntil([pane] { return pane->explorationView() && pane->personList(); }));
        }
        return pane;
    }
    // A click on the person's row in the wizard's list, as a user picks a person.
    void pick(FamilyWizardPane *pane, Person *who)
    {
        FamilyWizardPane_PersonList *list = pane->personList();
        // The index is that of the list as it is filtered now. A person hidden by a search has a
        // negative index and stops the helper here. A failed ASSERT leaves this helper but not the
        // test that called it.
        const int row = list->personArrayController()->indexOf(who);
        ASSERT_GE(row, 0);
        // The click is made at the row's place on screen, so the row has to be scrolled into sight
        // first.
        list->personTableView()->scrollTo(list->personTableView()->model()->index(row, 0));
        clickRow(list->personTableView(), row);
        // The view follows the list's selection later. After this wait the start card is the
        // chosen person's, which the callers build on.
        ASSERT_TRUE(WidgetTest::waitUntil([pane, who] {
            return pane->explorationView()->getStartPerson() &&
                   pane->explorationView()->getStartPerson()->person() == who;
        }));
    }
    // Cards on their targets, the view centred on the card.
    static QPoint showCard(ExplorationView *view, ExplorationViewPerson *card)
    {
        // 0.22 s is more than the 0.2 s from which cards land at once, and less than the 0.25 s
        // from which the view ignores a tick.
        view->handle(0.22f);
        view->centerViewForPerson(card);
        // Skips the pan, so that the point returned, the card's centre in widget coordinates, is
        // right for a click made immediately afterwards.
        view->setCurrentViewPosition(view->targetViewPosition());
        return (card->currentPosition() - view->currentViewPosition()).toPoint();
    }
    static QDialog *openSheet()
    {
        // The sheet is a window of its own and is found by its object name among the application's
        // top-level widgets. One that was closed but still exists doesn't count, hence the check
        // for visibility. Null means that no sheet is open.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == u"FamilyWizardPane_StartSheet" && top->isVisible())
                return qobject_cast<QDialog *>(top);
        return nullptr;
    }
    static QPushButton *choiceButton(FamilyWizardPane_PersonInfo *info, const QString &titleKey)
    {
        // Null while the choice is closed, so that a button left over in a closed window isn't
        // clicked. The buttons carry their title keys as object names, which is what they are
        // found by.
        ButtonsOptionsWidget *choice = info->addPersonWidget();
        if (!choice || !choice->isOpen() || !choice->widgetWindow())
            return nullptr;
        return choice->widgetWindow()->findChild<QPushButton *>(titleKey);
    }
    static QStringList choiceButtons(FamilyWizardPane_PersonInfo *info)
    {
        QStringList names;
        if (ButtonsOptionsWidget *choice = info->addPersonWidget(); choice && choice->widgetWindow())
            for (QPushButton *button : choice->widgetWindow()->findChildren<QPushButton *>())
                if (button->objectName().startsWith(u"_FamilyWizardPane_"))
                    names.append(button->objectName());
        return names;
    }
    // Reads the persons from the context and not from the wizard's list, so a search in the list
    // doesn't shorten the result. Comparing two calls shows which person an addition has made. A
    // failed fetch is recorded and gives an empty list.
    QList<Person *> allPersons()
    {
        QList<Person *> persons;
        const Result<QList<ManagedObject *>> fetched =
            context().executeFetchRequest(FetchRequest(u"Person"_qs));
        EXPECT_TRUE(fetched.ok());
        for (ManagedObject *object : fetched.ok() ? *fetched : QList<ManagedObject *>())
            persons.append(static_cast<Person *>(object));
        return persons;
    }

    // The delays in milliseconds, in step with pendingCalls: entry n of one belongs to entry n of
    // the other.
    QList<int> delays;
    std::vector<std::function<void()>> pendingCalls;
    Person *zeno = nullptr, *zara = nullptr, *zita = nullptr, *zed = nullptr, *zoe = nullptr;
    Family *couple = nullptr;
};

TEST_F(FamilyWizardWindow, AnEmptyDocumentAsksForTheFirstPersonHalfASecondLater)
{
    // Removing the persons SetUp made is how the test gets its empty document. It has to happen
    // before the wizard opens, as opening it is what asks for the delayed call.
    for (Person *p : allPersons())
        ASSERT_TRUE(ContextOperations::removePerson(context(), p).ok());
    context().processPendingChanges();
    FamilyWizardPane *pane = openWizard();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(delays, QList<int>{500});
    EXPECT_EQ(openSheet(), nullptr) << "not before the half second";
    // Stands for the half second having passed: the stored call is run by hand.
    pendingCalls.front()();
    QDialog *sheet = nullptr;
    // The condition also stores the sheet it finds, so the pointer is set once the wait has
    // succeeded.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return (sheet = openSheet()) != nullptr; }));
    auto *first = sheet->findChild<QLineEdit *>(u"createStartPersonFirstNameTextField"_qs);
    auto *last = sheet->findChild<QLineEdit *>(u"createStartPersonLastNameTextField"_qs);
    auto *gender = sheet->findChild<QComboBox *>(u"createStartPersonGenderPopUp"_qs);
    ASSERT_TRUE(first && last && gender);
    typeInto(first, u"Erna"_qs);
    typeInto(last, u"Anfang"_qs);
    // The item is chosen by its data and not by its position or its translated text. The person
    // created is expected to be female, so 1 is the woman's value here.
    gender->setCurrentIndex(gender->findData(1));
    screenshotWithSheet(sheet, u"family-wizard-start-sheet"_qs);
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"commitButton"_qs), Qt::LeftButton);
    ASSERT_TRUE(WidgetTest::waitUntil([] { return openSheet() == nullptr; }));
    const QList<Person *> persons = allPersons();
    ASSERT_EQ(persons.size(), 1);
    EXPECT_EQ(persons.front()->firstName(), u"Erna"_qs);
    EXPECT_EQ(persons.front()->lastName(), u"Anfang"_qs);
    EXPECT_TRUE(persons.front()->isFemale());
    // The list selects its first row by itself, and the wizard moves to her.
    ASSERT_TRUE(
        WidgetTest::waitUntil([pane] { return pane->explorationView()->getStartPerson() != nullptr; }));
    EXPECT_EQ(pane->explorationView()->getStartPerson()->person(), persons.front());
    EXPECT_EQ(pane->personInfo()->person(), persons.front());
}

TEST_F(FamilyWizardWindow, NoSheetWhenTheWizardWasLeftSoonerOrTheDocumentHasPersons)
{
    // The persons from SetUp are still in the document, so opening the wizard asks for no delayed
    // call at all.
    openWizard();
    EXPECT_TRUE(delays.isEmpty()) << "a document with persons asks nothing";
    for (Person *p : allPersons())
        ASSERT_TRUE(ContextOperations::removePerson(context(), p).ok());
    context().processPendingChanges();
    // The wizard has to be left and opened again, since it is on opening that it looks whether the
    // document is empty.
    clickSidebarItem(localizedString(u"_TopLevelList_PersonListPaneName"_qs));
    openWizard();
    ASSERT_EQ(delays.size(), 1);
    clickSidebarItem(localizedString(u"_TopLevelList_PersonListPaneName"_qs));
    // The call comes after the wizard was left for the person list. It has to notice that and do
    // nothing.
    pendingCalls.front()();
    // Gives a sheet that might have been queued the chance to appear, so that finding none means
    // something.
    QCoreApplication::processEvents();
    EXPECT_EQ(openSheet(), nullptr);
}

// One of the wizard's seven additions: the object name of its button, a check of the relation it
// must produce, and whether it is offered only to a person with parents.
struct Addition {
    const char *button;
    // The shown person's relation to the one added, true when it holds.
    std::function<bool(Person *shown, Person *added)> holds;
    bool needsParents;
};

// The order matters in one place: the first entry is the one whose round saves the screenshot of
// the open choice.
const Addition additions[] = {
    {"_FamilyWizardPane_AddFatherButton",
     [](Person *shown, Person *added) {
         // The father takes the family name of the person he is added to. The mother's entry below
         // doesn't check a name.
         return shown->representativeFather() == added && !added->isFemale() &&
                added->lastName() == shown->lastName();
     },
     false},
    {"_FamilyWizardPane_AddMotherButton",
     [](Person *shown, Person *added) { return shown->representativeMother() == added && added->isFemale(); },
     false},
    {"_FamilyWizardPane_AddPartnerButton",
     [](Person *shown, Person *added) {
         const QList<Family *> families = shown->familiesWithPersonAsParent();
         // Each round starts from a new man without a family, so his first family is the one the
         // addition made. As he is a man, the partner has to be a woman.
         return !families.isEmpty() && families.front()->partnerForPerson(shown) == added &&
                added->isFemale();
     },
     false},
    {"_FamilyWizardPane_AddSonButton",
     [](Person *shown, Person *added) {
         return added->representativeFather() == shown && !added->isFemale() &&
                added->lastName() == shown->lastName();
     },
     false},
    {"_FamilyWizardPane_AddDaughterButton",
     [](Person *shown, Person *added) { return added->representativeFather() == shown && added->isFemale(); },
     false},
    {"_FamilyWizardPane_AddBrotherButton",
     [](Person *shown, Person *added) {
         // Two missing fathers would compare as equal too. The check therefore means something
         // only for a person who has a father, which is why the siblings are tried on Zed.
         return added->representativeFather() == shown->representativeFather() && !added->isFemale() &&
                added->lastName() == shown->lastName();
     },
     true},
    {"_FamilyWizardPane_AddSisterButton",
     [](Person *shown, Person *added) {
         return added->representativeMother() == shown->representativeMother() && added->isFemale() &&
                added->lastName() == shown->lastName();
     },
     true},
};

TEST_F(FamilyWizardWindow, EachAdditionThroughTheChoiceOrARightClickMovesTheWizardToTheNewPersonToType)
{
    FamilyWizardPane *pane = openWizard();
    ASSERT_NE(pane, nullptr);
    ExplorationView *view = pane->explorationView();
    FamilyWizardPane_PersonInfo *info = pane->personInfo();
    // Seven additions in two ways make fourteen rounds in the same window. Zed gains siblings from
    // round to round, while the other additions get a new lone man each time.
    for (const bool rightClick : {false, true}) {
        for (const Addition &addition : additions) {
            SCOPED_TRACE(std::string(addition.button) +
                         (rightClick ? " by a right click" : " by the add button"));
            // A lone man of his own, or Zed with his parents for a brother or a sister.
            Person *shown = addition.needsParents ? zed : person(u"Pat"_qs, u"Lone"_qs, false);
            context().processPendingChanges();
            pick(pane, shown);
            const QList<Person *> existing = allPersons();
            const QSet<Person *> before(existing.begin(), existing.end());
            if (rightClick) {
                // Showing the card first makes its place on screen known, so that the right click
                // hits the start card and opens the same choice as the add button.
                const QPoint at = showCard(view, view->getStartPerson());
                QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at);
            } else {
                ASSERT_TRUE(info->addButton()->isEnabled());
                QTest::mouseClick(info->addButton(), Qt::LeftButton);
            }
            if (!addition.needsParents) {
                EXPECT_EQ(choiceButtons(info), (QStringList{u"_FamilyWizardPane_AddFatherButton"_qs,
                                                            u"_FamilyWizardPane_AddMotherButton"_qs,
                                                            u"_FamilyWizardPane_AddPartnerButton"_qs,
                                                            u"_FamilyWizardPane_AddSonButton"_qs,
                                                            u"_FamilyWizardPane_AddDaughterButton"_qs}))
                    << "no siblings without parents";
            }
            // The choice opens without animation, so the button can be looked up right after the
            // click.
            QPushButton *button = choiceButton(info, QString::fromLatin1(addition.button));
            ASSERT_NE(button, nullptr);
            if (!rightClick && &addition == &additions[0]) {
                ASSERT_TRUE(WidgetTest::saveScreenshot(info->addPersonWidget()->widgetWindow(),
                                                       u"family-wizard-choice"_qs)
                                .ok());
            }
            QTest::mouseClick(button, Qt::LeftButton);
            Person *added = nullptr;
            // The one person who wasn't there before the click is the new one. The model is read
            // without waiting, as the addition takes effect during the click; the list and the
            // view follow later.
            for (Person *p : allPersons())
                if (!before.contains(p))
                    added = p;
            ASSERT_NE(added, nullptr);
            EXPECT_TRUE(addition.holds(shown, added));
            ASSERT_TRUE(WidgetTest::waitUntil(
                [&] { return view->getStartPerson() && view->getStartPerson()->person() == added; }));
            EXPECT_EQ(pane->personList()->personArrayController()->selectedObject(), added);
            EXPECT_EQ(info->person(), added);
            EXPECT_FALSE(info->addPersonWidget()->isOpen());
            QWidget *firstField = info->contentView()->findChild<QLineEdit *>(u"firstName"_qs);
            EXPECT_TRUE(WidgetTest::waitUntil([&] {
                // Asks the window which of its widgets has the focus. That also works when the
                // window isn't the active one on the desktop, where hasFocus would be false.
                return firstField->window()->focusWidget() == firstField;
            })) << "the first field takes the keyboard";
        }
    }
    screenshot(u"family-wizard-added"_qs);
}

TEST_F(FamilyWizardWindow, RowsShowThePartnerArcWithItsIconADashedAdoptedChildAndTheMarker)
{
    ManagedObject *marriage = couple->createNewFamilyEvent();
    ASSERT_TRUE(marriage->setValueForKey(u"type"_qs, FamilyEvent::marriageType).ok());
    Person *ada = person(u"Ada"_qs, u"Zyx"_qs, true);
    couple->addChildToFamily(ada)->setRelationType(ChildRelation::Adopted);
    // Gives Zara parents of her own. In a view around Zack they get no cards, and her card has to
    // show the marker instead.
    family(person(u"Otto"_qs, u"Ast"_qs, false), person(u"Olga"_qs, u"Ast"_qs, true), {zara});
    context().processPendingChanges();
    FamilyWizardPane *pane = openWizard();
    ASSERT_NE(pane, nullptr);
    pick(pane, zeno);
    ExplorationView *view = pane->explorationView();
    ExplorationViewConnectionLine *arc = nullptr, *children = nullptr;
    for (const auto &line : view->connectionLines()) {
        // Zara is among the top persons of two kinds of line, the arc to her partner and the line
        // down to the children. The type tells them apart.
        if (line->topPersons().contains(view->findViewPersonForPerson(zara))) {
            if (line->type() == ExplorationViewConnectionLine::partnerLine)
                arc = line.get();
            else
                children = line.get();
        }
    }
    ASSERT_NE(arc, nullptr);
    ASSERT_NE(arc->icon(), nullptr);
    EXPECT_EQ(arc->icon()->fileName(), u"_FamilyEvent_Marriage"_qs);
    ASSERT_NE(children, nullptr);
    const qsizetype adaAt = children->bottomPersons().indexOf(view->findViewPersonForPerson(ada));
    ASSERT_GE(adaAt, 0);
    // The line types lie in a list parallel to the bottom persons, so Ada's place in one is her
    // place in the other.
    EXPECT_EQ(children->bottomPersonsLineTypes().at(adaAt), 1) << "dashed";
    EXPECT_TRUE(view->findViewPersonForPerson(zara)->furtherPersonsPresent()) << "her parents are not shown";
    EXPECT_FALSE(view->findViewPersonForPerson(zeno)->furtherPersonsPresent());
    view->centerView();
    // Here the view runs on its real clock, so the test waits for the pan and then, for up to ten
    // seconds, for the start card to fade in.
    ASSERT_TRUE(WidgetTest::waitUntil([view] {
        return (view->currentViewPosition() - view->targetViewPosition()).manhattanLength() < 1.0;
    }));
    ASSERT_TRUE(WidgetTest::waitUntil(
        [view] { return view->findViewPersonForPerson(view->getStartPerson()->person())->alpha() >= 1.0f; },
        10000));
    screenshot(u"family-wizard"_qs);

    // The selected start card's rings turn around the card and stop where its name begins: no
    // pixel of the name's box has the selection ring's colour.
    const ExplorationViewPerson *selected = view->selectedPerson();
    ASSERT_NE(selected, nullptr);
    ASSERT_EQ(selected, view->getStartPerson());
    const QImage picture = view->grabFramebuffer();
    const double ratio = picture.devicePixelRatio();
    const QPointF centre = selected->currentPosition() - view->currentViewPosition();
    // Counts the pixels of the ring's colour in a box given in widget coordinates. The box is
    // scaled by the device pixel ratio, since the picture is in device pixels.
    const auto ringColoured = [&](QRectF box) {
        int found = 0;
        for (int y = int(box.top() * ratio); y < int(box.bottom() * ratio); ++y)
            for (int x = int(box.left() * ratio); x < int(box.right() * ratio); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // The ring's pale yellow (255, 233, 160) over the dark background, not the
                // saturated yellow of a line, the white of the name or its shadow.
                const int r = c.red() - c.blue(), g = c.green() - c.blue();
                // The ring's colour gives r = 255 − 160 = 95 and g = 233 − 160 = 73, both inside
                // their ranges, with a blue of 160. White gives 0 and 0 and drops out, and a
                // saturated yellow fails on its low blue. The ranges leave room for the ring being
                // blended with what lies behind it.
                found += c.blue() >= 100 && r >= 40 && r <= 120 && g >= 30 && g <= 100 ? 1 : 0;
            }
        return found;
    };
    EXPECT_EQ(ringColoured(QRectF(centre + QPointF(-50, 25), QSizeF(100, 50))), 0) << "in the name";
    // This box ends 25 under the centre, exactly where the name's box begins. Finding the colour
    // here shows that the count recognises the ring, so that the zero above is not just a filter
    // that matches nothing.
    EXPECT_GT(ringColoured(QRectF(centre + QPointF(-48, -48), QSizeF(96, 73))), 0) << "around the card";
}

TEST_F(FamilyWizardWindow, ARenameUpdatesTheCardAloneAndANewChildRegeneratesTheView)
{
    FamilyWizardPane *pane = openWizard();
    ASSERT_NE(pane, nullptr);
    pick(pane, zed);
    ExplorationView *view = pane->explorationView();
    // The count of generations tells a redrawn card from a rebuilt view: a rename must leave it as
    // it is, a new child must raise it.
    const int generations = view->generationCount();
    ExplorationViewPerson *card = view->getStartPerson();
    const QImage name = card->nameString()->renderedImage();
    auto *firstField = pane->personInfo()->contentView()->findChild<QLineEdit *>(u"firstName"_qs);
    firstField->selectAll();
    typeInto(firstField, u"Zedekiah"_qs);
    // Return ends the editing, after which the new name reaches the person and then the card's
    // picture of it.
    QTest::keyClick(firstField, Qt::Key_Return);
    ASSERT_TRUE(WidgetTest::waitUntil([this] { return zed->firstName() == u"Zedekiah"; }));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return card->nameString()->renderedImage() != name; }));
    // Lets a regeneration that might be queued run first, so that the unchanged count below isn't
    // just read too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->generationCount(), generations) << "a rename regenerates nothing";
    EXPECT_EQ(view->getStartPerson(), card);

    Person *kid = person(u"Kid"_qs, u"Zyx"_qs, false);
    // A change of the family changes who has a card, so here the view does have to be generated
    // anew, still around Zed.
    couple->addChildToFamily(kid);
    context().processPendingChanges();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->generationCount() > generations; }));
    EXPECT_NE(view->findViewPersonForPerson(kid), nullptr) << "Zed's new brother";
}

TEST_F(FamilyWizardWindow, SelectingAPersonHiddenByTheSearchClearsTheSearch)
{
    FamilyWizardPane *pane = openWizard();
    ASSERT_NE(pane, nullptr);
    pick(pane, zeno);
    FamilyWizardPane_PersonList *list = pane->personList();
    typeInto(list->searchField(), u"zack"_qs);
    ASSERT_TRUE(WidgetTest::waitUntil([list] { return list->personArrayController()->count() >= 1; }));
    // A negative index means not in the filtered list. Her card is still in the view, as the
    // search narrows the list and not the cards.
    EXPECT_LT(list->personArrayController()->indexOf(zoe), 0) << "Zoe is hidden";
    // A double click on Zoe's card moves the wizard to her through the list.
    ExplorationView *view = pane->explorationView();
    const QPoint at = showCard(view, view->findViewPersonForPerson(zoe));
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(WidgetTest::waitUntil(
        [list, this] { return list->personArrayController()->selectedObject() == zoe; }));
    // The wizard moves by way of the list's selection, and a hidden row can't be selected. The
    // search has to be emptied for Zoe to get a row again.
    EXPECT_TRUE(list->searchField()->text().isEmpty());
    EXPECT_GE(list->personArrayController()->indexOf(zoe), 0);
    EXPECT_EQ(view->getStartPerson()->person(), zoe);
    EXPECT_EQ(pane->personInfo()->person(), zoe);
}

TEST_F(FamilyWizardWindow, RemovingAsksFirstUnlessThePersonIsEmpty)
{
    setDefault(u"showRemoveItemsWarning"_qs, true);
    FamilyWizardPane *pane = openWizard();
    ASSERT_NE(pane, nullptr);
    FamilyWizardPane_PersonList *list = pane->personList();
    pick(pane, zita);
    // The answer is the number of the alert's button: 1 leaves the person in place, 0 removes her,
    // as the two attempts show.
    alertAnswers = {1};
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    ASSERT_EQ(alertMessages.size(), 1);
    EXPECT_TRUE(alertMessages.front().contains(zita->fullName()));
    EXPECT_FALSE(zita->isDeleted()) << "cancelled";
    alertAnswers = {0};
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    EXPECT_EQ(alertMessages.size(), 2);
    EXPECT_TRUE(zita->isDeleted());
    // The list goes on to another person after the removal, and the view follows. Without the
    // wait, Zita's missing card could merely mean that the view is empty for the moment.
    ASSERT_TRUE(
        WidgetTest::waitUntil([pane] { return pane->explorationView()->getStartPerson() != nullptr; }));
    EXPECT_EQ(pane->explorationView()->findViewPersonForPerson(zita), nullptr);

    // Nothing is filled in for this person, so nothing would be lost and no question is asked. The
    // number of alerts stays at two.
    Person *empty = ContextOperations::createNewPerson(context());
    context().processPendingChanges();
    pick(pane, empty);
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    EXPECT_EQ(alertMessages.size(), 2) << "an empty person goes without a question";
    EXPECT_TRUE(empty->isDeleted());
}

TEST_F(FamilyWizardWindow, TheViewTakesThePanesSettingsAndOnlyLayoutSettingsRegenerateIt)
{
    FamilyWizardPane *pane = openWizard();
    ASSERT_NE(pane, nullptr);
    ExplorationView *view = pane->explorationView();
    EXPECT_EQ(view->parentsGenerationsLevel(), 2);
    EXPECT_EQ(view->childsGenerationsLevel(), 1);
    EXPECT_FLOAT_EQ(view->personDistance(), 100.0f);
    EXPECT_TRUE(view->showsMediaPicturesForPersons());
    EXPECT_FALSE(view->showNonDirectlyRelatedPersons());
    pick(pane, zed);
    const int generations = view->generationCount();
    // The setting is stored as 2 but arrives at the view as 1: what counts is on or off, not the
    // number.
    pane->setValueForKey(2, u"coloringMode"_qs);
    EXPECT_EQ(view->personColoringMode(), 1) << "read as a switch";
    pane->setValueForKey(2.0, u"animationSpeed"_qs);
    EXPECT_FLOAT_EQ(view->animationSpeed(), 2.0f);
    EXPECT_EQ(view->generationCount(), generations) << "colours and speed apply from the next frame";
    auto *distance = pane->optionsView()->findChild<QSpinBox *>(u"personDistance"_qs);
    ASSERT_NE(distance, nullptr);
    // Goes through the spin box of the options instead of setValueForKey, so the way from the
    // control to the view is covered as well.
    distance->setValue(150);
    EXPECT_FLOAT_EQ(view->personDistance(), 150.0f);
    EXPECT_GT(view->generationCount(), generations);
    EXPECT_EQ(view->getStartPerson()->person(), zed);
    // Zack and Zara are Zed's parents and stand side by side, so the distance between them is the
    // setting itself. Target positions are compared, which makes waiting for the glide
    // unnecessary.
    EXPECT_DOUBLE_EQ(std::abs(view->findViewPersonForPerson(zeno)->targetPosition().x() -
                              view->findViewPersonForPerson(zara)->targetPosition().x()),
                     150.0);
}

TEST_F(FamilyWizardWindow, ComingBackFromThePersonsEditorShowsTheWizardAroundTheSelectedCard)
{
    FamilyWizardPane *pane = openWizard();
    ASSERT_NE(pane, nullptr);
    pick(pane, zeno);
    ExplorationView *view = pane->explorationView();
    // A single click selects Zoe and shows her details. The list row picked before was Zack's, so
    // coming back to Zoe shows that the click was remembered.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                      showCard(view, view->findViewPersonForPerson(zoe)));
    ASSERT_EQ(view->selectedPerson(), view->findViewPersonForPerson(zoe));
    EXPECT_EQ(pane->personInfo()->person(), zoe);
    QTest::mouseClick(pane->personInfo()->editButton(), Qt::LeftButton);
    ASSERT_TRUE(WidgetTest::waitUntil([this] { return pathTitles().size() == 2; }));
    EXPECT_TRUE(pathTitles().last().contains(zoe->fullName()));
    ASSERT_TRUE(path()->removeLastFunctionPane());
    // The pane is fetched again along with its view and list, as nothing promises that the objects
    // from before the editor was opened are still in use.
    auto *again = dynamic_cast<FamilyWizardPane *>(currentPane());
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(WidgetTest::waitUntil(
        [again] { return again->explorationView() && again->explorationView()->getStartPerson(); }));
    EXPECT_EQ(again->explorationView()->getStartPerson()->person(), zoe);
    EXPECT_EQ(again->personList()->personArrayController()->selectedObject(), zoe);
}

TEST_F(FamilyWizardWindow, AdditionsReuseTheFamiliesThereAreAndMakeTheOnesMissing)
{
    FamilyWizardPane *pane = openWizard();
    ASSERT_NE(pane, nullptr);
    FamilyWizardPane_PersonInfo *info = pane->personInfo();
    // Without families: the father's family has the person as its only child, the mother joins it.
    Person *solo = person(u"Solo"_qs, u"Alone"_qs, false);
    context().processPendingChanges();
    pick(pane, solo);
    EXPECT_EQ(info->labelPopUpButton()->currentIndex(), 0) << "no label: the first item";
    // The additions are called directly in this test; how the buttons lead to them is covered
    // above. What matters here is which family they use or create.
    info->addFather();
    ASSERT_EQ(solo->familiesWithPersonAsChild().size(), 1);
    Family *parents = solo->familiesWithPersonAsChild().front();
    EXPECT_EQ(parents->allChildsInFamily(), QList<Person *>{solo});
    EXPECT_EQ(parents->man()->lastName(), u"Alone"_qs);
    // The addition has moved the wizard to the new father, so the person has to be picked again.
    // Otherwise the mother would be added to him.
    pick(pane, solo);
    info->addMother();
    EXPECT_EQ(solo->familiesWithPersonAsChild(), QList<Family *>{parents});
    ASSERT_NE(parents->woman(), nullptr);
    EXPECT_TRUE(parents->woman()->isFemale());
    // A father in any family as a child: none is added.
    Family *second = ContextOperations::createNewFamily(context());
    second->addChildToFamily(zoe);
    context().processPendingChanges();
    pick(pane, zoe);
    const int before = int(allPersons().size());
    info->addFather();
    EXPECT_EQ(int(allPersons().size()), before);
    // A man whose one family has a woman gets a second family; Zita's family with Zack has room for
    // no one, a lone woman's son gets a family with her as its woman.
    Person *max = person(u"Max"_qs, u"Moor"_qs, false);
    Person *mona = person(u"Mona"_qs, u"Moor"_qs, true);
    family(max, mona, {});
    context().processPendingChanges();
    pick(pane, max);
    info->addPartner();
    // The size is asserted before the second family is used, since at(1) needs it to be there.
    ASSERT_EQ(max->familiesWithPersonAsParent().size(), 2);
    EXPECT_TRUE(max->familiesWithPersonAsParent().at(1)->woman()->isFemale());
    Person *lone = person(u"Lena"_qs, u"Lind"_qs, true);
    context().processPendingChanges();
    pick(pane, lone);
    info->addSon();
    ASSERT_EQ(lone->familiesWithPersonAsParent().size(), 1);
    Family *hers = lone->familiesWithPersonAsParent().front();
    EXPECT_EQ(hers->woman(), lone);
    // No man is made up for the family: she stays its only parent, and the son takes her family
    // name.
    EXPECT_EQ(hers->man(), nullptr);
    ASSERT_EQ(hers->allChildsInFamily().size(), 1);
    EXPECT_EQ(hers->allChildsInFamily().front()->lastName(), u"Lind"_qs);
    EXPECT_FALSE(hers->allChildsInFamily().front()->isFemale());
}

TEST_F(FamilyWizardWindow, TheLabelPopUpSetsTheShownPersonsLabel)
{
    Label *label = ContextOperations::createNewLabel(context());
    ASSERT_TRUE(label->setValueForKey(u"title"_qs, u"Checked"_qs).ok());
    context().processPendingChanges();
    FamilyWizardPane *pane = openWizard();
    ASSERT_NE(pane, nullptr);
    pick(pane, zed);
    QComboBox *labels = pane->personInfo()->labelPopUpButton();
    const int item = labels->findText(u"Checked"_qs);
    // Index 0 is the entry for no label and −1 means not found, so a real label has an index above
    // 0.
    ASSERT_GT(item, 0);
    labels->setCurrentIndex(item);
    // Qt emits activated when a user chooses an item, but not for setCurrentIndex. The signal is
    // therefore sent by hand, as the choice would send it.
    Q_EMIT labels->activated(item);
    EXPECT_EQ(zed->objectForKey(u"label"_qs), label);
    EXPECT_EQ(labels->currentIndex(), labels->findText(u"Checked"_qs)) << "refreshed with the label chosen";
}

TEST_F(FamilyWizardWindow, TheSearchMatchesInAnyCaseOrAccentFormAndAnEmptyTextListsEveryone)
{
    Person *zoe2 = person(u"Zoë"_qs, u"Ärger"_qs, true);
    context().processPendingChanges();
    FamilyWizardPane *pane = openWizard();
    ASSERT_NE(pane, nullptr);
    FamilyWizardPane_PersonList *list = pane->personList();
    // Counted before the search and with the new person included, so it is the number the emptied
    // search field has to bring back.
    const int everyone = list->personArrayController()->count();
    // Capitals and a plain A have to find “Ärger”. A count of exactly 1 shows that the others are
    // filtered out as well.
    typeInto(list->searchField(), u"ARGER"_qs);
    ASSERT_TRUE(WidgetTest::waitUntil([list] { return list->personArrayController()->count() == 1; }));
    EXPECT_EQ(list->personArrayController()->objectAt(0), zoe2);
    list->searchField()->clear();
    EXPECT_EQ(list->personArrayController()->count(), everyone);
    // Asserted first because the next line takes the front element, which an empty list doesn't
    // have.
    ASSERT_FALSE(list->personArrayController()->sortDescriptors().isEmpty());
    EXPECT_EQ(list->personArrayController()->sortDescriptors().front().keyPath(), u"fullName"_qs)
        << "sorted by name without a saved order";
}

} // namespace
