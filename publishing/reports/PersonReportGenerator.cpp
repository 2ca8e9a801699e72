/*
 * Assembles the HTML page of one person from sections. The description map carries the person, the
 * switches for the sections and their depths and filters; innerGeneratePageWithDescription checks
 * that the person is there, writes the name pane, with pictures beside it if wanted, and then runs
 * the enabled sections in a fixed order. Sections that read the person directly rely on that
 * check, so they must not be called for a description without one. Ancestors and descendants share
 * one walk through the tree, while kinship is handed to a generator of its own that uses the same
 * context and data provider.
 */
#include "publishing/reports/PersonReportGenerator.h"

#include "model/AdditionalName.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/HistoryCategory.h"
#include "model/HistoryDatabase.h"
#include "model/HistoryEvent.h"
#include "model/MediaPicture.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "model/Source.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/KeyValueCoding.h"
#include "publishing/reports/HtmlEscaping.h"
#include "publishing/reports/KinshipReportGenerator.h"
#include "publishing/reports/ReportData.h"
#include "publishing/reports/ReportViewDataProvider.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Sections write their heading before they look for data, so an enabled section without content
// still shows its title. The additional names are the exception: their heading appears only if
// there are names.
QString heading(const QString &key)
{
    return u"<h2 contentEditable>"_s + localizedHTML(key) + u"</h2>"_s;
}

// Leaves the table open after the heading row. The caller adds rows with one cell per label, in
// the same order, and the closing tag.
QString openFormattedTable(const QStringList &labelKeys)
{
    QString html = u"<table class=\"formattedtable\" border=\"0\" width=\"100%\" cellspacing=\"0\" "
                   u"cellpadding=\"4\"><tr>"_s;
    for (const QString &key : labelKeys)
        html += u"<th contentEditable>"_s + localizedHTML(key) + u"</th>"_s;
    return html + u"</tr>"_s;
}

// Takes finished HTML and inserts it unchanged, because some cells hold icons or line breaks.
// Plain text must be escaped by the caller first.
QString cell(const QString &html)
{
    return u"<td contentEditable>"_s + html + u"</td>"_s;
}

// Works on its own copy of the list, so the caller's order is left alone.
QList<Person *> sortedByBirth(QList<Person *> persons)
{
    ReportData::sortByDate(persons, [](const Person *person) { return person->birthDateAsDate(); });
    return persons;
}

} // namespace

// Null when the object under the key is not a Person. The title and the page test for this; the
// sections build on the page's test.
Person *PersonReportGenerator::personOf(const QVariantMap &description)
{
    return dynamic_cast<Person *>(KeyValueCoding::fromVariant(description.value(personObjectKey())));
}

QString PersonReportGenerator::titleStringWithDescription(const QVariantMap &description) const
{
    const Person *person = personOf(description);
    return person ? escapedHTML(person->fullNameWithKekule()) : QString();
}

QString PersonReportGenerator::innerGeneratePageWithDescription(const QVariantMap &description)
{
    // This check is the precondition of the sections below, several of which use the person
    // without testing it again.
    if (!personOf(description))
        return {};
    // The same flag opens the two-column layout table here and closes it after the media pane, so
    // both places must change together for the markup to stay balanced.
    const bool pictures = description.value(u"showPictures"_s).toBool();
    QString html;
    if (pictures)
        html += u"<table border=\"0\" cellspacing=\"0\" style=\"width:100%\"><tr>"
                u"<td valign=\"top\" style=\"padding-right:10px\" width=\"50%\">"_s;
    html += contentForNamePaneWithDescription(description);
    if (pictures)
        html += u"</td><td valign=\"top\">"_s + contentForMediaPaneWithDescription(description) +
                u"</td></tr></table>"_s;
    using Section = QString (PersonReportGenerator::*)(const QVariantMap &) const;
    // The order of the entries is the order on the page. A new section needs only a method of this
    // signature and an entry here; name and media are absent because their place is fixed by the
    // layout above.
    const std::pair<const char16_t *, Section> sections[] = {
        {u"showEvents", &PersonReportGenerator::contentForEventsWithDescription},
        {u"showFacts", &PersonReportGenerator::contentForFactsWithDescription},
        {u"showParents", &PersonReportGenerator::contentForParentsPaneWithDescription},
        {u"showPartners", &PersonReportGenerator::contentForPartnersPaneWithDescription},
        {u"showNotes", &PersonReportGenerator::contentForNotesWithDescription},
        {u"showSources", &PersonReportGenerator::contentForSourcesWithDescription},
        {u"showAncestors", &PersonReportGenerator::contentForAncestorsWithDescription},
        {u"showDescendants", &PersonReportGenerator::contentForDescendantsWithDescription},
        {u"showKinship", &PersonReportGenerator::contentForKinshipWithDescription},
        {u"showHistory", &PersonReportGenerator::contentForHistoryWithDescription},
    };
    // A flag missing from the description converts to false, so sections are off unless switched
    // on.
    for (const auto &[flag, section] : sections)
        if (description.value(QString::fromUtf16(flag)).toBool())
            html += (this->*section)(description);
    return html;
}

