/*
 * Tests the list widgets through real clicks and keys: a sortable person table, its help text for
 * an empty list, a table of topic and person rows, an image cell and a pop-up button. In the
 * person tables, objects flow from the context through an ArrayController and an ArrayTableModel
 * into the view, and a selection made in the view flows back to the controller. The topic table
 * holds row objects instead and asks a delegate which of them may be selected. Colours are checked
 * on grabbed pixels, and pending context changes are processed before a list is read.
 */
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/AquaSelectionTopicTableView.h"
#include "app/ui/MyImageCell.h"
#include "app/ui/MyImagePopUpButton.h"

#include "model/Person.h"
#include "platform/controllers/ArrayController.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentFixture.h"
#include "tests/support/WidgetTestHelpers.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The colour of the pixel at the middle of a row, a few points in from the left.
QColor rowColour(QTableView &table, int row)
{
    // visualRect() answers in viewport coordinates, so the viewport is grabbed and not the whole
    // table, whose header would shift the rows. The row must be scrolled into view, or the pixel
    // lies outside the picture.
    const QImage image = table.viewport()->grab().toImage();
    const QRect rect = table.visualRect(table.model()->index(row, 0));
    return image.pixelColor(rect.left() + 3, rect.center().y());
}

class SelectionTablesTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The help text depends on this shared setting, and one of the tests switches it off, so
        // it is set anew before each test.
        UserDefaults::standard().setValue(QStringLiteral("showHelpTextInEmptyList"), true);
    }
};

// A list of 1,000 persons, sorted by last and then first name through two header clicks, with its
// selection drawn blue while the table has the focus and grey when it has not.
TEST_F(SelectionTablesTest, APersonListSortsByTwoColumnsAndDrawsItsSelectionByFocus)
{
    ASSERT_TRUE(TreeGenerator::generate(context(), {1000, 3}).ok());
    context().processPendingChanges();
    ArrayController controller;
    controller.setEntityContent(&context(), u"Person"_s);
    ArrayTableModel model(&controller);
    model.setColumns({{u"last"_s, u"lastName"_s, u"Last name"_s},
                      {u"first"_s, u"firstName"_s, u"First name"_s},
                      {u"birth"_s, u"birthDate"_s, u"Born"_s}});

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *table = new AquaSelectionContextualTableView(&window);
    layout->addWidget(field);
    layout->addWidget(table);
    table->setModel(&model);
    // setModel() gives the view a new selection model, so attaching must come after it; otherwise
    // the controller would follow a selection the table no longer uses.
    model.attachSelectionModel(table->selectionModel());
    table->setSortingEnabled(true);
    window.resize(520, 420);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&window));
    window.activateWindow();

    // The user clicks "First name", then "Last name": last name first, first name among equals.
    QHeaderView *header = table->horizontalHeader();
    // Header clicks go to the header's viewport, which is the widget that receives the mouse. The
    // point lies ten pixels into the section, away from the border where a drag would resize it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, 5));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, 5));
    // The latest click becomes the first key and the earlier one moves to second place, which is
    // why the clicks come in reverse order of importance.
    ASSERT_EQ(controller.sortDescriptors().size(), 2);
    EXPECT_EQ(controller.sortDescriptors().at(0).keyPath(), u"lastName"_s);
    EXPECT_EQ(controller.sortDescriptors().at(1).keyPath(), u"firstName"_s);
    ASSERT_EQ(model.rowCount(), 1000);
    // Each key in the direction the header shows for it.
    const int lastDirection = controller.sortDescriptors().at(0).ascending() ? 1 : -1;
    const int firstDirection = controller.sortDescriptors().at(1).ascending() ? 1 : -1;
    QCollator collator;
    // Names that differ only in case count as equal here, so such a pair goes on to the first-name
    // check.
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    int ties = 0;
    for (int row = 1; row < model.rowCount(); ++row) {
        const int order = collator.compare(model.index(row - 1, 0).data().toString(),
                                           model.index(row, 0).data().toString());
        // Multiplying by the direction lets one comparison serve both orders. Adler before Berg
        // compares as -1: ascending gives -1 and passes, descending gives 1 and fails.
        ASSERT_LE(order * lastDirection, 0) << "row " << row;
        if (order != 0)
            continue;
        // Equal last names are the one case in which the second key decides, so first names are
        // compared just for these pairs.
        ++ties;
        ASSERT_LE(collator.compare(model.index(row - 1, 1).data().toString(),
                                   model.index(row, 1).data().toString()) *
                      firstDirection,
                  0)
            << "row " << row;
    }
    EXPECT_GT(ties, 100) << "the tree repeats last names, so the second key matters";

    // A click selects the row in the controller; the focused table draws it blue. (The table
    // followed the selected object to its new place on each sort: back to the top first.)
    table->scrollToTop();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model.index(2, 0)).center());
    EXPECT_EQ(controller.selectionIndexes(), QList<int>({2}));
    // Focus depends on the window becoming active, which the window system may report later, so
    // the test waits before it reads the colour.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return table->hasFocus(); }));
    const QColor focused = rowColour(*table, 2);
    // A margin between the channels is tested and not an exact colour, so the shade may change as
    // long as it stays clearly blue.
    EXPECT_GT(focused.blue(), focused.red() + 60) << "blue while focused";
    EXPECT_TRUE(WidgetTest::saveScreenshot(&window, QStringLiteral("selection-table-focused")).ok());

    field->setFocus();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !table->hasFocus(); }));
    const QColor unfocused = rowColour(*table, 2);
    // Red and blue nearly equal means no blue tint; the next check rules out a dark colour.
    EXPECT_LT(std::abs(unfocused.red() - unfocused.blue()), 12) << "grey without the focus";
    EXPECT_GT(unfocused.red(), 120);
    EXPECT_TRUE(WidgetTest::saveScreenshot(&window, QStringLiteral("selection-table-unfocused")).ok());

    // With the alternate colour switched off, the same unfocused row must turn blue again without
    // regaining the focus.
    table->setUseAlternateColorIfNotFirstResponder(false);
    const QColor stays = rowColour(*table, 2);
    EXPECT_GT(stays.blue(), stays.red() + 60) << "blue out of focus when asked";

    // An unselected row keeps the table's background.
    EXPECT_EQ(rowColour(*table, 5), table->palette().color(QPalette::Base));
}

