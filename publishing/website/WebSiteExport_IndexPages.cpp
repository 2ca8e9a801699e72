// The pages of the site root that lead into the tree: the start page, the person and the family
// list.

#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/WebSiteExport.h"

#include <QLocale>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Builds the start page and the person and family lists by appending markup to the page buffer
// m_currentPageString. Each list is sorted first, and that one order feeds both the letter row and
// the table, since LetterIndex and GroupRows compare a name with the one before it. beginListPage
// starts the page and leaves its table open; the calling method adds the rows, closes the table,
// appends the footer and writes the file. The start page uses the same buffer, with sections that
// depend on the settings in m_description.
struct LinkBlock {
    QString link;
    QString icon;
    QString titleKey;
};

// Non-empty text of a setting, else empty.
QString settingText(const QVariantMap &description, const QString &key)
{
    // The type is checked because QVariant would convert other values: a number 5 would come back
    // as the text "5". A missing key gives an invalid variant and so an empty result.
    const QVariant value = description.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString imageLine(const QString &path)
{
    // Not finished HTML yet: the carets become double quotes when the line passes through
    // appendToPageString with its replacement switched on.
    return u"<img border=^0^ src=^"_s + path + u"^ align=^absmiddle^ alt=^^>"_s;
}

// The letter row at the top of a list: one link per new initial, all on one line.
class LetterIndex {
public:
    explicit LetterIndex(WebSiteExport &site) : m_site(site) {}
    // Expects the names in sorted order, as it compares with the last linked initial and nothing
    // earlier. "Adler", "ahrens", "Berg" give the links A and B; an unsorted "Adler", "Berg",
    // "Ahrens" would link A twice.
    void add(const QString &lastName)
    {
        const QString upper = lastName.toUpper();
        // The empty name has to be caught here: its left(1) would make m_previous empty, every
        // later name starts with an empty string, and no further letter would be linked.
        if (upper.isEmpty() || upper.startsWith(m_previous))
            return;
        m_previous = upper.left(1);
        const QString letter = WebSiteExport::htmlText(m_previous);
        // The letter comes from a name, so the quotes are written out and the caret replacement is
        // off; an initial of ^ would otherwise turn into a quote inside the attribute.
        m_site.appendToPageString(u"<a href=\"#"_s + letter + u"\">"_s, false, 3, false);
        m_site.appendToPageString(letter, false, 4, false);
        m_site.appendToPageString(u"</a>"_s, false, 3);
        m_site.appendToPageString(u" "_s, false, 3);
    }

private:
    WebSiteExport &m_site;
    // Must not start out empty, because startsWith is true for an empty prefix and the first name
    // would be taken as already linked.
    QString m_previous = u"0"_s;
};

// The group rows of a list: one per change of the exact last name, with the jump anchor of a new
// initial.
class GroupRows {
public:
    GroupRows(WebSiteExport &site, int columns) : m_site(site), m_columns(columns) {}
    // Call it before the row of the object it belongs to. A missing name writes nothing and leaves
    // the state alone, so such an object stays under the current group; an empty name is a group
    // of its own, with an empty heading cell and no anchor.
    void add(const std::optional<QString> &lastName)
    {
        // The comparison is exact while the sort ignores case, so "Meyer", "meyer", "Meyer" in a
        // row open three groups.
        if (!lastName || (m_previousName && *m_previousName == *lastName))
            return;
        m_site.appendToPageString(u"<tr>"_s, true, 3);
        m_site.appendToPageString(u"<td colspan=^%1^ class=^formattedtableseperator^>"_s.arg(m_columns), true,
                                  4);
        // The anchor is what the links of LetterIndex jump to, hence the upper-cased first
        // character: "Berg" sets the anchor B for the link #B.
        if (!lastName->isEmpty() && !lastName->startsWith(m_previousLetter)) {
            m_previousLetter = lastName->left(1).toUpper();
            m_site.appendToPageString(
                u"<a name=\""_s + WebSiteExport::htmlText(m_previousLetter) + u"\"></a>"_s, false, 6, false);
        }
        m_site.appendTextToPageString(*lastName, true, 5);
        m_site.appendToPageString(u"</td>"_s, true, 4);
        m_site.appendToPageString(u"</tr>"_s, true, 3);
        m_previousName = lastName;
    }

private:
    WebSiteExport &m_site;
    int m_columns;
    std::optional<QString> m_previousName;
    QString m_previousLetter = u"0"_s;
};

// A date as the key of an ascending sort, a missing one first: each date is turned into its instant
// once, not at every comparison.
qint64 sortInstant(const QDateTime &date)
{
    // Zero can't stand for a missing date, as it is the start of 1970 in UTC and earlier dates are
    // negative; the smallest value sorts before them.
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Sorted case-insensitively by the key, then by the date of the second key (a missing one first);
// the keys are read once, the dates turned into instants once.
template <typename T, typename Key, typename Second>
std::vector<std::pair<T *, std::optional<QString>>> sortedForList(const QList<T *> &objects, Key key,
                                                                  Second second)
{
    // folded is empty for a missing name as well as for an empty one, so both sort to the front;
    // name keeps the difference, which GroupRows needs.
    struct Entry {
        T *object;
        std::optional<QString> name;
        QString folded;
        qint64 instant;
    };
    std::vector<Entry> entries;
    entries.reserve(std::size_t(objects.size()));
    for (T *object : objects) {
        std::optional<QString> name = key(object);
        // Has to be computed before the next line moves the name away.
        const QString folded = name ? name->toCaseFolded() : QString();
        entries.push_back({object, std::move(name), folded, sortInstant(second(object))});
    }
    // Sorting positions, not the entries: it moves nothing but integers.
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Stable, so objects with equal names and equal instants keep the order of the incoming list.
    std::stable_sort(order.begin(), order.end(), [&entries](std::size_t left, std::size_t right) {
        const Entry &a = entries[left];
        const Entry &b = entries[right];
        // This compares character codes, not by the rules of a language: "Ärmel" comes after
        // "Zorn", because the folded ä has a higher code than z.
        if (const int compared = QString::compare(a.folded, b.folded); compared != 0)
            return compared < 0;
        return a.instant < b.instant;
    });
    std::vector<std::pair<T *, std::optional<QString>>> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t index : order)
        sorted.emplace_back(entries[index].object, std::move(entries[index].name));
    return sorted;
}

std::optional<QString> personLastName(const Person *person)
{
    // A null string means no last name, while an empty one is kept as a value; GroupRows treats
    // the two differently.
    const QString name = person->lastName();
    return name.isNull() ? std::nullopt : std::optional<QString>(name);
}

} // namespace

