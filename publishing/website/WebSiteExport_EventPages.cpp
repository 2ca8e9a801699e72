// The statistics page (counts and the span of event dates) and a page per event. An event of a
// withheld person, or of a family with a withheld partner, keeps its type, its persons and its
// sources; its date, place and the rest stay off its page and out of the statistics' date span.

#include "model/DateParser.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/Predicate.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/WebSitePageBlocks.h"

using namespace Qt::StringLiterals;
using namespace WebSitePageBlocks;

namespace {

// Writes the statistics page and one page for each exported event that has a page path. A page is
// assembled in a page string held by the export object: newPageString starts it, the append calls
// add to it in document order, and writePageStringToFile ends it, so pages must be built strictly
// one after the other. The statistics counts come from store queries, while the date span is
// worked out from the events chosen for export, so the two need not cover the same events. An
// error from making the folder or writing a page ends the run over the events.
constexpr qsizetype eventsPerProgressLine = 100;

// Counts the objects of one entity, or only those matching the predicate text when one is given. A
// predicate that does not parse and a query that fails both give 0, so the page is still written,
// but a caller cannot tell this from a true zero.
qint64 countOf(ObjectContext &context, const QString &entity, const QString &predicate = QString())
{
    FetchRequest request(entity);
    if (!predicate.isEmpty()) {
        Result<Predicate> parsed = Predicate::parse(predicate);
        if (!parsed)
            return 0;
        request.setPredicate(std::move(parsed).value());
    }
    const Result<qint64> counted = context.countForFetchRequest(request);
    return counted ? *counted : 0;
}

} // namespace

