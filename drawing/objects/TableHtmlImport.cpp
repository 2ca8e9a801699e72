/*
 * Reads a small subset of HTML into runs and tables, works out where each table cell lies in the
 * grid, and writes the result into a text document with a cursor. build drives it: the Parser
 * yields the parts in order, place gives the cells rows and columns, and only when both have
 * succeeded is the document cleared and filled. A refusal travels up as nullopt or false before
 * the document is touched. The parser holds views into the HTML string and Placed points at parsed
 * cells, so the string must outlive the parser and the parts must stay unmoved until the cells are
 * filled. An optional Kept supplies empty tables and span formats from earlier calls.
 */
#include "drawing/objects/TableHtmlImport.h"

#include <QStringView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Run {
    QString text;
    QTextCharFormat format;
};

// The name is the whole src value, a data: URL, and becomes the image format's name unchanged. The
// parser lets only positive whole sizes through.
struct Picture {
    QString name;
    double width = 0;
    double height = 0;
};

using Item = std::variant<Run, Picture>;

// Both spans are at least 1, because the parser refuses anything that is not a positive number. A
// missing width stays distinct from a set one, since only set widths constrain a column.
struct Cell {
    int columnSpan = 1;
    int rowSpan = 1;
    std::optional<double> width;
    std::vector<Item> items;
};

// Rows list their cells as written. A cell's index in its row is not its column when a cell above
// spans down or one to its left spans several columns; place works out the column.
struct Table {
    double cellSpacing = 0;
    double cellPadding = 0;
    std::optional<double> widthPercent;
    std::vector<std::vector<Cell>> rows;
};

using HtmlPart = std::variant<Run, Table>;

// Attributes of a tag, a later one of a name in place of the earlier. A tag has few: a list is
// quicker than a hash.
class Attributes {
public:
    using Entry = std::pair<QStringView, QStringView>;

    qsizetype size() const { return m_entries.size(); }
    bool contains(QStringView name) const { return find(name) != m_entries.cend(); }
    QStringView value(QStringView name) const
    {
        // An absent name gives a null view, which fails positiveNumber and the data: test in
        // picture, so those callers need not ask contains first.
        const auto it = find(name);
        return it == m_entries.cend() ? QStringView() : it->second;
    }
    void insert(QStringView name, QStringView value)
    {
        const auto it = find(name);
        if (it == m_entries.cend())
            m_entries.append({name, value});
        else
            m_entries[it - m_entries.cbegin()].second = value;
    }
    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

private:
    const Entry *find(QStringView name) const
    {
        return std::find_if(m_entries.cbegin(), m_entries.cend(),
                            [name](const Entry &entry) { return entry.first == name; });
    }

    // Up to four entries sit inside the object without a heap allocation. They are views into the
    // tag, so they are valid only while the HTML string lives.
    QVarLengthArray<Entry, 4> m_entries;
};

// Attributes of a tag, name="value" only.
std::optional<Attributes> attributes(QStringView tag)
{
    Attributes found;
    qsizetype i = 0;
    while (true) {
        while (i < tag.size() && tag[i] == u' ')
            ++i;
        // The end is accepted only here, between attributes, so an empty tag rest gives an empty
        // list rather than a refusal.
        if (i >= tag.size())
            return found;
        const qsizetype nameStart = i;
        while (i < tag.size() && tag[i] != u'=' && tag[i] != u' ')
            ++i;
        // Refuses a bare name, an unquoted value and spaces around the equals sign. The length
        // test comes first so that both reads stay inside the tag. For width="5" the name ends at
        // index 5, the quote is at 6 and the value starts at 7.
        if (i + 1 >= tag.size() || tag[i] != u'=' || tag[i + 1] != u'"')
            return std::nullopt;
        const QStringView name = tag.mid(nameStart, i - nameStart);
        i += 2;
        const qsizetype valueStart = i;
        while (i < tag.size() && tag[i] != u'"')
            ++i;
        if (i >= tag.size())
            return std::nullopt;
        found.insert(name, tag.mid(valueStart, i - valueStart));
        ++i;
    }
}