// Writes the parts in page order; the settings add the date, the comment, the contact table and
// some of the links. The path to the root is empty throughout, because index.html lies in the root
// itself.
Result<void> WebSiteExport::createRootPage()
{
    newPageString();
    addHeaderWithTitleToPageString(localizedStringForKey(u"_WebSiteExport_RootPageTitle"_s), QString());
    appendToPageString(u"<div class=^headlinediv^>"_s, true, 2);
    appendTextToPageString(settingText(m_description, titleKey()), true, 3);
    appendToPageString(u"</div>"_s, true, 2);

    if (m_description.value(showCreationDateKey()).toInt()) {
        const QDate today = m_today.isValid() ? m_today : QDate::currentDate();
        appendToPageString(u"<div style=^font-size:12px;text-align:right;^>"_s, true, 3);
        appendTextToPageString(formatString(localizedStringForKey(u"_WebSiteExport_CreatedDateText"_s),
                                            QLocale().toString(today, QLocale::ShortFormat)),
                               true, 4);
        appendToPageString(u"</div>"_s, true, 3);
    }

    std::vector<LinkBlock> blocks = {
        {u"persons.html"_s, u"PersonListIcon.png"_s, u"_WebSiteExport_PersonsListLinkTitle"_s},
        {u"families.html"_s, u"FamilyListIcon.png"_s, u"_WebSiteExport_FamiliesListLinkTitle"_s},
        {u"sources.html"_s, u"SourcesListIcon.png"_s, u"_WebSiteExport_SourcesListLinkTitle"_s},
    };
    // The sidebar in the page header uses the same test, so the link here and the one there appear
    // together.
    if (exportsGraphicsViews())
        blocks.push_back(
            {u"graphicsviews.html"_s, u"ChartListIcon.png"_s, u"_WebSiteExport_GraphicsViewsLinkTitle"_s});
    blocks.push_back(
        {u"statistics.html"_s, u"StatisticsListIcon.png"_s, u"_WebSiteExport_StatisticsPageLinkTitle"_s});
    if (m_description.value(exportGedcomFileKey()).toInt())
        blocks.push_back({u"GedcomFile.zip"_s, u"GedcomFileZipIcon.png"_s,
                          u"_WebSiteExport_GedcomFileDownloadLinkTitle"_s});
    for (const LinkBlock &block : blocks) {
        appendToPageString(u"<div class=^functiondiv^>"_s, true, 2);
        appendToPageString(u"<a href=^"_s + block.link + u"^>"_s, true, 3);
        appendToPageString(u"<img border=^0^ style=^margin-right:10px^ src=^"_s +
                               pathForImage(block.icon, QString()) + u"^ align=^absmiddle^ alt=^^>"_s,
                           true, 4);
        appendTextToPageString(localizedStringForKey(block.titleKey), true, 4);
        appendToPageString(u"</a>"_s, true, 3);
        appendToPageString(u"</div>"_s, true, 2);
    }

    const QString comment = settingText(m_description, commentOnRootPageKey());
    if (!comment.isEmpty()) {
        appendToPageString(u"<h2>"_s, true, 2);
        appendTextToPageString(localizedStringForKey(u"_WebSiteExport_CommentHeadline"_s), true, 3);
        appendToPageString(u"</h2>"_s, true, 2);
        // Escaped first: the line breaks are the only markup the comment gets.
        QString converted = htmlText(comment);
        converted.replace(u'\r', u"<br>"_s);
        converted.replace(u'\n', u"<br>"_s);
        appendToPageString(u"<div class=^rootpagecommentdiv^>"_s, true, 3);
        // The replacement is off because the comment is user text: a caret typed there has to stay
        // a caret.
        appendToPageString(converted, true, 4, false);
        appendToPageString(u"</div>"_s, true, 3);
    }

    const QString name = settingText(m_description, contactInformationNameKey());
    const QString email = settingText(m_description, contactInformationEmailKey());
    const QString telephone = settingText(m_description, contactInformationTelephoneKey());
    // One filled field is enough for the section; it then has all three rows, with empty cells for
    // the fields left blank.
    if (!name.isEmpty() || !email.isEmpty() || !telephone.isEmpty()) {
        appendToPageString(u"<h2>"_s, true, 2);
        appendTextToPageString(localizedStringForKey(u"_WebSiteExport_ContactInfoHeadline"_s), true, 3);
        appendToPageString(u"</h2>"_s, true, 2);
        appendToPageString(u"<table class=^formattedtable^ cellpadding=^5^ cellspacing=^0^>"_s, true, 2);
        // heading is the opening tag in caret notation, value is finished HTML: it goes out as it
        // is, so the caller has to escape it. An empty value writes nothing between the td tags.
        const auto row = [this](const QString &heading, const QString &headingKey, const QString &value) {
            appendToPageString(u"<tr>"_s, true, 2);
            appendToPageString(heading, true, 3);
            appendTextToPageString(localizedStringForKey(headingKey), true, 3);
            appendToPageString(u"</th>"_s, true, 3);
            appendToPageString(u"<td>"_s, true, 3);
            appendToPageString(value, true, 4, false);
            appendToPageString(u"</td>"_s, true, 3);
            appendToPageString(u"</tr>"_s, true, 3);
        };
        row(u"<th style=^width:200px;^>"_s, u"_WebSiteExport_ContactInfoName"_s, htmlText(name));
        QString mail;
        if (!email.isEmpty()) {
            // The address is a mailto URL's path: percent-encoded for the URL, then escaped for the
            // attribute, so it can add neither a header field nor an attribute.
            const QString target = QString::fromLatin1(QUrl::toPercentEncoding(email, "@.+-_~!$'*;,="));
            mail = u"<a href=\"mailto:"_s + attributeText(target) + u"\">"_s + htmlText(email) + u"</a>"_s;
        }
        row(u"<th>"_s, u"_WebSiteExport_ContactInfoEmail"_s, mail);
        row(u"<th>"_s, u"_WebSiteExport_ContactInfoTelephone"_s, htmlText(telephone));
        appendToPageString(u"</table>"_s, true, 2);
    }
    addFooterToPageString();
    return writePageStringToFile(u"index.html"_s);
}

