/*
 * Checks that TableHtmlImport builds the same document from a chart's HTML as Qt's own HTML
 * import, and that RichTextMeasurer gives the sizes such documents have. The helpers at the top
 * write HTML of the accepted form, from single spans up to a whole person table. Two documents are
 * then compared twice: structure() turns frames, cells, blocks and formats into text, and
 * rendered() draws them to images. Further tests cover the reuse of kept empty tables, the refusal
 * of other HTML and measuring on several threads.
 */
#include "drawing/objects/TableHtmlImport.h"

#include "drawing/objects/RichTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDebug>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Wraps a text in the one form of span the builder takes, family and size first and extra styles
// after. The size is written with one decimal, so 9 becomes 9.0pt. extra must begin with a space.
// The text is appended after the placeholders are filled, so a percent sign in it is left alone,
// and it must already be escaped.
QString span(const QString &text, const char *extra = "", double points = 9)
{
    return u"<span style=\"font-family:'DejaVu Sans'; font-size:%1pt;%2\">"_s.arg(points, 0, 'f', 1)
               .arg(QLatin1StringView(extra)) +
           text + u"</span>"_s;
}

QString bold(const QString &text)
{
    return span(text, " font-weight:bold;");
}

QString italic(const QString &text)
{
    return span(text, " font-style:italic;");
}

// The picture travels inside the HTML as base64 PNG data, so no file is needed. The stated width
// and height equal the image's own, so it is drawn unscaled.
QString pictureHtml()
{
    QImage image(32, 40, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return u"<img src=\"data:image/png;base64,%1\" width=\"32\" height=\"40\"/>"_s.arg(
        QString::fromLatin1(png.toBase64()));
}

// The person table of a chart box: name, additional names, picture beside the events, notes.
QString personTable(const QString &name, const QString &picture, int events)
{
    QString html = u"<table cellspacing=\"0\" cellpadding=\"1\" width=\"100%\">"_s;
    html += u"<tr><td colspan=\"3\">"_s + span(name, " font-weight:bold;", 10.8) + u"</td></tr>"_s;
    html += u"<tr><td colspan=\"3\">"_s + italic(u"Hans Meier (Rufname)<br/>H. M.<br/>"_s) + u"</td></tr>"_s;
    // The cells to the right of the picture. One event adds three rows: date and kind in two
    // cells, then the place and the description, each across both columns.
    QStringList rows;
    for (int i = 0; i < events; ++i) {
        // For i = 0 the date reads 1 MAR 1850, for i = 1 it reads 2 MAR 1851.
        rows << u"<td>"_s + bold(u"%1 MAR 18%2"_s.arg(i + 1).arg(50 + i)) + u"</td><td>"_s +
                    span(u"Birth"_s) + u"</td>"_s;
        rows << u"<td colspan=\"2\">"_s + span(u"Berlin, Brandenburg, Prussia &amp; more"_s) + u"</td>"_s;
        // Even events get an empty cell, so tables with events have cells with and without text.
        rows << u"<td colspan=\"2\">"_s + (i % 2 ? italic(u"a long description that wraps"_s) : QString()) +
                    u"</td>"_s;
    }
    // The picture cell reaches down beside the event rows: two events make 6 rows and a row span
    // of 6. Without events the span is 1, as 0 would not be a plain single row.
    const QString pictureCell =
        u"<td width=\"40\" rowspan=\"%1\">"_s.arg(std::max<qsizetype>(1, rows.size())) + picture + u"</td>"_s;
    if (rows.isEmpty()) {
        html += u"<tr>"_s + pictureCell + u"<td colspan=\"2\"></td></tr>"_s;
    } else {
        // The picture cell stands in the first row alone; its row span fills the first column of
        // the rows that follow, which therefore hold just the two remaining columns.
        html += u"<tr>"_s + pictureCell + rows.front() + u"</tr>"_s;
        for (qsizetype i = 1; i < rows.size(); ++i)
            html += u"<tr>"_s + rows.at(i) + u"</tr>"_s;
    }
    html +=
        u"<tr><td colspan=\"3\">"_s + italic(u"A note &lt;quoted&gt; &quot;here&quot;"_s) + u"</td></tr>"_s;
    return html + u"</table>"_s;
}

// The frames, blocks, fragments and every format property of a document, as text.
QString structure(QTextDocument &document)
{
    QString out;
    const auto format = [](const QTextFormat &f) {
        QString text = QString::number(f.type()) + u':';
        const QMap<int, QVariant> properties = f.properties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            // Objects are numbered in the order they are made, which may differ.
            if (it.key() == QTextFormat::ObjectIndex)
                continue;
            // The debug stream is a temporary that ends with its statement, so value is complete
            // when it is used below. This writes properties of different types without a case for
            // each.
            QString value;
            QDebug(&value) << it.value();
            text += u" %1=%2"_s.arg(it.key(), 0, 16).arg(value);
        }
        return text;
    };
    // A std::function, because the lambda calls itself for nested frames.
    std::function<void(QTextFrame *)> frame = [&](QTextFrame *f) {
        out += u"frame "_s + format(f->frameFormat()) + u'\n';
        if (auto *table = qobject_cast<QTextTable *>(f)) {
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    // Goes by grid position, so a cell with spans is listed once for each position
                    // it covers, and a wrong span shows up in several lines.
                    const QTextTableCell cell = table->cellAt(r, c);
                    out += u"cell %1 %2 %3x%4 "_s.arg(r).arg(c).arg(cell.rowSpan()).arg(cell.columnSpan()) +
                           format(cell.format()) + u'\n';
                }
            }
        }
        for (QTextFrame *child : f->childFrames())
            frame(child);
    };
    frame(document.rootFrame());
    // Walks the blocks of the whole document in order, those inside table cells included, so they
    // need not be visited per frame.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        out += u"block "_s + format(block.blockFormat()) + u" / "_s + format(block.charFormat()) + u'\n';
        for (auto it = block.begin(); !it.atEnd(); ++it)
            out += u"  '"_s + it.fragment().text() + u"' "_s + format(it.fragment().charFormat()) + u'\n';
    }
    return out;
}