// The whole text must be the number: "40" gives 40, while "0", "-3", "40px" and an empty text give
// nullopt.
std::optional<int> positiveNumber(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

// The text of escaped HTML; nullopt for other entities and characters the import may change.
std::optional<QString> unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Characters a document holds for its own structure (line and paragraph breaks, frame
        // and object marks) and control characters, which the import treats its own way.
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            c == QChar::ObjectReplacementCharacter || c == QChar(0xfdd0) || c == QChar(0xfdd1) ||
            c.category() == QChar::Other_Control)
            return std::nullopt;
        if (c != u'&') {
            out += c;
            continue;
        }
        const qsizetype end = text.indexOf(u';', i);
        if (end < 0)
            return std::nullopt;
        // Only these four names are taken; a no-break space or numeric entity refuses the text. In
        // "a&lt;b" the ampersand is at 1 and the semicolon at 4, so the entity is "lt".
        const QStringView entity = text.mid(i + 1, end - i - 1);
        if (entity == u"amp")
            out += u'&';
        else if (entity == u"lt")
            out += u'<';
        else if (entity == u"gt")
            out += u'>';
        else if (entity == u"quot")
            out += u'"';
        else
            return std::nullopt;
        // Leaves i on the semicolon; the loop's own step then moves to the character after it.
        i = end;
    }
    return out;
}

// Text the import keeps as it stands: words with single spaces between them. Other white space
// the import folds its own way.
bool plainlySpaced(QStringView text)
{
    // Accepts "a b" and refuses " a", "a ", "a  b" and a space beside a line break. An empty text
    // passes, and the callers of span drop such a run. The tests for the first and last position
    // come before the reads of the neighbours, which would otherwise leave the text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u' ') {
            if (i == 0 || i + 1 == text.size() || text[i - 1] == u' ' ||
                text[i - 1] == QChar::LineSeparator || text[i + 1] == QChar::LineSeparator)
                return false;
        } else if (c.isSpace() && c != QChar::LineSeparator) {
            // Tabs and newlines are already refused as control characters in unescaped, so this
            // catches the other spaces, such as a literal no-break space. A line separator is let
            // through because span puts one in for each line break tag.
            return false;
        }
    }
    return true;
}

// The format of a span's style: font-family:'F'; font-size:Npt; [font-weight:bold;]
// [font-style:italic;].
std::optional<QTextCharFormat> spanFormat(QStringView style)
{
    QTextCharFormat format;
    bool family = false;
    bool size = false;
    for (QStringView declaration : style.split(u';', Qt::SkipEmptyParts)) {
        declaration = declaration.trimmed();
        if (declaration.isEmpty())
            continue;
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0)
            return std::nullopt;
        const QStringView key = declaration.left(colon).trimmed();
        const QStringView value = declaration.mid(colon + 1).trimmed();
        // The family and size flags make a repeated declaration fall through to the refusal at the
        // end of the chain. The size test keeps a lone quote from counting as both the opening and
        // the closing one.
        if (key == u"font-family" && value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'' &&
            !family) {
            const QStringView name = value.mid(1, value.size() - 2);
            // One plain name only: a comma could mean a list of families, and spaces inside the
            // quotes would become part of the name.
            if (name.isEmpty() || name.contains(u'\'') || name.contains(u',') || name.trimmed() != name)
                return std::nullopt;
            format.setFontFamilies({name.toString()});
            family = true;
        } else if (key == u"font-size" && value.endsWith(u"pt") && !size) {
            bool ok = false;
            const double points = value.chopped(2).toDouble(&ok);
            // Written as a negation so that a NaN, which compares false with everything, is
            // refused along with zero and negative sizes.
            if (!ok || !(points > 0))
                return std::nullopt;
            format.setFontPointSize(points);
            size = true;
        } else if (key == u"font-weight" && value == u"bold") {
            format.setFontWeight(QFont::Bold);
        } else if (key == u"font-style" && value == u"italic") {
            format.setFontItalic(true);
        } else {
            return std::nullopt;
        }
    }
    // Weight and style may be left out, but without both a family and a size the format would be
    // incomplete, so the span is refused.
    if (!family || !size)
        return std::nullopt;
    return format;
}