// Starts a list page and returns with the table open after its heading row. The names must come in
// the order of the rows that follow, since the letter row is made from them; the caller closes the
// table and the page.
void WebSiteExport::beginListPage(const QString &titleKey, const QStringList &lastNames,
                                  std::initializer_list<const char *> headingKeys, qsizetype bytesPerRow)
{
    if (m_progressWindow)
        m_progressWindow->setProgressText(QString());
    const QString title = localizedStringForKey(titleKey);
    newPageString();
    // An estimate that spares the buffer from growing step by step: 1000 persons at 420 characters
    // a row reserve 424,096. It has to follow newPageString, which puts a new string in place.
    m_currentPageString.reserve(lastNames.size() * bytesPerRow + 4096);
    addHeaderWithTitleToPageString(title, QString());
    appendToPageString(u"<div class=^headlinediv^>"_s, true, 2);
    appendTextToPageString(title, true, 3);
    appendToPageString(u"</div>"_s, true, 2);

    appendToPageString(u"<div style=^text-align:center;margin:25px;^>"_s, true, 2);
    LetterIndex letters(*this);
    for (const QString &lastName : lastNames)
        letters.add(lastName);
    appendToPageString(u"</div>"_s, true, 2);

    appendToPageString(u"<table cellspacing=^0^ cellpadding=^5^ class=^formattedtable^>"_s, true, 2);
    appendToPageString(u"<tr style=^font-weight:bold^>"_s, true, 3);
    // Three narrow columns without a heading, for the media, note and bookmark marks that begin a
    // row in both lists.
    for (int i = 0; i < 3; ++i) {
        appendToPageString(u"<th width=^20px^ valign=^top^>"_s, true, 4);
        appendToPageString(u"</th>"_s, true, 4);
    }
    for (const char *key : headingKeys) {
        appendToPageString(u"<th valign=^top^>"_s, true, 4);
        appendTextToPageString(localizedStringForKey(QString::fromLatin1(key)), true, 6);
        appendToPageString(u"</th>"_s, true, 4);
    }
    appendToPageString(u"</tr>"_s, true, 3);
}

