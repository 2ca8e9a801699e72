/*
 * Runs whole-file imports through GedcomImporter and checks what reaches the document, the
 * progress window, the warning sheet and the store file. Most tests build GEDCOM bytes, pass them
 * to importBytes, whose callback sets up the importer before it runs, and then read mappings,
 * dropped lines or fetched entities. RecordingProgress and RecordingSheet note their calls as
 * strings, so that the order of calls can be compared. Tests about saving open a second
 * ObjectContext on the store file, as the importing context also shows what is not yet written.
 * The last suite encodes one text in many character sets and line ends.
 */
#include "GedcomReaderFixture.h"

#include "gedcom/reader/GedcomImportWarnings.h"
#include "gedcom/reader/GedcomImporter.h"
#include "gedcom/reader/GedcomTextDecoding.h"
#include "platform/foundation/Progress.h"

#include "model/ChangeDateManager.h"
#include "model/ContextOperations.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/Source.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/UndoManager.h"
#include "tests/support/TestData.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringEncoder>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Records every call in order, as "name:value".
class RecordingProgress final : public Progress {
public:
    void setHeadline(const QString &text) override { calls.append(u"headline:" + text); }
    void setInformativeText(const QString &text) override { calls.append(u"info:" + text); }
    // The hook runs inside the import, at the very moment of the call, which lets a test look at
    // the store file between two records. The text is noted first, so the list is complete even
    // while the hook runs.
    void setProgressText(const QString &text) override
    {
        calls.append(u"text:" + text);
        if (onProgressText)
            onProgressText(text);
    }
    // QString::number writes whole doubles without a fraction, so -1.0 is noted as "progress:-1".
    void setProgress(double value) override { calls.append(u"progress:" + QString::number(value)); }
    void setIconName(const QString &name) override { calls.append(u"icon:" + name); }
    void open() override { calls.append(QStringLiteral("open")); }
    void close() override { calls.append(QStringLiteral("close")); }

    // Gives the values of one kind of call in the order they came, with the prefix cut off. The
    // prefix has to include the colon, or the colon would stay in front of each value.
    QStringList withPrefix(const QString &prefix) const
    {
        QStringList matching;
        for (const QString &call : calls) {
            if (call.startsWith(prefix))
                matching.append(call.mid(prefix.size()));
        }
        return matching;
    }

    QStringList calls;
    // May stay empty; setProgressText checks before calling it.
    std::function<void(const QString &)> onProgressText;
};

// Notes its own calls and, if it was given a progress recorder, adds the prepare call to that list
// too. Only a shared list can show whether the sheet was prepared before or after the window
// closed.
class RecordingSheet final : public GedcomImportWarnings {
public:
    explicit RecordingSheet(RecordingProgress *progress = nullptr) : m_progress(progress) {}
    // Copies the numbers at the time of the call, which shows what the importer had ready by then
    // and not what it holds after the import.
    void prepareOpen(const GedcomImporter &importer) override
    {
        calls.append(QStringLiteral("prepare"));
        droppedAtPrepare = importer.droppedLines().size();
        countsAtPrepare = {importer.fileRecordCounts(), importer.importedCounts()};
        if (m_progress)
            m_progress->calls.append(QStringLiteral("sheet:prepare"));
    }
    bool openSheetIfNeccessary() override
    {
        calls.append(QStringLiteral("open"));
        return true;
    }

    QStringList calls;
    // Starts at -1, so that a sheet never prepared differs from one prepared with no dropped
    // lines.
    qsizetype droppedAtPrepare = -1;
    std::pair<GedcomRecordCounts, GedcomRecordCounts> countsAtPrepare; // the file's, the import's

private:
    // Not owned and may be null; a recorder that is passed in has to outlive the sheet's calls.
    RecordingProgress *m_progress;
};

// Ends each line, the last one included, with the given ending. Header and trailer are not added
// and have to be in the list.
QByteArray lines(std::initializer_list<const char *> list, const QByteArray &ending = "\n")
{
    QByteArray text;
    for (const char *line : list)
        text += QByteArray(line) + ending;
    return text;
}

// The contents of the level-0 lines of a file's tree.
QList<QString> contentsOfRecords(const QByteArray &bytes)
{
    // Stands before the tree, so that it outlives the lines built with it. For a line such as "0
    // @I1@ INDI" the pointer is the tag and "INDI" the content, so counting equal contents counts
    // the records of a kind.
    GedcomTagInterner tags;
    const std::unique_ptr<GedcomImporterLine> root =
        GedcomImporterLine::buildTree(GedcomTextDecoding::decodeGedcomBytes(bytes).text, tags);
    QList<QString> contents;
    for (const auto &record : root->sublines())
        contents.append(record->content());
    return contents;
}

using GedcomImporterDriver = GedcomReaderFixture;

// The table draws the limits of packing: up to three ASCII letters, then a number of up to twelve
// digits, between two @ signs. Four letters, thirteen digits, a missing part or anything after the
// number leave the tag as text. So does a leading zero, since "@I01@" and "@I1@" have to stay
// different tags; a plain 0 packs.
TEST(GedcomObjectMapTags, UsualTagsPackIntoIntegersAndBackOthersStayText)
{
    struct Case {
        const char16_t *tag;
        bool packs;
    };
    for (const Case &c :
         {Case{u"@I1@", true}, Case{u"@I0@", true}, Case{u"@F123456789012@", true}, Case{u"@abc42@", true},
          Case{u"@SUB7@", true}, Case{u"@Ab9@", true}, Case{u"@I01@", false}, Case{u"@I00@", false},
          Case{u"@F1234567890123@", false}, Case{u"@ABCD1@", false}, Case{u"@I@", false},
          Case{u"@12@", false}, Case{u"@I1x@", false}, Case{u"@I 1@", false}, Case{u"@É1@", false},
          Case{u"I1", false}, Case{u"@I1", false}, Case{u"", false}}) {
        const QString tag = QString::fromUtf16(c.tag);
        SCOPED_TRACE(tag.toStdString());
        const quint64 code = GedcomObjectMap::packedTag(tag);
        // Zero is the answer for a tag that does not pack, so no packed tag, "@I0@" included, may
        // have zero as its code.
        EXPECT_EQ(code != 0, c.packs);
        if (code != 0) {
            EXPECT_EQ(GedcomObjectMap::unpackedTag(code), tag);
        }
    }
    // Case and order of the letters are part of the code; if either were lost, two records of a
    // file would share one entry.
    EXPECT_NE(GedcomObjectMap::packedTag(u"@I1@"), GedcomObjectMap::packedTag(u"@i1@"));
    EXPECT_NE(GedcomObjectMap::packedTag(u"@IA1@"), GedcomObjectMap::packedTag(u"@AI1@"));
}

