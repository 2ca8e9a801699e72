#include "publishing/reports/KinshipReportGenerator.h"

#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/KeyValueCoding.h"
#include "publishing/reports/HtmlEscaping.h"
#include "publishing/reports/ReportData.h"
#include "publishing/reports/ReportViewDataProvider.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

enum Direction { Parent, Sibling, Partner, Child };
enum Qualifier { None, Adopted, Step, Half };

// Every step string, made once: the walk appends these shared strings, never new ones.
const QString &component(Direction direction, bool female, Qualifier qualifier = None)
{
    static const auto table = [] {
        std::array<QString, 4 * 2 * 4> strings;
        const char16_t directions[] = {u'+', u'<', u'>', u'-'};
        const QString qualifiers[] = {QString(), u";ADOPTED"_s, u";STEP"_s, u";HALF"_s};
        for (int d = 0; d < 4; ++d)
            for (int g = 0; g < 2; ++g)
                for (int q = 0; q < 4; ++q)
                    strings[(d * 2 + g) * 4 + q] =
                        QChar(directions[d]) + (g ? u"F"_s : u"M"_s) + qualifiers[q];
        return strings;
    }();
    return table[(int(direction) * 2 + int(female)) * 4 + int(qualifier)];
}

Qualifier siblingQualifier(const Person *child, const Person *father, const Person *mother)
{
    bool fatherFound = false, motherFound = false;
    for (const ChildRelation *relation : child->childRelations()) {
        const Family *family = relation->family();
        if (!family || relation->relationType() != 0)
            continue;
        fatherFound = fatherFound || family->man() == father;
        motherFound = motherFound || family->woman() == mother;
    }
    if (fatherFound && motherFound)
        return None;
    return fatherFound || motherFound ? Half : Step;
}

// Appends the families of which the person is a parent to the ordered set.
void addFamiliesAsParent(const Person *person, std::vector<Family *> &families, QSet<Family *> &seen)
{
    if (!person)
        return;
    for (Family *family : person->familiesWithPersonAsParent())
        if (!seen.contains(family)) {
            seen.insert(family);
            families.push_back(family);
        }
}

} // namespace

const QStringList &KinshipReportGenerator::topics()
{
    static const QStringList list = [] {
        QStringList names{u"Partners"_s, u"BrothersSisters"_s, u"Siblings"_s};
        for (int greats = 0; greats <= 7; ++greats)
            names.append(u"Great"_s.repeated(greats) + u"Grandsiblings"_s);
        names.append(u"Parents"_s);
        for (int greats = 0; greats <= 6; ++greats)
            names.append(u"Great"_s.repeated(greats) + u"Grandparents"_s);
        names.append(u"InLaws_BrothersSisters"_s);
        for (int greats = 0; greats <= 5; ++greats)
            names.append(u"Great"_s.repeated(greats) + u"NephewsNieces"_s);
        names << u"UncleAunts"_s << u"CousinMF"_s << u"FirstCousinsOnceRemoved"_s
              << u"FirstCousinsTwiceRemoved"_s << u"FirstCousinsThreeTimesRemoved"_s
              << u"FirstCousinsFourTimesRemoved"_s;
        for (int greats = 1; greats <= 6; ++greats)
            names.append(u"Great"_s.repeated(greats) + u"UncleAunts"_s);
        names << u"DistantCousins"_s << u"DistantAncestors"_s << u"DistantDescendants"_s;
        for (QString &name : names)
            name.prepend(u"_KinshipReport_"_s);
        return names;
    }();
    return list;
}

QString KinshipReportGenerator::findBestRoleForChild(const Person *child, const Person *father,
                                                     const Person *mother)
{
    return component(Sibling, false, siblingQualifier(child, father, mother)).mid(2);
}

const KinshipReportEntry *KinshipReportGenerator::entryForPerson(const Person *person) const
{
    if (m_entryIndexStale) {
        m_entryIndex.clear();
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_entryIndex.insert(m_entries[i].person(), int(i));
        m_entryIndexStale = false;
    }
    const auto it = m_entryIndex.constFind(person);
    return it == m_entryIndex.cend() ? nullptr : &m_entries[size_t(it.value())];
}

