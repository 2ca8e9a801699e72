#pragma once
// Text measuring of the drawing library: the height a plain string takes when wrapped to a width.
// Needs a QGuiApplication (font metrics).

#include <QtGlobal>

class QFont;
class QString;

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
};
