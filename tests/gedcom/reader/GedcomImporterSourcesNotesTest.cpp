/*
 * Imports small GEDCOM texts and checks what becomes of source records, citations and notes. The
 * record suites run tables of cases through importBytes, look the record up in the importer's
 * mapping and compare the stored values as well as the dropped lines. The citation and note lookup
 * suites first import a file to get an importer with its mappings, then parse single lines with
 * buildTree and hand them to that importer directly. Their fixtures keep the parsed trees, since
 * the importer can hold on to a line it was given and read it later for the dropped-line report.
 */
#include "GedcomReaderFixture.h"

#include "gedcom/reader/GedcomImporter.h"

#include "model/ContextOperations.h"
#include "model/Label.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/Source.h"
#include "model/SourceRelation.h"
#include "platform/store/ObjectContext.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Puts the given lines between a header and a trailer, each ended by a line feed; an empty list
// gives a file of just those two records.
QByteArray gedcom(std::initializer_list<const char *> records)
{
    QByteArray text = "0 HEAD\n";
    for (const char *line : records)
        text += QByteArray(line) + '\n';
    return text + "0 TRLR\n";
}

// ---- source records ----

struct SourceCase {
    const char *name;
    std::vector<const char *> lines; // below '0 @S1@ SOUR'
    // Attribute key and expected value. A null QString expects an attribute without a value, which
    // the test tells apart from an empty one.
    QList<std::pair<const char *, QString>> fields;
    // Tags of the reported lines in the order of the report, so a case fails on a missing, an
    // extra or a misplaced one.
    QStringList droppedTags;
};

class SourceRecords : public GedcomReaderFixture, public testing::WithParamInterface<SourceCase> {};

TEST_P(SourceRecords, FillTheSourceAndReportWhatTheyDoNotKnow)
{
    const SourceCase &c = GetParam();
    QByteArray text = "0 HEAD\n0 @S1@ SOUR\n";
    for (const char *line : c.lines)
        text += QByteArray(line) + '\n';
    const auto importer = importBytes(text + "0 TRLR\n");

    // An absent key gives a null pointer and the cast keeps it null, so the assertion below covers
    // a missing record as well as one of another class.
    auto *source = dynamic_cast<Source *>(importer->sourceMapping().value(u"@S1@"_s));
    ASSERT_NE(source, nullptr);
    for (const auto &[key, value] : c.fields) {
        const QString stored = source->stringForKey(QString::fromLatin1(key));
        EXPECT_EQ(stored, value) << key;
        // QString's == treats null and empty strings as equal, so whether the value is null has to
        // be compared on its own.
        EXPECT_EQ(stored.isNull(), value.isNull()) << key;
    }
    QStringList dropped;
    for (const GedcomDroppedLine &line : importer->droppedLines())
        dropped.append(line.tag);
    EXPECT_EQ(dropped, c.droppedTags);
    EXPECT_EQ(fetchAll(u"Source"_s).size(), 1);
}

