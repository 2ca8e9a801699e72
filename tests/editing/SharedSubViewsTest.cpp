// The notes, change-date, label and citation boxes as a user meets them in the person editor of a
// document imported from the sample GEDCOM, and the label editor opened from the toolbar.

#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/SourceSelectionWidget.h"
#include "editing/families/EditFamilyEventPane.h"
#include "editing/families/EditFamilyPane.h"
#include "editing/families/EditFamilyPane_FamilyEvents.h"
#include "editing/families/FamilyListPane.h"
#include "editing/persons/EditPersonPane.h"
#include "editing/persons/EditPersonPane_PersonName.h"
#include "editing/persons/PersonListPane.h"
#include "editing/sources/EditSourcePane.h"
#include "editing/subviews/EditLabelsSheet.h"
#include "editing/subviews/SharedSubView_ChangeDate.h"
#include "editing/subviews/SharedSubView_Label.h"
#include "editing/subviews/SharedSubView_Note.h"
#include "editing/subviews/SharedSubView_Source.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Label.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/Source.h"
#include "model/SourceRelation.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/editing/EditorTestHelpers.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using EditorTest::str;
using EditorTest::subView;

// Fixture for tests that drive the real editors with simulated clicks and keys. SetUp brings the
// sample document window to a known state, openPerson then walks from the sidebar to the person
// editor and leaves its results in editor and person, and the lookups fetch objects straight from
// the context. Tests compare what a widget shows with what the model object holds, so both ends of
// an edit are covered.
class SharedSubViewsTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns only from that function, so the check that
        // follows is what keeps this one from using a document that did not open.
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        // These preferences get an empty QVariant before a pane opens, so each test starts from
        // the same state. The citing test depends on it: it expects a new source to stay unopened
        // while editInsertedObjects is unset.
        for (const char *key :
             {"EditPersonPaneV6_openFunctionPaneNames", "NoteArrayController", "SourcesArrayControllerV2",
              "LabelOtherObjectsArrayController", "editInsertedObjects"})
            setDefault(str(key), QVariant());
        // The notes test counts the questions asked on removal, so the warning has to be switched
        // on here.
        setDefault(str("showRemoveItemsWarning"), true);
        setDefault(str("animateFloatingWidgets"), false);
        // A GEDCOM file brings no labels; the document gets the standard ones a new document has.
        ContextOperations::addStandardLabels(context());
        context().processPendingChanges();
    }

    // Opens the sample person of that name from the person list, as a user does.
    void openPerson(const char *name)
    {
        // The ASSERT macros only compile in a function returning void, which is why the pane and
        // the person are handed over through the members editor and person. Call this before using
        // either.
        clickSidebarItem(str("Persons"));
        auto *list = dynamic_cast<PersonListPane *>(currentPane());
        ASSERT_NE(list, nullptr);
        typeInto(list->searchField(), str(name));
        // The search may leave more than one row. The first is opened, and the full name
        // comparison below shows whether it was the person asked for.
        ASSERT_GE(list->personArrayController()->count(), 1);
        doubleClickRow(list->personListTableView(), 0, 5);
        editor = dynamic_cast<EditPersonPane *>(currentPane());
        ASSERT_NE(editor, nullptr);
        person = editor->personObject();
        ASSERT_NE(person, nullptr);
        EXPECT_EQ(person->fullName(), str(name));
        // Lets work that was queued while the pane opened run before a test looks at its boxes.
        QCoreApplication::processEvents();
    }
    // Fetches every Person and returns the first whose full name matches exactly. It needs no open
    // pane, so tests use it to prepare objects beforehand. A miss records a non-fatal failure and
    // returns null, so the caller still has to assert on the result.
    Person *samplePerson(const char *name)
    {
        Result<QList<ManagedObject *>> persons = context().executeFetchRequest(FetchRequest(str("Person")));
        if (persons) {
            for (ManagedObject *object : *persons) {
                if (auto *found = dynamic_cast<Person *>(object); found && found->fullName() == str(name))
                    return found;
            }
        }
        ADD_FAILURE() << "no sample person " << name;
        return nullptr;
    }
    // A missing title gives null without recording a failure, unlike samplePerson, so the caller
    // decides whether that is an error. The title must match in full, so a renamed label is no
    // longer found under its old title.
    Label *labelTitled(const char *title)
    {
        Result<QList<ManagedObject *>> labels = context().executeFetchRequest(FetchRequest(str("Label")));
        if (labels) {
            for (ManagedObject *object : *labels) {
                if (auto *label = dynamic_cast<Label *>(object); label && label->title() == str(title))
                    return label;
            }
        }
        return nullptr;
    }
    // Entries without text, such as the separators of a QComboBox, are left out, so a test can
    // compare the result with a plain list of titles.
    static QStringList popUpTitles(const QComboBox *popUp)
    {
        QStringList titles;
        for (int i = 0; i < popUp->count(); ++i) {
            if (!popUp->itemText(i).isEmpty())
                titles.append(popUp->itemText(i));
        }
        return titles;
    }
    // Steps the pop-up with the arrow keys until it shows the title.
    static void chooseInPopUp(QComboBox *popUp, const QString &title)
    {
        // findText returns -1 for a title that is not offered, and the assertion then stops the
        // helper before a key is sent.
        const int target = popUp->findText(title);
        ASSERT_GE(target, 0) << title.toStdString();
        // Keys are used instead of setCurrentIndex because QComboBox emits activated only for a
        // choice made by the user, and the choice should reach the model by that route.
        popUp->setFocus(Qt::TabFocusReason);
        // The guard allows at most as many key presses as there are entries. Going from index 0 to
        // index 3 takes three presses of Down, within the four that a pop-up of four entries
        // allows. Without the guard a pop-up that ignores the keys would loop forever.
        for (int guard = 0; popUp->currentIndex() != target && guard < popUp->count(); ++guard)
            QTest::keyClick(popUp, popUp->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(popUp->currentText(), title);
    }
    // Finds the column by its identifier, so the tests do not depend on the order of the columns.
    // A view without an ArrayTableModel or an unknown identifier gives an empty string, which then
    // fails the comparison with the expected text.
    static QString cellText(QAbstractItemView *view, int row, const char *identifier)
    {
        auto *model = dynamic_cast<ArrayTableModel *>(view->model());
        const int column = model ? model->columnForIdentifier(str(identifier)) : -1;
        return column < 0 ? QString() : model->index(row, column).data().toString();
    }
    // The colour drawn just inside the right end of a cell, where no text reaches.
    static QColor cellBackground(QTableView *view, const QImage &drawn, int row, const char *identifier)
    {
        auto *model = dynamic_cast<ArrayTableModel *>(view->model());
        const int column = model ? model->columnForIdentifier(str(identifier)) : -1;
        // visualRect answers in viewport coordinates, so the image passed in has to be a grab of
        // the view's viewport, not of the whole table.
        const QRect cell = view->visualRect(model->index(row, column));
        // For a cell whose pixels run from x = 100 to x = 199, right() is 199 and the sample is
        // taken at x = 196, halfway down the row.
        return drawn.pixelColor(cell.right() - 3, cell.center().y());
    }

    // Null until openPerson has run. It keeps pointing at the pane opened there, even when a test
    // later opens another editor on top of it.
    EditPersonPane *editor = nullptr;
    Person *person = nullptr;
};

