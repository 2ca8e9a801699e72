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
#include <QTextCharFormat>
#include <QTextDocumentFragment>

#include <unordered_map>
#include <utility>
#include <vector>

class QTextDocument;

namespace TableHtmlImport {

// What earlier texts leave for the next ones, made and used on one thread. The empty tables by
// their shape (rows, cells and their spans, widths and spacing): a text that is one such table is
// built as a copy of it with its cells filled, which spares making its cells and merging them
// again. The formats of the span styles met: each is parsed once, not once per text. A chart's
// boxes come in a few shapes and styles.
class Kept {
public:
    Kept() = default;
    Kept(const Kept &) = delete;
    Kept &operator=(const Kept &) = delete;

    // How many empty tables are kept.
    size_t tableCount() const { return m_tables.size(); }
    const QTextDocumentFragment *table(const QByteArray &shape) const;
    const QTextDocumentFragment &insertTable(const QByteArray &shape, QTextDocumentFragment table);
    const QTextCharFormat *styleFormat(QStringView style) const;
    void insertStyleFormat(QStringView style, const QTextCharFormat &format);

private:
    // Bounded: an overflow starts afresh.
    static constexpr size_t maximumCount = 256;
    std::unordered_map<QByteArray, QTextDocumentFragment> m_tables;
    std::vector<std::pair<QString, QTextCharFormat>> m_styles;
};

// Replaces the document's text with the HTML; false (the document untouched) when the HTML is not
// of the charts' form. With kept, a text that is one table is copied from the empty one of its
// shape kept there (made and kept first if there is none), and span styles are read from there; the
// document comes out the same either way.
bool build(QTextDocument &document, const QString &html, Kept *kept = nullptr);

} // namespace TableHtmlImport