TEST_F(SelectionTablesTest, AnEmptyListShowsItsHelpTextOnlyWhenItFits)
{
    ArrayController controller;
    controller.setEntityContent(&context(), u"Person"_s);
    ArrayTableModel model(&controller);
    model.setColumns({{u"name"_s, u"fullName"_s, u"Name"_s}});
    AquaSelectionInfoTableView table;
    table.setModel(&model);
    table.resize(400, 300);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&table));

    table.setEmptyListInformativeString(u"Add a person with the plus button below."_s);
    EXPECT_TRUE(table.textFadeRunning());
    EXPECT_FLOAT_EQ(table.textFadeAlpha(), 0);
    // The steps are called by hand, so the test need not wait for a real timer. Each step adds
    // 0.03: 33 steps reach 0.99 and the 34th would give 1.02, so the final value of exactly 1
    // shows that it is capped.
    for (int step = 0; step < 34 && table.textFadeRunning(); ++step)
        table.textFadeTimer();
    EXPECT_FALSE(table.textFadeRunning()) << "a full fade takes 34 steps";
    EXPECT_FLOAT_EQ(table.textFadeAlpha(), 1);
    const QRectF place = table.helpTextRect();
    ASSERT_FALSE(place.isEmpty());
    // The table is 400 wide, and 50 off each side leaves 300.
    EXPECT_DOUBLE_EQ(place.width(), 300) << "50 points in from both sides";
    EXPECT_TRUE(WidgetTest::saveScreenshot(&table, QStringLiteral("selection-table-empty-help-text")).ok());

    // Setting the text again fades in again from transparent; stopping leaves it fully visible.
    table.setEmptyListInformativeString(u"Again"_s);
    table.textFadeTimer();
    // A single step from transparent gives 0.03, which shows that the second text did not carry on
    // from the full opacity of the first.
    EXPECT_NEAR(table.textFadeAlpha(), 0.03, 1e-6);
    table.stopTextFadeTimer();
    EXPECT_FLOAT_EQ(table.textFadeAlpha(), 1);

    struct Case {
        const char *what;
        std::function<void()> change;
    };
    const Case hidden[] = {
        {"the setting is off",
         [] { UserDefaults::standard().setValue(QStringLiteral("showHelpTextInEmptyList"), false); }},
        {"the table is too low", [&] { table.resize(400, 40); }},
        {"the list has a row",
         [&] {
             (void)context().insertNewObject(u"Person"_s);
             context().processPendingChanges();
         }},
    };
    for (const Case &c : hidden) {
        c.change();
        // An empty rectangle is how the table says that it shows no help text.
        EXPECT_TRUE(table.helpTextRect().isEmpty()) << c.what;
    }
}

