// Documents: new ones with their labels, writing with the metadata and the save notice, reading
// with the name-cache rule, and the caches that follow the name order and the date formats.

#include "app/shell/MyDocument.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Label.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ShellFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Counts in the context given, through a fetch request. A failed request gives -1, which no real
// count can equal, so it is not mistaken for a document without labels.
int labelCount(ObjectContext &context)
{
    const Result<qint64> count = context.countForFetchRequest(FetchRequest(QStringLiteral("Label")));
    return count ? int(*count) : -1;
}

// Counts "DocumentHasBeenSaved" while it lives.
struct SaveNotices {
    // Must stay declared before the observer. Members are destroyed in reverse order, so the
    // observer stops listening before the counter it writes to is gone. The callback holds this,
    // so the struct has to stay where it was created.
    int count = 0;
    ScopedObserver observer{NotificationCenter::defaultCenter(),
                            MyDocument::documentHasBeenSavedNotification(), nullptr,
                            [this](const Notification &) { ++count; }};
};

} // namespace

// Adds a prepared file to the shell fixture. The helper closes the document it wrote and hands out
// just the path, so a test that opens the file works with what was stored and not with objects
// left in memory.
class MyDocumentTest : public ShellFixture {
protected:
    // A saved document of one person, written under the given name order.
    QString savedDocumentWithPerson(int nameFormat)
    {
        // Set before the person is named, because the cached full name follows this order and is
        // written to the file. The setting remains after the helper returns, so a test that opens
        // the file straight away does so under the same order.
        UserDefaults::standard().setValue(QStringLiteral("nameFormat"), nameFormat);
        MyDocument *document = controller().makeUntitledDocument();
        EXPECT_NE(document, nullptr);
        Person *person = ContextOperations::createNewPerson(*document->managedObjectContext());
        person->setFirstName(QStringLiteral("Ada"));
        person->setLastName(QStringLiteral("Byron"));
        const QString file = path(QStringLiteral("Ada.arbsql"));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(document->writeToURL(file));
        controller().removeDocument(document);
        return file;
    }
};

TEST_F(MyDocumentTest, ANewDocumentHoldsTheThreeStandardLabels)
{
    MyDocument *document = controller().makeUntitledDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(labelCount(*document->managedObjectContext()), 3);
    // An empty path marks a document that has never been saved; the first save has to find a place
    // for it.
    EXPECT_TRUE(document->fileURL().isEmpty());
    EXPECT_EQ(controller().documents(), QList<MyDocument *>{document});
}

