// The person list as a user meets it in the main window of a document imported from the sample
// GEDCOM: opened from the sidebar, its columns switched, filtered word by word, persons added,
// removed (asking unless every one is empty), bookmarked, numbered, and dragged out.

#include "editing/persons/PersonListPane.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/TopLevelPaneListCategory.h"
#include "app/panes/TopLevelPaneListController.h"
#include "app/panes/TopLevelPaneListItem.h"
#include "app/panes/TopLevelPaneListOutlineView.h"
#include "app/shell/MainWindow.h"
#include "editing/persons/PersonListPaneTableView.h"
#include "editing/persons/PersonURIs.h"
#include "model/Person.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

} // namespace

// The pointers pane and table belong to the list that is on screen after SetUp(). A test that
// leaves the list through the sidebar and comes back must take both from currentPane() again
// before it uses rows(), personAt(), rowOf() or filter(), since these four read the two fields at
// each call.
class PersonListPaneTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base class ends only its own SetUp(), not this one. Without the
        // check the code below would go on to click in a window that may not be there.
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        // The column switches are stored defaults, so a value left by an earlier test would change
        // which columns appear. With all three off, the name column has index 5, the number
        // written out in many tests below. The defaults are set before the sidebar click, so the
        // pane opens with them in place.
        for (const char *key : {"showSeperateNameColumns", "showKekuleColumn", "showDeathDateColumn"})
            setDefault(u"PersonListPane_"_s + QString::fromUtf8(key), false);
        // RemovingAsksUnlessEverySelectedPersonIsEmpty counts the questions, so the warning has to
        // be on.
        setDefault(u"showRemoveItemsWarning"_s, true);
        // Tests below leave a filter, a sort order and dragged columns behind. Empty values for
        // these two preferences keep them from shaping the list of the next test.
        setDefault(u"EditPersonPane_PersonListPane_ArrayControllerPreferencesV2"_s, QVariant());
        setDefault(u"PersonListTableViewV8"_s, QVariant());
        clickSidebarItem(u"Persons"_s);
        // The cast gives null if the click led to another kind of pane. The assertion then fails
        // in SetUp(), and GoogleTest does not run the test body with a null pane.
        pane = dynamic_cast<PersonListPane *>(currentPane());
        ASSERT_NE(pane, nullptr);
        table = pane->personListTableView();
        ASSERT_NE(table, nullptr);
    }

    // Reads the persons from the store instead of the table, so the count does not depend on the
    // filter. Tests compare it with rows() to tell a hidden person from a removed one. The request
    // names no sort order, so callers should not rely on one.
    QList<Person *> allPersons()
    {
        QList<Person *> persons;
        Result<QList<ManagedObject *>> fetched = context().executeFetchRequest(FetchRequest(u"Person"_s));
        EXPECT_TRUE(fetched);
        for (ManagedObject *object : *fetched)
            persons.append(dynamic_cast<Person *>(object));
        return persons;
    }
    // Counts the rows the table shows, which is fewer than allPersons() while a filter hides
    // someone.
    int rows() const { return table->model()->rowCount(); }
    // Takes the person from the array controller, not from the table's model. This holds only as
    // long as a table row and the controller's index mean the same person, which the selection
    // tests rely on as well.
    Person *personAt(int row) const
    {
        return dynamic_cast<Person *>(pane->personArrayController()->objectAt(row));
    }
    // Compares the whole name exactly and returns the first match in the current sort order, so of
    // two persons with one name the upper row wins. The result is -1 also when the person exists
    // but the filter hides it; callers that go on to use the row assert that it is not negative.
    int rowOf(const QString &fullName) const
    {
        for (int row = 0; row < rows(); ++row) {
            if (personAt(row)->fullName() == fullName)
                return row;
        }
        return -1;
    }
    // Replaces the text instead of adding to it: selecting everything and pressing Backspace
    // empties the field, then the new text is typed. Going through key events exercises the same
    // path as a user's typing, which setting the text directly might not.
    void filter(const QString &text)
    {
        pane->searchField()->selectAll();
        QTest::keyClick(pane->searchField(), Qt::Key_Backspace);
        typeInto(pane->searchField(), text);
    }

    PersonListPane *pane = nullptr;
    PersonListPaneTableView *table = nullptr;
};

