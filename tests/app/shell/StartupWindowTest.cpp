// The start window: the recent documents it lists and opens, and its look.

#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/shell/StartupWindowController.h"
#include "app/shell/StartupWindowViews.h"
#include "model/ContextOperations.h"
#include "platform/foundation/Folders.h"
#include "tests/support/ShellFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>

// Drives the start window through the shell's own controller and checks which recent documents it
// lists, how selecting, keys and buttons open, create or quit, and that it is drawn whole. The
// tests that need recent documents note them before opening the window, and the one noted last
// stands in row 0. Focus and shortcuts go by the active window, so the key tests show the window,
// wait until it is exposed and activate it before sending a key. Questions to the user are
// recorded by the fixture in fileRequests and alerts, whose counts grow over a test.
class StartupWindowTest : public ShellFixture {
protected:
    // The start window on screen and active, as at launch; null when it does not come up.
    QWidget *showStartWindow()
    {
        StartupWindowController *start = controller().startupWindowController();
        start->open(nullptr);
        QWidget *window = start->window();
        // Exposure has to come before activation: a window that is not on screen cannot take the
        // keyboard. Callers assert on the null result before they use the window.
        if (!WidgetTest::showAndWaitExposed(window))
            return nullptr;
        QApplication::setActiveWindow(window);
        return window;
    }
    // The tree grows from nothing each time the window shows: hold it fully grown for a picture
    // and check that it is drawn.
    static void holdTreeGrown(QWidget *window)
    {
        auto *view = window->findChild<StartupAnimationView *>();
        // A failed ASSERT leaves this helper only; the calling test records the failure and goes
        // on.
        ASSERT_NE(view, nullptr);
        // A running animation could move the progress between the two pictures below, so it is
        // held first.
        if (auto *animation = view->findChild<QVariantAnimation *>())
            animation->pause();
        // The same view drawn at 0 and at 1 must give two different pictures. It is left at 1,
        // which is the state a screenshot taken afterwards shows.
        view->setProgress(0);
        const QImage bare = view->grab().toImage();
        view->setProgress(1);
        EXPECT_NE(view->grab().toImage(), bare) << "the tree is not drawn";
    }
};

TEST_F(StartupWindowTest, RecentDocumentsInTheTrashAreNotListed)
{
    const QString kept = path(QStringLiteral("Kept.arbsql"));
    const QString trashed = path(QStringLiteral("Gone.arbsql"));
    makeCurrentStore(kept, 9);
    makeCurrentStore(trashed, 9);
    // The order of noting decides the rows: the trashed file first and the kept one second gives
    // kept in row 0 and trashed in row 1.
    controller().noteNewRecentDocumentURL(trashed);
    controller().noteNewRecentDocumentURL(kept);
    const Result<QString> inTrash = Folders::moveToTrash(trashed);
    ASSERT_TRUE(inTrash) << inTrash.error().toStdString();
    // The path inside the trash is noted last and would stand in row 0 if it were accepted. The
    // list below still has two entries: the trash path is left out, while the old path stays
    // although no file is there any more.
    controller().noteNewRecentDocumentURL(*inTrash);

    StartupWindowController *start = controller().startupWindowController();
    start->open(nullptr);
    EXPECT_EQ(start->recentDocuments(), (QStringList{kept, trashed}));
    QTableWidget *table = start->recentDocumentsTableView();
    ASSERT_EQ(table->rowCount(), 2);
    // Column 1 holds the name without its ending, so Kept.arbsql reads "Kept"; column 2 holds the
    // date.
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Kept"));
    EXPECT_FALSE(table->item(0, 2)->text().isEmpty());
    EXPECT_TRUE(table->item(1, 2)->text().isEmpty()) << "a file that is gone shows no date";
}

TEST_F(StartupWindowTest, DoubleClickingARecentDocumentOpensItAndClosesTheWindow)
{
    const QString file = path(QStringLiteral("Recent.arbsql"));
    makeCurrentStore(file, 9);
    // This file is not created. Noted before the real one, it ends up in row 1, and the real file
    // in row 0.
    controller().noteNewRecentDocumentURL(path(QStringLiteral("Missing.arbsql")));
    controller().noteNewRecentDocumentURL(file);
    StartupWindowController *start = controller().startupWindowController();
    start->open(nullptr);

    // The two attempts that must open nothing come before the good one, because a successful open
    // closes the window and would hide what they left behind.
    start->openSelectedRecentDocument(); // no row selected
    EXPECT_TRUE(controller().documents().isEmpty());
    start->recentDocumentsTableView()->selectRow(1);
    start->openSelectedRecentDocument(); // the missing file
    EXPECT_TRUE(controller().documents().isEmpty());
    EXPECT_TRUE(start->isOpen());

    start->recentDocumentsTableView()->selectRow(0);
    start->openSelectedRecentDocument();
    ASSERT_EQ(controller().documents().size(), 1);
    EXPECT_EQ(controller().documents().front()->fileURL(), file);
    EXPECT_FALSE(start->isOpen());
}

