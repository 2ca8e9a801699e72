/*
 * Appends formatted text and table cells at the end of a borrowed document, looking up the end
 * anew for each append, so that no position is kept between calls. Shortened and plain texts pass
 * through one append method. Both cell methods let prepareCell() create or grow the table, merge
 * spans and set widths, then insert their content and lay the attributes over it. The table handle
 * keeps the pointer to the document's table from its first cell on, so it belongs with that one
 * document.
 */
#include "platform/appearance/RichTextBuilder.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

QTextCursor endOf(QTextDocument &document)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

} // namespace

RichTextBuilder::RichTextBuilder(QTextDocument &document) : m_document(document) {}

void RichTextBuilder::appendString(const QString &text, const QTextCharFormat &withAttributes)
{
    appendStringWithAttributesAndLineBreak(text, withAttributes, false);
}

void RichTextBuilder::appendStringWithAttributesAndLineBreak(const QString &text,
                                                             const QTextCharFormat &withAttributes,
                                                             bool andLineBreak)
{
    // Tests for null, not for empty: an empty text with a line break still adds its line feed.
    if (text.isNull())
        return;
    QTextCursor cursor = endOf(m_document);
    // insertText takes characters only; a line feed in it starts a new paragraph.
    cursor.insertText(andLineBreak ? text + u'\n' : text, withAttributes);
}

void RichTextBuilder::appendStringWithAttributesAndLineBreakTruncateAfterCharacters(
    const QString &text, const QTextCharFormat &withAttributes, bool andLineBreak, int n)
{
    // With n = 5 "Genealogy" becomes "Genea...", while a text of exactly 5 characters stays whole.
    // A negative n switches the shortening off. The line feed is added after the cut, so it is
    // never counted or lost.
    if (!text.isNull() && n >= 0 && text.size() > n)
        appendStringWithAttributesAndLineBreak(text.left(n) + QStringLiteral("..."), withAttributes,
                                               andLineBreak);
    else
        appendStringWithAttributesAndLineBreak(text, withAttributes, andLineBreak);
}

std::unique_ptr<RichTextTable> RichTextBuilder::insertNewTableWithColumns(int n) const
{
    // A count below 1 becomes 1, as a table needs at least one column.
    return std::make_unique<RichTextTable>(qMax(1, n));
}

QTextTableCell RichTextBuilder::prepareCell(RichTextTable &table, int column, int row, int columnSpan,
                                            int rowSpan, qreal width)
{
    // Refuses before anything is inserted, so a bad position leaves the document unchanged. In a
    // table of 3 columns, column 2 with a span of 2 would end at 4 and is refused. Rows have no
    // upper limit, as the table grows downwards.
    if (column < 0 || row < 0 || columnSpan < 1 || rowSpan < 1 || column + columnSpan > table.columns())
        return {};
    if (!table.m_table) {
        QTextTableFormat format;
        format.setBorder(0);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        format.setCellPadding(1);
        format.setCellSpacing(0);
        format.setMargin(0);
        QTextCursor cursor = endOf(m_document);
        // The table starts with just the rows this cell needs; a cell in row 2 spanning 2 rows
        // needs 4. Later cells append whatever rows they lack.
        table.m_table = cursor.insertTable(row + rowSpan, table.columns(), format);
    } else if (table.m_table->rows() < row + rowSpan) {
        table.m_table->appendRows(row + rowSpan - table.m_table->rows());
    }
    QTextTable *textTable = table.m_table;
    // Merging comes before the lookup at the end, so that the cell returned is the merged one. Qt
    // takes rows before columns here, the reverse of this method's own order.
    if (columnSpan > 1 || rowSpan > 1)
        textTable->mergeCells(row, column, rowSpan, columnSpan);
    if (width > 0) {
        QTextTableFormat format = textTable->format();
        QList<QTextLength> widths = format.columnWidthConstraints();
        // Columns without a width so far are filled up with variable lengths, so widths fixed by
        // earlier cells survive and the others stay free.
        while (widths.size() < table.columns())
            widths.append(QTextLength());
        // A width of 120 over 3 spanned columns fixes each at 40.
        for (int i = column; i < column + columnSpan; ++i)
            widths[i] = QTextLength(QTextLength::FixedLength, width / columnSpan);
        format.setColumnWidthConstraints(widths);
        textTable->setFormat(format);
    }
    return textTable->cellAt(row, column);
}

void RichTextBuilder::formatCell(const QTextTableCell &cell, const QTextCharFormat &attributes)
{
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // Merging changes only the properties that the attributes name and keeps the rest of the
    // text's own format.
    cursor.mergeCharFormat(attributes);
    // The selection above has no characters to format in an empty cell, so the first block's
    // character format is set as well.
    QTextCursor blockCursor = cell.firstCursorPosition();
    blockCursor.mergeBlockCharFormat(attributes);
}

QTextTableCell RichTextBuilder::insertTableCellInTable(RichTextTable &table, int atColumn, int row,
                                                       int columnSpan, int rowSpan, qreal width,
                                                       const QString &content,
                                                       const QTextCharFormat &attributes)
{
    const QTextTableCell cell = prepareCell(table, atColumn, row, columnSpan, rowSpan, width);
    // With null content the cell keeps its span and width but gets no format; empty content goes
    // on and is formatted.
    if (!cell.isValid() || content.isNull())
        return cell;
    cell.firstCursorPosition().insertText(content, attributes);
    formatCell(cell, attributes);
    return cell;
}

QTextTableCell RichTextBuilder::insertTableCellInTable(RichTextTable &table, int atColumn, int row,
                                                       int columnSpan, int rowSpan, qreal width,
                                                       const QTextDocumentFragment &content,
                                                       const QTextCharFormat &attributes)
{
    const QTextTableCell cell = prepareCell(table, atColumn, row, columnSpan, rowSpan, width);
    if (!cell.isValid())
        return cell;
    // The fragment goes in with its own formats; the attributes must follow, because before the
    // insertion there is no text to merge them into.
    cell.firstCursorPosition().insertFragment(content);
    formatCell(cell, attributes);
    return cell;
}

void RichTextBuilder::closeTable(RichTextTable &)
{
    // Nothing to do: the document keeps a paragraph after every table, where appends go.
}
