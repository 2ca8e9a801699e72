// The page of every person: name, the small family chart, additional names, parents, partners
// with their children, events, facts, media, notes, sources, the kinship table and the history of
// the lifetime. A withheld (living) person keeps names, relations, sources and kinship; the rest
// shows the privacy notice.

#include "model/AdditionalName.h"
#include "model/ChildRelation.h"
#include "model/Event.h"
#include "model/Fact.h"
#include "model/Family.h"
#include "model/HistoryCategory.h"
#include "model/HistoryDatabase.h"
#include "model/HistoryEvent.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/KeyValueCoding.h"
#include "publishing/reports/KinshipReportGenerator.h"
#include "publishing/reports/ReportData.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/WebSiteExportCustomReportDataProvider.h"
#include "publishing/website/WebSiteExportPersonChart.h"
#include "publishing/website/WebSitePageBlocks.h"
#include "publishing/website/WebSiteWorkQueue.h"

#include <QScopeGuard>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace WebSitePageBlocks;

namespace {

// Builds the pages one after another in m_currentPageString, the single page buffer the exporter
// works on. A page starts with newPageString, gets its sections appended in reading order and ends
// with the footer and the write, so nothing for another page may come in between. The run over all
// persons holds the kinship cache and the optional snapshot that the pages draw on. A page whose
// kinship table is deferred moves its first part to m_deferredKinship and goes on in an emptied
// buffer. Privacy is settled once per page and then asked section by section.
constexpr qsizetype personsPerProgressLine = 5;

// Mode 1 gives everybody a chart, mode 2 only bookmarked persons. Any other number gives none, and
// so does a missing key, because an invalid QVariant converts to 0.
bool showsChart(const QVariantMap &description, const Person *person)
{
    const int mode = description.value(u"showPersonCharts"_s).toInt();
    return mode == 1 || (mode == 2 && person->isBookmarked());
}

// The cast picks the events and drops anything else, null included. Only this local list of
// pointers is sorted; the person's own order stays as it is.
QList<Event *> eventsByDate(const QList<ManagedObject *> &objects)
{
    QList<Event *> events;
    for (ManagedObject *object : objects)
        if (auto *event = dynamic_cast<Event *>(object))
            events.append(event);
    ReportData::sortByDate(events);
    return events;
}

// Sorting is done on the relations because the birth date is read through them. Relations without
// a child drop out afterwards, so callers get no null pointers.
QList<Person *> childrenByBirth(const Family *family)
{
    QList<ChildRelation *> relations = family->childRelations();
    ReportData::sortByDate(relations,
                           [](const ChildRelation *relation) { return relation->childBirthDateAsDate(); });
    QList<Person *> children;
    for (const ChildRelation *relation : relations)
        if (Person *child = relation->child())
            children.append(child);
    return children;
}

} // namespace

// Does nothing without a progress window. The text changes only where position is a multiple of
// every: with every = 5, positions 0, 5 and 10 show 1, 6 and 11. The test every > 0 stands before
// the remainder, which would otherwise divide by zero.
void WebSiteExport::showProgressText(const char *formatKey, qsizetype position, qsizetype count,
                                     qsizetype every)
{
    // Counted from one for the reader ("Person 1 of 25" after the first page).
    if (m_progressWindow && every > 0 && position % every == 0)
        m_progressWindow->setProgressText(formatString(localizedStringForKey(QString::fromLatin1(formatKey)),
                                                       qint64(position + 1), qint64(count)));
}