TEST_F(SelectionTablesTest, ReturnRightClickAndBackspaceReachTheirDelegates)
{
    Person *anna = person(u"Anna"_s, u"Adler"_s);
    Person *bert = person(u"Bert"_s, u"Berg"_s);
    context().processPendingChanges();
    ArrayController controller;
    // Sorting by last name fixes the rows: Adler is row 0 and Berg row 1. The clicks below rely on
    // that.
    controller.setSortDescriptors({SortDescriptor(u"lastName"_s)});
    controller.setEntityContent(&context(), u"Person"_s);
    ArrayTableModel model(&controller);
    model.setColumns({{u"name"_s, u"fullName"_s, u"Name"_s}});
    AquaSelectionContextualTableView table;
    table.setModel(&model);
    model.attachSelectionModel(table.selectionModel());
    table.setArrayControllerForContextualMenuSelection(&controller);
    table.resize(300, 200);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&table));

    // Return without a double action takes the default handling; with one it acts.
    int doubles = 0;
    QTest::keyClick(&table, Qt::Key_Return);
    EXPECT_EQ(doubles, 0);
    table.setDoubleAction([&doubles](AquaSelectionTableView *) { ++doubles; });
    QTest::keyClick(&table, Qt::Key_Return);
    EXPECT_EQ(doubles, 1);

    // A right click on the unselected row selects it alone and builds the menu for it.
    QMenu menu;
    QList<ManagedObject *> offered;
    const QPoint second = table.visualRect(model.index(1, 0)).center();
    // The row is selected before the delegate is looked for, so the call changes the selection
    // even though it returns no menu.
    EXPECT_EQ(table.menuForEvent(second), nullptr) << "no delegate, no menu";
    EXPECT_EQ(controller.selectedObject(), bert) << "the row is still selected";
    // The call above selected Bert, so the selection goes back to Anna to let the next right click
    // meet an unselected row again.
    controller.setSelectedObjects({anna});
    table.setContextualMenuDelegate([&](const QList<ManagedObject *> &objects) {
        offered = objects;
        return &menu;
    });
    EXPECT_EQ(table.menuForEvent(second), &menu);
    // The delegate receives the clicked object alone; Anna, selected until then, is not among the
    // objects.
    EXPECT_EQ(offered, QList<ManagedObject *>({bert}));

    // Backspace goes to the keyboard delegate; a refusal falls through to the table.
    bool handle = false;
    int asked = 0;
    // The first callback answers the deletion keys, and its result says whether it dealt with
    // them. The second callback is left empty.
    table.setKeyboardDelegate({[&] {
                                   ++asked;
                                   if (handle)
                                       (void)controller.removeSelectedObjects();
                                   return handle;
                               },
                               {}});
    QTest::keyClick(&table, Qt::Key_Backspace);
    EXPECT_EQ(asked, 1);
    // The delegate was asked but refused, so both persons are still there.
    EXPECT_EQ(controller.count(), 2);
    handle = true;
    // Delete takes the same route as Backspace.
    QTest::keyClick(&table, Qt::Key_Delete);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(controller.count(), 1);
    // Bert is the one removed because the right click above left him selected. The object can
    // still be asked for its state after the removal.
    EXPECT_TRUE(bert->isDeleted());
}