// The list's count tells the story: it goes from before to before + 1 and before + 2 with two
// additions, back to before + 1 when the untouched note goes, stays there on Cancel, and ends at
// before.
TEST_F(SharedSubViewsTest, NotesAreAddedTypedOverAndRemovedAskingOnlyForText)
{
    openPerson("Edwin Michael Smith");
    auto *notes = subView<SharedSubView_Note>(editor, "SharedSubView_Note");
    ASSERT_NE(notes, nullptr);
    EditorTest::bringToFront(notes);
    // Later counts are relative to this number, so the test holds however many notes the sample
    // person brings.
    const int before = notes->arrayController()->count();
    EXPECT_EQ(before, int(person->notes().size()));
    // The list has room for four notes whole, above the text.
    QCoreApplication::processEvents();
    // Compared in pixels: with rows 24 high, the viewport must be at least 96 high.
    EXPECT_GE(notes->tableView()->viewport()->height(),
              4 * notes->tableView()->verticalHeader()->defaultSectionSize());

    // Adding selects the new note and puts the keyboard in its text, all selected.
    QTest::mouseClick(notes->addButton(), Qt::LeftButton);
    ASSERT_EQ(notes->arrayController()->count(), before + 1);
    EXPECT_EQ(notes->numberOfItemsForDisplayName(), before + 1) << "the title's count follows";
    // One text view serves whichever note is selected, so this pointer remains in use after the
    // selection moves to the second note.
    QPlainTextEdit *text = notes->noteTextView();
    EXPECT_TRUE(text->hasFocus());
    EXPECT_EQ(text->toPlainText(), str("New Note"));
    EXPECT_EQ(text->textCursor().selectedText(), str("New Note"));
    // The tags and the ampersand show that a note is plain text. If the text were read as HTML,
    // the tags would vanish and the comparisons here and in the list would fail.
    typeInto(text, str("Emigrated <b>1850</b> & more"));
    EXPECT_EQ(text->toPlainText(), str("Emigrated <b>1850</b> & more")) << "typing replaced the placeholder";
    auto *first = dynamic_cast<Note *>(notes->arrayController()->selectedObject());
    ASSERT_NE(first, nullptr);
    QCoreApplication::processEvents(); // the window lays itself out first
    screenshot(str("person-editor-notes"));

    // Adding again while the text is still being typed: the typed text stays with its own note.
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::mouseClick(notes->addButton(), Qt::LeftButton);
    // Backspace turned "more" into "mor" just before the click. An ending of "more" would mean
    // that the last edit was lost, and "New Note" that the second note's text had overwritten the
    // first.
    EXPECT_EQ(first->text(), str("Emigrated <b>1850</b> & mor"));
    auto *second = dynamic_cast<Note *>(notes->arrayController()->selectedObject());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->text(), str("New Note"));
    EXPECT_EQ(text->toPlainText(), str("New Note"));
    // The row is asked of the controller, because the new note need not stand at the end of the
    // list.
    const int firstRow = notes->arrayController()->indexOf(first);
    EXPECT_EQ(cellText(notes->tableView(), firstRow, "text"), str("Emigrated <b>1850</b> & mor"))
        << "the list shows the text as typed";

    // The untouched note goes without a question.
    QTest::mouseClick(notes->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(alertMessages.isEmpty());
    // The pointer is still read after the removal, because a removed object is marked as deleted
    // and not destroyed on the spot.
    EXPECT_TRUE(second->isDeleted());
    EXPECT_EQ(notes->arrayController()->count(), before + 1);

    // A note with text asks once; Cancel keeps it, OK removes it.
    notes->arrayController()->setSelectedObjects({first});
    // One answer is scripted, and 1 means Cancel. It serves the first click on the remove button.
    // The second click has no scripted answer, and the test expects that to count as OK.
    alertAnswers = {1};
    QTest::mouseClick(notes->removeButton(), Qt::LeftButton);
    EXPECT_EQ(alertMessages.size(), 1);
    EXPECT_FALSE(first->isDeleted());
    QTest::mouseClick(notes->removeButton(), Qt::LeftButton);
    // The messages add up over the test, so two here means one question for each of the two
    // clicks.
    EXPECT_EQ(alertMessages.size(), 2);
    EXPECT_TRUE(first->isDeleted());
    EXPECT_EQ(notes->numberOfItemsForDisplayName(), before);
    EXPECT_FALSE(notes->removeButton()->isEnabled()) << "nothing left selected";
}

