// The decision every open passes: GEDCOM hand-off, refusal of newer stores, conversion of older ones.

#include "app/shell/MyDocument.h"
#include "app/shell/StartupWindowController.h"
#include "model/Person.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/PartialFile.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/ShellFixture.h"
#include "tests/support/TestData.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Opens files of several kinds through the document controller and judges the outcome from
// outside: the documents left open, the alerts recorded, the metadata and names on disk and what
// lies in the trash. A test that expects a question queues its answer first, because the alert or
// file panel is answered inside the opening call. The trash outlives a single test, so the fixture
// empties it beforehand. Version numbers pivot on 9, the one a finished conversion or import
// stamps.
QStringList trashedNames()
{
    // Reads only the files subfolder, where a freedesktop trash keeps the trashed items; their
    // records lie in a sibling folder and would spoil the counts. A trash that does not exist yet
    // gives an empty list.
    return QDir(*Folders::trashFolder() + QStringLiteral("/files")).entryList(QDir::Files);
}

void emptyTrash()
{
    // Takes the folder itself away, records included, not just the trashed files.
    QDir(*Folders::trashFolder()).removeRecursively();
}

} // namespace

class OpenRoadTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Tests expect exactly one trashed file or none, so an item left by an earlier test would
        // fail them.
        emptyTrash();
    }
};

TEST_F(OpenRoadTest, AStoreOfANewerVersionIsRefusedWithTheAlertAndTheStartWindowReturns)
{
    const QString file = path(QStringLiteral("Future.arbsql"));
    makeCurrentStore(file, 10);
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QString error;
    EXPECT_EQ(controller().openDocumentWithContentsOfURL(file, true, &error), nullptr);
    // Null with an empty error means the refusal has already been told by the alert; a file that
    // is no store fills the error instead and raises no alert.
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_DatabaseMigration_CreatedWithNewerVersionMessageText"));
    EXPECT_EQ(alerts[0].informativeKey,
              QStringLiteral("_DatabaseMigration_CreatedWithNewerVersionInformativeText"));
    EXPECT_EQ(alerts[0].buttonKeys, QStringList{QStringLiteral("_Common_OKButton")});
    EXPECT_TRUE(controller().documents().isEmpty());
    // The start window comes back from the event loop, not inside the call, so it is still closed
    // here and has to be waited for.
    EXPECT_FALSE(controller().startupWindowController()->isOpen());
    EXPECT_TRUE(
        WidgetTest::waitUntil([&] { return controller().startupWindowController()->isOpen(); }, 2000));
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before) << "a refused file is not touched";
}

TEST_F(OpenRoadTest, AnOlderStoreIsConvertedAfterTheUserAgreesAndItsOriginalGoesToTheTrash)
{
    const QString file = path(QStringLiteral("Tree.arbsql"));
    makeOldStore(file, 8, QStringLiteral("Grete"));
    // Answers are positions in the alert's button list: 0 is OK, 1 is Cancel.
    alertAnswers.push_back(0);
    MyDocument *document = controller().openDocumentWithContentsOfURL(file, true);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_DatabaseMigration_MessageText"));
    EXPECT_EQ(alerts[0].buttonKeys,
              (QStringList{QStringLiteral("_Common_OKButton"), QStringLiteral("_Common_CancelButton")}));
    EXPECT_EQ(document, nullptr) << "the converted file opens through the road once more";
    ASSERT_EQ(controller().documents().size(), 1);
    MyDocument *opened = controller().documents().front();
    EXPECT_EQ(opened->fileURL(), file) << "the new file takes the old name";
    const QList<Person *> found = persons(*opened->managedObjectContext());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front()->firstName(), QStringLiteral("Grete"));
    EXPECT_EQ(PersistentStore::metadataForStoreAtPath(file)->value(QStringLiteral("DataVersion")).toInt(), 9);
    // The conversion works under this name and gives the file its final one at the end, so nothing
    // may remain here.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Tree Converted.arbsql"))));

    const QStringList trashed = trashedNames();
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_TRUE(trashed[0].startsWith(u"Tree Backup ")) << trashed[0].toStdString();
    EXPECT_TRUE(trashed[0].endsWith(u".arbsql"));
    // "yyyy-MM-dd HH.mm" between the name and the extension.
    const QString stamp = trashed[0].mid(12, trashed[0].size() - 12 - 7);
    // "Tree Backup " has 12 characters and ".arbsql" 7, so a name of 35 leaves the 16 that the
    // pattern needs. Parsing fails on extra characters, so a counter added to the name would show
    // up here.
    EXPECT_TRUE(QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH.mm")).isValid())
        << stamp.toStdString();
}