// In AllFields the text starts as "First", CONC adds "part" without its extra leading blank, CONT
// starts a new line with "Second", and the CONC one level below that adds "deep". The CONC at
// level 4 is neither joined nor reported, while the unknown XYZ is reported. In
// ReferenceNumberWithoutContent the later TYPE replaces the earlier one, which leaves "Fiche". In
// TextWithoutContent the first CONT adds no line break, as there is no text before it, and the
// blanks at the end of "b  " stay.
INSTANTIATE_TEST_SUITE_P(
    Lines, SourceRecords,
    testing::Values(
        SourceCase{"AllFields",
                   {"1 TITL Church book", "1 ABBR CB", "1 AUTH Parish", "1 AGNC Diocese", "1 PUBL Printed",
                    "1 DATE 1850", "1 PLAC Mitte, Berlin", "1 TEXT First", "2 CONC  part", "2 CONT Second",
                    "3 CONC deep", "4 CONC deeper", "2 XYZ ignored", "1 REFN 1234", "2 TYPE Film"},
                   {{"title", u"Church book"_s},
                    {"abbreviation", u"CB"_s},
                    {"author", u"Parish"_s},
                    {"agency", u"Diocese"_s},
                    {"publication", u"Printed"_s},
                    {"date", u"1850"_s},
                    {"place", u"Mitte, Berlin"_s},
                    {"text", u"Firstpart\nSeconddeep"_s},
                    {"referenceNumber", u"1234"_s},
                    {"referenceType", u"Film"_s}},
                   {u"XYZ"_s}},
        // CONT (after a blank: the values are single lines) and CONC under TITL, AUTH and PUBL
        // continue them; a CONT beside TITL continues the title as it stands.
        SourceCase{"TitleContinuedBelow",
                   {"1 TITL Church book", "2 CONT of St. Mary", "2 CONC , Kiel"},
                   {{"title", u"Church book of St. Mary, Kiel"_s}},
                   {}},
        SourceCase{"AuthorAndPublicationContinued",
                   {"1 AUTH Parish of", "2 CONC fice", "1 PUBL Printed", "2 CONT 1890", "2 XYZ x"},
                   {{"author", u"Parish office"_s}, {"publication", u"Printed 1890"_s}},
                   {u"XYZ"_s}},
        SourceCase{"TitleContinued",
                   {"1 TITL Church book", "1 CONT  of St. Mary"},
                   {{"title", u"Church bookof St. Mary"_s}},
                   {}},
        SourceCase{"NameAndType",
                   {"1 NAME Register", "1 TITL  of births", "1 TYPE Book"},
                   {{"title", u"Registerof births"_s}, {"referenceType", u"Book"_s}},
                   {}},
        // Known tags without content fall through to the report, and so do PAGE and QUAY of a record
        // and an identifier the model has no field for.
        SourceCase{"LinesWithoutContent",
                   {"1 TITL", "1 CONC", "1 NOTE", "1 ABBR", "1 XYZ x", "1 PAGE 3", "1 QUAY 2", "1 _UID u"},
                   {{"title", u""_s}, {"abbreviation", QString()}},
                   {u"TITL"_s, u"CONC"_s, u"NOTE"_s, u"ABBR"_s, u"XYZ"_s, u"PAGE"_s, u"QUAY"_s, u"_UID"_s}},
        SourceCase{"ReferenceNumberWithoutContent",
                   {"1 REFN", "2 TYPE Film", "2 TYPE Fiche"},
                   {{"referenceNumber", QString()}, {"referenceType", u"Fiche"_s}},
                   {}},
        SourceCase{"TextWithoutContent", {"1 TEXT", "2 CONT a", "2 CONT b  "}, {{"text", u"a\nb  "_s}}, {}}),
    [](const testing::TestParamInfo<SourceCase> &info) { return std::string(info.param.name); });

// ---- citations ----

class Citations : public GedcomReaderFixture {
protected:
    // The override replaces the base SetUp, so it has to call it first. The person is made after
    // the import and starts without citations; if it cannot be made, the fatal failure keeps the
    // test body from running.
    void SetUp() override
    {
        GedcomReaderFixture::SetUp();
        m_importer = importBytes(gedcom({"0 @S1@ SOUR", "1 TITL Register"}));
        m_person = ContextOperations::createNewPerson(context());
        ASSERT_NE(m_person, nullptr);
    }

    // Hands the first line of the text, as parsed, to the citation reader.
    void cite(const QString &text, ManagedObject *container)
    {
        m_trees.push_back(GedcomImporterLine::buildTree(text, m_tags));
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_FALSE(m_trees.back()->sublines().empty());
        const GedcomImporterLine &line = *m_trees.back()->sublines()[0];
        m_importer->addSourceWithLine(line, container);
    }

    // Reads the relationship afresh on each call, so a test sees the state after its latest
    // cite(). A relation of another class would show up as a null entry instead of being skipped.
    QList<SourceRelation *> citations() const
    {
        QList<SourceRelation *> relations;
        for (ManagedObject *relation : m_person->objectsForKey(u"sourceRelations"_s))
            relations.append(dynamic_cast<SourceRelation *>(relation));
        return relations;
    }

    std::unique_ptr<GedcomImporter> m_importer;
    Person *m_person = nullptr;
    // Declared before m_trees, so that it is destroyed after the lines that were built with it.
    GedcomTagInterner m_tags;
    std::vector<std::unique_ptr<GedcomImporterLine>> m_trees;
};