QString PersonReportGenerator::contentForNamePaneWithDescription(const QVariantMap &description) const
{
    const Person *person = personOf(description);
    QString html = heading(u"_PersonReportGenerator_Name"_s) + u"<table width=\"100%\">"_s;
    // All five rows are printed, even for parts of the name that are empty, so the pane has the
    // same shape for each person.
    const std::pair<QString, QString> rows[] = {
        {u"_PersonReportGenerator_LastName"_s, person->lastName()},
        {u"_PersonReportGenerator_FirstName"_s, person->firstName()},
        {u"_PersonReportGenerator_NameMiddle"_s, person->nameMiddle()},
        {u"_PersonReportGenerator_NamePrefix"_s, person->namePrefix()},
        {u"_PersonReportGenerator_NameSuffix"_s, person->nameSuffix()},
    };
    // Only the first row carries the width; the other cells of that column follow it.
    bool first = true;
    for (const auto &[key, value] : rows) {
        html += first ? u"<tr><td contentEditable style=\"width:40%\">"_s : u"<tr><td contentEditable>"_s;
        html += localizedHTML(key) + u"</td><td contentEditable style=\"font-weight:bold\">"_s +
                escapedHTML(value) + u"</td></tr>"_s;
        first = false;
    }
    html += u"</table>"_s;
    const QList<AdditionalName *> names = person->additionalNames();
    if (!names.isEmpty()) {
        html += heading(u"_PersonReportGenerator_AdditionalNames"_s) + u"<table width=\"100%\">"_s;
        // A name without a type keeps its row, with an empty first cell.
        for (const AdditionalName *name : names)
            html += u"<tr><td contentEditable style=\"width:40%\">"_s +
                    escapedHTML(name->typeString().value_or(QString())) +
                    u"</td><td contentEditable style=\"font-weight:bold\">"_s +
                    escapedHTML(name->fullAdditionalName()) + u"</td></tr>"_s;
        html += u"</table>"_s;
    }
    return html;
}

QString PersonReportGenerator::contentForMediaPaneWithDescription(const QVariantMap &description) const
{
    const Person *person = personOf(description);
    // Pictures appear in the order collected: the person's own, those of the person's events,
    // those of the family events, then those of the families in which the person is a parent.
    QList<BaseMedia *> media = person->allMedia();
    for (ManagedObject *object : person->events())
        if (auto *event = dynamic_cast<MediaContainer *>(object))
            media += event->allMedia();
    for (ManagedObject *object : person->allFamilyEvents())
        if (auto *event = dynamic_cast<MediaContainer *>(object))
            media += event->allMedia();
    for (const Family *family : person->familiesWithPersonAsParent())
        media += family->allMedia();
    QString html = heading(u"_PersonReportGenerator_Media"_s) + u"<div contentEditable>"_s;
    for (const BaseMedia *medium : media) {
        const auto *picture = dynamic_cast<const MediaPicture *>(medium);
        // Media other than pictures are left out, and so are pictures that yield no thumbnail,
        // which would otherwise leave an empty frame.
        if (!picture)
            continue;
        const QImage thumbnail = picture->thumbnailFittingInSize(QSizeF(128, 128));
        if (thumbnail.isNull())
            continue;
        // The thumbnail is handed to the data provider, and the text it returns becomes the image
        // source, escaped because it stands inside a quoted attribute.
        html += u"<img align=\"TOP\" style=\"margin:5px;\"src=\""_s +
                escapedHTML(dataProvider()->addImage(thumbnail)) + u"\">"_s;
    }
    return html + u"</div>"_s;
}