TEST_F(PersonListPaneTest, ListsEveryPersonSortedByNameWithTheDefaultColumns)
{
    const QList<Person *> persons = allPersons();
    ASSERT_FALSE(persons.isEmpty());
    EXPECT_EQ(rows(), persons.size());
    // The order matters, not just the set: counted from 0, gender is 0, label 1, hasMedia 2,
    // hasNote 3, coordinate 4 and name 5. Clicks on column 5 in the other tests land on the name
    // because of this.
    EXPECT_EQ(pane->visibleColumnIdentifiers(),
              (QStringList{u"gender"_s, u"label"_s, u"hasMedia"_s, u"hasNote"_s, u"coordinate"_s, u"name"_s,
                           u"birthdate"_s, u"birthplace"_s, u"age"_s}));
    // Each row is compared with the one above it, so the loop starts at 1. A result of 0 is
    // allowed because two persons may have the same name.
    for (int row = 1; row < rows(); ++row)
        EXPECT_LE(personAt(row - 1)->fullName().localeAwareCompare(personAt(row)->fullName()), 0);
    EXPECT_EQ(pathTitles(), QStringList{u"Persons"_s});
    EXPECT_TRUE(pane->searchField()->hasFocus()) << "typing filters at once";
    // Nothing is selected yet, so the buttons that act on a selection are off. The click further
    // down selects row 0 and must turn editing on.
    EXPECT_FALSE(pane->editButton()->isEnabled());
    EXPECT_FALSE(pane->removeButton()->isEnabled());
    clickRow(table, 0, 5);
    EXPECT_TRUE(pane->editButton()->isEnabled());
    EXPECT_TRUE(pane->calculateKekuleButton()->isEnabled());
    ASSERT_NE(pane->findDuplicatedToMergeButton(), nullptr) << "the shell registers the duplicate search";
    EXPECT_TRUE(pane->findDuplicatedToMergeButton()->isEnabled());
    const int name = pane->tableModel()->columnForIdentifier(u"name"_s);
    EXPECT_EQ(table->model()->headerData(name, Qt::Horizontal).toString(), u"Name"_s);
    EXPECT_FALSE(table->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).value<QImage>().isNull());
    const int age = pane->tableModel()->columnForIdentifier(u"age"_s);
    // A person without a known age may have an empty cell, but an entirely empty column would pass
    // the check for markup without proving anything. Counting the filled cells rules that out.
    int aged = 0;
    for (int row = 0; row < rows(); ++row) {
        const QString text = table->model()->index(row, age).data().toString();
        EXPECT_FALSE(text.contains(u'<')) << "the age shows as plain text: " << text.toStdString();
        aged += text.isEmpty() ? 0 : 1;
    }
    EXPECT_GT(aged, 0);
    screenshot(u"person-list"_s);
}

TEST_F(PersonListPaneTest, SeparateNameColumnsTakeTheNamesPlace)
{
    // The pane takes the bare key, while the stored default set in SetUp() has PersonListPane_ in
    // front of it.
    pane->setValueForKey(true, u"showSeperateNameColumns"_s);
    const QStringList shown = pane->visibleColumnIdentifiers();
    // Five identifiers starting at index 5, so positions 5 to 9: the separate columns stand
    // exactly where the single name column stood, and the columns before them keep their places.
    EXPECT_EQ(shown.mid(5, 5), (QStringList{u"lastName"_s, u"firstName"_s, u"nameMiddle"_s, u"nameSuffix"_s,
                                            u"namePrefix"_s}));
    EXPECT_FALSE(shown.contains(u"name"_s));
    const int row = rowOf(u"Anna Hansdotter"_s);
    ASSERT_GE(row, 0);
    // Model columns follow the order of the identifiers, so 5 is lastName and 6 is firstName.
    // "Anna Hansdotter" must come apart into "Hansdotter" and "Anna".
    EXPECT_EQ(table->model()->index(row, 5).data().toString(), u"Hansdotter"_s);
    EXPECT_EQ(table->model()->index(row, 6).data().toString(), u"Anna"_s);
    screenshot(u"person-list-separate-names"_s);

    pane->setValueForKey(false, u"showSeperateNameColumns"_s);
    EXPECT_EQ(pane->visibleColumnIdentifiers().at(5), u"name"_s);
    EXPECT_FALSE(pane->visibleColumnIdentifiers().contains(u"lastName"_s));
}