// Changes the margin and width of the document it is given. The tests therefore take structure()
// before this call and compare document sizes after it, when both documents have the same width.
QImage rendered(QTextDocument &document, qreal width)
{
    document.setDocumentMargin(0);
    document.setTextWidth(width);
    // Read after margin and width are set, since the height depends on how the text wraps.
    const QSizeF size = document.documentLayout()->documentSize();
    // Four spare pixels on the right and below let drawing that runs slightly over the edge take
    // part in the comparison.
    QImage image(int(width) + 4, int(std::ceil(size.height())) + 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    return image;
}

// Shared by the tests below. The width is 0 where HTML is refused and nothing is laid out.
struct Case {
    const char *name;
    QString html;
    qreal width;
};

} // namespace

// The charts' texts come out as Qt's HTML import makes them: the same formats, the same pixels.
TEST(TableHtmlImportTest, TheChartsTextsComeOutAsTheHtmlImportMakesThem)
{
    const QString picture = pictureHtml();
    // Between them the tables cover cells with and without pictures, one table, two tables and
    // none. The last case has no table width, so its columns follow their contents.
    const Case cases[] = {
        {"a person table with picture and notes", personTable(u"John &amp; Smith (12)"_s, picture, 2), 290},
        {"narrow: the words wrap", personTable(u"Johann Sebastian Wilhelm Maximilian"_s, picture, 3), 120},
        {"no events", personTable(u"Mary"_s, picture, 0), 200},
        {"a couple: two tables with a headline's break between",
         personTable(u"Man"_s, picture, 1) + span(u"<br/><br/>"_s, " font-weight:bold;", 13.5) +
             personTable(u"Wife"_s, picture, 2),
         290},
        {"children: text between tables",
         personTable(u"First"_s, picture, 1) + span(u"<br/><br/>"_s) + personTable(u"Second"_s, picture, 0),
         190},
        {"a plain message", span(u"No children found"_s), 190},
        {"an event table without width",
         u"<table cellspacing=\"0\" cellpadding=\"1\"><tr><td>"_s + span(u"1850"_s) + u"</td><td>"_s +
             span(u"Birth"_s) + u"</td></tr><tr><td>"_s + span(u"1901"_s) + u"</td><td>"_s +
             span(u"Death"_s) + u"</td></tr></table>"_s,
         150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RichTextDocument imported;
        imported.setHtml(c.html);
        RichTextDocument built;
        ASSERT_TRUE(TableHtmlImport::build(built, c.html));
        // Compared as text, so a failure shows which frame, cell or fragment differs, which the
        // images cannot tell.
        EXPECT_EQ(structure(built).toStdString(), structure(imported).toStdString());
        const QImage a = rendered(imported, c.width);
        const QImage b = rendered(built, c.width);
        EXPECT_EQ(built.documentLayout()->documentSize(), imported.documentLayout()->documentSize());
        EXPECT_TRUE(a == b) << "drawn differently";
    }
}

// A table copied from the empty one of its shape, kept from an earlier text, comes out as one built
// anew: the same formats, size and pixels, whatever texts of that shape or of others came before.
TEST(TableHtmlImportTest, ATableCopiedFromItsShapeComesOutAsOneBuiltAnew)
{
    const QString picture = pictureHtml();
    // Two rows of two cells with the first cell of the second row empty, as when an event has no
    // date.
    const QString eventsOnly = u"<table cellspacing=\"0\" cellpadding=\"1\"><tr><td>"_s + span(u"1850"_s) +
                               u"</td><td>"_s + span(u"Birth"_s) + u"</td></tr><tr><td></td><td>"_s +
                               span(u"Death"_s) + u"</td></tr></table>"_s;
    const Case cases[] = {
        {"a person with picture", personTable(u"John &amp; Smith (12)"_s, picture, 2), 200},
        {"the same shape, other texts", personTable(u"Mary Ann"_s, picture, 2), 200},
        {"the same shape, a long name wrapped",
         personTable(u"Johann Sebastian Wilhelm Maximilian von Hohenzollern"_s, picture, 2), 120},
        {"the same shape, a word wider than the box",
         personTable(u"Maximilianhohenzollernwilhelmsen"_s, picture, 2), 60},
        {"no picture: an empty cell of a set width", personTable(u"Karl"_s, QString(), 2), 200},
        {"no events", personTable(u"Mary"_s, picture, 0), 200},
        {"more events", personTable(u"Zoë Ångström-Øster, Łódź ὈΔΥΣΣΕΎΣ"_s, picture, 5), 200},
        {"a missing date: an empty cell", eventsOnly, 150},
        {"empty cells only",
         u"<table cellspacing=\"0\" cellpadding=\"1\" width=\"100%\"><tr><td colspan=\"3\"></td></tr><tr><td width=\"40\" rowspan=\"1\"></td><td colspan=\"2\"></td></tr></table>"_s,
         150},
        {"a couple: two tables, built anew",
         personTable(u"Man"_s, picture, 1) + span(u"<br/><br/>"_s, " font-weight:bold;", 13.5) +
             personTable(u"Wife"_s, picture, 2),
         290},
        {"the first shape again", personTable(u"Otto"_s, picture, 2), 290},
    };
    // Lives through both rounds and is shared by the cases, so what one text leaves behind would
    // show in the next.
    TableHtmlImport::Kept kept;
    // Twice through, the second time every shape kept.
    for (int round = 0; round < 2; ++round) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            RichTextDocument anew;
            ASSERT_TRUE(TableHtmlImport::build(anew, c.html));
            RichTextDocument copied;
            // The document starts with other text, which the build has to replace entirely.
            copied.setPlainText(u"replaced"_s);
            // Passing the kept tables is the one difference from the call above, so any deviation
            // comes from copying.
            ASSERT_TRUE(TableHtmlImport::build(copied, c.html, &kept));
            EXPECT_EQ(structure(copied).toStdString(), structure(anew).toStdString());
            const QImage a = rendered(anew, c.width);
            const QImage b = rendered(copied, c.width);
            EXPECT_EQ(copied.documentLayout()->documentSize(), anew.documentLayout()->documentSize());
            EXPECT_TRUE(a == b) << "drawn differently";
        }
    }
    // One empty table per shape: the person tables with two events (with a picture), without one,
    // without events, with five; the events table; the empty cells. The couple is not one table.
    EXPECT_EQ(kept.tableCount(), 6u);
}