// Reads the HTML once from left to right with a single position, m_at, that its methods share;
// each starts where the one before stopped. There is no going back: the first nullopt ends the
// whole parse, and the position then has no further use.
class Parser {
public:
    Parser(QStringView html, TableHtmlImport::Kept *kept) : m_html(html), m_kept(kept) {}

    // The top level holds spans and tables directly after each other; even a space between them is
    // refused, as nextTag wants a tag at once. Empty HTML gives an empty list, not a refusal, and
    // build then leaves an empty document.
    std::optional<std::vector<HtmlPart>> parts()
    {
        std::vector<HtmlPart> parts;
        while (m_at < m_html.size()) {
            const std::optional<QStringView> tag = nextTag();
            if (!tag)
                return std::nullopt;
            if (tag->startsWith(u"span ")) {
                std::optional<Run> run = span(*tag);
                if (!run)
                    return std::nullopt;
                if (!run->text.isEmpty())
                    parts.emplace_back(std::move(*run));
            } else if (*tag == u"table" || tag->startsWith(u"table ")) {
                std::optional<Table> made = table(*tag);
                if (!made)
                    return std::nullopt;
                parts.emplace_back(std::move(*made));
            } else {
                return std::nullopt;
            }
        }
        return parts;
    }

private:
    // The next tag's inside (without < >); nullopt at text between tags or the end.
    std::optional<QStringView> nextTag()
    {
        // The position moves past the tag only on success. The tag ends at the first closing
        // bracket, even one inside a quoted value; the cut value then lacks its closing quote and
        // attributes refuses it.
        if (m_at >= m_html.size() || m_html[m_at] != u'<')
            return std::nullopt;
        const qsizetype end = m_html.indexOf(u'>', m_at);
        if (end < 0)
            return std::nullopt;
        const QStringView inside = m_html.mid(m_at + 1, end - m_at - 1);
        m_at = end + 1;
        return inside;
    }

    bool expect(QStringView tag)
    {
        const std::optional<QStringView> next = nextTag();
        return next && *next == tag;
    }

    // A span up to its end tag: escaped text and line breaks.
    std::optional<Run> span(QStringView tag)
    {
        // Skips the five characters of "span " that the callers have already matched. Exactly one
        // attribute, the style, is allowed.
        const auto attrs = attributes(tag.mid(5));
        if (!attrs || attrs->size() != 1 || !attrs->contains(u"style"))
            return std::nullopt;
        const std::optional<QTextCharFormat> format = formatOfStyle(attrs->value(u"style"));
        if (!format)
            return std::nullopt;
        QString text;
        while (true) {
            const qsizetype next = m_html.indexOf(u'<', m_at);
            if (next < 0)
                return std::nullopt;
            const std::optional<QString> piece = unescaped(m_html.mid(m_at, next - m_at));
            if (!piece)
                return std::nullopt;
            text += *piece;
            // nextTag reads from the position, so it has to stand on the bracket just found before
            // the call.
            m_at = next;
            const std::optional<QStringView> inner = nextTag();
            if (!inner)
                return std::nullopt;
            if (*inner == u"/span")
                break;
            if (*inner != u"br/")
                return std::nullopt;
            text += QChar::LineSeparator;
        }
        // Checked on the joined text, not on each piece, so that a space before or after a line
        // break is seen next to its separator.
        if (!plainlySpaced(text))
            return std::nullopt;
        return Run{text, *format};
    }

    std::optional<Picture> picture(QStringView tag)
    {
        if (!tag.endsWith(u'/'))
            return std::nullopt;
        // Drops the leading "img " and the closing slash. With exactly three attributes, and
        // width, height and src each needed below, no other attribute can get through.
        const auto attrs = attributes(tag.mid(4).chopped(1));
        if (!attrs || attrs->size() != 3)
            return std::nullopt;
        const std::optional<int> width = positiveNumber(attrs->value(u"width"));
        const std::optional<int> height = positiveNumber(attrs->value(u"height"));
        const QStringView source = attrs->value(u"src");
        if (!width || !height || !source.startsWith(u"data:"))
            return std::nullopt;
        return Picture{source.toString(), double(*width), double(*height)};
    }