TEST_F(PersonListPaneTest, TheFilterKeepsPersonsWithEveryTypedWord)
{
    // Two words, each of which may stand anywhere in the full name. The expected number is worked
    // out from the store with plain string searches, independently of the filter's own predicate.
    filter(u"a b"_s);
    int expected = 0;
    for (const Person *person : allPersons()) {
        const QString name = person->fullName();
        if (name.contains(u"a"_s, Qt::CaseInsensitive) && name.contains(u"b"_s, Qt::CaseInsensitive))
            ++expected;
    }
    // If no person matched, the comparison below would be 0 against 0 and would also pass for a
    // filter that hides everyone.
    ASSERT_GT(expected, 0);
    EXPECT_EQ(rows(), expected);
    for (int row = 0; row < rows(); ++row)
        EXPECT_TRUE(personAt(row)->fullName().contains(u"b"_s, Qt::CaseInsensitive));
    screenshot(u"person-list-filtered"_s);

    // Diacritics and case do not matter; blanks alone filter nothing.
    filter(u"  SMITH   hjälmar "_s);
    // At least one row has to remain, or the loop below would check nothing. The typed words put
    // the last name first, with extra blanks and an ä where the names have a plain a, so word
    // order and spacing are covered too.
    EXPECT_GE(rows(), 1);
    for (int row = 0; row < rows(); ++row)
        EXPECT_TRUE(personAt(row)->fullName().startsWith(u"Hjalmar"_s) ||
                    personAt(row)->fullName().contains(u"Hjalmar"_s));
    filter(u"   "_s);
    EXPECT_EQ(rows(), allPersons().size());

    // What the user types is text, never predicate syntax.
    for (const char *text : {"%@", "OR 1=1", "\"", "a' OR 'b", "\\"}) {
        // Each text replaces the one before. "OR 1=1" is two words, and as every word has to occur
        // in the name, "1=1" alone is enough to hide all persons, even those with "or" in their
        // names.
        filter(QString::fromUtf8(text));
        EXPECT_EQ(rows(), 0) << text;
    }
    // The last text is still in the field, so the list is empty and rowOf() finds nobody, although
    // Anna Hansdotter is in the document.
    const int plain = rowOf(u"Anna Hansdotter"_s);
    EXPECT_EQ(plain, -1);

    // Reopening the list from the sidebar brings the filter back.
    filter(u"anna"_s);
    const int annas = rows();
    clickSidebarItem(u"Families"_s);
    clickSidebarItem(u"Persons"_s);
    // Coming back may show a new pane object, so both fields are read again. With the old
    // pointers, the checks below could look at the list that was left.
    pane = dynamic_cast<PersonListPane *>(currentPane());
    ASSERT_NE(pane, nullptr);
    table = pane->personListTableView();
    EXPECT_EQ(pane->searchField()->text(), u"anna"_s);
    EXPECT_EQ(rows(), annas);
}