// HTML of any other form is left to the import, the document untouched.
TEST(TableHtmlImportTest, OtherHtmlIsRefusedAndTheDocumentKept)
{
    // The opening of a table with one cell, left open for the cases to complete or to leave
    // unclosed.
    const QString cell = u"<table cellspacing=\"0\" cellpadding=\"1\"><tr><td>"_s;
    // Spaces and tabs are refused where the import would fold or drop them. U+2028 and U+FFFC are
    // what a document itself stores for a line break and for a picture, so in a text they would be
    // mistaken for those. Tables must be complete: with a first row two columns wide, a second row
    // of one cell leaves a gap, and a row span of 2 needs a second row.
    const Case cases[] = {
        {"a paragraph", u"<p>text</p>"_s, 0},
        {"a bold tag", u"<b>text</b>"_s, 0},
        {"text outside a span", u"text"_s, 0},
        {"a centred division", u"<div align=\"center\">"_s + span(u"Name"_s) + u"</div>"_s, 0},
        {"a colour", u"<span style=\"font-family:'A'; font-size:9.0pt; color:#ff0000;\">x</span>"_s, 0},
        {"no size", u"<span style=\"font-family:'A';\">x</span>"_s, 0},
        {"two spaces, folded by the import", span(u"a  b"_s), 0},
        {"a leading space", span(u" a"_s), 0},
        {"a space before a break", span(u"a <br/>b"_s), 0},
        {"a tab", span(u"a\tb"_s), 0},
        {"an entity of another kind", span(u"&nbsp;"_s), 0},
        {"a line separator of the text's own", span(u"a\u2028b"_s), 0},
        {"a control character", span(u"a\u0001b"_s), 0},
        {"an object mark", span(u"a\ufffcb"_s), 0},
        {"a nested span",
         u"<span style=\"font-family:'A'; font-size:9.0pt;\">"_s + span(u"x"_s) + u"</span>"_s, 0},
        {"a table border", u"<table border=\"1\"><tr><td></td></tr></table>"_s, 0},
        {"a row short of a cell",
         u"<table cellspacing=\"0\" cellpadding=\"1\"><tr><td colspan=\"2\"></td></tr><tr><td></td></tr></table>"_s,
         0},
        {"a row span beyond the table",
         u"<table cellspacing=\"0\" cellpadding=\"1\"><tr><td rowspan=\"2\"></td></tr></table>"_s, 0},
        {"an unclosed table", cell + span(u"x"_s) + u"</td></tr>"_s, 0},
        {"a picture from a file",
         cell + u"<img src=\"file:///etc/x.png\" width=\"3\" height=\"3\"/></td></tr></table>"_s, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RichTextDocument document;
        document.setPlainText(u"kept"_s);
        EXPECT_FALSE(TableHtmlImport::build(document, c.html));
        // Some cases go wrong late, such as the unclosed table, so the HTML must have been checked
        // to its end before the document is changed.
        EXPECT_EQ(document.toPlainText(), u"kept"_s);
    }
}

// A measurer gives each text the size a new document in the application's font lays it out at,
// on any thread: chart texts and texts of other forms (those in the document's default font above
// all), wrapped, accented, empty, with pictures, in several fonts and widths.
TEST(RichTextMeasurerTest, SizesAreThoseOfADocumentInTheApplicationsFont)
{
    const QString picture = pictureHtml();
    // Only the opening of the span; the case that uses it adds the text and the closing tag.
    const QString serif = u"<span style=\"font-family:'DejaVu Serif'; font-size:15.0pt;\">"_s;
    const Case cases[] = {
        {"a couple with pictures",
         personTable(u"Man"_s, picture, 1) + span(u"<br/><br/>"_s, " font-weight:bold;", 13.5) +
             personTable(u"Wife"_s, picture, 2),
         290},
        {"a long name wrapped",
         personTable(u"Johann Sebastian Wilhelm Maximilian von Hohenzollern"_s, picture, 3), 120},
        {"a word wider than the box", personTable(u"Maximilianhohenzollernwilhelmsen"_s, QString(), 1), 60},
        {"accents and other scripts", personTable(u"Zoë Ångström-Øster, Łódź ὈΔΥΣΣΕΎΣ"_s, picture, 2), 200},
        {"empty cells only",
         u"<table cellspacing=\"0\" cellpadding=\"1\" width=\"100%\"><tr><td colspan=\"3\"></td></tr><tr><td width=\"40\" rowspan=\"1\"></td><td colspan=\"2\"></td></tr></table>"_s,
         150},
        {"another font and size", serif + u"Anna Maria<br/>Schmidt</span>"_s, 90},
        {"wide", personTable(u"Mary"_s, picture, 4), 1000},
        {"a paragraph in the default font",
         u"<p>No children found for this family, and no partner either</p>"_s, 110},
        {"bold in the default font", u"<b>Born</b> 12 MAR 1850 in <i>Hamburg</i>"_s, 70},
    };
    std::vector<QSizeF> expected;
    for (const Case &c : cases) {
        // A new document for each text, so the expected sizes owe nothing to the texts before.
        RichTextDocument document;
        expected.push_back(document.layOut(c.html, c.width));
    }
    const auto measureAll = [&cases] {
        // One measurer serves the whole list, so a font, width or table left over from one text
        // would spoil the size of the next. Each call makes its own, so threads do not share one.
        const RichTextMeasurer measurer;
        std::vector<QSizeF> sizes;
        for (const Case &c : cases)
            sizes.push_back(measurer.size(c.html, c.width));
        return sizes;
    };
    // Goes by position: sizes and wanted must be in the order of cases and as long.
    const auto compare = [&cases](const std::vector<QSizeF> &sizes, const std::vector<QSizeF> &wanted) {
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(sizes[i], wanted[i])
                << cases[i].name << ": " << sizes[i].width() << " x " << sizes[i].height() << ", not "
                << wanted[i].width() << " x " << wanted[i].height();
    };
    {
        SCOPED_TRACE("the main thread");
        compare(measureAll(), expected);
    }
    // Several threads at once, as the charts measure their boxes.
    std::vector<std::vector<QSizeF>> found(4);
    // The result vector has its four elements before the first thread starts and is not resized,
    // so each thread can fill its own element through a reference without a lock.
    std::vector<std::thread> threads;
    for (auto &sizes : found)
        threads.emplace_back([&sizes, &measureAll] { sizes = measureAll(); });
    // The sizes may be read once their thread has ended; the comparisons then run on the main
    // thread.
    for (std::thread &thread : threads)
        thread.join();
    for (const auto &sizes : found) {
        SCOPED_TRACE("a helper thread");
        compare(sizes, expected);
    }

    // Another application font: a measurer made afterwards lays out in it.
    const QFont before = QGuiApplication::font();
    QGuiApplication::setFont(QFont(u"DejaVu Serif"_s, 14));
    // The last but one case, the paragraph that names no font and so follows the application's.
    const Case &plain = cases[std::size(cases) - 2];
    RichTextDocument document;
    const QSizeF inNewFont = document.layOut(plain.html, plain.width);
    // Made after the font change, since that is what the test is about; the earlier measurers are
    // gone by now.
    const QSizeF measured = RichTextMeasurer().size(plain.html, plain.width);
    QGuiApplication::setFont(before);
    // Shows that the new font does change the size. Without this, a measurer still using the old
    // font could pass the check below.
    EXPECT_NE(inNewFont, expected[std::size(cases) - 2]);
    EXPECT_EQ(measured, inNewFont);
}
