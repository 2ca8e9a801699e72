/*
 * Imports persons from GEDCOM text and checks their names, events, facts, notes, dates and the
 * lines reported as not read. One fixture loads a whole sample file before each of its tests and
 * compares the result with expected values or with the raw file; the other imports records written
 * in the tests. Either way personFor() turns an identifier into the stored person, and
 * droppedLines() lists what the importer left unread. The last two tests build long files, to
 * check that values read ahead still reach the right event or person.
 */
#include "ImportFixture.h"

#include "model/AdditionalName.h"
#include "model/Coordinate.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "model/Label.h"
#include "model/Note.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "tests/support/TestData.h"

#include <QFile>
#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Removes the const of the loops' pointers and casts to the event type. Null or an object of
// another kind gives null, which describeEvents() does not expect: pass it lists of events alone.
Event *eventOf(const ManagedObject *object)
{
    return dynamic_cast<Event *>(const_cast<ManagedObject *>(object));
}

// The events of a person as "KEY|date|location|description", in the order of the file.
QStringList describeEvents(const QList<ManagedObject *> &events)
{
    QStringList described;
    for (const ManagedObject *object : events) {
        const Event *event = eventOf(object);
        // An event without a location gives an empty field and not a shorter text, so the columns
        // keep their place: an occupation with neither date nor place reads
        // _PersonEvent_Occupation|||Software Engineer.
        described.append(event->eventKey() + u'|' + event->date() + u'|' +
                         event->locationString().value_or(QString()) + u'|' + event->userDescription());
    }
    return described;
}

const QString &samplePath()
{
    static const QString path = TestData::path(QStringLiteral("gedcom/gramps-sample.ged"));
    return path;
}

} // namespace

// ---- the sample of another program ----

