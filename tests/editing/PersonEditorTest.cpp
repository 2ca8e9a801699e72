// The person editor as a user meets it in the main window of a document imported from the sample
// GEDCOM: Add Person opens it, typing a name retitles the path, events and facts are added and
// opened in their own editors, back and forward step through the events by date, a family is made
// around the person, and an editor whose person goes takes itself off the path.

#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/PathControl.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AlertBoxWidget.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "editing/persons/EditPersonEventPane.h"
#include "editing/persons/EditPersonEventPane_StandardInfo.h"
#include "editing/persons/EditPersonFactPane.h"
#include "editing/persons/EditPersonFactPane_StandardInfo.h"
#include "editing/persons/EditPersonPane.h"
#include "editing/persons/EditPersonPane_Events.h"
#include "editing/persons/EditPersonPane_Facts.h"
#include "editing/persons/EditPersonPane_PersonName.h"
#include "editing/subviews/SharedSubView_Coordinates.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/editing/EditorTestHelpers.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

using EditorTest::subView;

} // namespace

// Fixture for tests that start from a newly added person. SetUp puts the stored settings into a
// known state, and addPerson has to run before a test uses editor or person, which it fills in.
class PersonEditorTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the code below would run on a window that was not fully set up.
        if (HasFatalFailure())
            return;
        // These settings are stored outside the document, so they are reset to an empty value
        // here. Otherwise sub views opened or closed by an earlier test could decide what this one
        // finds.
        for (const char *key :
             {"EditPersonPaneV6_openFunctionPaneNames", "EditPersonEventPaneV2_openFunctionPaneNames",
              "EditPersonFactPane_openFunctionPaneNames", "PersonEventsArrayControllerV9",
              "FactsArrayControllerV3", "editInsertedObjects"})
            setDefault(QString::fromUtf8(key), QVariant());
        setDefault(u"showRemoveItemsWarning"_s, true);
    }

    // Clicks the toolbar's Add Person.
    void addPerson()
    {
        // ASSERT macros can only be used in functions returning void, so the results are handed
        // over in the members editor and person instead of being returned. The click goes to the
        // widget that the toolbar made for the action, the way a user would reach it.
        QToolBar *toolbar = window()->toolbar();
        QAction *add = nullptr;
        for (QAction *action : toolbar->actions()) {
            if (action->text() == u"Add Person"_s)
                add = action;
        }
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(toolbar->widgetForAction(add), Qt::LeftButton);
        editor = dynamic_cast<EditPersonPane *>(currentPane());
        ASSERT_NE(editor, nullptr);
        person = editor->personObject();
        ASSERT_NE(person, nullptr);
    }
    int count(const char *entity)
    {
        // The function returns a value and so can't use ASSERT. A failed fetch is recorded with
        // EXPECT and gives -1, which no real count can equal.
        Result<qint64> counted = context().countForFetchRequest(FetchRequest(QString::fromUtf8(entity)));
        EXPECT_TRUE(counted);
        return counted ? int(*counted) : -1;
    }

    // Neither pointer is owned here, and both are null until addPerson has run. They must not be
    // followed once the pane has left the path or the person has been deleted.
    EditPersonPane *editor = nullptr;
    Person *person = nullptr;
};