// Fills one table with two groups of rows, first the counts and then the date span. Withheld
// events are still included in the counts, since countOf asks the store without looking at
// privacy. The only error that can come back is that of the final file write.
Result<void> WebSiteExport::createStatisticsPage()
{
    newPageString();
    const QString title = localizedStringForKey(u"_WebSiteExport_StatisticsPageLinkTitle"_s);
    addHeaderWithTitleToPageString(title, QString());
    appendToPageString(u"<div class=^headlinediv^>"_s, true, 2);
    appendTextToPageString(title, true, 3);
    appendToPageString(u"</div>"_s, true, 2);
    appendToPageString(u"<p><div class=^subsection^>"_s, true, 2);
    appendToPageString(u"<table class=^formattedtable^ cellpadding=^5^ cellspacing=^0^>"_s, true, 2);

    // The heading spans two columns because each line written by the row lambda below has two
    // cells.
    const auto headingRow = [this](const QString &key) {
        appendToPageString(u"<tr>"_s, true, 3);
        appendToPageString(u"<th colspan=^2^ style=^width:200px;^>"_s, true, 4);
        appendTextToPageString(localizedStringForKey(key), true, 5);
        appendToPageString(u"</th>"_s, true, 4);
        appendToPageString(u"</tr>"_s, true, 3);
    };
    // headingCell sets the totals apart from their breakdown: a total gets a th label, the male
    // and female counts a td. The opening and the closing tag are chosen by the same flag and have
    // to be changed together.
    const auto row = [this](const QString &key, bool headingCell, const QString &value) {
        appendToPageString(u"<tr>"_s, true, 3);
        appendToPageString(headingCell ? u"<th style=^width:200px;^>"_s : u"<td style=^width:200px;^>"_s,
                           true, 4);
        appendTextToPageString(localizedStringForKey(key), true, 5);
        appendToPageString(headingCell ? u"</th>"_s : u"</td>"_s, true, 4);
        appendToPageString(u"<td>"_s, true, 4);
        appendTextToPageString(value, true, 5);
        appendToPageString(u"</td>"_s, true, 4);
        appendToPageString(u"</tr>"_s, true, 3);
    };
    headingRow(u"_WebSiteExport_StatisticsCount"_s);
    row(u"_WebSiteExport_StatisticsPersonCount"_s, true, QString::number(countOf(m_context, u"Person"_s)));
    // The second clause brings in persons with no value set, so the male and female counts add up
    // to the person count. Three persons with 1, 0 and no value give 2 here and 1 in the next row.
    row(u"_WebSiteExport_StatisticsMalePersonCount"_s, false,
        QString::number(countOf(m_context, u"Person"_s, u"isFemale != 1 OR isFemale == NULL"_s)));
    row(u"_WebSiteExport_StatisticsFemalePersonCount"_s, false,
        QString::number(countOf(m_context, u"Person"_s, u"isFemale == 1"_s)));
    row(u"_WebSiteExport_StatisticsFamilyCount"_s, true, QString::number(countOf(m_context, u"Family"_s)));
    row(u"_WebSiteExport_StatisticsPersonEventCount"_s, true,
        QString::number(countOf(m_context, u"PersonEvent"_s)));
    row(u"_WebSiteExport_StatisticsFamilyEventCount"_s, true,
        QString::number(countOf(m_context, u"FamilyEvent"_s)));

    headingRow(u"_WebSiteExport_StatisticsDateRange"_s);
    // The earliest and the latest parsed date; among equal dates the first one wins. Withheld
    // events take no part: their dates would show here.
    QString earliestText, latestText;
    // Both start out invalid, which stands for "nothing found yet", so the first usable date
    // becomes both ends. With 1900, 1850 and 1920 in that order, earliest goes from 1900 to 1850
    // and latest from 1900 to 1920.
    QDateTime earliest, latest;
    for (const ManagedObject *object : m_eventsToExport) {
        const auto *event = dynamic_cast<const Event *>(object);
        if (!event || isEventWithheld(event))
            continue;
        // The text is kept beside the parsed date: the parsed value is only compared, and the
        // table shows the date as the event words it.
        const QString text = event->date();
        if (text.isEmpty())
            continue;
        const QDateTime date = DateParser::dateFromString(text);
        // An invalid date must not reach the comparisons below, where validity also tells whether
        // an end has been set.
        if (!date.isValid())
            continue;
        if (!earliest.isValid() || date < earliest) {
            earliest = date;
            earliestText = text;
        }
        if (!latest.isValid() || date > latest) {
            latest = date;
            latestText = text;
        }
    }
    // Without a usable date the heading stands alone; with a single one both rows show the same
    // text.
    if (earliest.isValid() && latest.isValid()) {
        row(u"_WebSiteExport_StatisticsEarliestDate"_s, true, earliestText);
        row(u"_WebSiteExport_StatisticsLatestDate"_s, true, latestText);
    }
    appendToPageString(u"</table>"_s, true, 2);
    appendToPageString(u"</div></p>"_s, true, 2);
    addFooterToPageString();
    return writePageStringToFile(u"statistics.html"_s);
}

// The folder has to exist before the first page is written into it. The first page that fails
// stops the loop, and the pages already written stay in place.
Result<void> WebSiteExport::createAllEventPages()
{
    if (Result<void> made = makeSubfolder(u"events"_s); !made)
        return made;
    const qsizetype count = m_eventsToExport.size();
    for (qsizetype i = 0; i < count; ++i) {
        // An event that gets no page also answers success, so it does not stop the loop and still
        // counts towards the progress.
        if (Result<void> page = createPageForEvent(m_eventsToExport.at(i)); !page)
            return page;
        showProgressText("_WebSiteExport_ProgressText_Events", i, count, eventsPerProgressLine);
    }
    return success();
}