QString PersonReportGenerator::contentForEventsWithDescription(const QVariantMap &description) const
{
    const Person *person = personOf(description);
    QList<Event *> events;
    // Personal and family events are merged before sorting, so that the two kinds interleave by
    // date instead of forming two blocks.
    for (ManagedObject *object : person->events() + person->allFamilyEvents())
        if (auto *event = dynamic_cast<Event *>(object))
            events.append(event);
    ReportData::sortByDate(events);
    QString html = heading(u"_PersonReportGenerator_Events"_s);
    // Tests the events before the filter: a person whose events are all disabled gets the table
    // with its heading row alone.
    if (events.isEmpty())
        return html;
    // A missing list reads as empty, and then no event passes. The history section differs: there,
    // a missing list lets everything through.
    const QStringList enabled = description.value(enabledEventsIdentifiersKey()).toStringList();
    html += openFormattedTable({u"_PersonReportGenerator_Date"_s, u"_PersonReportGenerator_EventType"_s,
                                u"_PersonReportGenerator_Place"_s, u"_PersonReportGenerator_Country"_s,
                                u"_PersonReportGenerator_Agency"_s, u"_PersonReportGenerator_Cause"_s,
                                u"_PersonReportGenerator_Description"_s, u"_PersonReportGenerator_Person"_s});
    for (const Event *event : events) {
        if (!enabled.contains(event->eventKey()))
            continue;
        // The kind of event decides which cells are filled: agency and description only for
        // personal events, the partner only for family events. The others stay empty but are still
        // written, to keep all eight columns aligned.
        const auto *personEvent = dynamic_cast<const PersonEvent *>(event);
        const auto *familyEvent = dynamic_cast<const FamilyEvent *>(event);
        QString partner;
        // The family is asked for the partner as seen from the reported person, so the column
        // names the other one of the couple.
        if (familyEvent && familyEvent->family())
            partner = fullNameIncludingGenderIconForPerson(familyEvent->family()->partnerForPerson(person));
        html += u"<tr>"_s + cell(escapedHTML(event->date())) +
                cell(escapedHTML(event->localizedEventTypeString())) + cell(escapedHTML(event->place())) +
                cell(escapedHTML(event->country())) +
                cell(personEvent ? escapedHTML(event->agency()) : QString()) +
                cell(escapedHTML(event->cause())) +
                cell(personEvent ? escapedHTML(event->userDescription()) : QString()) + cell(partner) +
                u"</tr>"_s;
    }
    return html + u"</table>"_s;
}

QString PersonReportGenerator::contentForFactsWithDescription(const QVariantMap &description) const
{
    const Person *person = personOf(description);
    QString html = heading(u"_PersonReportGenerator_Facts"_s);
    const QList<ManagedObject *> facts = person->facts();
    if (facts.isEmpty())
        return html;
    html +=
        openFormattedTable({u"_PersonReportGenerator_FactType"_s, u"_PersonReportGenerator_Description"_s});
    // Facts keep the order in which the person returns them; no date order is applied here.
    for (ManagedObject *object : facts)
        if (const auto *fact = dynamic_cast<const Fact *>(object))
            html += u"<tr>"_s + cell(escapedHTML(fact->localizedFactTypeString())) +
                    cell(escapedHTML(fact->value())) + u"</tr>"_s;
    return html + u"</table>"_s;
}

QString PersonReportGenerator::contentForParentsPaneWithDescription(const QVariantMap &description) const
{
    const Person *person = personOf(description);
    QString html = heading(u"_PersonReportGenerator_Parents"_s);
    const QList<Family *> families = person->familiesWithPersonAsChild();
    if (families.isEmpty())
        return html;
    html += openFormattedTable({u"_PersonReportGenerator_Father"_s, u"_PersonReportGenerator_Mother"_s,
                                u"_PersonReportGenerator_BrothersSisters"_s});
    // One row per family in which the person is a child, so someone with two sets of parents gets
    // two rows, each with its own siblings.
    for (const Family *family : families) {
        QStringList siblings;
        for (const Person *child : sortedByBirth(family->allChildsInFamily()))
            if (child != person)
                siblings.append(fullNameWithBirthDateIncludingGenderIconForPerson(child));
        // The sibling entries are already HTML, so they are joined with line breaks and not
        // escaped again.
        html += u"<tr>"_s + cell(fullNameWithBirthDateIncludingGenderIconForPerson(family->man())) +
                cell(fullNameWithBirthDateIncludingGenderIconForPerson(family->woman())) +
                cell(siblings.join(u"<br>"_s)) + u"</tr>"_s;
    }
    return html + u"</table>"_s;
}

