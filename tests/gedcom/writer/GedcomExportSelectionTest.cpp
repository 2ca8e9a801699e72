// Which persons a partial export hands over, that such an export points only to records it writes,
// and what the living-person option withholds.

#include "tests/gedcom/writer/WriterTestSupport.h"

#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/MediaPicture.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"

using namespace GedcomTestText;
using namespace Qt::StringLiterals;

// Builds small trees in the fixture's context and checks which persons, links and details come out
// of an export. The first test asks personsToExportForRows directly. The others fill
// GedcomExportOptions, turn the exported text into lines and search the records by identifier.
// Those identifiers count from zero in the order of writing, so the order in which a test creates
// or selects persons decides which of them is @I0@.
class GedcomExportSelectionTest : public GedcomWriterFixture {};

TEST_F(GedcomExportSelectionTest, rowsHandOverEachPersonOnce)
{
    Person *father = person(u"Fred"_s);
    Person *mother = person(u"Mia"_s, QString(), true);
    Person *son = person(u"Sam"_s);
    Person *daughter = person(u"Tia"_s, QString(), true);
    Person *loner = person(u"Lone"_s);
    Person *grandson = person(u"Gus"_s);
    family(father, mother, {son, daughter});
    // Gives the son a family of his own, so two limits can be seen: his row in mode 0 leaves Gus
    // out, and his father's row stops at the children and does not go on to grandchildren.
    family(son, nullptr, {grandson});

    using Row = PartialGedcomExportSelectedPerson;
    Row fatherRow(father);
    fatherRow.setExportMode(Row::PersonAndFamiliesAsParent);
    Row motherRow(mother);
    motherRow.setExportMode(Row::PersonAndFamiliesAsParent);
    Row lonerRow(loner);
    lonerRow.setExportMode(Row::PersonAndFamiliesAsParent);
    // Keeps the mode a new row starts with, which the cases below call mode 0.
    Row sonRow(son);
    Row nobodyRow(daughter);
    nobodyRow.setExportMode(5);

    struct Case {
        const char *name;
        QList<Row> rows;
        QList<Person *> persons;
    };
    const Case cases[] = {
        {"a couple both with their families: common children once",
         {fatherRow, motherRow},
         {father, mother, son, daughter}},
        {"a person without families as a parent goes alone", {lonerRow}, {loner}},
        {"mode 0 is the person alone, not its children", {sonRow}, {son}},
        {"another mode hands over nobody", {nobodyRow}, {}},
        {"an empty list hands over nobody", {}, {}},
        {"row order decides", {sonRow, fatherRow}, {son, father, mother, daughter}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole lists checks order and duplicates as well. For {sonRow, fatherRow} Sam
        // comes first from his own row, then Fred and Mia, and Sam is not repeated before Tia.
        EXPECT_EQ(Row::personsToExportForRows(c.rows), c.persons);
    }
}

TEST_F(GedcomExportSelectionTest, partialExportWritesEveryRecordItPointsTo)
{
    Person *chosen = person(u"Vera"_s, u"Lind"_s, true);
    Person *husband = person(u"Walt"_s, u"Lind"_s);
    Person *child = person(u"Xeno"_s, u"Lind"_s);
    Person *stranger = person(u"Yann"_s);
    Family *couple = family(husband, chosen, {child});
    ManagedObject *bible = source(u"Family bible"_s);
    ManagedObject *photoSource = source(u"Photo archive"_s);
    ManagedObject *unused = source(u"Never cited"_s);
    cite(couple, bible);
    // Yann is not exported, so a source that only he cites must stay out of the file.
    cite(stranger, unused);
    // A source cited only by a medium of the chosen person, and a note only the medium has.
    MediaPicture *photo = chosen->createNewMediaPicture();
    photo->setPictureData(pngBytes());
    cite(photo, photoSource);
    note(photo, u"Taken in 1950"_s);
    PersonEvent *birth = personEvent(chosen, PersonEvent::birthType, u"1 Jan 1920"_s);
    note(birth, u"Born at dawn"_s);

    GedcomExportOptions options;
    // With one person selected Vera becomes @I0@. Walt and Xeno stay outside although they share
    // her family.
    options.persons = QList<Person *>{chosen};
    const QStringList written = lines(exportText(options));
    EXPECT_TRUE(danglingPointers(written).isEmpty()) << qPrintable(danglingPointers(written).join(u'\n'));
    EXPECT_EQ(recordIdentifiers(written, u"INDI"_s), QStringList{u"@I0@"_s});
    EXPECT_EQ(recordIdentifiers(written, u"FAM"_s), QStringList{u"@F0@"_s});
    // The family is written without its members outside the export.
    EXPECT_EQ(record(written, u"@F0@"_s).filter(u"HUSB"_s).size(), 0);
    EXPECT_EQ(record(written, u"@F0@"_s).filter(u"CHIL"_s).size(), 0);
    EXPECT_TRUE(record(written, u"@F0@"_s).contains(u"1 WIFE @I0@"_s));
    // The bible is reached through the family and the photo archive through the picture, which
    // gives two sources.
    EXPECT_EQ(recordIdentifiers(written, u"SOUR"_s).size(), 2);
    EXPECT_EQ(written.filter(u"TITL Never cited"_s).size(), 0);
    EXPECT_EQ(written.filter(u"TITL Photo archive"_s).size(), 1);
    // One note hangs on the picture and one on the birth event. Neither is attached to Vera
    // directly, so both are found only by going through what she owns.
    EXPECT_EQ(recordIdentifiers(written, u"NOTE"_s).size(), 2);
}

TEST_F(GedcomExportSelectionTest, emptySelectionWritesNoPersonsButEveryLabel)
{
    person(u"Zoe"_s);
    label(u"Blue"_s, Qt::blue);
    GedcomExportOptions options;
    // An empty list is a selection of nobody. It differs from leaving persons unset, which exports
    // everyone, as the next test relies on.
    options.persons = QList<Person *>{};
    const QStringList written = lines(exportText(options));
    EXPECT_TRUE(recordIdentifiers(written, u"INDI"_s).isEmpty());
    EXPECT_TRUE(recordIdentifiers(written, u"FAM"_s).isEmpty());
    EXPECT_EQ(recordIdentifiers(written, u"LABL"_s).size(), 1);
}

TEST_F(GedcomExportSelectionTest, livingPersonOptionWithholdsDetailsOfTheLiving)
{
    Person *living = person(u"Lena"_s, u"Vogt"_s, true);
    Person *partner = person(u"Paul"_s, u"Vogt"_s);
    Person *ancestor = person(u"Alma"_s, u"Vogt"_s, true);
    personEvent(living, PersonEvent::birthType, u"3 Mar 1990"_s, u"Bonn"_s);
    personEvent(partner, PersonEvent::birthType, u"4 Apr 1988"_s);
    personEvent(ancestor, PersonEvent::birthType, u"1 Jan 1850"_s);
    // The death event sets Alma apart from Lena and Paul, who have only a birth.
    personEvent(ancestor, PersonEvent::deathType, u"1 Jan 1920"_s);
    auto *fact = dynamic_cast<PersonFact *>(living->createNewPersonFact());
    fact->setValue(u"123"_s);
    ManagedObject *ownSource = source(u"Own source"_s);
    ManagedObject *eventSource = source(u"Event source"_s);
    cite(living, ownSource);
    cite(static_cast<SourceContainer *>(living->events().first()), eventSource);
    note(living, u"private"_s);
    living->createNewMediaPicture()->setPictureData(pngBytes());
    living->setIsBookmarked(true);
    Family *couple = family(partner, living);
    auto *wedding = dynamic_cast<FamilyEvent *>(couple->createNewFamilyEvent());
    wedding->setType(FamilyEvent::marriageType);
    wedding->setDate(u"5 May 2015"_s);
    // Lena is a child here and a partner in the couple above, so her record needs one link of each
    // kind. Alma is the only partner of this family, and she is dead.
    Family *elders = family(nullptr, ancestor, {living});
    auto *oldWedding = dynamic_cast<FamilyEvent *>(elders->createNewFamilyEvent());
    oldWedding->setDate(u"1 Jan 1870"_s);

    GedcomExportOptions options;
    options.hideLivingPersonDetails = true;
    const QStringList written = lines(exportText(options));
    const QStringList lena = record(written, u"@I0@"_s);
    EXPECT_TRUE(lena.contains(u"1 NAME Lena/Vogt/"_s));
    EXPECT_TRUE(lena.contains(u"1 SEX F"_s));
    EXPECT_TRUE(lena.contains(u"1 _BKM"_s));
    // The level and the start of the pointer are part of the filter, so only a citation directly
    // below the person counts, not one below an event.
    EXPECT_EQ(lena.filter(u"1 SOUR @S"_s).size(), 1);
    EXPECT_EQ(lena.filter(u"FAMS"_s).size() + lena.filter(u"FAMC"_s).size(), 2);
    for (const char *withheld : {"BIRT", "SSN", "NOTE", "OBJE"})
        EXPECT_EQ(lena.filter(QString::fromLatin1(withheld)).size(), 0) << withheld;
    // Only the person's own source is collected, not that of the withheld event.
    EXPECT_EQ(written.filter(u"TITL Event source"_s).size(), 0);
    EXPECT_EQ(recordIdentifiers(written, u"NOTE"_s).size(), 0);
    EXPECT_EQ(recordIdentifiers(written, u"OBJE"_s).size(), 0);
    // The couple's wedding would tell the living partners' dates; the dead mother's family keeps its.
    const QString coupleId = lena.filter(u"FAMS"_s).value(0).section(u' ', -1);
    const QStringList coupleRecord = record(written, coupleId);
    // Without this stop a missing record would pass the next check, as an empty list has no MARR
    // line either.
    ASSERT_FALSE(coupleRecord.isEmpty());
    EXPECT_EQ(coupleRecord.filter(u"MARR"_s).size(), 0) << qPrintable(coupleRecord.join(u'\n'));
    // The date is searched in the whole text because this event was given no type to look for.
    EXPECT_EQ(written.filter(u"DATE 1 Jan 1870"_s).size(), 1);
    EXPECT_TRUE(danglingPointers(written).isEmpty());

    // The dead ancestor keeps everything.
    const QStringList alma = record(written, u"@I2@"_s);
    EXPECT_TRUE(alma.contains(u"1 DEAT"_s)) << qPrintable(alma.join(u'\n'));
}