// The objects read are not used here; the call has to come before the rows ask hasNote and
// hasMedia one by one. A failed read is logged and nothing more, so the page is still made.
void WebSiteExport::readListsOfTheMarks()
{
    // Reading the whole tables answers every object's notes and media links at once, where asking
    // each object would cost a query per object and list.
    if (Result<QList<QList<ManagedObject *>>> read =
            m_context.executeFetchRequests({FetchRequest(u"Note"_s), FetchRequest(u"MediaRelation"_s)});
        !read)
        qWarning().noquote() << read.error();
}

// Reads, sorts, opens the page, then writes one row per exported person. A withheld person keeps
// the row with the name and the link, while the cells for dates and places are left empty.
Result<void> WebSiteExport::createPersonsPage()
{
    readListsOfTheMarks();
    const auto sorted = sortedForList(m_personsToExport, personLastName,
                                      [](const Person *person) { return person->birthDateAsDate(); });
    QStringList lastNames;
    lastNames.reserve(qsizetype(sorted.size()));
    for (const auto &[person, lastName] : sorted)
        lastNames.append(lastName.value_or(QString()));
    beginListPage(u"_WebSiteExport_PersonsListLinkTitle"_s, lastNames,
                  {"_WebSiteExport_HeaderName", "_WebSiteExport_HeaderBirthDate",
                   "_WebSiteExport_HeaderBirthPlace", "_WebSiteExport_HeaderDeathDate",
                   "_WebSiteExport_HeaderDeathPlace"},
                  420);

    const bool media = m_description.value(exportMediaKey()).toInt() != 0;
    const QString mediaIcon = imageLine(pathForImage(u"HasMediaIcon.png"_s, QString()));
    const QString noteIcon = imageLine(pathForImage(u"HasNoteIcon.png"_s, QString()));
    const QString bookmarkIcon = imageLine(pathForImage(u"IsBookmarkedIcon.png"_s, QString()));
    const QString genderIcons[2] = {imageLine(genderIconPathForGender(false, QString())),
                                    imageLine(genderIconPathForGender(true, QString()))};
    // Eight columns: three for the marks and five for the headings passed above. A different
    // number of headings needs a different span here.
    GroupRows groups(*this, 8);
    for (const auto &[person, lastName] : sorted) {
        groups.add(lastName);
        appendToPageString(u"<tr>"_s, true, 3);
        // The cell is written even without its icon, since a left-out cell would shift the rest of
        // the row to the left.
        const auto markCell = [this](bool shown, const QString &icon) {
            appendToPageString(u"<td>"_s, true, 4);
            if (shown)
                appendToPageString(icon, true, 6);
            appendToPageString(u"</td>"_s, true, 4);
        };
        markCell(media && person->hasMedia(), mediaIcon);
        markCell(person->hasNote(), noteIcon);
        markCell(person->isBookmarked(), bookmarkIcon);
        appendToPageString(u"<td>"_s, true, 4);
        appendToPageString(u"<a href=^"_s + pathToPageForPerson(person) + u"^>"_s, true, 5);
        appendToPageString(genderIcons[person->isFemale() ? 1 : 0], true, 6);
        appendTextToPageString(person->fullName(), true, 6);
        appendToPageString(u"</a>"_s, true, 5);
        appendToPageString(u"</td>"_s, true, 4);
        const bool shown = !isPersonWithheld(person);
        for (const std::optional<QString> &value :
             {person->birthDate(), person->birthLocation(), person->deathDate(), person->deathLocation()}) {
            appendToPageString(u"<td>"_s, true, 4);
            if (shown && value)
                appendTextToPageString(*value, true, 5);
            appendToPageString(u"</td>"_s, true, 4);
        }
        appendToPageString(u"</tr>"_s, true, 3);
    }
    appendToPageString(u"</table>"_s, true, 2);
    addFooterToPageString();
    return writePageStringToFile(u"persons.html"_s);
}