TEST_F(GedcomImporterDriver, AnObjectMapFindsRemovesAndNamesEveryTagItHolds)
{
    // Packed and textual tags side by side, enough to grow the table and to make removals move
    // entries that probed past the removed one.
    GedcomObjectMap map(context());
    std::vector<std::pair<QString, ManagedObject *>> entries;
    // The first matching rule names the tag: 10 gives "@P10 x@", 7 gives "@I07@", 8 gives "@F4@"
    // and 9 gives "@I9@". The first two kinds do not pack, for their blank and their leading zero,
    // and the other two do. No tag comes up twice, so the map must hold 3000 entries.
    for (int i = 0; i < 3000; ++i) {
        // Runs of numbers under two prefixes, so that runs of neighbouring slots meet.
        const QString tag = i % 5 == 0   ? u"@P%1 x@"_s.arg(i)
                            : i % 7 == 0 ? u"@I0%1@"_s.arg(i)
                            : i % 2 == 0 ? u"@F%1@"_s.arg(i / 2)
                                         : u"@I%1@"_s.arg(i);
        ManagedObject *person = ContextOperations::createNewPerson(context());
        ASSERT_NE(person, nullptr);
        map.insert(tag, person);
        entries.emplace_back(tag, person);
    }
    EXPECT_EQ(map.size(), 3000);
    // Takes out entries 0, 3, 6 and so on, 1000 in all, which leaves 2000 spread between the gaps.
    for (size_t i = 0; i < entries.size(); i += 3)
        map.remove(entries[i].first);
    // Removing tags that were never inserted, one that packs and one that does not, must change
    // neither the entries nor the size.
    map.remove(u"@I999999@"_s);
    map.remove(u"@never seen@"_s);
    qsizetype kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto &[tag, person] = entries[i];
        SCOPED_TRACE(tag.toStdString());
        if (i % 3 == 0) {
            EXPECT_FALSE(map.contains(tag));
            EXPECT_EQ(map.value(tag), nullptr);
            // A removed object has no tag any more, so key() has to give back the default it was
            // handed.
            EXPECT_EQ(map.key(person, u"none"_s), u"none"_s);
        } else {
            ++kept;
            EXPECT_EQ(map.value(tag), person);
            // The way back from object to tag is checked on a sample only: 1, 101, 151 and so on,
            // without the multiples of three, which were removed.
            if (i % 50 == 1) {
                EXPECT_EQ(map.key(person), tag);
            }
        }
    }
    EXPECT_EQ(map.size(), kept);
    // A tag given again points to its new object.
    ManagedObject *other = ContextOperations::createNewPerson(context());
    // Entry 1 was not among the removed ones, so this replaces the object under an existing tag
    // and the size has to stay the same.
    map.insert(entries[1].first, other);
    EXPECT_EQ(map.value(entries[1].first), other);
    EXPECT_EQ(map.size(), kept);
}

TEST_F(GedcomImporterDriver, AFileWithOnlyHeaderAndTrailerCreatesAndReportsNothing)
{
    const auto importer = importBytes(lines({"0 HEAD", "1 CHAR UTF-8", "0 TRLR"}));
    // HEAD and TRLR count as records, although nothing is made of them.
    EXPECT_EQ(importer->recordCount(), 2);
    EXPECT_TRUE(importer->droppedLines().isEmpty());
    EXPECT_TRUE(importer->documentString().isEmpty()); // the import never holds the whole text
    for (const char *entity : {"Person", "Family", "Source", "Note", "Label", "BaseMedia"})
        EXPECT_TRUE(fetchAll(QString::fromLatin1(entity)).isEmpty()) << entity;
}

// An import into a document without events knows every event it gave a date that does not read
// (persons' and families' events, an empty date among them), in the order of their keys; an import
// into a document that holds events knows none of them, as those before it are not looked at.
TEST_F(GedcomImporterDriver, AnImportIntoAnEventlessDocumentKnowsEveryEventWithAnUnreadDate)
{
    // Three events are to be found: Anna's birth and the marriage, whose dates are plain words,
    // and Karl's birth with its DATE line without content. His burial has no DATE line at all and
    // stays out, as do the events whose dates can be read.
    const QByteArray gedcom = lines({"0 HEAD",
                                     "1 CHAR UTF-8",
                                     "0 @I1@ INDI",
                                     "1 NAME Anna /Berg/",
                                     "1 BIRT",
                                     "2 DATE Easter time",
                                     "1 DEAT",
                                     "2 DATE 3 JUN 1900",
                                     "0 @I2@ INDI",
                                     "1 NAME Karl /Berg/",
                                     "1 BIRT",
                                     "2 DATE",
                                     "1 BAPT",
                                     "2 DATE 12 MAR 1850",
                                     "1 BURI",
                                     "2 PLAC Hamburg",
                                     "0 @F1@ FAM",
                                     "1 HUSB @I2@",
                                     "1 WIFE @I1@",
                                     "1 MARR",
                                     "2 DATE when the snow came",
                                     "1 DIV",
                                     "2 DATE 1871",
                                     "0 TRLR"});
    // What a search of every event finds: those with a date text and no date read from it.
    const auto searched = [this] {
        QList<ManagedObject *> events;
        for (ManagedObject *object : fetchAll(u"Event"_s)) {
            const auto *event = dynamic_cast<const Event *>(object);
            if (event && !event->date().isNull() && !event->hasValidDate())
                events.append(object);
        }
        // The importer lists its events in the order of their keys, so the fetched ones are sorted
        // the same way before the two lists are compared.
        std::sort(events.begin(), events.end(),
                  [](ManagedObject *a, ManagedObject *b) { return a->primaryKey() < b->primaryKey(); });
        return events;
    };
    const auto first = importBytes(gedcom);
    // An optional without a value means that the importer does not know, which is different from
    // knowing that there are none.
    ASSERT_TRUE(first->eventsWithUnreadDates().has_value());
    QList<ManagedObject *> known;
    // The importer gives object IDs. Looking them up in the same context leads to the objects that
    // the search fetched, so the lists can be compared by pointer.
    for (const ObjectID &id : *first->eventsWithUnreadDates())
        known.append(context().objectWithID(id));
    const QList<ManagedObject *> expected = searched();
    EXPECT_EQ(known, expected);
    QStringList dates;
    for (ManagedObject *object : expected)
        dates.append(dynamic_cast<const Event *>(object)->date());
    // Without these checks two empty lists would pass the comparison above as well.
    EXPECT_TRUE(dates.contains(u"Easter time"_s) && dates.contains(u"when the snow came"_s))
        << dates.join(u'|').toStdString();
    EXPECT_FALSE(dates.contains(u"1871"_s) || dates.contains(u"12 MAR 1850"_s))
        << dates.join(u'|').toStdString();

    // The same file again: the events of the first import are still in the document, and that
    // alone must take the answer away.
    const auto second = importBytes(gedcom);
    EXPECT_FALSE(second->eventsWithUnreadDates().has_value()) << "the document held events before";
}

