#pragma once
// The common simple form of a text box's rich text, laid out and drawn without an HTML document:
// text with bold, italic and coloured runs and line breaks, left-aligned. A rich text document
// parses the HTML, builds its frame and block structure and lays it out; for a chart of thousands
// of boxes that is most of the first drawing. The lines land on the same pixels as the document's
// (each line its whole-pixel height below the last, leading included); anything else the text
// holds is left to the document (fromHtml answers nothing).

#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

class SimpleRichText final {
public:
    // The text of html when it holds only text, single spaces between words, the entities
    // &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric ones, <b>, <i>, <br/>, <span
    // style="color:#rrggbb"> and their end tags, and reads left to right; null otherwise.
    static std::unique_ptr<SimpleRichText> fromHtml(const QString &html);

    // Lays the text out in lines of the width in the application's font; false when a line is
    // wider than the width (a word broken inside is left to the document, which lays it out its
    // own way).
    bool layOut(qreal width);
    // The laid-out lines' width (the widest) and height.
    QSizeF size() const { return m_size; }
    // Draws the lines with their top left at the point, black where no colour is given.
    void draw(QPainter &painter, const QPointF &topLeft, const QRectF &clip) const;

private:
    SimpleRichText() = default;

    QTextLayout m_layout;
    QSizeF m_size;
};
