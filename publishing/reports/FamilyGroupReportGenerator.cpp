/*
 * Builds the sheet of a family from one kind of block used in three ways. The page method finds
 * the family in the description, sorts its child relations by birth date and joins the blocks of
 * husband, wife and children. Both contentForParent and contentForChildRelation end in
 * contentForPerson, whose flags choose between family events, parents and partners. The
 * description is passed down unchanged, because contentForPerson reads the switches and the family
 * from it again.
 */
#include "publishing/reports/FamilyGroupReportGenerator.h"

#include "model/ChildRelation.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/KeyValueCoding.h"
#include "publishing/reports/HtmlEscaping.h"
#include "publishing/reports/ReportData.h"
#include "publishing/reports/ReportViewDataProvider.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// An object of another class becomes nullptr in the cast. The callers accept that: title and page
// are then empty, and contentForPerson leaves out the family events.
Family *familyOf(const QVariantMap &description)
{
    return dynamic_cast<Family *>(
        KeyValueCoding::fromVariant(description.value(BaseReportGenerator::familyObjectKey())));
}

const QString separatorRow = u"<tr><td colspan=\"4\"></td></tr>"_s;

} // namespace

QString FamilyGroupReportGenerator::titleStringWithDescription(const QVariantMap &description) const
{
    const Family *family = familyOf(description);
    return family ? escapedHTML(family->familyName()) : QString();
}

QString FamilyGroupReportGenerator::innerGeneratePageWithDescription(const QVariantMap &description)
{
    const Family *family = familyOf(description);
    if (!family)
        return {};
    QList<ChildRelation *> relations = family->childRelations();
    // This sorts a local copy, so the order kept in the family does not change; the numbers of the
    // children on the sheet follow this sorted order.
    ReportData::sortByDate(relations,
                           [](const ChildRelation *relation) { return relation->childBirthDateAsDate(); });
    // Only the husband's block asks for the family events, so that a marriage is not listed a
    // second time under the wife.
    return contentForParent(family->man(), localizedString(u"_FamilyGroupReportGenerator_HusbandHeadline"_s),
                            true, description) +
           contentForParent(family->woman(), localizedString(u"_FamilyGroupReportGenerator_WifeHeadline"_s),
                            false, description) +
           contentForChildRelations(relations, description);
}

QString FamilyGroupReportGenerator::contentForParent(const Person *person, const QString &headline,
                                                     bool showFamilyEvents,
                                                     const QVariantMap &description) const
{
    return u"<h2 contentEditable>"_s + escapedHTML(headline) + u"</h2>"_s +
           contentForPerson(person, showFamilyEvents, true, false, description);
}

QString FamilyGroupReportGenerator::contentForChildRelations(const QList<ChildRelation *> &relations,
                                                             const QVariantMap &description) const
{
    QString html = u"<h2 contentEditable>"_s + localizedHTML(u"_Common_Childs"_s) + u"</h2>"_s;
    // Without children the heading stands alone, with no empty table after it.
    if (relations.isEmpty())
        return html;
    html +=
        u"<table class=\"formattedtable\" border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\">"_s;
    int number = 0;
    // The number is raised before it is written, so the rows begin at #1. Each second cell holds a
    // whole table from contentForPerson.
    for (const ChildRelation *relation : relations)
        html += u"<tr><th contentEditable style=\"width:24px\">#"_s + QString::number(++number) +
                u"</th><td contentEditable>"_s + contentForChildRelation(relation, description) +
                u"</td></tr>"_s;
    return html + u"</table>"_s;
}

QString FamilyGroupReportGenerator::contentForChildRelation(const ChildRelation *relation,
                                                            const QVariantMap &description) const
{
    // A child's block shows no family events, because the family in the description is the one of
    // the sheet and not the child's own. It shows partners in place of parents, as the parents
    // already have their blocks above.
    return contentForPerson(relation->child(), false, false, true, description);
}

// Writes four cells (label, name, birth label, birth date) to fill the four columns of the
// person's table, where shorter rows use a colspan of 3. Unlike contentForPerson it needs a
// relative that is not nullptr, since it reads the birth date from it; the callers test for that
// first.
QString FamilyGroupReportGenerator::relativeRow(const QString &labelKey, const Person *relative) const
{
    QString html = u"<tr><th contentEditable style=\"width:120px;font-weight:normal;\">"_s +
                   localizedHTML(labelKey) + u"</th><td contentEditable colspan=\"1\">"_s;
    appendFullNameIncludingGenderIconForPerson(html, relative);
    html += u"</td><th contentEditable style=\"width:100px;font-weight:normal;\">"_s +
            escapedHTML(Event::localizedStringForEventKey(PersonEvent::birthKey())) +
            u"</th><td contentEditable style=\"width:120px\">"_s;
    // Without a birth date the label stays and its cell is left empty, so the columns still line
    // up.
    if (const std::optional<QString> birth = relative->birthDate())
        appendEscapedHTML(html, *birth);
    return html + u"</td></tr>"_s;
}

