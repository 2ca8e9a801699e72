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
#include <limits>

using namespace Qt::StringLiterals;

namespace {

enum Direction { Parent, Sibling, Partner, Child };
enum Qualifier { None, Adopted, Step, Half };

struct Component {
    QString text;
    bool blood; // no partner step, no step or adoptive relation
};

// Every step string, made once: the walk appends these shared strings, never new ones.
const Component &component(Direction direction, bool female, Qualifier qualifier = None)
{
    static const auto table = [] {
        std::array<Component, 4 * 2 * 4> components;
        const char16_t directions[] = {u'+', u'<', u'>', u'-'};
        const QString qualifiers[] = {QString(), u";ADOPTED"_s, u";STEP"_s, u";HALF"_s};
        for (int d = 0; d < 4; ++d)
            for (int g = 0; g < 2; ++g)
                for (int q = 0; q < 4; ++q)
                    components[(d * 2 + g) * 4 + q] = {QChar(directions[d]) + (g ? u"F"_s : u"M"_s) +
                                                           qualifiers[q],
                                                       d != Partner && q != Adopted && q != Step};
        return components;
    }();
    return table[(int(direction) * 2 + int(female)) * 4 + int(qualifier)];
}

} // namespace

const KinshipReportGenerator::FamilyInfo &KinshipReportGenerator::familyInfo(Family *family) const
{
    auto it = m_cache->families.find(family);
    if (it == m_cache->families.end()) {
        FamilyInfo info{family->man(), family->woman(), {}};
        for (ChildRelation *relation : family->childRelations())
            if (Person *child = relation->child())
                info.children.emplace_back(child, relation->relationType());
        it = m_cache->families.emplace(family, std::move(info)).first;
    }
    return it->second;
}

const KinshipReportGenerator::PersonInfo &KinshipReportGenerator::personInfo(Person *person) const
{
    auto it = m_cache->persons.find(person);
    if (it == m_cache->persons.end()) {
        PersonInfo info;
        for (ChildRelation *relation : person->childRelations())
            if (Family *family = relation->family())
                info.asChild.emplace_back(family, relation->relationType());
        const QList<Family *> asParent = person->familiesWithPersonAsParent();
        info.asParent.assign(asParent.cbegin(), asParent.cend());
        it = m_cache->persons.emplace(person, std::move(info)).first;
    }
    return it->second;
}