// Builds the page in three steps: the table of facts, then media and notes or the privacy notice
// in their place, then the sources. An object that is not an event, or an event without a page
// path, is passed over as a success.
Result<void> WebSiteExport::createPageForEvent(const ManagedObject *object)
{
    const auto *event = dynamic_cast<const Event *>(object);
    if (!event || pathToPageForEvent(event).isEmpty())
        return success();
    // Asked once and used for the description, the table rows and the sections, so that all parts
    // of the page agree.
    const bool withheld = isEventWithheld(event);
    const QString type = typeStringForEvent(event);
    newPageString();
    addHeaderWithTitleToPageString(type, subfolderRoot());
    appendToPageString(u"<h1>"_s, true, 1);
    appendTextToPageString(type, true, 2);
    appendToPageString(u"</h1>"_s, true, 1);
    appendToPageString(u"<table class=^formattedtable^ cellpadding=^5^ cellspacing=^0^>"_s, true, 1);

    const auto labelled = [this](const QString &key, const QString &value) {
        appendToPageString(u"<tr>"_s, true, 2);
        appendToPageString(u"<th>"_s, true, 3);
        appendTextToPageString(localizedStringForKey(key), true, 3);
        appendToPageString(u"</th>"_s, true, 3);
        appendToPageString(u"<td>"_s, true, 3);
        appendTextToPageString(value, true, 3);
        appendToPageString(u"</td>"_s, true, 3);
        appendToPageString(u"</tr>"_s, true, 2);
    };
    // Same layout as the labelled row, but the cell is filled by linkedName instead of plain text.
    const auto personRow = [this](const QString &key, const Person *person) {
        appendToPageString(u"<tr>"_s, true, 2);
        appendToPageString(u"<th>"_s, true, 3);
        appendTextToPageString(localizedStringForKey(key), true, 3);
        appendToPageString(u"</th>"_s, true, 3);
        appendToPageString(u"<td>"_s, true, 3);
        linkedName(*this, person, 3);
        appendToPageString(u"</td>"_s, true, 3);
        appendToPageString(u"</tr>"_s, true, 2);
    };
    // The kind of event decides whose rows appear: one person, or whichever of the man and the
    // woman the family has. These rows do not depend on withheld; the description does.
    if (const auto *personEvent = dynamic_cast<const PersonEvent *>(event)) {
        if (const Person *person = personEvent->person())
            personRow(u"_Common_Person"_s, person);
        if (!withheld && !event->userDescription().isEmpty())
            labelled(u"_Common_Description"_s, event->userDescription());
    } else if (const auto *familyEvent = dynamic_cast<const FamilyEvent *>(event)) {
        if (const Family *family = familyEvent->family()) {
            if (family->man())
                personRow(u"_Common_Man"_s, family->man());
            if (family->woman())
                personRow(u"_Common_Woman"_s, family->woman());
        }
    }
    if (!withheld) {
        // The array fixes the order of the rows, and an empty value leaves its row out altogether.
        const std::pair<const char *, QString> rows[] = {{"_Common_Date", event->date()},
                                                         {"_Common_Place", event->place()},
                                                         {"_Common_Country", event->country()},
                                                         {"_Common_Cause", event->cause()}};
        for (const auto &[key, value] : rows)
            if (!value.isEmpty())
                labelled(QString::fromLatin1(key), value);
    }
    appendToPageString(u"</table>"_s, true, 1);

    // The content comes as a function because it writes straight into the page string; it must run
    // between opening and closing the section, not while the arguments are evaluated.
    const auto section = [this](const QString &key, const std::function<void()> &content) {
        appendToPageString(u"<h2>"_s, true, 1);
        appendTextToPageString(localizedStringForKey(key), true, 2);
        appendToPageString(u"</h2>"_s, true, 1);
        openSection(*this);
        content();
        closeSection(*this);
    };
    if (withheld) {
        appendDataHiddenForPrivacySubsection();
    } else {
        section(u"_WebSiteExport_MediaHeadline"_s,
                [this, event] { addMediaContainer(event, subfolderRoot()); });
        section(u"_WebSiteExport_NoteHeadline"_s, [this, event] { appendNotesForObject(event); });
    }
    // Placed after the branch so that the sources appear for withheld events too.
    section(u"_WebSiteExport_SourcesHeadline"_s,
            [this, event] { appendSourcesOfObject(event, subfolderRoot()); });
    addFooterToPageString();
    return writePageStringToFile(pathToPageForEvent(event));
}