TEST_F(MyDocumentTest, ASavedPersonIsThereAfterReopeningAndTheFileNamesDataVersionNine)
{
    UserDefaults::standard().setValue(QStringLiteral("nameFormat"), 3);
    MyDocument *document = controller().makeUntitledDocument();
    Person *person = ContextOperations::createNewPerson(*document->managedObjectContext());
    person->setFirstName(QStringLiteral("Ada"));
    const QString file = path(QStringLiteral("First Save.arbsql"));
    // Queues the path the fixture gives when the untitled document asks where to save. With no
    // answer queued the request counts as cancelled.
    fileAnswers.push_back(file);
    SaveNotices notices;
    ASSERT_TRUE(document->saveDocument(nullptr));
    EXPECT_EQ(notices.count, 1);
    EXPECT_EQ(document->fileURL(), file);
    EXPECT_FALSE(document->isDocumentEdited());
    // Closed first, so that everything checked from here on comes from the file and not from
    // objects still in memory.
    controller().removeDocument(document);

    // The metadata is a binary property list in Z_METADATA.Z_PLIST: the command-line tool writes it
    // out, plistutil turns it into XML.
    const QString plist = path(QStringLiteral("metadata.plist"));
    // writefile() returns the number of bytes written, so the comparison prints 1 when the
    // metadata was there and reached the disk.
    EXPECT_EQ(sqlite(file, QStringLiteral("select writefile('%1', Z_PLIST) > 0 from Z_METADATA").arg(plist)),
              QStringLiteral("1"));
    const ProgramRun plistutil =
        runProgram(QStringLiteral("plistutil"),
                   {QStringLiteral("-i"), plist, QStringLiteral("-f"), QStringLiteral("xml")});
    ASSERT_TRUE(plistutil.succeeded()) << plistutil.errors.toStdString();
    // The XML puts key and value on separate indented lines. Dropping all white space brings them
    // together, so one search text proves that 9 belongs to DataVersion and not to some other key.
    const QString xml = QString::fromUtf8(plistutil.output).simplified().remove(u' ');
    EXPECT_TRUE(xml.contains(u"<key>DataVersion</key><integer>9</integer>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(u"<key>nameFormat</key><integer>3</integer>")) << xml.toStdString();
    // The same two values once more through the program's own reader, so writer and reader are
    // checked against each other as well as against an outside tool.
    const Result<QVariantMap> metadata = PersistentStore::metadataForStoreAtPath(file);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->value(QStringLiteral("DataVersion")).toInt(), 9);
    EXPECT_EQ(metadata->value(QStringLiteral("nameFormat")).toInt(), 3);
    // Rows without a first name are left out, so the output is exactly the one name.
    EXPECT_EQ(sqlite(file, QStringLiteral("select ZFIRSTNAME from ZBASEOBJECT where ZFIRSTNAME is not null")),
              QStringLiteral("Ada"));

    MyDocument *reopened = controller().openDocumentWithContentsOfURL(file, false);
    ASSERT_NE(reopened, nullptr);
    const QList<Person *> found = persons(*reopened->managedObjectContext());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front()->firstName(), QStringLiteral("Ada"));
    // Still three: opening a file must not add the standard labels again to those it already
    // holds.
    EXPECT_EQ(labelCount(*reopened->managedObjectContext()), 3);
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // and does not read out of range.
    EXPECT_EQ(controller().recentDocumentURLs().value(0), file);
}

TEST_F(MyDocumentTest, LaterSavesOfADocumentBegunAsNewReachItsFile)
{
    MyDocument *document = controller().makeUntitledDocument();
    const QString file = path(QStringLiteral("Twice.arbsql"));
    // Writing straight to a path also makes it the document's file; the save below relies on that
    // to go there without asking.
    ASSERT_TRUE(document->writeToURL(file));
    // The new person makes the document edited. Without a change, a save with a sender would leave
    // the file alone and the test would prove nothing.
    ContextOperations::createNewPerson(*document->managedObjectContext())
        ->setFirstName(QStringLiteral("Second"));
    ASSERT_TRUE(document->saveDocument(&controller()));
    EXPECT_TRUE(fileRequests.isEmpty());
    EXPECT_EQ(sqlite(file, QStringLiteral("select ZFIRSTNAME from ZBASEOBJECT where ZFIRSTNAME is not null")),
              QStringLiteral("Second"));
    // No file with the ".saving" ending may be left beside the document once the save is done.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".saving")));
}

