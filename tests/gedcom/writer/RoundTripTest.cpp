// Export → import gives the same document: a fixture with every record kind, line kind and class of
// character is written, read into a fresh document, and both documents' canonical dumps compared.

#include "tests/gedcom/writer/WriterTestSupport.h"

#include "gedcom/reader/GedcomImporter.h"
#include "gedcom/writer/GedcomExporter.h"
#include "model/AdditionalName.h"
#include "model/ChildRelation.h"
#include "model/Coordinate.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Label.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "model/Source.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/TestData.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

using GedcomTestText::pngBytes;

// Texts of every class the file must carry: accents, CJK, emoji, "@" (written doubled), "^" and
// markup characters.
const QString mixed = u"Ärger über Öl — 中文 \U0001F333 a@b.de ^x^ <&> \"q\" 'a'"_s;

} // namespace

// Fills the fixture's own document, which plays the original in these tests. Each import to be
// compared with it goes into a new document opened for that purpose.
class GedcomRoundTripTest : public GedcomWriterFixture {
protected:
    void buildFixture();
};

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this method, so the
// caller has to check HasFatalFailure before it goes on with a half-built document.
void GedcomRoundTripTest::buildFixture()
{
    Label *important = label(u"Wichtig ✓"_s, QColor::fromRgbF(1, 0, 0));
    Label *noteworthy = label(u"注目"_s, QColor::fromRgbF(0, 0.5, 1));

    // The cast gives access to the setters of Source, which the type returned by source() does not
    // offer.
    auto *church = dynamic_cast<Source *>(source(u"Kirchenbuch St. Marien"_s));
    church->setAbbreviation(u"KB"_s);
    church->setAuthor(u"Pfarrer Müller"_s);
    church->setAgency(u"Bistum Köln"_s);
    church->setPublication(u"Köln 1890"_s);
    church->setDate(u"1890"_s);
    church->setReferenceNumber(u"KB-1"_s);
    church->setReferenceType(u"Buch"_s);
    // Puts the line handling to the test: a line break, an empty line in the middle, and a last
    // line of 304 characters (300 times "x" and " end"). GEDCOM allows 255 characters in a line,
    // so the writer has to split it and the reader has to join it again, without losing or adding
    // a character.
    church->setText(u"Line one\nZeile zwei mit ß\n\n"_s + mixed + u'\n' + QString(300, u'x') + u" end"_s);
    church->setLabel(important);
    note(church, u"Note of the source"_s);
    auto *archive = dynamic_cast<Source *>(source(u"Photo archive \U0001F4F7"_s));

    Person *anna = person(u"Anna Maria"_s, u"Öztürk-Berg"_s, true);
    anna->setNamePrefix(u"Dr."_s);
    anna->setNameMiddle(u"Luise"_s);
    anna->setNameSuffix(u"die Ältere"_s);
    anna->setIsBookmarked(true);
    anna->setLabel(noteworthy);
    AdditionalName *married = anna->addAdditionName();
    married->setFirstName(u"Anna"_s);
    married->setLastName(u"Berg"_s);
    // The number is the kind of name: 3 is what a name with "TYPE married" becomes on import, as
    // the entry "also 3" in a later test shows.
    married->setType(3);
    PersonEvent *birth = personEvent(anna, PersonEvent::birthType, u"12.03.1850"_s, u"Köln"_s);
    // The country has a field of its own beside the place, so both must find their way back into
    // separate fields.
    birth->setCountry(u"Deutschland"_s);
    birth->setUserDescription(u"zu Hause"_s);
    birth->setAgency(u"Standesamt"_s);
    birth->setAddress(u"Domplatz 1"_s);
    birth->setCause(u"natürlich"_s);
    birth->setLabel(important);
    auto *coordinate = dynamic_cast<Coordinate *>(birth->createCoordinate());
    // In degrees, minutes and seconds 50.9375 is exactly 50, 56, 15, while 6.9583 is 6, 57, 29.88
    // and needs a fraction of a second. The negative longitude lies west, so the sign must survive
    // as a direction letter.
    ASSERT_TRUE(coordinate->setLatitude(50.9375).ok());
    ASSERT_TRUE(coordinate->setLongitude(-6.9583).ok());
    // The citations in this fixture go through the certainties 3, 1, 2 and 0, so each of the four
    // values makes the trip once or more. The "^" in the page must come back as an ordinary
    // character.
    cite(birth, church, u"p. 12 ^ top"_s, 3);
    note(birth, u"Born at dawn"_s);
    auto *height = dynamic_cast<PersonFact *>(anna->createNewPersonFact());
    height->setType(PersonFact::factTypeForKey(u"_PersonFact_Height"_s));
    height->setValue(u"1,70 m"_s);
    height->setLabel(important);
    cite(height, church, u"p. 3"_s, 1);
    cite(anna, church, u"p. 1"_s, 2);
    // The second line holds the doubled "@" and the markup characters, and the third has 269
    // characters (260 times "y" and " and more"), again beyond the 255 of one GEDCOM line.
    note(anna, u"Erste Zeile\n"_s + mixed + u"\n"_s + QString(260, u'y') + u" and more"_s);
    MediaPicture *portrait = anna->createNewMediaPicture();
    portrait->setPictureData(pngBytes());
    portrait->setTitle(u"Porträt 1870"_s);
    // The region belongs to the link between picture and person, not to the picture.
    // createNewMediaPicture has already made that link, so it is looked up here and not created.
    auto *region = dynamic_cast<MediaRelationAssignmentPicture *>(
        portrait->findRelationToMediaContainer(anna)->createMediaRelationAssignment());
    // All four numbers are sums of powers of two and have short exact decimals, so writing and
    // reading them involves no rounding.
    region->setRect(QRectF(0.25, 0.5, 0.125, 0.25));
    // Certainty 0 is a set value and must not come back as "not set"; the citation of the step
    // child further down is the counterpart.
    cite(portrait, archive, u"Box 7"_s, 0);
    note(portrait, u"Taken in the studio"_s);
    MediaURL *homepage = anna->createNewMediaURL();
    homepage->setUrl(u"https://example.org/anna?x=1&y=2"_s);
    homepage->setTitle(u"Homepage"_s);

    Person *carl = person(u"Carl"_s, u"Berg"_s);
    // The comma is part of the place. No country is set, so "Berlin" must not be split off into
    // one on the way back.
    PersonEvent *death = personEvent(carl, PersonEvent::deathType, u"BEF 1900"_s, u"Mitte, Berlin"_s);
    (void)death;
    // An event with a description and a country but neither date nor place, the reverse of the
    // death above.
    PersonEvent *occupation = personEvent(carl, PersonEvent::eventTypeForKey(u"_PersonEvent_Occupation"_s));
    occupation->setUserDescription(u"Schmied"_s);
    occupation->setCountry(u"Preußen"_s);

    Person *ming = person(u"小明"_s, u"王"_s);
    Person *adopted = person(u"Ida"_s, u"Berg"_s, true);
    Person *stepChild = person(u"Otto"_s, u"Lenz"_s);
    // The order of this list fixes the positions used below: 0 is ming, who keeps the default
    // relation, 1 is adopted and 2 is stepChild.
    Family *couple = family(carl, anna, {ming, adopted, stepChild});
    couple->childRelations().at(1)->setRelationType(ChildRelation::Adopted);
    couple->childRelations().at(2)->setRelationType(ChildRelation::Step);
    // A citation whose certainty nobody set, and a position finer than a second of arc.
    ASSERT_TRUE(archive->addObjectToSource(stepChild).ok());
    PersonEvent *residence =
        personEvent(stepChild, PersonEvent::eventTypeForKey(u"_PersonEvent_Residence"_s));
    // The colon looks like the "type: text" form that the importer builds from an event with a
    // TYPE line. Here it is plain description of a residence and must stay so.
    residence->setUserDescription(u"Race: White"_s);
    residence->setPlace(u"Atlanta"_s);
    auto *fine = dynamic_cast<Coordinate *>(residence->createCoordinate());
    // Sets the position by its parts, because the fraction of a second is the point: 33 + 37/60 +
    // 33.3876/3600 is 33.625941, the latitude another test reads from a file. Rounded to whole
    // seconds it would come back different. No longitude is set.
    ASSERT_TRUE(fine->setValueForKey(u"latitudeDegrees"_s, u"33"_s).ok());
    ASSERT_TRUE(fine->setValueForKey(u"latitudeMinutes"_s, u"37"_s).ok());
    ASSERT_TRUE(fine->setValueForKey(u"latitudeSeconds"_s, u"33.3876"_s).ok());
    auto *wedding = dynamic_cast<FamilyEvent *>(couple->createNewFamilyEvent());
    wedding->setType(FamilyEvent::marriageType);
    wedding->setDate(u"1875"_s);
    wedding->setPlace(u"Paris"_s);
    wedding->setCountry(u"France"_s);
    wedding->setCause(u"Liebe"_s);
    cite(couple, church, u"p. 40"_s, 2);
    note(couple, u"Family note"_s);
    couple->setLabel(important);
    MediaAudio *song = couple->createNewMediaAudio();
    song->setAudioData(QByteArray("ID3\x03\x00 a song"));
    // The suffix is stored apart from the bytes, so it has to make the trip as well.
    song->setSuffix(u"mp3"_s);
    song->setTitle(u"Hochzeitslied"_s);
    MediaVideo *film = couple->createNewMediaVideo();
    // The length is given because the data starts with zero bytes, and without it the array would
    // end before the first one. The 22 bytes are 4 for the first literal and 18 for the second.
    // The literal is split because "\x14" followed directly by "f" would be read as one longer hex
    // escape.
    film->setVideoData(QByteArray("\0\0\0\x14"
                                  "ftypqt  film bytes",
                                  22));
    film->setSuffix(u"mov"_s);
    film->setTitle(u"Film"_s);
}

