#pragma once
// A string drawn wrapped in a rectangle exactly as QPainter::drawText(rect, flags, string) draws
// it, laid out once and drawn again from the kept layout while the string, the painter's font and
// device, the rectangle's width and height and the flags stay the same. drawText lays the string
// out anew on every call; a chart draws each free text several times (its shadow) on every repaint.

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;
class QRectF;

class WrappedText final {
public:
    WrappedText();
    ~WrappedText();

    // Draws as painter.drawText(rect, flags, string) does, with the painter's font and pen.
    // Flags other than the horizontal and vertical alignments and Qt::TextWordWrap, a right-to-left
    // painter, right-aligned right-to-left text, underlined or struck-out fonts and strings with
    // length variants (U+009C) are drawn by drawText itself.
    void draw(QPainter &painter, const QRectF &rect, int flags, const QString &string);

private:
    struct Layout;
    bool isCurrent(const QPainter &painter, const QRectF &rect, int flags, const QString &string) const;
    void layOut(const QPainter &painter, const QRectF &rect, int flags, const QString &string);

    std::unique_ptr<Layout> m_layout;
};
