#pragma once
// Builds multi-line, multi-style text piece by piece at the end of a QTextDocument: texts with
// character formats (optionally ending their line, optionally shortened) and tables of cells, as
// chart boxes, person charts, name overlays, list rows and the media browser need them. Needs no
// widgets. Text always goes in as plain characters: markup in it is shown, never interpreted.
//
// The builder borrows the document, which must outlive it.

#include <QString>
#include <QTextCharFormat>
#include <QTextDocumentFragment>
#include <QTextTableCell>

#include <memory>

class QTextDocument;
class QTextTable;

// A table being built: made by insertNewTableWithColumns(), it enters the document with its first
// cell.
class RichTextTable final {
public:
    explicit RichTextTable(int columns) : m_columns(columns) {}
    int columns() const { return m_columns; }
    // The document's table once a cell was added; nullptr before.
    QTextTable *table() const { return m_table; }

private:
    friend class RichTextBuilder;
    int m_columns;
    QTextTable *m_table = nullptr; // owned by the document
};

class RichTextBuilder final {
public:
    explicit RichTextBuilder(QTextDocument &document);

    QTextDocument &document() const { return m_document; }

    // Appends the text in the format; a null QString (the absent text) appends nothing.
    void appendString(const QString &text, const QTextCharFormat &withAttributes);
    // As above; with a line break the text is followed by a line feed in the same format.
    void appendStringWithAttributesAndLineBreak(const QString &text, const QTextCharFormat &withAttributes,
                                                bool andLineBreak);
    // As above; a text longer than n characters keeps its first n and gets "..." (n + 3 in all).
    void appendStringWithAttributesAndLineBreakTruncateAfterCharacters(const QString &text,
                                                                       const QTextCharFormat &withAttributes,
                                                                       bool andLineBreak, int n);

    // A new table of n columns; nothing enters the document until its first cell.
    std::unique_ptr<RichTextTable> insertNewTableWithColumns(int n) const;
    // Adds one cell at (row, column) spanning the given columns and rows, with no border and a
    // padding of 1 point; a width above 0 fixes the cell's columns to that many points (shared
    // out among spanned columns), else the layout sizes them. A null content leaves the cell
    // empty. The attributes go over the whole cell text; a rich content keeps every format of its
    // own that they do not name. Add cells row by row, column by column. Answers the cell; an
    // invalid cell when the position lies outside the table's columns or a span is below 1.
    QTextTableCell insertTableCellInTable(RichTextTable &table, int atColumn, int row, int columnSpan,
                                          int rowSpan, qreal width, const QString &content,
                                          const QTextCharFormat &attributes);
    QTextTableCell insertTableCellInTable(RichTextTable &table, int atColumn, int row, int columnSpan,
                                          int rowSpan, qreal width, const QTextDocumentFragment &content,
                                          const QTextCharFormat &attributes);
    // Ends the table: later text goes below it.
    void closeTable(RichTextTable &table);

private:
    QTextTableCell prepareCell(RichTextTable &table, int column, int row, int columnSpan, int rowSpan,
                               qreal width);
    void formatCell(const QTextTableCell &cell, const QTextCharFormat &attributes);

    QTextDocument &m_document;
};
