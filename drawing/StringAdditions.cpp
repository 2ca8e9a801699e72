#include "drawing/StringAdditions.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// The layout box is this tall; text below it is not laid out.
constexpr qreal LayoutBoxHeight = 100000;
// Qt's layout works in 26.6 fixed point; wider lines than this are as good as unbounded.
constexpr qreal WidestLine = 1.0e7;

} // namespace

qreal StringAdditions::getHeightOfStringWhenDrawingWithWidth(const QString &string, qreal width,
                                                             const QFont &withAttributes)
{
    if (string.isEmpty())
        return 0;
    // QTextLayout breaks lines only at the Unicode line separator.
    QString text = string;
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);

    const qreal lineWidth = width > 0 ? std::min(width, WidestLine) : 0;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, withAttributes);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);

    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        // QTextLine::height() rounds up to whole pixels; the lines' true heights are summed.
        const qreal lineHeight = line.ascent() + line.descent() + std::max<qreal>(line.leading(), 0);
        if (height + lineHeight > LayoutBoxHeight)
            break;
        line.setPosition(QPointF(0, height));
        height += lineHeight;
    }
    layout.endLayout();
    return height;
}

qreal StringAdditions::getHeightOfStringWhenDrawingWithWidth(QTextDocument &attributedString, qreal width)
{
    const qreal oldWidth = attributedString.textWidth();
    const qreal oldMargin = attributedString.documentMargin();
    attributedString.setDocumentMargin(0);
    attributedString.setTextWidth(width > 0 ? std::min(width, WidestLine) : 0);
    const qreal height = attributedString.documentLayout()->documentSize().height();
    attributedString.setDocumentMargin(oldMargin);
    attributedString.setTextWidth(oldWidth);
    return std::min(height, LayoutBoxHeight);
}

qreal StringAdditions::getWidthOfStringWithAttributes(const QString &string, const QFont &withAttributes)
{
    return QFontMetricsF(withAttributes).horizontalAdvance(string) + 1;
}