TEST_F(MyDocumentTest, AfterEachSaveTheFileAloneHoldsTheSavedTree)
{
    const QString file = savedDocumentWithPerson(0);
    MyDocument *document = controller().openDocumentWithContentsOfURL(file, false);
    ASSERT_NE(document, nullptr);
    // A copy of the file alone, taken while the document stays open, as a backup takes it.
    const auto copyAlone = [this, &file](const QString &name) {
        // Each copy gets a folder of its own. QFile::copy() does not overwrite, so a shared target
        // would fail in the second round, and no log file can lie beside the copy and supply
        // missing data.
        QDir().mkpath(path(name));
        const QString copy = path(name) + QStringLiteral("/Copy.arbsql");
        EXPECT_TRUE(QFile::copy(file, copy));
        return copy;
    };
    const auto firstNames = [](MyDocument *opened) {
        QStringList names;
        for (const Person *person : persons(*opened->managedObjectContext()))
            names.append(person->firstName());
        // Sorted, so that the comparison does not depend on the order in which the persons are
        // fetched.
        names.sort();
        return names;
    };
    // Two rounds, because the second save goes to a store that was already written while open, and
    // it has to reach the file just as the first did.
    for (const QString &name : {QStringLiteral("Grace"), QStringLiteral("Hedy")}) {
        ContextOperations::createNewPerson(*document->managedObjectContext())->setFirstName(name);
        ASSERT_TRUE(document->saveDocument(&controller()));
        // QFileInfo gives size 0 for a missing file too, so the log may be either emptied or
        // removed.
        EXPECT_EQ(QFileInfo(file + QStringLiteral("-wal")).size(), 0) << "the log is folded into the file";
        MyDocument *copy = controller().openDocumentWithContentsOfURL(copyAlone(name), false);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(firstNames(copy).contains(name)) << firstNames(copy).join(u',').toStdString();
        // Closes the copy before the next round; the original stays open throughout, which is the
        // situation under test.
        controller().removeDocument(copy);
    }
    EXPECT_EQ(firstNames(document),
              (QStringList{QStringLiteral("Ada"), QStringLiteral("Grace"), QStringLiteral("Hedy")}));
}

TEST_F(MyDocumentTest, TheSaveCommandLeavesAnUnchangedDocumentAloneUnlessAskedInCode)
{
    const QString file = savedDocumentWithPerson(0);
    MyDocument *document = controller().openDocumentWithContentsOfURL(file, false);
    ASSERT_NE(document, nullptr);
    SaveNotices notices;
    // A sender marks the call as the user's command. With nothing changed it reports success, yet
    // writes nothing and posts no notice.
    EXPECT_TRUE(document->saveDocument(&controller()));
    EXPECT_EQ(notices.count, 0);
    // Without a sender the call comes from code and writes even an unchanged document, so the
    // count goes from 0 to 1.
    EXPECT_TRUE(document->saveDocument(nullptr));
    EXPECT_EQ(notices.count, 1);
}

TEST_F(MyDocumentTest, AFailedWriteIsReportedAndStillAnnounced)
{
    MyDocument *document = controller().makeUntitledDocument();
    // The folder in this path does not exist and saving does not create it, so the write fails
    // after the dialog has been answered.
    const QString blocked = path(QStringLiteral("no folder here/Tree.arbsql"));
    fileAnswers.push_back(blocked);
    SaveNotices notices;
    EXPECT_FALSE(document->saveDocument(nullptr));
    // The notice goes out after a failed write as well, so an observer must not take it as proof
    // that the file was written.
    EXPECT_EQ(notices.count, 1);
    // Has to hold before front() is called, which needs a non-empty list.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front().messageKey, QStringLiteral("_MyDocument_SaveFailedMessageText"));
    EXPECT_FALSE(alerts.front().detail.isEmpty());
    // The failed path must not be kept as the document's file, or the next save would go there
    // again without asking.
    EXPECT_TRUE(document->fileURL().isEmpty());
}

TEST_F(MyDocumentTest, ACancelledSaveDialogWritesNothing)
{
    MyDocument *document = controller().makeUntitledDocument();
    ContextOperations::createNewPerson(*document->managedObjectContext());
    SaveNotices notices;
    // No answer was queued, so the fixture's chooser returns no path, as if the user had
    // cancelled. Unlike a failed write, this posts no notice, and the new person stays as an
    // unsaved change.
    EXPECT_FALSE(document->saveDocument(nullptr));
    EXPECT_EQ(notices.count, 0);
    EXPECT_TRUE(document->isDocumentEdited());
}

