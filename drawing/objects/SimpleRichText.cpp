/*
 * Parses a small subset of HTML straight into a QTextLayout, lays it out and draws it. fromHtml
 * goes through the text once, tracks the open tags in a Style and gathers the bare text and its
 * format ranges side by side; anything outside the subset makes it answer null. layOut must run
 * before draw, since it creates the lines that draw paints.
 */
#include "drawing/objects/SimpleRichText.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QTextOption>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Bold and italic are counters, not flags, so that closing the inner of two nested bold tags
// leaves the text bold.
struct Style {
    int bold = 0;
    int italic = 0;
    std::vector<QColor> colours; // of the open spans, innermost last

    bool isPlain() const { return bold == 0 && italic == 0 && colours.empty(); }
    QTextCharFormat format() const
    {
        QTextCharFormat format;
        if (bold > 0)
            format.setFontWeight(QFont::Bold);
        if (italic > 0)
            format.setFontItalic(true);
        if (!colours.empty())
            format.setForeground(colours.back());
        return format;
    }
    // Compares what shows, not the nesting: bold twice equals bold once, and of the colours only
    // the innermost counts. This keeps append from starting a range that would look like the one
    // before.
    bool operator==(const Style &other) const
    {
        return (bold > 0) == (other.bold > 0) && (italic > 0) == (other.italic > 0) &&
               (colours.empty() ? QColor() : colours.back()) ==
                   (other.colours.empty() ? QColor() : other.colours.back());
    }
};

// An unknown name or a refused number gives nullopt, which makes fromHtml give up. Both number
// forms work: #x41 and #65 are the letter A.
std::optional<QChar> entity(QStringView name)
{
    if (name == u"amp")
        return u'&';
    if (name == u"lt")
        return u'<';
    if (name == u"gt")
        return u'>';
    if (name == u"quot")
        return u'"';
    if (name == u"apos")
        return u'\'';
    if (name == u"nbsp")
        return QChar(QChar::Nbsp);
    if (!name.startsWith(u'#'))
        return std::nullopt;
    bool ok = false;
    const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                              : name.mid(1).toUInt(&ok, 10);
    // Spaces and breaks given as numbers follow rules of their own; characters beyond the
    // basic plane are rare enough for the document.
    if (!ok || code > 0xffff || !QChar(char16_t(code)).isPrint() || QChar(char16_t(code)).isSpace())
        return std::nullopt;
    return QChar(char16_t(code));
}

bool isLineBreak(QStringView tag)
{
    return tag == u"br" || tag == u"br/" || tag == u"br /";
}