TEST_F(GedcomRoundTripTest, exportThenImportGivesTheSameDocument)
{
    buildFixture();
    // buildFixture can stop halfway without ending this test, so its outcome is checked here.
    ASSERT_FALSE(HasFatalFailure());
    // Taken once, before the first export. The second pass compares with the same dump, so it
    // would also notice an import that came out differently after the document had been exported
    // before.
    const QStringList original = canonicalDump(context());
    // Only the two Unicode types can carry the whole fixture; Mac OS Roman has no place for its
    // Chinese characters and emoji.
    for (const char *fileName : {"Tree.uged", "Tree.uged16"}) {
        SCOPED_TRACE(fileName);
        const QString path = filePath(QString::fromLatin1(fileName));
        GedcomExportOptions options;
        options.encoding = GedcomExportFormats::encodingForFileType(QFileInfo(path).suffix());
        options.useAllSources = true;
        const Result<void> exported = exportTo(path, options);
        ASSERT_TRUE(exported.ok()) << qPrintable(exported.error());

        // The name of the new document contains the name of the exported file, so the second pass
        // does not meet the data of the first.
        std::unique_ptr<ObjectContext> imported = openDocument(QString::fromLatin1(fileName) + u".arbsql");
        ASSERT_NE(imported, nullptr);
        {
            // The block ends the importer before the new document is dumped.
            GedcomImporter importer(*imported, nullptr);
            importer.setOpenWarningSheetAfterImport(false);
            ASSERT_TRUE(importer.importFileAtPath(path));
            // The message after a failed check is built only on failure, so first() is never
            // called on an empty list.
            EXPECT_TRUE(importer.droppedLines().isEmpty())
                << qPrintable(importer.droppedLines().first().text());
        }
        const QStringList roundTripped = canonicalDump(*imported);
        // Looks in both directions, so a changed record shows up twice in the message: its old
        // form as lost and its new form as gained.
        QStringList lost;
        for (const QString &entry : original) {
            if (!roundTripped.contains(entry))
                lost.append(entry);
        }
        QStringList gained;
        for (const QString &entry : roundTripped) {
            if (!original.contains(entry))
                gained.append(entry);
        }
        EXPECT_TRUE(lost.isEmpty() && gained.isEmpty())
            << "written, not read back:\n"
            << qPrintable(lost.join(u'\n')) << "\nread back instead:\n"
            << qPrintable(gained.join(u'\n'));
        // The search above ignores repetition. If one of two equal entries went missing, both
        // lists would stay empty and only the count would tell. The order of the entries is not
        // checked in this test.
        EXPECT_EQ(roundTripped.size(), original.size());
    }
}

