/*
 * Imports FAM records and checks the families that come of them: whom they link, what events,
 * notes, sources, label and media they carry, and which lines are listed as dropped. Members are
 * compared as short strings of record identifiers, found back through the importer's person map,
 * so each test keeps its importer until the comparison is done. Tests that import once look at
 * every family of the document; the table tests import row after row into one document and take
 * just the families that are new. The sample file test builds its expectation from the raw lines
 * of the same file.
 */
#include "ImportFixture.h"

#include "model/ChildRelation.h"
#include "model/Coordinate.h"
#include "model/Event.h"
#include "model/FamilyEvent.h"
#include "model/Note.h"
#include "tests/support/TestData.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The record identifier of a person, found back through the importer's map.
QString identifierOf(const GedcomImporter &importer, const Person *person)
{
    if (!person)
        return QStringLiteral("-");
    // A reverse lookup by value. "?" stands for a person the map does not know, so a wrong link
    // reads differently from a missing one ("-").
    return importer.personsMapping().key(person, QStringLiteral("?"));
}

// "man+woman:child,child" of a family by record identifiers.
QString membersOf(const GedcomImporter &importer, const Family *family)
{
    // The children stay in the order of the relations and are not made unique, so order and
    // duplicates count in a comparison. Without children the text ends in the colon, as in
    // "@I1@+@I2@:".
    QStringList children;
    for (const ChildRelation *relation : family->childRelations())
        children.append(identifierOf(importer, relation->child()));
    return identifierOf(importer, family->man()) + u'+' + identifierOf(importer, family->woman()) + u':' +
           children.join(u',');
}

} // namespace

class FamilyImportTest : public ImportFixture {
protected:
    // The families an import adds to the document (the rows of a table share one document).
    QList<Family *> familiesAddedBy(const std::function<void()> &import)
    {
        // Has to be taken before the import runs: families kept from earlier rows are still in the
        // document and would otherwise be counted as new.
        const QList<Family *> before = objectsOf<Family>(QStringLiteral("Family"));
        import();
        QList<Family *> added;
        for (Family *family : objectsOf<Family>(QStringLiteral("Family"))) {
            if (!before.contains(family))
                added.append(family);
        }
        return added;
    }

    // Three named persons for the families to link.
    static QString persons()
    {
        // Ends in a line end, so that a caller can append the next level-0 record directly.
        return u"0 @I1@ INDI\n1 NAME Karl /Meyer/\n0 @I2@ INDI\n1 NAME Anna /Schulz/\n"
               u"0 @I3@ INDI\n1 NAME Paul /Meyer/\n"_s;
    }
};