TEST_F(SharedSubViewsTest, TheChangeDateMovesAfterAnEdit)
{
    Person *edwin = samplePerson("Edwin Michael Smith");
    ASSERT_NE(edwin, nullptr);
    // Both dates are cleared before the editor opens, so the box has to start with "never" and a
    // valid change date later can only come from the edit made below.
    edwin->setChangeAndCreationDateToNull();
    openPerson("Edwin Michael Smith");
    FunctionPaneContainerView *container = EditorTest::containerOf(editor);
    ASSERT_NE(container, nullptr);
    // The box must be offered but not yet open. Otherwise the call that opens it by name would
    // prove nothing.
    EXPECT_FALSE(editor->openSubViewNames().contains(str("SharedSubView_ChangeDate")));
    ASSERT_TRUE(editor->availableSubViewNames().contains(str("SharedSubView_ChangeDate")));
    container->openFunctionPaneWithName(str("SharedSubView_ChangeDate"), false);
    auto *dates = subView<SharedSubView_ChangeDate>(editor, "SharedSubView_ChangeDate");
    ASSERT_NE(dates, nullptr);
    EXPECT_EQ(dates->changeDateField()->text(), str("never"));

    auto *names = subView<EditPersonPane_PersonName>(editor, "EditPersonPane_PersonName");
    ASSERT_NE(names, nullptr);
    typeInto(names->fieldForKey(str("nameSuffix")), str("Jr."));
    // Return ends the editing of the field, which is what makes the change reach the person and
    // stamps the date.
    QTest::keyClick(names->fieldForKey(str("nameSuffix")), Qt::Key_Return);
    ASSERT_TRUE(person->changeDate().isValid()) << "the document stamped the edit";
    // The expected text comes from the box's own formatter applied to the stored date, so the test
    // depends on neither the clock nor the locale. The check against "never" that follows rules
    // out that both sides merely show an empty date.
    EXPECT_EQ(dates->changeDateField()->text(),
              SharedSubView_ChangeDate::displayStringForDate(person->changeDate()));
    EXPECT_NE(dates->changeDateField()->text(), str("never"));
    EXPECT_EQ(dates->creationDateField()->text(), str("never")) << "the creation date stays as it was";
    QCoreApplication::processEvents(); // the window lays itself out first
    screenshot(str("person-editor-change-date"));
}