TEST_F(Citations, APointerCitesTheRecordWithPageAndCertainty)
{
    // The line that would stand at level 1 in a file is written at level 0 here, as cite() takes
    // the first line directly below the root of the tree.
    cite(u"0 SOUR @S1@\n1 PAGE 12\n1 QUAY 3"_s, m_person);
    ASSERT_EQ(citations().size(), 1);
    SourceRelation *citation = citations()[0];
    EXPECT_EQ(citation->source(), m_importer->sourceMapping().value(u"@S1@"_s));
    EXPECT_EQ(citation->page(), u"12");
    EXPECT_EQ(citation->certainty(), 3);

    // The same source again: still one citation; QUAY outside 0 to 3 leaves the certainty alone and
    // is reported.
    struct Step {
        const char16_t *quality;
        int certainty;
    };
    // The steps build on each other: the certainty is 3 from the citation above, the three
    // rejected values must leave it there, then "0" sets 0 and "2 (secondary)" sets 2 in spite of
    // the text after the digit. With an accepted value first, the expected numbers of the rejected
    // ones would change.
    for (const Step &step :
         {Step{u"4", 3}, Step{u"-1", 3}, Step{u"x", 3}, Step{u"0", 0}, Step{u"2 (secondary)", 2}}) {
        SCOPED_TRACE(QString::fromUtf16(step.quality).toStdString());
        cite(u"0 SOUR @S1@\n1 QUAY "_s + QString::fromUtf16(step.quality), m_person);
        ASSERT_EQ(citations().size(), 1);
        EXPECT_EQ(citations()[0]->certainty(), step.certainty);
    }
    // A second page of the source joins the first; the same page again adds nothing.
    cite(u"0 SOUR @S1@\n1 PAGE 13"_s, m_person);
    EXPECT_EQ(citations()[0]->page(), u"12; 13");
    // The page is looked for among those already joined: "12" is part of "12; 13", though it is
    // not equal to the whole text.
    cite(u"0 SOUR @S1@\n1 PAGE 12"_s, m_person);
    EXPECT_EQ(citations()[0]->page(), u"12; 13");
    EXPECT_EQ(fetchAll(u"Source"_s).size(), 1);
    QStringList dropped;
    for (const GedcomDroppedLine &line : m_importer->droppedLines())
        dropped.append(line.text());
    // Three of the five steps are reported, with tag and content; the accepted QUAY lines and the
    // PAGE lines are not.
    EXPECT_EQ(dropped, (QStringList{u"QUAY 4"_s, u"QUAY -1"_s, u"QUAY x"_s}));
}

TEST_F(Citations, AnInlineSourceIsCreatedFromTheCitationLine)
{
    // The CONT joins the inline title without a blank, giving "Parish register, vol. 2", unlike a
    // CONT below a TITL line, which gets a blank in front.
    cite(u"0 SOUR Parish register\n1 CONT , vol. 2\n1 PAGE 4\n1 QUAY 1\n1 NOTE seen\n1 XYZ odd"_s, m_person);
    ASSERT_EQ(citations().size(), 1);
    Source *source = citations()[0]->source();
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source, m_importer->sourceMapping().value(u"@S1@"_s));
    EXPECT_EQ(source->title(), u"Parish register, vol. 2");
    EXPECT_EQ(citations()[0]->page(), u"4");
    EXPECT_EQ(citations()[0]->certainty(), 1);
    ASSERT_EQ(source->objectsForKey(u"notes"_s).size(), 1);
    EXPECT_EQ(source->objectsForKey(u"notes"_s)[0]->stringForKey(u"text"_s), u"seen");
    // Made inline: keeps the creation date it was stamped with.
    EXPECT_TRUE(source->creationDate().isValid());
    // PAGE and QUAY belong to the citation; only the unknown line is reported.
    ASSERT_EQ(m_importer->droppedLines().size(), 1);
    EXPECT_EQ(m_importer->droppedLines()[0].tag, u"XYZ");
}

TEST_F(Citations, APointerWithoutARecordCitesANewUntitledSource)
{
    cite(u"0 SOUR @S9@\n1 PAGE 7"_s, m_person);
    ASSERT_EQ(citations().size(), 1);
    ASSERT_NE(citations()[0]->source(), nullptr);
    EXPECT_EQ(citations()[0]->source()->title(), u"");
    EXPECT_EQ(citations()[0]->page(), u"7");
    // The source made for the citation is not entered under the pointer, so the mapping goes on
    // listing just the records of the file.
    EXPECT_FALSE(m_importer->sourceMapping().contains(u"@S9@"_s));
}

TEST_F(Citations, AnObjectThatCannotCiteGetsNothing)
{
    cite(u"0 SOUR Parish register"_s, nullptr);
    cite(u"0 SOUR Parish register"_s, ContextOperations::createNewLabel(context()));
    // The one source is @S1@ from SetUp: neither call may leave behind a source that nothing
    // cites.
    EXPECT_EQ(fetchAll(u"Source"_s).size(), 1);
    EXPECT_TRUE(fetchAll(u"SourceRelation"_s).isEmpty());
}

