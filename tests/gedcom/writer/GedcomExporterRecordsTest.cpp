// The records and their structures: persons with names, events, places, coordinates, facts and links;
// families with partners and children; sources, citations, notes, media with their files and regions,
// labels, change dates and the date conversion.

#include "tests/gedcom/writer/WriterTestSupport.h"

#include <QTimeZone>

#include "gedcom/writer/GedcomExporter.h"
#include "model/AdditionalName.h"
#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/Coordinate.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Label.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "model/MediaURL.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "model/Source.h"
#include "model/SourceRelation.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QDir>
#include <QFile>
#include <QLocale>

using namespace GedcomTestText;
using namespace Qt::StringLiterals;

namespace {

// Builds persons, families, sources, media, notes and labels, exports them and compares the
// written records line by line, order included. Dates of change and creation would bring the
// moment of the run into the expected lines, so the tests clear them with clearDates after the
// last edit and before exporting, or set fixed ones. Records are found by identifiers that count
// from zero for each kind, and body cuts off the line carrying the identifier. The last two tests
// save the document, open it again and compare exports of the reopened file with a reference.
void clearDates(ManagedObject *object)
{
    // Objects of other classes, and null, fail the cast and are left as they are.
    if (auto *base = dynamic_cast<BaseObject *>(object))
        base->setChangeAndCreationDateToNull();
}

// The lines of a record below its level-0 line.
QStringList body(const QStringList &lines, const QString &identifier)
{
    // An empty list stays empty here, so a record without lines shows up as a failed comparison
    // and not as a crash.
    return record(lines, identifier).mid(1);
}

} // namespace

class GedcomExporterRecordsTest : public GedcomWriterFixture {};

