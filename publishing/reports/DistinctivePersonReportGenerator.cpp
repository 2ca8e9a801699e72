/*
 * Collects, person by person, the findings that make someone stand out and writes a block only for
 * those with at least one. The page method sorts the persons by full name and hands each to
 * findingsForPerson, which runs its checks in a fixed order: children, age at death, ages at
 * marriage, ages of the parents at the birth. The checks read their own switches from the
 * description and skip their work when these are off.
 */
#include "publishing/reports/DistinctivePersonReportGenerator.h"

#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "publishing/reports/HtmlEscaping.h"
#include "publishing/reports/ReportData.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString finding(const QString &key, qint64 number)
{
    return formatString(escapedHTML(localizedString(key)), {number});
}

// A missing key gives an invalid QVariant, whose toInt is 0, so a switch that was never set counts
// as off. A bool true reads as 1.
bool on(const QVariantMap &description, const QString &key)
{
    return description.value(key).toInt() != 0;
}

} // namespace

QString DistinctivePersonReportGenerator::titleStringWithDescription(const QVariantMap &) const
{
    return escapedHTML(localizedString(u"_DistinctivePersonReportPaneName"_s));
}

QString DistinctivePersonReportGenerator::openPersonsContainer(const Person *person) const
{
    return u"<h2 contentEditable>"_s + fullNameIncludingGenderIconForPerson(person) +
           u"</h2><div contentEditable>"_s;
}

QString DistinctivePersonReportGenerator::closePersonsContainer(const Person *)
{
    return u"</div>"_s;
}

QStringList DistinctivePersonReportGenerator::findingsForPerson(const Person *person,
                                                                const QVariantMap &description)
{
    QStringList findings;
    if (on(description, u"showWomanWithManyChildren"_s) && person->isFemale()) {
        qint64 children = 0;
        // Children are summed over all families of the woman, and only relations of type 0 count:
        // three in one family and one in another give 4 and a finding, three in all give none.
        for (const Family *family : person->familiesWithPersonAsParent())
            for (const ChildRelation *relation : family->childRelations())
                children += relation->relationType() == 0 ? 1 : 0;
        if (children > 3)
            findings.append(finding(u"_DistinctivePersonReportPane_HadXChildren"_s, children));
    }
    const bool old = on(description, u"showOldPersons"_s), young = on(description, u"showDiedYoungPersons"_s);
    if (old || young) {
        bool capped = false;
        const double age = person->getPersonsAge(&capped);
        // A capped age gives no finding, nor does one of 0.02 years (about a week) or less. The
        // limits apply to the fraction while the text shows whole years: 9.9 counts as younger
        // than 10 and is shown as 9, and 79.9 is not yet old.
        if (!capped && !person->isLiving() && age > 0.02 && ((age >= 80 && old) || (age < 10 && young)))
            findings.append(finding(u"_DistinctivePersonReportPane_DiedAtXAge"_s, qint64(age)));
    }
    const bool early = on(description, u"showEarlyMarriages"_s),
               late = on(description, u"showLateMarriages"_s);
    if (early || late) {
        for (const Family *family : person->familiesWithPersonAsParent()) {
            const auto *marriage =
                dynamic_cast<const Event *>(family->firstEventOfType(FamilyEvent::marriageType));
            // Without a marriage event the age is 0, which fails the test below. The test runs per
            // family, so a person who married twice can get two findings.
            const double age = marriage ? person->ageAtEvent(marriage) : 0;
            if (age > 0.02 && ((age <= 18 && early) || (age >= 40 && late)))
                findings.append(finding(u"_DistinctivePersonReportPane_MarriedAtAgeX"_s, qint64(age)));
        }
    }
    const bool youngParents = on(description, u"showYoungParents"_s),
               oldParents = on(description, u"showOldParents"_s);
    const PersonEvent *birth = person->firstEventOfType(PersonEvent::birthType);
    if ((youngParents || oldParents) && birth) {
        for (const Family *family : person->familiesWithPersonAsChild()) {
            const std::pair<const Person *, const char16_t *> parents[] = {
                {family->man(), u"_DistinctivePersonReportPane_FatherXYearsAtBirth"},
                {family->woman(), u"_DistinctivePersonReportPane_MotherXYearsAtBirth"}};
            for (const auto &[parent, key] : parents) {
                if (!parent)
                    continue;
                // The age is the parent's, taken at the birth event of the child, and the finding
                // goes to the child.
                const double age = parent->ageAtEvent(birth);
                if (age > 0 && ((age <= 18 && youngParents) || (age >= 40 && oldParents)))
                    findings.append(finding(QString::fromUtf16(key), qint64(age)));
            }
        }
    }
    return findings;
}

QString DistinctivePersonReportGenerator::innerGeneratePageWithDescription(const QVariantMap &description)
{
    std::vector<std::pair<QString, Person *>> persons;
    for (Person *person : ReportData::allPersons(context()))
        persons.emplace_back(person->fullName(), person);
    // Names are compared by code unit and not by the rules of a language, so "Z" comes before "a";
    // persons of the same name keep the order of allPersons.
    std::stable_sort(persons.begin(), persons.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QString html;
    for (const auto &[name, person] : persons) {
        const QStringList findings = findingsForPerson(person, description);
        if (findings.isEmpty())
            continue;
        // The findings were escaped when they were made, so they are joined as they are; escaping
        // them again would show the character references as text.
        html += openPersonsContainer(person) + findings.join(u"<br>"_s) + closePersonsContainer(person);
    }
    return html;
}