// A "ged" file holds Mac OS Roman: accented Latin letters come back because the header says
// "MACINTOSH"; characters outside the set were replaced on the way out.
TEST_F(GedcomRoundTripTest, macRomanFileReadsBackItsAccentedLetters)
{
    Person *jurgen = person(u"Jürgen"_s, u"Müller-Lüdenscheidt"_s);
    // Every character here is in Mac OS Roman, the dash and the euro sign included, so the test
    // can ask for full equality and not merely for similar text.
    note(jurgen, u"Café in Zürich, naïve façade – 5 €"_s);
    // The date is a typed form with dots and has to come back in that same form.
    personEvent(jurgen, PersonEvent::birthType, u"1.1.1900"_s, u"Österreich"_s);
    const QStringList original = canonicalDump(context());
    const QString path = filePath(u"Tree.ged"_s);
    GedcomExportOptions options;
    // Set directly and not taken from the file type, since two formats share "ged".
    options.encoding = GedcomFormat::TextEncoding::MacOSRoman;
    ASSERT_TRUE(exportTo(path, options).ok());
    EXPECT_TRUE(GedcomTestText::readFile(path).contains("1 CHAR MACINTOSH\r"));

    std::unique_ptr<ObjectContext> imported = openDocument(u"FromGed.arbsql"_s);
    ASSERT_NE(imported, nullptr);
    GedcomImporter importer(*imported, nullptr);
    importer.setOpenWarningSheetAfterImport(false);
    ASSERT_TRUE(importer.importFileAtPath(path));
    // Compares the lists as they stand, so the order of the entries counts too.
    EXPECT_EQ(canonicalDump(*imported), original);
}