int KinshipReportGenerator::addPerson(Person *person, const KinshipReportPath &path, bool expandable)
{
    if (!person)
        return -1;
    if (!m_usedPersons.contains(person)) {
        m_usedPersons.insert(person);
        const int index = int(m_entries.size());
        m_entries.emplace_back(person, path, this);
        m_expandable.push_back(expandable);
        m_entryIndex.insert(person, index);
        return expandable ? index : -1;
    }
    const auto it = m_entryIndex.constFind(person);
    if (it == m_entryIndex.cend())
        return -1; // the start person
    const size_t index = size_t(it.value());
    KinshipReportEntry &entry = m_entries[index];
    if (entry.path().length() > path.length()) {
        entry.setPath(path); // cannot happen breadth first; kept as the rule of the walk
        return -1;
    }
    if (entry.path().length() < path.length())
        return -1;
    // Equally short: a blood relationship beats one by marriage or step (the mother's sister is an
    // aunt even when she is also the father's second wife); otherwise the first found stays.
    if (!entry.isBloodRelated()) {
        KinshipReportEntry candidate(person, path, this);
        if (candidate.isBloodRelated())
            entry.setPath(path);
    }
    // A person first met as a partner's child is expanded after all when an expandable step of the
    // same length reaches it.
    if (expandable && !m_expandable[index]) {
        m_expandable[index] = true;
        return int(index);
    }
    return -1;
}

void KinshipReportGenerator::buildEntriesWithStartPerson(Person *person)
{
    m_entries.clear();
    m_expandable.clear();
    m_usedPersons.clear();
    m_entryIndex.clear();
    m_entryIndexStale = false;
    if (!person)
        return;
    m_usedPersons.insert(person);
    const int maximumLevel = m_description.value(maximumLevelKey()).toInt();

    // Level by level: the persons of one level, each with the path it had when found.
    std::vector<std::pair<Person *, int>> level{{person, -1}};
    const KinshipReportPath startPath;
    for (int depth = 0; depth < maximumLevel && !level.empty(); ++depth) {
        std::vector<std::pair<Person *, int>> next;
        for (const auto &[current, index] : level) {
            Found found;
            // Copy: expanding appends to m_entries, which may move the path.
            const KinshipReportPath path = index < 0 ? startPath : m_entries[size_t(index)].path();
            traverseForPerson(current, path, found);
            for (const std::vector<int> *list :
                 {&found.parents, &found.partners, &found.children, &found.siblings})
                for (const int foundIndex : *list)
                    next.emplace_back(m_entries[size_t(foundIndex)].person(), foundIndex);
        }
        level = std::move(next);
    }
}

