// Faults found in the shell once it ran: the launch and quit orders as they can be seen from outside,
// opens that left nothing on screen or imported nothing, saves and imports over an open document's
// file, frames lost at quit and the auto-save timer's replacement.

#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/shell/StartupWindowController.h"
#include "app/shell/WorkingStore.h"
#include "auxiliary/VexPreferenceWindowController.h"
#include "model/ContextOperations.h"
#include "model/HistoryDatabase.h"
#include "model/Person.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"
#include "tests/support/ShellFixture.h"
#include "tests/support/TestData.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace {

// Calls back when a widget of the given object name is first shown.
class ShowWatcher final : public QObject {
public:
    // The callback runs from inside the show event, before the widget itself handles it, so it
    // sees the program exactly as it stands when the window comes up. Callbacks here write to
    // locals of the test by reference, so the watcher has to be declared after them and go first.
    ShowWatcher(const QString &objectName, std::function<void()> onShow)
        : m_objectName(objectName), m_onShow(std::move(onShow))
    {
        // A filter on the application object sees the events of widgets that do not exist yet. The
        // watched window is therefore found by its object name when it is shown, not by a pointer
        // taken beforehand.
        qApp->installEventFilter(this);
    }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }

protected:
    // Returning false passes the event on, so watching does not change how the window is shown.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == m_objectName && m_onShow) {
            m_onShow();
            // An empty callback fails the test above at the next show, so a window hidden and
            // shown again cannot overwrite what was recorded the first time.
            m_onShow = nullptr;
        }
        return false;
    }

private:
    QString m_objectName;
    std::function<void()> m_onShow;
};

} // namespace

// The tests drive the controller with queued replies: fileAnswers and alertAnswers are filled
// before the call that will ask, and alerts and fileRequests are read afterwards to see what was
// asked. The queue order has to match the order of the questions.
class ShellRegressionTest : public ShellFixture {
protected:
    // A saved document holding one person of that first name; left open.
    MyDocument *savedDocument(const QString &name, const QString &firstName, bool display = false)
    {
        MyDocument *document = controller().makeUntitledDocument();
        // An ASSERT macro returns void and cannot stand in a function with a result. A failure is
        // recorded here and null returned, so callers check the pointer themselves before using
        // it.
        EXPECT_NE(document, nullptr);
        if (!document)
            return nullptr;
        // The person goes in before the write, so the document comes back holding what its file
        // holds. Tests that need an unsaved change make one after this helper returns.
        ContextOperations::createNewPerson(*document->managedObjectContext())->setFirstName(firstName);
        EXPECT_TRUE(document->writeToURL(path(name)));
        if (display)
            document->showWindows();
        return document;
    }
    // Reads the file on disk with SQL and not through a document, so unsaved changes do not show.
    // Two saved persons Ada and Bea give "Ada,Bea"; a person without a first name adds nothing.
    QString firstNames(const QString &file)
    {
        return sqlite(file, QStringLiteral("select group_concat(ZFIRSTNAME) from ZBASEOBJECT where "
                                           "ZFIRSTNAME is not null"));
    }
};

TEST_F(ShellRegressionTest, LaunchShowsTheStartWindowBeforeThePanesAndTheHistoryStoreComeUp)
{
    // The shared history store outlives a single test. Closing it first makes sure that a store
    // found while the window is being shown was opened by this launch.
    HistoryDatabase::closeHistoryDatabase();
    // An empty optional means the callback never ran, which a plain bool could not tell from a
    // recorded false.
    std::optional<bool> panesAtShow, historyAtShow;
    ShowWatcher watcher(QStringLiteral("StartupWindow"), [&] {
        panesAtShow = controller().preferenceWindowController()->paneForNibName(
                          QStringLiteral("PreferencePaneGeneral.nib")) != nullptr;
        historyAtShow = HistoryDatabase::sharedHistoryDatabase() != nullptr;
    });
    controller().launch({});
    ASSERT_TRUE(panesAtShow.has_value()) << "the start window was never shown";
    EXPECT_FALSE(*panesAtShow);
    EXPECT_FALSE(*historyAtShow);
    // The same two lookups after launch returns show that the panes and the store do come up, so
    // the false values recorded above mean "later" and not "never".
    EXPECT_NE(controller().preferenceWindowController()->paneForNibName(
                  QStringLiteral("PreferencePaneGeneral.nib")),
              nullptr);
    EXPECT_NE(HistoryDatabase::sharedHistoryDatabase(), nullptr);
}

