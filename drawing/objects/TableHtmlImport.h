#pragma once
// The rich text the charts write for their boxes, built into a document with a text cursor
// instead of Qt's HTML import: spans in a font (family, size in points, bold, italic) with line
// breaks, tables of rows and cells (column and row spans, a column width in pixels) and inline
// pictures. Qt's import parses the style sheet of every span and builds its formats one by one;
// for a chart of thousands of boxes that was most of its first build. The document comes out
// as the import makes it (the same frames, blocks and formats, laid out alike); HTML outside that
// form is refused and left to the import.

#include <QByteArray>
#include <QString>
#include <QTextDocumentFragment>

#include <unordered_map>

class QTextDocument;

namespace TableHtmlImport {

// The empty tables built so far, by their shape (rows, cells and their spans, widths and
// spacing): a text that is one such table is built as a copy of it with its cells filled, which
// spares making its cells and merging them again. A chart's boxes come in a few shapes. Made and
// used on one thread.
class Shapes {
public:
    Shapes() = default;
    Shapes(const Shapes &) = delete;
    Shapes &operator=(const Shapes &) = delete;

    // How many shapes are kept.
    size_t size() const { return m_tables.size(); }
    const QTextDocumentFragment *find(const QByteArray &shape) const;
    const QTextDocumentFragment &insert(const QByteArray &shape, QTextDocumentFragment table);

private:
    // Bounded: an overflow starts afresh.
    static constexpr size_t maximumCount = 256;
    std::unordered_map<QByteArray, QTextDocumentFragment> m_tables;
};

// Replaces the document's text with the HTML; false (the document untouched) when the HTML is not
// of the charts' form. With shapes, a table is copied from the one of its shape kept there (made
// and kept first if there is none); the document comes out the same either way.
bool build(QTextDocument &document, const QString &html, Shapes *shapes = nullptr);

} // namespace TableHtmlImport
