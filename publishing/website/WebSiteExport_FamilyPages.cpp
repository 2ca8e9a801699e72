// The page of every family: the man, the woman and the children with their birth and death data,
// the family's events, media, notes and sources. Living persons keep their names here; their dates
// and places are withheld, and so are those of the events of a family with a living partner.

#include "model/ChildRelation.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/Person.h"
#include "publishing/reports/ReportData.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/WebSitePageBlocks.h"

using namespace Qt::StringLiterals;
using namespace WebSitePageBlocks;

namespace {

// Writes one page per exported family, built in the export object's page string from header to
// footer and then saved. The man, the woman and the children share one table layout, which
// startPersonTable, appendPersonToPersonTable and closePersonTable produce together and which must
// be called in that order. The family's events follow in a table of their own, then media, notes
// and sources. Children and events are sorted by date before they are written.
constexpr qsizetype familiesPerProgressLine = 100;

} // namespace

// Makes the folder first, then stops at the first page that cannot be written. A null family
// counts as a success and does not end the loop.
Result<void> WebSiteExport::createAllFamilyPages()
{
    if (Result<void> made = makeSubfolder(u"families"_s); !made)
        return made;
    const qsizetype count = m_familiesToExport.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (Result<void> page = createPageForFamily(m_familiesToExport.at(i)); !page)
            return page;
        showProgressText("_WebSiteExport_ProgressText_Families", i, count, familiesPerProgressLine);
    }
    return success();
}

// Leaves the table open for the rows. The five headings set the column order that
// appendPersonToPersonTable has to follow.
void WebSiteExport::startPersonTable()
{
    appendToPageString(u"<table class=^formattedtable^ cellpadding=^5^ cellspacing=^0^>"_s, true, 2);
    appendToPageString(u"<tr>"_s, true, 3);
    appendToPageString(u"<th>"_s, true, 4);
    appendTextToPageString(localizedStringForKey(u"_Common_Name"_s), true, 5);
    appendToPageString(u"</th>"_s, true, 4);
    for (const char *key : {"_WebSiteExport_HeaderBirthDate", "_WebSiteExport_HeaderBirthPlace",
                            "_WebSiteExport_HeaderDeathDate", "_WebSiteExport_HeaderDeathPlace"}) {
        appendToPageString(u"<th width=^150^>"_s, true, 4);
        appendTextToPageString(localizedStringForKey(QString::fromLatin1(key)), true, 5);
        appendToPageString(u"</th>"_s, true, 4);
    }
    appendToPageString(u"</tr>"_s, true, 3);
}

// Adds one row to the table opened by startPersonTable. The name is written without a privacy
// check, while the four other values pass through shownValue, which is given the person to decide
// by.
void WebSiteExport::appendPersonToPersonTable(const Person *person)
{
    appendToPageString(u"<tr>"_s, true, 3);
    appendToPageString(u"<td>"_s, true, 4);
    linkedName(*this, person, 5);
    appendToPageString(u"</td>"_s, true, 4);
    // Birth date, birth place, death date, death place: the same order as the headings. A cell is
    // written for every value, even a missing one, so that later values do not slide into the
    // wrong column.
    for (const std::optional<QString> &value :
         {person->birthDate(), person->birthPlace(), person->deathDate(), person->deathPlace()})
        textCell(*this, shownValue(*this, person, value));
    appendToPageString(u"</tr>"_s, true, 3);
}

void WebSiteExport::closePersonTable()
{
    appendToPageString(u"</table>"_s, true, 2);
}