TEST_F(SharedSubViewsTest, ChoosingALabelListsTheOthersCarryingItAndOpensThem)
{
    Label *important = labelTitled("Important");
    ASSERT_NE(important, nullptr) << "a new document has the standard labels";
    Person *other = samplePerson("Kerstina Hansdotter");
    ASSERT_NE(other, nullptr);
    // The label is given to a person and to a citation, so the list has to hold objects of two
    // different types, one with an editor of its own and one without.
    other->setLabel(important);
    Result<QList<ManagedObject *>> citations =
        context().executeFetchRequest(FetchRequest(str("SourceRelation")));
    ASSERT_TRUE(citations && !citations->isEmpty());
    auto *citation = dynamic_cast<SourceRelation *>(citations->front());
    citation->setLabel(important);
    // Settles both assignments before the editor opens, so that its label box works from the
    // finished state.
    context().processPendingChanges();

    openPerson("Edwin Michael Smith");
    auto *labels = subView<SharedSubView_Label>(editor, "SharedSubView_Label");
    ASSERT_NE(labels, nullptr);
    EditorTest::bringToFront(labels);
    QComboBox *popUp = labels->labelsPopUpButton();
    EXPECT_EQ(popUp->currentText(), str("No Label"));
    // The comparison includes the order: the entry for no label comes first, then the three
    // standard labels.
    EXPECT_EQ(popUpTitles(popUp),
              (QStringList{str("No Label"), str("Important"), str("Incomplete"), str("Noteworthy")}));
    EXPECT_EQ(labels->arrayController()->count(), 0) << "without a label nothing is listed";

    chooseInPopUp(popUp, str("Important"));
    EXPECT_EQ(person->label(), important);
    // Saved straight after the choice, the label is in the file.
    QTest::keyClick(popUp, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(document()->isDocumentEdited());
    EXPECT_EQ(person->label(), important);

    // The other objects of the label, never the edited one.
    const auto &listed = labels->arrayController()->arrangedObjects();
    // Three objects now carry the label: the edited person, the other person and the citation. Two
    // are listed, because the edited person is left out.
    EXPECT_EQ(int(listed.size()), 2);
    EXPECT_NE(std::find(listed.begin(), listed.end(), other), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), citation), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), person), listed.end());
    EXPECT_FALSE(labels->editObjectButton()->isEnabled());

    // A citation answers no editor: a double click on it opens nothing.
    const int pathLength = int(path()->functionPaneDescriptions().size());
    doubleClickRow(labels->tableView(), labels->arrayController()->indexOf(citation), 2);
    EXPECT_EQ(int(path()->functionPaneDescriptions().size()), pathLength);
    EXPECT_EQ(currentPane(), editor);

    // The other person opens in its own editor on top of the path.
    QCoreApplication::processEvents(); // the window lays itself out first
    screenshot(str("person-editor-label"));
    doubleClickRow(labels->tableView(), labels->arrayController()->indexOf(other), 2);
    auto *opened = dynamic_cast<EditPersonPane *>(currentPane());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->personObject(), other);
    EXPECT_EQ(int(path()->functionPaneDescriptions().size()), pathLength + 1);
    EXPECT_EQ(pathTitles().last(), str("Person Kerstina Hansdotter"));
    auto *otherLabels = subView<SharedSubView_Label>(opened, "SharedSubView_Label");
    ASSERT_NE(otherLabels, nullptr);
    EditorTest::bringToFront(otherLabels);
    // The label was set on the model object and not through this pop-up, so this shows that an
    // editor picks up the stored label when it opens.
    EXPECT_EQ(otherLabels->labelsPopUpButton()->currentText(), str("Important"));

    // Back to no label: the list empties.
    chooseInPopUp(otherLabels->labelsPopUpButton(), str("No Label"));
    // The entry for no label stands for a null pointer, not for a Label object. The list must
    // empty although Edwin and the citation still carry "Important".
    EXPECT_EQ(other->label(), nullptr);
    EXPECT_EQ(otherLabels->arrayController()->count(), 0);
}