QString PersonReportGenerator::contentForPartnersPaneWithDescription(const QVariantMap &description) const
{
    const Person *person = personOf(description);
    QString html = heading(u"_PersonReportGenerator_Partners"_s);
    const QList<Family *> families = person->familiesWithPersonAsParent();
    if (families.isEmpty())
        return html;
    html += openFormattedTable({u"_PersonReportGenerator_Partner"_s, u"_PersonReportGenerator_Children"_s});
    // Each family gives one row, even if it has no children; the children cell is then empty.
    for (const Family *family : families) {
        QStringList children;
        for (const Person *child : sortedByBirth(family->allChildsInFamily()))
            children.append(fullNameWithBirthDateIncludingGenderIconForPerson(child));
        html += u"<tr>"_s +
                cell(fullNameWithBirthDateIncludingGenderIconForPerson(family->partnerForPerson(person))) +
                cell(children.join(u"<br>"_s)) + u"</tr>"_s;
    }
    return html + u"</table>"_s;
}

QString PersonReportGenerator::contentForNotesWithDescription(const QVariantMap &description) const
{
    QString html = heading(u"_PersonReportGenerator_Notes"_s);
    for (const Note *note : personOf(description)->allNotesWithNotesFromSubObjects()) {
        // A null note is treated like one without text, and both are skipped by the test below.
        const QString text = note ? note->text() : QString();
        if (text.isEmpty())
            continue;
        // Escaping has to come before the line breaks are put in; the other way round, the break
        // tags would be escaped too and show up as text.
        QString shown = escapedHTML(text);
        shown.replace(u"\n"_s, u"<br>"_s).replace(u"\r"_s, u"<br>"_s);
        html += u"<div contentEditable>"_s + shown + u"</div>"_s;
    }
    return html;
}

QString PersonReportGenerator::contentForSourcesWithDescription(const QVariantMap &description) const
{
    QString html = heading(u"_PersonReportGenerator_Sources"_s);
    QList<Source *> sources;
    // Objects that are not sources are dropped first, so the emptiness test below counts only what
    // can be shown.
    for (ManagedObject *object : personOf(description)->allSourcesForObjectAndSubObjects())
        if (auto *source = dynamic_cast<Source *>(object))
            sources.append(source);
    if (sources.isEmpty())
        return html;
    // A set has no order of its own: fix one before the date order, so equal dates read the same.
    std::sort(sources.begin(), sources.end(),
              [](const Source *a, const Source *b) { return a->title() < b->title(); });
    ReportData::sortByDate(sources);
    html += openFormattedTable({u"_PersonReportGenerator_Date"_s, u"_PersonReportGenerator_Title"_s,
                                u"_PersonReportGenerator_Place"_s});
    for (const Source *source : sources)
        html += u"<tr>"_s + cell(escapedHTML(source->date())) + cell(escapedHTML(source->title())) +
                cell(escapedHTML(source->place())) + u"</tr>"_s;
    return html + u"</table>"_s;
}

// Level must be at least 1, as the indent is (level - 1) * 24 pixels: 0 at level 1, 48 at level 3.
// The start person, at level 0, never gets here. Without a birth date the last cell is left empty.
void PersonReportGenerator::appendListRow(QString &html, const Person *person, int level) const
{
    html += u"<tr><td contentEditable style=\"width:5%\">"_s + QString::number(level) +
            u".</td><td contentEditable><div style=\"margin-left:"_s + QString::number((level - 1) * 24) +
            u"px;\">"_s;
    appendFullNameIncludingGenderIconForPerson(html, person);
    html += u"</div></td><td nowrap contentEditable style=\"width:5%\">"_s;
    if (const std::optional<QString> birth = person->birthDate())
        appendEscapedHTML(html, *birth);
    html += u"</td></tr>"_s;
}

