// A document file whose pages another program or a failing disk damaged, met through the real main
// window: refused with a message when it is opened, and told at once when the damage turns up
// while the window is open, after which no save writes into the file.

#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "tests/support/ShellFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QToolBar>

namespace {

// SQL run on the file by the sqlite3 tool, as another program would.
bool runSql(const QString &file, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {file, sql});
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QByteArray contents(const QString &file)
{
    QFile opened(file);
    return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
}

} // namespace

class DamagedDocumentWindowTest : public ShellFixture {
protected:
    // Overwrites the first page of the objects' table: what a failing disk leaves.
    void damageObjectsTable(const QString &file)
    {
        ASSERT_TRUE(runSql(file, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        const qint64 pageSize = sqlite(file, QStringLiteral("PRAGMA page_size")).toLongLong();
        const qint64 root =
            sqlite(file, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'ZBASEOBJECT'"))
                .toLongLong();
        ASSERT_GT(pageSize, 0);
        ASSERT_GT(root, 0);
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        ASSERT_TRUE(damaged.seek((root - 1) * pageSize));
        ASSERT_EQ(damaged.write(QByteArray(int(pageSize), '\xA5')), pageSize);
    }

    QStringList alertKeys() const
    {
        QStringList keys;
        for (const MyDocumentController::AlertRequest &alert : alerts)
            keys.append(alert.messageKey);
        return keys;
    }
};

TEST_F(DamagedDocumentWindowTest, ADamagedFileOpenedThroughTheOpenDialogIsRefusedWithAMessageAndLeftAsItWas)
{
    MainWindow *window = openImportedSampleWindow();
    ASSERT_NE(window, nullptr);
    const QString file = path(QStringLiteral("Sample.arbsql"));
    MyDocument *imported = controller().documents().front();
    window->close();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !controller().documents().contains(imported); }));
    damageObjectsTable(file);
    const QByteArray damaged = contents(file);
    alerts.clear();

    fileAnswers.push_back(file);
    controller().openDocument();
    EXPECT_TRUE(controller().documents().isEmpty()) << "no window shows empty lists";
    ASSERT_EQ(alerts.size(), 1) << alertKeys().join(u',').toStdString();
    EXPECT_TRUE(alerts[0].detail.contains(QStringLiteral("damaged"))) << alerts[0].detail.toStdString();
    EXPECT_EQ(contents(file), damaged) << "a refused file is not touched";
}

TEST_F(DamagedDocumentWindowTest, DamageFoundWhileTheWindowIsOpenIsShownAndSavingWritesNothingIntoTheFile)
{
    MainWindow *window = openImportedSampleWindow();
    ASSERT_NE(window, nullptr);
    const QString file = path(QStringLiteral("Sample.arbsql"));
    MyDocument *document = controller().documents().front();
    // Another program damages the objects' pages and changes the file, so the window's store
    // reads it afresh.
    damageObjectsTable(file);
    ASSERT_TRUE(runSql(file, QStringLiteral("UPDATE Z_METADATA SET Z_UUID = Z_UUID")));
    const QByteArray damaged = contents(file);
    alerts.clear();

    // The user walks to the persons: the list's read meets the damage and says so.
    clickSidebarItem(window, QStringLiteral("Persons"));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !alerts.isEmpty(); })) << "the damage went unsaid";
    ASSERT_EQ(alerts.size(), 1) << alertKeys().join(u',').toStdString();
    EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_MyDocument_DocumentDamagedMessageText"));
    EXPECT_TRUE(alerts[0].detail.contains(file)) << alerts[0].detail.toStdString();

    // A new person, then Ctrl+S: the save fails aloud and the file keeps its bytes.
    for (QAction *action : window->toolbar()->actions()) {
        if (action->objectName() == QStringLiteral("AddPerson"))
            QTest::mouseClick(window->toolbar()->widgetForAction(action), Qt::LeftButton);
    }
    ASSERT_TRUE(document->isDocumentEdited());
    window->activateWindow();
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return alerts.size() >= 2; })) << "the save said nothing";
    EXPECT_EQ(alerts.last().messageKey, QStringLiteral("_MyDocument_SaveFailedMessageText"))
        << alertKeys().join(u',').toStdString();
    EXPECT_TRUE(document->isDocumentEdited()) << "the unsaved change is still there to be kept";
    EXPECT_EQ(contents(file), damaged) << "the save wrote into the damaged file";
    EXPECT_LE(QFile(file + QStringLiteral("-wal")).size(), 0) << "nor into its log";
}