TEST_F(SharedSubViewsTest, TheLabelEditorRenamesAddsAndRemovesLabelsEveryPopUpFollows)
{
    openPerson("Edwin Michael Smith");
    auto *labels = subView<SharedSubView_Label>(editor, "SharedSubView_Label");
    ASSERT_NE(labels, nullptr);
    EditorTest::bringToFront(labels);
    chooseInPopUp(labels->labelsPopUpButton(), str("Noteworthy"));
    // Kept as a pointer, because the test later finds this label's row in the sheet and removes it
    // while the person still carries it.
    Label *noteworthy = labelTitled("Noteworthy");
    ASSERT_EQ(person->label(), noteworthy);

    // The toolbar's Labels item opens the editor over the window.
    QAction *item = nullptr;
    // The item is found by its object name, which does not change with the visible text. The click
    // goes to the widget that the toolbar made for the action, as a user's would.
    for (QAction *action : window()->toolbar()->actions()) {
        if (action->objectName() == str("EditLabels"))
            item = action;
    }
    ASSERT_NE(item, nullptr) << "the toolbar offers the label editor";
    QTest::mouseClick(window()->toolbar()->widgetForAction(item), Qt::LeftButton);
    // The sheet is a window of its own, so it is looked up among the visible top-level widgets.
    // The click above has to return while the sheet is still open, since the following lines
    // operate it.
    auto *table = EditorTest::visibleTopLevelChild<QTableView>("labelsTableView");
    ASSERT_NE(table, nullptr) << "the label editor shows";
    EXPECT_NE(table->window(), window()) << "in a sheet of its own";
    ASSERT_EQ(table->model()->rowCount(), 3);
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), str("Important"));

    // Rename "Important" in place.
    const QRect cell = table->visualRect(table->model()->index(0, 1));
    // The single click makes the cell current before the double click starts editing in it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    // Item views create their cell editors as children of the viewport, so the field is searched
    // for there.
    auto *editorField = table->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editorField, nullptr) << "the title is edited in place";
    editorField->selectAll();
    typeInto(editorField, str("Urgent & <i>soon</i>"));
    // The spy has to exist before Return is pressed. wait() reports only signals that arrive after
    // it is called, so the test relies on the title being written on a later pass of the event
    // loop and not inside keyClick.
    QSignalSpy renamed(table->model(), &QAbstractItemModel::dataChanged);
    QTest::keyClick(editorField, Qt::Key_Return);
    ASSERT_TRUE(renamed.wait());

    // Add one: it shows in the open pop-up at once.
    auto *add = table->window()->findChild<QPushButton *>(str("addButton"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(table->model()->rowCount(), 4);
    EXPECT_TRUE(popUpTitles(labels->labelsPopUpButton()).contains(str("New Label")));
    // A colour chosen for it is the label's.
    EditLabelsSheet::setColorChooser([](QWidget *, const QColor &) { return QColor(10, 200, 30); });
    auto *fresh = labelTitled("New Label");
    ASSERT_NE(fresh, nullptr);
    auto *model = dynamic_cast<ArrayTableModel *>(table->model());
    ASSERT_NE(model, nullptr);
    // The row is looked up through the controller, since the new label may be sorted in among the
    // others. Column 0 holds the colour and column 1 the title.
    doubleClickRow(table, model->controller()->indexOf(fresh), 0);
    EditLabelsSheet::setColorChooser({});
    EXPECT_EQ(fresh->color(), QColor(10, 200, 30));
    const Result<QString> shot = WidgetTest::saveScreenshot(table->window(), str("label-sheet"));
    EXPECT_TRUE(shot) << shot.error().toStdString();

    // Remove the label the person carries: after the notice the pop-up no longer offers it.
    QTest::mouseClick(
        table->viewport(), Qt::LeftButton, {},
        table->visualRect(table->model()->index(model->controller()->indexOf(noteworthy), 1)).center());
    auto *remove = table->window()->findChild<QPushButton *>(str("removeButton"));
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    // Removing a label has to clear it from the objects that carry it, and the open pop-up must
    // fall back to the entry for no label.
    EXPECT_EQ(person->label(), nullptr) << "the person lost the removed label";
    EXPECT_FALSE(popUpTitles(labels->labelsPopUpButton()).contains(str("Noteworthy")));
    EXPECT_EQ(labels->labelsPopUpButton()->currentText(), str("No Label"));

    auto *done = table->window()->findChild<QPushButton *>(str("closeButton"));
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    // The table is read after the click, so closing must hide the sheet without destroying it on
    // the spot.
    EXPECT_FALSE(table->isVisible()) << "the sheet closed";
    const QStringList titles = popUpTitles(labels->labelsPopUpButton());
    // The new title has to appear letter for letter. An ampersand taken as a keyboard mnemonic or
    // tags taken as markup would change it.
    EXPECT_TRUE(titles.contains(str("Urgent & <i>soon</i>"))) << titles.join(u',').toStdString();
    EXPECT_FALSE(titles.contains(str("Important")));
}

TEST_F(SharedSubViewsTest, TheSourcePickerTakesTypingAtOnceAndShowsWholeTitles)
{
    openPerson("Edwin Michael Smith");
    auto *sources = subView<SharedSubView_Source>(editor, "SharedSubView_Source");
    ASSERT_NE(sources, nullptr);
    EditorTest::bringToFront(sources);
    QTest::mouseClick(sources->selectSourceButton(), Qt::LeftButton);
    SourceSelectionWidget *picker = sources->sourceSelectionWidget();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isOpen());

    // Typed before any click in the picker, the text goes to its search field.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The keys go to whichever widget has the focus, not to the search field by name. Sending them
    // straight to the field would pass even if the picker opened without focus.
    QTest::keyClicks(QApplication::focusWidget(), str("rec"));
    EXPECT_EQ(picker->searchField()->text(), str("rec"));
    // With no rows left the widest title would measure 0 and the width checks below would mean
    // little.
    ASSERT_GT(picker->arrayController()->count(), 0);

    // The titles take the width the picker has: none is cut while there is room for it.
    QTableView *table = picker->tableView();
    QCoreApplication::processEvents();
    const int titleColumn = picker->tableModel()->columnForIdentifier(str("title"));
    ASSERT_GE(titleColumn, 0);
    const int titleWidth = table->horizontalHeader()->sectionSize(titleColumn);
    int widest = 0;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        widest = std::max(widest, table->fontMetrics().horizontalAdvance(
                                      table->model()->index(row, titleColumn).data().toString()));
    // The column needs the widest title plus 8 pixels, but no more than two thirds of the
    // viewport. In a viewport 600 wide, a title of 300 asks for 308, while one of 500 asks only
    // for the limit of 400.
    EXPECT_GE(titleWidth, std::min(widest + 8, table->viewport()->width() * 2 / 3))
        << "titles need " << widest << ", the column has " << titleWidth;
    // The sum guards the other side of the width check: the title column may not gain its width by
    // pushing the other columns out of view.
    int total = 0;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        total += table->horizontalHeader()->sectionSize(column);
    EXPECT_LE(total, table->viewport()->width()) << "no column runs out of the picker";
    const Result<QString> shot = WidgetTest::saveScreenshot(table->window(), str("source-picker"));
    EXPECT_TRUE(shot) << shot.error().toStdString();
}

