#pragma once
// The pieces the pages of single objects share: headings, sections, tables with their heading
// rows and cells, and the linked name of a person. Markup goes through the page buffer with quote
// correction; texts of the document through appendTextToPageString, escaped.

#include "model/Person.h"
#include "publishing/website/WebSiteExport.h"

#include <QUrl>

#include <initializer_list>

namespace WebSitePageBlocks {

inline const QString &subfolderRoot()
{
    static const QString root = QStringLiteral("../");
    return root;
}

// "<h2>", the site-language text of the key, "</h2>".
inline void heading(WebSiteExport &site, const QString &key)
{
    site.appendToPageString(QStringLiteral("<h2>"), true, 1);
    site.appendTextToPageString(site.localizedStringForKey(key), true, 2);
    site.appendToPageString(QStringLiteral("</h2>"), true, 1);
}

inline void openSection(WebSiteExport &site)
{
    site.appendToPageString(QStringLiteral("<div class=^subsection^>"), true, 1);
}

inline void closeSection(WebSiteExport &site)
{
    site.appendToPageString(QStringLiteral("</div>"), true, 1);
}

// A section around what the block appends, left out when the block appends nothing: an object
// without media, notes or citations shows the heading alone instead of an empty box.
template <typename Block> void sectionUnlessEmpty(WebSiteExport &site, Block &&block)
{
    const qsizetype before = site.currentPageString().size();
    openSection(site);
    const qsizetype opened = site.currentPageString().size();
    block();
    if (site.currentPageString().size() == opened)
        site.truncatePageString(before);
    else
        closeSection(site);
}

// The table with its heading row, one cell per key.
inline void openTable(WebSiteExport &site, std::initializer_list<const char *> headingKeys)
{
    site.appendToPageString(QStringLiteral("<table class=^formattedtable^ cellpadding=^5^ cellspacing=^0^>"),
                            true, 2);
    site.appendToPageString(QStringLiteral("<tr>"), true, 3);
    for (const char *key : headingKeys) {
        site.appendToPageString(QStringLiteral("<th>"), true, 4);
        site.appendTextToPageString(site.localizedStringForKey(QString::fromLatin1(key)), true, 5);
        site.appendToPageString(QStringLiteral("</th>"), true, 4);
    }
    site.appendToPageString(QStringLiteral("</tr>"), true, 3);
}

inline void closeTable(WebSiteExport &site)
{
    site.appendToPageString(QStringLiteral("</table>"), true, 2);
}

// A cell with outside text (escaped); an empty text leaves the cell empty.
inline void textCell(WebSiteExport &site, const QString &text,
                     const QString &opening = QStringLiteral("<td>"))
{
    site.appendToPageString(opening, true, 4);
    site.appendTextToPageString(text, true, 5);
    site.appendToPageString(QStringLiteral("</td>"), true, 4);
}

// The person's name with gender symbol, linked to the person's page when the person has one.
inline void linkedName(WebSiteExport &site, const Person *person, int tabLevel)
{
    if (!person)
        return;
    const QString page = site.pathToPageForPerson(person);
    if (!page.isEmpty())
        site.appendToPageString(QStringLiteral("<a href=^../") + page + QStringLiteral("^>"), true, tabLevel);
    site.appendToPageString(site.htmlPersonNameWithGenderSymbol(person, subfolderRoot()), true, tabLevel + 1,
                            false);
    if (!page.isEmpty())
        site.appendToPageString(QStringLiteral("</a>"), true, tabLevel);
}

// The first cell of an event row: the event's type in bold, linked to the event's page.
inline void eventTypeCell(WebSiteExport &site, const ManagedObject *event, const QString &opening)
{
    site.appendToPageString(opening, true, 4);
    site.appendToPageString(QStringLiteral("<b>"), true, 5);
    const QString page = site.pathToPageForEvent(event);
    if (!page.isEmpty())
        site.appendToPageString(QStringLiteral("<a href=^../") + page + QStringLiteral("^>"), true, 5);
    site.appendTextToPageString(site.typeStringForEvent(event), true, 6);
    if (!page.isEmpty())
        site.appendToPageString(QStringLiteral("</a>"), true, 5);
    site.appendToPageString(QStringLiteral("</b>"), true, 5);
    site.appendToPageString(QStringLiteral("</td>"), true, 4);
}

// A text that is in a cell only when the person's details may be shown.
inline QString shownValue(const WebSiteExport &site, const Person *person,
                          const std::optional<QString> &value)
{
    return person && !site.isPersonWithheld(person) ? value.value_or(QString()) : QString();
}

// The address ready for an href: only http and https addresses, percent-encoded (so that neither
// a quote nor a "^" is left in it); empty for anything else ("javascript:", a file, no address).
inline QString webAddress(const QString &address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        return {};
    return WebSiteExport::attributeText(url.toString(QUrl::FullyEncoded));
}

// The markup with every "contentEditable" left out, as removeContentEditableTagsFromHTML leaves it
// out, onto the page. The mark (which cannot overlap itself) is found by its capital "E", rare
// in markup and found fast: every cell of a kinship table carries it.
inline void appendWithoutEditingMarks(QString &page, const QString &html)
{
    constexpr QStringView before = u"content";
    constexpr QStringView after = u"ditable";
    const QStringView markup(html);
    qsizetype from = 0;
    for (qsizetype at = markup.indexOf(u'E'); at >= 0; at = markup.indexOf(u'E', at + 1)) {
        const qsizetype mark = at - before.size();
        if (mark < from || markup.sliced(mark, before.size()) != before ||
            !markup.sliced(at + 1).startsWith(after))
            continue;
        page += markup.sliced(from, mark - from);
        from = at + 1 + after.size();
        at = from - 1;
    }
    page += markup.sliced(from);
}

} // namespace WebSitePageBlocks
