/*
 * Gives each test a document controller without any document, whose alerts and file requests are
 * recorded and answered from queues the test fills. Further helpers write small stores marked with
 * a chosen data version, look into a store with the sqlite3 program, and import the sample file to
 * get a shown window. TearDown destroys the controller before it closes the history database and
 * restores the settings.
 */
#include "tests/support/ShellFixture.h"

#include "app/main/Registration.h"
#include "app/panes/TopLevelPaneListCategory.h"
#include "app/panes/TopLevelPaneListController.h"
#include "app/panes/TopLevelPaneListItem.h"
#include "app/panes/TopLevelPaneListOutlineView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "model/DatabaseConverter.h"
#include "model/HistoryDatabase.h"
#include "model/Person.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/UndoManager.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestData.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

// No document is opened here; a test that needs a window calls openImportedSampleWindow().
void ShellFixture::SetUp()
{
    ASSERT_TRUE(m_folder.isValid());
    // The program's panes and the sheets the shell opens of them, as the program registers them.
    Registration::registerSubsystems();
    m_controller = std::make_unique<MyDocumentController>();
    m_controller->setHistoryDatabaseFolder(path(QStringLiteral("support")));
    m_controller->setConversionSettleDelay(0);
    m_controller->setAlertHandler([this](const MyDocumentController::AlertRequest &request) {
        alerts.append(request);
        // Answers are taken in order; once the queue is empty each further alert gets 0. File
        // requests work alike, with an empty path at the end.
        if (alertAnswers.empty())
            return 0;
        const int answer = alertAnswers.front();
        alertAnswers.pop_front();
        return answer;
    });
    m_controller->setFileChooser([this](const MyDocumentController::FileRequest &request) {
        fileRequests.append(request);
        if (fileAnswers.empty())
            return QString();
        const QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    });
    // Kept, not shown: a sheet over the window would take the clicks of the tests.
    m_controller->setImportWarningsPresenter(
        [this](const std::shared_ptr<GedcomImporterWarningSheet> &sheet) {
            // The shared pointer keeps the sheet alive for the test to inspect until TearDown
            // clears the list.
            importWarnings.append(sheet);
            return false;
        });
}

void ShellFixture::TearDown()
{
    // Deferred work (a progress window closed on the next turn) runs now, not while the
    // application object is destroyed.
    QCoreApplication::sendPostedEvents();
    // The kept sheets go while the controller still exists. The second round of posted events
    // handles what its destruction has queued, before the database is closed.
    importWarnings.clear();
    m_controller.reset();
    QCoreApplication::sendPostedEvents();
    HistoryDatabase::closeHistoryDatabase();
    m_savedDefaults.restore();
    for (const char *key : {"nameFormat", "AutoSaveActive", "AutoSaveInterval", "RecentDocumentPaths"})
        UserDefaults::standard().removeValue(QString::fromLatin1(key));
}

// The file is opened read-only, so looking at a store cannot change it. Trimming drops the line
// end after the last row: "12\n" becomes "12", while several rows stay separated by newlines. A
// failed run fails the test but still returns whatever was printed.
QString ShellFixture::sqlite(const QString &file, const QString &query)
{
    const ProgramRun run = runProgram(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file, query});
    EXPECT_TRUE(run.succeeded()) << run.errors.toStdString();
    return QString::fromUtf8(run.output).trimmed();
}