    std::optional<Cell> cell(QStringView tag)
    {
        Cell made;
        if (tag != u"td") {
            const auto attrs = attributes(tag.mid(3));
            if (!attrs)
                return std::nullopt;
            // Every attribute must be a positive whole number, so a width in percent is refused
            // here, and so is any name other than these three.
            for (const auto &[name, value] : *attrs) {
                const std::optional<int> number = positiveNumber(value);
                if (!number)
                    return std::nullopt;
                if (name == u"colspan")
                    made.columnSpan = *number;
                else if (name == u"rowspan")
                    made.rowSpan = *number;
                else if (name == u"width")
                    made.width = *number;
                else
                    return std::nullopt;
            }
        }
        while (true) {
            const std::optional<QStringView> inner = nextTag();
            if (!inner)
                return std::nullopt;
            if (*inner == u"/td")
                return made;
            if (inner->startsWith(u"span ")) {
                std::optional<Run> run = span(*inner);
                if (!run)
                    return std::nullopt;
                // An empty run is dropped so that the cell counts as empty; setCellBlockFormat and
                // shapeOf both depend on whether it has items.
                if (!run->text.isEmpty())
                    made.items.emplace_back(std::move(*run));
            } else if (inner->startsWith(u"img ")) {
                std::optional<Picture> image = picture(*inner);
                if (!image)
                    return std::nullopt;
                made.items.emplace_back(std::move(*image));
            } else {
                return std::nullopt;
            }
        }
    }

    std::optional<Table> table(QStringView tag)
    {
        Table made;
        const auto attrs = attributes(tag.mid(5));
        if (!attrs)
            return std::nullopt;
        for (const auto &[name, value] : *attrs) {
            // Starts false for each attribute, so an unknown name, or a width without a percent
            // sign, reaches the test below unset and refuses the table.
            bool ok = false;
            if (name == u"cellspacing") {
                made.cellSpacing = value.toInt(&ok);
            } else if (name == u"cellpadding") {
                made.cellPadding = value.toInt(&ok);
            } else if (name == u"width" && value.endsWith(u'%')) {
                made.widthPercent = value.chopped(1).toInt(&ok);
            }
            if (!ok)
                return std::nullopt;
        }
        while (true) {
            const std::optional<QStringView> inner = nextTag();
            if (!inner)
                return std::nullopt;
            // A table without rows is refused, as is a row without cells below, so place always
            // has at least one cell in each row.
            if (*inner == u"/table")
                return made.rows.empty() ? std::nullopt : std::optional<Table>(std::move(made));
            if (*inner != u"tr")
                return std::nullopt;
            std::vector<Cell> row;
            while (true) {
                const std::optional<QStringView> next = nextTag();
                if (!next)
                    return std::nullopt;
                if (*next == u"/tr")
                    break;
                if (*next != u"td" && !next->startsWith(u"td "))
                    return std::nullopt;
                std::optional<Cell> c = cell(*next);
                if (!c)
                    return std::nullopt;
                row.push_back(std::move(*c));
            }
            if (row.empty())
                return std::nullopt;
            made.rows.push_back(std::move(row));
        }
    }

    // A text's spans are in a few styles, each read once (once for all texts with kept).
    std::optional<QTextCharFormat> formatOfStyle(QStringView style)
    {
        // The format is copied out at once because a later insertStyleFormat may clear or move the
        // kept entries. Without kept, the parser's own list serves this text alone and can key on
        // views into the HTML.
        if (m_kept) {
            if (const QTextCharFormat *known = m_kept->styleFormat(style))
                return *known;
        } else {
            for (const auto &[known, format] : m_formats) {
                if (known == style)
                    return format;
            }
        }
        std::optional<QTextCharFormat> format = spanFormat(style);
        if (format && m_kept)
            m_kept->insertStyleFormat(style, *format);
        else if (format)
            m_formats.emplace_back(style, *format);
        return format;
    }

    QStringView m_html;
    TableHtmlImport::Kept *m_kept;
    qsizetype m_at = 0;
    std::vector<std::pair<QStringView, QTextCharFormat>> m_formats;
};