TEST_F(ShellRegressionTest, QuitClosesTheHistoryStoreWhileTheTemporaryFilesAreStillThere)
{
    controller().launch({});
    // This file serves as the probe: whether it still exists when the history store saves tells
    // which of the two was cleaned up first.
    const Result<QString> temporary = controller().createTemporaryFileForData("x", QStringLiteral("png"));
    ASSERT_TRUE(temporary);
    HistoryDatabase *history = HistoryDatabase::sharedHistoryDatabase();
    ASSERT_TRUE(history && history->managedObjectContext());
    // A pending change makes the store's closing save visible as a change notification.
    ObjectContext *historyContext = history->managedObjectContext();
    ASSERT_TRUE(historyContext->insertNewObject(QStringLiteral("HistoryCategory")));
    std::optional<bool> temporaryFileAtClose;
    // Observing starts after the insert, and the observer is bound to the history context alone,
    // so changes in the contexts of documents do not set the flag.
    ScopedObserver closing(NotificationCenter::defaultCenter(), ObjectContext::objectsDidChangeNotification(),
                           historyContext, [&](const Notification &) {
                               // The first notification decides. A later one could arrive when the
                               // folder is already gone and would overwrite the answer.
                               if (!temporaryFileAtClose)
                                   temporaryFileAtClose = QFileInfo::exists(*temporary);
                           });
    controller().applicationWillTerminate();
    ASSERT_TRUE(temporaryFileAtClose.has_value()) << "the history store was not saved at quit";
    EXPECT_TRUE(*temporaryFileAtClose) << "the temporary folder went before the history store closed";
    EXPECT_EQ(HistoryDatabase::sharedHistoryDatabase(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(tempFolder()));
}

TEST_F(ShellRegressionTest, ACancelledConversionBringsTheStartWindowBackWhenNothingIsOpen)
{
    const QString file = path(QStringLiteral("Old.arbsql"));
    // The store is given version 8, where makeCurrentStore is given 9 in other tests, so opening
    // it raises the question whether to convert.
    makeOldStore(file, 8, QStringLiteral("Grete"));
    // Answer 1 declines the conversion here. The open then returns null and leaves the document
    // list empty.
    alertAnswers.push_back(1);
    EXPECT_EQ(controller().openDocumentWithContentsOfURL(file, true), nullptr);
    EXPECT_TRUE(controller().documents().isEmpty());
    EXPECT_TRUE(controller().startupWindowController()->isOpen());

    // With a document open, the start window stays away.
    savedDocument(QStringLiteral("Open.arbsql"), QStringLiteral("Ada"), true);
    // The first answer was used up by the first attempt, so the second attempt needs its own.
    alertAnswers.push_back(1);
    controller().openDocumentWithContentsOfURL(file, true);
    EXPECT_FALSE(controller().startupWindowController()->isOpen());
}

TEST_F(ShellRegressionTest, AMissingGedcomFileIsReportedInsteadOfImported)
{
    const QString missing = path(QStringLiteral("Gone.ged"));
    QString error;
    // The error text is handed back through the third argument, so the caller learns why null was
    // returned.
    EXPECT_EQ(controller().openDocumentWithContentsOfURL(missing, true, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(fileRequests.isEmpty()) << "no import asks where a file of nothing goes";

    // On the command line beside a file that exists: that one opens, the missing one is only logged.
    const QString file = path(QStringLiteral("Tree.arbsql"));
    makeCurrentStore(file, 9);
    // The missing file comes first on purpose: its failure must not stop the launch from going on
    // to the next argument.
    controller().launch({missing, file});
    EXPECT_TRUE(fileRequests.isEmpty());
    // At launch the failure raises no alert, unlike an import chosen by the user, which does.
    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_EQ(controller().documents().size(), 1);
    EXPECT_EQ(controller().documents().front()->fileURL(), file);
}

TEST_F(ShellRegressionTest, ImportingAFolderOrAFifoShowsAnAlertAndOpensNothing)
{
    const QString folder = path(QStringLiteral("Folder.ged"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = path(QStringLiteral("Pipe.ged"));
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing here
    // does. An importer that simply opened the path would hang, so the kind of file has to be
    // checked first.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &source : {folder, fifo}) {
        SCOPED_TRACE(qPrintable(source));
        alerts.clear();
        // The target takes the source's base name, so Folder.ged is to become Folder.arbsql and
        // Pipe.ged Pipe.arbsql. Separate targets keep the first round from affecting the existence
        // check of the second.
        const QString target = path(QFileInfo(source).completeBaseName() + QStringLiteral(".arbsql"));
        // This answers the question where the new document is to be saved. A target is thus known
        // when the import fails, and the check below shows that nothing was written there.
        fileAnswers.push_back(target);
        controller().importGedcomFileAtPath(source);
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_MyDocument_GedcomImportFailedMessageText"));
        EXPECT_TRUE(alerts[0].detail.contains(source)) << qPrintable(alerts[0].detail);
        EXPECT_TRUE(controller().documents().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(target)) << "no empty document is left behind";
        EXPECT_TRUE(controller().startupWindowController()->isOpen());
    }
}

// Fails before the fix: a GEDCOM file added to or merged into an open tree that could not be read
// showed an empty report, as if the file had held nothing, and marked the tree as changed.
TEST_F(ShellRegressionTest, AGedcomFileThatCannotBeReadIntoAnOpenTreeIsNamedAndChangesNothing)
{
    MyDocument *document = savedDocument(QStringLiteral("Tree.arbsql"), QStringLiteral("Ada"));
    ASSERT_NE(document, nullptr);
    // The final check in the loop says something only if the document starts out unedited.
    ASSERT_FALSE(document->isDocumentEdited());
    const QString folder = path(QStringLiteral("Folder.ged"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Adding and merging are separate calls that must fail alike, so both run through the same
    // checks. With two sources, a folder and a missing file, that makes four rounds on one open
    // document.
    const struct {
        const char *name;
        std::function<void()> read;
    } cases[] = {
        {"add", [&] { document->addGedcomFile(); }},
        {"merge", [&] { EXPECT_EQ(document->mergeGedcomFile(), nullptr) << "no merge of nothing"; }},
    };
    for (const auto &c : cases) {
        for (const QString &source : {folder, path(QStringLiteral("Gone.ged"))}) {
            SCOPED_TRACE(std::string(c.name) + " " + qPrintable(source));
            alerts.clear();
            fileAnswers.push_back(source);
            c.read();
            // Change handling that waits for the event loop gets its turn here. Without this, a
            // document marked as changed a moment later would still pass as unedited.
            QCoreApplication::processEvents();
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_MyDocument_GedcomImportFailedMessageText"));
            EXPECT_EQ(alerts[0].informativeKey, QStringLiteral("_MyDocument_GedcomAddFailedInformativeText"));
            EXPECT_TRUE(alerts[0].detail.contains(source)) << qPrintable(alerts[0].detail);
            EXPECT_TRUE(importWarnings.isEmpty()) << "no report of a file that was not read";
            // Still the one person, Ada, after each failed round. Since the document is shared by
            // the rounds, anything left over from an earlier one would show up here too.
            EXPECT_EQ(persons(*document->managedObjectContext()).size(), 1);
            EXPECT_FALSE(document->isDocumentEdited());
        }
    }
}

TEST_F(ShellRegressionTest, SeveralFilesOnTheCommandLineEachOpenOnce)
{
    const QString first = path(QStringLiteral("First.arbsql"));
    const QString second = path(QStringLiteral("Second.arbsql"));
    makeCurrentStore(first, 9);
    makeCurrentStore(second, 9);
    const QString previous = QDir::currentPath();
    // The second file is passed by bare name, which is resolved against the current directory.
    // That directory belongs to the whole process, so it is put back before any check can end the
    // test.
    QDir::setCurrent(m_folder.path());
    // Three arguments name two files: an absolute path, a relative one and the first again.
    controller().launch({first, QStringLiteral("Second.arbsql"), first});
    QDir::setCurrent(previous);
    QStringList opened;
    for (MyDocument *document : controller().documents())
        opened.append(document->fileURL());
    // The comparison covers order, number and form: the repeated file opens no second document,
    // and the relative name ends up as the full path.
    EXPECT_EQ(opened, (QStringList{first, second}));
    EXPECT_FALSE(controller().startupWindowController()->isOpen());
}

TEST_F(ShellRegressionTest, SavingANewDocumentOverTheFileOfAnOpenDocumentIsRefused)
{
    MyDocument *open = savedDocument(QStringLiteral("Open.arbsql"), QStringLiteral("Ada"));
    ASSERT_NE(open, nullptr);
    const QString file = open->fileURL();
    // Bea stays unsaved, so the document in memory and its file differ. This lets the checks below
    // tell the file's content from the document's.
    ContextOperations::createNewPerson(*open->managedObjectContext())->setFirstName(QStringLiteral("Bea"));

    MyDocument *untitled = controller().makeUntitledDocument();
    ContextOperations::createNewPerson(*untitled->managedObjectContext())
        ->setFirstName(QStringLiteral("Cleo"));
    // The save question is answered with the path that the open document already uses.
    fileAnswers.push_back(file);
    EXPECT_FALSE(untitled->saveDocument(nullptr));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_MyDocument_SaveFailedMessageText"));
    EXPECT_FALSE(alerts[0].detail.isEmpty());
    // A refused save must not leave the new document attached to the file, or its next save would
    // go there without asking.
    EXPECT_TRUE(untitled->fileURL().isEmpty());
    // Ada alone means that neither Cleo from the refused save nor the still unsaved Bea reached
    // the file.
    EXPECT_EQ(firstNames(file), QStringLiteral("Ada"));

    // The open document still saves its own changes into its file.
    EXPECT_TRUE(open->saveDocument(nullptr));
    EXPECT_EQ(firstNames(file), QStringLiteral("Ada,Bea"));
}

TEST_F(ShellRegressionTest, ImportingAGedcomOverAnOpenEditedDocumentAsksFirst)
{
    const QString source = path(QStringLiteral("Sample.ged"));
    // The import works on a copy in the test's folder, so the shared sample is not touched.
    ASSERT_TRUE(QFile::copy(TestData::path(QStringLiteral("gedcom/gramps-sample.ged")), source));
    MyDocument *open = savedDocument(QStringLiteral("Open.arbsql"), QStringLiteral("Ada"));
    ASSERT_NE(open, nullptr);
    const QString file = open->fileURL();
    ContextOperations::createNewPerson(*open->managedObjectContext())->setFirstName(QStringLiteral("Bea"));

    // Two questions come up in one import: the target file first, then what to do with the unsaved
    // changes of the document that has it open.
    fileAnswers.push_back(file);
    alertAnswers.push_back(2); // cancel
    controller().importGedcomFileAtPath(source);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_MyDocument_UnsavedChangesMessageText"));
    ASSERT_EQ(controller().documents().size(), 1);
    // Cancelling leaves the same document object in place, not one reopened from the file, so its
    // unsaved Bea is still there.
    EXPECT_EQ(controller().documents().front(), open);
    EXPECT_TRUE(open->isDocumentEdited());
    EXPECT_EQ(firstNames(file), QStringLiteral("Ada"));

    // Discarding the changes lets the import replace the file.
    fileAnswers.push_back(file);
    alertAnswers.push_back(1); // don't save
    controller().importGedcomFileAtPath(source);
    ASSERT_EQ(controller().documents().size(), 1);
    // The document is fetched anew from the controller. The pointer held from before the import is
    // not used again, since the import replaces that document.
    MyDocument *imported = controller().documents().front();
    EXPECT_EQ(imported->fileURL(), file);
    EXPECT_FALSE(persons(*imported->managedObjectContext()).isEmpty());
    EXPECT_NE(firstNames(file), QStringLiteral("Ada"));
}

TEST_F(ShellRegressionTest, QuitKeepsTheFrameOfEveryOpenSavedDocument)
{
    MyDocument *saved = savedDocument(QStringLiteral("Framed.arbsql"), QStringLiteral("Ada"), true);
    ASSERT_NE(saved, nullptr);
    MyDocument *untitled = controller().newDocument();
    ASSERT_NE(untitled, nullptr);
    // A person makes the untitled document edited, so quitting has a question to ask and can be
    // cancelled. The saved document is unchanged and asks nothing.
    ContextOperations::createNewPerson(*untitled->managedObjectContext());
    const QRect frame(60, 70, 840, 620);
    saved->mainWindow()->setGeometry(frame);
    const QString key = MyDocument::windowPositionKeyForPath(saved->fileURL());
    // With the key removed, a value found later can only have been written by the quit.
    UserDefaults::standard().removeValue(key);

    alertAnswers.push_back(2); // the untitled document's question: cancel
    EXPECT_FALSE(controller().terminate());
    EXPECT_FALSE(UserDefaults::standard().hasValue(key)) << "a cancelled quit closes nothing";

    alertAnswers.push_back(1); // don't save
    EXPECT_TRUE(controller().terminate());
    // The stored string has to convert back to exactly the geometry set above, 840 by 620 at 60,
    // 70.
    EXPECT_EQ(MyDocument::rectFromString(UserDefaults::standard().string(key)), frame);
    // The defaults are shared by the whole process, so the entry is taken out again.
    UserDefaults::standard().removeValue(key);
}

TEST_F(ShellRegressionTest, QuitAsksOnceAboutAnEditedDocumentAndNeverAboutAnUntouchedNewOne)
{
    MyDocument *untouched = controller().newDocument();
    MyDocument *edited = controller().newDocument();
    ASSERT_TRUE(untouched && edited);
    EXPECT_FALSE(untouched->isDocumentEdited()) << "the standard labels are not the user's edit";
    ContextOperations::createNewPerson(*edited->managedObjectContext());
    QCoreApplication::processEvents();
    EXPECT_TRUE(edited->isDocumentEdited());
    EXPECT_FALSE(untouched->isDocumentEdited());

    // One answer is queued for two open documents, since the untouched one is not expected to ask.
    alertAnswers.push_back(1); // don't save
    EXPECT_TRUE(controller().terminate());
    // Quitting closes every window (Qt sends each its close event); the answer given holds for them.
    for (MyDocument *document : {untouched, edited}) {
        // Membership is tested first because the quit may already have released a document.
        // Searching the list compares pointers without following them, so the window is reached
        // only through a document that still exists.
        if (controller().documents().contains(document) && document->mainWindow())
            document->mainWindow()->close();
    }
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_MyDocument_UnsavedChangesMessageText"));
}

TEST_F(ShellRegressionTest, ACancelledQuitAsksAgainWhenTheWindowCloses)
{
    MyDocument *edited = controller().newDocument();
    ASSERT_NE(edited, nullptr);
    ContextOperations::createNewPerson(*edited->managedObjectContext());
    MyDocument *other = controller().newDocument();
    ASSERT_NE(other, nullptr);
    ContextOperations::createNewPerson(*other->managedObjectContext());
    // Both documents are edited. The quit gets past the first and is stopped at the second, which
    // leaves the first with an answer already given.
    alertAnswers = {1, 2}; // the first: don't save; the second: cancel
    EXPECT_FALSE(controller().terminate());
    ASSERT_EQ(alerts.size(), 2);
    alertAnswers = {2}; // cancel
    // If "don't save" from the abandoned quit were remembered, this would return true and the
    // changes would be lost without a question.
    EXPECT_FALSE(edited->canCloseDocument()) << "the answer of a cancelled quit does not hold";
    EXPECT_EQ(alerts.size(), 3);
}

TEST_F(ShellRegressionTest, EveryChangeOfTheAutoSaveSettingsReplacesTheTimer)
{
    UserDefaults &defaults = UserDefaults::standard();
    // The interval is set before auto-saving is switched on, so the first timer already runs with
    // 10 minutes.
    defaults.setValue(QStringLiteral("AutoSaveInterval"), 10);
    defaults.setValue(QStringLiteral("AutoSaveActive"), true);
    ASSERT_NE(controller().autoSaveTimer(), nullptr);

    int replaced = 0;
    // The connection belongs to the timer that exists at the time of the call, so this has to be
    // called again for each replacement timer. It needs a timer to connect to and cannot be called
    // while auto-saving is off.
    auto watch = [&] {
        QObject::connect(controller().autoSaveTimer(), &QObject::destroyed, [&] { ++replaced; });
    };
    watch();
    defaults.setValue(QStringLiteral("AutoSaveInterval"), 5);
    // The count is read with no pass through the event loop, so the old timer has to be deleted
    // during the change itself. A deferred deletion would still show 0.
    EXPECT_EQ(replaced, 1) << "a new interval starts from zero with a new timer";
    ASSERT_NE(controller().autoSaveTimer(), nullptr);
    // The setting is in minutes and the timer in milliseconds: 5 becomes 300000.
    EXPECT_EQ(controller().autoSaveTimer()->interval(), 5 * 60 * 1000);
    EXPECT_TRUE(controller().autoSaveTimer()->isActive());

    watch();
    defaults.setValue(QStringLiteral("AutoSaveActive"), false);
    EXPECT_EQ(replaced, 2);
    EXPECT_EQ(controller().autoSaveTimer(), nullptr);
}

TEST_F(ShellRegressionTest, TheWorkingStoreOfADocumentBegunAsNewGoesAtCloseAndAtQuit)
{
    const QDir folder(*WorkingStore::folder());
    const QStringList pattern{QStringLiteral("Untitled-*")};
    // The folder may already hold matching files, so the test compares against this listing and
    // does not expect an empty folder.
    const QStringList before = folder.entryList(pattern, QDir::Files);

    MyDocument *saved = controller().makeUntitledDocument();
    ASSERT_NE(saved, nullptr);
    ContextOperations::createNewPerson(*saved->managedObjectContext())->setFirstName(QStringLiteral("Ada"));
    ASSERT_TRUE(saved->writeToURL(path(QStringLiteral("Saved.arbsql"))));
    // Writing to a file does not move the document onto it: the untitled store stays in use until
    // the document closes.
    EXPECT_GT(folder.entryList(pattern, QDir::Files).size(), before.size())
        << "the saved document still works on its own store";
    controller().removeDocument(saved);
    EXPECT_EQ(folder.entryList(pattern, QDir::Files), before) << "its store and log go when it closes";
    // Deleting the working store must leave the saved file complete, so nothing in it may depend
    // on the store.
    EXPECT_EQ(firstNames(path(QStringLiteral("Saved.arbsql"))), QStringLiteral("Ada"));

    ASSERT_NE(controller().makeUntitledDocument(), nullptr);
    EXPECT_GT(folder.entryList(pattern, QDir::Files).size(), before.size());
    // Destroying the controller stands for quitting with a document still open. After this,
    // controller() must not be used in this test.
    m_controller.reset(); // quit
    EXPECT_EQ(folder.entryList(pattern, QDir::Files), before);
}

TEST_F(ShellRegressionTest, ADocumentThatGoesWhileQuitAsksAboutAnotherIsNotAskedAbout)
{
    MyDocument *asked = controller().makeUntitledDocument();
    MyDocument *going = controller().makeUntitledDocument();
    ASSERT_TRUE(asked && going);
    ContextOperations::createNewPerson(*asked->managedObjectContext());
    ContextOperations::createNewPerson(*going->managedObjectContext());
    int questions = 0;
    // This handler replies in place of the queued answers, because it has to act while the
    // question is still open.
    controller().setAlertHandler([&](const MyDocumentController::AlertRequest &) {
        // While the first question is up, the other document is released.
        if (++questions == 1)
            controller().removeDocument(going);
        return 1; // don't save
    });
    EXPECT_TRUE(controller().terminate());
    // Both documents were edited, so a quit working through a list made at the start would have
    // asked twice.
    EXPECT_EQ(questions, 1);
}

// Fails before the fix: a document opened and left as it was asked on closing, a saved one still
// asked on quitting, and one with a GEDCOM file read into it (no undo step) quit without a word.
TEST_F(ShellRegressionTest, TheSaveQuestionComesExactlyWhenSomethingIsUnsavedAndNamesTheTree)
{
    MyDocument *made = savedDocument(QStringLiteral("Tree.arbsql"), QStringLiteral("Ada"));
    ASSERT_NE(made, nullptr);
    const QString file = made->fileURL();
    // Releasing the document makes the next open load the file afresh, with no state left from the
    // one that wrote it.
    controller().removeDocument(made);

    // Opened as from the recent list and closed unchanged: no question.
    MyDocument *opened = controller().openDocumentWithContentsOfURL(file, true);
    ASSERT_NE(opened, nullptr);
    // Work that opening leaves for the event loop is run first, so a change mark set late would be
    // caught here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened->isDocumentEdited());
    ASSERT_NE(opened->mainWindow(), nullptr);
    // close() returns true only if the window accepts the close event, so a refusal would fail
    // here even without an alert.
    EXPECT_TRUE(opened->mainWindow()->close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(controller().documents().isEmpty());

    // An edit, then a save: quitting asks nothing.
    opened = controller().openDocumentWithContentsOfURL(file, true);
    ASSERT_NE(opened, nullptr);
    ObjectContext &context = *opened->managedObjectContext();
    Person *ada = persons(context).front();
    ada->setLastName(QStringLiteral("Lovelace"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened->isDocumentEdited());
    EXPECT_TRUE(opened->saveDocument(opened->mainWindow()));
    EXPECT_FALSE(opened->isDocumentEdited());
    // Undone past the save, it differs from the file again; redone, it is the file's content.
    context.undoManager()->undo();
    // The edited state is measured against the moment of the save, not against an empty undo
    // stack: one step back from the saved state is a difference as well.
    EXPECT_TRUE(opened->isDocumentEdited());
    context.undoManager()->redo();
    EXPECT_FALSE(opened->isDocumentEdited());

    // A GEDCOM file read into it holds no undo step, and still asks, naming the tree.
    const QString gedcom = path(QStringLiteral("More.ged"));
    ASSERT_TRUE(QFile::copy(TestData::path(QStringLiteral("gedcom/gramps-sample.ged")), gedcom));
    fileAnswers.push_back(gedcom);
    opened->addGedcomFile();
    QCoreApplication::processEvents();
    EXPECT_GT(persons(context).size(), 1);
    // The undo position is the same as at the save, so it cannot show this change. The import has
    // to mark the document as edited in some other way.
    EXPECT_TRUE(opened->isDocumentEdited());
    alertAnswers.push_back(2); // cancel
    EXPECT_FALSE(controller().terminate());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_MyDocument_UnsavedChangesMessageText"));
    // The tree is named by its file name without folder or suffix: Tree.arbsql gives "Tree".
    EXPECT_EQ(alerts[0].messageArguments, QStringList{QStringLiteral("Tree")});
    const std::unique_ptr<QMessageBox> box = MyDocumentController::messageBoxForAlert(alerts[0]);
    // The alert carries a key and its arguments. Building the real message box shows that the name
    // also reaches the text the user reads.
    EXPECT_TRUE(box->text().contains(QStringLiteral("“Tree”"))) << qPrintable(box->text());
    EXPECT_TRUE(opened->saveDocument(opened->mainWindow()));
    // Saving has to clear the mark left by the import too, not just the one that follows the undo
    // steps.
    EXPECT_FALSE(opened->isDocumentEdited());
    EXPECT_TRUE(controller().terminate());
    // The count still stands at the one alert from the cancelled quit, so the second quit asked
    // nothing.
    EXPECT_EQ(alerts.size(), 1);
}
