/*
 * Writes the dated events as a run of year blocks in a single pass over the sorted list. The page
 * method keeps the start of the current block and asks blockStartForYear, for each event that
 * passes the filter, to move it forward; a changed start closes the open div and begins a new
 * heading. The start never moves back, so the events must be sorted by date before the loop.
 */
#include "publishing/reports/EventsReportGenerator.h"

#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/PersonEvent.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "publishing/reports/HtmlEscaping.h"
#include "publishing/reports/ReportData.h"

#include <QSet>

using namespace Qt::StringLiterals;

QString EventsReportGenerator::titleStringWithDescription(const QVariantMap &) const
{
    return escapedHTML(localizedString(u"_EventsReportPaneName"_s));
}

int EventsReportGenerator::blockStartForYear(int year, int span, int start)
{
    span = std::max(span, 1);
    // A year before the start also stays in the given block, as there is no step backwards.
    if (start > lastBlockStartBound || start + span - 1 >= year)
        return start;
    // Jump straight to the block instead of stepping through seven thousand years one by one.
    const qint64 steps = (qint64(year) - start - span) / span + 1;
    // The number of steps to the first start above 2099, which caps the jump. With span 10 from
    // -5000, the year 1987 takes 6977 / 10 + 1 = 698 steps to 1980; the year 2150 would take 715,
    // but the cap of 710 stops it at 2100.
    const qint64 boundSteps = (qint64(lastBlockStartBound) - start) / span + 1;
    return int(start + std::min(steps, boundSteps) * span);
}

QString EventsReportGenerator::innerGeneratePageWithDescription(const QVariantMap &description)
{
    QList<Event *> events = ReportData::allEvents(context());
    ReportData::sortByDate(events);
    const int span = std::max(description.value(u"dateSpan"_s).toInt(), 1);
    // With no value under the key the filter is invalid and every kind passes; a list that is
    // present but empty is valid and drops every event.
    const QVariant filter = description.value(enabledEventsIdentifiersKey());
    const QStringList enabledList = filter.toStringList();
    const QSet<QString> enabled(enabledList.cbegin(), enabledList.cend());
    const QString personFormat = escapedHTML(localizedString(u"_EventsReportPane_PersonEventString"_s));
    const QString familyFormat = escapedHTML(localizedString(u"_EventsReportPane_FamilyEventString"_s));
    const QString noPlace = escapedHTML(localizedString(u"_Common_NoPlacePlaceholder"_s));

    QString html;
    ReportData::EventTypeNames typeNames;
    int blockStart = firstBlockStart;
    bool blockOpen = false;
    for (const Event *event : events) {
        const QDateTime date = event->dateAsDate();
        if (!date.isValid() || (filter.isValid() && !enabled.contains(event->eventKey())))
            continue;
        const int next = blockStartForYear(date.date().year(), span, blockStart);
        // blockOpen covers the first event, whose block may be the starting one: with a span of
        // 10000 the year 1900 leaves the start at -5000, yet the heading is still needed.
        if (next != blockStart || !blockOpen) {
            blockStart = next;
            if (blockOpen)
                html += u"</div>"_s;
            html += u"<h2 contentEditable>"_s + QString::number(blockStart);
            // The end year is inclusive: a span of 10 gives "1980 - 1989", a span of 1 just the
            // year.
            if (span != 1)
                html += u" - "_s + QString::number(blockStart + span - 1);
            html += u"</h2>"_s;
            html += u"<div contentEditable>"_s;
            blockOpen = true;
        } else {
            html += u"<br>"_s;
        }
        const QString type = escapedHTML(typeNames.nameOf(event));
        const QString dateText = escapedHTML(event->date());
        const std::optional<QString> location = event->locationString();
        // Only an absent location takes the placeholder; one that is present but empty stays
        // empty.
        const QString place = location ? escapedHTML(*location) : noPlace;
        if (const auto *personEvent = dynamic_cast<const PersonEvent *>(event)) {
            html +=
                formatString(personFormat, {type, fullNameIncludingGenderIconForPerson(personEvent->person()),
                                            dateText, place});
        } else if (const auto *familyEvent = dynamic_cast<const FamilyEvent *>(event)) {
            const Family *family = familyEvent->family();
            html += formatString(
                familyFormat,
                {type, fullNameIncludingGenderIconForPerson(family ? family->man() : nullptr),
                 fullNameIncludingGenderIconForPerson(family ? family->woman() : nullptr), dateText, place});
        }
    }
    if (blockOpen)
        html += u"</div>"_s;
    return html;
}