// Works in two passes: the first finds the nearest level of everyone within reach, the second
// writes the rows. The next function gives the relatives one step away and is the only difference
// between ancestors and descendants; it may return null entries, which both passes skip.
void PersonReportGenerator::appendRelativesToString(QString &html, const Person *person, int level,
                                                    int toLevel,
                                                    QList<Person *> (*next)(const Person *)) const
{
    if (!person)
        return;
    // Each person's nearest level, breadth first: the depth-first list below names a person where
    // it first meets it at that level, so an ancestor that one line reaches only at the last level
    // still has its forebears listed through the line that reaches it sooner.
    QHash<const Person *, int> nearest{{person, level}};
    QList<const Person *> current{person};
    // Persons at toLevel are recorded but not followed further. From level 0 to 2, the first round
    // records the parents at 1, the second the grandparents at 2, and the loop ends.
    for (int at = level; at < toLevel && !current.isEmpty(); ++at) {
        QList<const Person *> further;
        for (const Person *member : current)
            for (const Person *relative : next(member))
                if (relative && !nearest.contains(relative)) {
                    // The first arrival is the shortest way, since the rounds go level by level,
                    // so an entry is never replaced. This also stops the walk if the data loops
                    // back on itself.
                    nearest.insert(relative, at + 1);
                    further.append(relative);
                }
        current = std::move(further);
    }
    appendListed(html, person, level, toLevel, nearest, next);
}

void PersonReportGenerator::appendListed(QString &html, const Person *person, int level, int toLevel,
                                         QHash<const Person *, int> &nearest,
                                         QList<Person *> (*next)(const Person *)) const
{
    // A family with only one parent recorded can pass null here.
    if (!person)
        return;
    const auto it = nearest.find(person);
    // Someone found at level 2 through the father and at level 4 through the mother has 2 on
    // record: the visit at 4 returns at once and the one at 2 writes the row, whichever comes
    // first.
    if (it == nearest.end() || it.value() != level)
        return; // listed already, or listed nearer through another line
    // Levels count up from 0, so -1 matches no later visit. Each person is thus listed and
    // followed at most once, which also bounds the recursion.
    it.value() = -1;
    // Level 0 is the person the report is about, who is followed but not listed.
    if (level > 0)
        appendListRow(html, person, level);
    if (level >= toLevel)
        return;
    // Going deeper before the next relative puts a person's own line directly beneath: father, his
    // father, his mother, and only then the mother.
    for (const Person *relative : next(person))
        appendListed(html, relative, level + 1, toLevel, nearest, next);
}

void PersonReportGenerator::appendAncestorsToString(QString &html, const Person *person, int level,
                                                    int toLevel) const
{
    // The lambda must stay without captures to convert to the plain function pointer. Father
    // precedes mother in each family, which sets the order of the rows; an absent parent is passed
    // on as null.
    appendRelativesToString(html, person, level, toLevel, [](const Person *child) {
        QList<Person *> parents;
        for (const Family *family : child->familiesWithPersonAsChild())
            parents << family->man() << family->woman();
        return parents;
    });
}

void PersonReportGenerator::appendDescendantsToString(QString &html, const Person *person, int level,
                                                      int toLevel) const
{
    // Children come family by family in the order the family returns them, not sorted by birth as
    // in the partners section.
    appendRelativesToString(html, person, level, toLevel, [](const Person *parent) {
        QList<Person *> children;
        for (const Family *family : parent->familiesWithPersonAsParent())
            children += family->allChildsInFamily();
        return children;
    });
}

namespace {

// Takes the rows ready made, because only after the walk is it known whether there are any;
// without rows the heading stands alone.
QString personList(const QString &headingKey, const QString &rows)
{
    QString html = heading(headingKey);
    if (rows.isEmpty())
        return html;
    return html +
           openFormattedTable({u"_PersonReportGenerator_Generation"_s, u"_PersonReportGenerator_Name"_s,
                               u"_PersonReportGenerator_BirthDate"_s}) +
           rows + u"</table>"_s;
}

} // namespace

QString PersonReportGenerator::contentForAncestorsWithDescription(const QVariantMap &description) const
{
    QString rows;
    // Starts at level 0, so a depth of 2 lists parents and grandparents. A missing depth converts
    // to 0, which lists nobody.
    appendAncestorsToString(rows, personOf(description), 0, description.value(u"ancestorDepth"_s).toInt());
    return personList(u"_PersonReportGenerator_Ancestors"_s, rows);
}

