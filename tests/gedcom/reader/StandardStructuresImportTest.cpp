// The structures other programs write that this program's own files do not use: standard place
// coordinates, pedigrees under FAMC, name types as words, repeated citations, and the report of
// everything that does not become data.

#include "ImportFixture.h"

#include "model/AdditionalName.h"
#include "model/ChildRelation.h"
#include "model/Coordinate.h"
#include "model/Event.h"
#include "model/SourceRelation.h"

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const Event *firstEvent(const Person *person)
{
    return person && !person->events().isEmpty() ? dynamic_cast<const Event *>(person->events().first())
                                                 : nullptr;
}

// Half a second of arc: the coordinate keeps whole seconds, rounded.
constexpr double arcTolerance = 0.5 / 3600 + 1e-9;

} // namespace

class StandardStructuresImportTest : public ImportFixture {};

TEST_F(StandardStructuresImportTest, PlaceMapGivesTheCoordinateUnlessTheEventHasItsOwn)
{
    struct Row {
        const char *event;                                 // below '1 BIRT'
        std::optional<std::pair<double, double>> position; // latitude, longitude
        QStringList dropped;
    };
    const Row rows[] = {
        {"2 PLAC Kraków\n3 MAP\n4 LATI N50.0833\n4 LONG E19.9167", std::pair(50.0833, 19.9167), {}},
        {"2 PLAC Sydney\n3 MAP\n4 LONG E151.2093\n4 LATI S33.8688", std::pair(-33.8688, 151.2093), {}},
        {"2 PLAC Lima\n3 MAP\n4 LATI s12.05\n4 LONG w77.05", std::pair(-12.05, -77.05), {}},
        // This program's own structure wins, wherever it stands.
        {"2 _COR\n3 _LOD 52\n3 _LAD 13\n2 PLAC Berlin\n3 MAP\n4 LATI N1\n4 LONG E1",
         std::pair(52.0, 13.0),
         {}},
        {"2 PLAC Berlin\n3 MAP\n4 LATI N1\n4 LONG E1\n2 _COR\n3 _LOD 52\n3 _LAD 13",
         std::pair(52.0, 13.0),
         {}},
        // Half a position or a value of another form is no position: the structure is reported.
        {"2 PLAC Kraków\n3 MAP\n4 LATI N50.0833", std::nullopt, {u"MAP"_s}},
        {"2 PLAC Kraków\n3 MAP\n4 LATI 50.0833\n4 LONG 19.9167", std::nullopt, {u"MAP"_s}},
        {"2 PLAC Kraków\n3 MAP\n4 LATI N95\n4 LONG E19", std::nullopt, {u"MAP"_s}},
        {"2 PLAC Kraków\n3 MAP\n4 LATI N-5\n4 LONG E19", std::nullopt, {u"MAP"_s}},
        // Lines the structure does not hold are reported on their own.
        {"2 PLAC Kraków\n3 FORM City\n3 MAP\n4 LATI N50\n4 LONG E19\n4 NOTE exact",
         std::pair(50.0, 19.0),
         {u"FORM City"_s, u"NOTE exact"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.event);
        const auto importer =
            importRecords(u"0 @I1@ INDI\n1 NAME Ida /Nowak/\n1 BIRT\n"_s + QString::fromUtf8(row.event));
        const Event *birth = firstEvent(personFor(*importer, u"@I1@"_s));
        ASSERT_NE(birth, nullptr);
        const auto *coordinate = dynamic_cast<const Coordinate *>(birth->coordinate());
        EXPECT_EQ(droppedLines(*importer), row.dropped);
        if (!row.position) {
            EXPECT_EQ(coordinate, nullptr);
            continue;
        }
        ASSERT_NE(coordinate, nullptr);
        EXPECT_NEAR(coordinate->latitude(), row.position->first, arcTolerance);
        EXPECT_NEAR(coordinate->longitude(), row.position->second, arcTolerance);
    }

    // Family events read it too.
    const auto importer = importRecords(u"0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /D/\n"
                                        u"0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 PLAC Kiel\n3 MAP\n"
                                        u"4 LATI N54.3233\n4 LONG E10.1228"_s);
    const Person *husband = personFor(*importer, u"@I1@"_s);
    ASSERT_TRUE(husband && husband->familiesAsMan().size() == 1);
    const auto *marriage = dynamic_cast<const Event *>(husband->familiesAsMan().first()->events().value(0));
    ASSERT_NE(marriage, nullptr);
    const auto *coordinate = dynamic_cast<const Coordinate *>(marriage->coordinate());
    ASSERT_NE(coordinate, nullptr);
    EXPECT_NEAR(coordinate->latitude(), 54.3233, arcTolerance);
    EXPECT_NEAR(coordinate->longitude(), 10.1228, arcTolerance);
}

TEST_F(StandardStructuresImportTest, PedigreeUnderTheChildsFamilyLinkSetsTheRelationType)
{
    struct Row {
        const char *child;  // below '0 @I3@ INDI', '1 NAME Paul /Meyer/'
        const char *family; // below the family's CHIL line
        int type;
        QStringList dropped;
    };
    const Row rows[] = {
        {"1 FAMC @F1@\n2 PEDI adopted", "", 1, {}},
        {"1 FAMC @F1@\n2 PEDI Step", "", 2, {}},
        {"1 FAMC @F1@\n2 PEDI birth", "", 0, {}},
        {"1 FAMC @F1@\n2 PEDI adopted", "2 PEDI Biological", 0, {}},
        // The family's own line wins over the child's.
        {"1 FAMC @F1@\n2 PEDI adopted", "2 PEDI Step", 2, {}},
        // A pedigree of another family does not reach this one.
        {"1 FAMC @F2@\n2 PEDI adopted", "", 0, {}},
        // Values the model has no type for, and other lines under FAMC, are reported.
        {"1 FAMC @F1@\n2 PEDI foster", "", 0, {u"PEDI foster"_s}},
        {"1 FAMC @F1@\n2 PEDI sealing\n2 NOTE raised by her aunt",
         "",
         0,
         {u"PEDI sealing"_s, u"NOTE raised by her aunt"_s}},
        {"1 FAMC\n2 PEDI adopted", "", 0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.child) + " / " + row.family);
        const auto importer =
            importRecords(u"0 @I1@ INDI\n1 NAME Karl /Meyer/\n0 @I3@ INDI\n1 NAME Paul /Meyer/\n"_s +
                          QString::fromUtf8(row.child) + u"\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I3@\n"_s +
                          QString::fromUtf8(row.family));
        const Person *child = personFor(*importer, u"@I3@"_s);
        ASSERT_NE(child, nullptr);
        ASSERT_EQ(child->childRelations().size(), 1);
        EXPECT_EQ(child->childRelations().first()->relationType(), row.type);
        EXPECT_EQ(droppedLines(*importer), row.dropped);
    }
}