TEST_F(GedcomExporterRecordsTest, personRecordWritesEveryLineInOrder)
{
    Person *anna = person(u"Anna"_s, u"Berg"_s, true);
    anna->setNameMiddle(u"Maria"_s);
    anna->setNamePrefix(u"Dr."_s);
    anna->setNameSuffix(u"Jr."_s);
    anna->setIsBookmarked(true);
    AdditionalName *maiden = anna->addAdditionName();
    maiden->setFirstName(u"Anna"_s);
    maiden->setLastName(u"Klein"_s);
    // Type 0 is a value like any other and is written as "2 TYPE 0", not left out as absent.
    maiden->setType(0);

    PersonEvent *birth = personEvent(anna, PersonEvent::birthType, u"1 Jan 1900"_s, u"Mitte"_s);
    // The blank at the end is there to be trimmed: the place line reads "Mitte, Berlin" and the
    // country line "Berlin".
    birth->setCountry(u"Berlin "_s);
    birth->setUserDescription(u"at home"_s);
    birth->setAgency(u"Registry"_s);
    birth->setAddress(u"Hauptstr. 1"_s);
    birth->setCause(u"natural"_s);
    auto *coordinate = dynamic_cast<Coordinate *>(birth->createCoordinate());
    ASSERT_NE(coordinate, nullptr);
    ASSERT_TRUE(coordinate->setLatitude(52.5).ok());
    // The sign becomes a letter in the standard form: 52.5 is written as N52.5 and -13.25 as
    // W13.25.
    ASSERT_TRUE(coordinate->setLongitude(-13.25).ok());
    auto *height = dynamic_cast<PersonFact *>(anna->createNewPersonFact());
    ASSERT_NE(height, nullptr);
    height->setType(PersonFact::factTypeForKey(u"_PersonFact_Height"_s));
    height->setValue(u"170 cm"_s);
    auto *weight = dynamic_cast<PersonFact *>(anna->createNewPersonFact());
    // Gets no value, so its line ends after the tag: "1 WEIG".
    weight->setType(PersonFact::factTypeForKey(u"_PersonFact_Weight"_s));

    ManagedObject *census = source(u"Census 1900"_s);
    cite(anna, census, u"p. 4"_s, 2);
    // Cited without page and certainty, which gives "3 QUAY 0" and no PAGE line. Both citations
    // point to the same record @S0@.
    cite(birth, census);
    note(anna, u"Anna's note"_s);
    MediaPicture *portrait = anna->createNewMediaPicture();
    portrait->setPictureData(pngBytes());
    Label *red = label(u"Red"_s, Qt::red);
    anna->setLabel(red);

    Person *carl = person(u"Carl"_s, u"Berg"_s);
    Person *otto = person(u"Otto"_s, u"Berg"_s);
    // Anna stands in the second place here, as a partner, and in the child list of the next
    // family. That yields her FAMS link to @F0@ and her FAMC link to @F1@.
    Family *marriage = family(carl, anna);
    Family *parents = family(otto, nullptr, {anna});

    // Runs after all edits above, so that no date of the test run is left in the lines compared
    // below.
    for (ManagedObject *object : QList<ManagedObject *>{anna, birth, height, weight, census, carl, otto,
                                                        marriage, parents, portrait, anna->notes().first()})
        clearDates(object);
    // Only the creation date is set again, and after the clearing, so the record has a CREA block
    // but no CHAN block.
    ASSERT_TRUE(anna->setValueForKey(u"creationDate"_s, QDateTime(QDate(2020, 12, 5), QTime(21, 5, 3))).ok());

    const QStringList written = lines(exportText());
    const QStringList expected{
        u"1 NAME Anna/Berg/"_s,
        u"2 SPFX Maria"_s,
        u"2 NPFX Dr."_s,
        u"2 NSFX Jr."_s,
        u"1 SEX F"_s,
        u"1 NAME Anna/Klein/"_s,
        u"2 TYPE 0"_s,
        u"1 BIRT"_s,
        u"2 DATE 1 Jan 1900"_s,
        u"2 TYPE at home"_s,
        u"2 AGNC Registry"_s,
        u"2 ADDR Hauptstr. 1"_s,
        u"2 CAUS natural"_s,
        u"2 PLAC Mitte, Berlin"_s,
        u"3 _PLC Mitte"_s,
        u"3 _COU Berlin"_s,
        // The standard form of the coordinate, for other programs.
        u"3 MAP"_s,
        u"4 LATI N52.5"_s,
        u"4 LONG W13.25"_s,
        u"2 _COR"_s,
        u"3 _LAD 13"_s,
        u"3 _LAM 15"_s,
        u"3 _LAN 1"_s,
        u"3 _LOD 52"_s,
        u"3 _LOM 30"_s,
        u"2 SOUR @S0@"_s,
        u"3 QUAY 0"_s,
        u"1 HEIG 170 cm"_s,
        u"1 WEIG"_s,
        u"1 SOUR @S0@"_s,
        u"2 QUAY 2"_s,
        u"2 PAGE p. 4"_s,
        u"1 NOTE @N0@"_s,
        u"1 OBJE @O0@"_s,
        u"1 CREA"_s,
        u"2 DATE 05 DEC 2020"_s,
        u"3 TIME 21:05:03"_s,
        u"1 LABL @L0@"_s,
        u"1 _BKM"_s,
        u"1 FAMS @F0@"_s,
        u"1 FAMC @F1@"_s,
        // Where readers of the standard look for the child's relation.
        u"2 PEDI birth"_s,
    };
    // The whole body is compared, so an extra line, a missing one or a changed order fails the
    // test.
    EXPECT_EQ(body(written, u"@I0@"_s), expected) << qPrintable(body(written, u"@I0@"_s).join(u'\n'));
}

