#pragma once
// The rich text the charts write for their boxes, built into a document with a text cursor
// instead of Qt's HTML import: spans in a font (family, size in points, bold, italic) with line
// breaks, tables of rows and cells (column and row spans, a column width in pixels) and inline
// pictures. Qt's import parses the style sheet of every span and builds its formats one by one;
// for a chart of thousands of boxes that was most of its first build. The document comes out
// as the import makes it (the same frames, blocks and formats, laid out alike); HTML outside that
// form is refused and left to the import.

#include <QString>

class QTextDocument;

namespace TableHtmlImport {

// Replaces the document's text with the HTML; false (the document untouched) when the HTML is not
// of the charts' form.
bool build(QTextDocument &document, const QString &html);

} // namespace TableHtmlImport