// ---- note records ----

struct NoteCase {
    const char *name;
    std::vector<const char *> lines; // the record, from its level-0 line
    const char16_t *text;
    // Whole texts of the reported lines, tag and content; left out where a case expects no report.
    QStringList dropped = {};
};

class NoteRecords : public GedcomReaderFixture, public testing::WithParamInterface<NoteCase> {};

TEST_P(NoteRecords, JoinContinuationLines)
{
    QByteArray text = "0 HEAD\n";
    for (const char *line : GetParam().lines)
        text += QByteArray(line) + '\n';
    const auto importer = importBytes(text + "0 TRLR\n");
    auto *note = dynamic_cast<Note *>(importer->noteMapping().value(u"@N1@"_s));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QString::fromUtf16(GetParam().text));
    // No line of the file points to the note, so it has no owner.
    EXPECT_EQ(note->object(), nullptr);
    // What a note does not read is reported.
    QStringList dropped;
    for (const GedcomDroppedLine &line : importer->droppedLines())
        dropped.append(line.text());
    EXPECT_EQ(dropped, GetParam().dropped);
}

// In EmptyContinuation the first CONT finds no text and adds "a" without a line break, the empty
// one adds a break and the last a break and "b". LeadingEmptyLineIsLost follows from the same
// rule: after an empty CONT there is still no text, so "x" comes first. In TrailingBlanksKept the
// blank after "a" on the record line is lost, while those of the continuation lines stay. In
// NestedOneLevel the "d" at level 3 is left out without a report.
INSTANTIATE_TEST_SUITE_P(
    Texts, NoteRecords,
    testing::Values(
        NoteCase{"OnTheRecordLine",
                 {"0 @N1@ NOTE First line", "1 CONT Second", "1 CONC  line"},
                 u"First line\nSecondline"},
        NoteCase{"EmptyContinuation", {"0 @N1@ NOTE", "1 CONT a", "1 CONT", "1 CONT b"}, u"a\n\nb"},
        NoteCase{"Concatenated", {"0 @N1@ NOTE First line", "1 CONC more"}, u"First linemore"},
        NoteCase{"LeadingEmptyLineIsLost", {"0 @N1@ NOTE", "1 CONT", "1 CONT x"}, u"x"},
        NoteCase{"TrailingBlanksKept", {"0 @N1@ NOTE a ", "1 CONC b  ", "1 CONT c "}, u"ab  \nc "},
        // One level too deep is read as if in place; deeper is not read.
        NoteCase{
            "NestedOneLevel", {"0 @N1@ NOTE a", "1 CONC b", "2 CONC c", "3 CONC d", "2 CONT e"}, u"abc\ne"},
        // A label pointer is read; other lines are reported.
        NoteCase{"OtherLinesReported",
                 {"0 @N1@ NOTE a", "1 LABL @L1@", "1 XYZ x", "1 CONC b"},
                 u"ab",
                 {u"XYZ x"_s}},
        NoteCase{"Empty", {"0 @N1@ NOTE"}, u""}),
    [](const testing::TestParamInfo<NoteCase> &info) { return std::string(info.param.name); });

// A DATE without a TIME below it is read as noon, so the change date is 12:00, while the creation
// date takes 08:15 from its TIME line.
TEST_F(GedcomReaderFixture, NoteRecordsReadTheirDates)
{
    const auto importer = importBytes(gedcom(
        {"0 @N1@ NOTE a", "1 CHAN", "2 DATE 3 MAR 2007", "1 CREA", "2 DATE 1 JAN 2001", "3 TIME 08:15:00"}));
    auto *note = dynamic_cast<Note *>(importer->noteMapping().value(u"@N1@"_s));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->changeDate(), QDateTime(QDate(2007, 3, 3), QTime(12, 0)));
    EXPECT_EQ(note->creationDate(), QDateTime(QDate(2001, 1, 1), QTime(8, 15)));
}

// ---- note lookup ----

class NoteLookup : public GedcomReaderFixture {
protected:
    // Needs a text with at least one line, as the first subline is taken without a check.
    ManagedObject *lookUp(const QString &text)
    {
        m_trees.push_back(GedcomImporterLine::buildTree(text, m_tags));
        return m_importer->findOrImportNoteWithLine(*m_trees.back()->sublines()[0]);
    }

