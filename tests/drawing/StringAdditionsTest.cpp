/*
 * Checks the text measuring of StringAdditions: the height of plain or rich text wrapped to a
 * width, and the width of a text on one line. The fixture fixes a font and its line spacing, so
 * that plain heights can be read as numbers of lines instead of pixels that vary with the font.
 * The tests then cover line ends, unusable widths, very long texts and the restoring of a document
 * that was measured.
 */
#include "drawing/StringAdditions.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class StringHeightTest : public testing::Test {
protected:
    StringHeightTest()
    {
        m_font = QFont(QStringLiteral("DejaVu Sans"));
        // A size in pixels does not depend on the resolution of the screen, as one in points
        // would.
        m_font.setPixelSize(20);
        // Taken after the size is set; the unit in which lines() counts.
        m_line = QFontMetricsF(m_font).lineSpacing();
    }

    qreal height(const QString &text, qreal width) const
    {
        return StringAdditions::getHeightOfStringWhenDrawingWithWidth(text, width, m_font);
    }
    // The number of lines a height stands for.
    qreal lines(qreal h) const { return h / m_line; }

    QFont m_font;
    qreal m_line = 0;
};

const QString Sentence = QStringLiteral("The family tree grows with every generation that is entered.");

TEST_F(StringHeightTest, CountsTheLinesOfTheWrappedText)
{
    struct Case {
        const char *name;
        QString text;
        qreal width;
        int lines;
        bool atLeast = false; // where the glyph widths decide how many pieces a word breaks into
    };
    // A carriage return followed by a line feed is one line end, so that text has 3 lines and not
    // 4. Zero, negative and NaN widths are treated alike: one character to a line, hence 3 for
    // "abc". An infinite width leaves the sentence on one line.
    const Case cases[] = {
        {"one word", QStringLiteral("Family"), 500, 1},
        {"sentence on one wide line", Sentence, 5000, 1},
        {"line feeds", QStringLiteral("one\ntwo\nthree"), 500, 3},
        {"carriage returns and CRLF", QStringLiteral("one\r\ntwo\rthree"), 500, 3},
        {"empty line between", QStringLiteral("one\n\nthree"), 500, 3},
        {"word wider than the line is broken", QStringLiteral("Genealogy"), 30, 3, true},
        {"words wrap one to a line", QStringLiteral("aa bb cc"), 35, 3},
        {"no width: a character a line", QStringLiteral("abc"), 0, 3},
        {"negative width", QStringLiteral("abc"), -10, 3},
        {"not a number", QStringLiteral("abc"), std::numeric_limits<qreal>::quiet_NaN(), 3},
        {"unbounded width", Sentence, std::numeric_limits<qreal>::infinity(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qreal h = height(c.text, c.width);
        // Fatal, because rounding a height that is not finite gives no meaningful number of lines.
        ASSERT_TRUE(std::isfinite(h));
        if (c.atLeast) {
            EXPECT_GE(std::lround(lines(h)), c.lines);
        } else {
            // A hundredth of a line is allowed, so a height must be a whole number of line
            // spacings, without extra margin.
            EXPECT_NEAR(lines(h), c.lines, 0.01);
        }
    }
}

TEST_F(StringHeightTest, GrowsAsTheWidthNarrows)
{
    const qreal widths[] = {2000, 600, 300, 150, 80, 40, 10};
    qreal previous = 0;
    for (qreal width : widths) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        const qreal h = height(Sentence, width);
        // Neighbouring widths may break the sentence into equally many lines, so equal heights are
        // accepted here. The strict comparisons after the loop rule out a height that never
        // changes.
        EXPECT_GE(h, previous);
        previous = h;
    }
    EXPECT_GT(height(Sentence, 150), height(Sentence, 600));
    EXPECT_GT(height(Sentence, 10), height(Sentence, 150));
}

TEST_F(StringHeightTest, EmptyStringTakesNoHeight)
{
    EXPECT_EQ(height(QString(), 100), 0);
}

TEST_F(StringHeightTest, TextBelowTheLayoutBoxIsNotLaidOut)
{
    // With more than 10 pixels to a line, 10000 lines pass the 100000 at which the layout box
    // ends.
    const QString manyLines = QStringLiteral("line\n").repeated(10000);
    const qreal h = height(manyLines, 500);
    EXPECT_LE(h, 100000);
    // Together with the check above: layout goes on until less than one further line would fit,
    // and a line cut by the end is not counted.
    EXPECT_GT(h, 100000 - m_line);
}

TEST_F(StringHeightTest, LargerFontTakesMoreHeight)
{
    QFont large = m_font;
    large.setPixelSize(40);
    EXPECT_GT(StringAdditions::getHeightOfStringWhenDrawingWithWidth(Sentence, 300, large),
              height(Sentence, 300));
}

TEST_F(StringHeightTest, RichTextAndOneLineWidths)
{
    QTextDocument text;
    text.setHtml(QStringLiteral("<p>one two three four five six seven eight nine ten</p>"));
    const qreal wide = StringAdditions::getHeightOfStringWhenDrawingWithWidth(text, 1000);
    const qreal narrow = StringAdditions::getHeightOfStringWhenDrawingWithWidth(text, 60);
    EXPECT_GT(wide, 0);
    // At 1000 the ten words fit on one line; at 60 they need several.
    EXPECT_GE(narrow, 2 * wide);
    // The document is passed in and measured at other widths, so its own must be put back. -1
    // means that no width was set.
    EXPECT_EQ(text.textWidth(), -1) << "the document keeps its own width";

    const QFont font = QGuiApplication::font();
    // One is added to the text's advance, so an empty string measures 0 + 1. The next check
    // expects the same extra for a word.
    EXPECT_EQ(StringAdditions::getWidthOfStringWithAttributes(QString(), font), 1);
    EXPECT_NEAR(StringAdditions::getWidthOfStringWithAttributes(QStringLiteral("Ancestors"), font),
                QFontMetricsF(font).horizontalAdvance(QStringLiteral("Ancestors")) + 1, 1e-9);
}

} // namespace