TEST_F(SharedSubViewsTest, WithNewEntriesOpenedTheAddButtonShowsTheNewSourceInItsEditor)
{
    // Set after SetUp has cleared it and before the editor opens. With this value the add button
    // also opens the new source, where the citing test expects it only to be selected.
    setDefault(str("editInsertedObjects"), 1);
    openPerson("Edwin Michael Smith");
    auto *sources = subView<SharedSubView_Source>(editor, "SharedSubView_Source");
    ASSERT_NE(sources, nullptr);
    EditorTest::bringToFront(sources);
    // The button says what it does: a new, empty source, not a citation of one that exists.
    EXPECT_TRUE(sources->addButton()->toolTip().contains(str("new")))
        << sources->addButton()->toolTip().toStdString();
    const int pathBefore = int(path()->functionPaneDescriptions().size());

    QTest::mouseClick(sources->addButton(), Qt::LeftButton);
    // The citation is read from the person's source box although another pane now lies on top, so
    // the panes below on the path have to stay alive.
    auto *fresh = dynamic_cast<SourceRelation *>(sources->arrayController()->selectedObject());
    ASSERT_NE(fresh, nullptr);
    auto *sourceEditor = dynamic_cast<EditSourcePane *>(currentPane());
    ASSERT_NE(sourceEditor, nullptr) << "the user sees the source that was made";
    EXPECT_EQ(sourceEditor->sourceObject(), fresh->source());
    EXPECT_EQ(int(path()->functionPaneDescriptions().size()), pathBefore + 1);
    screenshot(str("new-source-opened-from-person"));
}