// The cursor moves past each insertion, so the items come out in order. It must already stand in
// the cell or block that is to take them.
void insertItems(QTextCursor &cursor, const std::vector<Item> &items)
{
    for (const Item &item : items) {
        if (const auto *run = std::get_if<Run>(&item)) {
            cursor.insertText(run->text, run->format);
        } else {
            const auto &image = std::get<Picture>(item);
            QTextImageFormat format;
            format.setName(image.name);
            format.setWidth(image.width);
            format.setHeight(image.height);
            // In flow, as the import places a picture (which gives it an object of its own).
            cursor.insertImage(format, QTextFrameFormat::InFlow);
        }
    }
}

// Where each cell of the table lies: the rows' cells left to right, past the columns that cells
// of earlier rows span down into, as HTML places them. False when the cells leave a gap or run
// out of the table.
struct Placed {
    // The top left grid position of a cell. The pointer leads into the parsed table, which has to
    // outlive it.
    int row;
    int column;
    const Cell *cell;
};

// Marks grid squares as cells claim them. With A spanning two rows, then B, in row 0 and C in row
// 1, A takes (0,0) and (1,0), B takes (0,1), and C skips column 0 and lands at (1,1), which makes
// two columns. The placed list comes out in row order; on false it may be partly filled and is not
// to be used.
bool place(const Table &table, std::vector<Placed> &placed, int &columns)
{
    const int rows = int(table.rows.size());
    std::vector<std::vector<char>> taken(static_cast<size_t>(rows));
    columns = 0;
    for (int r = 0; r < rows; ++r) {
        int c = 0;
        for (const Cell &cell : table.rows[size_t(r)]) {
            // Only squares claimed by cells spanning down from earlier rows are skipped here,
            // since c already lies past the cells of this row.
            while (c < int(taken[size_t(r)].size()) && taken[size_t(r)][size_t(c)])
                ++c;
            if (r + cell.rowSpan > rows)
                return false;
            for (int dr = 0; dr < cell.rowSpan; ++dr) {
                auto &line = taken[size_t(r + dr)];
                if (int(line.size()) < c + cell.columnSpan)
                    line.resize(size_t(c + cell.columnSpan), 0);
                for (int dc = 0; dc < cell.columnSpan; ++dc) {
                    // The first column was free, but a wide cell can still run into one spanning
                    // down from above; such an overlap is refused.
                    if (line[size_t(c + dc)])
                        return false;
                    line[size_t(c + dc)] = 1;
                }
            }
            placed.push_back({r, c, &cell});
            c += cell.columnSpan;
        }
    }
    for (const auto &line : taken)
        columns = std::max(columns, int(line.size()));
    // Catches both kinds of gap: a row shorter than the widest, and a hole inside a row. With A, B
    // and C in row 0, C spanning two rows, and only D in row 1, D takes column 0 and column 1 of
    // row 1 stays free, so the table is refused.
    for (const auto &line : taken) {
        if (int(line.size()) != columns || std::find(line.cbegin(), line.cend(), 0) != line.cend())
            return false;
    }
    return columns > 0;
}

// The properties the import sets on every table, set alike.
QTextTableFormat tableFormat(const Table &table, int columns, const std::vector<Placed> &placed)
{
    QTextTableFormat format;
    format.setPosition(QTextFrameFormat::InFlow);
    format.setBorder(0);
    format.setMargin(0);
    format.setHeight(QTextLength());
    format.setHeaderRowCount(0);
    format.setBorderCollapse(false);
    format.setCellSpacing(table.cellSpacing);
    format.setCellPadding(table.cellPadding);
    format.setWidth(table.widthPercent ? QTextLength(QTextLength::PercentageLength, *table.widthPercent)
                                       : QTextLength());
    QList<QTextLength> widths(columns);
    for (const Placed &cell : placed) {
        // Columns without a constraint keep a default, variable length. A width on a cell over
        // several columns is not used, as it belongs to no single column. Where several cells of a
        // column set one, the lowest wins because placed runs in row order.
        if (cell.cell->width && cell.cell->columnSpan == 1)
            widths[cell.column] = QTextLength(QTextLength::FixedLength, *cell.cell->width);
    }
    format.setColumnWidthConstraints(widths);
    return format;
}