TEST_F(PersonListPaneTest, ColumnWidthsAndOrderTheUserDragsComeBack)
{
    // Looks the column up at each call, through the field pane. That keeps it right when another
    // column is switched on and shifts the indexes, and also after pane has been set to the
    // reopened list.
    const auto section = [this](const char *identifier) {
        return pane->tableModel()->columnForIdentifier(QString::fromUtf8(identifier));
    };
    // The centre of a header section in viewport coordinates. It takes the logical index, so it
    // still finds the section after a drag has moved it to another place.
    const auto middle = [](QHeaderView *header, int logical) {
        return QPoint(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                      header->height() / 2);
    };
    QHeaderView *header = table->horizontalHeader();
    // The drag below moves the edge by 60 pixels, so the column should end exactly 60 wider than
    // it is now.
    const int wide = header->sectionSize(section("name")) + 60;
    // The last pixel inside the right edge, where a press resizes the section instead of moving
    // it. A section at 100 that is 80 wide gives x = 179.
    const QPoint edge(header->sectionViewportPosition(section("name")) +
                          header->sectionSize(section("name")) - 1,
                      header->height() / 2);
    WidgetTest::dragWithLeftButton(header->viewport(), edge, edge + QPoint(60, 0));
    ASSERT_EQ(header->sectionSize(section("name")), wide);
    // The birth place dragged onto the left half of the birth date, in front of it.
    const QPoint birthDate =
        middle(header, section("birthdate")) - QPoint(header->sectionSize(section("birthdate")) / 3, 0);
    // The drop point lies a third of the width left of the centre, which is a sixth of the width
    // from the left edge: in a section 120 wide, 60 - 40 = 20. Dropped in the right half, the
    // column could end up behind the birth date.
    WidgetTest::dragWithLeftButton(header->viewport(), middle(header, section("birthplace")), birthDate);
    // Dragging changes the visual index only. The logical index stays tied to the model's column,
    // which is why section() still finds both columns by identifier.
    ASSERT_LT(header->visualIndex(section("birthplace")), header->visualIndex(section("birthdate")));
    screenshot(u"person-list-columns-dragged"_s);

    // Switching on another column rebuilds the columns; the user's width and order stay.
    pane->setValueForKey(true, u"showDeathDateColumn"_s);
    // Proves that the columns really were rebuilt before width and order are compared; otherwise
    // the two checks below would look at an untouched header.
    ASSERT_GE(section("deathdate"), 0);
    EXPECT_EQ(header->sectionSize(section("name")), wide);
    EXPECT_LT(header->visualIndex(section("birthplace")), header->visualIndex(section("birthdate")));

    // And so they do in the list opened again.
    clickSidebarItem(u"Families"_s);
    clickSidebarItem(u"Persons"_s);
    pane = dynamic_cast<PersonListPane *>(currentPane());
    ASSERT_NE(pane, nullptr);
    // The old header belongs to the table that was left, so it is read again from the new pane.
    // The field table still points to the old one and is not used after this.
    header = pane->personListTableView()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(section("name")), wide);
    EXPECT_LT(header->visualIndex(section("birthplace")), header->visualIndex(section("birthdate")));
}

TEST_F(PersonListPaneTest, AddingClearsTheFilterAndSelectsTheNewPerson)
{
    const int before = int(allPersons().size());
    filter(u"Hansdotter"_s);
    // The filter must hide someone, or the row count after adding could not show that it was
    // cleared.
    ASSERT_LT(rows(), before);
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    EXPECT_TRUE(pane->searchField()->text().isEmpty());
    // The new person has no name and would not match "Hansdotter". Seeing everyone plus one
    // therefore needs both the cleared filter and the new row.
    EXPECT_EQ(rows(), before + 1);
    const QList<ManagedObject *> selected = pane->personArrayController()->selectedObjects();
    ASSERT_EQ(selected.size(), 1);
    // The new person has no data yet, so isEmpty() tells that the selection has moved to it.
    EXPECT_TRUE(dynamic_cast<Person *>(selected.front())->isEmpty());
    EXPECT_EQ(allPersons().size(), before + 1);
}

