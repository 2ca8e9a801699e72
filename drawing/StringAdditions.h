#pragma once
// Text measuring of the drawing library: the height a plain or a rich text takes when wrapped to
// a width, and the width of a one-line string. Needs a QGuiApplication (font metrics).

#include <QtGlobal>

class QFont;
class QString;
class QTextDocument;

class StringAdditions final {
public:
    StringAdditions() = delete;

    // Height of the string laid out in the font in lines of the width, measured from the top of
    // the first line (each line's height includes the font's leading), wrapping at word
    // boundaries and inside a word that is wider than a line; line breaks in the string start new
    // lines. Lines below 100000 points are not laid out. A width that is not positive leaves one
    // character per line; an empty string answers 0. Not rounded.
    static qreal getHeightOfStringWhenDrawingWithWidth(const QString &string, qreal width,
                                                       const QFont &withAttributes);

    // Height of the rich text laid out with its own attributes in lines of the width, without a
    // document margin; at most 100000. The document is laid out in place (a copy would lose the
    // resource rules of its class) and gets its own width and margin back. Not rounded.
    static qreal getHeightOfStringWhenDrawingWithWidth(QTextDocument &attributedString, qreal width);

    // Width of the string on one line in the font, plus 1; 1 for an empty string.
    static qreal getWidthOfStringWithAttributes(const QString &string, const QFont &withAttributes);
};