// Collects and sorts the children first, then writes the page from top to bottom. A null family
// gives no page and no error.
Result<void> WebSiteExport::createPageForFamily(const Family *family)
{
    if (!family)
        return success();
    // A list of its own, so sorting it leaves the order of the family's relations alone.
    QList<ChildRelation *> relations = family->childRelations();
    ReportData::sortByDate(relations,
                           [](const ChildRelation *relation) { return relation->childBirthDateAsDate(); });
    newPageString();
    addHeaderWithTitleToPageString(family->familyName(), subfolderRoot());
    appendToPageString(u"<h1>"_s, true, 1);
    appendTextToPageString(family->familyName(), true, 2);
    appendToPageString(u"</h1>"_s, true, 1);

    // Serves one person or many, so each partner is passed as a list of one and gets a separate
    // table.
    const auto personSection = [this](const QString &headingKey, const QList<const Person *> &persons) {
        heading(*this, headingKey);
        openSection(*this);
        startPersonTable();
        for (const Person *person : persons)
            appendPersonToPersonTable(person);
        closePersonTable();
        closeSection(*this);
    };
    if (const Person *man = family->man())
        personSection(u"_WebSiteExport_FamilyManHeadline"_s, {man});
    if (const Person *woman = family->woman())
        personSection(u"_WebSiteExport_FamilyWomanHeadline"_s, {woman});
    QList<const Person *> children;
    // A relation without a child is skipped; if none is left, the children's section is omitted
    // along with its heading.
    for (const ChildRelation *relation : relations)
        if (const Person *child = relation->child())
            children.append(child);
    if (!children.isEmpty())
        personSection(u"_WebSiteExport_FamilyChildHeadline"_s, children);

    // This heading is written even for a family without events; only the table below depends on
    // there being some.
    heading(*this, u"_WebSiteExport_FamilyEventsHeadline"_s);
    QList<Event *> events;
    for (ManagedObject *object : family->events())
        if (auto *event = dynamic_cast<Event *>(object))
            events.append(event);
    ReportData::sortByDate(events);
    if (!events.isEmpty()) {
        const QString padded = u"<td style=^padding-right:10px;^>"_s;
        openSection(*this);
        appendToPageString(u"<table class=^formattedtable^ cellpadding=^5^ cellspacing=^0^>"_s, true, 2);
        appendToPageString(u"<tr>"_s, true, 3);
        appendToPageString(u"<th>"_s, true, 4);
        // The text is put through htmlText before the bold tags are added, because it goes out as
        // markup here and not through appendTextToPageString.
        appendToPageString(u"<b>"_s + htmlText(localizedStringForKey(u"_WebSiteExport_FamilyEventType"_s)) +
                               u"</b>"_s,
                           true, 5, false);
        appendToPageString(u"</th>"_s, true, 4);
        for (const char *key : {"_Common_Date", "_Common_Place", "_Common_Country"}) {
            appendToPageString(u"<th>"_s, true, 4);
            appendTextToPageString(localizedStringForKey(QString::fromLatin1(key)), true, 5);
            appendToPageString(u"</th>"_s, true, 4);
        }
        appendToPageString(u"</tr>"_s, true, 3);
        // A family with a living partner keeps its events, without their dates and places.
        const bool withheld = !events.isEmpty() && isEventWithheld(events.front());
        for (const Event *event : events) {
            appendToPageString(u"<tr>"_s, true, 3);
            eventTypeCell(*this, event, padded);
            // A withheld value becomes an empty cell instead of no cell, which keeps each row at
            // four columns like the header.
            for (const QString &value : {event->date(), event->place(), event->country()})
                textCell(*this, withheld ? QString() : value, padded);
            appendToPageString(u"</tr>"_s, true, 3);
        }
        closeTable(*this);
        closeSection(*this);
    }

    // As with the events, the heading stands outside the conditional section, so it is written
    // whether or not there is content.
    heading(*this, u"_WebSiteExport_MediaHeadline"_s);
    sectionUnlessEmpty(*this, [&] { addMediaContainer(family, subfolderRoot()); });
    heading(*this, u"_WebSiteExport_NoteHeadline"_s);
    sectionUnlessEmpty(*this, [&] { appendNotesForObject(family); });
    heading(*this, u"_WebSiteExport_SourcesHeadline"_s);
    sectionUnlessEmpty(*this, [&] { appendSourcesOfObject(family, subfolderRoot()); });

    addFooterToPageString();
    // Saving comes last, once the footer has completed the page string; its result is what
    // createAllFamilyPages checks.
    return writePageStringToFile(pathToPageForFamily(family));
}
