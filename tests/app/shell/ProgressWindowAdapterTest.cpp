// The progress window as the GEDCOM reader and the history store's rebuild drive it.

#include "app/ui/ProgressWindowAdapter.h"
#include "app/ui/ProgressWindow.h"
#include "model/HistoryDatabase.h"
#include "platform/foundation/LocalizedString.h"
#include "tests/support/ProgramRun.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives the progress window the way its callers do and reads the real widgets, found by their
// object names. The adapter is tested in three hands: opened and closed directly, created by a
// presenter that HistoryDatabase calls, and given away to be closed by the event loop. In the last
// two the test holds no adapter to ask, so it looks for the window among the application's
// top-level widgets.
QString labelText(QDialog *window, const char *name)
{
    auto *label = window->findChild<QLabel *>(QString::fromLatin1(name));
    // A missing label gives a text of its own, so the comparison fails with a readable reason
    // instead of a crash.
    return label ? label->text() : QStringLiteral("<no label>");
}

QDialog *visibleProgressWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Hidden windows do not count, so one that is closed but not yet deleted is passed over.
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
    // Returns with the window already open. The path is only taken apart for its name:
    // My%20Tree.arbsql loses its extension, has its escape decoded and becomes My Tree.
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
    // The setter hands back the presenter it replaces, so setting none is the way to get hold of
    // the installed one.
    HistoryDatabase::ProgressPresenter installed = HistoryDatabase::setProgressPresenter(nullptr);
    ASSERT_TRUE(installed);
    QString shownHeadline;
    bool closedAfterwards = false;
    // Looks at the screen as the rebuild opens and closes the installed presenter's progress.
    class Watching final : public Progress {
    public:
        // Owns the real progress but only refers to the test's two variables, so it must not
        // outlive them.
        Watching(std::unique_ptr<Progress> shown, QString &headline, bool &closed)
            : m_shown(std::move(shown)), m_headline(headline), m_closed(closed)
        {
        }
        void setHeadline(const QString &text) override { m_shown->setHeadline(text); }
        void setInformativeText(const QString &text) override { m_shown->setInformativeText(text); }
        void setProgressText(const QString &text) override { m_shown->setProgressText(text); }
        void setProgress(double value) override { m_shown->setProgress(value); }
        void setIconName(const QString &name) override { m_shown->setIconName(name); }
        void open() override
        {
            // Opens first and looks afterwards; if no window is found the headline stays empty and
            // the comparison at the end fails.
            m_shown->open();
            if (QDialog *window = visibleProgressWindow())
                m_headline = labelText(window, "headlineText");
        }
        void close() override
        {
            m_shown->close();
            m_closed = visibleProgressWindow() == nullptr;
        }

    private:
        std::unique_ptr<Progress> m_shown;
        QString &m_headline;
        bool &m_closed;
    };
    // Captures the test's variables by reference, so it has to be removed again before the test
    // returns.
    HistoryDatabase::setProgressPresenter([&]() -> std::unique_ptr<Progress> {
        return std::make_unique<Watching>(installed(), shownHeadline, closedAfterwards);
    });
    QTemporaryDir folder;
    // The folder is empty, which is what makes the store rebuild and ask for a progress.
    HistoryDatabase::initializeHistoryDatabase({folder.path(), QStringList{}});
    // Closed while the folder still exists; QTemporaryDir deletes it when the test ends.
    HistoryDatabase::closeHistoryDatabase();
    ProgressWindowAdapter::removeHistoryDatabasePresenter();
    EXPECT_EQ(shownHeadline, localizedString(QStringLiteral("_HistoryDatabase_ProgressHeadline")));
    EXPECT_TRUE(closedAfterwards);
}

// A progress closed on the next turn: it shows until the event loop turns, then goes. The child
// ends its program with the close still pending, which must not hang in the application's teardown.
TEST(ProgressWindowAdapterTest, ACloseOnTheNextTurnWaitsForTheLoopAndNeverHangsTheProgramsEnd)
{
    ProgressWindowAdapter::closeOnNextTurn(ProgressWindowAdapter::openForFile(
        nullptr, QStringLiteral("_MyDocument_LoadingARBDatabaseProgressHeadline"),
        QStringLiteral("/data/Tree.arbsql")));
    QDialog *window = visibleProgressWindow();
    ASSERT_NE(window, nullptr) << "shown until the loop turns";
    // Only the child run has this variable set. Returning here also keeps it from starting a child
    // of its own.
    if (!qEnvironmentVariableIsEmpty("ARBORLY_PROGRESS_CHILD"))
        return; // the program ends with the close pending

    QPointer<QDialog> watched(window);
    // Delivers only the deferred deletions, which is enough for the close; QPointer covers the
    // case where the window is deleted with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull() || !watched->isVisible()) << "closed on the next turn";

    const ProgramRun child =
        runProgram(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=ProgressWindowAdapterTest.ACloseOnTheNextTurn*")}, {},
                   {{QStringLiteral("ARBORLY_PROGRESS_CHILD"), QStringLiteral("1")}});
    ASSERT_TRUE(child.started) << child.errors.toStdString();
    EXPECT_TRUE(child.exitedNormally);
    // Zero also means that the child's own check of the visible window passed.
    EXPECT_EQ(child.exitCode, 0) << child.errors.toStdString();
}
