// The family list in the main window of the sample document.

#include "editing/families/FamilyListPane.h"
#include "model/Family.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QAbstractItemView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class FamilyListPaneTest : public SampleDocumentWindow {};

TEST_F(FamilyListPaneTest, TheBookmarkCommandActsOnlyOnASingleSelectedFamily)
{
    clickSidebarItem(u"Families"_s);
    auto *list = dynamic_cast<FamilyListPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    ArrayController *families = list->familyArrayController();
    // The controller's order is taken to match the table's rows, so objects 0 and 1 are the
    // families clicked at rows 0 and 1 below.
    ASSERT_GE(families->count(), 2);
    auto *first = dynamic_cast<Family *>(families->objectAt(0));
    auto *second = dynamic_cast<Family *>(families->objectAt(1));
    ASSERT_TRUE(first && second);
    QAbstractItemView *table = list->familyListTableView();

    // Two selected: the command is there (it reads the first) but flips nothing.
    clickRow(table, 0);
    const QModelIndex secondRow = table->model()->index(1, 0);
    // The Control modifier adds row 1 to the selection made by the plain click; a second plain
    // click would replace it and leave one family selected.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table->visualRect(secondRow).center());
    ASSERT_EQ(families->selectedObjects().size(), 2);
    EXPECT_TRUE(rightClickRowAndChoose(table, 0, u"Add Bookmark"_s));
    EXPECT_FALSE(first->isBookmarked());
    EXPECT_FALSE(second->isBookmarked());

    // A plain click drops row 0 from the selection, so the command now has exactly one family to
    // act on.
    clickRow(table, 1);
    ASSERT_EQ(families->selectedObjects().size(), 1);
    EXPECT_TRUE(rightClickRowAndChoose(table, 1, u"Add Bookmark"_s));
    EXPECT_FALSE(first->isBookmarked());
    EXPECT_TRUE(second->isBookmarked());
    // The title follows the bookmark state: once flipped, the row offers the removing command,
    // which restores the initial state.
    EXPECT_TRUE(rightClickRowAndChoose(table, 1, u"Remove Bookmark"_s));
    EXPECT_FALSE(second->isBookmarked());
}

} // namespace