Result<void> WebSiteExport::createAllPersonPages()
{
    if (Result<void> made = makeSubfolder(u"persons"_s); !made)
        return made;
    // createPageForPerson writes the chart pictures into this folder without making it, so it has
    // to exist before the loop.
    if (Result<void> made = makeSubfolder(u"images"_s); !made)
        return made;
    const qsizetype count = m_personsToExport.size();
    m_kinshipCache = std::make_shared<KinshipReportCache>();
    // The cache, the snapshot and a page part still waiting belong to this run alone. The guard
    // drops them after an error as well as after the last page.
    const auto dropCache = qScopeGuard([this] { // on every way out
        m_kinshipCache.reset();
        m_kinshipSnapshot.reset();
        m_deferredKinship.reset();
    });
    // With helper threads, the kinship tables (most of the work of these pages) are made there,
    // from a snapshot of the whole family graph read here once.
    if (m_description.value(u"showKinshipReports"_s).toInt() && m_workQueue &&
        m_workQueue->threadCount() > 0) {
        KinshipReportGenerator kinship(&m_context);
        kinship.setCustomDataProvider(
            std::make_shared<WebSiteExportCustomReportDataProvider>(*this, subfolderRoot()));
        // No person is named in the description, as one snapshot is taken for the whole export
        // list.
        m_kinshipSnapshot = kinship.takeSnapshot(kinshipDescription(nullptr), m_personsToExport);
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (Result<void> page = createPageForPerson(m_personsToExport.at(i)); !page)
            return page;
        showProgressText("_WebSiteExport_ProgressText_Persons", i, count, personsPerProgressLine);
    }
    return success();
}