TEST_F(FamilyImportTest, SampleFamiliesLinkTheirMembersAndKeepTheirEvents)
{
    QFile file(TestData::path(QStringLiteral("gedcom/gramps-sample.ged")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto importer = importBytes(file.readAll());

    // Each family of the file, read plainly: its members and its events with date and place.
    const QString samplePath = TestData::path(QStringLiteral("gedcom/gramps-sample.ged"));
    const RawRecords records = rawRecordsOfKind(samplePath, QStringLiteral("FAM"));
    // Guards the comparison below, which would also succeed with two empty lists.
    ASSERT_EQ(records.size(), 15);
    QStringList expected;
    for (const QList<RecordLine> &record : records) {
        // The same "-" that identifierOf gives for a null person, so that both sides spell a
        // missing partner alike.
        QString man = QStringLiteral("-");
        QString woman = QStringLiteral("-");
        QStringList children;
        QStringList events;
        // Lines that are neither a member nor a known family event fall through all branches,
        // because the event key is empty for them.
        for (const RecordLine &line : record) {
            if (line.tag == u"HUSB")
                man = line.content;
            else if (line.tag == u"WIFE")
                woman = line.content;
            else if (line.tag == u"CHIL")
                children.append(line.content);
            else if (const QString key = FamilyEvent::eventKeyForGedcomTag(line.tag); !key.isEmpty())
                events.append(key + u'|' + line.date + u'|' + line.place);
        }
        expected.append(man + u'+' + woman + u':' + children.join(u',') + u' ' + events.join(u';'));
    }

    // Every family of the file has a man and a woman, so none is removed.
    QStringList actual;
    for (const Family *family : objectsOf<Family>(QStringLiteral("Family"))) {
        QStringList events;
        for (const ManagedObject *object : family->events()) {
            const auto *event = dynamic_cast<const Event *>(object);
            // A missing location becomes empty text, to match a raw record whose event has no
            // place.
            events.append(event->eventKey() + u'|' + event->date() + u'|' +
                          event->locationString().value_or(QString()));
        }
        actual.append(membersOf(*importer, family) + u' ' + events.join(u';'));
    }
    // Only the families are sorted, since the document need not list them in file order. Children
    // and events within a family are left as they are, so their order is checked.
    expected.sort();
    actual.sort();
    EXPECT_EQ(actual, expected);
    // One family written out by hand, in case both sides go wrong in the same way; its place also
    // has a letter outside ASCII.
    EXPECT_TRUE(expected.contains(u"@I39@+@I36@:@I11@,@I7@,@I4@,@I22@ "
                                  u"_FamilyEvent_Marriage|ABT 1816|Gladsax, Kristianstad Län, Sweden"_s));

    // F13: a marriage and an engagement, each with date and place; their TYPE lines describe them.
    Person *edwin = personFor(*importer, QStringLiteral("@I37@"));
    ASSERT_NE(edwin, nullptr);
    ASSERT_EQ(edwin->familiesAsMan().size(), 1);
    const Family *family = edwin->familiesAsMan().first();
    QStringList events;
    for (const ManagedObject *object : family->events()) {
        const auto *event = dynamic_cast<const Event *>(object);
        // Place and country are checked apart here, where the comparison above used the joined
        // location: "CA" has to arrive as the country and not stay in the place.
        events.append(event->eventKey() + u'|' + event->date() + u'|' + event->place() + u'|' +
                      event->country() + u'|' + event->userDescription());
    }
    EXPECT_EQ(events, (QStringList{u"_FamilyEvent_Marriage|27 MAY 1995|San Ramon, Conta Costa Co.|CA|"
                                   u"Marriage of Edwin Michael Smith and Janice Ann Adams"_s,
                                   u"_FamilyEvent_Engagement|5 OCT 1994|San Francisco, San Francisco Co.|CA|"
                                   u"Engagement of Edwin Michael Smith and Janice Ann Adams"_s}));
    // The engagement of 5 OCT 1994 is earlier, but only the marriage may supply this date.
    EXPECT_EQ(family->marriageDate().value_or(QString()), u"27 MAY 1995");
    EXPECT_EQ(family->changeDate().date(), QDate(2007, 12, 21));

    // F12's marriage cites a source.
    Person *john = personFor(*importer, QStringLiteral("@I18@"));
    ASSERT_NE(john, nullptr);
    ASSERT_EQ(john->familiesAsMan().size(), 1);
    // value(0) gives null for an empty list and the cast gives null for another type, so the one
    // assertion after it covers both.
    const auto *marriage = dynamic_cast<const Event *>(john->familiesAsMan().first()->events().value(0));
    ASSERT_NE(marriage, nullptr);
    EXPECT_EQ(marriage->allSources().size(), 1);
}

// The rows amount to a count that must reach two, over man, woman, children, events, notes and
// label. A man with a MARR line makes two and stays; a man with a SOUR line makes one, because a
// source does not count, and goes. Two CHIL lines alone make one and go as well.
TEST_F(FamilyImportTest, FamilyWithTooLittleIsRemoved)
{
    struct Row {
        const char *records;
        // the members as membersOf writes them, or empty when the family is removed
        const char *members;
    };
    const Row rows[] = {
        {"1 HUSB @I1@\n1 WIFE @I2@", "@I1@+@I2@:"},
        {"1 HUSB @I1@\n1 CHIL @I3@", "@I1@+-:@I3@"},
        {"1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I1@", "-+@I2@:@I3@,@I1@"},
        {"1 HUSB @I1@", ""},
        {"1 CHIL @I3@", ""},
        // Children count as one, however many there are.
        {"1 CHIL @I3@\n1 CHIL @I1@", ""},
        {"1 HUSB @I1@\n1 MARR", "@I1@+-:"},
        {"1 HUSB @I1@\n1 NOTE Married late", "@I1@+-:"},
        {"1 HUSB @I1@\n1 LABL @L1@", "@I1@+-:"},
        {"1 HUSB @I1@\n1 SOUR Parish book", ""},
        // Pointers to no person, to nothing, or to a person removed as empty link nothing.
        {"1 HUSB @I1@\n1 WIFE @I9@", ""},
        {"1 HUSB @I1@\n1 WIFE", ""},
        {"1 HUSB @I1@\n1 WIFE @I4@", ""},
        {"1 HUSB @I1@\n1 CHIL", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.records);
        // Declared outside the lambda because the checks after the import still need its person
        // map and its dropped lines.
        std::unique_ptr<GedcomImporter> importer;
        const QList<Family *> families = familiesAddedBy([&] {
            // The row comes last, so its level-1 lines hang under the FAM record. @I4@ has only a
            // SEX line, which makes it the person removed as empty, while @I9@ has no record at
            // all.
            importer = importRecords(u"0 @L1@ LABL\n"_s + persons() + u"0 @I4@ INDI\n1 SEX M\n"_s +
                                     u"0 @F1@ FAM\n"_s + QString::fromUtf8(row.records));
        });
        if (!*row.members) {
            EXPECT_TRUE(families.isEmpty());
        } else {
            ASSERT_EQ(families.size(), 1);
            EXPECT_EQ(membersOf(*importer, families.first()), QString::fromUtf8(row.members));
        }
        // A pointer that links nothing is not reported; a family removed again is, whole, as is
        // the person with nothing of its own.
        QStringList discarded{u"@I4@ INDI"_s};
        // Appended second because the lists are compared in order. The lines below a removed
        // family are not listed one by one: "1 HUSB @I1@" adds no entry of its own.
        if (!*row.members)
            discarded.append(u"@F1@ FAM"_s);
        EXPECT_EQ(droppedLines(*importer), discarded);
        for (const GedcomDroppedLine &line : importer->droppedLines())
            EXPECT_EQ(line.reason, GedcomDroppedLine::Reason::RecordDiscarded);
    }
}

TEST_F(FamilyImportTest, PedigreeSetsTheChildRelationType)
{
    // Any letter case: the standard values are lower case. Values the model has no type for are
    // reported, as are other lines under CHIL.
    struct Row {
        const char *pedigree;
        // By the rows, 1 is adopted and 2 is step; 0 is birth and also what a child has without a
        // usable PEDI line.
        int type;
        QStringList dropped;
    };
    // The last value that is understood wins: Adopted followed by Step gives 2. An unknown value
    // leaves the type set before it alone, so Step followed by foster stays 2 and only the foster
    // line is reported.
    const Row rows[] = {
        {"", 0, {}},
        {"2 PEDI Adopted", 1, {}},
        {"2 PEDI Step", 2, {}},
        {"2 PEDI Biological", 0, {}},
        {"2 PEDI adopted", 1, {}},
        {"2 PEDI birth", 0, {}},
        {"2 PEDI foster", 0, {u"PEDI foster"_s}},
        {"2 PEDI Adopted\n2 PEDI Step", 2, {}},
        {"2 PEDI Step\n2 PEDI foster", 2, {u"PEDI foster"_s}},
        {"2 XYZ Adopted", 0, {u"XYZ Adopted"_s}},
    };
    for (const auto &[pedigree, type, dropped] : rows) {
        SCOPED_TRACE(pedigree);
        std::unique_ptr<GedcomImporter> importer;
        const QList<Family *> families = familiesAddedBy([&] {
            // The fixed text ends with the CHIL line, so the row's level-2 lines belong to that
            // child. Man and child together are enough to keep the family.
            importer = importRecords(persons() + u"0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I3@\n"_s +
                                     QString::fromUtf8(pedigree));
        });
        ASSERT_EQ(families.size(), 1);
        ASSERT_EQ(families.first()->childRelations().size(), 1);
        EXPECT_EQ(families.first()->childRelations().first()->relationType(), type);
        EXPECT_EQ(droppedLines(*importer), dropped);
    }
}

TEST_F(FamilyImportTest, FamiliesComeOnlyFromFamilyRecordsWhereverTheyStand)
{
    // The family stands before its persons and names a child twice.
    const auto importer =
        importRecords(u"0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I3@\n"_s + persons() +
                      u"0 @I5@ INDI\n1 NAME Otto /Lange/\n1 FAMS @F7@\n"
                      u"0 @I6@ INDI\n1 NAME Ida /Lange/\n1 FAMS @F7@\n"_s);
    const QList<Family *> families = objectsOf<Family>(QStringLiteral("Family"));
    // One family only: the FAMS lines of Otto and Ida both name @F7@, but without a FAM record
    // they create nothing.
    ASSERT_EQ(families.size(), 1);
    // A child named twice is linked twice; the importer does not merge the two lines.
    EXPECT_EQ(membersOf(*importer, families.first()), u"@I1@+@I2@:@I3@,@I3@");
    Person *otto = personFor(*importer, QStringLiteral("@I5@"));
    ASSERT_NE(otto, nullptr);
    EXPECT_TRUE(otto->familiesWithPerson().isEmpty());
}

TEST_F(FamilyImportTest, FamilyEventsReadTheirLinesAndReportTheOthers)
{
    // Everything from DATE to _COU stands below MARR and has to reach the marriage, not the
    // family. DIV has no value and no lines below it, yet still makes an event.
    const auto importer =
        importRecords(persons() + u"0 @N1@ NOTE In the garden\n"
                                  u"0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n"
                                  u"1 MARR Y\n2 DATE  12 JUN 1920 \n2 PLAC Kiel, Germany\n2 _COR\n3 _LOD 54\n"
                                  u"2 CAUS Love\n2 NOTE @N1@\n2 CHAN\n3 DATE 3 MAR 2007\n"
                                  u"2 TYPE civil\n2 ADDR Rathaus\n2 AGNC Standesamt\n2 _COU Deutschland\n"
                                  u"1 DIV\n1 XYZ odd\n1 FAMS @F1@\n1 LABL"_s);
    const QList<Family *> families = objectsOf<Family>(QStringLiteral("Family"));
    ASSERT_EQ(families.size(), 1);
    const Family *family = families.first();
    ASSERT_EQ(family->events().size(), 2);
    const auto *marriage = dynamic_cast<const Event *>(family->events().at(0));
    ASSERT_NE(marriage, nullptr);
    EXPECT_EQ(marriage->eventKey(), u"_FamilyEvent_Marriage");
    // TYPE describes the event ('Y' only says it took place); ADDR, AGNC and _COU as for persons.
    EXPECT_EQ(marriage->userDescription(), u"civil");
    EXPECT_EQ(marriage->address(), u"Rathaus");
    EXPECT_EQ(marriage->agency(), u"Standesamt");
    // The spaces around the date in the DATE line are gone.
    EXPECT_EQ(marriage->date(), u"12 JUN 1920");
    EXPECT_EQ(marriage->place(), u"Kiel");
    // The _COU line comes after PLAC: it wins.
    EXPECT_EQ(marriage->country(), u"Deutschland");
    EXPECT_EQ(marriage->cause(), u"Love");
    // The coordinate comes from the _COR line, with the 54 of _LOD below it as its degrees of
    // latitude.
    auto *coordinate = dynamic_cast<Coordinate *>(marriage->coordinate());
    ASSERT_NE(coordinate, nullptr);
    EXPECT_EQ(coordinate->latitudeDegrees(), u"54");
    ASSERT_EQ(marriage->notes().size(), 1);
    EXPECT_EQ(marriage->notes().first()->text(), u"In the garden");
    EXPECT_EQ(marriage->changeDate().date(), QDate(2007, 3, 3));
    // Without a CREA line the creation date stays unset; the time of the import is not put in its
    // place.
    EXPECT_FALSE(marriage->creationDate().isValid());
    EXPECT_EQ(dynamic_cast<const Event *>(family->events().at(1))->eventKey(), u"_FamilyEvent_Divorced");
    EXPECT_EQ(family->marriageDate().value_or(QString()), u"12 JUN 1920");
    // The CHAN line below MARR dates the marriage alone and does not spread to the family.
    EXPECT_FALSE(family->changeDate().isValid());
    EXPECT_FALSE(family->creationDate().isValid());

    // FAMS has no use below a family but is passed over without a report, whereas a LABL line that
    // names no label is listed.
    EXPECT_EQ(droppedLines(*importer), (QStringList{u"XYZ odd"_s, u"LABL"_s}));
}

TEST_F(FamilyImportTest, FamilyGetsNotesCitationsLabelAndMedia)
{
    // Written before the import, so that the FILE line finds it. The content is a GIF signature
    // and zero bytes, not a complete picture.
    writeFile(QStringLiteral("wedding.gif"), QByteArray("GIF89a") + QByteArray(20, '\0'));
    const auto importer =
        importRecords(persons() + u"0 @L1@ LABL\n0 @S1@ SOUR\n1 TITL Church book\n"
                                  u"0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n"
                                  u"1 NOTE Met in Kiel\n1 SOUR @S1@\n2 PAGE 7\n1 LABL @L1@\n"
                                  u"1 OBJE\n2 FILE wedding.gif\n1 CHAN\n2 DATE 1 FEB 2003"_s);
    const QList<Family *> families = objectsOf<Family>(QStringLiteral("Family"));
    ASSERT_EQ(families.size(), 1);
    Family *family = families.first();
    ASSERT_EQ(family->notes().size(), 1);
    EXPECT_EQ(family->notes().first()->text(), u"Met in Kiel");
    ASSERT_EQ(family->allSources().size(), 1);
    // Compares pointers: the family must cite the very object made from the @S1@ record, not a
    // copy. The label below is checked in the same way.
    EXPECT_EQ(family->allSources().first(), importer->sourceMapping().value(QStringLiteral("@S1@")));
    EXPECT_EQ(family->label(), importer->labelMapping().value(QStringLiteral("@L1@")));
    EXPECT_EQ(family->mediaRelations().size(), 1);
    EXPECT_EQ(family->changeDate().date(), QDate(2003, 2, 1));
    EXPECT_TRUE(droppedLines(*importer).isEmpty()) << qPrintable(droppedLines(*importer).join(u", "));
}