TEST_F(PersonListPaneTest, RemovingAsksUnlessEverySelectedPersonIsEmpty)
{
    const int before = int(allPersons().size());
    // An empty person first, a person with data second: the question comes, and cancel keeps both.
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    // Adding leaves the new person selected, so the selected object is the one just created.
    Person *empty = dynamic_cast<Person *>(pane->personArrayController()->selectedObject());
    ASSERT_NE(empty, nullptr);
    const int anna = rowOf(u"Anna Hansdotter"_s);
    ASSERT_GE(anna, 0);
    // The empty person comes first on purpose: code that looked only at the first selected person
    // would remove both without asking.
    pane->personArrayController()->setSelectedObjects({empty, personAt(anna)});
    // Answer 1 presses Cancel in the next alert. It covers one alert; the second removal below has
    // no answer prepared and goes through as OK.
    alertAnswers = {1};
    QTest::mouseClick(pane->removeButton(), Qt::LeftButton);
    ASSERT_EQ(alertMessages.size(), 1);
    EXPECT_EQ(allPersons().size(), before + 1);

    // OK removes both.
    QTest::mouseClick(pane->removeButton(), Qt::LeftButton);
    EXPECT_EQ(alertMessages.size(), 2);
    // One person was added and two were removed. From 100 persons at the start the count goes to
    // 101, stays there after Cancel, and is 99 now.
    EXPECT_EQ(allPersons().size(), before - 1);
    EXPECT_EQ(rowOf(u"Anna Hansdotter"_s), -1);

    // Only empty persons: no question, and Backspace removes them too.
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    // Only the person added last is selected, so the first index of the selection is its row.
    const int newRow = pane->personArrayController()->selectionIndexes().front();
    Person *second = personAt(newRow);
    Person *first = nullptr;
    // The person added first lost the selection to the second, so it is found in the store as the
    // empty person that is not second.
    for (Person *person : allPersons()) {
        if (person->isEmpty() && person != second)
            first = person;
    }
    ASSERT_NE(first, nullptr);
    pane->personArrayController()->setSelectedObjects({first, second});
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Backspace);
    // Still two alerts, both from the mixed selection above. The two added persons are gone again,
    // so the count is back at before - 1.
    EXPECT_EQ(alertMessages.size(), 2);
    EXPECT_EQ(allPersons().size(), before - 1);
}

TEST_F(PersonListPaneTest, KekuleNumberingShowsTheNumberColumn)
{
    const int row = rowOf(u"Amber Marie Smith"_s);
    ASSERT_GE(row, 0);
    // The selected person is the one the numbering starts from, so Amber has to be selected before
    // the button is clicked.
    clickRow(table, row, 5);
    EXPECT_FALSE(pane->visibleColumnIdentifiers().contains(u"kekule"_s));
    QTest::mouseClick(pane->calculateKekuleButton(), Qt::LeftButton);
    ASSERT_TRUE(pane->visibleColumnIdentifiers().contains(u"kekule"_s));
    const int column = pane->tableModel()->columnForIdentifier(u"kekule"_s);
    // Row and column are both looked up after the click: the column did not exist before, and the
    // numbering is not assumed to leave the row where it was.
    const int amber = rowOf(u"Amber Marie Smith"_s);
    EXPECT_EQ(table->model()->index(amber, column).data().toLongLong(), 1);
    Person *father = personAt(amber)->representativeFather();
    ASSERT_NE(father, nullptr);
    // In Kekulé numbering a father has twice the number of his child, so the father of number 1
    // has 2. His row is found by name, which takes the first person of that name in the list.
    EXPECT_EQ(table->model()->index(rowOf(father->fullName()), column).data().toLongLong(), 2);
    screenshot(u"person-list-kekule"_s);
}

