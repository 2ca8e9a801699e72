// The export driver: file types with their encodings and CHAR lines, the header and trailer, record
// order and identifiers, progress, and failures that must reach the caller and spare an earlier file.

#include "tests/gedcom/writer/WriterTestSupport.h"

#include "gedcom/writer/GedcomExporter.h"
#include "model/Family.h"
#include "model/Label.h"
#include "model/MediaPicture.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/foundation/Progress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

using namespace GedcomTestText;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the progress window. It keeps the values and texts in the order they arrive and
// counts the opens and closes, so a test can compare the whole sequence once the run is over.
// Headline, informative text and icon name are dropped, since no test here reads them.
struct RecordingProgress final : Progress {
    QList<double> values;
    QStringList texts;
    int opened = 0;
    int closed = 0;
    // The user's cancel, as the bar reaches this value.
    std::optional<double> cancelAt;
    void setHeadline(const QString &) override {}
    void setInformativeText(const QString &) override {}
    void setProgressText(const QString &text) override { texts.append(text); }
    // The value is recorded before the cancel is raised, so the value that triggers the cancel is
    // still in the list: with cancelAt at 50 a run that stops at once leaves 0, 30, 50.
    void setProgress(double value) override
    {
        values.append(value);
        // An empty optional equals no number, so a run without cancelAt is never cancelled from
        // here. The exact comparison of doubles holds because the values used are small whole
        // numbers.
        if (cancelAt == value)
            cancel();
    }
    void setIconName(const QString &) override {}
    void open() override { ++opened; }
    void close() override { ++closed; }
};

// Succeeds only if the file opened and took every byte. WriteOnly empties a file that is already
// there, and the file closes on return, so a later read sees the new content.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class GedcomExporterTest : public GedcomWriterFixture {};