TEST_F(GedcomExporterRecordsTest, nameContentFollowsWhichPartsExist)
{
    struct Case {
        QString first, last;
        QString nameLine; // empty: no NAME line
    };
    // Null and empty first names give the same line. A missing last name still leaves its two
    // slashes, as in "Anna//", while a person with neither part gets no NAME line at all.
    const Case cases[] = {
        {u"Anna"_s, u"Berg"_s, u"1 NAME Anna/Berg/"_s},
        {u"Anna"_s, QString(), u"1 NAME Anna//"_s},
        {QString(), u"Berg"_s, u"1 NAME /Berg/"_s},
        {QString(u""_s), u"Berg"_s, u"1 NAME /Berg/"_s},
        {u"Anne Marie"_s, u"von Berg"_s, u"1 NAME Anne Marie/von Berg/"_s},
        {QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        Person *someone = person(c.first, c.last);
        someone->setChangeAndCreationDateToNull();
        // The qualified name is needed because the variable being declared is already in scope in
        // its own initializer and hides the function.
        const QStringList lines = body(GedcomTestText::lines(exportText()), u"@I0@"_s);
        SCOPED_TRACE(qPrintable(lines.join(u'\n')));
        if (c.nameLine.isEmpty())
            EXPECT_EQ(lines.filter(u"NAME"_s).size(), 0);
        else
            EXPECT_EQ(lines.value(0), c.nameLine);
        // Absent "isFemale" is a man.
        EXPECT_TRUE(lines.contains(u"1 SEX M"_s));
        // Removes the person again so that the next case is exported as @I0@ too.
        ASSERT_TRUE(ContextOperations::removePerson(context(), someone).ok());
    }
}

TEST_F(GedcomExporterRecordsTest, placeStructureTrimsAndMarksAbsentParts)
{
    struct Case {
        QString place, country;
        QStringList lines;
    };
    // The comma keeps the position of a missing place: country alone gives ", Italy". Blanks and
    // tabs around a part are trimmed. An empty but not null place still writes PLAC and _PLC
    // without content, while two null parts write nothing.
    const Case cases[] = {
        {u"Mitte"_s, u"Berlin "_s, {u"2 PLAC Mitte, Berlin"_s, u"3 _PLC Mitte"_s, u"3 _COU Berlin"_s}},
        {QString(), u"\tItaly"_s, {u"2 PLAC , Italy"_s, u"3 _COU Italy"_s}},
        {u" Rome "_s, QString(), {u"2 PLAC Rome"_s, u"3 _PLC Rome"_s}},
        {QString(u""_s), QString(), {u"2 PLAC"_s, u"3 _PLC"_s}},
        {QString(), QString(), {}},
    };
    Person *someone = person(u"P"_s);
    for (const Case &c : cases) {
        PersonEvent *event = personEvent(someone, PersonEvent::birthType, QString(), c.place);
        // A null country is not passed to the setter, so the event is exported with a country that
        // was never set.
        if (!c.country.isNull())
            event->setCountry(c.country);
        clearDates(event);
        const QStringList lines = body(GedcomTestText::lines(exportText()), u"@I0@"_s);
        QStringList place;
        for (const QString &line : lines) {
            // Other lines of the event are skipped, so the case lists need to name only these
            // three tags.
            if (line.startsWith(u"2 PLAC") || line.startsWith(u"3 _PLC") || line.startsWith(u"3 _COU"))
                place.append(line);
        }
        EXPECT_EQ(place, c.lines) << qPrintable(lines.join(u'\n'));
        // Without this the next export would hold two births and collect the place lines of both.
        someone->removePersonEvent(event);
    }
}

TEST_F(GedcomExporterRecordsTest, familyRecordWritesOnlyExportedMembers)
{
    Person *man = person(u"Carl"_s);
    Person *woman = person(u"Dora"_s, QString(), true);
    Person *born = person(u"Emil"_s);
    Person *adopted = person(u"Fina"_s, QString(), true);
    Person *step = person(u"Gert"_s);
    Family *couple = family(man, woman, {born, adopted, step});
    // The first child keeps the relation it was created with, which is written as Biological. Only
    // the second and third are changed.
    couple->childRelations().at(1)->setRelationType(ChildRelation::Adopted);
    couple->childRelations().at(2)->setRelationType(ChildRelation::Step);
    auto *wedding = dynamic_cast<FamilyEvent *>(couple->createNewFamilyEvent());
    wedding->setType(FamilyEvent::marriageType);
    wedding->setDate(u"2 Feb 1920"_s);
    // The setters run in another order than the lines expected below, TYPE, ADDR, CAUS, so the
    // order is the writer's and not that of the calls.
    wedding->setCause(u"love"_s);
    wedding->setUserDescription(u"civil"_s);
    wedding->setAddress(u"Town hall"_s);
    clearDates(wedding);
    clearDates(couple);

    GedcomExportOptions options;
    // Carl is left out, so the family has no HUSB line. The others are numbered by their place in
    // this list: Dora is @I0@, Emil @I1@, Fina @I2@ and Gert @I3@.
    options.persons = QList<Person *>{woman, born, adopted, step};
    const QStringList written = lines(exportText(options));
    EXPECT_EQ(body(written, u"@F0@"_s),
              (QStringList{u"1 MARR"_s, u"2 DATE 2 Feb 1920"_s, u"2 TYPE civil"_s, u"2 ADDR Town hall"_s,
                           u"2 CAUS love"_s, u"1 WIFE @I0@"_s, u"1 CHIL @I1@"_s, u"2 PEDI Biological"_s,
                           u"1 CHIL @I2@"_s, u"2 PEDI Adopted"_s, u"1 CHIL @I3@"_s, u"2 PEDI Step"_s}));
    // Makes sure that no pointer to Carl or to another unwritten record is left anywhere in the
    // text.
    EXPECT_TRUE(danglingPointers(written).isEmpty());
}

TEST_F(GedcomExporterRecordsTest, familyLinksComeManFamiliesFirst)
{
    Person *chris = person(u"Chris"_s);
    Person *first = person(u"Ada"_s, QString(), true);
    Person *second = person(u"Bea"_s, QString(), true);
    // The person is the woman in one family and the man in another (the model allows it).
    Family *asWoman = family(first, chris);
    // Created second but expected as @F0@: the numbers follow the order in which families are
    // collected from the persons, not the order of creation.
    Family *asMan = family(chris, second);
    GedcomExportOptions options;
    options.persons = QList<Person *>{chris, first, second};
    const QStringList written = lines(exportText(options));
    const QStringList links = body(written, u"@I0@"_s).filter(u"FAMS"_s);
    // Families are collected in the order of familiesWithPerson: as man first.
    ASSERT_EQ(links.size(), 2);
    // Chris is first in the selection and therefore @I0@. He is HUSB in @F0@, the family with Bea,
    // and WIFE in @F1@, the family with Ada.
    EXPECT_EQ(links, (QStringList{u"1 FAMS @F0@"_s, u"1 FAMS @F1@"_s}));
    EXPECT_TRUE(record(written, u"@F0@"_s).contains(u"1 HUSB @I0@"_s));
    EXPECT_TRUE(record(written, u"@F1@"_s).contains(u"1 WIFE @I0@"_s));
    (void)asWoman;
    (void)asMan;
}

TEST_F(GedcomExporterRecordsTest, sourceRecordAndCitations)
{
    auto *register1 = dynamic_cast<Source *>(source(u"Parish register"_s));
    register1->setAbbreviation(u"PR"_s);
    register1->setAuthor(u"Rev. Stein"_s);
    register1->setAgency(u"Diocese"_s);
    register1->setPublication(u"1890"_s);
    register1->setDate(u"1890"_s);
    // The comparison of the full record below proves that the place leaves no line.
    register1->setPlace(u"never written"_s);
    // The type hangs below a REFN line that has no content of its own.
    register1->setReferenceType(u"Book"_s);
    // Two line breaks in a row make three lines, and the middle one is kept as a bare "2 CONT".
    register1->setText(u"Line one\n\nLine three"_s);
    clearDates(register1);
    auto *bare = dynamic_cast<Source *>(source(u"Bare"_s));
    clearDates(bare);
    Person *someone = person(u"Hans"_s);
    cite(someone, bare, QString(u""_s), 0);

    GedcomExportOptions options;
    // Nobody cites the parish register, so it is written only because of this option. It was
    // created first and takes @S0@, which makes the cited source @S1@.
    options.useAllSources = true;
    const QStringList written = lines(exportText(options));
    EXPECT_EQ(
        body(written, u"@S0@"_s),
        (QStringList{u"1 TITL Parish register"_s, u"1 ABBR PR"_s, u"1 AUTH Rev. Stein"_s, u"1 AGNC Diocese"_s,
                     u"1 PUBL 1890"_s, u"1 DATE 1890"_s, u"1 REFN"_s, u"2 TYPE Book"_s, u"1 TEXT"_s,
                     u"2 CONT Line one"_s, u"2 CONT"_s, u"2 CONT Line three"_s}));
    EXPECT_EQ(body(written, u"@S1@"_s), QStringList{u"1 TITL Bare"_s});
    // Certainty 0 is written; an empty page is not.
    const QStringList citation = body(written, u"@I0@"_s).filter(u"SOUR"_s) +
                                 body(written, u"@I0@"_s).filter(u"QUAY"_s) +
                                 body(written, u"@I0@"_s).filter(u"PAGE"_s);
    // The filters are joined by tag. The PAGE filter adds nothing here, which shows that the empty
    // page was dropped.
    EXPECT_EQ(citation, (QStringList{u"1 SOUR @S1@"_s, u"2 QUAY 0"_s}));
}

TEST_F(GedcomExporterRecordsTest, mediaRecordsNameTheirFilesAndKinds)
{
    Person *someone = person(u"Ida"_s);
    // The order of creation fixes the identifiers: the link is @O0@, the picture @O1@ and the
    // sound @O2@. The file names use the same numbers, so the files start at 1 and not at 0.
    MediaURL *link = someone->createNewMediaURL();
    link->setUrl(u"https://example.org/ida"_s);
    link->setTitle(u"Homepage"_s);
    MediaPicture *portrait = someone->createNewMediaPicture();
    portrait->setPictureData(pngBytes());
    portrait->setTitle(u"Portrait"_s);
    MediaAudio *voice = someone->createNewMediaAudio();
    voice->setAudioData(QByteArray("ID3 fake sound"));
    // The suffix is used twice: as written in the file name 2.mp3 and in capitals in the FORM
    // line.
    voice->setSuffix(u"mp3"_s);
    for (ManagedObject *object : QList<ManagedObject *>{link, portrait, voice})
        clearDates(object);
    // The portrait shows the person in a region; the links keep their order.
    auto *portraitLink = dynamic_cast<MediaRelation *>(someone->mediaRelations().at(1));
    ASSERT_NE(portraitLink, nullptr);
    auto *region =
        dynamic_cast<MediaRelationAssignmentPicture *>(portraitLink->createMediaRelationAssignment());
    ASSERT_NE(region, nullptr);
    // Written as origin and size, each in its own braces: x 0.4 and y 0.25, then width 0.2 and
    // height 0.5.
    region->setRect(QRectF(0.4, 0.25, 0.2, 0.5));

    const QStringList written = lines(exportText());
    // The two filters are joined, so the RECT line stands last here wherever it is in the record.
    EXPECT_EQ(body(written, u"@I0@"_s).filter(u"OBJE"_s) + body(written, u"@I0@"_s).filter(u"RECT"_s),
              (QStringList{u"1 OBJE @O0@"_s, u"1 OBJE @O1@"_s, u"1 OBJE @O2@"_s,
                           u"2 RECT {{0.4, 0.25}, {0.2, 0.5}}"_s}));
    EXPECT_EQ(body(written, u"@O0@"_s),
              (QStringList{u"1 FILE https://example.org/ida"_s, u"1 FORM URL"_s, u"1 TITL Homepage"_s}));
    EXPECT_EQ(body(written, u"@O1@"_s),
              (QStringList{u"1 FILE Media/1.png"_s, u"1 FORM PNG"_s, u"1 TITL Portrait"_s}));
    EXPECT_EQ(body(written, u"@O2@"_s), (QStringList{u"1 FILE Media/2.mp3"_s, u"1 FORM MP3"_s}));
    // The second medium is the picture: its file is 1.png; the web link has none.
    EXPECT_EQ(readFile(filePath(u"Media/1.png"_s)), pngBytes());
    EXPECT_EQ(readFile(filePath(u"Media/2.mp3"_s)), QByteArray("ID3 fake sound"));
    EXPECT_FALSE(QFile::exists(filePath(u"Media/0"_s)));
    // Exactly two files: the web link contributes none, under whatever name.
    EXPECT_EQ(QDir(filePath(u"Media"_s)).entryList(QDir::Files).size(), 2);
}

TEST_F(GedcomExporterRecordsTest, labelsNotesAndDatesIgnoreTheUserLocale)
{
    const QLocale previous;
    // German uses a decimal comma and other month names, so a colour such as "1,00" or a month
    // other than MAR and DEC would reveal that the writer formats with the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Label *red = label(u"Wichtig"_s, QColor::fromRgbF(1, 0, 0));
    // The empty title must not produce a TITL line. Nothing points to this label either, yet it is
    // written as @L1@.
    Label *untitled = label(QString(u""_s), QColor::fromRgbF(0.5, 0.25, 0.75));
    Person *someone = person(u"Jana"_s);
    Note *remark = note(someone, u"Zeile"_s);
    remark->setLabel(red);
    ASSERT_TRUE(remark->setValueForKey(u"changeDate"_s, QDateTime(QDate(2021, 3, 9), QTime(7, 8, 9))).ok());
    ASSERT_TRUE(
        remark->setValueForKey(u"creationDate"_s, QDateTime(QDate(2020, 12, 5), QTime(21, 5, 3))).ok());

    const QStringList written = lines(exportText());
    // The default locale belongs to the whole process, so it is put back as soon as the export is
    // done.
    QLocale::setDefault(previous);
    EXPECT_EQ(body(written, u"@L0@"_s), (QStringList{u"1 TITL Wichtig"_s, u"1 COLR 1.00;0.00;0.00"_s}));
    // QColor keeps its channels as integers, so 0.5 does not come back exactly. Two decimals hide
    // the difference.
    EXPECT_EQ(body(written, u"@L1@"_s), QStringList{u"1 COLR 0.50;0.25;0.75"_s});
    EXPECT_EQ(body(written, u"@N0@"_s),
              (QStringList{u"1 CONT Zeile"_s, u"1 CHAN"_s, u"2 DATE 09 MAR 2021"_s, u"3 TIME 07:08:09"_s,
                           u"1 CREA"_s, u"2 DATE 05 DEC 2020"_s, u"3 TIME 21:05:03"_s, u"1 LABL @L0@"_s}));
    (void)untitled;
}

TEST_F(GedcomExporterRecordsTest, changeStampsInOneSecondShareTextsAndOthersGetTheirOwn)
{
    // Stamps are written as local wall-clock texts, reused while the stamps stay within one second:
    // a stamp just before 1970 and one just after must not share one, nor must a local time and
    // an instant. The tests run in Europe/Berlin.
    const auto utc = [](int year, int month, int day, int hour, int minute, int second, int msec) {
        // A fixed instant, which Berlin time shows one hour later in winter and two hours later in
        // summer: 06:08:09 UTC in March is 07:08:09, and 07:30:01 UTC in July is 09:30:01.
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), QTimeZone::utc());
    };
    struct Case {
        QDateTime stamp;
        QString day;
        QString time;
    };
    // The order matters, as each stamp is compared with the one before. The stamps around 1970 lie
    // at -500 and +200 milliseconds. Dividing by 1000 and dropping the fraction gives 0 for both,
    // yet they are the different seconds 00:59:59 and 01:00:00 in Berlin. The last case also moves
    // to the next day, from 23:30 UTC on 24 December to 00:30 on the 25th.
    const Case cases[] = {
        {utc(2021, 3, 9, 6, 8, 9, 100), u"09 MAR 2021"_s, u"07:08:09"_s},
        {utc(2021, 3, 9, 6, 8, 9, 900), u"09 MAR 2021"_s, u"07:08:09"_s},
        {utc(2021, 3, 9, 6, 8, 10, 0), u"09 MAR 2021"_s, u"07:08:10"_s},
        {utc(1969, 12, 31, 23, 59, 59, 500), u"01 JAN 1970"_s, u"00:59:59"_s},
        {utc(1970, 1, 1, 0, 0, 0, 200), u"01 JAN 1970"_s, u"01:00:00"_s},
        {QDateTime(QDate(2021, 7, 1), QTime(9, 30, 0)), u"01 JUL 2021"_s, u"09:30:00"_s},
        {utc(2021, 7, 1, 7, 30, 1, 0), u"01 JUL 2021"_s, u"09:30:01"_s},
        {utc(2021, 12, 24, 23, 30, 0, 0), u"25 DEC 2021"_s, u"00:30:00"_s},
    };
    Person *someone = person(u"Jana"_s);
    for (const Case &entry : cases) {
        // One note for each case, created in order, so case i is found again as record @N followed
        // by i.
        Note *remark = note(someone, u"Zeile"_s);
        ASSERT_TRUE(remark->setValueForKey(u"changeDate"_s, entry.stamp).ok());
        // Without a creation stamp in between, each stamp follows the previous one directly.
        ASSERT_TRUE(remark->setValueForKey(u"creationDate"_s, QVariant()).ok());
    }

    const QStringList written = lines(exportText());
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const QStringList lines = record(written, u"@N"_s + QString::number(i) + u'@');
        const qsizetype changed = lines.indexOf(u"1 CHAN"_s);
        ASSERT_GE(changed, 0) << i;
        // The two lines after CHAN are read with at(), which must not be called beyond the end of
        // the list.
        ASSERT_LT(changed + 2, lines.size()) << i;
        EXPECT_EQ(lines.at(changed + 1), u"2 DATE "_s + cases[i].day) << i;
        EXPECT_EQ(lines.at(changed + 2), u"3 TIME "_s + cases[i].time) << i;
    }
}