QString PersonReportGenerator::contentForDescendantsWithDescription(const QVariantMap &description) const
{
    QString rows;
    // Depth counts as for the ancestors: 1 stops at the children, 2 adds the grandchildren.
    appendDescendantsToString(rows, personOf(description), 0,
                              description.value(u"descendantDepth"_s).toInt());
    return personList(u"_PersonReportGenerator_Descendants"_s, rows);
}

QString PersonReportGenerator::contentForKinshipWithDescription(const QVariantMap &description) const
{
    KinshipReportGenerator kinship(context());
    // The result is embedded in this page, so it must not bring a document frame of its own.
    kinship.setShouldIncludeHTMLHeaderAndFooter(false);
    // Sharing the provider makes the nested report use the same one as the rest of the page.
    kinship.setCustomDataProvider(dataProvider());
    // Only the person and the depth come from this report's description; the columns are fixed to
    // the birth date, and relatives not related by blood are included.
    const QVariantMap kinshipDescription{
        {personObjectKey(), description.value(personObjectKey())},
        {KinshipReportGenerator::maximumLevelKey(), description.value(u"kinshipReportDepth"_s)},
        {KinshipReportGenerator::showBirthDateKey(), true},
        {KinshipReportGenerator::showBirthPlaceKey(), false},
        {KinshipReportGenerator::showDeathDateKey(), false},
        {KinshipReportGenerator::showDeathPlaceKey(), false},
        {KinshipReportGenerator::onlyShowBloodRelatedPersonsKey(), false},
    };
    return heading(u"_PersonReportGenerator_Kinship"_s) +
           kinship.generatePageWithDescription(kinshipDescription);
}

QString PersonReportGenerator::contentForHistoryWithDescription(const QVariantMap &description) const
{
    const Person *person = personOf(description);
    QString html = heading(u"_PersonReportGenerator_HistoryEvents"_s);
    const QDateTime start = person->birthDateAsDate();
    const QDateTime end = person->projectedDeathDateAsDate(nullptr);
    const HistoryDatabase *history = HistoryDatabase::sharedHistoryDatabase();
    // The period runs from birth to the projected death. If either date is invalid there is no
    // period to search, and only the heading is returned.
    if (!start.isValid() || !end.isValid() || !history)
        return html;
    const QVariant categoriesValue = description.value(enabledHistoryCategoryIdentifiersKey());
    const QStringList categories = categoriesValue.toStringList();
    QList<HistoryEvent *> events;
    // A missing category list lets every event through, while a list that is present but empty
    // lets none through; hence the test for validity, not emptiness. An event without a category
    // passes only in the first case.
    for (HistoryEvent *event : history->eventsBetweenDate(start, end))
        if (!categoriesValue.isValid() ||
            (event->historyCategory() && categories.contains(event->historyCategory()->name())))
            events.append(event);
    if (events.isEmpty())
        return html;
    // Stable, so events with the same date keep the order in which the database gave them.
    std::stable_sort(events.begin(), events.end(), [](const HistoryEvent *a, const HistoryEvent *b) {
        return a->dateForSorting() < b->dateForSorting();
    });
    html += openFormattedTable({u"_PersonReportGenerator_Date"_s, u"_Common_Age"_s,
                                u"_PersonReportGenerator_HistoryEventType"_s,
                                u"_PersonReportGenerator_HistoryCategoryType"_s});
    // The age is counted from the person's birth date, the start of the period; if none can be
    // given, the cell stays empty. An event without a category likewise keeps an empty last cell.
    for (const HistoryEvent *event : events)
        html += u"<tr><td nowrap contentEditable>"_s + escapedHTML(event->dateString()) +
                u"</td><td nowrap contentEditable>"_s +
                escapedHTML(event->ageSinceDateAsString(start).value_or(QString())) +
                u"</td><td contentEditable style=\"font-weight:bold\">"_s +
                escapedHTML(event->localizedTitle()) + u"</td>"_s +
                cell(escapedHTML(event->historyCategory() ? event->historyCategory()->localizedName()
                                                          : QString())) +
                u"</tr>"_s;
    return html + u"</table>"_s;
}