Result<void> WebSiteExport::createPageForPerson(const Person *person)
{
    if (!person)
        return success();
    const bool withheld = isPersonWithheld(person);
    // The position in the export numbers the chart file. Persons outside the export get -1 and
    // therefore no chart, which keeps a name like personchart-1.png from arising.
    const qsizetype index = m_personPositions.value(person, -1);
    newPageString();
    addHeaderWithTitleToPageString(person->fullName(), subfolderRoot());

    appendToPageString(u"<h1>"_s, true, 1);
    appendTextToPageString(person->fullName(), true, 2);
    appendToPageString(u"<img border=^0^ style=^margin-left:20px^ src=^"_s +
                           genderIconPathForPerson(person, subfolderRoot()) +
                           u"^ align=^absmiddle^ alt=^^>"_s,
                       true, 2);
    appendToPageString(u"</h1>"_s, true, 1);

    if (index >= 0 && showsChart(m_description, person)) {
        heading(*this, u"_WebSiteExport_PersonChartHeadline"_s);
        appendToPageString(u"<div align=^center^>"_s, true, 1);
        // The chart object is kept past the drawing because the image map further down comes from
        // it too, so picture and clickable areas belong to the same chart.
        const WebSiteExportPersonChart chart(person, m_personChartDescription);
        const QString relative = u"images/personchart%1.png"_s.arg(index);
        WebSitePersonChartPicture picture = chart.picture();
        picture.filePath = completePathForLocalWebSitePath(relative);
        // Drawn and written off the main thread: the picture holds no model object.
        if (Result<void> written = runOffTheMainThread([picture = std::move(picture)]() -> Result<void> {
                if (picture.write())
                    return success();
                return Error{
                    formatString(localizedString(u"_WebSiteExport_FileNotWritten"_s), picture.filePath)};
            });
            !written)
            return written;
        // The same relative path names the file and the link; the page lies one folder below the
        // site root, hence the leading ../. The usemap value is the map's name with # in front, so
        // both must change together.
        appendToPageString(u"<img border=^0^ src=^../"_s + relative +
                               u"^ alt=^^ usemap=^#WebSiteExportPersonChart^>"_s,
                           true, 2);
        appendToPageString(u"<map name=^WebSiteExportPersonChart^>"_s, true, 2);
        appendToPageString(chart.imageMapContentWithWebSiteExport(*this), false, 0, false);
        appendToPageString(u"</map>"_s, true, 2);
        appendToPageString(u"</div>"_s, true, 1);
    }

    if (const QList<AdditionalName *> names = person->additionalNames(); !names.isEmpty()) {
        heading(*this, u"_WebSiteExport_AdditionalNamesHeadline"_s);
        openSection(*this);
        openTable(*this, {"_WebSiteExport_AdditionalNameType", "_Common_Name"});
        for (const AdditionalName *name : names) {
            appendToPageString(u"<tr>"_s, true, 3);
            textCell(*this, name->typeString().value_or(QString()));
            textCell(*this, name->fullAdditionalName());
            appendToPageString(u"</tr>"_s, true, 3);
        }
        closeTable(*this);
        closeSection(*this);
    }

    heading(*this, u"_WebSiteExport_PersonParentsHeadline"_s);
    openSection(*this);
    openTable(*this, {"_Common_Father", "_WebSiteExport_HeaderBirthDate", "_Common_Mother",
                      "_WebSiteExport_HeaderBirthDate"});
    // One row per family in which the person is a child, so several sets of parents give several
    // rows.
    for (const Family *family : person->familiesWithPersonAsChild()) {
        appendToPageString(u"<tr>"_s, true, 3);
        // Man first, woman second, to match the four headings. A missing parent is not skipped:
        // both cells are still written, or the mother's data would slide under the father's
        // headings.
        for (const Person *parent : {family->man(), family->woman()}) {
            appendToPageString(u"<td>"_s, true, 4);
            linkedName(*this, parent, 5);
            appendToPageString(u"</td>"_s, true, 4);
            // The variable withheld speaks for this page's person only, so the date is handed over
            // together with the parent it belongs to.
            textCell(*this, shownValue(*this, parent, parent ? parent->birthDate() : std::nullopt));
        }
        appendToPageString(u"</tr>"_s, true, 3);
    }
    closeTable(*this);
    closeSection(*this);

    heading(*this, u"_WebSiteExport_PersonPartnersAndChildsHeadline"_s);
    openSection(*this);
    openTable(*this, {"_WebSiteExport_PersonPartnerTableHeadline", "_WebSiteExport_HeaderBirthDate",
                      "_WebSiteExport_PersonChildsTableHeadline"});
    for (const Family *family : person->familiesWithPersonAsParent()) {
        const Person *partner = family->partnerForPerson(person);
        appendToPageString(u"<tr>"_s, true, 3);
        appendToPageString(u"<td>"_s, true, 4);
        linkedName(*this, partner, 5);
        appendToPageString(u"</td>"_s, true, 4);
        textCell(*this, shownValue(*this, partner, partner ? partner->birthDate() : std::nullopt),
                 u"<td width=^150^>"_s);
        appendToPageString(u"<td>"_s, true, 4);
        for (const Person *child : childrenByBirth(family)) {
            linkedName(*this, child, 5);
            appendToPageString(u"<br>"_s, true, 5);
        }
        appendToPageString(u"</td>"_s, true, 4);
        appendToPageString(u"</tr>"_s, true, 3);
    }
    closeTable(*this);
    closeSection(*this);

    const QString padded = u"<td style=^padding-right:10px;^>"_s;
    heading(*this, u"_WebSiteExport_PersonEventsHeadline"_s);
    // The heading above stands in any case. The privacy notice is given only when there are events
    // to hold back, while an empty list leaves the section blank.
    if (const QList<Event *> events = eventsByDate(person->events()); !events.isEmpty()) {
        if (withheld) {
            appendDataHiddenForPrivacySubsection();
        } else {
            openSection(*this);
            openTable(*this, {"_WebSiteExport_PersonEventType", "_Common_Date", "_Common_Place",
                              "_Common_Country", "_Common_Description"});
            for (const Event *event : events) {
                appendToPageString(u"<tr>"_s, true, 3);
                eventTypeCell(*this, event, padded);
                for (const QString &value :
                     {event->date(), event->place(), event->country(), event->userDescription()})
                    textCell(*this, value, padded);
                appendToPageString(u"</tr>"_s, true, 3);
            }
            closeTable(*this);
            closeSection(*this);
        }
    }

    heading(*this, u"_WebSiteExport_PersonFactsHeadline"_s);
    QList<Fact *> facts;
    for (ManagedObject *object : person->facts())
        if (auto *fact = dynamic_cast<Fact *>(object))
            facts.append(fact);
    if (!facts.isEmpty()) {
        if (withheld) {
            appendDataHiddenForPrivacySubsection();
        } else {
            // Groups equal types, compared by the stored type and not by the translated name shown
            // below. The stable sort keeps facts of one type in the model's order.
            std::stable_sort(facts.begin(), facts.end(),
                             [](const Fact *a, const Fact *b) { return a->type() < b->type(); });
            openSection(*this);
            openTable(*this, {"_WebSiteExport_PersonFactType", "_Common_Description"});
            for (const Fact *fact : facts) {
                appendToPageString(u"<tr>"_s, true, 3);
                appendToPageString(padded, true, 4);
                appendToPageString(u"<b>"_s, true, 5);
                appendTextToPageString(typeStringForFact(fact), true, 6);
                appendToPageString(u"</b>"_s, true, 5);
                appendToPageString(u"</td>"_s, true, 4);
                textCell(*this, fact->value(), padded);
                appendToPageString(u"</tr>"_s, true, 3);
            }
            closeTable(*this);
            closeSection(*this);
        }
    }

    heading(*this, u"_WebSiteExport_MediaHeadline"_s);
    // Unlike events and facts, the notice appears here whether or not the person has media; the
    // same goes for the notes below.
    if (withheld) {
        appendDataHiddenForPrivacySubsection();
    } else {
        // addMediaContainer may add nothing, for example with media export switched off, so the
        // section frame is left to sectionUnlessEmpty.
        sectionUnlessEmpty(*this, [&] { addMediaContainer(person, subfolderRoot()); });
    }

    heading(*this, u"_WebSiteExport_NoteHeadline"_s);
    if (withheld) {
        appendDataHiddenForPrivacySubsection();
    } else {
        sectionUnlessEmpty(*this, [&] { appendNotesForObject(person); });
    }

    heading(*this, u"_WebSiteExport_SourcesHeadline"_s);
    sectionUnlessEmpty(*this, [&] { appendSourcesOfObject(person, subfolderRoot()); });

    if (m_description.value(u"showKinshipReports"_s).toInt()) {
        heading(*this, u"_WebSiteExport_KinshipHeadline"_s);
        // This opening tag has to be appended before deferKinshipTable, which moves everything
        // written so far out of the buffer. On a deferred page the closing tag below is then the
        // first thing in the emptied buffer, and the table belongs between the two parts.
        appendToPageString(u"<div class=^subsection^>"_s, true, 1);
        if (!deferKinshipTable(person)) {
            KinshipReportGenerator kinship(&m_context);
            kinship.setSharedCache(m_kinshipCache);
            kinship.setCustomDataProvider(
                std::make_shared<WebSiteExportCustomReportDataProvider>(*this, subfolderRoot()));
            kinship.setShouldIncludeHTMLHeaderAndFooter(false);
            // The report escapes the document's texts itself; its markup has no "^". Its editing
            // marks go as removeContentEditableTagsFromHTML takes them out, in the one pass that
            // appends the long table to the page.
            const qsizetype start = m_currentPageString.size();
            appendWithoutEditingMarks(m_currentPageString,
                                      kinship.generatePageWithDescription(kinshipDescription(person)));
            // The line end is added only if the report produced text, which shows as a length
            // greater than start.
            if (m_currentPageString.size() > start)
                m_currentPageString += u'\r';
        }
        appendToPageString(u"</div>"_s, true, 1);
    }

    if (m_description.value(u"showHistory"_s).toInt())
        appendHistoryWithStartDate(person->birthDateAsDate(), person->projectedDeathDateAsDate(nullptr),
                                   withheld);

    addFooterToPageString();
    return writePageStringToFile(pathToPageForPerson(person));
}