namespace {

// Appends what is not in it yet; the sets of one expansion hold a handful of families.
void addOnce(std::vector<Family *> &families, Family *family)
{
    if (std::find(families.cbegin(), families.cend(), family) == families.cend())
        families.push_back(family);
}

Qualifier qualifierOf(bool fatherFound, bool motherFound)
{
    if (fatherFound && motherFound)
        return None;
    return fatherFound || motherFound ? Half : Step;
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
    bool fatherFound = false, motherFound = false;
    for (const ChildRelation *relation : child->childRelations()) {
        const Family *family = relation->family();
        if (!family || relation->relationType() != 0)
            continue;
        fatherFound = fatherFound || family->man() == father;
        motherFound = motherFound || family->woman() == mother;
    }
    return component(Sibling, false, qualifierOf(fatherFound, motherFound)).text.mid(2);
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
    return it == m_entryIndex.cend() || it.value() < 0 ? nullptr : &m_entries[size_t(it.value())];
}

const QSet<const Person *> &KinshipReportGenerator::usedPersons() const
{
    if (!m_usedPersons) {
        QSet<const Person *> used;
        used.reserve(m_entryIndex.size());
        for (auto it = m_entryIndex.cbegin(); it != m_entryIndex.cend(); ++it)
            used.insert(it.key());
        m_usedPersons = std::move(used);
    }
    return *m_usedPersons;
}

void KinshipReportGenerator::setSharedCache(std::shared_ptr<KinshipReportCache> cache)
{
    m_cacheShared = cache != nullptr;
    m_cache = m_cacheShared ? std::move(cache) : std::make_shared<KinshipReportCache>();
}

int KinshipReportGenerator::siblingQualifier(Person *child, const Person *father, const Person *mother) const
{
    bool fatherFound = false, motherFound = false;
    for (const auto &[family, type] : personInfo(child).asChild) {
        if (type != 0)
            continue;
        const FamilyInfo &info = familyInfo(family);
        fatherFound = fatherFound || info.man == father;
        motherFound = motherFound || info.woman == mother;
    }
    return qualifierOf(fatherFound, motherFound);
}

void KinshipReportGenerator::addFamiliesAsParent(Person *person, std::vector<Family *> &families) const
{
    if (person)
        for (Family *family : personInfo(person).asParent)
            addOnce(families, family);
}

template <typename Step>
void KinshipReportGenerator::addPerson(Person *person, const KinshipReportPath &path, bool pathIsBlood,
                                       Step &&step, std::vector<int> *expandList)
{
    if (!person)
        return;
    const auto it = m_entryIndex.constFind(person);
    if (it == m_entryIndex.cend()) {
        const Component &added = step();
        const int index = int(m_entries.size());
        m_entries.emplace_back(person, path.pathByAddingComponent(added.text), this);
        m_blood.push_back(pathIsBlood && added.blood);
        m_expandable.push_back(expandList != nullptr);
        m_entryIndex.insert(person, index);
        if (expandList)
            expandList->push_back(index);
        return;
    }
    if (it.value() < 0)
        return; // the start person
    const size_t index = size_t(it.value());
    KinshipReportEntry &entry = m_entries[index];
    // Breadth first, a path found later is never shorter; a longer one changes nothing.
    if (entry.path().length() < path.length() + 1)
        return;
    // Equally short: a blood relationship beats one by marriage, step or adoption (the mother's
    // sister is an aunt even when she is also the father's second wife); else the first stays.
    if (!m_blood[index] && pathIsBlood) {
        const Component &added = step();
        if (added.blood) {
            entry.setPath(path.pathByAddingComponent(added.text));
            m_blood[index] = true;
        }
    }
    // A person first met as a partner's child is expanded after all when another step of the
    // same length reaches it.
    if (expandList && !m_expandable[index]) {
        m_expandable[index] = true;
        expandList->push_back(int(index));
    }
}

void KinshipReportGenerator::buildEntriesWithStartPerson(Person *person)
{
    m_entries.clear();
    m_expandable.clear();
    m_blood.clear();
    m_usedPersons.reset();
    m_entryIndex.clear();
    m_entryIndexStale = false;
    if (!m_cacheShared)
        m_cache->clear();
    if (!person)
        return;
    m_entryIndex.insert(person, -1);
    const int maximumLevel = m_description.value(maximumLevelKey()).toInt();

    // Level by level: the persons of one level by their entries (-1 the start person).
    std::vector<int> level{-1};
    const KinshipReportPath startPath;
    for (int depth = 0; depth < maximumLevel && !level.empty(); ++depth) {
        std::vector<int> next;
        for (const int index : level) {
            Found found;
            // A copy: expanding appends entries, which may move this one.
            const KinshipReportPath path = index < 0 ? startPath : m_entries[size_t(index)].path();
            const bool blood = index < 0 || m_blood[size_t(index)];
            traverseForPerson(index < 0 ? person : m_entries[size_t(index)].person(), path, blood, found);
            for (const std::vector<int> *list :
                 {&found.parents, &found.partners, &found.children, &found.siblings})
                next.insert(next.end(), list->cbegin(), list->cend());
        }
        level = std::move(next);
    }
    if (!m_cacheShared) {
        m_cache->families.clear();
        m_cache->persons.clear();
    }
}

void KinshipReportGenerator::traverseForPerson(Person *person, const KinshipReportPath &path,
                                               bool pathIsBlood, Found &found)
{
    const auto record = [&](Person *relative, auto &&step, std::vector<int> *list) {
        addPerson(relative, path, pathIsBlood, step, list);
    };
    const PersonInfo &self = personInfo(person);
    const std::vector<std::pair<Family *, int>> &birthFamilies = self.asChild;
    const auto relationTypeIn = [&](const Family *family) -> std::optional<int> {
        for (const auto &[birthFamily, type] : birthFamilies)
            if (birthFamily == family)
                return type;
        return std::nullopt;
    };

    // Birth families and the parents' other families.
    std::vector<Family *> families;
    for (const auto &birthFamily : birthFamilies)
        addOnce(families, birthFamily.first);
    const Person *father = nullptr;
    const Person *mother = nullptr;
    for (const auto &[family, type] : birthFamilies) {
        const FamilyInfo &info = familyInfo(family);
        addFamiliesAsParent(info.man, families);
        addFamiliesAsParent(info.woman, families);
        if (relationTypeIn(family) != 0)
            continue;
        if (info.man) {
            record(
                info.man, []() -> const Component & { return component(Parent, false); }, &found.parents);
            if (!father)
                father = info.man;
        }
        if (info.woman) {
            record(
                info.woman, []() -> const Component & { return component(Parent, true); }, &found.parents);
            if (!mother)
                mother = info.woman;
        }
        for (const auto &child : info.children)
            record(
                child.first,
                [&]() -> const Component & {
                    return component(Sibling, child.first->isFemale(),
                                     Qualifier(siblingQualifier(child.first, info.man, info.woman)));
                },
                &found.siblings);
    }

    // Step and adoptive parents, and every child of those families.
    QDateTime birth;
    bool birthRead = false;
    for (Family *family : families) {
        const std::optional<int> type = relationTypeIn(family);
        if (type == 0)
            continue;
        const Qualifier qualifier = type == 1 ? Adopted : Step;
        const FamilyInfo &info = familyInfo(family);
        bool parents = type.has_value();
        if (!parents) {
            if (!birthRead) {
                birth = person->birthDateAsDate();
                birthRead = true;
            }
            if (birth.isValid()) {
                const QDateTime marriage = family->marriageDateAsDate();
                parents = marriage.isValid() && marriage < birth;
            }
        }
        if (parents) {
            record(
                info.man, [&]() -> const Component & { return component(Parent, false, qualifier); },
                &found.parents);
            record(
                info.woman, [&]() -> const Component & { return component(Parent, true, qualifier); },
                &found.parents);
        }
        for (const auto &child : info.children)
            record(
                child.first,
                [&]() -> const Component & {
                    return component(Sibling, child.first->isFemale(),
                                     Qualifier(siblingQualifier(child.first, father, mother)));
                },
                &found.children);
    }

    // Partners, then the children of each family, then the partners' children of other families.
    const std::vector<Family *> &ownFamilies = self.asParent;
    std::vector<Family *> partnerFamilies(ownFamilies);
    for (Family *family : ownFamilies) {
        const FamilyInfo &info = familyInfo(family);
        Person *partner = info.man == person ? info.woman : info.woman == person ? info.man : nullptr;
        if (partner) {
            addFamiliesAsParent(partner, partnerFamilies);
            record(
                partner, [&]() -> const Component & { return component(Partner, partner->isFemale()); },
                &found.partners);
        }
    }
    for (Family *family : ownFamilies) {
        const FamilyInfo &info = familyInfo(family);
        for (const auto &[child, type] : info.children)
            if (type == 0)
                record(
                    child, [&]() -> const Component & { return component(Child, child->isFemale()); },
                    &found.children);
        for (const auto &[child, type] : info.children)
            if (type != 0)
                record(
                    child,
                    [&]() -> const Component & {
                        return component(Child, child->isFemale(), type == 1 ? Adopted : Step);
                    },
                    &found.children);
    }
    for (Family *family : partnerFamilies) {
        const FamilyInfo &info = familyInfo(family);
        for (const auto &child : info.children)
            record(
                child.first,
                [&]() -> const Component & { return component(Child, child.first->isFemale(), Step); },
                nullptr);
    }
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
    if (remove)
        usedPersons(); // the set of everyone reached outlives the entries the report takes
    std::vector<KinshipReportEntry> taken, kept;
    std::vector<bool> keptExpandable, keptBlood;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        KinshipReportEntry &entry = m_entries[i];
        const bool belongs = entry.kinshipKey().startsWith(prefix) && (!bloodOnly || entry.isBloodRelated());
        if (belongs) {
            taken.push_back(remove ? std::move(entry) : entry);
        } else if (remove) {
            kept.push_back(std::move(entry));
            keptExpandable.push_back(m_expandable[i]);
            keptBlood.push_back(m_blood[i]);
        }
    }
    if (remove) {
        m_entries = std::move(kept);
        m_expandable = std::move(keptExpandable);
        m_blood = std::move(keptBlood);
        m_entryIndexStale = true;
    }
    return taken;
}

