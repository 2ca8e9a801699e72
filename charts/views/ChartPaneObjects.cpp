/*
 * Stateless helpers that turn a pane's description into a starting family and a title, and a
 * family into its last name and sorted children; missing objects give null or empty results.
 */
#include "charts/views/ChartPaneObjects.h"

#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ChartPaneObjects {

Family *startFamily(const FunctionPaneDescription &description)
{
    // A deleted familyObject counts as absent here, so the person is tried next.
    if (Family *family = chartObjectIn<Family>(description, u"familyObject"_s))
        return family;
    if (const Person *person = chartObjectIn<Person>(description, u"personObject"_s))
        return person->representativeFamily();
    return nullptr;
}

QString familyLastName(const Family *family)
{
    if (!family)
        return {};
    if (family->man() && !family->man()->lastName().isEmpty())
        return family->man()->lastName();
    if (family->woman() && !family->woman()->lastName().isEmpty())
        return family->woman()->lastName();
    return {};
}

QString displayNameWithFamily(const QString &nameKey, const FunctionPaneDescription &description)
{
    QString name = localizedString(nameKey);
    // Only familyObject is looked up, so a description naming just a person keeps the plain
    // localised name.
    const QString suffix = familyLastName(chartObjectIn<Family>(description, u"familyObject"_s));
    if (!suffix.isEmpty())
        name += u" "_s + suffix;
    return name;
}

QList<ChildRelation *> childRelationsByBirthDate(const Family &family)
{
    QList<ChildRelation *> relations = family.childRelations();
    relations.removeIf([](const ChildRelation *relation) { return !relation->child(); });
    std::stable_sort(relations.begin(), relations.end(), [](const ChildRelation *a, const ChildRelation *b) {
        const QDateTime da = a->childBirthDateAsDate();
        const QDateTime db = b->childBirthDateAsDate();
        // A mixed pair is decided by validity alone, and two undated children compare equal, so
        // the stable sort keeps their order: 1902, none, 1899 becomes 1899, 1902, none.
        if (da.isValid() != db.isValid())
            return da.isValid();
        return da.isValid() && da < db;
    });
    return relations;
}

} // namespace ChartPaneObjects