TEST_F(MyDocumentTest, NamesAreRecomputedOnOpenOnlyUnderAnotherNameOrder)
{
    const QString file = savedDocumentWithPerson(0);
    // The full name as it stands in the file, read by the command-line tool before any document is
    // opened, so that no recomputing can have touched it.
    const QString asWritten =
        sqlite(file, QStringLiteral("select ZCACHED_FULLNAME from ZBASEOBJECT where ZFIRSTNAME = 'Ada'"));

    MyDocument *same = controller().openDocumentWithContentsOfURL(file, false);
    ASSERT_NE(same, nullptr);
    // The file names the order it was written under, here 0. It matches the setting, so the cached
    // names are taken as they are and the document opens clean.
    EXPECT_FALSE(same->isDocumentEdited());
    controller().removeDocument(same);

    // Changed while no document is open. An open one would follow the setting at once, and this
    // test is about the comparison made on opening.
    UserDefaults::standard().setValue(QStringLiteral("nameFormat"), 2);
    MyDocument *other = controller().openDocumentWithContentsOfURL(file, false);
    ASSERT_NE(other, nullptr);
    Person *ada = persons(*other->managedObjectContext()).value(0);
    ASSERT_NE(ada, nullptr);
    EXPECT_NE(ada->cached_fullName().value_or(QString()), asWritten);
    EXPECT_FALSE(ada->changeDate().isValid()) << "a recomputed name is no edit";
    // The recomputing must leave no undo step, or the user could undo a change they never made.
    EXPECT_FALSE(other->managedObjectContext()->undoManager()->canUndo());
}

TEST_F(MyDocumentTest, AChangedNameOrderReachesEveryOpenDocumentWithoutChangeDates)
{
    UserDefaults::standard().setValue(QStringLiteral("nameFormat"), 0);
    QList<Person *> people;
    for (int i = 0; i < 2; ++i) {
        MyDocument *document = controller().makeUntitledDocument();
        Person *person = ContextOperations::createNewPerson(*document->managedObjectContext());
        person->setFirstName(QStringLiteral("Ada"));
        person->setLastName(QStringLiteral("Byron"));
        ASSERT_TRUE(document->writeToURL(path(QStringLiteral("Doc%1.arbsql").arg(i))));
        // The persons stay usable after the loop because their documents remain open in the
        // controller.
        people.append(person);
    }
    // One text serves both documents, as each holds the same name under the same order.
    const QString before = people[0]->cached_fullName().value_or(QString());
    // Naming the persons was an ordinary edit. The stacks are emptied so that anything found there
    // later can come only from the refresh.
    for (Person *person : people)
        person->context()->undoManager()->removeAllActions();
    // Changing the setting is enough: the names are compared right after it, with no call to the
    // documents and no event loop in between.
    UserDefaults::standard().setValue(QStringLiteral("nameFormat"), 2);
    for (Person *person : people) {
        EXPECT_NE(person->cached_fullName().value_or(QString()), before);
        EXPECT_FALSE(person->changeDate().isValid());
        EXPECT_FALSE(person->context()->undoManager()->canUndo());
    }
    for (MyDocument *document : controller().documents()) {
        // The new names still have to reach the file, so the document counts as edited although no
        // change date or undo step was recorded.
        EXPECT_TRUE(document->isDocumentEdited());
        // Once saved, a refresh under the same order finds every name as it is and writes nothing.
        ASSERT_TRUE(document->saveDocument(nullptr));
        document->updateNameCache();
        EXPECT_TRUE(document->managedObjectContext()->updatedObjects().isEmpty());
        EXPECT_FALSE(document->isDocumentEdited());
    }
}