// The table with its cells merged as they span, all of them still empty.
QTextTable *insertTable(QTextCursor &cursor, const Table &table, int columns,
                        const std::vector<Placed> &placed)
{
    // Merging does not renumber the grid, so cellAt with a placed row and column still finds the
    // merged cell afterwards.
    QTextTable *made =
        cursor.insertTable(int(table.rows.size()), columns, tableFormat(table, columns, placed));
    for (const Placed &cell : placed) {
        if (cell.cell->rowSpan > 1 || cell.cell->columnSpan > 1)
            made->mergeCells(cell.row, cell.column, cell.cell->rowSpan, cell.cell->columnSpan);
    }
    return made;
}

// Sets the cell's first block and has to run while the cell is still empty of text, as both paths
// in build do.
void setCellBlockFormat(QTextCursor &inCell, const Cell &cell)
{
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignLeft);
    // The import gives an empty cell of a set width an indent of 0 besides.
    if (cell.width && cell.items.empty())
        block.setIndent(0);
    inCell.setBlockFormat(block);
}

// All that the empty table depends on: the table's attributes and where each cell lies, how far
// it spans, its width and whether it stays empty.
QByteArray shapeOf(const Table &table, int columns, const std::vector<Placed> &placed)
{
    // The raw bytes of a fixed sequence of doubles: five for the table and six for each cell, so
    // no separators are needed. Four unspanned cells in two rows give 5 + 4 * 6 = 29 values.
    // Anything new that tableFormat, insertTable or setCellBlockFormat reads must be added here,
    // or tables that differ would share one empty copy.
    QByteArray shape;
    shape.reserve(16 + 24 * qsizetype(placed.size()));
    const auto add = [&shape](double value) {
        shape.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    add(table.cellSpacing);
    add(table.cellPadding);
    add(table.widthPercent ? *table.widthPercent : -1);
    add(double(table.rows.size()));
    add(columns);
    for (const Placed &cell : placed) {
        add(cell.row);
        add(cell.column);
        add(cell.cell->rowSpan);
        add(cell.cell->columnSpan);
        // A cell's own width is positive, so -1 cannot be mistaken for one.
        add(cell.cell->width ? *cell.cell->width : -1);
        // Emptiness belongs to the shape because setCellBlockFormat gives an empty cell with a
        // width a different block format. The text itself stays out, so tables that differ only in
        // content share an entry.
        add(cell.cell->items.empty() ? 0 : 1);
    }
    return shape;
}

// Looks only at frames directly under the root, and gives null when there is not exactly one or it
// is not a table.
QTextTable *onlyTable(const QTextDocument &document)
{
    const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
    return frames.size() == 1 ? qobject_cast<QTextTable *>(frames.front()) : nullptr;
}

} // namespace

// The pointer holds until insertTable clears the map or replaces the entry; adding other shapes
// does not move it.
const QTextDocumentFragment *TableHtmlImport::Kept::table(const QByteArray &shape) const
{
    const auto it = m_tables.find(shape);
    return it == m_tables.cend() ? nullptr : &it->second;
}

const QTextDocumentFragment &TableHtmlImport::Kept::insertTable(const QByteArray &shape,
                                                                QTextDocumentFragment table)
{
    // Cleared before the insertion, so the returned reference is to an entry that stays. With 256
    // shapes kept, the next one starts a map that holds only itself.
    if (m_tables.size() >= maximumCount)
        m_tables.clear();
    return m_tables.insert_or_assign(shape, std::move(table)).first->second;
}

// A search from the front, comparing the style text exactly: the same declarations in another
// order or spacing count as another style. The pointer holds only until the next
// insertStyleFormat, which may clear the list or move its entries.
const QTextCharFormat *TableHtmlImport::Kept::styleFormat(QStringView style) const
{
    for (const auto &[known, format] : m_styles) {
        if (known == style)
            return &format;
    }
    return nullptr;
}