    std::unique_ptr<GedcomImporter> m_importer;
    GedcomTagInterner m_tags;
    std::vector<std::unique_ptr<GedcomImporterLine>> m_trees;
};

TEST_F(NoteLookup, InlineNotesAndPointersWithoutRecord)
{
    // Without note records in the file, each pointer below is one that cannot be resolved.
    m_importer = importBytes(gedcom({}));
    struct Case {
        const char16_t *lines;
        const char16_t *text; // nullptr: no note
    };
    // A repeated word NOTE is taken off the text, so "NOTE NOTE x" gives "x". A pointer without a
    // record still makes a note if a continuation line brings text; without such text there is
    // none.
    for (const Case &c :
         {Case{u"0 NOTE NOTE x", u"x"}, Case{u"0 NOTE plain text\n1 CONC more", u"plain textmore"},
          Case{u"0 NOTE @N9@\n1 CONT only", u"only"}, Case{u"0 NOTE @N9@", nullptr}, Case{u"0 NOTE", nullptr},
          Case{u"0 NOTE NOTE", nullptr}}) {
        SCOPED_TRACE(QString::fromUtf16(c.lines).toStdString());
        // Counted anew for each case, because the notes of earlier cases stay in the document.
        const qsizetype before = fetchAll(u"Note"_s).size();
        ManagedObject *note = lookUp(QString::fromUtf16(c.lines));
        if (c.text) {
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->stringForKey(u"text"_s), QString::fromUtf16(c.text));
            EXPECT_TRUE(dynamic_cast<Note *>(note)->creationDate().isValid()); // inline notes keep it
        } else {
            EXPECT_EQ(note, nullptr);
            EXPECT_EQ(fetchAll(u"Note"_s).size(), before); // the empty note was deleted again
        }
    }
}

TEST_F(NoteLookup, AnEmptyNoteRecordIsLinkedNowhere)
{
    m_importer = importBytes(gedcom({"0 @N1@ NOTE", "0 @S1@ SOUR", "1 NOTE @N1@"}));
    // With no line pointing to it, an empty record stays in the mapping, as the Empty case of
    // NoteRecords expects. Here the pointer below the source has led to its removal, while the
    // note object itself stays in the document without an owner.
    EXPECT_FALSE(m_importer->noteMapping().contains(u"@N1@"_s));
    ASSERT_EQ(fetchAll(u"Note"_s).size(), 1);
    EXPECT_EQ(fetchAll(u"Note"_s)[0]->objectForKey(u"object"_s), nullptr);
}

// A note has one owner, so the first source to point to the record gets the record's own note and
// the other two get notes of their own with the same text and change date. The set proves that the
// three are distinct objects. Unlike inline notes, none of them keeps a creation date.
TEST_F(NoteLookup, ANoteRecordPointedToFromSeveralRecordsReachesEachOfThem)
{
    m_importer =
        importBytes(gedcom({"0 @N1@ NOTE shared", "1 CHAN", "2 DATE 3 MAR 2007", "0 @S1@ SOUR", "1 NOTE @N1@",
                            "0 @S2@ SOUR", "1 NOTE @N1@", "0 @S3@ SOUR", "1 NOTE @N1@"}));
    ManagedObject *record = m_importer->noteMapping().value(u"@N1@"_s);
    ASSERT_NE(record, nullptr);
    QSet<ManagedObject *> notes;
    for (const char16_t *id : {u"@S1@", u"@S2@", u"@S3@"}) {
        SCOPED_TRACE(QString::fromUtf16(id).toStdString());
        ManagedObject *source = m_importer->sourceMapping().value(QString::fromUtf16(id));
        ASSERT_NE(source, nullptr);
        const QList<ManagedObject *> owned = source->objectsForKey(u"notes"_s);
        ASSERT_EQ(owned.size(), 1);
        auto *note = dynamic_cast<Note *>(owned[0]);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), u"shared");
        EXPECT_EQ(note->changeDate(), QDateTime(QDate(2007, 3, 3), QTime(12, 0)));
        EXPECT_FALSE(note->creationDate().isValid());
        notes.insert(note);
    }
    EXPECT_EQ(notes.size(), 3);
    EXPECT_TRUE(notes.contains(record));
    EXPECT_EQ(record->objectForKey(u"object"_s), m_importer->sourceMapping().value(u"@S1@"_s));
}

} // namespace