int KinshipReportGenerator::topicOfKey(const QString &key) const
{
    auto it = m_cache->topicOfKey.constFind(key);
    if (it == m_cache->topicOfKey.cend()) {
        const QStringList &list = topics();
        int topic = -1;
        for (qsizetype i = 0; i < list.size() && topic < 0; ++i)
            if (key.startsWith(list[i]))
                topic = int(i);
        it = m_cache->topicOfKey.insert(key, topic);
    }
    return it.value();
}

std::vector<std::vector<KinshipReportEntry>> KinshipReportGenerator::takeEntriesByTopic()
{
    const bool bloodOnly = m_description.value(onlyShowBloodRelatedPersonsKey()).toBool();
    usedPersons(); // the set of everyone reached outlives the entries the report takes
    std::vector<std::vector<KinshipReportEntry>> byTopic(size_t(topics().size()));
    std::vector<KinshipReportEntry> kept;
    std::vector<bool> keptExpandable, keptBlood;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        KinshipReportEntry &entry = m_entries[i];
        // The first topic the key begins with takes it, as taking topic after topic does.
        const int topic = bloodOnly && !entry.isBloodRelated() ? -1 : topicOfKey(entry.kinshipKey());
        if (topic >= 0) {
            byTopic[size_t(topic)].push_back(std::move(entry));
        } else {
            kept.push_back(std::move(entry));
            keptExpandable.push_back(m_expandable[i]);
            keptBlood.push_back(m_blood[i]);
        }
    }
    m_entries = std::move(kept);
    m_expandable = std::move(keptExpandable);
    m_blood = std::move(keptBlood);
    m_entryIndexStale = true;
    return byTopic;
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