// An outer table of one row holds the data table in its first cell and, with "showPictures", the
// picture in a second one. The rows inside keep a fixed order: name, events, facts, parents,
// partners.
QString FamilyGroupReportGenerator::contentForPerson(const Person *person, bool showFamilyEvents,
                                                     bool includeParents, bool includePartners,
                                                     const QVariantMap &description) const
{
    QString html =
        u"<table class=\"none\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\"><tr>"
        u"<td style=\"border:none;\"><table class=\"formattedtable\" border=\"0\" width=\"100%\" "
        u"cellspacing=\"0\" cellpadding=\"4\">"_s;
    html += u"<tr><th contentEditable style=\"width:120px\">"_s + localizedHTML(u"_Common_Name"_s) +
            u"</th><td contentEditable style=\"font-weight:bold\" colspan=\"3\">"_s;
    appendFullNameIncludingGenderIconForPerson(html, person);
    html += u"</td></tr>"_s;
    // Only the rows that read the person are inside this condition; the closing tags and the
    // picture cell come after it, so the markup is complete for nullptr too.
    if (person) {
        QList<Event *> events;
        // A local copy, so adding the family's events leaves the person's own list alone. They are
        // added before the sort, which lets a marriage fall among the person's events by date.
        QList<ManagedObject *> objects = person->events();
        if (showFamilyEvents)
            if (const Family *family = familyOf(description))
                objects += family->events();
        const QVariant filter = description.value(enabledEventsIdentifiersKey());
        const QStringList enabled = filter.toStringList();
        // The cast comes first: an object that is not an Event becomes nullptr and is dropped
        // before its key is read. Without a filter value every event stays, with an empty list
        // none does.
        for (ManagedObject *object : objects)
            if (auto *event = dynamic_cast<Event *>(object);
                event && (!filter.isValid() || enabled.contains(event->eventKey())))
                events.append(event);
        ReportData::sortByDate(events);
        if (!events.isEmpty())
            html += separatorRow;
        for (const Event *event : events) {
            html += u"<tr><th contentEditable style=\"width:120px;font-weight:normal;\">"_s +
                    escapedHTML(event->localizedEventTypeString());
            // Only a person's event carries its description in brackets after the type; a family
            // event shows the type alone.
            if (dynamic_cast<const PersonEvent *>(event) && !event->userDescription().isEmpty())
                html += u" ("_s + escapedHTML(event->userDescription()) + u')';
            html += u"</th><td contentEditable colspan=\"1\">"_s + escapedHTML(event->date()) +
                    u"</td><th contentEditable style=\"width:100px;font-weight:normal;\">"_s +
                    localizedHTML(u"_Common_Place"_s) +
                    u"</th><td contentEditable style=\"width:120px;font-weight:normal;\">"_s +
                    escapedHTML(event->locationString().value_or(QString())) + u"</td></tr>"_s;
        }
        const QList<ManagedObject *> facts = person->facts();
        // A missing key reads as false, so facts, and further down parents and pictures, appear
        // only when the description asks for them. Events and partners have no such switch.
        if (description.value(u"showFacts"_s).toBool() && !facts.isEmpty()) {
            html += separatorRow;
            for (ManagedObject *object : facts)
                if (const auto *fact = dynamic_cast<const Fact *>(object))
                    html += u"<tr><th contentEditable style=\"width:120px;font-weight:normal;\">"_s +
                            escapedHTML(fact->localizedFactTypeString()) +
                            u"</th><td contentEditable colspan=\"3\">"_s + escapedHTML(fact->value()) +
                            u"</td></tr>"_s;
        }
        const QList<Family *> parentFamilies = person->familiesWithPersonAsChild();
        if (includeParents && description.value(u"showParents"_s).toBool() && !parentFamilies.isEmpty()) {
            html += separatorRow;
            // Each family the person is a child of gives up to two rows; one with only a mother
            // gives just hers.
            for (const Family *family : parentFamilies) {
                if (family->man())
                    html += relativeRow(u"_Common_Father"_s, family->man());
                if (family->woman())
                    html += relativeRow(u"_Common_Mother"_s, family->woman());
            }
        }
        const QList<Family *> ownFamilies = person->familiesWithPersonAsParent();
        if (includePartners && !ownFamilies.isEmpty()) {
            html += separatorRow;
            for (const Family *family : ownFamilies)
                if (const Person *partner = family->partnerForPerson(person))
                    html += relativeRow(u"_Common_Partner"_s, partner);
        }
    }
    html += u"</table></td>"_s;
    // The cell is written whenever pictures are on, even if this person has none, so the column of
    // 100px stays in place from block to block.
    if (description.value(u"showPictures"_s).toBool()) {
        html += u"<td style=\"border:none;\" valign=\"top\" width=\"100px\">"_s;
        // A width of 90 plus the margin of 5px on both sides makes up the 100px of the column.
        const QImage picture = person ? person->defaultPictureWithSize(QSizeF(90, 100)) : QImage();
        // A null image, which also stands for a missing person, is not handed to the data
        // provider. For others addImage returns the address for src, escaped because it stands in
        // a quoted attribute.
        if (!picture.isNull())
            html += u"<img style=\"margin:5px;\"src=\""_s + escapedHTML(dataProvider()->addImage(picture)) +
                    u"\">"_s;
        html += u"</td>"_s;
    }
    return html + u"</tr></table>"_s;
}