TEST_F(GedcomExporterRecordsTest, dateConversionWritesGedcomDatesOnlyWhereItCan)
{
    struct Case {
        const char *stored;
        const char *converted;
    };
    // Numeric dates are read as day, month, year: 1.2.1800 is 1 February. Words and signs before
    // the date are mapped to the standard ones, so "ca." and "~" become ABT, "vor" becomes BEF and
    // "nach" AFT. With such a sign a bare year is converted too, as "~1850" shows.
    const Case cases[] = {
        {"5.1.1900", "05 JAN 1900"},
        {"05 Jan 1900", "05 JAN 1900"},
        {"ABT 5.1.1900", "ABT 05 JAN 1900"},
        {"abt 5.1.1900", "ABT 05 JAN 1900"},
        {"ca. 12.03.1850", "ABT 12 MAR 1850"},
        {"~1850", "ABT 1850"},
        {"BEF 1.2.1800", "BEF 01 FEB 1800"},
        {"vor 1.2.1800", "BEF 01 FEB 1800"},
        {"nach 1.2.1800", "AFT 01 FEB 1800"},
        {"EST 1.2.1800", "EST 01 FEB 1800"},
        {"CAL 1.2.1800", "CAL 01 FEB 1800"},
        // A year alone, ranges and dates before the common era stay as typed.
        {"1900", "1900"},
        {"BET 1850 AND 1860", "BET 1850 AND 1860"},
        {"FROM 1.1.1850 TO 1.1.1860", "FROM 1.1.1850 TO 1.1.1860"},
        {"BC 44", "BC 44"},
        {"15.3.44 BC", "15.3.44 BC"},
        {"sometime in spring", "sometime in spring"},
    };
    Person *someone = person(u"Karl"_s);
    // One event serves all cases. Its date is overwritten in each round, so every export has a
    // single birth to look at.
    PersonEvent *event = personEvent(someone, PersonEvent::birthType);
    clearDates(event);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        event->setDate(QString::fromUtf8(c.stored));
        GedcomExportOptions options;
        options.convertDatesToGEDCOMStandard = true;
        // Whole lines are compared, so a converted date with anything before or after it would not
        // match.
        EXPECT_TRUE(lines(exportText(options)).contains(u"2 DATE "_s + QString::fromUtf8(c.converted)));
        // Off, every date is written as stored.
        EXPECT_TRUE(lines(exportText()).contains(u"2 DATE "_s + QString::fromUtf8(c.stored)));
    }
}