KinshipReportCache::Row &KinshipReportGenerator::rowOf(const Person *person) const
{
    return m_cache->rows[person];
}

const QString &KinshipReportGenerator::kinshipTextOf(const KinshipReportEntry &entry) const
{
    const QString &key = entry.kinshipKey();
    auto it = m_cache->textOfKey.constFind(key);
    if (it == m_cache->textOfKey.cend())
        it = m_cache->textOfKey.insert(key, entry.localizedKinshipString());
    return it.value();
}

QString KinshipReportGenerator::showEntries(std::vector<KinshipReportEntry> entries,
                                            const QVariantMap &description) const
{
    const int sortMode = description.value(sortModeKey()).toInt();
    if (sortMode == 0) {
        // As ReportData::sortByDate, with each relative's date read once per cache.
        std::vector<std::pair<qint64, size_t>> keys;
        keys.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            KinshipReportCache::Row &row = rowOf(entries[i].person());
            if (!row.birthRead) {
                const QDateTime date = entries[i].person()->birthDateAsDate();
                row.birthKey = date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
                row.birthRead = true;
            }
            keys.emplace_back(row.birthKey, i);
        }
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<KinshipReportEntry> sorted;
        sorted.reserve(entries.size());
        for (const auto &key : keys)
            sorted.push_back(std::move(entries[key.second]));
        entries = std::move(sorted);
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
    int signature = hideLiving ? 16 : 0;
    for (int i = 0; i < 4; ++i) {
        columnOn[i] = description.value(optionalColumns()[i]).toBool();
        signature |= columnOn[i] ? 1 << i : 0;
    }
    QString html;
    for (const KinshipReportEntry &entry : entries) {
        const Person *person = entry.person();
        KinshipReportCache::Row &row = rowOf(person);
        if (!row.nameCellMade) {
            QString &cell = row.nameCell;
            const QString link = dataProvider()->urlLinkForPerson(person);
            if (!link.isEmpty())
                cell += u"<a href=\""_s + escapedHTML(link) + u"\">"_s;
            appendFullNameIncludingGenderIconForPerson(cell, person);
            if (!link.isEmpty())
                cell += u"</a>"_s;
            row.nameCellMade = true;
        }
        if (row.cellsSignature != signature) {
            QString &cells = row.cells;
            cells.clear();
            if (hideLiving && row.living < 0)
                row.living = person->isLiving() ? 1 : 0;
            const bool hidden = hideLiving && row.living == 1;
            for (int i = 0; i < 4; ++i) {
                if (!columnOn[i])
                    continue;
                cells += u"<td contentEditable>"_s;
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
                        appendEscapedHTML(cells, *value);
                }
                cells += u"</td>"_s;
            }
            row.cellsSignature = signature;
        }
        html += u"<tr><td contentEditable>"_s;
        html += row.nameCell;
        html += u"</td><td contentEditable style=\""_s;
        if (!entry.isBloodRelated())
            html += u"color:#555;"_s;
        html += u"\">"_s;
        if (entry.generator() == this)
            appendEscapedHTML(html, kinshipTextOf(entry));
        else
            appendEscapedHTML(html, entry.localizedKinshipString());
        html += u"</td>"_s;
        html += row.cells;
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
    const QStringList &list = topics();
    std::vector<std::vector<KinshipReportEntry>> byTopic = takeEntriesByTopic();
    for (size_t topic = 0; topic < byTopic.size(); ++topic)
        if (!byTopic[topic].empty())
            html += showHeadlineWithTitle(
                        KinshipReportEntry::kinshipText(list[qsizetype(topic)], localizationIdentifier()),
                        description) +
                    showEntries(std::move(byTopic[topic]), description);
    return html + endTable();
}