TEST_F(SelectionTablesTest, TopicRowsDrawThemselvesAndTheDelegateChoosesTheSelectable)
{
    Person *anna = person(u"Anna <b>bold</b>"_s, u"Adler"_s, true);
    AquaSelectionTopicTableView table;
    std::vector<std::unique_ptr<AquaSelectionTopicTableView_BaseRow>> rows;
    rows.push_back(std::make_unique<AquaSelectionTopicTableView_TopicRow>(&table, u"Parents"_s));
    rows.push_back(std::make_unique<AquaSelectionTopicTableView_PersonRow>(&table, anna));
    rows.back()->setDrawTopOverhangShadow(true);
    // The table takes over the row objects, so from here on they are reached through the table and
    // no longer through the local vector.
    table.setItems(std::move(rows));
    table.resize(300, 120);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&table));
    EXPECT_EQ(table.rowHeight(0), 14);
    EXPECT_EQ(table.rowHeight(1), 19);

    // The person line names the person as plain text: the markup in the name stays as typed.
    const auto pieces = AquaSelectionTopicTableView_PersonRow::stringWithGenderForPerson(anna);
    QString line;
    // The line is made of separate pieces, and joining their texts gives what the row reads as.
    // The expected line starts with a space before the name.
    for (const auto &piece : pieces)
        line += piece.text;
    EXPECT_EQ(line, u" Anna <b>bold</b> Adler"_s);

    // Without a delegate no row can be selected.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.visualRect(table.model()->index(1, 0)).center());
    EXPECT_TRUE(table.selectionModel()->selectedRows().isEmpty());

    AquaSelectionTopicTableView_BaseRow *chosen = nullptr;
    // The first callback decides whether a row may be selected, here person rows alone; the second
    // is told which row was chosen.
    table.setTopicTableViewDelegate({[](AquaSelectionTopicTableView_BaseRow *row) {
                                         return dynamic_cast<AquaSelectionTopicTableView_PersonRow *>(row) !=
                                                nullptr;
                                     },
                                     [&chosen](AquaSelectionTopicTableView_BaseRow *row) { chosen = row; }});
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.visualRect(table.model()->index(0, 0)).center());
    // The refused click must not reach the second callback either, so the pointer keeps its
    // initial null.
    EXPECT_EQ(chosen, nullptr) << "a topic row cannot be selected";
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.visualRect(table.model()->index(1, 0)).center());
    ASSERT_NE(chosen, nullptr);
    // The cast needs no check because the predicate lets nothing but person rows through.
    EXPECT_EQ(static_cast<AquaSelectionTopicTableView_PersonRow *>(chosen)->person(), anna);
    EXPECT_TRUE(WidgetTest::saveScreenshot(&table, QStringLiteral("topic-table")).ok());

    // New rows leave nothing selected, and the delegate hears that nothing is.
    int told = 0;
    // This delegate replaces the first while the person row is still selected, so the count covers
    // just what happens from here on.
    table.setTopicTableViewDelegate({[](AquaSelectionTopicTableView_BaseRow *) { return true; },
                                     [&](AquaSelectionTopicTableView_BaseRow *row) {
                                         chosen = row;
                                         ++told;
                                     }});
    std::vector<std::unique_ptr<AquaSelectionTopicTableView_BaseRow>> again;
    again.push_back(std::make_unique<AquaSelectionTopicTableView_PersonRow>(&table, anna));
    table.setItems(std::move(again));
    EXPECT_TRUE(table.selectionModel()->selectedRows().isEmpty());
    // Exactly one call is expected. The pointer still held the old row until then, so finding null
    // in it proves that the callback itself delivered the null.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(chosen, nullptr) << "the selected row went with the old rows";

    // Nothing was selected: nothing changed, nothing to tell.
    std::vector<std::unique_ptr<AquaSelectionTopicTableView_BaseRow>> none;
    // An empty list of rows is allowed and clears the table. The count stays at 1 because the
    // selection was empty before and after.
    table.setItems(std::move(none));
    EXPECT_EQ(table.model()->rowCount(), 0);
    EXPECT_EQ(told, 1);
}

TEST(MyImageCellTest, ImagesScaleProportionallyAndCentre)
{
    struct Case {
        QSizeF image;
        QRectF frame;
        QRectF expected;
    };
    const Case cases[] = {
        {{10, 5}, {0, 0, 40, 40}, {0, 10, 40, 20}},       // enlarged, vertically centred
        {{100, 400}, {10, 10, 40, 40}, {25, 10, 10, 40}}, // reduced, horizontally centred
        {{0, 0}, {0, 0, 40, 40}, {}},
    };
    // The smaller of the two ratios is the scale. For 10 by 5 in 40 by 40 it is min(4, 8) = 4,
    // giving 40 by 20 with (40 - 20) / 2 = 10 above. For 100 by 400 it is min(0.4, 0.1) = 0.1,
    // giving 10 by 40 at x = 10 + (40 - 10) / 2 = 25. An image without a size has no scale and
    // yields an empty rectangle.
    for (const Case &c : cases)
        EXPECT_EQ(MyImageCell::imageRectInFrame(c.image, c.frame), c.expected);
}

TEST(MyImagePopUpButtonTest, APlainClickOpensTheMenuBelowTheButton)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::darkGray);
    MyImagePopUpButton button(QRect(0, 0, 48, 32), image);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton); // no menu: nothing happens
    auto *menu = new QMenu;
    menu->addAction(u"Events"_s);
    button.setPopUpMenu(menu);
    // The button is 32 high, so 11 below its bottom edge is 43, measured from the button's own top
    // left corner.
    EXPECT_EQ(button.menuPosition(), QPoint(12, 43)) << "11 points below the bottom edge";
    QTest::mouseClick(&button, Qt::LeftButton);
    // The click has to return while the menu is still open, because the menu is closed from here;
    // a click that blocked until the menu closed would never reach this line.
    EXPECT_TRUE(WidgetTest::waitUntil([menu] { return menu->isVisible(); }));
    menu->close();
}

} // namespace