TEST_F(StartupWindowTest, CancellingTheOpenDialogKeepsTheWindowAndNewClosesIt)
{
    StartupWindowController *start = controller().startupWindowController();
    start->open(nullptr);
    start->openDialog();
    // The dialog is asked for once and yields no document, so the window has to stay for another
    // choice; newDocument() then does produce one, and only that closes the window.
    EXPECT_EQ(fileRequests.size(), 1);
    EXPECT_TRUE(start->isOpen());
    start->newDocument();
    EXPECT_EQ(controller().documents().size(), 1);
    EXPECT_FALSE(start->isOpen());
}

TEST_F(StartupWindowTest, TheAnimationGrowsAndPlaysOnlyWhileShown)
{
    StartupAnimationView view;
    // Both pictures are taken at this one size, since images of different sizes would compare
    // unequal whatever was drawn.
    view.resize(200, 200);
    view.setProgress(0);
    const QImage empty = view.grab().toImage();
    view.setProgress(1);
    const QImage grown = view.grab().toImage();
    EXPECT_NE(empty, grown);
    // grab() draws the view without showing it, so two drawings have happened by now and the
    // animation must still be at rest; being shown is what starts it.
    EXPECT_FALSE(view.isPlaying());
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&view));
    EXPECT_TRUE(view.isPlaying());
    view.hide();
    EXPECT_FALSE(view.isPlaying());
}

TEST_F(StartupWindowTest, ShowsEveryButtonWholeWithItsTextAndTheRecentDocument)
{
    const QString file = path(QStringLiteral("Smith Family.arbsql"));
    makeCurrentStore(file, 9);
    controller().noteNewRecentDocumentURL(file);
    StartupWindowController *start = controller().startupWindowController();
    start->open(nullptr);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(start->window()));
    holdTreeGrown(start->window());

    const QRect inside = start->window()->rect();
    const QList<StartupWindowButton *> buttons = start->window()->findChildren<StartupWindowButton *>();
    // The exact count keeps the loop below from passing on an empty list. Adding or removing a
    // button of this class means changing the number.
    ASSERT_EQ(buttons.size(), 8);
    for (const StartupWindowButton *button : buttons) {
        SCOPED_TRACE(qPrintable(button->objectName()));
        EXPECT_TRUE(button->isVisible());
        EXPECT_FALSE(button->text().isEmpty());
        EXPECT_FALSE(button->text().startsWith(u'_')) << "a string key instead of its text";
        // A button's own position counts from its parent, so its corner is mapped to the window
        // before it is compared with the window's rectangle.
        const QRect frame(button->mapTo(start->window(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(inside.contains(frame)) << "outside the window";
        // The text is drawn with 10 pixels either side.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 20, button->width())
            << "text cut off";
    }
    QTableWidget *table = start->recentDocumentsTableView();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Smith Family"));
    EXPECT_FALSE(table->visualItemRect(table->item(0, 1)).isEmpty());
    const Result<QString> shot = WidgetTest::saveScreenshot(start->window(), QStringLiteral("start-window"));
    EXPECT_TRUE(shot) << shot.error().toStdString();
}

TEST_F(StartupWindowTest, TheKeyboardCreatesOpensQuitsAndMovesWithVisibleFocus)
{
    const QString file = path(QStringLiteral("Recent.arbsql"));
    makeCurrentStore(file, 9);
    controller().noteNewRecentDocumentURL(file);
    StartupWindowController *start = controller().startupWindowController();
    QWidget *window = showStartWindow();
    ASSERT_NE(window, nullptr);
    QTableWidget *table = start->recentDocumentsTableView();
    EXPECT_EQ(QApplication::focusWidget(), table) << "the keyboard starts on the recent documents";
    EXPECT_EQ(table->currentRow(), 0);

    // Ctrl+O asks for a file (cancelled here); the window stays.
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(fileRequests.size(), 1);
    EXPECT_TRUE(start->isOpen());

    // Tab moves the focus to a button, which shows it.
    auto *newButton =
        window->findChild<StartupWindowButton *>(QStringLiteral("_StartupWindow_NewFileButton"));
    ASSERT_NE(newButton, nullptr);
    // The button is pictured with the focus first and again after Tab has moved the focus on; if
    // the two pictures were equal, a keyboard user could not see where they stand.
    newButton->setFocus();
    const QImage focused = newButton->grab().toImage();
    // The key goes to the widget that has the focus, as a real Tab would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), newButton);
    EXPECT_TRUE(qobject_cast<StartupWindowButton *>(QApplication::focusWidget()));
    EXPECT_NE(newButton->grab().toImage(), focused) << "the focus is not drawn";

    // Return on the recent document the keyboard stands on opens it, selected or not.
    table->setFocus();
    // The current row and the selection are two things here: row 0 is current while nothing is
    // selected. Return goes by the current row, whereas openSelectedRecentDocument() opens nothing
    // without a selection.
    EXPECT_TRUE(table->selectedItems().isEmpty()) << "opening the window selects nothing";
    EXPECT_EQ(table->currentRow(), 0);
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_EQ(controller().documents().size(), 1);
    EXPECT_EQ(controller().documents().front()->fileURL(), file);
    EXPECT_FALSE(start->isOpen());
}

TEST_F(StartupWindowTest, CtrlNMakesANewDocument)
{
    StartupWindowController *start = controller().startupWindowController();
    start->open(nullptr);
    QWidget *window = start->window();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window));
    QApplication::setActiveWindow(window);
    // focusWidget() is null while no window of the program is active, hence the activation just
    // above.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("_StartupWindow_NewFileButton"))
        << "without recent documents the keyboard starts on the first button";

    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(controller().documents().size(), 1);
    MyDocument *made = controller().documents().front();
    ASSERT_NE(made->mainWindow(), nullptr);
    EXPECT_TRUE(made->mainWindow()->isVisible());
    EXPECT_FALSE(made->isDocumentEdited()) << "a new document nobody touched";
}