TEST_F(OpenRoadTest, ABinaryStoreConvertsToTheNextFreeNameReplacingALeftoverConversion)
{
    const QString file = path(QStringLiteral("Tree.arb"));
    // A binary store becomes an .arbsql file, so unlike an .arbsql original it cannot simply keep
    // its name.
    makeOldStore(file, 7, QStringLiteral("Otto"), PersistentStore::Type::Binary);
    // The first two names are occupied, which pushes the search from Tree over Tree 2 to Tree 3.
    // The third is the conversion's own working name: a file there is replaced, not avoided.
    for (const char *name : {"Tree.arbsql", "Tree 2.arbsql", "Tree Converted.arbsql"}) {
        QFile taken(path(QString::fromLatin1(name)));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("taken");
    }
    alertAnswers.push_back(0);
    controller().openDocumentWithContentsOfURL(file, true);
    ASSERT_EQ(controller().documents().size(), 1);
    MyDocument *opened = controller().documents().front();
    EXPECT_EQ(opened->fileURL(), path(QStringLiteral("Tree 3.arbsql")));
    EXPECT_EQ(persons(*opened->managedObjectContext()).value(0)->firstName(), QStringLiteral("Otto"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Tree Converted.arbsql"))));
    EXPECT_FALSE(QFileInfo::exists(file));
    // One item means the overwritten leftover did not go to the trash; the ending .arb shows it is
    // the original, since .arbsql does not end that way.
    ASSERT_EQ(trashedNames().size(), 1);
    EXPECT_TRUE(trashedNames()[0].endsWith(u".arb"));
}

TEST_F(OpenRoadTest, ACancelledConversionOpensNothingAndTouchesNothing)
{
    const QString file = path(QStringLiteral("Old.arbsql"));
    makeOldStore(file, 8, QStringLiteral("Grete"));
    alertAnswers.push_back(1);
    EXPECT_EQ(controller().openDocumentWithContentsOfURL(file, true), nullptr);
    EXPECT_TRUE(controller().documents().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(trashedNames().isEmpty());
    // Still 8: the question comes before anything is written to the store.
    EXPECT_EQ(PersistentStore::metadataForStoreAtPath(file)->value(QStringLiteral("DataVersion")).toInt(), 8);
}

TEST_F(OpenRoadTest, AFailedConversionShowsItsErrorKeepsTheOriginalAndRemovesThePartialFile)
{
    // Version 8 in its metadata, but written with the current model: the old model cannot read it.
    const QString file = path(QStringLiteral("Broken.arbsql"));
    makeCurrentStore(file, 8);
    alertAnswers.push_back(0);
    EXPECT_EQ(controller().openDocumentWithContentsOfURL(file, true), nullptr);
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[1].messageKey, QStringLiteral("_DatabaseMigration_FailedMessageText"));
    EXPECT_FALSE(alerts[1].detail.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Broken Converted.arbsql"))));
    EXPECT_TRUE(trashedNames().isEmpty());
    EXPECT_TRUE(controller().documents().isEmpty());
    EXPECT_TRUE(controller().startupWindowController()->isOpen());
}

TEST_F(OpenRoadTest, GedcomExtensionsGoToTheImportWhateverTheirCase)
{
    // Case is ignored, but the extension has to be one that is known: gedcom written out is turned
    // down although the content is the same sample.
    const struct {
        const char *name;
        bool gedcom;
    } cases[] = {
        {"Family.GED", true}, {"Family.Uged16", true}, {"Family.uged", true}, {"Family.gedcom", false}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Each row counts its own requests; without this the second row would find 2.
        fileRequests.clear();
        const QString file = path(QString::fromLatin1(row.name));
        QFile::copy(TestData::path(QStringLiteral("gedcom/gramps-sample.ged")), file);
        // True even though no answer is queued and the import is thereby cancelled: the result
        // says whether the file was taken on, not whether a document came of it.
        EXPECT_EQ(controller().applicationOpenFile(nullptr, file), row.gedcom);
        EXPECT_EQ(fileRequests.size(), row.gedcom ? 1 : 0);
    }
    EXPECT_TRUE(controller().documents().isEmpty()) << "every import was cancelled";
}

TEST_F(OpenRoadTest, AGedcomFileBecomesANewSavedDocument)
{
    const QString source = path(QStringLiteral("Sample.ged"));
    ASSERT_TRUE(QFile::copy(TestData::path(QStringLiteral("gedcom/gramps-sample.ged")), source));
    const QString target = path(QStringLiteral("Imported.arbsql"));
    // Differs from the suggested Sample.arbsql, so the check of the file URL proves that the
    // answer is used and not the suggestion.
    fileAnswers.push_back(target);
    controller().openDocumentWithContentsOfURL(source, true);
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(fileRequests[0].suggestedPath, path(QStringLiteral("Sample.arbsql")));
    ASSERT_EQ(controller().documents().size(), 1);
    MyDocument *document = controller().documents().front();
    EXPECT_EQ(document->fileURL(), target);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(persons(*document->managedObjectContext()).isEmpty());
    EXPECT_EQ(PersistentStore::metadataForStoreAtPath(target)->value(QStringLiteral("DataVersion")).toInt(),
              9);
}

TEST_F(OpenRoadTest, MissingAndForeignFilesAreNotHandledHere)
{
    EXPECT_FALSE(controller().applicationOpenFile(nullptr, path(QStringLiteral("Missing.arbsql"))));
    const QString foreign = path(QStringLiteral("Notes.arbsql"));
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a store");
    file.close();
    EXPECT_FALSE(controller().applicationOpenFile(nullptr, foreign));
    QString error;
    EXPECT_EQ(controller().openDocumentWithContentsOfURL(foreign, true, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(OpenRoadTest, AVersionStampThatIsNoNumberIsRefusedWithAMessageNamingIt)
{
    // QVariant::toInt would turn the word into 0 and round 8.5 to 9, the current version, so a
    // plain conversion would let the latter through.
    for (const QVariant &stamp :
         {QVariant(QStringLiteral("nine")), QVariant(8.5), QVariant(QStringLiteral(""))}) {
        SCOPED_TRACE(stamp.toString().toStdString());
        alerts.clear();
        const QString file = path(QStringLiteral("Stamped.arbsql"));
        QFile::remove(file);
        makeCurrentStore(file, 9);
        QVariantMap metadata = *PersistentStore::metadataForStoreAtPath(file);
        metadata.insert(QStringLiteral("DataVersion"), stamp);
        ASSERT_TRUE(PersistentStore::setMetadataForStoreAtPath(file, metadata).ok());
        EXPECT_EQ(controller().openDocumentWithContentsOfURL(file, true), nullptr);
        ASSERT_EQ(alerts.size(), 1) << "no conversion is offered";
        EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_MyDocument_OpenFailedMessageText"));
        EXPECT_TRUE(alerts[0].detail.contains(QStringLiteral("data version “%1”").arg(stamp.toString())))
            << alerts[0].detail.toStdString();
        EXPECT_TRUE(controller().documents().isEmpty());
    }
}

TEST_F(OpenRoadTest, LeftoversOfKilledSavesAndImportsBesideADocumentGoWhenItOpens)
{
    const QString file = path(QStringLiteral("Tree.arbsql"));
    makeCurrentStore(file, 9);
    // SQLite names its journal and write-ahead log by a suffix to the database's name, so the
    // partial files can leave such companions too.
    const QStringList stale{file + QStringLiteral(".saving"), file + QStringLiteral(".saving-journal"),
                            file + QStringLiteral(".importing"), file + QStringLiteral(".importing-wal")};
    for (const QString &leftover : stale) {
        QFile out(leftover);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("left by a kill");
    }
    MyDocument *document = controller().openDocumentWithContentsOfURL(file, false);
    ASSERT_NE(document, nullptr);
    for (const QString &leftover : stale)
        EXPECT_FALSE(QFileInfo::exists(leftover)) << leftover.toStdString();
    // A save in progress in another run keeps its partial file.
    controller().removeDocument(document);
    // The variable has to live until the last check: the name is the same one that was cleared
    // away above, and only the hold makes the difference.
    const Result<PartialFile> saving = PartialFile::hold(file + QStringLiteral(".saving"));
    ASSERT_TRUE(saving.ok());
    ASSERT_NE(controller().openDocumentWithContentsOfURL(file, false), nullptr);
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(".saving")));
}