// A document read back from its file is exported a part at a time, and lists that no stored link
// points into are not asked: the records come out as they did from the objects in memory, and a
// link added since the save, not yet in the file, is written too.
TEST_F(GedcomExporterRecordsTest, aReopenedDocumentWritesTheLinksOfTheFileAndThoseAddedSince)
{
    Person *anna = person(u"Anna"_s, u"Roth"_s, true);
    Person *karl = person(u"Karl"_s, u"Roth"_s);
    Person *lena = person(u"Lena"_s, u"Roth"_s, true);
    Family *parents = family(karl, anna, {lena});
    PersonEvent *birth = personEvent(lena, PersonEvent::birthType, u"1 Jan 1920"_s);
    PersonEvent *death = personEvent(karl, PersonEvent::deathType, u"2 Feb 1960"_s);
    ManagedObject *register1 = source(u"Parish register"_s);
    // The citations sit at different depths: this one below an event of Lena, the next directly
    // below the family. Their PAGE lines therefore get levels 3 and 2.
    cite(birth, register1, u"p. 4"_s);
    cite(parents, register1, u"p. 9"_s);
    note(anna, u"Moved away"_s);
    note(death, u"At home"_s);
    GedcomExportOptions options;
    options.useAllSources = true;
    // The records, without the header and its moment of writing.
    const auto records = [](const QString &text) {
        // Everything before the first line of @I0@ is cut off. The header would differ between two
        // exports even if all records were equal.
        const QStringList all = lines(text);
        return all.mid(all.indexOf(record(all, u"@I0@"_s).value(0)));
    };
    // Must be taken before the document is opened again, as it is the reference made from the
    // objects in memory.
    const QStringList inMemory = records(exportText(options));
    // The second context reads the file, so it would not find these objects without the save.
    ASSERT_TRUE(context().save().ok());

    std::unique_ptr<ObjectContext> reopened = openDocument(u"Document.arbsql"_s);
    ASSERT_TRUE(reopened);
    const QString path = filePath(u"Reopened.uged"_s);
    // The exported file is decoded as UTF-8 below, so it has to be written in that encoding.
    options.encoding = GedcomFormat::TextEncoding::Utf8;
    ASSERT_TRUE(GedcomExporter::exportDocument(*reopened, path, options).ok());
    const QStringList fromFile = records(QString::fromUtf8(readFile(path)));
    EXPECT_EQ(fromFile, inMemory);
    // Persons are written before families, so Lena's page comes before that of her parents.
    EXPECT_EQ(fromFile.filter(u"PAGE"_s), (QStringList{u"3 PAGE p. 4"_s, u"2 PAGE p. 9"_s}));

    // Unsaved: Lena cites the register.
    const QList<ManagedObject *> lenas =
        reopened->executeFetchRequest(FetchRequest(u"Person"_s, *Predicate::parse(u"firstName == 'Lena'"_s)))
            .value();
    // The pointers from the start of the test belong to the first context, so Lena and the
    // register are looked up again in the reopened one. The counts guard the access to element 0.
    ASSERT_EQ(lenas.size(), 1);
    const QList<ManagedObject *> sources = reopened->executeFetchRequest(FetchRequest(u"Source"_s)).value();
    ASSERT_EQ(sources.size(), 1);
    const Result<SourceRelation *> citation =
        dynamic_cast<Source *>(sources[0])->addObjectToSource(dynamic_cast<SourceContainer *>(lenas[0]));
    ASSERT_TRUE(citation.ok());
    (*citation)->setPage(u"p. 12"_s);
    // There is no save before this export, so the new citation exists only in memory while the
    // older links are also in the file.
    ASSERT_TRUE(GedcomExporter::exportDocument(*reopened, path, options).ok());
    const QStringList changed = records(QString::fromUtf8(readFile(path)));
    // Lena was created third and is @I2@. Her event comes before her own citations, so the page
    // from the file is listed before the new one.
    EXPECT_EQ(record(changed, u"@I2@"_s).filter(u"PAGE"_s),
              (QStringList{u"3 PAGE p. 4"_s, u"2 PAGE p. 12"_s}));
    // The pages p. 4 and p. 12 of Lena and p. 9 of the family: adding a citation must neither drop
    // nor repeat one that was stored.
    EXPECT_EQ(changed.filter(u"PAGE"_s).size(), 3);
}