// Applies the tag to the style; false for a tag the simple form does not hold.
bool applyTag(QStringView tag, Style &style)
{
    if (tag == u"b")
        ++style.bold;
    else if (tag == u"/b" && style.bold > 0)
        --style.bold;
    else if (tag == u"i")
        ++style.italic;
    else if (tag == u"/i" && style.italic > 0)
        --style.italic;
    else if (tag == u"/span" && !style.colours.empty())
        style.colours.pop_back();
    else if (tag.startsWith(u"span ")) {
        // Takes a colour of six hexadecimal digits, with an optional space before and an optional
        // semicolon after it; further style properties or attributes fail the match. An accepted
        // span pushes one colour, so its closing tag has one to pop.
        static const QRegularExpression colourStyle(uR"(^span style="color: ?(#[0-9a-fA-F]{6});?"$)"_s);
        const QRegularExpressionMatch match = colourStyle.match(tag);
        if (!match.hasMatch())
            return false;
        style.colours.push_back(QColor::fromString(match.capturedView(1)));
    } else
        return false;
    return true;
}

} // namespace

std::unique_ptr<SimpleRichText> SimpleRichText::fromHtml(const QString &html)
{
    QString text;
    text.reserve(html.size());
    QList<QTextLayout::FormatRange> ranges;
    Style style;
    Style styleOfRange;
    bool tagSeen = true; // the style may differ from the last range's only after a tag
    // Adds one character to the text and to the last range. tagSeen starts true so that the first
    // character opens a range, which ranges.back() relies on. A plain a followed by a bold b gives
    // two ranges of length 1, starting at 0 and 1.
    const auto append = [&](QChar c) {
        if (tagSeen && (ranges.isEmpty() || !(style == styleOfRange))) {
            styleOfRange = style;
            ranges.append({int(text.size()), 0, style.isPlain() ? QTextCharFormat() : style.format()});
        }
        tagSeen = false;
        text.append(c);
        ++ranges.back().length;
    };
    const qsizetype n = html.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = html[i];
        if (c == u'<') {
            const qsizetype end = html.indexOf(u'>', i + 1);
            if (end < 0)
                return nullptr;
            const QStringView tag = QStringView(html).mid(i + 1, end - i - 1);
            if (isLineBreak(tag))
                append(QChar::LineSeparator);
            else if (applyTag(tag, style))
                tagSeen = true;
            else
                return nullptr;
            i = end + 1;
        } else if (c == u'&') {
            const qsizetype end = html.indexOf(u';', i + 1);
            // The semicolon may stand at most 8 places after the ampersand, so a name has up to 7
            // characters. Without a semicolon end is -1 and fails the first test.
            const std::optional<QChar> resolved =
                end > i && end - i <= 8 ? entity(QStringView(html).mid(i + 1, end - i - 1)) : std::nullopt;
            if (!resolved)
                return nullptr;
            append(*resolved);
            i = end + 1;
        } else if (c == u' ') {
            // HTML folds white space around words and line breaks its own way: a single space
            // between two characters of text is the one case kept here.
            const bool between = !text.isEmpty() && text.back() != u' ' &&
                                 text.back() != QChar::LineSeparator && i + 1 < n && html[i + 1] != u' ' &&
                                 html[i + 1] != u'<' && html[i + 1].isPrint();
            if (!between)
                return nullptr;
            append(c);
            ++i;
        } else if (!c.isPrint() || c.isSpace()) {
            // Tabs, newlines and the surrogate halves of characters beyond the basic plane end
            // here.
            return nullptr;
        } else {
            append(c);
            ++i;
        }
    }
    if (text.isRightToLeft())
        return nullptr;
    // Plain runs carry no format.
    ranges.removeIf([](const QTextLayout::FormatRange &range) { return range.format.propertyCount() == 0; });

    std::unique_ptr<SimpleRichText> simple(new SimpleRichText);
    simple->m_layout.setText(text);
    simple->m_layout.setFont(QGuiApplication::font());
    simple->m_layout.setFormats(ranges);
    // A document's block of left-aligned text lays out with these options.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(80);
    simple->m_layout.setTextOption(option);
    // Keeps the shaped glyphs between draws.
    simple->m_layout.setCacheEnabled(true);
    return simple;
}

// Stacks the lines downwards from 0 and records the widest natural width and the total height. A
// false answer still leaves the lines and m_size set.
bool SimpleRichText::layOut(qreal width)
{
    const QString &text = m_layout.text();
    qreal y = 0;
    qreal widest = 0;
    bool simple = true;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        // One past the line's last character. A line broken after the hyphen of a compound word
        // has that hyphen at end - 1 and makes the answer false; the last line, where end equals
        // the text's size, is judged by its width alone.
        const qsizetype end = line.textStart() + line.textLength();
        // A line that ends inside a word (wider than the box) or after a hyphen.
        if (line.naturalTextWidth() > width ||
            (end < text.size() && end > 0 && text[end - 1] != u' ' && text[end - 1] != QChar::LineSeparator))
            simple = false;
    }
    m_layout.endLayout();
    m_size = QSizeF(widest, y);
    return simple;
}

void SimpleRichText::draw(QPainter &painter, const QPointF &topLeft, const QRectF &clip) const
{
    // Runs without a colour of their own are drawn with the pen, so it is set whatever the painter
    // held before; coloured runs bring their own foreground.
    painter.setPen(QColor(Qt::black));
    m_layout.draw(&painter, topLeft, {}, clip);
}
