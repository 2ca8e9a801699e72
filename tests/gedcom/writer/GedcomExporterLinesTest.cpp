// Byte-level rules of written lines: continuation lines at the length limit, blank lines, chunks that
// must not begin with a blank or split a character, "@" doubling, line breaks inside single-line
// values and slashes inside name parts.

#include "tests/gedcom/writer/WriterTestSupport.h"

#include "gedcom/writer/GedcomExporter.h"
#include "model/Person.h"
#include "model/PersonEvent.h"

#include <QRegularExpression>

using namespace GedcomTestText;
using namespace Qt::StringLiterals;

class GedcomExporterLinesTest : public GedcomWriterFixture {};

namespace {

// The continuation lines the writer makes of a text at level 1, as "CONT <length>" or "CONC
// <length>" (the length of the content) after checking that no chunk begins with a blank.
QStringList continuation(GedcomExporter &exporter, const QString &text)
{
    const qsizetype start = exporter.documentString().size();
    exporter.appendContinuationLinesAtLevel(1, text);
    QStringList shape;
    for (const QString &line : lines(exporter.documentString().mid(start))) {
        const QString tag = line.mid(2, 4);
        const QString content = line.mid(7);
        EXPECT_FALSE(content.startsWith(u' ')) << qPrintable(line);
        EXPECT_TRUE(line.size() == 6 || line.at(6) == u' ') << qPrintable(line);
        shape.append(tag + u' ' + QString::number(content.size()));
    }
    return shape;
}

} // namespace