TEST_F(PersonListPaneTest, TheContextMenuBookmarksAndDragsCarryTheRowsInOrder)
{
    const int row = rowOf(u"Anna Hansdotter"_s);
    ASSERT_GE(row, 0);
    // The centre of Anna's name cell in viewport coordinates, the point at which the menu is asked
    // for. The test owns the returned menu and deletes it through the unique_ptr.
    const QPoint point = table->visualRect(table->model()->index(row, 5)).center();
    std::unique_ptr<QMenu> menu(table->menuForEvent(point));
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    QAction *bookmark = nullptr;
    for (QAction *action : menu->actions()) {
        titles.append(action->text());
        if (action->text() == u"Add Bookmark"_s)
            bookmark = action;
    }
    EXPECT_TRUE(titles.contains(u"Change Label"_s)) << titles.join(u',').toStdString();
    ASSERT_NE(bookmark, nullptr) << titles.join(u',').toStdString();
    bookmark->trigger();
    EXPECT_TRUE(personAt(rowOf(u"Anna Hansdotter"_s))->isBookmarked());

    // The rows are deliberately not ascending. The persons read back from the mime data must come
    // as 2, 0, 1, the order they were passed in, not sorted by row.
    std::unique_ptr<QMimeData> data(table->mimeDataForRows({2, 0, 1}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(PersonURIs::personsFromMimeData(context(), data.get()),
              (QList<Person *>{personAt(2), personAt(0), personAt(1)}));
    EXPECT_FALSE(table->dragImageForRows({0}).isNull());
}

TEST_F(PersonListPaneTest, AsAChooserInFrontOfAChartItOffersOnlyChoosing)
{
    // The same pane class appears here in another role, so it is kept in a local variable. The
    // fields pane and table still refer to the ordinary list from SetUp() and are not used in this
    // test.
    clickSidebarItem(u"Fan Chart"_s);
    auto *chooser = dynamic_cast<PersonListPane *>(currentPane());
    ASSERT_NE(chooser, nullptr);
    // The chooser does not have these buttons at all, so the accessors return null instead of a
    // disabled button. Code that handles both roles must check the pointer first.
    EXPECT_EQ(chooser->addButton(), nullptr);
    EXPECT_EQ(chooser->removeButton(), nullptr);
    EXPECT_EQ(chooser->calculateKekuleButton(), nullptr);
    ASSERT_NE(chooser->editButton(), nullptr);
    EXPECT_TRUE(chooser->editButton()->toolTip().isEmpty());
    EXPECT_NE(pathTitles().last(), u"Persons"_s) << "the chart's own name titles the chooser";
    EXPECT_EQ(chooser->menuForSelectedObjects({}), nullptr);
    PersonListPaneTableView *chooserTable = chooser->personListTableView();
    // With a row selected and the focus in the table, Backspace would remove the person in the
    // ordinary list. Both are set up here so that the unchanged count means something.
    clickRow(chooserTable, 0, 5);
    const int persons = int(allPersons().size());
    chooserTable->setFocus();
    QTest::keyClick(chooserTable, Qt::Key_Backspace);
    EXPECT_EQ(allPersons().size(), persons) << "a chooser removes nobody";
}

// Fails before the fix: Home and End moved between the columns of one row, not to the list's ends.
TEST_F(PersonListPaneTest, HomeAndEndGoToTheFirstAndTheLastPerson)
{
    // With at least three rows, row 1 is neither the first nor the last, so both keys have to
    // move.
    ASSERT_GT(rows(), 2);
    clickRow(table, 1, 5);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_End);
    EXPECT_EQ(table->currentIndex().row(), rows() - 1);
    EXPECT_EQ(table->currentIndex().column(), 5) << "the column stays";
    // Qt keeps the current index apart from the selection, so both are checked. Exactly one
    // selected row shows that End moved the selection and did not extend it from row 1.
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), rows() - 1);
    EXPECT_TRUE(pane->editButton()->isEnabled());
    QTest::keyClick(table, Qt::Key_Home);
    EXPECT_EQ(table->currentIndex().row(), 0);
    EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), 0);
    screenshot(u"person-list-home"_s);
}

