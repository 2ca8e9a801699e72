// What files of other programs write that the reader used to lose without a word: an event's own
// text beside its TYPE, values continued in CONC and CONT lines below any line, reference numbers
// and sexes the model cannot hold, and coordinates finer than a second of arc.

#include "ImportFixture.h"

#include "model/Coordinate.h"
#include "model/Event.h"
#include "model/Fact.h"

using namespace Qt::StringLiterals;

namespace {

const Event *firstEvent(const Person *person)
{
    return person && !person->events().isEmpty() ? dynamic_cast<const Event *>(person->events().first())
                                                 : nullptr;
}

} // namespace

class ForeignFileImportTest : public ImportFixture {
protected:
    // The first event of the only person of a record '0 @I1@ INDI' with the lines given below it.
    const Event *eventOf(const QString &lines)
    {
        m_importer = importRecords(u"0 @I1@ INDI\n1 NAME Ada /Vogt/\n"_s + lines);
        return firstEvent(personFor(*m_importer, u"@I1@"_s));
    }
    std::unique_ptr<GedcomImporter> m_importer;
};

// Fails before the fix: TYPE replaced the event line's own text ("Race" alone, "White" gone).
TEST_F(ForeignFileImportTest, AnEventKeepsItsOwnTextBesideItsType)
{
    struct Row {
        const char *lines;
        const char *description;
    };
    const Row rows[] = {
        {"1 EVEN White\n2 TYPE Race", "Race: White"},
        {"1 OCCU Baker\n2 TYPE Master baker", "Master baker: Baker"},
        // Either alone, or both saying the same, is that text.
        {"1 EVEN\n2 TYPE Race", "Race"},
        {"1 OCCU Baker", "Baker"},
        {"1 OCCU Baker\n2 TYPE Baker", "Baker"},
        // An empty TYPE line takes nothing away.
        {"1 OCCU Baker\n2 TYPE", "Baker"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.lines);
        const Event *event = eventOf(QString::fromUtf8(row.lines));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->userDescription(), QString::fromUtf8(row.description));
        EXPECT_EQ(droppedLines(*m_importer), QStringList());
    }

    // Family events alike; "Y" only says that the marriage took place.
    const auto importer = importRecords(u"0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /D/\n"
                                        u"0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR Y\n2 TYPE Civil\n"
                                        u"1 EVEN Church\n2 TYPE Blessing"_s);
    const Person *husband = personFor(*importer, u"@I1@"_s);
    ASSERT_TRUE(husband && husband->familiesAsMan().size() == 1);
    QStringList descriptions;
    for (ManagedObject *object : husband->familiesAsMan().first()->events())
        descriptions.append(dynamic_cast<Event *>(object)->userDescription());
    descriptions.sort();
    EXPECT_EQ(descriptions, (QStringList{u"Blessing: Church"_s, u"Civil"_s}));
}

// Fails before the fix: the continuation lines below an event or a fact were reported and their
// text was cut at the first of them.
TEST_F(ForeignFileImportTest, ValuesGoOnInTheirContinuationLinesWhereverTheyStand)
{
    struct Row {
        const char *lines;
        const char *description;
        const char *cause;
    };
    const Row rows[] = {
        {"1 RESI AttendedSchool: Yes; Employm\n2 CONC ent: Farmer\n2 DATE 1880",
         "AttendedSchool: Yes; Employment: Farmer", ""},
        {"1 OCCU Baker\n2 CONT and miller", "Baker and miller", ""},
        {"1 EVEN\n2 TYPE Cen\n3 CONC sus", "Census", ""},
        {"1 DEAT\n2 CAUS Pneu\n3 CONC monia\n3 CONT after a cold", "", "Pneumonia after a cold"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.lines);
        const Event *event = eventOf(QString::fromUtf8(row.lines));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->userDescription(), QString::fromUtf8(row.description));
        EXPECT_EQ(event->cause(), QString::fromUtf8(row.cause));
        EXPECT_EQ(droppedLines(*m_importer), QStringList());
    }

    const auto importer = importRecords(u"0 @I1@ INDI\n1 NAME A /B/\n1 EYES bl\n2 CONC ue-\n2 CONT grey"_s);
    const Person *person = personFor(*importer, u"@I1@"_s);
    ASSERT_TRUE(person && person->facts().size() == 1);
    EXPECT_EQ(dynamic_cast<Fact *>(person->facts().first())->value(), u"blue- grey"_s);
    EXPECT_EQ(droppedLines(*importer), QStringList());
}

// Fails before the fix: REFN and _UID vanished without a line, and SEX U made a man silently.
TEST_F(ForeignFileImportTest, EveryPersonLineThatDoesNotBecomeDataIsListed)
{
    const auto importer = importRecords(u"0 @I1@ INDI\n1 NAME A /B/\n1 SEX U\n1 REFN 1337\n1 _UID 0815\n"
                                        u"1 FAMS @F1@\n1 FAMC @F2@\n"
                                        u"0 @I2@ INDI\n1 NAME C /D/\n1 SEX M\n"
                                        u"0 @I3@ INDI\n1 NAME E /F/\n1 SEX\n"_s);
    EXPECT_EQ(droppedLines(*importer), (QStringList{u"SEX U"_s, u"REFN 1337"_s, u"_UID 0815"_s, u"SEX"_s}));
    const QList<GedcomDroppedLine> &dropped = importer->droppedLines();
    ASSERT_EQ(dropped.size(), 4);
    EXPECT_EQ(dropped[0].reason, GedcomDroppedLine::Reason::UnknownValue);
    EXPECT_EQ(dropped[1].reason, GedcomDroppedLine::Reason::NotUnderstood);
    EXPECT_EQ(dropped[0].lineNumber, 5);
    EXPECT_EQ(dropped[1].lineNumber, 6);
}

// Fails before the fix: the coordinate kept whole seconds (N33.625941 came back as N33.625833).
TEST_F(ForeignFileImportTest, MapCoordinatesKeepTheirFractionsOfASecond)
{
    struct Row {
        const char *latitude;
        const char *longitude;
        double north;
        double east;
    };
    const Row rows[] = {
        {"N33.625941", "W84.388283", 33.625941, -84.388283},
        {"S0.000001", "E179.999999", -0.000001, 179.999999},
        {"N52.5", "E13.25", 52.5, 13.25},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.latitude);
        const Event *birth = eventOf(u"1 BIRT\n2 PLAC Here\n3 MAP\n4 LATI %1\n4 LONG %2"_s.arg(
            QString::fromLatin1(row.latitude), QString::fromLatin1(row.longitude)));
        ASSERT_NE(birth, nullptr);
        const auto *coordinate = dynamic_cast<const Coordinate *>(birth->coordinate());
        ASSERT_NE(coordinate, nullptr);
        EXPECT_NEAR(coordinate->latitude(), row.north, 1e-8);
        EXPECT_NEAR(coordinate->longitude(), row.east, 1e-8);
    }
}
