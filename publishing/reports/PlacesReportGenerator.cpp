/*
 * Turns the events of the document into an HTML page grouped by place.
 * innerGeneratePageWithDescription takes the filter from the description, lets buildPlaces refill
 * the place table, and then writes a heading and the event lines for each place in sorted order.
 * buildPlaces sorts the events before it files them, so each place's list comes out in date order
 * without a sort of its own. The table stays readable through places() until the next build, while
 * the filter is dropped at the end of a page.
 */
#include "publishing/reports/PlacesReportGenerator.h"

#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/PersonEvent.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "publishing/reports/HtmlEscaping.h"
#include "publishing/reports/ReportData.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QString PlacesReportGenerator::titleStringWithDescription(const QVariantMap &) const
{
    return escapedHTML(localizedString(u"_PlacesReportGenerator_Name"_s));
}

void PlacesReportGenerator::buildPlaces()
{
    // Both tables are emptied together: a member set left from an earlier build would make
    // addEventToPlaces take its events for duplicates and leave them out of the new lists.
    m_places.clear();
    m_placeMembers.clear();
    QList<Event *> events = ReportData::allEvents(context());
    ReportData::sortByDate(events);
    for (Event *event : events)
        addEventToPlaces(event);
}

void PlacesReportGenerator::addEventToPlaces(Event *event)
{
    const std::optional<QString> location = event->locationString();
    if (!location || location->isEmpty())
        return;
    if (m_enabledEventsIdentifiers && !m_enabledEventsIdentifiers->contains(event->eventKey()))
        return;
    QSet<Event *> &members = m_placeMembers[*location];
    if (members.contains(event))
        return;
    members.insert(event);
    m_places[*location].append(event);
}

QString PlacesReportGenerator::innerGeneratePageWithDescription(const QVariantMap &description)
{
    const QVariant filter = description.value(enabledEventsIdentifiersKey());
    // A valid but empty list still counts as a filter and lets no event through, so the page comes
    // out empty; without the key the optional stays unset and every kind is kept. It must be set
    // before buildPlaces, which applies it while filing.
    if (filter.isValid()) {
        const QStringList keys = filter.toStringList();
        m_enabledEventsIdentifiers = QSet<QString>(keys.cbegin(), keys.cend());
    }
    buildPlaces();
    QStringList keys = m_places.keys();
    // Case-insensitive, then the exact text, so places differing in case sit together in a fixed order.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    const QString personFormat = escapedHTML(localizedString(u"_PlacesReportPersonEventString"_s));
    const QString familyFormat = escapedHTML(localizedString(u"_PlacesReportFamilyEventString"_s));
    // Stays plain text because it goes through escapedHTML together with the real dates below;
    // escaped here, it would be escaped twice. The formats and the two person placeholders are
    // inserted directly, so they are escaped at once.
    const QString noDate = localizedString(u"_Common_NoDatePlaceholder"_s);
    const QString noMan = escapedHTML(localizedString(u"_Common_NoManPlaceholder"_s));
    const QString noWoman = escapedHTML(localizedString(u"_Common_NoWomanPlaceholder"_s));
    QString html;
    ReportData::EventTypeNames typeNames;
    for (const QString &place : keys) {
        html += u"<h2 contentEditable>"_s + escapedHTML(place) + u"</h2><div contentEditable>"_s;
        bool first = true;
        for (const Event *event : m_places.value(place)) {
            if (!first)
                html += u"<br>"_s;
            first = false;
            const QString date = escapedHTML(event->date().isEmpty() ? noDate : event->date());
            const QString type = escapedHTML(typeNames.nameOf(event));
            if (const auto *personEvent = dynamic_cast<const PersonEvent *>(event)) {
                html += formatString(
                    personFormat, {type, fullNameIncludingGenderIconForPerson(personEvent->person()), date});
            } else if (const auto *familyEvent = dynamic_cast<const FamilyEvent *>(event)) {
                const Family *family = familyEvent->family();
                const Person *man = family ? family->man() : nullptr;
                const Person *woman = family ? family->woman() : nullptr;
                html += formatString(familyFormat,
                                     {type, man ? fullNameIncludingGenderIconForPerson(man) : noMan,
                                      woman ? fullNameIncludingGenderIconForPerson(woman) : noWoman, date});
            }
        }
        html += u"</div>"_s;
    }
    m_enabledEventsIdentifiers.reset();
    return html;
}
