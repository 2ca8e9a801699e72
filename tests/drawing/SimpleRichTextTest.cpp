/*
 * Checks that SimpleRichText draws and measures simple HTML just as a RichTextDocument does, and
 * hands back what it cannot treat alike. Work goes in two steps that can each refuse: fromHtml
 * gives no object for HTML outside its subset, and layOut returns false for a width at which a
 * word would have to be broken. After both succeed, draw may be called repeatedly. The pixel test
 * paints the same text both ways through renderRichText and compares the images without tolerance.
 */
#include "drawing/objects/SimpleRichText.h"

#include "drawing/objects/RichTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using RichTextPaint = std::function<void(QPainter &, const QRectF &area)>;

// Drawn as a chart's PNG draws a text box: scaled down (or turned), antialiased, from an origin
// off the pixel grid.
QImage renderRichText(const QTransform &transform, const RichTextPaint &paint, const QRectF &area)
{
    QImage image(320, 220, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setTransform(transform);
    // Comes after setTransform, which would replace it. The shift is in the text's own units and
    // so is scaled and turned too: at a scale of 0.256, 3.3 becomes about 0.84 pixels.
    painter.translate(3.3, 2.7);
    paint(painter, area);
    painter.end();
    return image;
}

// The reference painter. It keeps copies of its arguments, since it runs after this function has
// returned.
RichTextPaint byDocument(const QString &html, qreal width)
{
    return [html, width](QPainter &painter, const QRectF &area) {
        RichTextDocument document;
        document.setRichText(html);
        // A text document has a margin of its own by default, which would shift the text against
        // the one drawn at (0, 0).
        document.setDocumentMargin(0);
        document.setTextWidth(width);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = area;
        // Fixes the text colour, which would otherwise come from the application's palette.
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
    };
}

// Keeps a reference, so the text must outlive the returned function, and it must have been laid
// out before that function runs.
RichTextPaint bySimpleText(const SimpleRichText &text)
{
    return [&text](QPainter &painter, const QRectF &area) { text.draw(painter, QPointF(0, 0), area); };
}

struct HtmlCase {
    const char *name;
    QString html;
    qreal width;
};

bool isBlankImage(const QImage &image)
{
    QImage empty(image.size(), image.format());
    empty.fill(Qt::transparent);
    return image == empty;
}

TEST(SimpleRichText, DrawsThePixelsOfTheDocument)
{
    // Points are turned first and then moved right. Turning by 30 degrees swings the lower left
    // corner (0, 200) to x -100; the shift brings it back to 50, inside the image.
    QTransform turned;
    turned.translate(150, 0).rotate(30);
    const QTransform chart = QTransform::fromScale(0.256, 0.256);
    const QTransform large = QTransform::fromScale(1.7, 1.7);
    // These stay within the subset fromHtml accepts. The entities cover named, decimal and
    // hexadecimal forms: 196 is Ä and hexadecimal 42 is B. A space may follow a closing tag, while
    // one before an opening tag is refused in a test further down.
    const HtmlCase cases[] = {
        {"a person", u"<b>Person 17</b><br/><i>* 1817</i>"_s, 146},
        {"plain", u"Anna Weber"_s, 146},
        {"coloured and nested",
         u"<b><i>Anna</i> Weber</b><br><span style=\"color:#a02020\">\u271D 1950</span>"_s, 146},
        {"entities", u"Smith &amp; Sons &lt;1901&gt; &quot;Old&quot; &#196;nne&nbsp;&#x42;erg"_s, 200},
        {"wrapped at spaces", u"<b>Maria Magdalena Catharina</b> von Hohenzollern und Sigmaringen"_s, 120},
        {"line breaks", u"one<br/>two<br />three<br/><br/>five"_s, 146},
        {"bold over a line break", u"<b>Anna<br/>Weber</b> und Karl<br/><i>Berg</i>"_s, 146},
        {"bold runs in a line", u"a<b>b</b>c<i>d</i>e f<b>g</b>"_s, 146},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<SimpleRichText> simple = SimpleRichText::fromHtml(c.html);
        // The null check has to come first, as layOut is called on the object. A refusal fails
        // this case but lets the others run.
        if (!simple || !simple->layOut(c.width)) {
            ADD_FAILURE() << "not laid out without a document";
            continue;
        }
        const QRectF area(0, 0, c.width, 200);
        // One layout is drawn under four transforms, so drawing must not depend on the scale the
        // text was laid out for or change the layout.
        for (const QTransform &transform : {QTransform(), chart, turned, large}) {
            const QImage expected = renderRichText(transform, byDocument(c.html, c.width), area);
            // Two blank images would be equal and prove nothing.
            EXPECT_FALSE(isBlankImage(expected));
            EXPECT_EQ(renderRichText(transform, bySimpleText(*simple), area), expected);
        }
    }
}

TEST(SimpleRichText, IsAsTallAsTheDocument)
{
    const QString html = u"<b>Person 17</b><br/><i>* 1817 in a town with a very long name</i>"_s;
    for (const qreal width : {60.0, 146.0, 400.0}) {
        SCOPED_TRACE(width);
        const std::unique_ptr<SimpleRichText> simple = SimpleRichText::fromHtml(html);
        ASSERT_TRUE(simple);
        ASSERT_TRUE(simple->layOut(width));
        RichTextDocument document;
        document.setRichText(html);
        document.setDocumentMargin(0);
        document.setTextWidth(width);
        // Heights must match exactly, since the boxes around the text depend on them. The width is
        // merely held to the given limit.
        EXPECT_EQ(simple->size().height(), document.size().height());
        EXPECT_LE(simple->size().width(), width);
    }
}

TEST(SimpleRichText, LeavesEverythingElseToTheDocument)
{
    // Many of these are one step away from an accepted text: a capital tag name, a named colour in
    // place of a hexadecimal one, a doubled or outer space, an entity without its semicolon, a
    // character beyond 16 bits, right-to-left letters. A refusal is a null pointer, on which the
    // caller falls back to the document.
    const char *const html[] = {
        "<p>Anna</p>",
        "<p align=\"center\">Anna</p>",
        "<!DOCTYPE HTML><html><body>Anna</body></html>",
        "<u>Anna</u>",
        "<B>Anna</B>",
        "<span style=\"color:red\">Anna</span>",
        "<span style=\"font-size:20pt\">Anna</span>",
        "<img src=\"data:image/png;base64,AAAA\"/>",
        "Anna</b>",
        "Anna  Berg",
        " Anna",
        "Anna ",
        "Anna <b>Berg</b>",
        "Anna<br/> Berg",
        "Anna\nBerg",
        "Anna\tBerg",
        "&unknown; Anna",
        "&#10;Anna",
        "&#x1F600;",
        "Anna &amp",
        "<b",
        "\u05E9\u05E8\u05D4",
    };
    for (const char *text : html) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SimpleRichText::fromHtml(QString::fromUtf8(text)));
    }
}

TEST(SimpleRichText, LeavesWordsBrokenInsideToTheDocument)
{
    const HtmlCase cases[] = {
        {"a word wider than the box", u"Schwarzwaldhochstraße"_s, 40},
        {"a line ending at a hyphen", u"Hohenzollern-Sigmaringen"_s, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<SimpleRichText> simple = SimpleRichText::fromHtml(c.html);
        // The HTML itself is accepted here; whether a word must be broken depends on the width, so
        // the refusal can come no earlier than layOut.
        ASSERT_TRUE(simple);
        EXPECT_FALSE(simple->layOut(c.width));
        // The same object is laid out again after a refusal: a failed attempt must leave it usable
        // for another width.
        EXPECT_TRUE(simple->layOut(400)) << "on one line";
    }
}

} // namespace
