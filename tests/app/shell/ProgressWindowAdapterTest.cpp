// The progress window as the GEDCOM reader and the history store's rebuild drive it.

#include "app/shell/ProgressWindowAdapter.h"
#include "app/ui/ProgressWindow.h"
#include "model/HistoryDatabase.h"
#include "platform/foundation/LocalizedString.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString labelText(QDialog *window, const char *name)
{
    auto *label = window->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no label>");
}

QDialog *visibleProgressWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"ProgressWindow" && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    }
    return nullptr;
}

} // namespace

TEST(ProgressWindowAdapterTest, GedcomProgressCallsReachTheWindow)
{
    ProgressWindowAdapter progress(nullptr);
    progress.setHeadline(QStringLiteral("Importing"));
    progress.setInformativeText(QStringLiteral("Family.ged"));
    progress.setProgressText(QStringLiteral("Persons"));
    progress.setProgress(40);
    progress.setIconName(QStringLiteral("DocIcon.icns"));
    progress.open();
    QDialog *window = progress.window().progressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(labelText(window, "headlineText"), QStringLiteral("Importing"));
    EXPECT_EQ(labelText(window, "informativeText"), QStringLiteral("Family.ged"));
    EXPECT_EQ(labelText(window, "progressText"), QStringLiteral("Persons"));
    EXPECT_DOUBLE_EQ(progress.window().progress(), 40);
    progress.close();
    progress.close(); // a second close is harmless
    EXPECT_FALSE(window->isVisible());
}

TEST(ProgressWindowAdapterTest, AFileWindowShowsTheNameWithoutExtensionAndEscapes)
{
    const std::unique_ptr<ProgressWindowAdapter> progress = ProgressWindowAdapter::openForFile(
        nullptr, QStringLiteral("_MyDocument_LoadingARBDatabaseProgressHeadline"),
        QStringLiteral("/data/My%20Tree.arbsql"));
    QDialog *window = progress->window().progressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(labelText(window, "headlineText"),
              localizedString(QStringLiteral("_MyDocument_LoadingARBDatabaseProgressHeadline")));
    EXPECT_EQ(labelText(window, "informativeText"), QStringLiteral("My Tree"));
}

TEST(ProgressWindowAdapterTest, TheHistoryStoreRebuildShowsAWindowWhileItReads)
{
    ProgressWindowAdapter::installHistoryDatabasePresenter();
    HistoryDatabase::ProgressPresenter installed = HistoryDatabase::setProgressPresenter(nullptr);
    ASSERT_TRUE(installed);
    QString shownHeadline;
    bool closedAfterwards = false;
    HistoryDatabase::setProgressPresenter([&](const QString &headline) -> std::function<void()> {
        std::function<void()> close = installed(headline);
        if (QDialog *window = visibleProgressWindow())
            shownHeadline = labelText(window, "headlineText");
        return [&, close] {
            close();
            closedAfterwards = visibleProgressWindow() == nullptr;
        };
    });
    QTemporaryDir folder;
    HistoryDatabase::initializeHistoryDatabase({folder.path(), QStringList{}});
    HistoryDatabase::closeHistoryDatabase();
    ProgressWindowAdapter::removeHistoryDatabasePresenter();
    EXPECT_EQ(shownHeadline, localizedString(QStringLiteral("_HistoryDatabase_ProgressHeadline")));
    EXPECT_TRUE(closedAfterwards);
}