TEST_F(SharedSubViewsTest, CitingAnExistingAndANewSourceWithPageAndCertainty)
{
    openPerson("Edwin Michael Smith");
    auto *sources = subView<SharedSubView_Source>(editor, "SharedSubView_Source");
    ASSERT_NE(sources, nullptr);
    EditorTest::bringToFront(sources);
    const int before = sources->arrayController()->count();
    EXPECT_EQ(before, int(person->sourceRelations().size()));
    // Fetches the count anew on each call. It tells citations from sources: citing an existing
    // source or removing a citation leaves it unchanged, while the add button raises it by one.
    const auto sourceCount = [this] { return *context().countForFetchRequest(FetchRequest(str("Source"))); };
    const qint64 sourcesBefore = sourceCount();

    // Cite "Birth Records" through the picker.
    QTest::mouseClick(sources->selectSourceButton(), Qt::LeftButton);
    SourceSelectionWidget *picker = sources->sourceSelectionWidget();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isOpen());
    typeInto(picker->searchField(), str("birth rec"));
    // Exactly one match is required, since the double click below takes row 0 without looking at
    // its title.
    ASSERT_EQ(picker->arrayController()->count(), 1);
    doubleClickRow(picker->tableView(), 0, 1);
    ASSERT_EQ(sources->arrayController()->count(), before + 1);
    auto *cited = dynamic_cast<SourceRelation *>(sources->arrayController()->selectedObject());
    ASSERT_NE(cited, nullptr);
    EXPECT_EQ(cited->source()->title(), str("Birth Records"));
    EXPECT_EQ(cellText(sources->tableView(), sources->arrayController()->indexOf(cited), "title"),
              str("Birth Records"));

    // The same source once more adds nothing.
    QTest::mouseClick(sources->selectSourceButton(), Qt::LeftButton);
    ASSERT_TRUE(picker->isOpen());
    typeInto(picker->searchField(), str("birth rec"));
    doubleClickRow(picker->tableView(), 0, 1);
    // Both the citation list and this count stay as they were, so choosing a source that is
    // already cited is harmless to the list.
    EXPECT_EQ(sources->arrayController()->count(), before + 1);

    // A new source, cited at once and selected.
    QTest::mouseClick(sources->addButton(), Qt::LeftButton);
    EXPECT_EQ(sourceCount(), sourcesBefore + 1);
    ASSERT_EQ(sources->arrayController()->count(), before + 2);
    auto *fresh = dynamic_cast<SourceRelation *>(sources->arrayController()->selectedObject());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, cited);
    EXPECT_EQ(currentPane(), editor) << "without editInsertedObjects the new source is only selected";

    // Page and certainty are edited in the list.
    auto *model = dynamic_cast<ArrayTableModel *>(sources->tableView()->model());
    // Looked up once and used for both edits and the final text check, so it holds only as long as
    // changing the page or the certainty does not move the row.
    const int row = sources->arrayController()->indexOf(cited);
    sources->arrayController()->setSelectedObjects({cited});
    QTableView *table = sources->tableView();
    table->setFocus();
    // F2 edits the current cell, so the column must be made current first, not just the row
    // selected.
    table->setCurrentIndex(model->index(row, model->columnForIdentifier(str("page"))));
    QTest::keyClick(table, Qt::Key_F2);
    auto *pageField = table->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(pageField, nullptr);
    pageField->selectAll();
    typeInto(pageField, str("p. 12"));
    // The list writes what the editor holds on the next pass of the event loop.
    QSignalSpy written(model, &QAbstractItemModel::dataChanged);
    QTest::keyClick(pageField, Qt::Key_Return);
    ASSERT_TRUE(written.wait());
    EXPECT_EQ(cited->page(), str("p. 12"));
    table->setCurrentIndex(model->index(row, model->columnForIdentifier(str("certainty"))));
    QTest::keyClick(table, Qt::Key_F2);
    auto *levels = table->viewport()->findChild<QComboBox *>();
    ASSERT_NE(levels, nullptr) << "the certainty is chosen from its levels";
    EXPECT_EQ(levels->count(), 4);
    // This changes only the open cell editor. The citation gets the value when Return closes the
    // editor and the list writes it back.
    levels->setCurrentIndex(levels->findText(str("First-Hand")));
    written.clear();
    QTest::keyClick(levels, Qt::Key_Return);
    ASSERT_TRUE(written.wait());
    EXPECT_EQ(cited->certainty(), int(SourceRelation::FirstHand));
    EXPECT_EQ(cellText(table, row, "certainty"), str("First-Hand"));
    QCoreApplication::processEvents(); // the window lays itself out first
    screenshot(str("person-editor-sources"));

    // Removing takes the citation, never the source.
    Source *birthRecords = cited->source();
    QTest::mouseClick(sources->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(cited->isDeleted());
    EXPECT_FALSE(birthRecords->isDeleted());
    // Still one more than at the start: the source made with the add button remains, and "Birth
    // Records" was not taken along with its citation.
    EXPECT_EQ(sourceCount(), sourcesBefore + 1);
    EXPECT_EQ(sources->arrayController()->count(), before + 1);

    // Edit opens the cited source, with back and forward over the person's sources.
    sources->arrayController()->setSelectedObjects({fresh});
    QTest::mouseClick(sources->editButton(), Qt::LeftButton);
    auto *sourceEditor = dynamic_cast<EditSourcePane *>(currentPane());
    ASSERT_NE(sourceEditor, nullptr);
    EXPECT_EQ(sourceEditor->sourceObject(), fresh->source());
    EXPECT_EQ(pathTitles().last(), str("Source"));
}

