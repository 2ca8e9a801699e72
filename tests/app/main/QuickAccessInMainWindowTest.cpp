// The bookmarks pull-down of the toolbar as a user meets it in the main window of the sample
// document: what its menu lists, what choosing an entry opens, and the sheet that edits bookmarks.

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/shell/QuickAccessController.h"
#include "app/ui/AquaSelectionTableView.h"
#include "editing/persons/PersonListPane.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaURL.h"
#include "model/Person.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Drives the bookmarks menu of the main window with real clicks and key presses, then checks what
// the window, the model and the edit sheet show. Most steps go through clickBookmarks, which opens
// the menu, records its entries and lets a callback pick one while the menu is still open. Persons
// are looked up by full name in the document's object context, so the tests compare the very
// objects that the menu and the tables refer to. Since panes and sheets may appear after a click
// has returned, the tests poll for them before reading them. A separate test without the window
// checks the badge drawn on label images.
class QuickAccessInMainWindowTest : public SampleDocumentWindow {
protected:
    // Goes from the toolbar action with the expected object name to the widget the toolbar made
    // for it, then to the tool button inside. Answers null if no action has that name or if the
    // action has no widget, so callers check the result first.
    QToolButton *bookmarksButton() const
    {
        for (QAction *action : window()->toolbar()->actions()) {
            if (action->objectName() == u"QuickAccessMenu") {
                QWidget *item = window()->toolbar()->widgetForAction(action);
                return item ? item->findChild<QToolButton *>() : nullptr;
            }
        }
        return nullptr;
    }

    // Fetches the persons anew on each call and answers the first whose full name matches exactly.
    // A failed fetch or an unknown name records a failure without ending the test, so callers
    // still have to assert that the pointer is not null.
    Person *personNamed(const QString &fullName)
    {
        const Result<QList<ManagedObject *>> fetched =
            context().executeFetchRequest(FetchRequest(u"Person"_s));
        EXPECT_TRUE(fetched);
        // A failed fetch is replaced by an empty list, so the loop is skipped and the failure
        // below is reported too.
        for (ManagedObject *object : fetched ? *fetched : QList<ManagedObject *>()) {
            auto *person = static_cast<Person *>(object);
            if (person->fullName() == fullName)
                return person;
        }
        ADD_FAILURE() << "no person " << fullName.toStdString();
        return nullptr;
    }

    // Clicks the bookmarks button; `inMenu` runs on the open menu (from the menu's own loop) and
    // answers the entry to choose with the keyboard, or nullptr to close the menu with Escape.
    // Answers the menu's entries as a user sees them: separators as "---", disabled entries in
    // brackets.
    QStringList clickBookmarks(const std::function<QAction *(QMenu *menu)> &inMenu = {})
    {
        // The click does not return while the menu is open, because the menu runs its own event
        // loop. The work on the open menu is therefore done by a timer that is started before the
        // click and fires inside that loop.
        QToolButton *button = bookmarksButton();
        EXPECT_NE(button, nullptr);
        if (!button)
            return {};
        QStringList entries;
        bool done = false;
        QTimer reader;
        reader.setInterval(0);
        QObject::connect(&reader, &QTimer::timeout, [&] {
            // The timer may fire before the menu is up, in which case this tick does nothing and
            // the next one tries again.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || done)
                return;
            // Set before the callback runs, because a callback that processes events, for instance
            // to take a screenshot, could let the timer fire again and handle the same menu twice.
            done = true;
            for (QAction *action : menu->actions()) {
                if (action->isSeparator())
                    entries.append(u"---"_s);
                else
                    entries.append(action->isEnabled() ? action->text() : u'[' + action->text() + u']');
            }
            QAction *chosen = inMenu ? inMenu(menu) : nullptr;
            if (chosen) {
                // Return triggers the menu's active entry, so the chosen one has to be made active
                // first.
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                // Without a choice the menu must still be closed, or the click below would never
                // return.
                QTest::keyClick(menu, Qt::Key_Escape);
            }
        });
        reader.start();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(done) << "the menu opened";
        return entries;
    }

    // Matches the whole text, so entries that carry a birth date need it in the argument as well.
    // If nothing matches, the failure is recorded and the null result makes clickBookmarks close
    // the menu with Escape instead of hanging.
    static QAction *entry(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }
};

TEST_F(QuickAccessInMainWindowTest, TheToolbarShowsTheDocumentsPullDownButton)
{
    QToolButton *button = bookmarksButton();
    ASSERT_NE(button, nullptr) << "the program's own toolbar has the bookmarks item";
    EXPECT_EQ(button, document()->quickAccessController()->popUpButton());
    EXPECT_EQ(button->text(), u"Open Bookmark"_s);
    EXPECT_EQ(button->height(), 24);
    EXPECT_EQ(button->minimumSize(), QSize(150, 24));
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
}