// Works like createPersonsPage, with one row per family that has a partner or a child relation,
// and a last cell that lists the children.
Result<void> WebSiteExport::createFamiliesPage()
{
    readListsOfTheMarks();
    // childRelations is called for each family further down; the table is read first for the same
    // reason as the marks, and a failure is again just logged.
    if (Result<QList<ManagedObject *>> read = m_context.executeFetchRequest(FetchRequest(u"ChildRelation"_s));
        !read)
        qWarning().noquote() << read.error();
    // Families have no second sort key: the invalid date gives each the same instant, so families
    // with the same name stay in the order of m_familiesToExport.
    const auto sorted = sortedForList(
        m_familiesToExport, [](const Family *family) { return family->familyLastName(); },
        [](const Family *) { return QDateTime(); });
    QStringList lastNames;
    lastNames.reserve(qsizetype(sorted.size()));
    for (const auto &[family, lastName] : sorted)
        lastNames.append(lastName.value_or(QString()));
    beginListPage(u"_WebSiteExport_FamiliesListLinkTitle"_s, lastNames,
                  {"_WebSiteExport_FamiliesListFamilyNameHeader",
                   "_WebSiteExport_FamiliesListFamilyManNameHeader",
                   "_WebSiteExport_FamiliesListFamilyWomanNameHeader",
                   "_WebSiteExport_FamiliesListFamilyChildNameHeader"},
                  700);

    const bool media = m_description.value(exportMediaKey()).toInt() != 0;
    const QString mediaIcon = imageLine(pathForImage(u"HasMediaIcon.png"_s, QString()));
    const QString noteIcon = imageLine(pathForImage(u"HasNoteIcon.png"_s, QString()));
    const QString bookmarkIcon = imageLine(pathForImage(u"IsBookmarkedIcon.png"_s, QString()));
    // Seven columns: three for the marks and four for the headings.
    GroupRows groups(*this, 7);
    for (const auto &[family, lastName] : sorted) {
        Person *man = family->man();
        Person *woman = family->woman();
        const QList<ChildRelation *> relations = family->childRelations();
        // The test stands before groups.add, so a skipped family does not open a group with no row
        // under it.
        if (!man && !woman && relations.isEmpty())
            continue;
        groups.add(lastName);
        appendToPageString(u"<tr>"_s, true, 3);
        const auto markCell = [this](bool shown, const QString &icon) {
            appendToPageString(u"<td width=^20px^>"_s, true, 4);
            if (shown)
                appendToPageString(icon, true, 6);
            appendToPageString(u"</td>"_s, true, 4);
        };
        markCell(media && family->hasMedia(), mediaIcon);
        markCell(family->hasNote(), noteIcon);
        markCell(family->isBookmarked(), bookmarkIcon);
        appendToPageString(u"<td valign=^top^>"_s, true, 4);
        appendToPageString(u"<a href=^"_s + pathToPageForFamily(family) + u"^>"_s, true, 5);
        appendTextToPageString(family->familyName(), true, 6);
        appendToPageString(u"</a>"_s, true, 5);
        appendToPageString(u"</td>"_s, true, 4);
        // A missing partner leaves an empty cell, so the woman does not move into the man's
        // column.
        for (Person *partner : {man, woman}) {
            appendToPageString(u"<td valign=^top^>"_s, true, 4);
            if (partner) {
                appendToPageString(imageLine(genderIconPathForPerson(partner, QString())), true, 5);
                const QString page = pathToPageForPerson(partner);
                // The path is empty for a person who has no position in the export; the name then
                // appears as plain text.
                if (!page.isEmpty())
                    appendToPageString(u"<a href=^"_s + page + u"^>"_s, true, 5);
                appendTextToPageString(partner->fullName(), true, 6);
                if (!page.isEmpty())
                    appendToPageString(u"</a>"_s, true, 5);
            }
            appendToPageString(u"</td>"_s, true, 4);
        }
        appendToPageString(u"<td valign=^top^>"_s, true, 4);
        // The birth instant is kept beside the child so that sorting does not ask the relation
        // again; a relation without a child is passed over.
        std::vector<std::pair<qint64, Person *>> children;
        for (ChildRelation *relation : relations)
            if (Person *child = relation->child())
                children.emplace_back(sortInstant(relation->childBirthDateAsDate()), child);
        // Compares the instants alone: the pair's own order would settle ties by pointer address,
        // while this keeps children with equal or missing dates in the order of the relations.
        std::stable_sort(children.begin(), children.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[born, child] : children) {
            const QString page = pathToPageForPerson(child);
            if (!page.isEmpty())
                appendToPageString(u"<a href=^"_s + page + u"^>"_s, true, 5);
            appendToPageString(imageLine(genderIconPathForPerson(child, QString())), true, 6);
            appendTextToPageString(child->fullName(), true, 6);
            if (!page.isEmpty())
                appendToPageString(u"</a>"_s, true, 5);
            appendToPageString(u"<br />"_s, true, 5);
        }
        appendToPageString(u"</td>"_s, true, 4);
        appendToPageString(u"</tr>"_s, true, 3);
    }
    appendToPageString(u"</table>"_s, true, 2);
    addFooterToPageString();
    return writePageStringToFile(u"families.html"_s);
}