// Supplies the settings both for the table made inside the page and for the snapshot taken in
// advance, so the two follow the same rules. The living-person and language settings come from the
// export; the others are fixed.
QVariantMap WebSiteExport::kinshipDescription(const Person *person) const
{
    QVariantMap description{
        {KinshipReportGenerator::showBirthDateKey(), 1},
        {KinshipReportGenerator::showBirthPlaceKey(), 1},
        {KinshipReportGenerator::showDeathDateKey(), 1},
        {KinshipReportGenerator::showDeathPlaceKey(), 1},
        {KinshipReportGenerator::maximumLevelKey(), 3},
        {KinshipReportGenerator::sortModeKey(), 0},
        {KinshipReportGenerator::hideLivingPersonDetailsKey(),
         m_description.value(hideLivingPersonDetailsKey()).toInt() != 0},
        {BaseReportGenerator::localizationKey(), m_description.value(localizationKey())},
    };
    if (person)
        description.insert(BaseReportGenerator::personObjectKey(), KeyValueCoding::toVariant(person));
    return description;
}

// Returns true when the table is left for later, and the caller then appends nothing in its place.
// False, without a snapshot or for a person it does not hold, means the caller makes the table
// itself.
bool WebSiteExport::deferKinshipTable(const Person *person)
{
    if (!m_kinshipSnapshot || !KinshipReportGenerator::snapshotHolds(*m_kinshipSnapshot, person))
        return false;
    // Takes over the page written so far and leaves the buffer empty for the rest: with 12000
    // characters written, the first part holds 12000 and the page goes on from 0. There is room
    // for one deferred page only, so it must be dealt with before the next person is deferred.
    m_deferredKinship = DeferredKinship{person, std::exchange(m_currentPageString, QString(u""_s))};
    return true;
}