void KinshipReportGenerator::traverseForPerson(Person *person, const KinshipReportPath &path, Found &found)
{
    const auto record = [&](Person *relative, const QString &step, std::vector<int> *list) {
        const int index = addPerson(relative, path.pathByAddingComponent(step), list != nullptr);
        if (index >= 0 && list)
            list->push_back(index);
    };
    const QDateTime birth = person->birthDateAsDate();
    const QList<ChildRelation *> relations = person->childRelations();
    QHash<const Family *, int> relationTypeIn;
    std::vector<Family *> birthFamilies;
    for (ChildRelation *relation : relations)
        if (Family *family = relation->family()) {
            if (!relationTypeIn.contains(family))
                relationTypeIn.insert(family, relation->relationType());
            birthFamilies.push_back(family);
        }

    // Birth families and the parents' other families.
    std::vector<Family *> families(birthFamilies);
    QSet<Family *> seen(birthFamilies.cbegin(), birthFamilies.cend());
    const Person *father = nullptr;
    const Person *mother = nullptr;
    for (Family *family : birthFamilies) {
        addFamiliesAsParent(family->man(), families, seen);
        addFamiliesAsParent(family->woman(), families, seen);
        if (relationTypeIn.value(family) != 0)
            continue;
        if (Person *man = family->man()) {
            record(man, component(Parent, false), &found.parents);
            if (!father)
                father = man;
        }
        if (Person *woman = family->woman()) {
            record(woman, component(Parent, true), &found.parents);
            if (!mother)
                mother = woman;
        }
        for (Person *child : family->allChildsInFamily())
            record(child,
                   component(Sibling, child->isFemale(),
                             siblingQualifier(child, family->man(), family->woman())),
                   &found.siblings);
    }

    // Step and adoptive parents, and every child of those families.
    for (Family *family : families) {
        const auto type = relationTypeIn.constFind(family);
        const bool isChild = type != relationTypeIn.cend();
        if (isChild && type.value() == 0)
            continue;
        const Qualifier qualifier = isChild && type.value() == 1 ? Adopted : Step;
        const QDateTime marriage = family->marriageDateAsDate();
        if (isChild || (marriage.isValid() && birth.isValid() && marriage < birth)) {
            record(family->man(), component(Parent, false, qualifier), &found.parents);
            record(family->woman(), component(Parent, true, qualifier), &found.parents);
        }
        for (Person *child : family->allChildsInFamily())
            record(child, component(Sibling, child->isFemale(), siblingQualifier(child, father, mother)),
                   &found.children);
    }

    // Partners, then the children of each family, then the partners' children of other families.
    const QList<Family *> ownFamilies = person->familiesWithPersonAsParent();
    std::vector<Family *> partnerFamilies(ownFamilies.cbegin(), ownFamilies.cend());
    QSet<Family *> seenPartnerFamilies(ownFamilies.cbegin(), ownFamilies.cend());
    for (Family *family : ownFamilies)
        if (Person *partner = family->partnerForPerson(person)) {
            addFamiliesAsParent(partner, partnerFamilies, seenPartnerFamilies);
            record(partner, component(Partner, partner->isFemale()), &found.partners);
        }
    for (Family *family : ownFamilies)
        for (ChildRelation *relation : family->childRelations())
            if (Person *child = relation->child(); child && relation->relationType() == 0)
                record(child, component(Child, child->isFemale()), &found.children);
    for (Family *family : ownFamilies)
        for (ChildRelation *relation : family->childRelations())
            if (Person *child = relation->child(); child && relation->relationType() != 0)
                record(child,
                       component(Child, child->isFemale(), relation->relationType() == 1 ? Adopted : Step),
                       &found.children);
    for (Family *family : partnerFamilies)
        for (Person *child : family->allChildsInFamily())
            record(child, component(Child, child->isFemale(), Step), nullptr);
}

QString KinshipReportGenerator::titleStringWithDescription(const QVariantMap &description) const
{
    QString title = localizedString(u"_KinshipReportPaneName"_s);
    if (auto *person = dynamic_cast<Person *>(
            KeyValueCoding::fromVariant(description.value(BaseReportGenerator::personObjectKey()))))
        title += u' ' + person->fullName();
    return escapedHTML(title);
}

namespace {

// The switches of the optional columns, in their order.
const std::array<QString, 4> &optionalColumns()
{
    static const std::array<QString, 4> keys{u"showBirthDate"_s, u"showBirthPlace"_s, u"showDeathDate"_s,
                                             u"showDeathPlace"_s};
    return keys;
}

} // namespace

QString KinshipReportGenerator::startTableWithDescription(const QVariantMap &description) const
{
    static const std::array<QString, 4> headings{
        u"_KinshipReportGenerator_HeaderBirthDate"_s, u"_KinshipReportGenerator_HeaderBirthPlace"_s,
        u"_KinshipReportGenerator_HeaderDeathDate"_s, u"_KinshipReportGenerator_HeaderDeathPlace"_s};
    const auto heading = [&](const QString &key) -> QString {
        return u"<th contentEditable>"_s +
               escapedHTML(KinshipReportEntry::kinshipText(key, localizationIdentifier())) + u"</th>"_s;
    };
    QString html =
        u"<table cellspacing=\"0\" cellpadding=\"5\" class=\"formattedtable\" style=\"width:100%;\">"
        u"<tr>"_s +
        heading(u"_KinshipReportGenerator_HeaderName"_s) +
        heading(u"_KinshipReportGenerator_HeaderRelation"_s);
    for (int i = 0; i < 4; ++i)
        if (description.value(optionalColumns()[i]).toBool())
            html += heading(headings[i]);
    return html + u"</tr>"_s;
}

QString KinshipReportGenerator::showHeadlineWithTitle(const QString &title,
                                                      const QVariantMap &description) const
{
    int columns = 2;
    for (const QString &key : optionalColumns())
        columns += description.value(key).toBool() ? 1 : 0;
    return u"<tr><th contentEditable colspan=\""_s + QString::number(columns) + u"\">"_s +
           escapedHTML(title) + u"</th></tr>"_s;
}