// Does not look for an existing entry, so the caller asks styleFormat first. The style is copied
// into a string because the view points into HTML that may be gone by the next text.
void TableHtmlImport::Kept::insertStyleFormat(QStringView style, const QTextCharFormat &format)
{
    if (m_styles.size() >= maximumCount)
        m_styles.clear();
    m_styles.emplace_back(style.toString(), format);
}

bool TableHtmlImport::build(QTextDocument &document, const QString &html, Kept *kept)
{
    Parser parser(html, kept);
    const std::optional<std::vector<HtmlPart>> parts = parser.parts();
    if (!parts)
        return false;
    struct Layout {
        std::vector<Placed> placed;
        int columns = 0;
    };
    std::vector<Layout> layouts;
    // Every table is placed before the document is changed, so a bad last table still leaves the
    // old content in place. The layouts hold one entry per table, not per part.
    for (const HtmlPart &part : *parts) {
        if (const auto *table = std::get_if<Table>(&part)) {
            Layout layout;
            if (!place(*table, layout.placed, layout.columns))
                return false;
            layouts.push_back(std::move(layout));
        }
    }

    // Only a text that is exactly one table can use a kept copy; a span before or after it leads
    // to the direct build.
    const Table *single = parts->size() == 1 ? std::get_if<Table>(&parts->front()) : nullptr;
    if (kept && single) {
        const Layout &layout = layouts.front();
        const QByteArray shape = shapeOf(*single, layout.columns, layout.placed);
        const QTextDocumentFragment *empty = kept->table(shape);
        if (!empty) {
            QTextDocument made;
            // This document lives only until its fragment is taken, so an undo history would be
            // wasted work.
            made.setUndoRedoEnabled(false);
            QTextCursor cursor(&made);
            cursor.beginEditBlock();
            QTextTable *table = insertTable(cursor, *single, layout.columns, layout.placed);
            for (const Placed &placed : layout.placed) {
                QTextCursor inCell = table->cellAt(placed.row, placed.column).firstCursorPosition();
                setCellBlockFormat(inCell, *placed.cell);
            }
            cursor.endEditBlock();
            // The fragment holds its own copy of the content, so it outlives the local document.
            // The pointer is used below before anything else can be inserted into kept.
            empty = &kept->insertTable(shape, QTextDocumentFragment(&made));
        }
        document.clear();
        QTextCursor cursor(&document);
        // An edit of its own: the document knows the table's frame only once it is finished.
        cursor.insertFragment(*empty);
        if (QTextTable *table = onlyTable(document)) {
            cursor.beginEditBlock();
            for (const Placed &placed : layout.placed) {
                // Nothing to do for an empty cell: its block format came with the copy.
                if (placed.cell->items.empty())
                    continue;
                // The position is asked for cell by cell, since text put into earlier cells shifts
                // the later ones.
                QTextCursor inCell = table->cellAt(placed.row, placed.column).firstCursorPosition();
                insertItems(inCell, placed.cell->items);
            }
            cursor.endEditBlock();
            return true;
        }
        // Not copied as one table: built directly below.
    }

    // Also clears what a copy that did not come out as one table has left behind.
    document.clear();
    QTextCursor cursor(&document);
    // One edit, as the import makes it: the document finishes its frames and tells its layout once,
    // not after every insertion and merge.
    cursor.beginEditBlock();
    size_t tableIndex = 0;
    for (const HtmlPart &part : *parts) {
        if (const auto *run = std::get_if<Run>(&part)) {
            cursor.insertText(run->text, run->format);
            continue;
        }
        // Counts tables only; runs take the branch above without advancing it, which keeps the
        // index in step with the layouts.
        const Layout &layout = layouts[tableIndex++];
        QTextTable *made = insertTable(cursor, std::get<Table>(part), layout.columns, layout.placed);
        for (const Placed &placed : layout.placed) {
            QTextCursor inCell = made->cellAt(placed.row, placed.column).firstCursorPosition();
            setCellBlockFormat(inCell, *placed.cell);
            insertItems(inCell, placed.cell->items);
        }
        // insertTable leaves the cursor in the first cell, so without this move the next part
        // would be inserted inside the table.
        cursor.movePosition(QTextCursor::End);
    }
    cursor.endEditBlock();
    return true;
}