// Writes a store that holds a single Person, using the model of the given version. As the
// assertions leave only this helper, a caller must not take the file for granted after a failure.
void ShellFixture::makeOldStore(const QString &file, int version, const QString &firstName,
                                PersistentStore::Type type)
{
    Result<std::shared_ptr<ObjectModel>> model =
        ObjectModel::named(DatabaseConverter::modelNameForVersion(version));
    ASSERT_TRUE(model) << model.error().toStdString();
    DatabaseConverter::removeAllCustomClassesFromMoM(**model);
    {
        // The inner scope destroys the context before the metadata of the same file is rewritten
        // below.
        ObjectContext context(*model);
        context.setUndoManager(nullptr);
        ASSERT_TRUE(context.openStore(file, type));
        Result<ManagedObject *> person = context.insertNewObject(QStringLiteral("Person"));
        ASSERT_TRUE(person) << person.error().toStdString();
        ASSERT_TRUE((*person)->setValueForKey(QStringLiteral("firstName"), firstName));
        ASSERT_TRUE(context.save());
    }
    // Version 3 is recorded as DataVersion 3; for version 0 this step is skipped and no
    // DataVersion is added.
    if (version > 0) {
        Result<QVariantMap> metadata = PersistentStore::metadataForStoreAtPath(file);
        ASSERT_TRUE(metadata);
        metadata->insert(QStringLiteral("DataVersion"), version);
        ASSERT_TRUE(PersistentStore::setMetadataForStoreAtPath(file, *metadata));
    }
}

// Unlike makeOldStore, this uses the program's current model whatever the version, so only the
// recorded number differs. It adds no objects.
void ShellFixture::makeCurrentStore(const QString &file, int version)
{
    {
        ObjectContext context(MyDocument::managedObjectModel());
        ASSERT_TRUE(context.openStore(file));
        QVariantMap metadata = context.store()->metadata();
        metadata.insert(QStringLiteral("DataVersion"), version);
        // The changed copy has to be handed back to the store before save().
        context.store()->setMetadata(metadata);
        ASSERT_TRUE(context.save());
    }
}

// A failed fetch fails the test and gives an empty list.
QList<Person *> ShellFixture::persons(ObjectContext &context)
{
    QList<Person *> found;
    const Result<QList<ManagedObject *>> fetched =
        context.executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    EXPECT_TRUE(fetched) << fetched.error().toStdString();
    if (fetched) {
        for (ManagedObject *object : *fetched)
            found.append(dynamic_cast<Person *>(object));
    }
    return found;
}

// Failures are reported with ADD_FAILURE and a null return, because googletest's ASSERT macros
// work only in functions returning void. The caller has to check for null.
MainWindow *ShellFixture::openImportedSampleWindow()
{
    const QString source = path(QStringLiteral("Sample.ged"));
    if (!QFile::copy(TestData::path(QStringLiteral("gedcom/gramps-sample.ged")), source)) {
        ADD_FAILURE() << "the sample could not be copied";
        return nullptr;
    }
    // Queued behind answers already waiting: if the test has left one unused, the import's first
    // file request takes that one instead.
    fileAnswers.push_back(path(QStringLiteral("Sample.arbsql")));
    controller().importGedcomFileAtPath(source);
    if (controller().documents().size() != 1) {
        ADD_FAILURE() << "the import opened " << controller().documents().size() << " documents";
        return nullptr;
    }
    MainWindow *window = controller().documents().front()->mainWindow();
    if (!window) {
        ADD_FAILURE() << "the imported document has no window";
        return nullptr;
    }
    window->resize(1000, 700);
    // The window is returned even when it was not exposed in time; the test is then already marked
    // as failed.
    EXPECT_TRUE(WidgetTest::showAndWaitExposed(window));
    return window;
}

// Clicks the first item of that name and returns, so the failure at the end is reached only when
// none matched. Whether the click changed the selection is left for the test to check.
void ShellFixture::clickSidebarItem(MainWindow *window, const QString &displayName)
{
    TopLevelPaneListController *sidebar = window->topLevelPaneListController();
    for (const auto &category : sidebar->items()) {
        for (const auto &item : category->items()) {
            if (item->displayName() != displayName)
                continue;
            QAbstractItemView *list = sidebar->paneList();
            const QModelIndex index = sidebar->indexForItem(item.get());
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return;
        }
    }
    ADD_FAILURE() << "no sidebar item " << displayName.toStdString();
}

QString ShellFixture::tempFolder()
{
    // Only puts the path together; the folder is not created here.
    return *Folders::applicationSupportFolder() + QStringLiteral("/Temp");
}