// A large document read back from its file is exported a part at a time: the parts grow from small
// first ones, the first part of a kind is read ahead while the kind before is written, and parts of
// one kind overlap in their key ranges. The records come out as from the same file read whole first.
TEST_F(GedcomExporterRecordsTest, aLargeReopenedDocumentReadInPartsWritesTheRecordsOfTheFileReadWhole)
{
    const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(context(), {12000, 3});
    ASSERT_TRUE(tree.ok()) << tree.error().toStdString();
    ASSERT_TRUE(context().save().ok());
    GedcomExportOptions options;
    options.useAllSources = true;
    options.encoding = GedcomFormat::TextEncoding::Utf8;
    const auto exported = [&](bool readWhole) {
        // Each run opens a context of its own, so nothing that one run has loaded can help the
        // other.
        std::unique_ptr<ObjectContext> reopened = openDocument(u"Document.arbsql"_s);
        // An ASSERT cannot be used in a lambda that returns a value, as it leaves with a plain
        // return. Hence the expectation followed by an explicit exit with an empty list.
        EXPECT_TRUE(reopened);
        if (!reopened)
            return QStringList();
        // This branch has to load everything before exportDocument starts, otherwise both runs
        // would read in parts and the comparison would prove nothing.
        if (readWhole) {
            // Every object loaded with its lists: the parts find nothing left to read.
            QList<FetchRequest> requests{FetchRequest(u"BaseObject"_s)};
            for (const QString &kind : {u"AdditionalName"_s, u"ChildRelation"_s, u"MediaRelation"_s,
                                        u"Coordinate"_s, u"MediaRelationAssignmentPicture"_s, u"Label"_s})
                requests.append(FetchRequest(kind));
            EXPECT_TRUE(reopened->executeFetchRequests(requests).ok());
        }
        // Separate names keep both files of the test, so the second export does not overwrite the
        // first.
        const QString path = filePath(readWhole ? u"Whole.uged"_s : u"Parts.uged"_s);
        EXPECT_TRUE(GedcomExporter::exportDocument(*reopened, path, options).ok());
        const QStringList all = lines(QString::fromUtf8(readFile(path)));
        // The records, without the header and its moment of writing.
        return all.mid(all.indexOf(record(all, u"@I0@"_s).value(0)));
    };
    const QStringList whole = exported(true);
    // Guards the size of the generated tree. With 2048 families or fewer the first part could hold
    // them all, and the joins between parts would go untested.
    ASSERT_GT(recordIdentifiers(whole, u"FAM"_s).size(), 2048) << "more than the first families part";
    const QStringList parts = exported(false);
    // The first line that differs, instead of both texts.
    const auto differs = std::mismatch(parts.begin(), parts.end(), whole.begin(), whole.end());
    // The lists are equal only if both iterators reach their ends. If the parts stop early, the
    // first is at its end while the second is not, and the message shows "(end)" against the line
    // that is missing.
    EXPECT_TRUE(differs.first == parts.end() && differs.second == whole.end())
        << "line " << (differs.first - parts.begin()) << ": "
        << (differs.first == parts.end() ? std::string("(end)") : differs.first->toStdString())
        << " instead of "
        << (differs.second == whole.end() ? std::string("(end)") : differs.second->toStdString());
}
