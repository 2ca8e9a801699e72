// The start window: the recent documents it lists and opens, and its look.

#include "app/shell/MyDocument.h"
#include "app/shell/StartupWindowController.h"
#include "app/shell/StartupWindowViews.h"
#include "platform/foundation/Folders.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QWidget>

using StartupWindowTest = ShellFixture;

TEST_F(StartupWindowTest, RecentDocumentsInTheTrashAreNotListed)
{
    const QString kept = path(QStringLiteral("Kept.arbsql"));
    const QString trashed = path(QStringLiteral("Gone.arbsql"));
    makeCurrentStore(kept, 9);
    makeCurrentStore(trashed, 9);
    controller().noteNewRecentDocumentURL(trashed);
    controller().noteNewRecentDocumentURL(kept);
    const Result<QString> inTrash = Folders::moveToTrash(trashed);
    ASSERT_TRUE(inTrash) << inTrash.error().toStdString();
    controller().noteNewRecentDocumentURL(*inTrash);

    StartupWindowController *start = controller().startupWindowController();
    start->open(nullptr);
    EXPECT_EQ(start->recentDocuments(), (QStringList{kept, trashed}));
    QTableWidget *table = start->recentDocumentsTableView();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Kept"));
    EXPECT_FALSE(table->item(0, 2)->text().isEmpty());
    EXPECT_TRUE(table->item(1, 2)->text().isEmpty()) << "a file that is gone shows no date";
}

TEST_F(StartupWindowTest, DoubleClickingARecentDocumentOpensItAndClosesTheWindow)
{
    const QString file = path(QStringLiteral("Recent.arbsql"));
    makeCurrentStore(file, 9);
    controller().noteNewRecentDocumentURL(path(QStringLiteral("Missing.arbsql")));
    controller().noteNewRecentDocumentURL(file);
    StartupWindowController *start = controller().startupWindowController();
    start->open(nullptr);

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
    EXPECT_EQ(fileRequests.size(), 1);
    EXPECT_TRUE(start->isOpen());
    start->newDocument();
    EXPECT_EQ(controller().documents().size(), 1);
    EXPECT_FALSE(start->isOpen());
}

TEST_F(StartupWindowTest, TheAnimationGrowsAndPlaysOnlyWhileShown)
{
    StartupAnimationView view;
    view.resize(200, 200);
    view.setProgress(0);
    const QImage empty = view.grab().toImage();
    view.setProgress(1);
    const QImage grown = view.grab().toImage();
    EXPECT_NE(empty, grown);
    EXPECT_FALSE(view.isPlaying());
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&view));
    EXPECT_TRUE(view.isPlaying());
    view.hide();
    EXPECT_FALSE(view.isPlaying());
}

TEST_F(StartupWindowTest, Screenshot)
{
    const QString file = path(QStringLiteral("Smith Family.arbsql"));
    makeCurrentStore(file, 9);
    controller().noteNewRecentDocumentURL(file);
    StartupWindowController *start = controller().startupWindowController();
    start->open(nullptr);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(start->window()));
    auto *animation = start->window()->findChild<StartupAnimationView *>();
    ASSERT_NE(animation, nullptr);
    animation->setProgress(1);
    const Result<QString> shot = WidgetTest::saveScreenshot(start->window(), QStringLiteral("start-window"));
    EXPECT_TRUE(shot) << shot.error().toStdString();
}