std::vector<KinshipReportEntry> KinshipReportGenerator::findEntriesWithKeyPrefix(const QString &prefix,
                                                                                 bool remove)
{
    const bool bloodOnly = m_description.value(onlyShowBloodRelatedPersonsKey()).toBool();
    std::vector<KinshipReportEntry> taken, kept;
    std::vector<bool> keptExpandable;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        KinshipReportEntry &entry = m_entries[i];
        const bool belongs = entry.kinshipKey().startsWith(prefix) && (!bloodOnly || entry.isBloodRelated());
        if (belongs) {
            taken.push_back(remove ? std::move(entry) : entry);
        } else if (remove) {
            kept.push_back(std::move(entry));
            keptExpandable.push_back(m_expandable[i]);
        }
    }
    if (remove) {
        m_entries = std::move(kept);
        m_expandable = std::move(keptExpandable);
        m_entryIndexStale = true;
    }
    return taken;
}

QString KinshipReportGenerator::showAllEntriesWithTopicPrefix(const QString &prefix,
                                                              const QVariantMap &description)
{
    std::vector<KinshipReportEntry> entries = findEntriesWithKeyPrefix(prefix, true);
    if (entries.empty())
        return {};
    return showHeadlineWithTitle(KinshipReportEntry::kinshipText(prefix, localizationIdentifier()),
                                 description) +
           showEntries(std::move(entries), description);
}

QString KinshipReportGenerator::showEntries(std::vector<KinshipReportEntry> entries,
                                            const QVariantMap &description) const
{
    const int sortMode = description.value(sortModeKey()).toInt();
    if (sortMode == 0) {
        ReportData::sortByDate(
            entries, [](const KinshipReportEntry &entry) { return entry.person()->birthDateAsDate(); });
    } else if (sortMode == 1) {
        std::vector<std::pair<QString, size_t>> names;
        names.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            names.emplace_back(entries[i].person()->fullName(), i);
        std::stable_sort(names.begin(), names.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<KinshipReportEntry> sorted;
        sorted.reserve(entries.size());
        for (const auto &name : names)
            sorted.push_back(entries[name.second]);
        entries = std::move(sorted);
    }
    const bool hideLiving = description.value(hideLivingPersonDetailsKey()).toBool();
    bool columnOn[4];
    for (int i = 0; i < 4; ++i)
        columnOn[i] = description.value(optionalColumns()[i]).toBool();
    QString html;
    for (const KinshipReportEntry &entry : entries) {
        const Person *person = entry.person();
        html += u"<tr><td contentEditable>"_s;
        const QString link = dataProvider()->urlLinkForPerson(person);
        if (!link.isEmpty())
            html += u"<a href=\""_s + escapedHTML(link) + u"\">"_s;
        appendFullNameIncludingGenderIconForPerson(html, person);
        if (!link.isEmpty())
            html += u"</a>"_s;
        html += u"</td><td contentEditable style=\""_s +
                (entry.isBloodRelated() ? QString() : u"color:#555;"_s) + u"\">"_s;
        appendEscapedHTML(html, entry.localizedKinshipString());
        html += u"</td>"_s;
        const bool hidden = hideLiving && person->isLiving();
        for (int i = 0; i < 4; ++i) {
            if (!columnOn[i])
                continue;
            html += u"<td contentEditable>"_s;
            if (!hidden) {
                std::optional<QString> value;
                switch (i) {
                case 0:
                    value = person->birthDate();
                    break;
                case 1:
                    value = person->birthLocation();
                    break;
                case 2:
                    value = person->deathDate();
                    break;
                default:
                    value = person->deathLocation();
                    break;
                }
                if (value)
                    appendEscapedHTML(html, *value);
            }
            html += u"</td>"_s;
        }
        html += u"</tr>"_s;
    }
    return html;
}

QString KinshipReportGenerator::innerGeneratePageWithDescription(const QVariantMap &description)
{
    m_description = description;
    auto *person = dynamic_cast<Person *>(KeyValueCoding::fromVariant(description.value(personObjectKey())));
    if (!person)
        return {};
    buildEntriesWithStartPerson(person);
    QString html = startTableWithDescription(description);
    for (const QString &topic : topics())
        html += showAllEntriesWithTopicPrefix(topic, description);
    return html + endTable();
}