TEST_F(PersonEditorTest, TypingANameRetitlesThePathAndSavingKeepsAnUncommittedField)
{
    addPerson();
    // A person without a name is shown with a placeholder after the pane's own prefix "Person".
    EXPECT_EQ(pathTitles().last(), u"Person Unnamed Person"_s);
    auto *names = subView<EditPersonPane_PersonName>(editor, "EditPersonPane_PersonName");
    ASSERT_NE(names, nullptr);
    ASSERT_NE(subView<EditPersonPane_Events>(editor, "EditPersonPane_Events"), nullptr);
    ASSERT_NE(subView<EditPersonPane_Facts>(editor, "EditPersonPane_Facts"), nullptr);
    // The name contains an ampersand and tags on purpose: both the model and the path title must
    // give back the same characters, neither escaped nor read as markup.
    typeInto(names->fieldForKey(u"firstName"_s), u"Ada & <b>Eve</b>"_s);
    QTest::keyClick(names->fieldForKey(u"firstName"_s), Qt::Key_Tab);
    EXPECT_EQ(person->firstName(), u"Ada & <b>Eve</b>"_s);
    EXPECT_EQ(pathTitles().last(), u"Person Ada & <b>Eve</b>"_s);

    // A last name typed and saved with Ctrl+S without leaving the field is saved.
    typeInto(names->fieldForKey(u"lastName"_s), u"Lovelace"_s);
    QTest::keyClick(names->fieldForKey(u"lastName"_s), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(person->lastName(), u"Lovelace"_s);
    // The check of the last name shows that the field was committed, and this one that it was
    // committed before the save. A commit after it would have left the document edited again.
    EXPECT_FALSE(document()->isDocumentEdited());

    // The gender pop-up writes the gender.
    QComboBox *gender = names->genderPopUpButton();
    gender->setFocus();
    // A key press counts as a choice by the user, so the combo box emits activated. Setting the
    // index from code would not do that.
    QTest::keyClick(gender, Qt::Key_Down);
    EXPECT_TRUE(person->isFemale());
    screenshot(u"person-editor"_s);
}

TEST_F(PersonEditorTest, AFreshEditorOpensItsSubViewsInTheirOwnOrder)
{
    addPerson();
    // Not the order of the available ones: notes and citations come before the media box.
    const QStringList order{u"EditPersonPane_PersonName"_s,
                            u"EditPersonPane_AdditionalNames"_s,
                            u"EditPersonPane_Events"_s,
                            u"EditPersonPane_Facts"_s,
                            u"SharedSubView_Note"_s,
                            u"SharedSubView_Source"_s,
                            u"SharedSubView_QuickNavigation"_s,
                            u"SharedSubView_Media"_s,
                            u"EditPersonPane_RelatedFamilies"_s,
                            u"SharedSubView_Label"_s,
                            u"SharedSubView_History"_s,
                            u"EditPersonPane_OldestAncestors"_s};
    QStringList expected;
    // Names that the program does not offer are left out of the expectation, while the order of
    // the rest is kept.
    for (const QString &name : order) {
        if (editor->availableSubViewNames().contains(name))
            expected.append(name);
    }
    // Guards the filter above: at most two of the twelve names may be missing, so the comparison
    // can't pass on a nearly empty list.
    ASSERT_GE(expected.size(), 10) << "the program has these sub views";
    EXPECT_EQ(editor->openSubViewNames(), expected);
    // SetUp emptied the stored list, so the value found here is not left over from an earlier
    // test.
    EXPECT_EQ(editor->defaultValueForKey(u"openFunctionPaneNames"_s).toStringList(), expected);
    EXPECT_FALSE(editor->openSubViewNames().contains(u"SharedSubView_ChangeDate"_s));
    // The media box comes before the note among the available names but after it among the open
    // ones. Without such a difference the comparison above could not tell which of the two orders
    // was used.
    EXPECT_LT(editor->availableSubViewNames().indexOf(u"SharedSubView_Media"_s),
              editor->availableSubViewNames().indexOf(u"SharedSubView_Note"_s))
        << "the available ones keep their own order";
}

TEST_F(PersonEditorTest, EventsAreAddedInOrderOpenedRetitledAndSteppedThroughByDate)
{
    addPerson();
    auto *events = subView<EditPersonPane_Events>(editor, "EditPersonPane_Events");
    ASSERT_NE(events, nullptr);
    // Each click adds the first of birth, christening and death the person lacks, and selects it.
    QList<PersonEvent *> added;
    for (const char *expected : {"Birth", "Christening", "Death"}) {
        QTest::mouseClick(events->addButton(), Qt::LeftButton);
        // The new event is taken from the controller's selection, so this also checks that adding
        // moves the selection to the new row.
        auto *event = dynamic_cast<PersonEvent *>(events->arrayController()->selectedObject());
        ASSERT_NE(event, nullptr) << expected;
        EXPECT_EQ(event->localizedEventTypeString(), QString::fromUtf8(expected));
        EXPECT_FALSE(added.contains(event)) << "a new event each time";
        added.append(event);
    }
    EXPECT_EQ(events->arrayController()->count(), 3);
    PersonEvent *birth = person->firstEventOfType(PersonEvent::birthType);
    PersonEvent *death = person->firstEventOfType(PersonEvent::deathType);
    // The dates are set on the model directly and the christening is left without one. By date the
    // three then stand as christening, birth, death.
    birth->setDate(u"01.02.1815"_s);
    death->setDate(u"27.11.1852"_s);
    context().processPendingChanges();

    // Open the birth with a double click on its row.
    const int row = events->arrayController()->indexOf(birth);
    ASSERT_GE(row, 0);
    doubleClickRow(events->tableView(), row, 3);
    auto *eventEditor = dynamic_cast<EditPersonEventPane *>(currentPane());
    ASSERT_NE(eventEditor, nullptr);
    EXPECT_EQ(eventEditor->personEventObject(), birth);
    EXPECT_TRUE(pathTitles().last().endsWith(u"Birth"_s)) << pathTitles().last().toStdString();
    screenshot(u"person-event-editor"_s);

    // Forward goes by date: birth, death, then round to the undated christening.
    path()->didClickOnForwardButton();
    // The current pane is asked for again after each step instead of reusing the old pointer,
    // since stepping may put another pane in its place.
    eventEditor = dynamic_cast<EditPersonEventPane *>(currentPane());
    ASSERT_NE(eventEditor, nullptr);
    EXPECT_EQ(eventEditor->personEventObject(), death);
    path()->didClickOnBackButton();
    eventEditor = dynamic_cast<EditPersonEventPane *>(currentPane());
    ASSERT_NE(eventEditor, nullptr);
    EXPECT_EQ(eventEditor->personEventObject(), birth);

    // Changing the type in the pop-up retitles the pane.
    auto *info = subView<EditPersonEventPane_StandardInfo>(eventEditor, "EditPersonEventPane_StandardInfo");
    ASSERT_NE(info, nullptr);
    QComboBox *type = info->typePopUpButton();
    // The entry is found by the type number stored with it, so the test depends on neither its
    // position nor its text. findData returns -1 when there is no such entry.
    const int baptism = type->findData(PersonEvent::eventTypeForKey(u"_PersonEvent_Baptism"_s));
    ASSERT_GE(baptism, 0);
    type->setCurrentIndex(baptism);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
    // test emits it to stand in for the click.
    Q_EMIT type->activated(baptism);
    EXPECT_EQ(birth->type(), PersonEvent::eventTypeForKey(u"_PersonEvent_Baptism"_s));
    // The variable birth still points to the same event, which is now a baptism. The expected
    // ending is therefore read from the event after the change.
    EXPECT_TRUE(pathTitles().last().endsWith(birth->localizedEventTypeString()))
        << pathTitles().last().toStdString();

    // The place typed into the event editor is the event's.
    typeInto(info->placeComboBox()->lineEdit(), u"London"_s);
    QTest::keyClick(info->placeComboBox()->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(birth->place(), u"London"_s);
    auto *coordinates = subView<SharedSubView_Coordinates>(eventEditor, "SharedSubView_Coordinates");
    ASSERT_NE(coordinates, nullptr);
    // The event has a place but no coordinate yet: typing London does not bring one along, so
    // there is something to add and nothing to remove.
    EXPECT_TRUE(coordinates->addButton()->isEnabled());
    EXPECT_FALSE(coordinates->removeButton()->isEnabled());
}

TEST_F(PersonEditorTest, FactsOpenTheirEditorTitledByType)
{
    addPerson();
    auto *facts = subView<EditPersonPane_Facts>(editor, "EditPersonPane_Facts");
    ASSERT_NE(facts, nullptr);
    QTest::mouseClick(facts->addButton(), Qt::LeftButton);
    QTest::mouseClick(facts->addButton(), Qt::LeftButton);
    ASSERT_EQ(person->facts().size(), 2);
    // Two clicks in a row must not give two facts of one type, because the second one finds the
    // first one's type already taken.
    EXPECT_NE(static_cast<PersonFact *>(person->facts().at(0))->type(),
              static_cast<PersonFact *>(person->facts().at(1))->type());
    QTest::mouseClick(facts->editButton(), Qt::LeftButton);
    auto *factEditor = dynamic_cast<EditPersonFactPane *>(currentPane());
    ASSERT_NE(factEditor, nullptr);
    // Which of the two facts is opened depends on the selection, so the test asks the editor for
    // its fact instead of assuming one.
    PersonFact *fact = factEditor->personFactObject();
    EXPECT_TRUE(pathTitles().last().endsWith(fact->localizedFactTypeString()))
        << pathTitles().last().toStdString();
    auto *info = subView<EditPersonFactPane_StandardInfo>(factEditor, "EditPersonFactPane_StandardInfo");
    ASSERT_NE(info, nullptr);
    typeInto(info->valueField(), u"blue"_s);
    QTest::keyClick(info->valueField(), Qt::Key_Tab);
    EXPECT_EQ(fact->value(), u"blue"_s);
    screenshot(u"person-fact-editor"_s);
}

TEST_F(PersonEditorTest, CreateFamilyAsTheManOpensTheNewFamily)
{
    addPerson();
    // The imported sample may bring families of its own, so the check below compares with this
    // count and not with a fixed number.
    const int families = count("Family");
    editor->createNewFamily(editor->createNewFamilyButton());
    AlertBoxWidget *question = editor->alertBoxWidget();
    ASSERT_NE(question, nullptr);
    // The first question is closed without an answer, which must not create a family. The count
    // further down would otherwise be two higher instead of one.
    question->close();
    // Asked again, the same question comes with the same four buttons.
    editor->createNewFamily(editor->createNewFamilyButton());
    // The same widget is used again, so filling it a second time must not add to the buttons it
    // already has: four are expected, not eight.
    EXPECT_EQ(editor->alertBoxWidget(), question);
    ASSERT_EQ(question->buttons().size(), 4);
    QPushButton *man = nullptr;
    for (QPushButton *button : question->buttons()) {
        if (button->text() == u"Man"_s)
            man = button;
    }
    ASSERT_NE(man, nullptr);
    QTest::mouseClick(man, Qt::LeftButton);
    EXPECT_EQ(count("Family"), families + 1);
    const auto &descriptions = path()->functionPaneDescriptions();
    ASSERT_FALSE(descriptions.isEmpty());
    EXPECT_EQ(descriptions.last()->functionPaneName(), u"EditFamilyPane"_s);
    // The family is read from the attributes the path hands to the pane, which shows that the
    // editor was opened for the new family and not just that some family editor was opened.
    auto *family = dynamic_cast<Family *>(KeyValueCoding::fromVariant(
        descriptions.last()->localFunctionPaneAttributes().value(u"familyObject"_s)));
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->man(), person);
}

TEST_F(PersonEditorTest, AnEditorWhosePersonIsDeletedLeavesThePath)
{
    addPerson();
    auto *events = subView<EditPersonPane_Events>(editor, "EditPersonPane_Events");
    ASSERT_NE(events, nullptr);
    QTest::mouseClick(events->addButton(), Qt::LeftButton);
    // Taken before the deletion, while the person's editor is still on the path.
    const int before = int(path()->functionPaneDescriptions().size());
    (void)context().deleteObject(person);
    context().processPendingChanges();
    // The spy is set up only after the changes were processed and still has to see the signal. The
    // editor therefore leaves the path later, from the event loop, which wait() keeps running. If
    // it left already during processPendingChanges, the wait would time out.
    QSignalSpy pathChanged(path(), &PathPaneContainerController::pathChanged);
    ASSERT_TRUE(pathChanged.wait());
    EXPECT_LT(int(path()->functionPaneDescriptions().size()), before);
    // The pane on show is looked up again, and the members editor and person are not touched any
    // more, since both may be gone by now.
    EXPECT_EQ(dynamic_cast<EditPersonPane *>(currentPane()), nullptr);
}

TEST_F(PersonEditorTest, TheWindowTitleMarksUnsavedChangesUntilTheyAreSaved)
{
    // The imported tree is saved: its name alone.
    const auto shownTitle = [this] {
        // Pending events are handled first because the title follows the document only through the
        // event loop. It is read from the window handle, where Qt has already turned the modified
        // state into the visible mark; the widget's own windowTitle() would give the text before
        // that step.
        QCoreApplication::processEvents();
        return window()->windowHandle()->title();
    };
    EXPECT_FALSE(window()->isWindowModified());
    EXPECT_EQ(shownTitle(), u"Sample"_s);
    addPerson();
    auto *names = subView<EditPersonPane_PersonName>(editor, "EditPersonPane_PersonName");
    ASSERT_NE(names, nullptr);
    typeInto(names->fieldForKey(u"firstName"_s), u"Ada"_s);
    QTest::keyClick(names->fieldForKey(u"firstName"_s), Qt::Key_Tab);
    // The mark follows once the event loop comes round.
    EXPECT_EQ(shownTitle(), u"Sample*"_s);
    EXPECT_TRUE(window()->isWindowModified());
    QTest::keyClick(names->fieldForKey(u"lastName"_s), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(shownTitle(), u"Sample"_s);
    // The title, the document and the window's modified flag are checked separately, as they are
    // three states that have to agree after saving.
    EXPECT_FALSE(document()->isDocumentEdited());
    EXPECT_FALSE(window()->isWindowModified());
    screenshot(u"person-editor-saved-title"_s);
}