// A file of several megabytes is read a window of records at a time: persons and families
// interleaved, a note record after them, a line no importer knows in every person, saves between.
TEST_F(GedcomImporterDriver, AFileLargerThanAWindowOfRecordsImportsWhole)
{
    constexpr int persons = 40000;
    QByteArray text = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 0; i < persons; ++i) {
        text += "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME Given" + QByteArray::number(i) +
                " /Family/\n1 _ODD mark" + QByteArray::number(i) + "\n";
        // The first and the last person point to a note record that stands at the very end of the
        // file, so for the first one the pointer comes long before its record.
        if (i == 0 || i == persons - 1)
            text += "1 NOTE @N1@\n";
        // Each odd person closes a couple with the one before: at 5 the family is @F2@, with
        // husband @I4@ and wife @I5@.
        if (i % 2 == 1)
            text += "0 @F" + QByteArray::number(i / 2) + "@ FAM\n1 HUSB @I" + QByteArray::number(i - 1) +
                    "@\n1 WIFE @I" + QByteArray::number(i) + "@\n";
    }
    text += "0 @N1@ NOTE Shared text\n0 TRLR\n";
    // 3 << 20 is 3,145,728 bytes. The check keeps the test meaningful if the generated lines are
    // ever shortened, since a small file would not need several windows.
    ASSERT_GT(text.size(), 3 << 20);

    const auto importer =
        importBytes(text, [](GedcomImporter &configured) { configured.setSaveWhileImporting(true); });
    // Header and trailer, 40,000 persons, 20,000 families and one note make 60,003 records.
    EXPECT_EQ(importer->recordCount(), 2 + persons + persons / 2 + 1);
    EXPECT_EQ(fetchAll(u"Person"_s).size(), persons);
    EXPECT_EQ(fetchAll(u"Family"_s).size(), persons / 2);
    // The first person, one just after the middle and the last: 0, 20001 and 39999.
    for (const int i : {0, persons / 2 + 1, persons - 1}) {
        SCOPED_TRACE(i);
        auto *person = dynamic_cast<Person *>(importer->personsMapping().value(u"@I%1@"_s.arg(i)));
        ASSERT_TRUE(person);
        EXPECT_EQ(person->firstName(), u"Given%1"_s.arg(i));
        // Flipping the lowest bit gives the other half of the couple: 0 and 1, 20001 and 20000,
        // 39999 and 39998.
        const Person *partner =
            dynamic_cast<Person *>(importer->personsMapping().value(u"@I%1@"_s.arg(i ^ 1)));
        ASSERT_EQ(person->familiesWithPersonAsParent().size(), 1);
        const Family *family = person->familiesWithPersonAsParent().first();
        EXPECT_EQ(family->man(), i % 2 == 0 ? person : partner);
        EXPECT_EQ(family->woman(), i % 2 == 0 ? partner : person);
    }
    // The dropped lines of windows long gone are still there to be shown.
    const QList<GedcomDroppedLine> &dropped = importer->droppedLines();
    // One _ODD line per person and nothing else is reported.
    ASSERT_EQ(dropped.size(), persons);
    for (const int i : {0, persons / 2, persons - 1}) {
        EXPECT_EQ(dropped[i].content, u"mark%1"_s.arg(i));
        EXPECT_EQ(dropped[i].record, u"@I%1@ INDI"_s.arg(i));
    }
    EXPECT_EQ(importer->noteMapping().size(), 1);
}

// A record larger than a window is a window of its own, read whole.
TEST_F(GedcomImporterDriver, ARecordLargerThanAWindowIsReadWhole)
{
    // Each CONC line is 18 bytes long, so the record has about 2,700,000 bytes, more than the
    // 2,097,152 checked below.
    constexpr int pieces = 150000;
    QByteArray text = "0 HEAD\n1 CHAR UTF-8\n0 @N1@ NOTE start\n";
    for (int i = 0; i < pieces; ++i)
        text += "1 CONC 0123456789\n";
    text += "0 @N2@ NOTE after\n0 TRLR\n";
    ASSERT_GT(text.size(), 2 << 20);
    const auto importer = importBytes(text);
    auto *large = dynamic_cast<Note *>(importer->noteMapping().value(u"@N1@"_s));
    auto *after = dynamic_cast<Note *>(importer->noteMapping().value(u"@N2@"_s));
    ASSERT_TRUE(large && after);
    // Five letters of "start" and ten digits from each of the 150,000 lines make 1,500,005; a
    // piece lost or doubled anywhere changes the sum.
    EXPECT_EQ(large->text().size(), 5 + 10 * pieces);
    EXPECT_TRUE(large->text().endsWith(u"89"_s));
    // The record behind the large one shows that reading goes on at the right place.
    EXPECT_EQ(after->text(), u"after"_s);
}