TEST_F(QuickAccessInMainWindowTest, WithNothingBookmarkedTheMenuShowsHeadlinesAndEditItems)
{
    // The brackets mark the three headlines as disabled entries. Separators stand between the
    // groups and not after the last one, which gives eight entries in all.
    EXPECT_EQ(clickBookmarks(), (QStringList{u"[Persons]"_s, u"Edit Bookmarked Persons …"_s, u"---"_s,
                                             u"[Families]"_s, u"Edit Bookmarked Families …"_s, u"---"_s,
                                             u"[Media]"_s, u"Edit Bookmarked Media …"_s}));
}

TEST_F(QuickAccessInMainWindowTest, BookmarksAreListedByNameAndChoosingOneOpensItsEditor)
{
    // Bookmarked against the order of their names.
    for (const char *name : {"Marjorie Lee Smith", "Anna Hansdotter", "Hans Peter Smith"}) {
        Person *person = personNamed(QString::fromUtf8(name));
        ASSERT_NE(person, nullptr);
        person->setIsBookmarked(true);
    }
    Person *anna = personNamed(u"Anna Hansdotter"_s);
    ASSERT_NE(anna, nullptr);
    Family *family = nullptr;
    const Result<QList<ManagedObject *>> families = context().executeFetchRequest(FetchRequest(u"Family"_s));
    ASSERT_TRUE(families);
    ASSERT_FALSE(families->isEmpty());
    family = static_cast<Family *>(families->front());
    family->setIsBookmarked(true);
    auto *medium = static_cast<MediaURL *>(*context().insertNewObject(u"MediaURL"_s));
    medium->setTitle(u"Parish register"_s);
    medium->setUrl(u"https://example.org/register"_s);
    medium->setIsBookmarked(true);
    context().processPendingChanges();

    // The sidebar choice leaves a path of one pane. That is the base for the counts below, where
    // the three chosen bookmarks make it grow to 2, 3 and 4.
    clickSidebarItem(u"Persons"_s);
    const QStringList before = pathTitles();
    ASSERT_EQ(before.size(), 1);

    QStringList persons;
    const QStringList entries = clickBookmarks([&](QMenu *menu) {
        screenshotWithSheet(menu, u"QuickAccess_MenuOpen"_s);
        for (QAction *action : menu->actions()) {
            // Picks out person entries by the object stored in the action, not by their text, so
            // headlines, edit items and the other groups drop out.
            if (dynamic_cast<Person *>(KeyValueCoding::fromVariant(action->data())))
                persons.append(action->text());
        }
        // Entry 0 is the Persons headline, so entry 1 is the first bookmarked person.
        EXPECT_FALSE(menu->actions().at(1)->icon().isNull()) << "a person shows the gender icon";
        return entry(menu, anna->fullNameWithBirthDateIfAvailable());
    });
    // Ends the test on a wrong count, since the index accesses below need three elements.
    ASSERT_EQ(persons.size(), 3);
    EXPECT_TRUE(persons.at(0).startsWith(u"Anna Hansdotter"_s)) << persons.join(u'|').toStdString();
    EXPECT_TRUE(persons.at(1).startsWith(u"Hans Peter Smith"_s));
    EXPECT_TRUE(persons.at(2).startsWith(u"Marjorie Lee Smith"_s));
    // A missing entry cannot pass by accident: its index would be -1, while the right side is at
    // least 0 even if the headline were missing too.
    EXPECT_EQ(entries.indexOf(family->objectDescription()), entries.indexOf(u"[Families]"_s) + 1);
    const QString mediumTitle = medium->objectDescription();
    EXPECT_EQ(mediumTitle, u"Link Parish register"_s) << "a medium shown nowhere names no containers";
    EXPECT_EQ(entries.indexOf(mediumTitle), entries.indexOf(u"[Media]"_s) + 1);

    // Anna's editor follows the pane that was shown.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return pathTitles().size() == 2; }));
    EXPECT_EQ(pathTitles().front(), before.front());
    EXPECT_EQ(currentPane()->functionPaneDescription()->functionPaneName(), u"EditPersonPane"_s);
    // Compares pointers, so the editor must hold this very person and not just one with the same
    // name.
    EXPECT_EQ(
        KeyValueCoding::fromVariant(
            currentPane()->functionPaneDescription()->localFunctionPaneAttributes().value(u"personObject"_s)),
        anna);
    screenshot(u"QuickAccess_PersonOpened"_s);

    clickBookmarks([&](QMenu *menu) { return entry(menu, family->objectDescription()); });
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return pathTitles().size() == 3; }));
    EXPECT_EQ(currentPane()->functionPaneDescription()->functionPaneName(), u"EditFamilyPane"_s);

    clickBookmarks([&](QMenu *menu) { return entry(menu, mediumTitle); });
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return pathTitles().size() == 4; }));
    EXPECT_EQ(currentPane()->functionPaneDescription()->functionPaneName(), u"EditMediaURLPane"_s);
}