TEST_F(GedcomExporterLinesTest, continuationLinesKeepEveryLineAndStayWithinTheLimit)
{
    struct Case {
        const char *name;
        QString text;
        QStringList shape;
    };
    const QString a255(255, u'a');
    const Case cases[] = {
        {"one short line", u"Born at home"_s, {u"CONT 12"_s}},
        {"exactly 255", a255, {u"CONT 255"_s}},
        {"256 gives one more", a255 + u'b', {u"CONT 255"_s, u"CONC 1"_s}},
        {"600 characters", QString(600, u'x'), {u"CONT 255"_s, u"CONC 255"_s, u"CONC 90"_s}},
        // Three lines, the second empty: the blank line is an empty CONT line.
        {"blank line kept", u"first\n\nthird"_s, {u"CONT 5"_s, u"CONT 0"_s, u"CONT 5"_s}},
        {"trailing line break kept", u"last\n"_s, {u"CONT 4"_s, u"CONT 0"_s}},
        {"carriage returns are line breaks", u"a\r\nb\rc"_s, {u"CONT 1"_s, u"CONT 1"_s, u"CONT 1"_s}},
        // The cut would leave " bbb" for the next chunk; it moves back one character.
        {"no chunk begins with a blank", a255 + u" bbb"_s, {u"CONT 254"_s, u"CONC 5"_s}},
        // A character outside the basic plane is never cut in two.
        {"emoji not split", QString(254, u'a') + u"\U0001F600x"_s, {u"CONT 254"_s, u"CONC 3"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GedcomExporter exporter(filePath(u"x.uged"_s), context());
        EXPECT_EQ(continuation(exporter, c.text), c.shape);
    }
}

TEST_F(GedcomExporterLinesTest, continuationChunksJoinBackToTheText)
{
    // A long line with blanks at many cut positions and a few characters of every width.
    QString text;
    for (int i = 0; i < 40; ++i)
        text += u"Wort und Wörter 中文 \U0001F333 <&> ^ @ "_s;
    text += u"\n\n  indented second paragraph"_s;
    GedcomExporter exporter(filePath(u"x.uged"_s), context());
    exporter.appendContinuationLinesAtLevel(1, text);
    QString joined;
    bool first = true;
    for (const QString &line : lines(exporter.documentString())) {
        QString content = line.mid(7).replace(u"@@"_s, u"@"_s);
        if (line.startsWith(u"1 CONT")) {
            if (!first)
                joined += u'\n';
            first = false;
        } else {
            ASSERT_TRUE(line.startsWith(u"1 CONC")) << qPrintable(line);
        }
        EXPECT_LE(content.size(), 255);
        joined += content;
    }
    EXPECT_EQ(joined, text);
}

TEST_F(GedcomExporterLinesTest, valuesNeverBreakTheLineStructure)
{
    Person *someone = person(u"Jo\nhn"_s, u"A/B"_s);
    someone->setNameSuffix(u"Jr.\r\n0 @X0@ INDI"_s);
    PersonEvent *birth = personEvent(someone, PersonEvent::birthType, u"1 Jan 1900"_s, u"Berlin\nMitte"_s);
    birth->setUserDescription(u"at home\r\n1 DEAT"_s);
    birth->setCause(u"mail@host"_s);
    note(someone, u"Write to me@example.org"_s);

    const QStringList written = lines(exportText());
    // Every line is a level, a tag and an optional content; no value started a line of its own.
    static const QRegularExpression grammar(u"^(0|[1-9][0-9]*) \\S+( .+)?$"_s);
    for (const QString &line : written)
        EXPECT_TRUE(grammar.match(line).hasMatch()) << qPrintable(line);
    const QStringList person = record(written, u"@I0@"_s);
    EXPECT_TRUE(person.contains(u"1 NAME Jo hn/A\u2044B/"_s)) << qPrintable(person.join(u'\n'));
    EXPECT_TRUE(person.contains(u"2 NSFX Jr. 0 @@X0@@ INDI"_s));
    EXPECT_TRUE(person.contains(u"2 PLAC Berlin Mitte"_s));
    EXPECT_TRUE(person.contains(u"2 TYPE at home 1 DEAT"_s));
    EXPECT_TRUE(person.contains(u"2 CAUS mail@@host"_s));
    EXPECT_EQ(recordIdentifiers(written, u"INDI"_s), QStringList{u"@I0@"_s});
    EXPECT_EQ(written.filter(u"DEAT"_s).size(), 1);
    EXPECT_TRUE(record(written, u"@N0@"_s).contains(u"1 CONT Write to me@@example.org"_s));
    // Pointers are identifiers and stay single.
    EXPECT_TRUE(person.contains(u"1 NOTE @N0@"_s));
}

TEST_F(GedcomExporterLinesTest, lineWithoutContentEndsAfterItsTag)
{
    GedcomExporter exporter(filePath(u"x.uged"_s), context());
    exporter.appendTagAtLevel(1, GedcomFormat::tagSource);
    exporter.appendTagAtLevel(2, GedcomFormat::tagNote, QString(u""_s));
    exporter.appendTagAtLevel(12, GedcomFormat::tagPage, u"3"_s);
    EXPECT_EQ(exporter.documentString(), u"1 SOUR\r2 NOTE\r12 PAGE 3\r"_s);
}

TEST_F(GedcomExporterLinesTest, escapingHoldsAroundCharactersBeyondAscii)
{
    // The doubling of "@" and the blanking of line breaks must hold after any non-ASCII character,
    // including one of two UTF-16 units; the file must be UTF-8 of exactly these lines.
    struct Case {
        QString value;
        QString written;
    };
    const Case cases[] = {
        {u"Zoë@home"_s, u"Zoë@@home"_s},          {u"Ærø\r\nline"_s, u"Ærø line"_s},
        {u"\U0001D11E\n@"_s, u"\U0001D11E @@"_s}, {u"é\r\r\n@@"_s, u"é  @@@@"_s},
        {u"a\rb\u2044c"_s, u"a b\u2044c"_s},
    };
    GedcomExporter exporter(filePath(u"x.uged"_s), context());
    QString expected;
    for (const Case &entry : cases) {
        exporter.appendTagAtLevel(2, GedcomFormat::tagNote, entry.value);
        expected += u"2 NOTE "_s + entry.written + u'\r';
    }
    EXPECT_EQ(exporter.documentString(), expected);

    Person *someone = person(u"Jo"_s);
    for (const Case &entry : cases) {
        someone->setNameSuffix(entry.value);
        const QStringList written = record(lines(exportText()), u"@I0@"_s);
        EXPECT_TRUE(written.contains(u"2 NSFX "_s + entry.written)) << qPrintable(written.join(u'|'));
    }
}

TEST_F(GedcomExporterLinesTest, calendarEscapesOfDatesAreNoPointersAndStaySingle)
{
    struct Case {
        QString date;
        QString written;
    };
    const Case cases[] = {
        {u"@#DJULIAN@ 24 APR 1827"_s, u"2 DATE @#DJULIAN@ 24 APR 1827"_s},
        {u"@#DGREGORIAN@ 1850"_s, u"2 DATE @#DGREGORIAN@ 1850"_s},
        {u"@#DFRENCH R@ 1 VEND 1"_s, u"2 DATE @#DFRENCH R@ 1 VEND 1"_s},
        {u"ABT @#DJULIAN@ 1700"_s, u"2 DATE ABT @#DJULIAN@ 1700"_s},
        {u"BET @#DJULIAN@ 1700 AND @#DJULIAN@ 1710"_s, u"2 DATE BET @#DJULIAN@ 1700 AND @#DJULIAN@ 1710"_s},
        // Other "@" in a date are still doubled, also an escape that is not closed or not capitals.
        {u"1850 @home"_s, u"2 DATE 1850 @@home"_s},
        {u"@#DJULIAN 1700"_s, u"2 DATE @@#DJULIAN 1700"_s},
        {u"@#Djulian@ 1700"_s, u"2 DATE @@#Djulian@@ 1700"_s},
        {u"Zoë @#DJULIAN@ 1700 @"_s, u"2 DATE Zoë @#DJULIAN@ 1700 @@"_s},
    };
    Person *someone = person(u"Ann"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toStdString());
        PersonEvent *birth = personEvent(someone, PersonEvent::birthType, c.date);
        const QStringList written = record(lines(exportText()), u"@I0@"_s);
        EXPECT_EQ(written.value(written.indexOf(u"1 BIRT"_s) + 1), c.written)
            << qPrintable(written.join(u'\n'));
        someone->removePersonEvent(birth);
    }
    // Outside dates an escape is text like any other.
    someone->setNameSuffix(u"@#DJULIAN@"_s);
    EXPECT_TRUE(record(lines(exportText()), u"@I0@"_s).contains(u"2 NSFX @@#DJULIAN@@"_s));
}