TEST_F(SharedSubViewsTest, TheFamilyAndFamilyEventEditorsShowNotesCitationsAndLabels)
{
    clickSidebarItem(str("Families"));
    auto *list = dynamic_cast<FamilyListPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    typeInto(list->searchField(), str("Hjalmar Perkins"));
    // One match is required, so that row 0 is certain to be the family searched for.
    ASSERT_EQ(list->familyArrayController()->count(), 1);
    doubleClickRow(list->familyListTableView(), 0, 4);
    auto *familyEditor = dynamic_cast<EditFamilyPane *>(currentPane());
    ASSERT_NE(familyEditor, nullptr);
    Family *family = familyEditor->familyObject();
    ASSERT_NE(family, nullptr);

    // The family's label, notes and citations.
    auto *labels = subView<SharedSubView_Label>(familyEditor, "SharedSubView_Label");
    ASSERT_NE(labels, nullptr);
    EditorTest::bringToFront(labels);
    chooseInPopUp(labels->labelsPopUpButton(), str("Incomplete"));
    EXPECT_EQ(family->label(), labelTitled("Incomplete"));
    auto *notes = subView<SharedSubView_Note>(familyEditor, "SharedSubView_Note");
    ASSERT_NE(notes, nullptr);
    EditorTest::bringToFront(notes);
    QTest::mouseClick(notes->addButton(), Qt::LeftButton);
    typeInto(notes->noteTextView(), str("Married in Sparks"));
    // Saving writes the text still being typed.
    QTest::keyClick(notes->noteTextView(), Qt::Key_S, Qt::ControlModifier);
    // One note in all also shows that the sample family had none before, so front() is the note
    // just typed.
    ASSERT_EQ(family->notes().size(), 1);
    EXPECT_EQ(family->notes().front()->text(), str("Married in Sparks"));
    auto *sources = subView<SharedSubView_Source>(familyEditor, "SharedSubView_Source");
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->arrayController()->count(), int(family->sourceRelations().size()));
    EditorTest::bringToFront(sources);
    QTest::mouseClick(sources->addButton(), Qt::LeftButton);
    EXPECT_EQ(int(family->sourceRelations().size()), sources->arrayController()->count());
    EXPECT_GE(sources->arrayController()->count(), 1);
    QCoreApplication::processEvents(); // the window lays itself out first
    // The new citation's row is selected as a whole: its certainty cell draws the row's selection.
    QTableView *citations = sources->tableView();
    // selectedRows lists only rows selected in every column. If there is none, value(0, ...)
    // yields an invalid index with row -1, which the next assertion catches.
    const int added = citations->selectionModel()->selectedRows().value(0, QModelIndex()).row();
    ASSERT_GE(added, 0);
    // The view is drawn once and all cells are sampled from that image. Cells are compared with
    // each other and not with a fixed colour, so the test works with any palette.
    const QImage drawn = citations->viewport()->grab().toImage();
    EXPECT_EQ(cellBackground(citations, drawn, added, "certainty"),
              cellBackground(citations, drawn, added, "page"));
    EXPECT_EQ(cellBackground(citations, drawn, added, "certainty"),
              cellBackground(citations, drawn, added, "title"));
    screenshot(str("family-editor-sources"));

    // The marriage cites the marriage certificate: its editor lists the citation.
    auto *events = subView<EditFamilyPane_FamilyEvents>(familyEditor, "EditFamilyPane_FamilyEvents");
    ASSERT_NE(events, nullptr);
    ASSERT_GE(events->arrayController()->count(), 1);
    EditorTest::bringToFront(events);
    // The first event in the list is taken to be the marriage. The checks on its citations below
    // depend on that order in the sample.
    events->arrayController()->setSelectionIndexes({0});
    QTest::mouseClick(events->editButton(), Qt::LeftButton);
    auto *eventEditor = dynamic_cast<EditFamilyEventPane *>(currentPane());
    ASSERT_NE(eventEditor, nullptr);
    FamilyEvent *marriage = eventEditor->familyEventObject();
    ASSERT_NE(marriage, nullptr);
    auto *eventSources = subView<SharedSubView_Source>(eventEditor, "SharedSubView_Source");
    ASSERT_NE(eventSources, nullptr);
    ASSERT_EQ(eventSources->arrayController()->count(), int(marriage->sourceRelations().size()));
    ASSERT_GE(eventSources->arrayController()->count(), 1);
    // The title is compared letter for letter with the imported data, so the spelling here has to
    // stay as it is.
    EXPECT_EQ(cellText(eventSources->tableView(), 0, "title"), str("Marriage Certificae"));
    // These boxes are only looked up by name in the event editor's container, since their
    // behaviour is covered by the tests on the person editor.
    for (const char *name : {"SharedSubView_Note", "SharedSubView_Label", "SharedSubView_ChangeDate"})
        EXPECT_NE(EditorTest::containerOf(eventEditor)->functionPaneSubViewControllerWithName(str(name)),
                  nullptr)
            << name;
}