TEST_F(StartupWindowTest, CtrlQAsksAboutAnEditedDocumentThatIsOpenBeside)
{
    MyDocument *edited = controller().newDocument();
    ASSERT_NE(edited, nullptr);
    ContextOperations::createNewPerson(*edited->managedObjectContext());
    // Pending events are run so that the new person has reached the document's edited state before
    // it is checked; without an edit, quitting would have nothing to ask about.
    QCoreApplication::processEvents();
    ASSERT_TRUE(edited->isDocumentEdited());

    StartupWindowController *start = controller().startupWindowController();
    start->open(nullptr);
    QWidget *window = start->window();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window));
    QApplication::setActiveWindow(window);

    // Ctrl+Q on every desktop, also where the platform's key scheme names no quit key.
    alertAnswers.push_back(2); // cancel
    // The answer is queued before the key is sent, because the question is put and answered while
    // the key is being handled. Each question needs its own answer in the queue.
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(alerts.size(), 1) << "Ctrl+Q in the start window asks about the edited document";
    EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_MyDocument_UnsavedChangesMessageText"));
    EXPECT_TRUE(controller().documents().contains(edited)) << "a cancelled quit keeps the document";

    // And in the document's own window.
    MainWindow *main = edited->mainWindow();
    ASSERT_NE(main, nullptr);
    QApplication::setActiveWindow(main);
    alertAnswers.push_back(2);
    QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
    // The list still holds the first question, so one more makes two.
    EXPECT_EQ(alerts.size(), 2);
}

// Fails before the fix: Tab went from cell to cell of the recent list and never reached the
// commands, and Home and End did nothing there.
TEST_F(StartupWindowTest, TabLeavesTheRecentListForTheCommandsAndHomeAndEndGoToItsEnds)
{
    QStringList files;
    for (const char *name : {"First.arbsql", "Second.arbsql", "Third.arbsql"}) {
        files.append(path(QString::fromLatin1(name)));
        makeCurrentStore(files.back(), 9);
        controller().noteNewRecentDocumentURL(files.back());
    }
    StartupWindowController *start = controller().startupWindowController();
    QWidget *window = showStartWindow();
    ASSERT_NE(window, nullptr);
    QTableWidget *table = start->recentDocumentsTableView();
    ASSERT_EQ(table->rowCount(), 3);
    table->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), table);

    QTest::keyClick(table, Qt::Key_End);
    EXPECT_EQ(table->currentRow(), 2);
    // value(0) gives an invalid index with row -1 when nothing is selected, so a missing selection
    // fails the comparison instead of reading past the list. With three rows, End must make row 2
    // both current and selected.
    EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 2);
    QTest::keyClick(table, Qt::Key_Home);
    EXPECT_EQ(table->currentRow(), 0);

    // One Tab from the list reaches a command; Shift+Tab from there comes back to the list.
    QTest::keyClick(table, Qt::Key_Tab);
    // The cast gives null for the table, so a focus that stayed in the list is caught by the
    // assertion.
    auto *command = qobject_cast<StartupWindowButton *>(QApplication::focusWidget());
    ASSERT_NE(command, nullptr) << "Tab stayed in the list";
    // Shift+Tab reaches a Qt widget as Key_Backtab with the Shift modifier, not as Key_Tab.
    QTest::keyClick(command, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), table);
    holdTreeGrown(window);
    EXPECT_TRUE(WidgetTest::saveScreenshot(window, QStringLiteral("startup-window-keyboard")).ok());
}