TEST_F(PersonListPaneTest, ARightClickActsOnTheRowUnderThePointer)
{
    // Plain right-clicks, one after another, each on a row that is not selected.
    for (const int row : {5, 0, rows() - 1, 1}) {
        // Each row differs from the one clicked before it, so every click has to move the
        // selection; a menu that kept the old one would fail at the next row.
        const QStringList menu = rightClickRow(table, row, 2);
        EXPECT_EQ(pane->personArrayController()->selectionIndexes(), QList<int>{row}) << row;
        EXPECT_TRUE(menu.contains(u"Add Bookmark"_s)) << menu.join(u',').toStdString();
    }

    // A right click on a row of a multiple selection keeps the selection; outside it, it selects
    // that row alone.
    clickRow(table, 3, 2);
    // Control adds row 6 to the selected row 3, giving the multiple selection {3, 6} that the next
    // two right-clicks start from.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table->visualRect(table->model()->index(6, 2)).center());
    ASSERT_EQ(pane->personArrayController()->selectionIndexes(), (QList<int>{3, 6}));
    rightClickRow(table, 6, 2);
    EXPECT_EQ(pane->personArrayController()->selectionIndexes(), (QList<int>{3, 6}));
    rightClickRow(table, 4, 2);
    EXPECT_EQ(pane->personArrayController()->selectionIndexes(), QList<int>{4});

    // In a list filtered to one row, the right click selects that row and the menu acts on it.
    filter(u"Hansdotter Anna"_s);
    // Row 4 was selected in the full list. With a single row left that index no longer exists, so
    // the right-click must select row 0 of the filtered list.
    ASSERT_EQ(rows(), 1);
    const QStringList menu = rightClickRow(table, 0, 2);
    EXPECT_EQ(pane->personArrayController()->selectionIndexes(), QList<int>{0});
    EXPECT_EQ(pane->personArrayController()->selectedObject(), personAt(0));
    EXPECT_TRUE(menu.contains(u"Add Bookmark"_s)) << menu.join(u',').toStdString();
}

TEST_F(PersonListPaneTest, TheSortArrowComesBackWithTheSortOrder)
{
    QHeaderView *header = table->horizontalHeader();
    const int birthDate = pane->tableModel()->columnForIdentifier(u"birthdate"_s);
    ASSERT_GE(birthDate, 0);
    // Two clicks on the header: by birth date, latest first.
    const QPoint middle(header->sectionViewportPosition(birthDate) + header->sectionSize(birthDate) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    // Whether the first click sorts ascending or descending is not assumed. The second click is
    // made only if needed, since a click too many would turn the order round again.
    if (header->sortIndicatorOrder() != Qt::DescendingOrder)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    ASSERT_EQ(header->sortIndicatorSection(), birthDate);
    ASSERT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The person belongs to the document's object context, not to the pane, so the pointer can be
    // compared after the list has been reopened.
    const Person *first = personAt(0);

    clickSidebarItem(u"Families"_s);
    clickSidebarItem(u"Persons"_s);
    pane = dynamic_cast<PersonListPane *>(currentPane());
    ASSERT_NE(pane, nullptr);
    table = pane->personListTableView();
    EXPECT_EQ(personAt(0), first) << "the order came back";
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(),
              pane->tableModel()->columnForIdentifier(u"birthdate"_s));
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(PersonListPaneTest, TheColumnsShowTheirTextWholeAndTheRestGoesToTheWidest)
{
    QHeaderView *header = table->horizontalHeader();
    // A wider window: the list fits its columns again to its new width (the widths measured while
    // the window was still being laid out are gone).
    const int before = table->viewport()->width();
    window()->resize(window()->width() + 240, window()->height());
    // The new layout arrives through the event loop, so the test waits for it. Both conditions are
    // needed: the header may already have matched the old width, and the view may grow before its
    // columns follow.
    ASSERT_TRUE(WidgetTest::waitUntil([&] {
        return table->viewport()->width() > before && header->length() == table->viewport()->width();
    })) << "the columns did not follow the wider list";
    // QTableView makes sizeHintForColumn() protected, while QAbstractItemView has it public.
    // Calling it through the base class reaches the same virtual method.
    const QAbstractItemView *view = table;
    // The width at which nothing is cut: the larger of what the cells and the header title ask
    // for.
    const auto needed = [&](int column) {
        return std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
    };
    int total = 0;
    int widestText = -1;
    for (int column = 0; column < header->count(); ++column) {
        total += header->sectionSize(column);
        // Columns with another resize mode, which the user cannot drag, still count towards the
        // total but are not checked for their text.
        if (header->sectionResizeMode(column) != QHeaderView::Interactive)
            continue;
        const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(column), needed(column)) << title.toStdString() << " is cut";
        // The first column checked is taken because widestText starts at -1. Of two equally wide
        // columns the left one stays, as the comparison is strict.
        if (widestText < 0 || needed(column) > needed(widestText))
            widestText = column;
    }
    EXPECT_EQ(total, table->viewport()->width()) << "the columns fill the list, no more";
    // The age column is as wide as its numbers, not what is left of the list.
    const int age = pane->tableModel()->columnForIdentifier(u"age"_s);
    // In a list 1000 pixels wide the age column must stay below 200. Spare width given to it,
    // instead of to the column with the widest text, would push it past that.
    EXPECT_LT(header->sectionSize(age), table->viewport()->width() / 5);
    EXPECT_NE(widestText, age);
    screenshot(u"person-list-columns"_s);
}