TEST_F(MyDocumentTest, ChangedDateFormatsReadEveryEventAgainWithoutChangeDatesOrUndo)
{
    // Kept so that the original list can be put back later as the change under test.
    const QVariantList standard = DateParser::standardDateFormats();
    // With "yyyy" as the sole format, "1900" can be read and "15.03.1850" cannot. It is set before
    // the events get their dates, so the first starts with an invalid date and the second with a
    // valid one.
    UserDefaults::standard().setValue(
        DateParser::dateFormatsKey(),
        QVariantList{QVariantMap{{DateParser::formatStringKey(), QStringLiteral("yyyy")}}});
    MyDocument *document = controller().makeUntitledDocument();
    ObjectContext &context = *document->managedObjectContext();
    Person *person = ContextOperations::createNewPerson(context);
    auto *birth = dynamic_cast<PersonEvent *>(person->createNewPersonEvent());
    ASSERT_NE(birth, nullptr);
    birth->setType(PersonEvent::eventTypeForKey(PersonEvent::birthKey()));
    birth->setDate(QStringLiteral("15.03.1850"));
    auto *unchanged = dynamic_cast<PersonEvent *>(person->createNewPersonEvent());
    unchanged->setDate(QStringLiteral("1900"));
    ASSERT_TRUE(document->writeToURL(path(QStringLiteral("Dates.arbsql"))));
    // Confirms the starting point; if the date were already valid here, the checks after the
    // refresh would prove nothing.
    EXPECT_FALSE(birth->hasValidDate());
    EXPECT_FALSE(person->birthDateAsDate().isValid());
    context.undoManager()->removeAllActions();

    UserDefaults::standard().setValue(DateParser::dateFormatsKey(), standard); // posts "DateFormatsChanged"
    EXPECT_TRUE(document->hasPendingDateCacheUpdate()) << "waits for further edits";
    // Two more changes while the first still waits, ending on the standard formats. The empty list
    // in between must not be what the events are finally read with.
    UserDefaults::standard().setValue(DateParser::dateFormatsKey(), QVariantList());
    UserDefaults::standard().setValue(DateParser::dateFormatsKey(), standard);
    // Taken after all three changes and before the refresh, so the difference of 1 below belongs
    // to the single refresh that is still waiting.
    const int redatings = document->dateCacheUpdateCount();
    // Runs the waiting refresh now, so the test need not wait for the delay.
    document->updatePendingDateCache();
    EXPECT_EQ(document->dateCacheUpdateCount(), redatings + 1) << "once for the burst";
    EXPECT_TRUE(birth->hasValidDate());
    // The day comes first, so "15.03.1850" is 15 March. The person's own birth date has to follow
    // the event, though only the formats changed and nobody edited either object.
    EXPECT_EQ(person->birthDateAsDate().date(), QDate(1850, 3, 15));
    EXPECT_FALSE(birth->changeDate().isValid());
    EXPECT_FALSE(person->changeDate().isValid());
    EXPECT_FALSE(context.undoManager()->canUndo());
    // The context's list of changed objects shows what the next save would write. The birth
    // belongs there because its date became valid; "1900" reads the same under both lists and must
    // stay out.
    const QList<ManagedObject *> updated = context.updatedObjects();
    EXPECT_TRUE(updated.contains(birth));
    EXPECT_FALSE(updated.contains(unchanged)) << "a date read the same is not written";
}

TEST_F(MyDocumentTest, WindowFramesAreKeptAsRectangleStrings)
{
    // The negative y checks that the sign survives; a window can lie above the origin on a desktop
    // with several screens.
    const QRect frame(12, -40, 900, 640);
    EXPECT_EQ(MyDocument::stringFromRect(frame), QStringLiteral("{{12, -40}, {900, 640}}"));
    EXPECT_EQ(MyDocument::rectFromString(MyDocument::stringFromRect(frame)), frame);
    // Fractions are rounded to the nearest whole number: 1.5 becomes 2 and 300.4 becomes 300.
    EXPECT_EQ(MyDocument::rectFromString(QStringLiteral("{{1.5, 2}, {300.4, 200}}")), QRect(2, 2, 300, 200));
    // The same kind of numbers without braces is not accepted and gives a null rectangle, which
    // callers can test for.
    EXPECT_TRUE(MyDocument::rectFromString(QStringLiteral("12 40 900 640")).isNull());
    // The key holds the full path, so files of the same name in different folders keep separate
    // window positions.
    EXPECT_EQ(MyDocument::windowPositionKeyForPath(QStringLiteral("/a/b.arbsql")),
              QStringLiteral("WindowPositionOfFile_/a/b.arbsql"));
}
