/*
 * Builds small documents with RichTextBuilder and reads the plain text, character formats and
 * table layout back with Qt's own classes. The builder writes into the QTextDocument it is given,
 * so the order of calls is the order of the text. A table takes three steps:
 * insertNewTableWithColumns() gives a RichTextTable that is not yet in the document,
 * insertTableCellInTable() fills it, and closeTable() lets later text continue behind it. A cell
 * that does not fit comes back as an invalid QTextTableCell.
 */
#include "platform/appearance/RichTextBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Sets the weight alone. The other properties stay unset, which lets rich cell content keep its
// own font family and slant when this format is applied to it.
QTextCharFormat boldFormat()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    return format;
}

// The format of the character at the position (the one after it).
QTextCharFormat formatAt(QTextDocument &document, int position)
{
    QTextCursor cursor(&document);
    // Inside a block, charFormat() describes the character before the cursor, so the cursor goes
    // one place further: for position 0 it stands at 1.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

TEST(RichTextBuilderTest, AppendsTextsWithTheirFormatsAndLineBreaks)
{
    QTextDocument document;
    RichTextBuilder builder(document);
    builder.appendString(QStringLiteral("Name"), boldFormat());
    builder.appendStringWithAttributesAndLineBreak(QStringLiteral(" Surname"), QTextCharFormat(), true);
    builder.appendStringWithAttributesAndLineBreak(QString(), boldFormat(), true); // absent: nothing at all
    builder.appendStringWithAttributesAndLineBreak(QStringLiteral(""), QTextCharFormat(),
                                                   true); // an empty line
    builder.appendString(QStringLiteral("<b>1900</b> & more"), QTextCharFormat());

    EXPECT_EQ(document.toPlainText(), QStringLiteral("Name Surname\n\n<b>1900</b> & more"));
    EXPECT_EQ(formatAt(document, 0).fontWeight(), QFont::Bold);
    // "Name" fills positions 0 to 3 and " Surname" follows from 4, so 6 lies inside the second
    // text, where bold must not have carried over.
    EXPECT_NE(formatAt(document, 6).fontWeight(), QFont::Bold);
    // toPlainText() shows a line separator inside a block as a line feed too; the block count
    // proves that the two breaks started new blocks.
    EXPECT_EQ(document.blockCount(), 3);
}

TEST(RichTextBuilderTest, TruncationKeepsTheFirstCharactersAndAddsDots)
{
    struct Case {
        const char *text;
        int n;
        const char *expected;
    };
    // The limit counts the kept characters without the dots: "abcdef" with 5 becomes "abcde...",
    // eight characters long. A text of exactly the limit stays whole, and with limit 0 any
    // character at all leaves just the dots.
    const Case cases[] = {
        {"abcde", 5, "abcde"}, {"abcdef", 5, "abcde..."}, {"abcdefghij", 3, "abc..."},
        {"", 0, ""},           {"x", 0, "..."},
    };
    for (const Case &c : cases) {
        QTextDocument document;
        RichTextBuilder builder(document);
        builder.appendStringWithAttributesAndLineBreakTruncateAfterCharacters(QString::fromUtf8(c.text),
                                                                              boldFormat(), true, c.n);
        EXPECT_EQ(document.toPlainText(), QString::fromUtf8(c.expected) + u'\n') << c.text << " " << c.n;
    }
    QTextDocument document;
    RichTextBuilder(document).appendStringWithAttributesAndLineBreakTruncateAfterCharacters(
        QString(), boldFormat(), true, 2);
    // An absent text adds neither dots nor the line break asked for.
    EXPECT_TRUE(document.isEmpty());
}

TEST(RichTextBuilderTest, TableCellsTakeTheirPlacesWithoutBorderAndWithFixedOrFreeWidths)
{
    QTextDocument document;
    RichTextBuilder builder(document);
    builder.appendStringWithAttributesAndLineBreak(QStringLiteral("Events"), boldFormat(), true);
    const std::unique_ptr<RichTextTable> table = builder.insertNewTableWithColumns(2);
    EXPECT_EQ(table->table(), nullptr);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Events\n")); // nothing inserted yet

    // The numbers are column, row, column span, row span and width, while Qt's cellAt() below
    // takes the row first. Width 0 leaves the column free.
    const QTextTableCell wide =
        builder.insertTableCellInTable(*table, 0, 0, 1, 1, 80, QStringLiteral("Birth"), boldFormat());
    const QTextTableCell free = builder.insertTableCellInTable(
        *table, 1, 0, 1, 1, 0, QStringLiteral("1 May 1900 in Bern"), QTextCharFormat());
    const QTextTableCell empty =
        builder.insertTableCellInTable(*table, 0, 1, 2, 1, 0, QString(), boldFormat());
    builder.closeTable(*table);
    builder.appendString(QStringLiteral("after"), QTextCharFormat());

    ASSERT_NE(table->table(), nullptr);
    QTextTable *textTable = table->table();
    EXPECT_EQ(textTable->rows(), 2);
    EXPECT_EQ(textTable->columns(), 2);
    EXPECT_EQ(textTable->format().border(), 0);
    EXPECT_EQ(textTable->format().cellPadding(), 1);
    // The cells were returned while the table was still growing; adding the second row and joining
    // its columns must not have made the earlier ones invalid.
    ASSERT_TRUE(wide.isValid() && free.isValid() && empty.isValid());
    EXPECT_EQ(empty.columnSpan(), 2);

    auto cellText = [](const QTextTableCell &cell) {
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    EXPECT_EQ(cellText(textTable->cellAt(0, 0)), QStringLiteral("Birth"));
    EXPECT_EQ(cellText(textTable->cellAt(0, 1)), QStringLiteral("1 May 1900 in Bern"));
    EXPECT_EQ(cellText(textTable->cellAt(1, 0)), QString());
    EXPECT_EQ(textTable->cellAt(0, 0).firstCursorPosition().charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(document.toPlainText().endsWith(QStringLiteral("after")));

    // The fixed column is laid out 80 points wide (padding included); the free one takes the rest.
    document.setTextWidth(400);
    // The joined cell in the second row has width 0 and covers both columns, yet the first column
    // keeps its fixed 80.
    const QList<QTextLength> widths = textTable->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_EQ(widths[0].type(), QTextLength::FixedLength);
    EXPECT_EQ(widths[0].rawValue(), 80);
    EXPECT_EQ(widths[1].type(), QTextLength::VariableLength);
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    // Both cells have the same padding, so it cancels out in the difference of the left edges
    // below.
    const QRectF first = layout->blockBoundingRect(textTable->cellAt(0, 0).firstCursorPosition().block());
    const QRectF second = layout->blockBoundingRect(textTable->cellAt(0, 1).firstCursorPosition().block());
    EXPECT_NEAR(second.left() - first.left(), 80, 1.0);
}

TEST(RichTextBuilderTest, RichCellContentKeepsItsOwnFormatsWhereTheAttributesNameNone)
{
    QTextDocument source;
    QTextCursor cursor(&source);
    QTextCharFormat serif;
    serif.setFontFamilies({QStringLiteral("Serif")});
    serif.setFontItalic(true);
    cursor.insertText(QStringLiteral("Anna"), serif);

    QTextDocument document;
    RichTextBuilder builder(document);
    const std::unique_ptr<RichTextTable> table = builder.insertNewTableWithColumns(1);
    const QTextTableCell cell =
        builder.insertTableCellInTable(*table, 0, 0, 1, 1, 0, QTextDocumentFragment(&source), boldFormat());
    ASSERT_TRUE(cell.isValid());
    QTextCursor inCell = cell.firstCursorPosition();
    // One step into the cell puts the cursor behind the "A", so charFormat() gives the format of
    // the inserted text.
    inCell.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat format = inCell.charFormat();
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{QStringLiteral("Serif")});
    EXPECT_TRUE(format.fontItalic());
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
}

TEST(RichTextBuilderTest, CellsOutsideTheTableAreRefused)
{
    QTextDocument document;
    RichTextBuilder builder(document);
    const std::unique_ptr<RichTextTable> table = builder.insertNewTableWithColumns(2);
    // With two columns the valid ones are 0 and 1. Column 2 is outside, column 1 with a span of 2
    // would reach column 2, and row -1 does not exist.
    EXPECT_FALSE(builder.insertTableCellInTable(*table, 2, 0, 1, 1, 0, QStringLiteral("x"), {}).isValid());
    EXPECT_FALSE(builder.insertTableCellInTable(*table, 1, 0, 2, 1, 0, QStringLiteral("x"), {}).isValid());
    EXPECT_FALSE(builder.insertTableCellInTable(*table, 0, -1, 1, 1, 0, QStringLiteral("x"), {}).isValid());
    // The refusal comes before the table is made, so three bad cells leave the document untouched.
    EXPECT_EQ(table->table(), nullptr);
    EXPECT_TRUE(document.isEmpty());
}

} // namespace