TEST_F(QuickAccessInMainWindowTest, ABookmarkSetInThePersonListShowsAtTheNextOpening)
{
    clickSidebarItem(u"Persons"_s);
    auto *list = dynamic_cast<PersonListPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    QAbstractItemView *table = list->personListTableView();
    clickRow(table, 0);
    // Takes the object behind row 0 from the model, the same row that the context menu is opened
    // on below.
    auto *person = dynamic_cast<Person *>(
        KeyValueCoding::fromVariant(table->model()->index(0, 0).data(ArrayTableModel::ObjectRole)));
    ASSERT_NE(person, nullptr);
    // Checked before the bookmark is set, so that finding the name afterwards proves the change.
    EXPECT_FALSE(clickBookmarks().contains(person->fullNameWithBirthDateIfAvailable()));

    ASSERT_TRUE(rightClickRowAndChoose(table, 0, u"Add Bookmark"_s));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return person->isBookmarked(); }));

    EXPECT_TRUE(clickBookmarks().contains(person->fullNameWithBirthDateIfAvailable()));
}

TEST_F(QuickAccessInMainWindowTest, TheSheetMovesObjectsInAndOutOfTheBookmarks)
{
    Person *hanna = personNamed(u"Hanna Smith"_s);
    ASSERT_NE(hanna, nullptr);
    clickBookmarks([&](QMenu *menu) { return entry(menu, u"Edit Bookmarked Persons …"_s); });
    QDialog *dialog = nullptr;
    // More than one table in the window may bear this name, so the visible one decides, and its
    // top-level widget is the sheet. The result stays null until that widget is a dialog.
    ASSERT_TRUE(WidgetTest::waitUntil([&] {
        for (auto *table : window()->findChildren<AquaSelectionTableView *>(u"availableTableView"_s)) {
            if (table->isVisible())
                dialog = qobject_cast<QDialog *>(table->window());
        }
        return dialog != nullptr;
    }));
    // Not null here, since the dialog was itself found through a visible table of this name.
    auto *available = dialog->findChild<AquaSelectionTableView *>(u"availableTableView"_s);
    auto *bookmarked = dialog->findChild<AquaSelectionTableView *>(u"bookmarkedTableView"_s);
    ASSERT_NE(bookmarked, nullptr);
    // Finds the row that holds the given object, or -1 if the view does not list it. Rows are
    // looked up again after each move, because moving an object shifts the rows of both tables.
    const auto rowOf = [](QAbstractItemView *view, const ManagedObject *object) {
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            if (KeyValueCoding::fromVariant(view->model()->index(row, 0).data(ArrayTableModel::ObjectRole)) ==
                object)
                return row;
        }
        return -1;
    };
    const int persons = available->model()->rowCount();
    EXPECT_GT(persons, 10);
    EXPECT_EQ(bookmarked->model()->rowCount(), 0);
    ASSERT_GE(rowOf(available, hanna), 0);

    doubleClickRow(available, rowOf(available, hanna), 2);
    EXPECT_TRUE(hanna->isBookmarked());
    EXPECT_EQ(rowOf(available, hanna), -1) << "gone from the left";
    EXPECT_GE(rowOf(bookmarked, hanna), 0) << "shown on the right";
    EXPECT_EQ(available->model()->rowCount(), persons - 1);
    screenshotWithSheet(dialog, u"QuickAccess_EditBookmarksSheet"_s);

    // The menu lists it at once.
    EXPECT_TRUE(clickBookmarks().contains(hanna->fullNameWithBirthDateIfAvailable()));

    // The same gesture in the right table takes the bookmark away again and empties that table.
    doubleClickRow(bookmarked, rowOf(bookmarked, hanna), 2);
    EXPECT_FALSE(hanna->isBookmarked());
    EXPECT_GE(rowOf(available, hanna), 0);
    EXPECT_EQ(bookmarked->model()->rowCount(), 0);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return !dialog || !dialog->isVisible(); }));
}

TEST(QuickAccessBadgeTest, TheBadgeCoversTheLowerRightTenByTen)
{
    // A null label image still gives a usable picture.
    EXPECT_FALSE(QuickAccessController::addBookmarkedImageToLabelImage(QImage()).isNull());
    QImage label(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A fully transparent label means that whatever is opaque afterwards comes from the badge.
    label.fill(Qt::transparent);
    const QImage badged = QuickAccessController::addBookmarkedImageToLabelImage(label);
    ASSERT_EQ(badged.size(), QSize(16, 16));
    EXPECT_TRUE(label.pixelColor(10, 10).alpha() == 0) << "the label image itself is untouched";
    bool insideDrawn = false;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Ten points at the lower right of a 16 point image start at 16 - 10 = 6 in both
            // directions. Outside them every pixel must stay transparent, while inside one drawn
            // pixel is enough, as the badge need not fill its square.
            const bool inside = x >= 6 && y >= 6;
            if (!inside)
                EXPECT_EQ(badged.pixelColor(x, y).alpha(), 0) << x << "," << y;
            else if (badged.pixelColor(x, y).alpha() > 0)
                insideDrawn = true;
        }
    }
    EXPECT_TRUE(insideDrawn);
}

} // namespace