// These tests call importFileAtPath directly, because the returned error is what is being checked.
// The path must be refused before any call reaches the window or the sheet, and the message must
// hold both the path and the reason.
TEST_F(GedcomImporterDriver, PathsThatAreNoReadableFileFailNamingItAndShowNothing)
{
    const QString fifo = m_folder.filePath(QStringLiteral("fifo.ged"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString locked = writeFile(QStringLiteral("locked.ged"), "0 HEAD\n0 @I1@ INDI\n0 TRLR\n");
    // Only writing is left to the owner, so the file exists but opening it for reading fails.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {m_folder.filePath(QStringLiteral("missing.ged")), u"does not exist"_s},
        {m_folder.path(), u"is not a GEDCOM file"_s},
        {fifo, u"is not a GEDCOM file"_s}, // never opened, so this does not block
        {locked, u"cannot be read"_s},
    };
    for (const auto &[path, message] : cases) {
        SCOPED_TRACE(qPrintable(path));
        // The test tries to open the file itself, because the permission bits alone do not tell
        // whether this user is bound by them.
        if (path == locked && QFile(locked).open(QIODevice::ReadOnly))
            continue; // permissions do not bind this user (root)
        RecordingProgress progress;
        RecordingSheet sheet;
        GedcomImporter importer(context(), &changeDateManager());
        importer.setProgressWindow(&progress);
        importer.setWarningSheet(&sheet);
        const Result<void> imported = importer.importFileAtPath(path);
        ASSERT_FALSE(imported);
        EXPECT_TRUE(imported.error().contains(path)) << qPrintable(imported.error());
        EXPECT_TRUE(imported.error().contains(message)) << qPrintable(imported.error());
        EXPECT_TRUE(progress.calls.isEmpty()) << qPrintable(progress.calls.join(u", "));
        EXPECT_TRUE(sheet.calls.isEmpty());
    }
    EXPECT_TRUE(fetchAll(QStringLiteral("BaseObject")).isEmpty());
}

TEST_F(GedcomImporterDriver, AnEmptyFileImportsNoRecordsAndRunsToItsEnd)
{
    RecordingProgress progress;
    RecordingSheet sheet;
    GedcomImporter importer(context(), &changeDateManager());
    importer.setProgressWindow(&progress);
    importer.setWarningSheet(&sheet);
    ASSERT_TRUE(importer.importFileAtPath(writeFile(QStringLiteral("empty.ged"), QByteArray())));
    EXPECT_EQ(importer.recordCount(), 0);
    EXPECT_EQ(progress.calls.last(), u"close");
    // The sheet is opened without having been asked for, so opening it after an import is the
    // default, and an empty list of dropped lines does not prevent it.
    EXPECT_EQ(sheet.calls, (QStringList{u"prepare"_s, u"open"_s}));
    EXPECT_TRUE(fetchAll(QStringLiteral("BaseObject")).isEmpty());
}

// Checks the exact order of the calls. The file has four lines, and the text shows the index of a
// line, so the last one reads "3 lines read". The source count is 0 at the header and 1 at the
// trailer, while the other kinds stay at 0. The last text is empty, which clears the line under
// the bar.
TEST_F(GedcomImporterDriver, ShowsEachPassAndHandsItsResultsToTheSheet)
{
    RecordingProgress progress;
    RecordingSheet sheet(&progress);
    const auto importer =
        importBytes(lines({"0 HEAD", "0 @S1@ SOUR", "1 XYZ odd", "0 TRLR"}), [&](GedcomImporter &configured) {
            configured.setProgressWindow(&progress);
            configured.setWarningSheet(&sheet);
            configured.setOpenWarningSheetAfterImport(false);
        });
    EXPECT_EQ(progress.calls.first(), u"headline:Importing GEDCOM File");
    EXPECT_TRUE(progress.calls.contains(u"icon:DocIcon.icns"_s));
    // Compared as the exact sequence of calls: 10 is followed by 5, so the values do not simply
    // rise.
    EXPECT_EQ(progress.withPrefix(u"progress:"_s),
              (QStringList{u"-1"_s, u"10"_s, u"5"_s, u"20"_s, u"25"_s, u"35"_s, u"40"_s, u"70"_s, u"-1"_s}));
    EXPECT_EQ(progress.withPrefix(u"info:"_s).size(), 8);
    EXPECT_EQ(progress.withPrefix(u"info:"_s).last(), u"Import finished.");
    // The line count (index 0 and the last line), then notes, sources, persons and families
    // each at the first and the last level-0 line.
    EXPECT_EQ(progress.withPrefix(u"text:"_s),
              (QStringList{u"0 lines read"_s, u"3 lines read"_s, u"0 notes"_s, u"0 notes"_s, u"0 sources"_s,
                           u"1 sources"_s, u"0 persons"_s, u"0 persons"_s, u"0 families"_s, u"0 families"_s,
                           QString()}));
    // The sheet prepares before the window closes, and is not opened when told not to.
    EXPECT_EQ(progress.calls.count(u"open"_s), 1);
    // The sheet writes into the same list as the window, so the last two entries show that it was
    // prepared first.
    EXPECT_EQ(progress.calls.mid(progress.calls.size() - 2), (QStringList{u"sheet:prepare"_s, u"close"_s}));
    EXPECT_EQ(sheet.calls, QStringList{u"prepare"_s});
    EXPECT_EQ(sheet.droppedAtPrepare, 1);
}

// The sheet compares the file's records with what became data: a person with nothing of its own,
// a family of one and a medium whose file is missing are removed again and not counted.
TEST_F(GedcomImporterDriver, TellsTheSheetTheFilesRecordsAndWhatTheImportMadeOfThem)
{
    RecordingSheet sheet;
    const auto importer = importBytes(
        lines({"0 HEAD", "0 @I1@ INDI", "1 NAME Ada /Lind/", "0 @I2@ INDI", "1 NAME Bo /Lind/", "0 @I3@ INDI",
               "0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "0 @F2@ FAM", "1 HUSB @I1@", "0 @S1@ SOUR",
               "1 TITL Parish book", "0 @M1@ OBJE", "1 FILE nowhere.jpg", "0 TRLR"}),
        [&](GedcomImporter &configured) {
            configured.setWarningSheet(&sheet);
            configured.setOpenWarningSheetAfterImport(false);
        });
    // The numbers stand for persons, families, sources and media in this order: three INDI, two
    // FAM, one SOUR and one OBJE record.
    EXPECT_EQ(sheet.countsAtPrepare.first, (GedcomRecordCounts{3, 2, 1, 1}));
    // @I3@ has no lines of its own, @F2@ has only a husband and nowhere.jpg does not exist, so one
    // person, one family and the medium fall away: 3, 2, 1, 1 becomes 2, 1, 1, 0.
    EXPECT_EQ(sheet.countsAtPrepare.second, (GedcomRecordCounts{2, 1, 1, 0}));
    EXPECT_EQ(importer->importedCounts(), sheet.countsAtPrepare.second);
}

TEST_F(GedcomImporterDriver, ReadsTheSampleFileOfAnotherProgram)
{
    QFile sample(TestData::path(QStringLiteral("gedcom/gramps-sample.ged")));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray bytes = sample.readAll();
    const auto importer = importBytes(bytes);

    // Parsed a second time without the importer, which gives the record counts a basis of their
    // own.
    const QList<QString> records = contentsOfRecords(bytes);
    EXPECT_EQ(importer->recordCount(), records.size());
    EXPECT_EQ(records.count(u"INDI"_s), 42);
    EXPECT_EQ(records.count(u"FAM"_s), 15);
    EXPECT_EQ(records.count(u"SOUR"_s), 4);
    EXPECT_EQ(records.count(u"REPO"_s), 2);
    // The text of a note record follows the word NOTE on the same line, so its content has to be
    // compared by its beginning and not as a whole.
    EXPECT_EQ(
        std::count_if(records.begin(), records.end(), [](const QString &c) { return c.startsWith(u"NOTE"); }),
        7);

    ASSERT_EQ(importer->sourceMapping().size(), 4);
    auto *certificate = dynamic_cast<Source *>(importer->sourceMapping().value(u"@S0@"_s));
    auto *birth = dynamic_cast<Source *>(importer->sourceMapping().value(u"@S1@"_s));
    ASSERT_TRUE(certificate && birth);
    // The spelling is part of the expected text; correcting it here would make the comparison
    // fail.
    EXPECT_EQ(certificate->title(), u"Marriage Certificae");
    EXPECT_EQ(birth->title(), u"Birth Certificate");
    EXPECT_EQ(birth->changeDate(), QDateTime(QDate(2007, 12, 21), QTime(1, 35, 26)));
    ASSERT_EQ(certificate->objectsForKey(u"notes"_s).size(), 1);
    EXPECT_EQ(certificate->objectsForKey(u"notes"_s)[0]->stringForKey(u"text"_s),
              u"But Aunt Martha still keeps the original!");

    EXPECT_EQ(importer->noteMapping().size(), 7);
    auto *biography = dynamic_cast<Note *>(importer->noteMapping().value(u"@N0003@"_s));
    ASSERT_NE(biography, nullptr);
    EXPECT_TRUE(biography->text().startsWith(
        u"BIOGRAPHY\n\nHjalmar sailed from Copenhagen, Denmark on the OSCAR II, 14 November 1912 arriving"))
        << qPrintable(biography->text());

    // The REPO lines under the sources are reported, and the REPO and SUBM records as records not
    // imported.
    QStringList droppedUnderSources;
    QStringList recordsNotImported;
    for (const GedcomDroppedLine &line : importer->droppedLines()) {
        // A dropped line at level 0 stands for a whole record, and for those the reason is checked
        // too. Lines inside records carry the record's first line in the field record.
        if (line.level == 0) {
            EXPECT_EQ(line.reason, GedcomDroppedLine::Reason::RecordNotImported) << qPrintable(line.text());
            recordsNotImported.append(line.text());
        }
        // The record field reads like "@S0@ SOUR"; its first part joined with the tag gives "@S0@
        // REPO".
        if (line.record.endsWith(u" SOUR"))
            droppedUnderSources.append(line.record.section(u' ', 0, 0) + u' ' + line.tag);
    }
    EXPECT_EQ(droppedUnderSources, (QStringList{u"@S0@ REPO"_s, u"@S3@ REPO"_s}));
    for (const QString &record : recordsNotImported)
        EXPECT_TRUE(record.endsWith(u" REPO") || record.endsWith(u" SUBM")) << qPrintable(record);
    // The loop above would pass with nothing to look at, so at least one record has to be there.
    EXPECT_FALSE(recordsNotImported.isEmpty());
}

TEST_F(GedcomImporterDriver, ReportsOnlyWellFormedLinesNoImporterUnderstood)
{
    // "3 DEEP" follows a line at level 1 and so skips a level; it is not well formed and must not
    // appear in the report. "2 ABC" is well formed but belongs to the unknown XYZ, so it shows up
    // only among that line's sublines.
    const auto importer = importBytes(lines(
        {"0 HEAD", "0 @R1@ REPO", "1 NAME Archive", "0 @U1@ SUBM", "1 XYZ", "0 @S1@ SOUR", "1 XYZ first",
         "2 ABC below", "1 REFN 123", "1 _UID 0123", "3 DEEP skipped level", "1 QQQ second", "0 TRLR"}));
    QStringList dropped;
    for (const GedcomDroppedLine &line : importer->droppedLines())
        dropped.append(line.tag + u' ' + line.content);
    // The source's lines in the source pass, then the records no pass imports, each whole.
    // A source's REFN is its reference number; its _UID is not data.
    EXPECT_EQ(dropped,
              (QStringList{u"XYZ first"_s, u"_UID 0123"_s, u"QQQ second"_s, u"@R1@ REPO"_s, u"@U1@ SUBM"_s}));
    // A reported line keeps its own sublines, and each line its place in the file.
    const QList<GedcomDroppedLine> &reported = importer->droppedLines();
    EXPECT_EQ(reported[0].sublineCount, 1);
    EXPECT_EQ(reported[0].sublines, QStringList{u"2 ABC below"_s});
    EXPECT_EQ(reported[0].record, u"@S1@ SOUR"_s);
    EXPECT_EQ(reported[0].lineNumber, 7);
    EXPECT_EQ(reported[1].lineNumber, 10);
    EXPECT_EQ(reported[2].lineNumber, 12);
    EXPECT_EQ(reported[3].lineNumber, 2);
    EXPECT_EQ(reported[3].sublines, QStringList{u"1 NAME Archive"_s});
    EXPECT_EQ(reported[4].lineNumber, 4);
    EXPECT_TRUE(reported[4].record.isEmpty());

    // The driver's filter on its own.
    GedcomImporter direct(context(), nullptr);
    // The importer keeps pointers: the lines must outlive the check.
    std::vector<std::unique_ptr<GedcomImporterLine>> offered;
    for (const char16_t *text : {u"1 _UID x", u"1 FAMS @F1@", u"1 REFN 1", u"1 FAMC @F2@", u"1 XYZ"}) {
        // The vector holds pointers, so a line stays at its address when the vector grows, and the
        // importer's pointers to earlier lines remain valid.
        offered.push_back(std::make_unique<GedcomImporterLine>(text));
        direct.addDroppedLine(offered.back().get());
    }
    // A null line is passed over: the count checked next is still three, for the five lines above
    // without FAMS and FAMC.
    direct.addDroppedLine(nullptr);
    // Only the family links, which the family records carry, are passed over.
    ASSERT_EQ(direct.droppedLines().size(), 3);
    EXPECT_EQ(direct.droppedLines()[0].tag, u"_UID");
    EXPECT_EQ(direct.droppedLines()[1].tag, u"REFN");
    EXPECT_EQ(direct.droppedLines()[2].tag, u"XYZ");
    // A line of no file has no line number.
    EXPECT_EQ(direct.droppedLines()[2].lineNumber, 0);
}

TEST_F(GedcomImporterDriver, LeavesNoUndoStepAndStampsNoChangeDate)
{
    // Without an undo manager the checks on canUndo below would have nothing to ask.
    ASSERT_NE(context().undoManager(), nullptr);
    const auto importer =
        importBytes(lines({"0 HEAD", "0 @L1@ LABL", "1 TITL Mine", "0 @N1@ NOTE text", "0 @S1@ SOUR",
                           "1 TITL Register", "1 NOTE @N1@", "1 LABL @L1@", "0 @S2@ SOUR", "1 TITL Dated",
                           "1 CHAN", "2 DATE 3 MAR 2007", "0 TRLR"}));
    QCoreApplication::processEvents(); // ends the event-loop turn: notifications, undo groups
    EXPECT_FALSE(context().undoManager()->canUndo());
    // Undo registration and change date tracking have to be on again after the import, or later
    // edits could be neither undone nor stamped.
    EXPECT_TRUE(context().undoManager()->isUndoRegistrationEnabled());
    EXPECT_TRUE(changeDateManager().isTracking());

    auto *source = dynamic_cast<Source *>(importer->sourceMapping().value(u"@S1@"_s));
    auto *dated = dynamic_cast<Source *>(importer->sourceMapping().value(u"@S2@"_s));
    auto *note = dynamic_cast<Note *>(importer->noteMapping().value(u"@N1@"_s));
    ASSERT_TRUE(source && dated && note);
    // Neither record has a CHAN line, so both dates must be unset: a stamp would show the day of
    // the import as if it came from the file.
    for (const BaseObject *object : std::initializer_list<const BaseObject *>{source, note}) {
        EXPECT_FALSE(object->changeDate().isValid());
        EXPECT_FALSE(object->creationDate().isValid());
    }
    // Only @S2@ brings a date of its own, read as noon because it has no TIME line. Its creation
    // date stays unset, as the file does not give one.
    EXPECT_EQ(dated->changeDate(), QDateTime(QDate(2007, 3, 3), QTime(12, 0)));
    EXPECT_FALSE(dated->creationDate().isValid());

    // Later edits are stamped again and can be undone.
    source->setTitle(u"Edited"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(source->changeDate().isValid());
    EXPECT_TRUE(context().undoManager()->canUndo());
}

TEST_F(GedcomImporterDriver, SavesAfterEveryIntervalAndAtTheLastLevelZeroLine)
{
    // 25,001 notes: saved after the 25,000th and at the trailer. The text under the bar is set
    // before each save, so at the text of a save the file holds what the previous save wrote (once
    // the store has finished writing it: a large save is written in the background).
    QByteArray text = "0 HEAD\n";
    for (int i = 1; i <= 25001; ++i)
        text += "0 @N" + QByteArray::number(i) + "@ NOTE n\n";
    text += "0 TRLR\n";

    RecordingProgress progress;
    QHash<QString, qint64> storedAtText;
    // Counts the notes in the store file through a context of its own, after waiting for
    // background writes. A failed write gives -2 and a failed open or count gives -1; neither can
    // pass for an expected number.
    const auto storedNotes = [this]() -> qint64 {
        if (!context().store()->finishWrites())
            return -2;
        ObjectContext reader(context().sharedModel());
        if (!reader.openStore(documentPath()))
            return -1;
        const Result<qint64> count = reader.countForFetchRequest(FetchRequest(u"Note"_s));
        return count ? *count : -1;
    };
    // Only three texts trigger a count: the last one shown before the first save, the one shown
    // just before that save and the one before the final save.
    progress.onProgressText = [&](const QString &shown) {
        if (shown == u"24750 notes" || shown == u"25000 notes" || shown == u"25001 notes")
            storedAtText.insert(shown, storedNotes());
    };
    const auto importer = importBytes(text, [&](GedcomImporter &configured) {
        configured.setProgressWindow(&progress);
        configured.setSaveWhileImporting(true);
    });

    const QStringList noteTexts = progress.withPrefix(u"text:"_s).filter(u" notes"_s);
    // 25,000 divided by 250 gives the 100 texts between the first and the last.
    ASSERT_EQ(noteTexts.size(), 1 + 100 + 1); // the first line, every 250th note, the last line
    EXPECT_EQ(noteTexts.first(), u"0 notes");
    EXPECT_EQ(noteTexts.last(), u"25001 notes");
    EXPECT_EQ(storedAtText.value(u"24750 notes"_s), 0);
    EXPECT_EQ(storedAtText.value(u"25000 notes"_s), 0);
    // By the time of the last text the first save is in the file with 25,000 notes; the one that
    // is left follows with the final save.
    EXPECT_EQ(storedAtText.value(u"25001 notes"_s), 25000);
    EXPECT_EQ(storedNotes(), 25001);
    EXPECT_EQ(importer->noteMapping().size(), 25001);
    // Saved objects were turned back into faults.
    EXPECT_TRUE(importer->noteMapping().value(u"@N1@"_s)->isFault());
}

// Every stored object of a store file, one line each in key order: entity, key and the stored
// values (to-ones and many-to-many members by key). Creation and change dates only tell whether they
// are set: the objects that keep the moment of their insertion differ between two imports.
QStringList storedObjects(const std::shared_ptr<const ObjectModel> &model, const QString &path)
{
    ObjectContext reader(model);
    // A failure comes back as a single line holding the error, so the comparison with a full list
    // fails and the reason can be seen.
    if (const Result<void> opened = reader.openStore(path); !opened)
        return {u"cannot open: "_s + opened.error()};
    // Every entity is fetched before any list is read: whole fetches fill the lists at once.
    QList<ManagedObject *> all;
    for (const EntityDescription *entity : model->entities()) {
        if (entity->isAbstract())
            continue;
        const Result<QList<ManagedObject *>> objects =
            reader.executeFetchRequest(FetchRequest(entity->name()));
        if (!objects)
            return {u"cannot fetch: "_s + objects.error()};
        for (ManagedObject *object : *objects) {
            // A fetch can also bring objects of entities derived from the one asked for. Taking
            // only those of exactly this entity lists each object once.
            if (object->entity() == entity)
                all.append(object);
        }
    }
    QStringList lines;
    {
        for (ManagedObject *object : std::as_const(all)) {
            const EntityDescription *entity = object->entity();
            QStringList line{entity->name(), QString::number(object->primaryKey())};
            for (const PropertyDescription *property : entity->properties()) {
                // Null for an attribute. The properties that are not attributes are taken to be
                // relationships, which the static_cast relies on.
                const auto *relationship = property->isAttribute()
                                               ? nullptr
                                               : static_cast<const RelationshipDescription *>(property);
                // A list that mirrors a to-one is compared through that to-one.
                if (relationship && relationship->isToMany() && relationship->inverse() &&
                    !relationship->inverse()->isToMany())
                    continue;
                line.append(property->name());
                if (relationship && relationship->isToMany()) {
                    QStringList members;
                    // The keys are joined in the order the list gives them, so a different order
                    // counts as a difference too.
                    for (const ManagedObject *member : object->objectsForKey(property->name()))
                        members.append(QString::number(member->primaryKey()));
                    line.append(members.join(u','));
                } else if (relationship) {
                    const ManagedObject *target = object->objectForKey(property->name());
                    line.append(target ? QString::number(target->primaryKey()) : u"nil"_s);
                } else if (property->name() == u"creationDate" || property->name() == u"changeDate") {
                    line.append(object->primitiveValueForKey(property->name()).isValid() ? u"set"_s
                                                                                         : u"nil"_s);
                } else {
                    const QVariant value = object->primitiveValueForKey(property->name());
                    line.append(value.isValid() ? value.toString() : u"nil"_s);
                }
            }
            // The line begins with entity and key, so two files are equal only if both imports
            // gave the same keys to the same objects.
            lines.append(line.join(u' '));
        }
    }
    return lines;
}

// Imports one file twice, once with saves on the way and once with a single save at the end into a
// second store, and compares the two files object by object. The hook on the progress text looks
// into the first store during the import, to prove that batches really were written in the middle
// of a pass.
TEST_F(GedcomImporterDriver, SavingWhileImportingStoresWhatOneSaveAtTheEndStores)
{
    // 8,000 persons of four objects each and 7,000 families of four: saved whenever a batch holds
    // 25,000 objects, long before 25,000 records, so batches end inside both passes. Families and
    // notes point at persons of earlier, saved batches.
    QByteArray text = "0 HEAD\n1 CHAR UTF-8\n0 @S1@ SOUR\n1 TITL Register\n";
    for (int i = 1; i <= 500; ++i)
        text += "0 @N" + QByteArray::number(i) + "@ NOTE Note " + QByteArray::number(i) + "\n";
    for (int i = 1; i <= 8000; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "0 @I" + n + "@ INDI\n1 NAME Given" + n + " /Family" + QByteArray::number(i % 97) + "/\n";
        text += "1 SEX " + QByteArray(i % 2 ? "M" : "F") + "\n";
        text += "1 BIRT\n2 DATE " + QByteArray::number(1 + i % 28) + " MAR " +
                QByteArray::number(1700 + i % 250) + "\n2 PLAC Town" + QByteArray::number(i % 31) +
                ", Country\n";
        text += "1 DEAT\n2 DATE " + QByteArray::number(1800 + i % 150) + "\n";
        text += "1 SOUR @S1@\n2 PAGE " + n + "\n";
        // Every sixteenth person points to a note: person 16 to @N1@ and person 8000 to @N500@, so
        // each of the 500 notes is used once.
        if (i % 16 == 0)
            text += "1 NOTE @N" + QByteArray::number(i / 16) + "@\n";
    }
    for (int i = 1; i <= 7000; ++i) {
        // Wraps around after the last person, so the numbers passed in may run past 8000: 8000
        // gives "@I8000@" and 8001 gives "@I1@". Families therefore point at persons from all
        // parts of the file.
        const auto person = [](int k) -> QByteArray {
            return "@I" + QByteArray::number(1 + (k - 1) % 8000) + "@";
        };
        text += "0 @F" + QByteArray::number(i) + "@ FAM\n1 HUSB " + person(i) + "\n1 WIFE " +
                person(i + 4001) + "\n";
        text += "1 CHIL " + person(i + 1000) + "\n2 PEDI adopted\n1 CHIL " + person(i + 7777) + "\n";
        text += "1 MARR\n2 DATE " + QByteArray::number(1750 + i % 200) + "\n";
    }
    text += "0 TRLR\n";

    RecordingProgress progress;
    QHash<QString, qint64> storedAt;
    const auto stored = [this](const QString &entity) -> qint64 {
        if (!context().store()->finishWrites())
            return -2;
        ObjectContext reader(context().sharedModel());
        if (!reader.openStore(documentPath()))
            return -1;
        const Result<qint64> count = reader.countForFetchRequest(FetchRequest(entity));
        return count ? *count : -1;
    };
    // The texts come at every 250th record, so the numbers have to be multiples of 250. For a text
    // that never came the hash would give 0, and the checks for more than 0 would fail.
    progress.onProgressText = [&](const QString &shown) {
        if (shown == u"7000 persons")
            storedAt.insert(shown, stored(u"Person"_s));
        else if (shown == u"6750 families")
            storedAt.insert(shown, stored(u"Family"_s));
    };
    const auto saving = importBytes(text, [&](GedcomImporter &configured) {
        configured.setProgressWindow(&progress);
        configured.setSaveWhileImporting(true);
    });
    ASSERT_TRUE(context().save());
    // At four objects per person, a batch of 25,000 is full after roughly 6,250 persons. At 7000
    // some must therefore be in the file, but not all.
    EXPECT_GT(storedAt.value(u"7000 persons"_s), 0);
    EXPECT_LT(storedAt.value(u"7000 persons"_s), 7000);
    EXPECT_GT(storedAt.value(u"6750 families"_s), 0);
    EXPECT_LT(storedAt.value(u"6750 families"_s), 6750);
    // What the batches saved is forgotten: the context holds far fewer objects than were made.
    EXPECT_LT(context().registeredObjectCount(), 8000 / 2);
    // The mapping still knows every person, although the context has let go of most of the
    // objects.
    EXPECT_EQ(saving->personsMapping().size(), 8000);

    // The same file in one save at the end.
    const QString wholePath = m_folder.filePath(u"Whole.arbsql"_s);
    {
        // A separate store and context, so the second import starts from an empty document just
        // like the first and gives out its keys from the beginning.
        ObjectContext whole(context().sharedModel());
        ASSERT_TRUE(whole.openStore(wholePath));
        GedcomImporter importer(whole, nullptr);
        // Reads the file that importBytes left in the folder, so both imports work on the same
        // bytes. Saving on the way is not switched on here.
        ASSERT_TRUE(importer.importFileAtPath(m_folder.filePath(u"Import.ged"_s)));
        EXPECT_EQ(importer.personsMapping().size(), 8000);
        ASSERT_TRUE(whole.save());
    }

    const QStringList expected = storedObjects(context().sharedModel(), wholePath);
    const QStringList actual = storedObjects(context().sharedModel(), documentPath());
    // Two lists that are equally short, for instance both holding an error, must not pass as
    // equal, so the expected one is counted first.
    EXPECT_EQ(expected.filter(u"Person "_s).size(), 8000);
    EXPECT_EQ(expected.filter(u"Family "_s).size(), 7000);
    // Has to be fatal, because the loop below uses the index of one list for the other.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "object " << i;
}

// Runs one statement on the document's file over a connection of its own.
void executeOnFile(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    // Not fatal, so that the message is freed and the connection closed after a failed statement
    // as well. The message stays null on success, which sqlite3_free accepts.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// A trigger in the store file makes the save fail from within the database. The import has to
// return that error, while the records stay in the context as unsaved changes, so that a later
// save can still write them.
TEST_F(GedcomImporterDriver, ASaveWhileImportingThatFailsFailsTheImportAndKeepsTheRecords)
{
    // Every save that gives out keys fails.
    executeOnFile(documentPath(), "CREATE TRIGGER refuse BEFORE UPDATE ON Z_PRIMARYKEY "
                                  "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    GedcomImporter importer(context(), &changeDateManager());
    importer.setSaveWhileImporting(true);
    const Result<void> imported = importer.importFileAtPath(writeFile(
        u"Import.ged"_s, lines({"0 HEAD", "0 @I1@ INDI", "1 NAME Ann /Miller/", "0 @N1@ NOTE n", "0 TRLR"})));
    ASSERT_FALSE(imported);
    // The error holds both the importer's own words and the text from the database, so the cause
    // is not lost on the way up.
    EXPECT_TRUE(imported.error().contains(u"could not be saved"_s)) << qPrintable(imported.error());
    EXPECT_TRUE(imported.error().contains(u"injected failure"_s)) << qPrintable(imported.error());
    EXPECT_EQ(importer.personsMapping().size(), 1);
    EXPECT_TRUE(context().hasChanges());

    // Nothing was lost: once the file takes saves again, the records reach it.
    executeOnFile(documentPath(), "DROP TRIGGER refuse");
    // Succeeds without a new import: the pending person and note are written from the context.
    ASSERT_TRUE(context().save());
    ObjectContext reader(context().sharedModel());
    ASSERT_TRUE(reader.openStore(documentPath()));
    EXPECT_EQ(reader.countForFetchRequest(FetchRequest(u"Person"_s)).value(), 1);
    EXPECT_EQ(reader.countForFetchRequest(FetchRequest(u"Note"_s)).value(), 1);
}

// Saving as it goes or not: the work runs once every record is in, and with saving its changes
// reach the file in the import's own saves.
class WorkBeforeTheLastSave : public GedcomImporterDriver, public testing::WithParamInterface<bool> {};

TEST_P(WorkBeforeTheLastSave, SeesEveryRecordAndIsSavedWithThemWhenSavingAsItGoes)
{
    const bool saveWhileImporting = GetParam();
    qsizetype personsSeen = -1;
    qsizetype familiesSeen = -1;
    int runs = 0;
    // importBytes hands the importer back only after the import, but the callback needs it while
    // the import runs, so its address is kept from the configuration step.
    GedcomImporter *running = nullptr;
    const auto importer =
        importBytes(lines({"0 HEAD", "0 @I1@ INDI", "1 NAME Ann /Miller/", "0 @I2@ INDI",
                           "1 NAME Bob /Miller/", "0 @F1@ FAM", "1 HUSB @I2@", "1 WIFE @I1@", "0 TRLR"}),
                    [&](GedcomImporter &configured) {
                        running = &configured;
                        configured.setSaveWhileImporting(saveWhileImporting);
                        // Captures local variables by reference, which works because the callback
                        // runs before importBytes returns.
                        configured.setBeforeLastSave([&] {
                            ++runs;
                            personsSeen = running->personsMapping().size();
                            familiesSeen = fetchAll(u"Family"_s).size();
                            Result<ManagedObject *> note = context().insertNewObject(u"Note"_s);
                            // Leaves only the callback on failure; the import would go on and the
                            // checks below would tell.
                            ASSERT_TRUE(note);
                            static_cast<Note *>(*note)->setText(u"added at the end"_s);
                        });
                    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(personsSeen, 2);
    EXPECT_EQ(familiesSeen, 1);
    // With saving on, the note added by the callback must be written as well, so no change may be
    // left. With saving off, everything is still pending.
    EXPECT_EQ(context().hasChanges(), !saveWhileImporting);
    ASSERT_TRUE(context().store()->finishWrites());
    ObjectContext reader(context().sharedModel());
    ASSERT_TRUE(reader.openStore(documentPath()));
    // The one note is the callback's own, as the imported file has none.
    EXPECT_EQ(reader.countForFetchRequest(FetchRequest(u"Note"_s)).value(), saveWhileImporting ? 1 : 0);
    EXPECT_EQ(reader.countForFetchRequest(FetchRequest(u"Person"_s)).value(), saveWhileImporting ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(SavingOrNot, WorkBeforeTheLastSave, testing::Bool());

TEST_F(GedcomImporterDriver, WithoutSaveWhileImportingNothingIsSaved)
{
    const auto importer =
        importBytes(lines({"0 HEAD", "0 @S1@ SOUR", "1 TITL T", "0 @N1@ NOTE n", "0 TRLR"}));
    // The records are in the context, which is what makes the zero counted in the file below mean
    // something.
    EXPECT_TRUE(context().hasChanges());
    ObjectContext reader(context().sharedModel());
    ASSERT_TRUE(reader.openStore(documentPath()));
    const Result<qint64> count = reader.countForFetchRequest(FetchRequest(u"BaseObject"_s));
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, 0);
}

// ---- character sets and line ends ----

struct CharsetCase {
    const char *name;
    const char *charLines; // the header lines that name the set
    QByteArray nameBytes;  // the test name in the file's set (8-bit sets); empty: encode the text
    QStringConverter::Encoding unicode = QStringConverter::Utf8;
    bool byteOrderMark = false;
    bool hasLigature = true; // whether the set holds "Œ"
};

// The letters outside ASCII have different bytes in different sets, so a file read with the wrong
// set shows up in the title and the note text.
const QString testName = u"Zoë Ångström"_s;

// The named records come before the padding records, or after them in a file of several
// megabytes, which the reader takes in many chunks.
QByteArray fileBytes(const CharsetCase &c, const QByteArray &ending, int paddingRecords)
{
    QByteArray skeleton = "0 HEAD" + ending;
    // A case may name the set in two lines joined by a line feed; that line feed is replaced too,
    // so the whole file has one kind of line end.
    if (*c.charLines)
        skeleton += QByteArray(c.charLines).replace("\n", ending) + ending;
    // The name goes in as a placeholder that is replaced at the end, which keeps the rest plain
    // ASCII and usable for every set.
    const QByteArray named =
        "0 @S1@ SOUR" + ending + "1 TITL @NAME@" + ending + "0 @N1@ NOTE @NAME@" + ending;
    const bool namedLast = paddingRecords > 1000;
    if (!namedLast)
        skeleton += named;
    for (int i = 0; i < paddingRecords; ++i)
        skeleton += "0 @X" + QByteArray::number(i) + "@ REPO" + ending;
    if (namedLast)
        skeleton += named;
    skeleton += "0 TRLR" + ending;

    const QString name = testName + (c.hasLigature ? u" Œ"_s : QString());
    // The bytes of an 8-bit set go in as they are, without passing through an encoder. The
    // remaining cases are encoded as a whole further down.
    if (!c.nameBytes.isEmpty())
        return skeleton.replace("@NAME@", c.nameBytes);
    const QString text = QString::fromLatin1(skeleton).replace(u"@NAME@"_s, name);
    QStringEncoder encoder(c.unicode, c.byteOrderMark ? QStringConverter::Flag::WriteBom
                                                      : QStringConverter::Flag::Default);
    return encoder(text);
}

class CharacterSetsAndLineEnds : public GedcomReaderFixture,
                                 public testing::WithParamInterface<CharsetCase> {};

TEST_P(CharacterSetsAndLineEnds, ReadTheSameTexts)
{
    const CharsetCase &c = GetParam();
    const QString expected = testName + (c.hasLigature ? u" Œ"_s : QString());
    int imported = 0;
    // Three line ends with three sizes make nine imports per character set, all into the same
    // document.
    for (const QByteArray &ending : {QByteArray("\r\n"), QByteArray("\r"), QByteArray("\n")}) {
        // Small files (fewer than ten lines), larger ones, and ones of several chunks.
        for (const int padding : {0, 12, 200000}) {
            SCOPED_TRACE(testing::Message()
                         << "line end " << ending.toHex().constData() << ", padding " << padding);
            const auto importer = importBytes(fileBytes(c, ending, padding));
            // Header, source, note and trailer are the four records besides the padding; a misread
            // line end would change the count.
            ASSERT_EQ(importer->recordCount(), 4 + padding);
            auto *source = dynamic_cast<Source *>(importer->sourceMapping().value(u"@S1@"_s));
            auto *note = dynamic_cast<Note *>(importer->noteMapping().value(u"@N1@"_s));
            ASSERT_TRUE(source && note);
            EXPECT_EQ(source->title(), expected);
            EXPECT_EQ(note->text(), expected);
            // The padding records are of a kind not imported: each is reported with its place,
            // counted across the file's chunks whatever the line ends and the encoding.
            const QList<GedcomDroppedLine> &dropped = importer->droppedLines();
            ASSERT_EQ(dropped.size(), padding);
            // Line number of the first padding record. With one CHAR line and padding 12 it is 2 +
            // 0 + 1 + 3 = 6: header, CHAR and the three named lines come before it. With padding
            // 200000 the named lines follow it, so it is 3. A second header line adds one to both.
            const qsizetype firstPadding =
                2 + QByteArray(c.charLines).count('\n') + (*c.charLines ? 1 : 0) + (padding > 1000 ? 0 : 3);
            for (const qsizetype i : {qsizetype(0), qsizetype(padding) - 1}) {
                // Without padding the two indexes are 0 and -1, and neither exists in the empty
                // list.
                if (i < 0 || i >= dropped.size())
                    continue;
                EXPECT_EQ(dropped[i].text(), u"@X%1@ REPO"_s.arg(i));
                EXPECT_EQ(dropped[i].lineNumber, firstPadding + i);
                EXPECT_EQ(dropped[i].reason, GedcomDroppedLine::Reason::RecordNotImported);
            }
            ++imported;
        }
    }
    // The document is not emptied between the imports, so it holds one source from each of them.
    EXPECT_EQ(fetchAll(u"Source"_s).size(), imported);
}

// ANSEL writes an accent before its letter, so the accent's byte stands in front of "e", "A" and
// "o". The literal is split after such bytes because a hex escape takes in every hex digit that
// follows, and "e" and "A" would be read as part of it. Latin1 has no "Œ", so that case leaves it
// out of both the file and the expected text.
INSTANTIATE_TEST_SUITE_P(
    Files, CharacterSetsAndLineEnds,
    testing::Values(
        CharsetCase{"Utf8", "1 CHAR UTF-8", {}},
        CharsetCase{"Utf8WithByteOrderMark", "1 CHAR UTF-8", {}, QStringConverter::Utf8, true},
        CharsetCase{"Utf16LittleEndian", "1 CHAR UNICODE", {}, QStringConverter::Utf16LE, true},
        CharsetCase{"Utf16BigEndian", "1 CHAR UNICODE", {}, QStringConverter::Utf16BE, true},
        CharsetCase{"Utf16LittleEndianWithoutMark", "1 CHAR UNICODE", {}, QStringConverter::Utf16LE},
        CharsetCase{"Utf16BigEndianWithoutMark", "1 CHAR UNICODE", {}, QStringConverter::Utf16BE},
        CharsetCase{"Ansel", "1 CHAR ANSEL",
                    QByteArray("Zo\xe8"
                               "e \xea"
                               "Angstr\xe8"
                               "om \xa6")},
        CharsetCase{"Latin1", "1 CHAR ISO-8859-1", QByteArray("Zo\xeb \xc5ngstr\xf6m"), {}, false, false},
        CharsetCase{"Ansi", "1 CHAR ANSI", QByteArray("Zo\xeb \xc5ngstr\xf6m \x8c")},
        CharsetCase{"MacOSRoman", "1 CHAR MACINTOSH", QByteArray("Zo\x91 \x81ngstr\x9am \xce")},
        CharsetCase{"MacOSRomanByVersion", "1 CHAR ASCII\n2 VERS MacOS Roman",
                    QByteArray("Zo\x91 \x81ngstr\x9am \xce")}),
    [](const testing::TestParamInfo<CharsetCase> &info) { return std::string(info.param.name); });

} // namespace