// Each file type: its bytes, its CHAR line, and how the name comes back from those bytes.
TEST_F(GedcomExporterTest, eachFileTypeCarriesItsEncodingAndCharacterSet)
{
    // One row per file to write. lastName is held as UTF-8 because the loop decodes it with
    // fromUtf8, whatever encoding the file gets.
    struct Case {
        const char *fileName;
        const char *lastName;
        const char *expectedChar;
        // Null for the UTF-16 row, whose branch decodes the file first and never touches this
        // field.
        const char *nameBytes; // what the name must look like in the raw bytes (8-bit types)
    };
    // The two "ged" rows go through the same encoding; only the name differs. Plain "Smith" yields
    // ASCII, while the umlaut yields MACINTOSH. A hex escape runs on for as long as hex digits
    // follow, so "\x9fller" works only because "l" is not one: a name with a letter from a to f in
    // that place needs a split literal.
    const Case cases[] = {
        {"a.uged", "M\xc3\xbcller \xe4\xb8\xad", "UTF-8", "M\xc3\xbcller \xe4\xb8\xad"},
        {"b.uged16", "M\xc3\xbcller \xe4\xb8\xad", "UNICODE", nullptr},
        {"c.ged", "Smith", "ASCII", "Smith"},
        // Mac OS Roman: u-umlaut is 0x9F, the CJK letter cannot be held and becomes "?".
        {"d.ged", "M\xc3\xbcller \xe4\xb8\xad", "MACINTOSH", "M\x9fller ?"},
    };
    // One person serves all rows and gets a new last name on each pass, so the files differ in
    // that name and in their encoding.
    Person *someone = person(QStringLiteral("Anna"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        someone->setLastName(QString::fromUtf8(c.lastName));
        const QString path = filePath(QString::fromLatin1(c.fileName));
        GedcomExportOptions options;
        options.encoding = GedcomExportFormats::encodingForFileType(QFileInfo(path).suffix());
        ASSERT_TRUE(exportTo(path, options).ok());
        const QByteArray bytes = readFile(path);

        QString text;
        if (options.encoding == GedcomFormat::TextEncoding::Utf16) {
            // Either byte order is accepted. The decoder reads the order from this mark, so
            // without the mark the text below could not be decoded reliably.
            ASSERT_TRUE(bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"));
            QStringDecoder decoder(QStringConverter::Utf16);
            text = decoder.decode(bytes);
            EXPECT_TRUE(text.contains(u"1 NAME Anna/" + QString::fromUtf8(c.lastName) + u'/'));
        } else {
            // The 8-bit files, UTF-8 included, must start without a byte order mark.
            EXPECT_FALSE(bytes.startsWith("\xef\xbb\xbf"));
            EXPECT_TRUE(bytes.contains(QByteArray(QByteArray("1 NAME Anna/") + c.nameBytes + '/')));
            // Latin-1 turns each byte into one character and cannot fail. That is enough to find
            // the CHAR line, which is plain ASCII in all these files; the name was already
            // compared as bytes above.
            text = QString::fromLatin1(bytes);
        }
        // The carriage returns on both sides pin the whole line, so a longer value or another
        // level would not match.
        EXPECT_TRUE(text.contains(QStringLiteral("\r1 CHAR %1\r").arg(QLatin1String(c.expectedChar))));
        // Lines end in a carriage return alone. The check runs on decoded text, as a UTF-16 file
        // may hold the byte 0x0A as half of another character.
        EXPECT_FALSE(text.contains(u'\n'));
    }
}

TEST_F(GedcomExporterTest, fileTypeTablesFollowThePanelOrder)
{
    QStringList types;
    for (const GedcomFileFormat &format : GedcomExportFormats::fileFormats())
        types.append(format.fileType + u':' + QString::number(format.tag));
    // Type and tag are joined so that one comparison covers both the order and the pairing. The
    // tags are not positions: the third entry has tag 0.
    EXPECT_EQ(types, (QStringList{u"uged:1"_s, u"uged16:2"_s, u"ged:0"_s, u"ged:3"_s}));
    // Two formats share "ged": the format decides the encoding, and the panel starts on UTF-8.
    EXPECT_EQ(GedcomExportFormats::encodingForTag(0), GedcomFormat::TextEncoding::MacOSRoman);
    EXPECT_EQ(GedcomExportFormats::encodingForTag(GedcomExportFormats::defaultFileFormatTag),
              GedcomFormat::TextEncoding::Utf8);
    // An unknown tag gives no value, here and for the file type below, whereas an unknown file
    // type such as "txt" falls back to Mac OS Roman.
    EXPECT_EQ(GedcomExportFormats::encodingForTag(7), std::nullopt);
    EXPECT_EQ(GedcomExportFormats::fileTypeForTag(0), std::optional<QString>(u"ged"_s));
    EXPECT_EQ(GedcomExportFormats::fileTypeForTag(7), std::nullopt);
    EXPECT_EQ(GedcomExportFormats::encodingForFileType(u"uged16"_s), GedcomFormat::TextEncoding::Utf16);
    EXPECT_EQ(GedcomExportFormats::encodingForFileType(u"txt"_s), GedcomFormat::TextEncoding::MacOSRoman);
}

TEST_F(GedcomExporterTest, emptyDocumentGivesHeaderLabelsAndTrailer)
{
    Label *important = label(QStringLiteral("Important"), Qt::blue);
    ASSERT_NE(important, nullptr);
    source(QStringLiteral("Church book"));
    // Nothing cites the source, so it is written only because of useAllSources. The label is used
    // by no record either and needs no option.
    const QStringList written = lines(exportText({.useAllSources = true}));
    // Guards the fixed positions read below, since at() must not be called beyond the end of the
    // list.
    ASSERT_GE(written.size(), 10);
    // The fourth line is put in as its own expected value, so this comparison holds for any
    // program version; its beginning is checked separately below.
    EXPECT_EQ(written.mid(0, 9), (QStringList{u"0 HEAD"_s, u"1 SOUR"_s, u"2 NAME Arborly"_s, written.at(3),
                                              u"2 CORP Arborly contributors"_s, u"1 CHAR UTF-8"_s,
                                              u"1 GEDC"_s, u"2 VERS 5.5"_s, u"2 FORM LINEAGE-LINKED"_s}));
    EXPECT_TRUE(written.at(3).startsWith(u"2 VERS "));
    EXPECT_EQ(written.last(), u"0 TRLR");
    EXPECT_TRUE(recordIdentifiers(written, u"INDI"_s).isEmpty());
    EXPECT_TRUE(recordIdentifiers(written, u"FAM"_s).isEmpty());
    // Identifiers count from zero within each kind, so the first source is @S0@ and the first
    // label @L0@.
    EXPECT_EQ(recordIdentifiers(written, u"SOUR"_s), QStringList{u"@S0@"_s});
    EXPECT_EQ(recordIdentifiers(written, u"LABL"_s), QStringList{u"@L0@"_s});
}

TEST_F(GedcomExporterTest, recordsComeInKindOrderAndAFamilyIsWrittenOnce)
{
    Person *man = person(QStringLiteral("Carl"), QStringLiteral("Berg"));
    Person *woman = person(QStringLiteral("Dora"), QStringLiteral("Berg"), true);
    Family *couple = family(man, woman);
    note(couple, QStringLiteral("Met in Rome"));
    cite(man, source(QStringLiteral("Census")));
    label(QStringLiteral("Red"), Qt::red);

    // The default options are enough here, because the source is cited by a person.
    const QStringList written = lines(exportText());
    QStringList kinds;
    for (const QString &line : written) {
        if (line.startsWith(u"0 ")) {
            // The kind is the last word: INDI from "0 @I0@ INDI", HEAD from "0 HEAD". Neighbours
            // of one kind collapse into one entry, so the two persons give a single INDI, but a
            // kind that came back later would show up twice and fail.
            const QString kind = line.section(u' ', -1);
            if (kinds.isEmpty() || kinds.last() != kind)
                kinds.append(kind);
        }
    }
    EXPECT_EQ(kinds,
              (QStringList{u"HEAD"_s, u"INDI"_s, u"FAM"_s, u"SOUR"_s, u"NOTE"_s, u"LABL"_s, u"TRLR"_s}));
    // Both partners reach the family; it has one record and both point to it.
    EXPECT_EQ(recordIdentifiers(written, u"FAM"_s), QStringList{u"@F0@"_s});
    // One line for each partner, both with the same identifier.
    EXPECT_EQ(written.count(u"1 FAMS @F0@"_s), 2);
    EXPECT_TRUE(danglingPointers(written).isEmpty()) << qPrintable(danglingPointers(written).join(u'\n'));
}

TEST_F(GedcomExporterTest, progressRunsThroughTheGroupsAndTheFileIsTheSameWithout)
{
    Person *someone = person(QStringLiteral("Eva"));
    note(someone, QStringLiteral("A note"));
    RecordingProgress progress;
    const QString withProgress = filePath(QStringLiteral("with.uged"));
    {
        // The block ends the exporter before the recorded values and counts are read.
        GedcomExporter exporter(withProgress, context());
        exporter.setProgressWindow(&progress);
        ASSERT_TRUE(exporter.runExport().ok());
    }
    // The full sequence is compared, the step from 85 back to 75 included, so adding, dropping or
    // moving a progress step changes this list and the lists of the cancel test.
    EXPECT_EQ(progress.values, (QList<double>{0, 30, 50, 70, 85, 75, 85, 100}));
    EXPECT_EQ(progress.opened, 1);
    EXPECT_EQ(progress.closed, 1);
    // The first record of the persons and of the notes report their counts.
    EXPECT_GE(progress.texts.size(), 2);

    const QString without = filePath(QStringLiteral("without.uged"));
    ASSERT_TRUE(exportTo(without).ok());
    // Equal bytes under two different file names also show that the name does not enter the text.
    EXPECT_EQ(readFile(withProgress), readFile(without));
}

TEST_F(GedcomExporterTest, aCancelEndsTheRunBeforeTheNextGroupAndLeavesAnEarlierFileIntact)
{
    Person *someone = person(QStringLiteral("Eva"));
    note(someone, QStringLiteral("A note"));
    const QString path = filePath(QStringLiteral("Tree.uged"));
    // The content is no GEDCOM text, so a run that touched the file could not leave it looking the
    // same by chance.
    ASSERT_TRUE(writeFile(path, "earlier"));
    struct Case {
        double cancelAt;
        QList<double> shown;
    };
    // Each list ends with the value that raised the cancel: no further step may be reported after
    // it.
    const Case cases[] = {
        {0, {0}},                  // while fetching: not even the persons
        {50, {0, 30, 50}},         // the families are written, the sources are not
        {85, {0, 30, 50, 70, 85}}, // the media
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cancelAt);
        // A new recorder for each row, so neither the values nor the raised cancel carry over. The
        // path stays the same, which works because each run must leave the file as it was.
        RecordingProgress progress;
        progress.cancelAt = c.cancelAt;
        GedcomExportOptions options;
        const Result<void> run = GedcomExporter::exportDocument(context(), path, options, &progress);
        ASSERT_FALSE(run.ok());
        EXPECT_TRUE(run.error().contains(u"cancelled")) << qPrintable(run.error());
        EXPECT_EQ(progress.values, c.shown);
        EXPECT_EQ(progress.closed, 1) << "the window closes on the way out";
        EXPECT_EQ(readFile(path), "earlier");
    }
}

// The stages share one folder and build on each other: each sets up its own obstacle and the next
// one clears it first, so their order matters.
TEST_F(GedcomExporterTest, failuresAreErrorsAndLeaveAnEarlierFileIntact)
{
    Person *someone = person(QStringLiteral("Fritz"));
    const QString path = filePath(QStringLiteral("Tree.uged"));
    const QByteArray earlier("0 HEAD\r0 TRLR\r");

    // A folder that cannot exist: a plain file stands where the folder should be.
    ASSERT_TRUE(writeFile(filePath(QStringLiteral("plain")), "x"));
    const Result<void> noFolder = exportTo(filePath(QStringLiteral("plain/Tree.uged")));
    EXPECT_FALSE(noFolder.ok());
    EXPECT_TRUE(noFolder.error().contains(u"plain/Tree.uged")) << qPrintable(noFolder.error());

    // The media folder cannot be made: a file of that name is in the way.
    MediaPicture *picture = someone->createNewMediaPicture();
    ASSERT_NE(picture, nullptr);
    picture->setPictureData(pngBytes());
    ASSERT_TRUE(writeFile(path, earlier));
    ASSERT_TRUE(writeFile(filePath(QStringLiteral("Media")), "not a folder"));
    const Result<void> noMediaFolder = exportTo(path);
    EXPECT_FALSE(noMediaFolder.ok());
    EXPECT_TRUE(noMediaFolder.error().contains(u"Media")) << qPrintable(noMediaFolder.error());
    EXPECT_EQ(readFile(path), earlier);

    // A medium whose file cannot be written: a folder occupies its name.
    ASSERT_TRUE(QFile::remove(filePath(QStringLiteral("Media"))));
    // The first picture is written as 0.png, so a folder of that name lets the Media folder
    // succeed and makes only the file fail.
    ASSERT_TRUE(QDir(folderPath()).mkpath(QStringLiteral("Media/0.png")));
    const Result<void> mediaFile = exportTo(path);
    EXPECT_FALSE(mediaFile.ok());
    EXPECT_TRUE(mediaFile.error().contains(u"0.png")) << qPrintable(mediaFile.error());
    EXPECT_EQ(readFile(path), earlier);

    // A picture whose bytes are no picture cannot become a PNG file.
    ASSERT_TRUE(QDir(filePath(QStringLiteral("Media/0.png"))).removeRecursively());
    picture->setPictureData(QByteArray("certainly not an image"));
    EXPECT_FALSE(exportTo(path).ok());
    EXPECT_EQ(readFile(path), earlier);

    // Once everything can be written, the file is replaced.
    picture->setPictureData(pngBytes());
    ASSERT_TRUE(exportTo(path).ok());
    EXPECT_TRUE(readFile(path).contains("1 FILE Media/0.png\r"));
    // The picture's bytes arrive unchanged.
    EXPECT_EQ(readFile(filePath(QStringLiteral("Media/0.png"))), pngBytes());
}

TEST_F(GedcomExporterTest, websiteCallWritesUtf8WithMediaBesideTheFile)
{
    Person *someone = person(QStringLiteral("G\u00f6tz"));
    MediaPicture *picture = someone->createNewMediaPicture();
    ASSERT_NE(picture, nullptr);
    picture->setPictureData(pngBytes());
    // A birth in 2000 and no death event: this is the person whose details the option has to hide.
    personEvent(someone, PersonEvent::birthType, QStringLiteral("1 Jan 2000"));

    QDir(folderPath()).mkpath(QStringLiteral("GedcomFile"));
    const QString path = filePath(QStringLiteral("GedcomFile/") + GedcomFormat::websiteFileName);
    // The encoding is left at its default, which the CHAR line below shows to be UTF-8.
    GedcomExportOptions options;
    options.hideLivingPersonDetails = true;
    ASSERT_TRUE(GedcomExporter::exportDocument(context(), path, options).ok());
    const QByteArray bytes = readFile(path);
    EXPECT_TRUE(bytes.contains("1 CHAR UTF-8\r"));
    // A missing last name leaves the two slashes with nothing between them; the name itself stays,
    // although the details are hidden.
    EXPECT_TRUE(bytes.contains("1 NAME G\xc3\xb6tz//\r"));
    // Living and hidden: no event and no medium.
    EXPECT_FALSE(bytes.contains("1 BIRT"));
    EXPECT_FALSE(bytes.contains("OBJE"));
}