TEST_F(StandardStructuresImportTest, NameTypesMapToTheAdditionalNameTypes)
{
    struct Row {
        const char *value;
        int type;
        bool reported;
    };
    const Row rows[] = {
        {"married", 3, false},
        {"MARRIED", 3, false},
        {"maiden", 0, false},
        {"birth", 0, false},
        {"aka", 6, false},
        {"immigrant", 2, false},
        {"5", 5, false},
        {"0", 0, false},
        // Unknown values keep the default and are reported, never read as a number they do not say.
        {"professional", 2, true},
        {"9", 2, true},
        {"-1", 2, true},
        {"", 2, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        const QString type = QString::fromUtf8(row.value);
        const auto importer =
            importRecords(u"0 @I1@ INDI\n1 NAME Anna /Berg/\n1 NAME Anna /Klein/\n2 TYPE "_s + type);
        const Person *person = personFor(*importer, u"@I1@"_s);
        ASSERT_NE(person, nullptr);
        ASSERT_EQ(person->additionalNames().size(), 1);
        EXPECT_EQ(person->additionalNames().first()->type(), row.type);
        EXPECT_EQ(droppedLines(*importer),
                  row.reported ? QStringList{QString(u"TYPE "_s + type).trimmed()} : QStringList());
        if (row.reported) {
            EXPECT_EQ(importer->droppedLines().first().reason, GedcomDroppedLine::Reason::UnknownValue);
        }
    }
}

TEST_F(StandardStructuresImportTest, TwoCitationsOfOneSourceKeepBothPages)
{
    struct Row {
        const char *citations; // under the birth
        QString page;
    };
    const Row rows[] = {
        {"2 SOUR @S1@\n3 PAGE 12\n2 SOUR @S1@\n3 PAGE 14", u"12; 14"_s},
        {"2 SOUR @S1@\n3 PAGE 12\n2 SOUR @S1@\n3 PAGE 12", u"12"_s},
        {"2 SOUR @S1@\n2 SOUR @S1@\n3 PAGE 14", u"14"_s},
        {"2 SOUR @S1@\n3 PAGE 12\n2 SOUR @S1@", u"12"_s},
        {"2 SOUR @S1@\n3 PAGE 12\n2 SOUR @S1@\n3 PAGE 14\n2 SOUR @S1@\n3 PAGE 12", u"12; 14"_s},
        // A page continued on lines of its own.
        {"2 SOUR @S1@\n3 PAGE vol. 2,\n4 CONC  p. 7\n4 CONT entry 3", u"vol. 2,p. 7 entry 3"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.citations);
        const auto importer =
            importRecords(u"0 @S1@ SOUR\n1 TITL Register\n0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n"_s +
                          QString::fromUtf8(row.citations));
        const Event *birth = firstEvent(personFor(*importer, u"@I1@"_s));
        ASSERT_NE(birth, nullptr);
        const QList<ManagedObject *> citations = birth->sourceRelations();
        ASSERT_EQ(citations.size(), 1);
        EXPECT_EQ(dynamic_cast<const SourceRelation *>(citations.first())->page(), row.page);
        EXPECT_TRUE(droppedLines(*importer).isEmpty()) << qPrintable(droppedLines(*importer).join(u", "));
    }
}

TEST_F(StandardStructuresImportTest, LinesThatDoNotBecomeDataAreReportedWithTheirSublines)
{
    struct Row {
        const char *records;
        QStringList dropped;       // "TAG content" of each report, in order
        QList<qsizetype> sublines; // the count of each report's sublines
    };
    const Row rows[] = {
        // Citation lines other than PAGE and QUAY.
        {"0 @I1@ INDI\n1 NAME A /B/\n1 SOUR @S1@\n2 PAGE 4\n2 DATA\n3 DATE 1850\n3 TEXT Born at home\n"
         "4 CONC , early\n2 NOTE seen\n2 OBJE\n3 FILE x.png\n2 QUAY 2",
         {u"DATA"_s, u"NOTE seen"_s, u"OBJE"_s},
         {3, 0, 1}},
        // Kinds of events and facts the tables do not know, with everything below them (tags are
        // read to their fourth character, and reported as the file spells them).
        {"0 @I1@ INDI\n1 NAME A /B/\n1 ORDN\n2 DATE 1880\n2 PLAC Rome\n1 NCHI 3\n1 _MILT\n2 DATE 1914\n"
         "1 FSID LZX1-ABC\n1 _MILITARY_SERVICE Navy\n2 _PLACEOFSERVICE Kiel",
         {u"ORDN"_s, u"NCHI 3"_s, u"_MILT"_s, u"FSID LZX1-ABC"_s, u"_MILITARY_SERVICE Navy"_s},
         {2, 0, 1, 0, 1}},
        {"0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /D/\n0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n"
         "1 NMR 2\n1 CENS\n2 DATE 1900\n2 PLAC Kiel",
         {u"NMR 2"_s, u"CENS"_s},
         {0, 2}},
        // Lines below lines that are read: the date's time, a note under the sex, a nickname and a
        // given name that says more than the NAME line, a family member's age.
        {"0 @I1@ INDI\n1 NAME Robert /Smith/\n2 GIVN Robert\n2 SURN Smith\n2 NICK Bob\n1 SEX M\n2 NOTE sure\n"
         "1 BIRT\n2 DATE 1900\n3 TIME 10:00",
         {u"NICK Bob"_s, u"NOTE sure"_s, u"TIME 10:00"_s},
         {0, 0, 0}},
        {"0 @I1@ INDI\n1 NAME /Smith/\n2 GIVN Robert James", {u"GIVN Robert James"_s}, {0}},
        {"0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /D/\n0 @F1@ FAM\n1 HUSB @I1@\n2 AGE 30\n"
         "1 WIFE @I2@\n1 CHIL @I1@\n2 _FREL Natural",
         {u"AGE 30"_s, u"_FREL Natural"_s},
         {0, 0}},
        // A family with one member is reported whole, and only once.
        {"0 @I1@ INDI\n1 NAME A /B/\n0 @F1@ FAM\n1 HUSB @I1@\n1 XYZ x\n2 ABC y\n1 SOUR Register",
         {u"@F1@ FAM"_s},
         {4}},
        // A person with nothing of its own as well.
        {"0 @I1@ INDI\n1 SEX M\n1 _XYZ x", {u"@I1@ INDI"_s}, {2}},
        // A medium whose file is nowhere, whole.
        {"0 @I1@ INDI\n1 NAME A /B/\n1 OBJE\n2 FORM jpg\n2 FILE C:\\Photos\\lost.jpg\n2 TITL Lost",
         {u"OBJE"_s},
         {3}},
        // Records of kinds that are not imported.
        {"0 @R1@ REPO\n1 NAME Archive\n1 ADDR Main St\n2 CITY Springfield\n0 @U1@ SUBM\n1 NAME Me",
         {u"@R1@ REPO"_s, u"@U1@ SUBM"_s},
         {3, 1}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.records);
        const auto importer =
            importRecords(u"0 @S1@ SOUR\n1 TITL Register\n"_s + QString::fromUtf8(row.records));
        EXPECT_EQ(droppedLines(*importer), row.dropped);
        QList<qsizetype> counts;
        for (const GedcomDroppedLine &line : importer->droppedLines()) {
            counts.append(line.sublineCount);
            EXPECT_EQ(line.sublines.size(), line.sublineCount);
            // Each report knows its line: "0 HEAD", "1 CHAR", and the source take lines 1 to 4.
            EXPECT_GT(line.lineNumber, 4);
        }
        EXPECT_EQ(counts, row.sublines);
    }
}

TEST_F(StandardStructuresImportTest, ReportsNameTheirLineRecordAndReason)
{
    const auto importer = importRecords(u"0 @I1@ INDI\n1 NAME A /B/\n1 _MILT\n2 DATE 1914\n3 TIME 12:00\n"
                                        u"2 PLAC Verdun\n1 NAME C /D/\n2 TYPE professional\n"
                                        u"0 @F1@ FAM\n1 HUSB @I1@"_s);
    const QList<GedcomDroppedLine> &dropped = importer->droppedLines();
    ASSERT_EQ(dropped.size(), 3);
    // Lines 1 and 2 are the header.
    EXPECT_EQ(dropped[0].lineNumber, 5);
    EXPECT_EQ(dropped[0].level, 1);
    EXPECT_EQ(dropped[0].record, u"@I1@ INDI");
    EXPECT_EQ(dropped[0].tag, u"_MILT") << "as the file spells it";
    EXPECT_EQ(dropped[0].sublines, (QStringList{u"2 DATE 1914"_s, u"3 TIME 12:00"_s, u"2 PLAC Verdun"_s}));
    EXPECT_EQ(dropped[0].reason, GedcomDroppedLine::Reason::NotUnderstood);
    EXPECT_EQ(dropped[1].lineNumber, 10);
    EXPECT_EQ(dropped[1].level, 2);
    EXPECT_EQ(dropped[1].reason, GedcomDroppedLine::Reason::UnknownValue);
    EXPECT_EQ(dropped[2].lineNumber, 11);
    EXPECT_EQ(dropped[2].level, 0);
    EXPECT_TRUE(dropped[2].record.isEmpty());
    EXPECT_EQ(dropped[2].sublines, QStringList{u"1 HUSB @I1@"_s});
    EXPECT_EQ(dropped[2].reason, GedcomDroppedLine::Reason::RecordDiscarded);
}

TEST_F(StandardStructuresImportTest, EventTextsOfPersonsAndFamiliesAreKept)
{
    const auto importer = importRecords(u"0 @I1@ INDI\n1 NAME A /B/\n1 EVEN\n2 TYPE Emigration to Ohio\n"
                                        u"2 ADDR Harbour Rd 4\n3 CONT Bremen\n3 CITY Bremen\n3 POST 28195\n"
                                        u"0 @I2@ INDI\n1 NAME C /D/\n"
                                        u"0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 TYPE Religious\n"
                                        u"2 ADDR St. Mary\n2 AGNC Parish\n1 EVEN Moved in together"_s);
    const Person *person = personFor(*importer, u"@I1@"_s);
    const Event *emigration = firstEvent(person);
    ASSERT_NE(emigration, nullptr);
    EXPECT_EQ(emigration->userDescription(), u"Emigration to Ohio");
    // The address's parts that its text does not hold yet join it.
    EXPECT_EQ(emigration->address(), u"Harbour Rd 4 Bremen, 28195");
    ASSERT_EQ(person->familiesAsMan().size(), 1);
    const QList<ManagedObject *> events = person->familiesAsMan().first()->events();
    ASSERT_EQ(events.size(), 2);
    const auto *marriage = dynamic_cast<const Event *>(events.at(0));
    EXPECT_EQ(marriage->userDescription(), u"Religious");
    EXPECT_EQ(marriage->address(), u"St. Mary");
    EXPECT_EQ(marriage->agency(), u"Parish");
    EXPECT_EQ(dynamic_cast<const Event *>(events.at(1))->userDescription(), u"Moved in together");
    EXPECT_TRUE(droppedLines(*importer).isEmpty()) << qPrintable(droppedLines(*importer).join(u", "));
}

TEST_F(StandardStructuresImportTest, DatesKeepTheirTextAndReadAsTheStandardMeansThem)
{
    struct Row {
        const char *date;
        std::optional<QDate> day;
    };
    const Row rows[] = {
        {"12 MAR 1637/38", QDate(1638, 3, 12)},
        {"@#DJULIAN@ 24 APR 1827", QDate(1827, 5, 6)},
        {"@#DGREGORIAN@ 24 APR 1827", QDate(1827, 4, 24)},
        {"INT 1850 (from his letters)", QDate(1850, 1, 1)},
        {"TO 1860", QDate(1860, 1, 1)},
        // Unreadable: kept as text, the event has no date to sort by and the warnings list it.
        {"10 JAN", std::nullopt},
        {"@#DHEBREW@ 1 TSH 5600", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.date);
        const auto importer =
            importRecords(u"0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE "_s + QString::fromUtf8(row.date));
        const Event *birth = firstEvent(personFor(*importer, u"@I1@"_s));
        ASSERT_NE(birth, nullptr);
        EXPECT_EQ(birth->date(), QString::fromUtf8(row.date));
        EXPECT_EQ(birth->hasValidDate(), row.day.has_value());
        if (row.day) {
            EXPECT_EQ(birth->dateAsDate().toLocalTime().date(), *row.day);
        }
        EXPECT_TRUE(droppedLines(*importer).isEmpty());
    }
}