TEST_F(PersonListPaneTest, IconHeadersAndSidebarItemsSayWhatTheyStandForAndSidebarTitlesAreWhole)
{
    // Each icon column's header tells on hover what its icons mean.
    QAbstractItemModel *model = table->model();
    int icons = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        // An icon column is one whose header has a decoration but no title. Columns with a title
        // explain themselves and are skipped.
        if (!model->headerData(column, Qt::Horizontal, Qt::DecorationRole).isValid() || !title.isEmpty())
            continue;
        ++icons;
        const QString tip = model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString();
        EXPECT_GT(tip.size(), 10) << "column " << column;
        // A leading underscore is the mark of a text key that was shown without being translated.
        EXPECT_FALSE(tip.startsWith(u'_')) << tip.toStdString();
    }
    // Makes sure the loop really met icon columns, since it would pass without checking anything
    // if none were recognised.
    EXPECT_GE(icons, 4) << "gender, label, media and note at least";
    const int gender = pane->tableModel()->columnForIdentifier(u"gender"_s);
    EXPECT_TRUE(model->headerData(gender, Qt::Horizontal, Qt::ToolTipRole).toString().contains(u"Gender"_s));

    // Each sidebar item's tip says more than its title, and every title is drawn whole at the
    // sidebar's standard width.
    TopLevelPaneListController *sidebar = window()->topLevelPaneListController();
    QAbstractItemView *list = sidebar->paneList();
    for (const auto &category : sidebar->items()) {
        for (const auto &item : category->items()) {
            // Adds the item's name to any failure reported inside the loop, which otherwise would
            // not say which sidebar item it was.
            SCOPED_TRACE(item->displayName().toStdString());
            const QModelIndex index = sidebar->indexForItem(item.get());
            const QString tip = index.data(Qt::ToolTipRole).toString();
            // The tip must be more than ten characters longer than the title: "Persons" has 7, so
            // its tip needs at least 18.
            EXPECT_GT(tip.size(), item->displayName().size() + 10) << tip.toStdString();
            EXPECT_FALSE(tip.startsWith(u'_')) << tip.toStdString();
            // visualRect() answers in viewport coordinates, which change with scrolling, so the
            // item is brought into view before its rectangle is read.
            list->scrollTo(index);
            // The row is taken over the full width of the viewport, starting at 0; only its height
            // and vertical place come from the item's own rectangle.
            const QRect row(0, list->visualRect(index).y(), list->viewport()->width(),
                            list->visualRect(index).height());
            const double needed =
                QFontMetricsF(TopLevelPaneListItem::titleFont(true)).horizontalAdvance(item->displayName());
            EXPECT_LE(needed, item->titleRectInRect(row).width()) << "the title is cut";
        }
    }
    clickSidebarItem(u"Database Maintenance"_s);
    screenshot(u"sidebar-database-maintenance"_s);
}