// A file in the standard structures of other programs: imported, exported and imported again, the
// second document equals the first, and the second import has nothing left to report: everything
// the first import could not hold it reported.
TEST_F(GedcomRoundTripTest, standardStructuresOfOtherProgramsSurviveTheRoundTrip)
{
    // Lines end in a line feed here, while the exporter ends them with a carriage return, so the
    // reader has to cope with both. The birth cites the same source twice, with pages 12 and 14,
    // and family F2 has a single member; both cases are followed up below.
    const QByteArray other =
        "0 HEAD\n1 CHAR UTF-8\n1 GEDC\n2 VERS 5.5.1\n"
        "0 @S1@ SOUR\n1 TITL Parish register\n2 CONT of St. Mary\n1 AUTH Rev. J.\n2 CONC  Smith\n"
        "0 @I1@ INDI\n1 NAME Jan /Nowak/\n2 GIVN Jan\n2 SURN Nowak\n1 SEX M\n"
        "1 NAME Johann /Neumann/\n2 TYPE immigrant\n"
        "1 BIRT\n2 DATE @#DJULIAN@ 24 APR 1827\n2 PLAC Kraków, Poland\n3 MAP\n"
        "4 LATI N50.0833\n4 LONG E19.9167\n2 SOUR @S1@\n3 PAGE 12\n3 DATA\n4 TEXT entry\n"
        "2 SOUR @S1@\n3 PAGE 14\n"
        "1 EVEN\n2 TYPE Emigration\n2 DATE 12 MAR 1637/38\n2 ADDR Harbour Rd\n3 CITY Bremen\n"
        "1 _MILT\n2 DATE 1914\n"
        "1 FAMS @F1@\n"
        "0 @I2@ INDI\n1 NAME Anna /Kowalska/\n1 SEX F\n1 NAME Anna /Nowak/\n2 TYPE married\n"
        "1 FAMS @F1@\n"
        "0 @I3@ INDI\n1 NAME Piotr /Nowak/\n1 SEX M\n1 FAMC @F1@\n2 PEDI adopted\n"
        "1 DEAT\n2 DATE INT 1890 (from a letter)\n2 PLAC Lima\n3 MAP\n4 LATI S12.05\n4 LONG W77.05\n"
        "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n"
        "1 MARR\n2 TYPE Religious\n2 DATE FROM 1850 TO 1851\n2 ADDR St. Mary\n2 AGNC Parish\n"
        "1 NCHI 1\n"
        "0 @F2@ FAM\n1 HUSB @I3@\n"
        "0 @R1@ REPO\n1 NAME Archive\n"
        "0 TRLR\n";
    const QString otherPath = filePath(u"Other.ged"_s);
    {
        // The block closes the file, so all its bytes are on disk before the importer opens it.
        QFile file(otherPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(other);
    }
    QStringList firstReport;
    {
        // This import goes into the fixture's own document, which then serves as the original for
        // the export.
        GedcomImporter importer(context(), nullptr);
        importer.setOpenWarningSheetAfterImport(false);
        ASSERT_TRUE(importer.importFileAtPath(otherPath).ok());
        for (const GedcomDroppedLine &line : importer.droppedLines())
            firstReport.append(line.text());
    }
    // What the model has no place for: a citation's data, an unknown event of a person and of a
    // family, the family of one member, the repository.
    EXPECT_EQ(firstReport, (QStringList{u"DATA"_s, u"_MILT"_s, u"NCHI 1"_s, u"@F2@ FAM"_s, u"@R1@ REPO"_s}));
    const QStringList original = canonicalDump(context());

    const QString path = filePath(u"Again.uged"_s);
    GedcomExportOptions options;
    // Makes sure that a source is written whether or not a citation leads to it, as the dumps are
    // compared in full.
    options.useAllSources = true;
    ASSERT_TRUE(exportTo(path, options).ok());
    const QString written = QString::fromUtf8(GedcomTestText::readFile(path));
    // The standard structures go out for other programs too.
    EXPECT_TRUE(written.contains(u"2 DATE @#DJULIAN@ 24 APR 1827\r"_s));
    // The position as the file gave it.
    EXPECT_TRUE(written.contains(u"3 MAP\r4 LATI N50.0833\r4 LONG E19.9167\r"_s)) << qPrintable(written);
    // The search is case-sensitive, so this line and the next look for two different spellings,
    // and both must be in the file. The lower-case one has to stand directly below FAMC. The
    // family's identifier is counted anew on export, so F1 of the other file is F0 here.
    EXPECT_TRUE(written.contains(u"2 PEDI Adopted\r"_s));
    EXPECT_TRUE(written.contains(u"1 FAMC @F0@\r2 PEDI adopted\r"_s));
    // The two citations of one source became a single one on import, with the pages joined: 12 and
    // 14 give "12; 14".
    EXPECT_TRUE(written.contains(u"3 PAGE 12; 14\r"_s));

    std::unique_ptr<ObjectContext> again = openDocument(u"Again.arbsql"_s);
    ASSERT_NE(again, nullptr);
    {
        GedcomImporter importer(*again, nullptr);
        importer.setOpenWarningSheetAfterImport(false);
        ASSERT_TRUE(importer.importFileAtPath(path).ok());
        // Whatever the document holds after the first import must be readable from the exporter's
        // own file without a rest.
        EXPECT_TRUE(importer.droppedLines().isEmpty()) << qPrintable(importer.droppedLines().first().text());
    }
    const QStringList roundTripped = canonicalDump(*again);
    EXPECT_EQ(roundTripped, original) << qPrintable(original.join(u'\n')) << "\n----\n"
                                      << qPrintable(roundTripped.join(u'\n'));
    // The pieces that came in are in the document.
    const QString dump = original.join(u'\n');
    // Equality alone would not notice a piece that the first import already lost, because it would
    // be absent from both documents. These entries therefore check the original itself: the names
    // with their kind (2 from "immigrant", 3 from "married"), the city joined to the address, and
    // the continued title put on one line with a space.
    for (const QString &piece : {u"also 2 -|Johann|-|Neumann|-"_s, u"also 3 -|Anna|-|Nowak|-"_s, u"type=1"_s,
                                 u"Religious"_s, u"St. Mary"_s, u"Emigration"_s, u"Harbour Rd, Bremen"_s,
                                 u"Parish register of St. Mary"_s, u"Rev. J.Smith"_s, u"page=12; 14"_s})
        EXPECT_TRUE(dump.contains(piece)) << qPrintable(piece);
}

// The structures that used to be lost or changed on the way in and out: an event's text beside its
// type, a value continued in CONC lines, a position finer than a second, citations with and without
// a certainty, a child adopted by its FAMC pedigree alone. Imported, exported and imported again,
// the two documents are equal record for record, and the second import reports nothing.
TEST_F(GedcomRoundTripTest, theStructuresOfOtherProgramsThatUsedToBeLostComeBackEqual)
{
    // The CONC line splits a word, "Employm" and "ent", so the parts must be joined with nothing
    // between them. One citation has no QUAY line and the other has QUAY 0. The child's adoption
    // is stated only below FAMC, and the marriage is a bare line with no details.
    const QByteArray other =
        "0 HEAD\n1 CHAR UTF-8\n"
        "0 @S1@ SOUR\n1 TITL Census 1880\n"
        "0 @I1@ INDI\n1 NAME Mary /Hill/\n1 SEX F\n"
        "1 EVEN White\n2 TYPE Race\n"
        "1 RESI AttendedSchool: Yes; Employm\n2 CONC ent: Farmer\n2 DATE 1880\n"
        "2 PLAC Atlanta, Fulton, Georgia, USA\n3 MAP\n4 LATI N33.625941\n4 LONG W84.388283\n"
        "2 SOUR @S1@\n3 PAGE p. 7\n"
        "1 SOUR @S1@\n2 PAGE p. 8\n2 QUAY 0\n"
        "1 FAMS @F1@\n"
        "0 @I2@ INDI\n1 NAME John /Hill/\n1 SEX M\n1 FAMS @F1@\n"
        "0 @I3@ INDI\n1 NAME Ann /Hill/\n1 SEX F\n1 FAMC @F1@\n2 PEDI adopted\n"
        "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n1 MARR\n"
        "0 TRLR\n";
    const QString otherPath = filePath(u"Census.ged"_s);
    {
        QFile file(otherPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(other);
    }
    {
        GedcomImporter importer(context(), nullptr);
        importer.setOpenWarningSheetAfterImport(false);
        ASSERT_TRUE(importer.importFileAtPath(otherPath).ok());
        EXPECT_TRUE(importer.droppedLines().isEmpty()) << qPrintable(importer.droppedLines().first().text());
    }
    const QStringList original = canonicalDump(context());
    const QString dump = original.join(u'\n');
    // An event's TYPE and its value are joined as "type: value", so "Race" and "White" give "Race:
    // White". A certainty that is absent reads "none" and one of zero reads "0"; if the two fell
    // together, the export could not tell when to write QUAY.
    for (const QString &piece : {u"Race: White"_s, u"AttendedSchool: Yes; Employment: Farmer"_s,
                                 u"page=p. 7 certainty=none"_s, u"page=p. 8 certainty=0"_s, u"type=1"_s})
        EXPECT_TRUE(dump.contains(piece)) << qPrintable(piece) << "\n" << qPrintable(dump);

    const QString path = filePath(u"Census-again.ged"_s);
    GedcomExportOptions options;
    // Set by hand, as the file type "ged" alone would lead to Mac OS Roman.
    options.encoding = GedcomFormat::TextEncoding::Utf8;
    options.useAllSources = true;
    ASSERT_TRUE(exportTo(path, options).ok());
    const QString written = QString::fromUtf8(GedcomTestText::readFile(path));
    // All six decimals must come out as they came in, although the document also knows the
    // position as degrees, minutes and seconds.
    EXPECT_TRUE(written.contains(u"4 LATI N33.625941\r4 LONG W84.388283\r"_s)) << qPrintable(written);
    EXPECT_TRUE(written.contains(u"3 PAGE p. 7\r"_s));
    // Counts the word in the whole file, so a QUAY line that turned up for the citation of page 7,
    // or anywhere else, would fail here.
    EXPECT_EQ(written.count(u"QUAY"_s), 1) << "only the certainty that was set";
    EXPECT_TRUE(written.contains(u"2 QUAY 0\r"_s));
    // The pedigree must be written below the child's own FAMC line, the only place where the other
    // file had it.
    EXPECT_TRUE(written.contains(u"1 FAMC @F0@\r2 PEDI adopted\r"_s));
    EXPECT_TRUE(written.contains(u"1 FAMS @F0@\r"_s));

    std::unique_ptr<ObjectContext> again = openDocument(u"Census-again.arbsql"_s);
    ASSERT_NE(again, nullptr);
    {
        GedcomImporter importer(*again, nullptr);
        importer.setOpenWarningSheetAfterImport(false);
        ASSERT_TRUE(importer.importFileAtPath(path).ok());
        EXPECT_TRUE(importer.droppedLines().isEmpty()) << qPrintable(importer.droppedLines().first().text());
    }
    EXPECT_EQ(canonicalDump(*again), original);
}

// The sample file of another program: imported, exported and imported again, equal record for record.
TEST_F(GedcomRoundTripTest, theSampleFileComesBackEqual)
{
    const QString sample = TestData::path(u"gedcom/gramps-sample.ged"_s);
    {
        // The dropped lines are not checked after this first import, as the sample contains
        // records the document cannot hold.
        GedcomImporter importer(context(), nullptr);
        importer.setOpenWarningSheetAfterImport(false);
        ASSERT_TRUE(importer.importFileAtPath(sample).ok());
    }
    // The note of the file's repository record is read but belongs to nothing the document holds
    // (the repository is reported as not imported): no export can write it, so it is left out here.
    QStringList original = canonicalDump(context());
    const qsizetype ownerless =
        original.removeAll(u"note Some note on the repo label=- changed=- created=-"_s);
    // Exactly one entry may be taken out. None would mean that the note or the form of its dump
    // line has changed, and more than one that something else was removed from the comparison with
    // it.
    EXPECT_EQ(ownerless, 1);
    // Guards against an import that brought in next to nothing, since two almost empty documents
    // would be equal as well.
    ASSERT_GT(original.size(), 50);
    // Each pair gives the file name and its encoding, so the encoding does not depend on the
    // suffix: "ged" is written as UTF-8 here.
    for (const auto &[name, encoding] : {std::pair("Sample.ged", GedcomFormat::TextEncoding::Utf8),
                                         std::pair("Sample.uged16", GedcomFormat::TextEncoding::Utf16)}) {
        SCOPED_TRACE(name);
        const QString path = filePath(QString::fromLatin1(name));
        GedcomExportOptions options;
        options.encoding = encoding;
        options.useAllSources = true;
        ASSERT_TRUE(exportTo(path, options).ok());
        std::unique_ptr<ObjectContext> again = openDocument(QString::fromLatin1(name) + u".arbsql");
        ASSERT_NE(again, nullptr);
        {
            GedcomImporter importer(*again, nullptr);
            importer.setOpenWarningSheetAfterImport(false);
            ASSERT_TRUE(importer.importFileAtPath(path).ok());
            EXPECT_TRUE(importer.droppedLines().isEmpty())
                << qPrintable(importer.droppedLines().first().text());
        }
        const QStringList roundTripped = canonicalDump(*again);
        // The two difference lists only make a failure readable. The verdict comes from the
        // comparison of the full lists below, which also covers order and repeated entries.
        QStringList lost;
        for (const QString &entry : original)
            if (!roundTripped.contains(entry))
                lost.append(entry);
        QStringList gained;
        for (const QString &entry : roundTripped)
            if (!original.contains(entry))
                gained.append(entry);
        EXPECT_EQ(roundTripped, original) << "written, not read back:\n"
                                          << qPrintable(lost.join(u'\n')) << "\nread back instead:\n"
                                          << qPrintable(gained.join(u'\n'));
    }
}