// The order of the checks decides what is seen: no history database means not even a heading, a
// missing date leaves the heading alone, and only with both dates valid does privacy come in.
void WebSiteExport::appendHistoryWithStartDate(const QDateTime &startDate, const QDateTime &endDate,
                                               bool withheld)
{
    const HistoryDatabase *history = HistoryDatabase::sharedHistoryDatabase();
    if (!history)
        return;
    heading(*this, u"_WebSiteExport_HistoryHeadline"_s);
    if (!startDate.isValid() || !endDate.isValid())
        return;
    // The events of a lifetime and the ages in them tell when a person was born.
    if (withheld) {
        appendDataHiddenForPrivacySubsection();
        return;
    }
    QList<HistoryEvent *> events = history->eventsBetweenDate(startDate, endDate);
    std::stable_sort(events.begin(), events.end(), [](const HistoryEvent *a, const HistoryEvent *b) {
        return a->dateForSorting() < b->dateForSorting();
    });
    openSection(*this);
    openTable(*this, {"_Common_Date", "_Common_Age", "_WebSiteExport_HistoryEventType",
                      "_WebSiteExport_HistoryCategoryType"});
    for (const HistoryEvent *event : events) {
        appendToPageString(u"<tr>"_s, true, 3);
        textCell(*this, event->dateString(), u"<td nowrap>"_s);
        // The age is counted from the birth date passed as startDate. An event without an age gets
        // an empty cell, which keeps the four columns aligned.
        textCell(*this, event->ageSinceDateAsString(startDate).value_or(QString()), u"<td nowrap>"_s);
        appendToPageString(u"<td style=^font-weight:bold^>"_s, true, 4);
        // An address that webAddress turns into an empty string gives a plain title without link.
        // The flag linked keeps the opening and closing tags in step.
        const QString link = webAddress(event->completeLink().value_or(QString()));
        const bool linked = !link.isEmpty();
        if (linked)
            appendToPageString(u"<a target=^_blank^ href=^"_s + link + u"^>"_s, true, 5);
        appendTextToPageString(localizedStringForKey(event->title()), true, 6);
        if (linked)
            appendToPageString(u"</a>"_s, true, 5);
        appendToPageString(u"</td>"_s, true, 4);
        const HistoryCategory *category = event->historyCategory();
        textCell(*this, category ? localizedStringForKey(category->name()) : QString());
        appendToPageString(u"</tr>"_s, true, 3);
    }
    closeTable(*this);
    closeSection(*this);
}