class PersonSampleImportTest : public ImportFixture {
protected:
    // GoogleTest makes a new fixture object for each test, so the sample is imported afresh every
    // time. If the file cannot be opened, the fatal ASSERT ends SetUp() and the test body is not
    // run, so m_importer is not used while null.
    void SetUp() override
    {
        ImportFixture::SetUp();
        QFile file(samplePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(samplePath());
        m_importer = importBytes(file.readAll());
    }

    std::unique_ptr<GedcomImporter> m_importer;
};

TEST_F(PersonSampleImportTest, CreatesEveryPersonAndEveryEventByKind)
{
    // The two numbers say different things. A person without data of its own stays in the mapping
    // though it is removed from storage, so 42 in both places means that no record of the sample
    // was lost this way.
    EXPECT_EQ(m_importer->personsMapping().size(), 42);
    EXPECT_EQ(objectsOf<Person>(QStringLiteral("Person")).size(), 42);

    QHash<QString, int> byKind;
    for (const char *entity : {"PersonEvent", "FamilyEvent"}) {
        for (Event *event : objectsOf<Event>(QString::fromLatin1(entity)))
            ++byKind[event->eventKey()];
    }
    const QHash<QString, int> expected = {
        {QStringLiteral("_PersonEvent_Birth"), 42},      {QStringLiteral("_PersonEvent_Death"), 19},
        {QStringLiteral("_PersonEvent_Christening"), 4}, {QStringLiteral("_PersonEvent_Baptism"), 2},
        {QStringLiteral("_PersonEvent_Adoption"), 2},    {QStringLiteral("_PersonEvent_GenericEvent"), 2},
        {QStringLiteral("_PersonEvent_Occupation"), 2},  {QStringLiteral("_PersonEvent_Census"), 1},
        {QStringLiteral("_PersonEvent_Education"), 1},   {QStringLiteral("_FamilyEvent_Marriage"), 13},
        {QStringLiteral("_FamilyEvent_Engagement"), 1},
    };
    // Comparing the whole table also fails on a kind that is not expected, not just on a wrong
    // number.
    EXPECT_EQ(byKind, expected);
}

TEST_F(PersonSampleImportTest, EveryPersonEventKeepsItsKindDateAndPlace)
{
    // Works from the file's path and not from the importer, so the expectation rests on the file's
    // own lines. The lists are compared as they come, hence the order of the events is checked
    // too.
    const RawRecords records = rawRecordsOfKind(samplePath(), QStringLiteral("INDI"));
    ASSERT_EQ(records.size(), 42);
    int checked = 0;
    for (auto it = records.begin(); it != records.end(); ++it) {
        Person *person = personFor(*m_importer, it.key());
        ASSERT_NE(person, nullptr) << qPrintable(it.key());
        QStringList expected;
        for (const RecordLine &line : it.value()) {
            const QString key = PersonEvent::eventKeyForGedcomTag(line.tag);
            if (!key.isEmpty())
                expected.append(key + u'|' + line.date + u'|' + line.place);
        }
        QStringList actual;
        for (const ManagedObject *object : person->events()) {
            const Event *event = eventOf(object);
            // Joined again, place and country give back the file's place text.
            actual.append(event->eventKey() + u'|' + event->date() + u'|' +
                          event->locationString().value_or(QString()));
        }
        EXPECT_EQ(actual, expected) << qPrintable(it.key());
        checked += int(expected.size());
    }
    // Guards against comparing empty lists, which would pass for each person. The 75 equals 42
    // births, 19 deaths, 4 christenings, 2 each of baptism, adoption, generic event and
    // occupation, one census and one education.
    EXPECT_EQ(checked, 75);
}

TEST_F(PersonSampleImportTest, RepresentativePersonsComeOutWhole)
{
    // Event texts have the form that describeEvents() gives. A null nameSuffix stands for none:
    // fromUtf8(nullptr) makes a null string, and QString treats null and empty as equal in
    // comparisons.
    struct Expected {
        const char *identifier;
        const char *firstName;
        const char *lastName;
        const char *nameSuffix;
        bool female;
        QStringList events;
    };
    // Events stay in file order and are not sorted by date: for @I24@ the christening of 1862
    // stands behind the death of 1930.
    const Expected rows[] = {
        {"@I0@",
         "Anna",
         "Hansdotter",
         nullptr,
         true,
         {u"_PersonEvent_Birth|2 OCT 1864|Löderup, Malmöhus Län, Sweden|Birth of Anna Hansdotter"_s,
          u"_PersonEvent_Death|29 SEP 1945|Sparks, Washoe Co., NV|Death of Anna Hansdotter"_s}},
        // Text after the second slash is dropped; NSFX gives the suffix.
        {"@I24@",
         "Gustaf",
         "Smith",
         "Sr.",
         false,
         {u"_PersonEvent_Birth|28 NOV 1862|Grostorp, Kristianstad Län, Sweden|Birth of Gustaf Smith, Sr."_s,
          u"_PersonEvent_Death|BEF 23 JUL 1930|Sparks, Washoe Co., NV|Death of Gustaf Smith, Sr."_s,
          u"_PersonEvent_GenericEvent|21 MAY 1908|Copenhagen, Denmark|Immi"_s,
          u"_PersonEvent_Christening|7 DEC 1862|Gladsax, Kristianstad Län, Sweden|"
          u"Christening of Gustaf Smith, Sr."_s}},
        {"@I37@",
         "Edwin Michael",
         "Smith",
         nullptr,
         false,
         {u"_PersonEvent_Birth|24 MAY 1961|San Jose, Santa Clara Co., CA|Birth of Edwin Michael Smith"_s,
          u"_PersonEvent_Occupation|||Software Engineer"_s,
          u"_PersonEvent_Education|BET 1979 AND 1984|UC Berkeley|Education of Edwin Michael Smith"_s}},
        {"@I19@",
         "Eric Lloyd",
         "Smith",
         nullptr,
         false,
         {u"_PersonEvent_Birth|28 AUG 1963|San Francisco, San Francisco Co., CA|Birth of Eric Lloyd Smith"_s,
          u"_PersonEvent_Adoption|||Y"_s}},
    };
    for (const Expected &row : rows) {
        SCOPED_TRACE(row.identifier);
        Person *person = personFor(*m_importer, QString::fromLatin1(row.identifier));
        ASSERT_NE(person, nullptr);
        EXPECT_EQ(person->firstName(), QString::fromUtf8(row.firstName));
        EXPECT_EQ(person->lastName(), QString::fromUtf8(row.lastName));
        EXPECT_EQ(person->nameSuffix(), QString::fromUtf8(row.nameSuffix));
        EXPECT_TRUE(person->nameMiddle().isEmpty());
        EXPECT_EQ(person->isFemale(), row.female);
        EXPECT_TRUE(person->additionalNames().isEmpty());
        EXPECT_EQ(describeEvents(person->events()), row.events);
        // The file's CHAN line, not the moment of the import.
        EXPECT_EQ(person->changeDate().date(), QDate(2007, 12, 21));
        EXPECT_FALSE(person->creationDate().isValid());
    }

    Person *carl = personFor(*m_importer, QStringLiteral("@I20@"));
    ASSERT_NE(carl, nullptr);
    ASSERT_EQ(carl->events().size(), 2);
    EXPECT_EQ(eventOf(carl->events().at(1))->cause(), u"Bad breath");
    ASSERT_TRUE(carl->birthDate());
    EXPECT_EQ(*carl->birthDate(), u"20 DEC 1899");
    EXPECT_EQ(carl->birthDateAsDate().date(), QDate(1899, 12, 20));

    // A NAME citation cites the person, an event's citation the event, an event's note the event.
    Person *edwin = personFor(*m_importer, QStringLiteral("@I37@"));
    ASSERT_NE(edwin, nullptr);
    EXPECT_EQ(edwin->allSources().size(), 1);
    EXPECT_EQ(eventOf(edwin->events().at(0))->allSources().size(), 1);
    const QList<Note *> occupationNotes = eventOf(edwin->events().at(1))->notes();
    ASSERT_EQ(occupationNotes.size(), 1);
    EXPECT_EQ(occupationNotes.first()->text(), u"Witness name: No Name");

    Person *martin = personFor(*m_importer, QStringLiteral("@I22@"));
    ASSERT_NE(martin, nullptr);
    ASSERT_EQ(martin->notes().size(), 1);
    EXPECT_TRUE(martin->notes().first()->text().startsWith(u"BIOGRAPHY\nMartin was listed"));
}

TEST_F(PersonSampleImportTest, ReportsOnlyTheLinesNoImporterReads)
{
    // Of the persons and families: two "_DEG" records and an AGE under an occupation. The TYPE lines
    // under family events are their descriptions; FAMS, FAMC and the GIVN and SURN name parts that
    // repeat the NAME go unreported.
    QStringList fromPersonsAndFamilies;
    for (const GedcomDroppedLine &line : m_importer->droppedLines()) {
        // The record text starts with the identifier, as in "@I1@ INDI", so what follows the first
        // space is the kind. The filter leaves out reports from other kinds of record, which this
        // test does not judge.
        const QString kind = line.record.section(u' ', 1);
        if (kind == u"INDI" || kind == u"FAM")
            fromPersonsAndFamilies.append(kind + u' ' + line.tag);
    }
    QStringList expected{u"INDI _DEG"_s, u"INDI AGE"_s, u"INDI _DEG"_s};
    // Both lists are sorted, so the number of reports per tag is checked but not their order. A
    // set would lose the second _DEG.
    fromPersonsAndFamilies.sort();
    expected.sort();
    EXPECT_EQ(fromPersonsAndFamilies, expected);
}

// ---- names ----

class PersonImportTest : public ImportFixture {};

// A line without slashes goes into the last name as a whole: John Smith gives |||John Smith|. With
// slashes, the text before the first one is the first name, and the text up to the second, or to
// the end of the line, is the last name. Both are trimmed.
TEST_F(PersonImportTest, NameLinesGiveTheOwnNameAndAdditionalNames)
{
    struct Row {
        const char *records;
        // prefix|first|middle|last|suffix of the own name
        const char *ownName;
        // type:first|last of each additional name
        QStringList additional;
    };
    // SPFX fills the middle-name field: in Dr.|Jan|van|Berg|III the van stands in third place. The
    // first NAME line becomes the own name and later ones become additional names, of type 2
    // unless a TYPE line says otherwise.
    const Row rows[] = {
        {"1 NAME John/Smith/", "|John||Smith|", {}},
        {"1 NAME /Smith/", "|||Smith|", {}},
        {"1 NAME John//", "|John|||", {}},
        {"1 NAME John Smith", "|||John Smith|", {}},
        {"1 NAME John /Smith/ Jr", "|John||Smith|", {}},
        {"1 NAME  Anna Maria  /  Weber /", "|Anna Maria||Weber|", {}},
        {"1 NAME \tAnna\t/\tWeber", "|Anna||Weber|", {}},
        {"1 NAME Anna /Weber/\n2 SURN  Weber \n2 GIVN Anna", "|Anna||Weber|", {}},
        {"1 NAME Jan /Berg/\n2 SPFX van\n2 NPFX Dr.\n2 NSFX III\n2 GIVN Jan", "Dr.|Jan|van|Berg|III", {}},
        {"1 NAME Jan /Berg/\n2 NPFX Dr.\n2 NPFX Prof.", "Prof.|Jan||Berg|", {}},
        // A TITL line overwrites the prefix; a later own name clears it again.
        {"1 NAME Jan /Berg/\n2 NPFX Dr.\n1 TITL Graf", "Graf|Jan||Berg|", {}},
        {"1 TITL Graf\n1 NAME Jan /Berg/", "|Jan||Berg|", {}},
        {"1 NAME Anna /Weber/\n1 NAME Anna /Schulz/\n2 TYPE 3\n1 NAME Annie //",
         "|Anna||Weber|",
         {u"3:Anna|Schulz"_s, u"2:Annie|"_s}},
        // An ALIA line is always an additional name, even before the own name.
        {"1 ALIA Hannes /Weber/\n1 NAME Johann /Weber/", "|Johann||Weber|", {u"2:Hannes|Weber"_s}},
        {"1 NAME Johann /Weber/\n1 ALIA Hans", "|Johann||Weber|", {u"2:|Hans"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.records);
        // The bookmark line keeps the person by itself, so a case cannot fail merely because the
        // person was removed as empty.
        const auto importer =
            importRecords(u"0 @I1@ INDI\n"_s + QString::fromUtf8(row.records) + u"\n1 _BKM"_s);
        Person *person = personFor(*importer, QStringLiteral("@I1@"));
        ASSERT_NE(person, nullptr);
        const QString own = QStringList{person->namePrefix(), person->firstName(), person->nameMiddle(),
                                        person->lastName(), person->nameSuffix()}
                                .join(u'|');
        EXPECT_EQ(own, QString::fromUtf8(row.ownName));
        QStringList additional;
        for (const AdditionalName *name : person->additionalNames())
            additional.append(QString::number(name->type()) + u':' + name->firstName() + u'|' +
                              name->lastName());
        EXPECT_EQ(additional, row.additional);
        // Lines that repeat or overwrite a value count as read too: GIVN beside NAME, or the first
        // of two NPFX lines, gives no report.
        EXPECT_TRUE(droppedLines(*importer).isEmpty()) << qPrintable(droppedLines(*importer).join(u", "));
    }
}

TEST_F(PersonImportTest, OwnNameRefreshesTheCachedFullName)
{
    const auto importer = importRecords(u"0 @I1@ INDI\n1 NAME Karl /Meyer/"_s);
    Person *person = personFor(*importer, QStringLiteral("@I1@"));
    ASSERT_NE(person, nullptr);
    ASSERT_TRUE(person->cached_fullName());
    EXPECT_TRUE(person->cached_fullName()->contains(u"Karl"));
    EXPECT_TRUE(person->cached_fullName()->contains(u"Meyer"));
}

TEST_F(PersonImportTest, CitationUnderTheNameCitesThePerson)
{
    const auto importer = importRecords(u"0 @S1@ SOUR\n1 TITL Parish book\n"
                                        u"0 @I1@ INDI\n1 NAME Karl /Meyer/\n2 SOUR @S1@\n3 PAGE 12"_s);
    Person *person = personFor(*importer, QStringLiteral("@I1@"));
    ASSERT_NE(person, nullptr);
    ASSERT_EQ(person->sourceRelations().size(), 1);
    // The page belongs to the relation between person and source, and not to the source, which
    // several citations may share.
    EXPECT_EQ(person->sourceRelations().first()->stringForKey(QStringLiteral("page")), u"12");
    ASSERT_EQ(person->allSources().size(), 1);
    EXPECT_EQ(person->allSources().first()->stringForKey(QStringLiteral("title")), u"Parish book");
}

TEST_F(PersonImportTest, SexLineMakesAWomanOnlyForFOrW)
{
    // The comparison is case sensitive, so a small f does not count. The empty entry stands for no
    // SEX line at all and gives the same result as M.
    const std::pair<const char *, bool> rows[] = {
        {"1 SEX F", true},  {"1 SEX W", true},  {"1 SEX M", false},
        {"1 SEX U", false}, {"1 SEX f", false}, {"", false},
    };
    for (const auto &[line, female] : rows) {
        SCOPED_TRACE(line);
        // The NAME line is needed: a SEX line alone does not keep a person, and personFor() would
        // then give null.
        const auto importer = importRecords(u"0 @I1@ INDI\n1 NAME A /B/\n"_s + QString::fromUtf8(line));
        Person *person = personFor(*importer, QStringLiteral("@I1@"));
        ASSERT_NE(person, nullptr);
        EXPECT_EQ(person->isFemale(), female);
    }
}

// ---- events, facts, places, coordinates ----

TEST_F(PersonImportTest, EventAndFactLinesGiveTheirKindsAndTexts)
{
    // Each row gives either one event or one fact, and an empty text expects none of that kind.
    // The loop checks both lists, so an EYES line that also made an event would fail.
    struct Row {
        const char *records;
        // KEY|date|place|country|description|cause|address|agency of the one event, or empty
        const char *event;
        // KEY=value of the one fact, or empty
        const char *fact;
    };
    // Without a place structure the part after the last comma is the country, and the rest is
    // trimmed and joined again: "Mitte , Berlin,  Germany" gives "Mitte, Berlin" and "Germany".
    // With _PLC the place is taken from there, so "Mitte, Berlin" is not split and the country
    // stays empty.
    const Row rows[] = {
        {"1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Paris, France", "_PersonEvent_Birth|1 JAN 1900|Paris|France|||||",
         ""},
        {"1 BIRT\n2 DATE  \t1 JAN 1900 \n2 PLAC Paris", "_PersonEvent_Birth|1 JAN 1900|Paris||||||", ""},
        {"1 DEAT\n2 PLAC Mitte , Berlin,  Germany\n2 CAUS  Fever ",
         "_PersonEvent_Death||Mitte, Berlin|Germany||Fever|||", ""},
        {"1 LIVP\n2 ADDR Hauptstr. 1\n2 AGNC Amt", "_PersonEvent_Residence||||||Hauptstr. 1|Amt|", ""},
        {"1 RESI", "_PersonEvent_Residence||||||||", ""},
        {"1 LDSB", "_PersonEvent_LDSBaptism||||||||", ""},
        {"1 BAPL", "_PersonEvent_LDSBaptism||||||||", ""},
        {"1 _FCH", "_PersonEvent_FosterChild||||||||", ""},
        {"1 OCCU Baker", "_PersonEvent_Occupation||||Baker||||", ""},
        // The type names what the line's own text is; neither is lost.
        {"1 OCCU Baker\n2 TYPE  Master baker", "_PersonEvent_Occupation||||Master baker: Baker||||", ""},
        // This program's own place structure keeps a place that holds a comma.
        {"1 BIRT\n2 PLAC Mitte, Berlin, Germany\n3 _PLC Mitte, Berlin\n3 _COU Germany",
         "_PersonEvent_Birth||Mitte, Berlin|Germany|||||", ""},
        {"1 BIRT\n2 PLAC Mitte, Berlin\n3 _PLC Mitte, Berlin", "_PersonEvent_Birth||Mitte, Berlin||||||", ""},
        {"1 BIRT\n2 PLAC , Germany\n3 _COU Germany", "_PersonEvent_Birth|||Germany|||||", ""},
        // The event's own country line and the place both set the country: the later one wins.
        {"1 BIRT\n2 PLAC Lyon, France\n2 _COU Frankreich", "_PersonEvent_Birth||Lyon|Frankreich|||||", ""},
        {"1 BIRT\n2 _COU Frankreich\n2 PLAC Lyon, France", "_PersonEvent_Birth||Lyon|France|||||", ""},
        {"1 EYES brown", "", "_PersonFact_EyeColor=brown"},
        {"1 SSN 123-45", "", "_PersonFact_SocialSecurityNumber=123-45"},
        {"1 HEIG", "", "_PersonFact_Height="},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.records);
        const auto importer = importRecords(u"0 @I1@ INDI\n"_s + QString::fromUtf8(row.records));
        Person *person = personFor(*importer, QStringLiteral("@I1@"));
        ASSERT_NE(person, nullptr);
        QStringList events;
        for (const ManagedObject *object : person->events()) {
            const Event *event = eventOf(object);
            // Eight fields, joined by seven bars and closed by an eighth: a bare RESI line gives
            // its key and eight bars.
            events.append(QStringList{event->eventKey(), event->date(), event->place(), event->country(),
                                      event->userDescription(), event->cause(), event->address(),
                                      event->agency()}
                              .join(u'|') +
                          u'|');
            EXPECT_FALSE(event->creationDate().isValid());
        }
        // Dereferencing the text gives its first character, which is the terminating zero for an
        // empty one; the expectation is then an empty list and not a list with an empty string.
        EXPECT_EQ(events, *row.event ? QStringList{QString::fromUtf8(row.event)} : QStringList());
        QStringList facts;
        for (const ManagedObject *object : person->facts()) {
            const auto *fact = dynamic_cast<const Fact *>(object);
            facts.append(fact->factKey() + u'=' + fact->value());
        }
        EXPECT_EQ(facts, *row.fact ? QStringList{QString::fromUtf8(row.fact)} : QStringList());
        EXPECT_TRUE(droppedLines(*importer).isEmpty()) << qPrintable(droppedLines(*importer).join(u", "));
    }
}

// The person answers for its birth with values that come from the event. The place comes without
// its country: Kiel, Germany gives Kiel.
TEST_F(PersonImportTest, BirthEventFillsThePersonsCachedBirth)
{
    const auto importer = importRecords(u"0 @I1@ INDI\n1 BIRT\n2 DATE 3 MAR 1901\n2 PLAC Kiel, Germany"_s);
    Person *person = personFor(*importer, QStringLiteral("@I1@"));
    ASSERT_NE(person, nullptr);
    ASSERT_TRUE(person->birthDate());
    EXPECT_EQ(*person->birthDate(), u"3 MAR 1901");
    EXPECT_EQ(person->birthDateAsDate().date(), QDate(1901, 3, 3));
    EXPECT_EQ(person->birthPlace().value_or(QString()), u"Kiel");
}

TEST_F(PersonImportTest, CoordinateTagsSwapLatitudeAndLongitude)
{
    // The tags that begin with _LA fill the longitude and those with _LO the latitude: _LAD 13
    // becomes 13 degrees of longitude, _LOD 53 becomes 53 degrees of latitude. A 1 in _LAN means
    // west and a 1 in _LON south.
    const auto importer = importRecords(u"0 @I1@ INDI\n1 BIRT\n2 _COR\n3 _LAD 13\n3 _LAM 24\n3 _LAS 36\n"
                                        u"3 _LAN 1\n3 _LOD 52\n3 _LOD 53\n3 _LON 1\n3 XYZ 9"_s);
    Person *person = personFor(*importer, QStringLiteral("@I1@"));
    ASSERT_NE(person, nullptr);
    ASSERT_EQ(person->events().size(), 1);
    auto *coordinate = dynamic_cast<Coordinate *>(eventOf(person->events().first())->coordinate());
    ASSERT_NE(coordinate, nullptr);
    EXPECT_EQ(coordinate->longitudeDegrees(), u"13");
    EXPECT_EQ(coordinate->longitudeMinutes(), u"24");
    EXPECT_EQ(coordinate->longitudeSeconds(), u"36");
    EXPECT_TRUE(coordinate->longitudeIsWest());
    // The last of repeated tags wins; missing ones stay empty.
    EXPECT_EQ(coordinate->latitudeDegrees(), u"53");
    EXPECT_TRUE(coordinate->latitudeMinutes().isEmpty());
    EXPECT_TRUE(coordinate->latitudeIsSouth());
    EXPECT_EQ(droppedLines(*importer), QStringList{u"XYZ 9"_s});

    const auto plain = importRecords(u"0 @I2@ INDI\n1 DEAT\n2 _COR\n3 _LOD 52\n3 _LON 0"_s);
    Person *other = personFor(*plain, QStringLiteral("@I2@"));
    ASSERT_NE(other, nullptr);
    auto *northEast = dynamic_cast<Coordinate *>(eventOf(other->events().first())->coordinate());
    ASSERT_NE(northEast, nullptr);
    EXPECT_EQ(northEast->latitudeDegrees(), u"52");
    EXPECT_FALSE(northEast->latitudeIsSouth());
    EXPECT_FALSE(northEast->longitudeIsWest());
    EXPECT_TRUE(northEast->longitudeDegrees().isEmpty());
}

TEST_F(PersonImportTest, NotesMediaLabelsAndDatesReachEventsAndFacts)
{
    const auto importer = importRecords(u"0 @L1@ LABL\n1 TITL Checked\n"
                                        u"0 @N1@ NOTE Born at home\n"
                                        u"0 @I1@ INDI\n1 NAME A /B/\n"
                                        u"1 BIRT\n2 NOTE @N1@\n2 LABL @L1@\n2 CHAN\n3 DATE 3 MAR 2007\n"
                                        u"1 EYES blue\n2 NOTE Quite blue\n2 LABL @L1@"_s);
    Person *person = personFor(*importer, QStringLiteral("@I1@"));
    ASSERT_NE(person, nullptr);
    ManagedObject *label = importer->labelMapping().value(QStringLiteral("@L1@"));
    ASSERT_NE(label, nullptr);

    Event *birth = eventOf(person->events().value(0));
    ASSERT_NE(birth, nullptr);
    ASSERT_EQ(birth->notes().size(), 1);
    EXPECT_EQ(birth->notes().first()->text(), u"Born at home");
    EXPECT_EQ(birth->label(), label);
    EXPECT_EQ(birth->changeDate().date(), QDate(2007, 3, 3));
    EXPECT_FALSE(person->changeDate().isValid());

    auto *fact = dynamic_cast<Fact *>(person->facts().value(0));
    ASSERT_NE(fact, nullptr);
    ASSERT_EQ(fact->notes().size(), 1);
    EXPECT_EQ(fact->notes().first()->text(), u"Quite blue");
    EXPECT_EQ(fact->label(), label);
}

// ---- what keeps a person, what is reported ----

TEST_F(PersonImportTest, PersonWithoutDataOfItsOwnIsRemovedButStaysMapped)
{
    struct Row {
        const char *records;
        bool kept;
    };
    // What counts is what a line leaves behind, not that it is there. A LABL line to the existing
    // @L1@ keeps the person and one to @L9@ does not; a NOTE with text counts, a pointer to no
    // note does not. An empty EVEN or EYES line still makes an event or a fact and so counts.
    const Row rows[] = {
        {"1 SOUR Parish register", false},
        {"1 ALIA Hannes /Weber/", false},
        {"1 SEX F", false},
        {"1 LABL @L9@", false},
        {"1 NOTE @N9@", false},
        {"1 NAME", false},
        {"1 FAMS @F1@\n1 FAMC @F2@", false},
        {"1 _BKM", true},
        {"1 LABL @L1@", true},
        {"1 NOTE Remember me", true},
        {"1 EVEN", true},
        {"1 EYES", true},
        {"1 TITL Graf", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.records);
        const qsizetype before = objectsOf<Person>(QStringLiteral("Person")).size();
        const auto importer = importRecords(u"0 @L1@ LABL\n0 @I1@ INDI\n"_s + QString::fromUtf8(row.records));
        // A removed person is still in the mapping, so contains() is true in both cases;
        // personFor() and the change in the stored number tell whether it was kept.
        EXPECT_TRUE(importer->personsMapping().contains(QStringLiteral("@I1@")));
        EXPECT_EQ(personFor(*importer, QStringLiteral("@I1@")) != nullptr, row.kept);
        EXPECT_EQ(objectsOf<Person>(QStringLiteral("Person")).size() - before, row.kept ? 1 : 0);
    }
}

TEST_F(PersonImportTest, BookmarkAndLabelLinesSetTheirValues)
{
    // The _BKM line sets the bookmark by being there; its text does not matter. @I2@ gets a label
    // first and then a pointer to none, so the last line decides.
    const auto importer = importRecords(u"0 @L1@ LABL\n1 TITL Important\n"
                                        u"0 @I1@ INDI\n1 NAME A /B/\n1 _BKM whatever\n1 LABL @L1@\n"
                                        u"0 @I2@ INDI\n1 NAME C /D/\n1 LABL @L1@\n1 LABL @L9@"_s);
    Person *first = personFor(*importer, QStringLiteral("@I1@"));
    Person *second = personFor(*importer, QStringLiteral("@I2@"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isBookmarked());
    EXPECT_EQ(first->label(), importer->labelMapping().value(QStringLiteral("@L1@")));
    EXPECT_FALSE(second->isBookmarked());
    // A pointer to no label clears the label.
    EXPECT_EQ(second->label(), nullptr);
}

TEST_F(PersonImportTest, UnderstoodLinesAreNotReportedOthersAreInOrder)
{
    // Whether a line is read depends on where it stands: DATE and PLAC are data under BIRT but are
    // reported under EYES. A NAME or LABL line without text and a CHAN line without a date are
    // reported as well. The expected list is in file order and is compared unsorted.
    const auto importer = importRecords(u"0 @I1@ INDI\n1 NAME A /B/\n"
                                        u"1 XYZ first\n1 REFN 123\n1 _UID 0815\n1 FAMS @F1@\n1 FAMC @F2@\n"
                                        u"1 NAME\n1 LABL\n"
                                        u"1 BIRT\n2 AGE 3\n2 DATE 1900\n3 TIME 12:00\n2 PLAC X\n3 MAP\n"
                                        u"1 EYES blue\n2 DATE 1900\n2 PLAC Y\n2 CHAN\n"
                                        u"1 _MARNM Weber"_s);
    // FAMS and FAMC are read through the family records; a reference number is not data here.
    EXPECT_EQ(
        droppedLines(*importer),
        (QStringList{u"XYZ first"_s, u"REFN 123"_s, u"_UID 0815"_s, u"NAME"_s, u"LABL"_s, u"AGE 3"_s,
                     u"TIME 12:00"_s, u"MAP"_s, u"DATE 1900"_s, u"PLAC Y"_s, u"CHAN"_s, u"_MARNM Weber"_s}));
}

// The dates of event lines are read while the record windows are built, on the thread that builds
// them: over a file of several windows, every person's and family's event has the date the parser
// reads for its text, and the full-date patterns found on the way are those the parser names.
TEST_F(PersonImportTest, DatesReadWhileTheWindowsAreBuiltAreThoseTheParserReads)
{
    // d, m and y stand for the day, month and year of the record.
    const QStringList forms = {u"d.m.y"_s,           u"d MAR y"_s, u"ABT y"_s,       u"m/d/y"_s,
                               u"BET y AND d.m.y"_s, u"31.02.y"_s, u"in spring y"_s, u"y-m-d"_s};
    // Long places make the file span several windows of the reader.
    const QString place = QString(400, u'x');
    const int persons = 9000;
    QString records;
    QStringList texts;
    for (int i = 0; i < persons; ++i) {
        QString date = forms[i % forms.size()];
        // Days go from 1 to 28, which exist in each month, and years from 1600 to 1996. For i =
        // 100 the form is "BET y AND d.m.y", the day 100 % 28 + 1 = 17, the month 100 / 28 % 12 +
        // 1 = 4 and the year 1700, which gives "BET 1700 AND 17.4.1700". Replacing is case
        // sensitive, so the D of AND and the M of MAR stay.
        date.replace(u'd', QString::number(i % 28 + 1))
            .replace(u'm', QString::number(i / 28 % 12 + 1))
            .replace(u'y', QString::number(1600 + i % 397));
        texts.append(date);
        records += u"0 @I%1@ INDI\n1 NAME A%1 /B/\n1 BIRT\n2 DATE %2\n2 PLAC %3\n"_s.arg(i).arg(date, place);
        // Each odd record adds a family whose marriage repeats the date text of the person before
        // it, so family events lie in among those of the persons.
        if (i % 2 == 1)
            records += u"0 @F%1@ FAM\n1 HUSB @I%1@\n1 MARR\n2 DATE %2\n"_s.arg(i).arg(texts[i - 1]);
    }
    // Fails first when the text is not longer than 4,194,304 characters, twice 2 to the power of
    // 21, since a shorter file might not cross from one window to the next often enough.
    ASSERT_GT(records.size(), 2 * (qsizetype(1) << 21));
    const auto importer = importRecords(records);

    QSet<QString> expectedFormats;
    // Clears what the parser remembers, so the expected dates are worked out here and not repeated
    // from the import.
    DateParser::resetDateCache();
    qsizetype events = 0;
    for (const QString &entity : {u"PersonEvent"_s, u"FamilyEvent"_s}) {
        for (const ManagedObject *object : fetchAll(entity)) {
            const Event *event = eventOf(object);
            ++events;
            const QDateTime expected = DateParser::dateFromString(event->date());
            // Validity is compared first, because a text without a readable date has no time to
            // compare. ASSERT stops at the first difference, which spares thousands of messages.
            ASSERT_EQ(event->dateAsDate().isValid(), expected.isValid()) << qPrintable(event->date());
            if (expected.isValid()) {
                ASSERT_EQ(event->dateAsDate().toMSecsSinceEpoch(), expected.toMSecsSinceEpoch())
                    << qPrintable(event->date());
            }
            QString format;
            if (DateParser::dateFromStringOnlyParseFullDatesUsedDateFormat(event->date(), true, &format)
                    .isValid())
                expectedFormats.insert(format);
        }
    }
    // 9000 births and 4500 marriages, 13500 in sum; a smaller number would mean that the loop
    // above did not see every event.
    EXPECT_EQ(events, persons + persons / 2);
    // Every text was read ahead: none is left for the warnings sheet to read again.
    EXPECT_TRUE(importer->eventDateTexts().isEmpty());
    EXPECT_EQ(importer->eventDateFormats(), expectedFormats);
    // Without this line two empty sets would pass the comparison above.
    EXPECT_GE(expectedFormats.size(), 3);
}

TEST_F(PersonImportTest, NamesSplitWhileTheWindowsAreBuiltReachTheirOwnPersons)
{
    // Long lines make the file span several windows of the reader; every third person has an
    // alias and every fifth a name without slashes.
    const QString filler = QString(700, u'x');
    const int persons = 6000;
    QString records;
    for (int i = 0; i < persons; ++i) {
        // The number of the person is part of its names, so a name given to a neighbour shows up
        // at once. For i = 15 this rule and the next both apply: the last name is Only15, and the
        // alias Alias15 /Other15/ follows.
        records += i % 5 == 0 ? u"0 @I%1@ INDI\n1 NAME Only%1\n"_s.arg(i)
                              : u"0 @I%1@ INDI\n1 NAME  Given%1 /Sur%1/ x\n"_s.arg(i);
        if (i % 3 == 0)
            records += u"1 ALIA Alias%1 /Other%1/\n"_s.arg(i);
        records += u"1 OCCU %1\n"_s.arg(filler);
    }
    // The occupation lines alone give 6000 times 708 characters, 4,248,000, which is above the
    // limit of 4,194,304.
    ASSERT_GT(records.size(), 2 * (qsizetype(1) << 21));
    const auto importer = importRecords(records);
    for (int i = 0; i < persons; ++i) {
        const QString tag = u"@I%1@"_s.arg(i);
        SCOPED_TRACE(tag.toStdString());
        const Person *person = personFor(*importer, tag);
        ASSERT_NE(person, nullptr);
        if (i % 5 == 0) {
            // isNull() is stricter than isEmpty(): a name without slashes leaves the first name
            // unset and does not set it to an empty text.
            EXPECT_TRUE(person->firstName().isNull());
            EXPECT_EQ(person->lastName(), u"Only%1"_s.arg(i));
        } else {
            EXPECT_EQ(person->firstName(), u"Given%1"_s.arg(i));
            EXPECT_EQ(person->lastName(), u"Sur%1"_s.arg(i));
        }
        const QList<AdditionalName *> names = person->additionalNames();
        ASSERT_EQ(names.size(), i % 3 == 0 ? 1 : 0);
        if (!names.isEmpty()) {
            EXPECT_EQ(names.front()->firstName(), u"Alias%1"_s.arg(i));
            EXPECT_EQ(names.front()->lastName(), u"Other%1"_s.arg(i));
        }
    }
}
