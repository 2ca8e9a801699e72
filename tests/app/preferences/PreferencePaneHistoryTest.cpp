// The history pane's file: what it reads and writes, that a failed write is reported and changes
// nothing, and that leaving the pane without a change rebuilds nothing.

#include "app/preferences/PreferencePaneHistory.h"
#include "model/HistoryDatabase.h"
#include "model/HistoryEvent.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test works on a temporary folder that serves as the history database's folder, so the
// pane's file starts out missing. Messages from the pane's failure reporter collect in failures,
// where a test can count them.
class PreferencePaneHistoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        HistoryDatabase::initializeHistoryDatabase({m_folder.path(), QStringList{}});
        ASSERT_NE(HistoryDatabase::sharedHistoryDatabase(), nullptr);
        PreferencePaneHistory::setFailureReporter(
            [this](QWidget *, const QString &message) { failures.append(message); });
    }
    void TearDown() override
    {
        // The pane goes before the database is closed, since it works on that database. The
        // reporter is cleared because its lambda holds this fixture's address and would outlive
        // it.
        m_pane.reset();
        PreferencePaneHistory::setFailureReporter({});
        HistoryDatabase::closeHistoryDatabase();
    }

    QString filePath() const { return m_folder.filePath(HistoryDatabase::customEventsFileName()); }
    // Call this before the first pane(), which reads the file when it creates the pane. The ASSERT
    // leaves this helper but not the calling test.
    void writeFile(const QByteArray &text) const
    {
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A missing file and an empty one both compare equal to an empty string here, so a test for
    // absence asks QFile::exists instead.
    QString fileText() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The first call creates the pane and loads it through update(); later calls return the same
    // object, so its events and rebuild count carry on through a test.
    PreferencePaneHistory &pane()
    {
        if (!m_pane) {
            m_pane = std::make_unique<PreferencePaneHistory>();
            m_pane->update();
        }
        return *m_pane;
    }
    // Reads the titles from the store rather than from the pane, which shows whether a rebuild
    // reached the database. A failed fetch gives an empty list.
    QStringList storedTitles() const
    {
        ObjectContext *context = HistoryDatabase::sharedHistoryDatabase()->managedObjectContext();
        QStringList titles;
        const Result<QList<ManagedObject *>> events =
            context->executeFetchRequest(FetchRequest(u"HistoryEvent"_s));
        for (ManagedObject *event : events ? *events : QList<ManagedObject *>())
            titles.append(static_cast<HistoryEvent *>(event)->title());
        return titles;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<PreferencePaneHistory> m_pane;
    QStringList failures;
};

TEST_F(PreferencePaneHistoryTest, LinesOfFiveFieldsAreShownAndOthersDroppedAtTheNextWrite)
{
    // The first and third lines have four tabs and so five fields, though some are empty. The
    // second has three tabs and so four fields, and is dropped.
    writeFile("1871\t1871\tGründung\t_HDB_Custom\thttps://example.org/\n"
              "1900\t1901\tNo link and no tab\t_HDB_Custom\n"
              "\t\tUndated\t_HDB_Wars\t\n");
    ASSERT_EQ(pane().events().size(), 2);
    EXPECT_EQ(pane().events().at(0).value(u"title"_s).toString(), u"Gründung"_s);
    EXPECT_EQ(pane().events().at(0).value(u"link"_s).toString(), u"https://example.org/"_s);
    // The category is not kept with a loaded event. That is why _HDB_Wars comes back as
    // _HDB_Custom in the text expected below.
    EXPECT_FALSE(pane().events().at(0).contains(u"category"_s));
    pane().add();
    // Row 2 is the one just added after the two loaded. Tab separates fields and newline separates
    // lines, so each must become a space in the file or the row would fall apart when read again.
    pane().setValue(2, u"title"_s, u"Line\tbreak\nand tab"_s);
    pane().paneWillBeRemoved();
    EXPECT_EQ(fileText(), u"1871\t1871\tGründung\t_HDB_Custom\thttps://example.org/\n"
                          "\t\tUndated\t_HDB_Custom\t\n"
                          "\t\tLine break and tab\t_HDB_Custom\t\n"_s);
    EXPECT_EQ(pane().rebuildCount(), 1);
    EXPECT_TRUE(failures.isEmpty());
    // Shown again: the same list, the same file after any number of cycles.
    for (int cycle = 0; cycle < 3; ++cycle) {
        pane().update();
        pane().paneWillBeRemoved();
    }
    EXPECT_EQ(pane().events().size(), 3);
    EXPECT_EQ(pane().events().at(2).value(u"title"_s).toString(), u"Line break and tab"_s);
    EXPECT_EQ(pane().rebuildCount(), 1) << "unchanged: no rebuild";
}

TEST_F(PreferencePaneHistoryTest, LeavingWithoutAChangeWritesAndRebuildsNothing)
{
    pane().paneWillBeRemoved();
    EXPECT_FALSE(QFile::exists(filePath()));
    EXPECT_EQ(pane().rebuildCount(), 0);
    pane().add();
    pane().remove(); // nothing selected without a table: stays
    // The unselected remove() left the new row in place, so save() writes it with its default
    // title, empty years and an empty link.
    pane().save();
    EXPECT_EQ(fileText(), u"\t\tUnnamed\t_HDB_Custom\t\n"_s);
    EXPECT_EQ(pane().rebuildCount(), 1);
    EXPECT_TRUE(storedTitles().contains(u"Unnamed"_s)) << "the store was rebuilt from the file";
}

TEST_F(PreferencePaneHistoryTest, AFailedWriteIsReportedAndLeavesTheStoreAsItWas)
{
    pane().add();
    // A folder where the file should be: nothing can replace it.
    ASSERT_TRUE(QDir().mkpath(filePath()));
    // The pending row makes this leave try to write. The failure gives one message naming the
    // path, and the rebuild is skipped, so the store still lacks the new title.
    pane().paneWillBeRemoved();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.front().contains(filePath())) << failures.front().toStdString();
    EXPECT_TRUE(QFileInfo(filePath()).isDir());
    EXPECT_EQ(pane().rebuildCount(), 0);
    EXPECT_FALSE(storedTitles().contains(u"Unnamed"_s));
    // The next leave tries again.
    ASSERT_TRUE(QDir(filePath()).removeRecursively());
    // No edit happens between the two leaves, so this write shows that the failed one kept the
    // change pending. The failure count stays at 1 because the second attempt succeeds.
    pane().paneWillBeRemoved();
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(fileText(), u"\t\tUnnamed\t_HDB_Custom\t\n"_s);
    EXPECT_EQ(pane().rebuildCount(), 1);
}

} // namespace
