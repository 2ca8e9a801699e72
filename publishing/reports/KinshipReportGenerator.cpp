/*
 * Walks the family graph level by level from a start person, records a path for each relative it
 * reaches, sorts the relatives into topics by their kinship key and writes them as an HTML table.
 * The cache numbers persons and families and reads their links from the model when first needed,
 * so the walk itself works on integers. Entries must be built before they are taken by topic, and
 * taking moves them out of the generator. A snapshot does the reading and row making beforehand
 * for one description; tables for many start persons can then be written from it without changing
 * it.
 */
#include "publishing/reports/KinshipReportGenerator.h"

#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectModel.h"
#include "publishing/reports/HtmlEscaping.h"
#include "publishing/reports/ReportData.h"
#include "publishing/reports/ReportViewDataProvider.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// The values index the table in component: Parent is '+', Sibling '<', Partner '>' and Child '-',
// and the qualifiers below work the same way. Reordering them without their strings would change
// the paths that are made.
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
    // Direction picks a block of 8, gender a block of 4 in it and the qualifier the place: a half
    // sister is (1 * 2 + 1) * 4 + 3 = 15, which holds "<F;HALF" and counts as blood.
    return table[(int(direction) * 2 + int(female)) * 4 + int(qualifier)];
}

} // namespace

namespace {

// A walk of a few steps numbers the objects it meets by address. Once it has met many, a flat
// table by primary key takes over, the hash keeping only the objects whose key is unusable or
// whose slot another object holds: over a large tree the hash's look-ups were much of the walk,
// while a table for a small walk would cost more to clear than the walk itself.
constexpr qint64 largestNumberedKey = qint64(1) << 24;
constexpr size_t flatTableFrom = 2048;

bool numberedKey(qint64 key)
{
    // Keys from 1 to 2^24 - 1 may index the flat table. The upper bound keeps one very large key
    // from forcing a table of that size; such objects stay in the hash.
    return key > 0 && key < largestNumberedKey;
}

KinshipReportCache::KeySlot &slotOfKey(std::vector<KinshipReportCache::KeySlot> &numberOfKey, qint64 key)
{
    // Grows to at least double, so that rising keys don't cause a resize each: with 100 slots, key
    // 100 makes 200 and key 500 makes 501. A resize moves the slots, so a reference returned
    // earlier must not be used after it.
    if (size_t(key) >= numberOfKey.size())
        numberOfKey.resize(std::max(size_t(key) + 1, numberOfKey.size() * 2));
    return numberOfKey[size_t(key)];
}

// Gives the object its index in nodes, appending a node at the first meeting. Slot and hash both
// store the index plus one, so that the 0 of a fresh place means not met yet. The field says which
// member of the node holds the object, which lets persons and families share this code.
template <typename Node, typename Object>
int numberOf(Object *object, Object *Node::*field, std::vector<Node> &nodes,
             std::vector<KinshipReportCache::KeySlot> &numberOfKey, QHash<const Object *, int> &numbers)
{
    if (numberOfKey.empty() && nodes.size() >= flatTableFrom) {
        // Moves the numbers given so far into the flat table, once, while that is still empty. Of
        // two objects with the same key the first one visited gets the slot and the other stays in
        // the hash, so each object is found in exactly one place.
        for (auto it = numbers.begin(); it != numbers.end();) {
            const qint64 key = it.key()->primaryKey();
            if (numberedKey(key) && slotOfKey(numberOfKey, key).number == 0) {
                slotOfKey(numberOfKey, key) = {it.key(), it.value()};
                it = numbers.erase(it);
            } else {
                ++it;
            }
        }
        if (numberOfKey.empty())
            numberOfKey.resize(1); // no object had a usable key: the table stays, unused
    }
    const qint64 key = object->primaryKey();
    int *slot = nullptr; // the number plus one, 0 when new
    if (!numberOfKey.empty() && numberedKey(key)) {
        KinshipReportCache::KeySlot &keySlot = slotOfKey(numberOfKey, key);
        // A free slot is claimed for the object; a slot held by another object sends this one to
        // the hash. The pointers are compared, not just the keys, since two objects with one key
        // must not share a number.
        if (keySlot.number == 0)
            keySlot.object = object;
        slot = keySlot.object == object ? &keySlot.number : &numbers[object];
    } else {
        // The look-up inserts 0 for an object the hash doesn't hold yet, which the test below
        // takes as new.
        slot = &numbers[object];
    }
    if (*slot == 0) {
        Node node;
        node.*field = object;
        nodes.push_back(node);
        *slot = int(nodes.size());
    }
    return *slot - 1;
}

} // namespace

int KinshipReportGenerator::personNumber(Person *person) const
{
    if (!person)
        return -1;
    KinshipReportCache &cache = *m_cache;
    const qsizetype before = qsizetype(cache.personNodes.size());
    const int number = numberOf(person, &KinshipReportCache::PersonNode::person, cache.personNodes,
                                cache.personOfKey, cache.personNumbers);
    // A new node needs its mark, as the walk indexes the marks by person number: -2 is not
    // reached, -1 the start person, and 0 and up the index of the person's entry.
    if (qsizetype(cache.personNodes.size()) != before)
        cache.entryOfPerson.push_back(-2);
    return number;
}

int KinshipReportGenerator::familyNumber(Family *family) const
{
    if (!family)
        return -1;
    KinshipReportCache &cache = *m_cache;
    return numberOf(family, &KinshipReportCache::FamilyNode::family, cache.familyNodes, cache.familyOfKey,
                    cache.familyNumbers);
}

namespace {

const QString childRelationsKey = u"childRelations"_s;
const QString familiesAsManKey = u"familiesAsMan"_s;
const QString familiesAsWomanKey = u"familiesAsWoman"_s;

// Looks the property up by name only when the entity differs from that of the previous object; the
// caller keeps both between calls. A run of objects of one entity thus pays for a single name
// look-up. Entity and property must change together, or a value would be read through another
// entity's property.
QVariant storedValue(const ManagedObject *object, const QString &name, const EntityDescription *&entity,
                     const PropertyDescription *&property)
{
    if (object->entity() != entity) {
        entity = object->entity();
        property = entity->property(name);
    }
    return object->primitiveValue(property);
}

} // namespace

ManagedObject *KinshipReportGenerator::storedObject(const ManagedObject *object, StoredKey &key)
{
    KeyValueCoding *value =
        KeyValueCoding::fromVariant(storedValue(object, key.name, key.entity, key.property));
    return value ? value->asManagedObject() : nullptr;
}

int KinshipReportGenerator::relationTypeOf(const ManagedObject *relation, StoredKey &key)
{
    return int(storedValue(relation, key.name, key.entity, key.property).toLongLong());
}

template <typename T> T *KinshipReportGenerator::as(ManagedObject *object) const
{
    static_assert(std::is_same_v<T, Person> || std::is_same_v<T, Family> || std::is_same_v<T, ChildRelation>);
    if (!object)
        return nullptr;
    // The entity of the last object that passed the dynamic_cast to T is remembered. An object
    // with the same entity then goes by the cheap static_cast; one with another entity takes the
    // full test and gives null when it isn't a T.
    const EntityDescription *&known = std::is_same_v<T, Person>   ? m_personEntity
                                      : std::is_same_v<T, Family> ? m_familyEntity
                                                                  : m_childRelationEntity;
    if (object->entity() == known)
        return static_cast<T *>(object);
    auto *typed = dynamic_cast<T *>(object);
    if (typed)
        known = object->entity();
    return typed;
}

template <typename T, typename Visit>
void KinshipReportGenerator::forEachMember(const ManagedObject *object, const QString &key,
                                           Visit &&visit) const
{
    if (const std::vector<ManagedObject *> *members = object->membersForKey(key))
        for (ManagedObject *member : *members)
            if (T *typed = as<T>(member))
                visit(typed);
}

// A count below 0 means not read yet. The links go to the end of vectors shared by the whole
// graph, and the node keeps start and count: with 5 links stored and 2 more found, it holds 5 and
// 2. The node is returned by value because callers go on to read families, which may number new
// persons and so move the nodes.
KinshipReportCache::PersonNode KinshipReportGenerator::readPerson(int person) const
{
    KinshipReportCache &cache = *m_cache;
    if (cache.personNodes[size_t(person)].childLinkCount < 0) {
        Person *object = cache.personNodes[size_t(person)].person;
        const int childLinks = int(cache.childLinks.size());
        forEachMember<ChildRelation>(object, childRelationsKey, [&](ChildRelation *relation) {
            // The family is numbered but not read here, so nothing else is appended meanwhile and
            // the person's links stay one unbroken range. A relation without a family is left out
            // and not counted.
            if (auto *family = as<Family>(storedObject(relation, m_familyKey)))
                cache.childLinks.emplace_back(familyNumber(family),
                                              relationTypeOf(relation, m_relationTypeKey));
        });
        // As familiesWithPersonAsParent lists them.
        const int parentFamilies = int(cache.parentFamilies.size());
        for (const QString *key : {&familiesAsManKey, &familiesAsWomanKey})
            forEachMember<Family>(
                object, *key, [&](Family *family) { cache.parentFamilies.push_back(familyNumber(family)); });
        KinshipReportCache::PersonNode &node = cache.personNodes[size_t(person)];
        node.childLinks = childLinks;
        node.childLinkCount = int(cache.childLinks.size()) - childLinks;
        node.parentFamilies = parentFamilies;
        node.parentFamilyCount = int(cache.parentFamilies.size()) - parentFamilies;
    }
    return cache.personNodes[size_t(person)];
}

// The counterpart of readPerson: it numbers the man, the woman and the children without reading
// them, so one call doesn't pull in the whole tree. A missing man or woman becomes -1. The copy
// returned stays good when reading the children later adds families and moves the nodes.
KinshipReportCache::FamilyNode KinshipReportGenerator::readFamily(int family) const
{
    KinshipReportCache &cache = *m_cache;
    if (cache.familyNodes[size_t(family)].childCount < 0) {
        const Family *object = cache.familyNodes[size_t(family)].family;
        const int man = personNumber(as<Person>(storedObject(object, m_manKey)));
        const int woman = personNumber(as<Person>(storedObject(object, m_womanKey)));
        const int children = int(cache.familyChildren.size());
        forEachMember<ChildRelation>(object, childRelationsKey, [&](ChildRelation *relation) {
            if (auto *child = as<Person>(storedObject(relation, m_childKey)))
                cache.familyChildren.emplace_back(personNumber(child),
                                                  relationTypeOf(relation, m_relationTypeKey));
        });
        KinshipReportCache::FamilyNode &node = cache.familyNodes[size_t(family)];
        node.man = man;
        node.woman = woman;
        node.children = children;
        node.childCount = int(cache.familyChildren.size()) - children;
    }
    return cache.familyNodes[size_t(family)];
}

bool KinshipReportGenerator::isFemale(int person) const
{
    // Below 0 means not read yet, afterwards it is 0 or 1, so the model is asked once per person.
    KinshipReportCache::PersonNode &node = m_cache->personNodes[size_t(person)];
    if (node.female < 0)
        node.female =
            storedValue(node.person, m_isFemaleKey.name, m_isFemaleKey.entity, m_isFemaleKey.property)
                    .toBool()
                ? 1
                : 0;
    return node.female == 1;
}

namespace {

// Appends what is not in it yet; the sets of one expansion hold a handful of families.
void addOnce(std::vector<int> &families, int family)
{
    if (std::find(families.cbegin(), families.cend(), family) == families.cend())
        families.push_back(family);
}

// Judges a child by how many of two given parents its birth relations share: both make a full
// sibling, one a half sibling, none a step sibling.
Qualifier qualifierOf(bool fatherFound, bool motherFound)
{
    if (fatherFound && motherFound)
        return None;
    return fatherFound || motherFound ? Half : Step;
}

} // namespace

const QStringList &KinshipReportGenerator::topics()
{
    // The order is that of the report's sections and also the order in which a key is tried. An
    // index into this list stands for the topic in takeEntriesByTopic and in the snapshot's
    // headlines, so all of them must use this one list. Two greats, for example, give
    // "_KinshipReport_GreatGreatGrandparents".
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
        // Type 0 is the relation the walk records without a qualifier; a child adopted into a
        // family doesn't count as sharing its parents.
        if (!family || relation->relationType() != 0)
            continue;
        fatherFound = fatherFound || family->man() == father;
        motherFound = motherFound || family->woman() == mother;
    }
    // Cuts off direction and gender: "<M;HALF" leaves ";HALF", and a full sibling leaves an empty
    // string.
    return component(Sibling, false, qualifierOf(fatherFound, motherFound)).text.mid(2);
}

const KinshipReportEntry *KinshipReportGenerator::entryForPerson(const Person *person) const
{
    // Taking entries shifts the places of those left, so the index is made anew at the next
    // question instead of at each removal.
    if (m_entryIndexStale) {
        m_entryIndex.clear();
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_entryIndex.insert(m_entries[i].person(), int(i));
        m_entryIndexStale = false;
    }
    const auto it = m_entryIndex.constFind(person);
    // The start person is indexed with -1 and has no entry. The pointer leads into m_entries and
    // lasts only until the entries are next changed.
    return it == m_entryIndex.cend() || it.value() < 0 ? nullptr : &m_entries[size_t(it.value())];
}

const QSet<const Person *> &KinshipReportGenerator::usedPersons() const
{
    // Copied from the index as a build leaves it, start person included. The methods that remove
    // entries ask for it first, since an index rebuilt after them holds only the persons still
    // left.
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
    // A null cache gives the generator one of its own again. The flag decides whether a build
    // clears the graph: a shared one is kept for the next start person.
    m_cacheShared = cache != nullptr;
    m_cache = m_cacheShared ? std::move(cache) : std::make_shared<KinshipReportCache>();
}

// The same judgement as findBestRoleForChild, made on numbers. A missing parent is -1 and equals
// another missing one: in a family without a man, info.man and father are both -1, so its birth
// children are full siblings, not half.
int KinshipReportGenerator::siblingQualifier(int child, int father, int mother) const
{
    bool fatherFound = false, motherFound = false;
    const KinshipReportCache::PersonNode node = readPerson(child);
    for (int i = 0; i < node.childLinkCount; ++i) {
        const auto [family, type] = m_cache->childLinks[size_t(node.childLinks + i)];
        if (type != 0)
            continue;
        const KinshipReportCache::FamilyNode info = readFamily(family);
        fatherFound = fatherFound || info.man == father;
        motherFound = motherFound || info.woman == mother;
    }
    return qualifierOf(fatherFound, motherFound);
}

void KinshipReportGenerator::addFamiliesAsParent(int person, std::vector<int> &families) const
{
    if (person < 0)
        return;
    const KinshipReportCache::PersonNode node = readPerson(person);
    for (int i = 0; i < node.parentFamilyCount; ++i)
        addOnce(families, m_cache->parentFamilies[size_t(node.parentFamilies + i)]);
}

// Records one meeting with a person who is one step further than path. The step callback makes
// that step's component and is called only where the component is needed, because finding it may
// read a gender or birth families from the model. expandList receives the entry for the next
// level; when it is null, the person is listed but not walked on from.
template <typename Step>
void KinshipReportGenerator::addPerson(int person, const KinshipReportPath &path, bool pathIsBlood,
                                       Step &&step, std::vector<int> *expandList)
{
    if (person < 0)
        return;
    std::vector<int> &marks = *m_marks;
    const int entryOfPerson = marks[size_t(person)];
    if (entryOfPerson == -2) {
        const Component &added = step(); // may read more of the graph: no reference into it held
        const int index = int(m_entries.size());
        m_entries.emplace_back(m_cache->personNodes[size_t(person)].person,
                               path.pathByAddingComponent(added.text), this);
        // One partner, step or adoptive step anywhere makes the whole path not by blood. The
        // flags, person numbers and entries run parallel, index for index, so they must grow
        // together here.
        m_blood.push_back(pathIsBlood && added.blood);
        m_expandable.push_back(expandList != nullptr);
        m_entryPersons.push_back(person);
        marks[size_t(person)] = index;
        if (expandList)
            expandList->push_back(index);
        return;
    }
    if (entryOfPerson < 0)
        return; // the start person
    const size_t index = size_t(entryOfPerson);
    KinshipReportEntry &entry = m_entries[index];
    // Breadth first, a path found later is never shorter; a longer one changes nothing.
    if (entry.path().length() < path.length() + 1)
        return;
    // Equally short: a blood relationship beats one by marriage, step or adoption (the mother's
    // sister is an aunt even when she is also the father's second wife); else the first stays.
    if (!m_blood[index] && pathIsBlood) {
        const Component &added = step();
        if (added.blood) {
            // The new path is as long as the old one, so the entry stays on its level. It is
            // expanded only after the present level is done, so the steps beyond it are built on
            // the better path.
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

namespace {

// The walk's marks over a snapshot: one table per thread, left all -2 by every walk.
std::vector<int> &threadMarks(size_t persons)
{
    // Grows but never shrinks, and new places start at -2. Two walks on one thread must not
    // overlap, as they would share these marks.
    thread_local std::vector<int> marks;
    if (marks.size() < persons)
        marks.resize(persons, -2);
    return marks;
}

} // namespace

void KinshipReportGenerator::buildEntriesWithStartPerson(Person *person)
{
    // A snapshot takes in no new persons: one it doesn't hold gets -1, and the build ends without
    // entries.
    if (m_cache->isSnapshot) {
        buildEntriesFromNumber(person, person ? knownPersonNumber(*m_cache, person) : -1);
        return;
    }
    // A graph of the generator's own is read anew for each build, so changes in the model are
    // seen; a shared one keeps what was read before.
    if (!m_cacheShared)
        m_cache->clear();
    buildEntriesFromNumber(person, person ? personNumber(person) : -1);
}

void KinshipReportGenerator::buildEntriesFromNumber(Person *person, int start)
{
    m_entries.clear();
    m_expandable.clear();
    m_blood.clear();
    m_entryPersons.clear();
    m_usedPersons.reset();
    m_entryIndex.clear();
    m_entryIndexStale = false;
    if (!person || start < 0)
        return;
    // Points to the vector, not to its elements, because numbering new persons during the walk
    // appends to entryOfPerson and may move them. A snapshot's graph is complete, so the thread's
    // table needs no growth once the walk has begun.
    m_marks = m_cache->isSnapshot ? &threadMarks(m_cache->personNodes.size()) : &m_cache->entryOfPerson;
    // A missing value reads as 0 and gives no entries at all; 1 gives the relatives one step away.
    const int maximumLevel = m_description.value(maximumLevelKey()).toInt();
    (*m_marks)[size_t(start)] = -1;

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
            traverseForPerson(index < 0 ? start : m_entryPersons[size_t(index)], path, blood, found);
            // The lists are joined in this order, parents first, and the next level is expanded in
            // it. It therefore decides which of several equally short paths is met first, and that
            // one stays unless a blood path replaces it.
            for (const std::vector<int> *list :
                 {&found.parents, &found.partners, &found.children, &found.siblings})
                next.insert(next.end(), list->cbegin(), list->cend());
        }
        level = std::move(next);
    }

    // The walk's marks go, so that the next build on a shared graph starts clean.
    (*m_marks)[size_t(start)] = -2;
    m_entryIndex.reserve(qsizetype(m_entries.size()) + 1);
    m_entryIndex.insert(person, -1);
    // Resets just the marks this walk has set, so the cost goes with the relatives found and not
    // with the size of the graph.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        (*m_marks)[size_t(m_entryPersons[i])] = -2;
        m_entryIndex.insert(m_entries[i].person(), int(i));
    }
    // The numbers mean something only together with the graph, which may be cleared below; the
    // entries hold the persons themselves.
    m_entryPersons.clear();
    m_marks = nullptr;
    if (!m_cacheShared)
        m_cache->clearGraph();
}

namespace {

// Remembers the answer, also when there is none: the read flag is set for an invalid date too, so
// that it isn't asked for again. An unknown date comes back as nullopt and not as 0, which would
// be a real instant.
template <typename Read> std::optional<qint64> instantOf(KinshipReportCache::Instant &instant, Read &&read)
{
    if (!instant.read) {
        const QDateTime date = read();
        instant.valid = date.isValid();
        instant.value = instant.valid ? date.toMSecsSinceEpoch() : 0;
        instant.read = true;
    }
    return instant.valid ? std::optional<qint64>(instant.value) : std::nullopt;
}

} // namespace

std::optional<qint64> KinshipReportGenerator::birthOf(int person) const
{
    KinshipReportCache::PersonNode &node = m_cache->personNodes[size_t(person)];
    return instantOf(node.birth, [&] { return node.person->birthDateAsDate(); });
}

std::optional<qint64> KinshipReportGenerator::marriageOf(int family) const
{
    KinshipReportCache::FamilyNode &node = m_cache->familyNodes[size_t(family)];
    return instantOf(node.marriage, [&] { return node.family->marriageDateAsDate(); });
}

// Finds the persons one step away and hands them to addPerson. Of two equally short paths the
// first stays unless a blood path replaces it, so the order of the blocks matters: birth parents
// are recorded before step parents, and a family's birth children before its other children and
// before the partners' children.
void KinshipReportGenerator::traverseForPerson(int person, const KinshipReportPath &path, bool pathIsBlood,
                                               Found &found)
{
    const KinshipReportCache &cache = *m_cache;
    const auto record = [&](int relative, auto &&step, std::vector<int> *list) {
        addPerson(relative, path, pathIsBlood, step, list);
    };
    const KinshipReportCache::PersonNode self = readPerson(person);
    // (family, relation type); a copy, as reading other persons appends to the cache's links.
    std::vector<std::pair<int, int>> birthFamilies(cache.childLinks.cbegin() + self.childLinks,
                                                   cache.childLinks.cbegin() + self.childLinks +
                                                       self.childLinkCount);
    // An empty result means the person is no child of that family, which must be kept apart from
    // type 0, the relation by birth. When the person is linked to one family twice, the first link
    // counts.
    const auto relationTypeIn = [&](int family) -> std::optional<int> {
        for (const auto &[birthFamily, type] : birthFamilies)
            if (birthFamily == family)
                return type;
        return std::nullopt;
    };
    const auto childOf = [&](const KinshipReportCache::FamilyNode &info, int i) {
        return cache.familyChildren[size_t(info.children + i)];
    };

    // Birth families and the parents' other families.
    std::vector<int> families;
    // The person's own birth families come first, then the other families of the parents in them.
    // A family reached through both parents is entered once, so its children aren't gone through
    // twice.
    for (const auto &birthFamily : birthFamilies)
        addOnce(families, birthFamily.first);
    int father = -1;
    int mother = -1;
    for (const auto &[family, type] : birthFamilies) {
        const KinshipReportCache::FamilyNode info = readFamily(family);
        addFamiliesAsParent(info.man, families);
        addFamiliesAsParent(info.woman, families);
        if (relationTypeIn(family) != 0)
            continue;
        if (info.man >= 0) {
            record(
                info.man, []() -> const Component & { return component(Parent, false); }, &found.parents);
            // The first birth father and the first birth mother found are kept as the measure for
            // the children of the other families below.
            if (father < 0)
                father = info.man;
        }
        if (info.woman >= 0) {
            record(
                info.woman, []() -> const Component & { return component(Parent, true); }, &found.parents);
            if (mother < 0)
                mother = info.woman;
        }
        // The children include the person being walked from. That meeting changes nothing: the
        // start person is marked -1, and anyone else already has an entry with a shorter path.
        for (int i = 0; i < info.childCount; ++i) {
            const int child = childOf(info, i).first;
            record(
                child,
                [&]() -> const Component & {
                    // The qualifier comes from the child's own birth relations, not from its link
                    // to this family. A girl adopted into it who shares neither parent by birth
                    // thus becomes "<F;STEP".
                    return component(Sibling, isFemale(child),
                                     Qualifier(siblingQualifier(child, info.man, info.woman)));
                },
                &found.siblings);
        }
    }

    // Step and adoptive parents, and every child of those families.
    for (const int family : families) {
        // Families of type 0 were dealt with above. Of the rest, type 1 is adopted; another type,
        // or no link at all, is step.
        const std::optional<int> type = relationTypeIn(family);
        if (type == 0)
            continue;
        const Qualifier qualifier = type == 1 ? Adopted : Step;
        const KinshipReportCache::FamilyNode info = readFamily(family);
        bool parents = type.has_value();
        if (!parents) {
            // Without a link of the person's own this is another family of a parent. If the birth
            // or the marriage date is unknown, its couple isn't recorded as parents, but its
            // children are still recorded below.
            if (const std::optional<qint64> birth = birthOf(person)) {
                const std::optional<qint64> marriage = marriageOf(family);
                parents = marriage && *marriage < *birth;
            }
        }
        // One of the two is often a birth parent recorded above. That entry stays as it is, since
        // a step or adoptive path never replaces one that is already there. A missing man or woman
        // is -1 and is ignored by addPerson.
        if (parents) {
            record(
                info.man, [&]() -> const Component & { return component(Parent, false, qualifier); },
                &found.parents);
            record(
                info.woman, [&]() -> const Component & { return component(Parent, true, qualifier); },
                &found.parents);
        }
        // Measured against the birth father and mother, not against this family's couple. A son
        // from the father's second marriage shares the father alone and becomes "<M;HALF"; a boy
        // who shares neither parent becomes "<M;STEP".
        for (int i = 0; i < info.childCount; ++i) {
            const int child = childOf(info, i).first;
            record(
                child,
                [&]() -> const Component & {
                    return component(Sibling, isFemale(child),
                                     Qualifier(siblingQualifier(child, father, mother)));
                },
                &found.children);
        }
    }

    // Partners, then the children of each family, then the partners' children of other families.
    const std::vector<int> ownFamilies(cache.parentFamilies.cbegin() + self.parentFamilies,
                                       cache.parentFamilies.cbegin() + self.parentFamilies +
                                           self.parentFamilyCount);
    // A list of its own, because partners add their families to it while ownFamilies is being
    // looped over. Both are copies, as reading a partner appends to the cache's list and may move
    // it.
    std::vector<int> partnerFamilies(ownFamilies);
    for (const int family : ownFamilies) {
        const KinshipReportCache::FamilyNode info = readFamily(family);
        // The one of the couple who isn't the person, or -1 when that place is empty.
        const int partner = info.man == person ? info.woman : info.woman == person ? info.man : -1;
        if (partner >= 0) {
            addFamiliesAsParent(partner, partnerFamilies);
            record(
                partner, [&]() -> const Component & { return component(Partner, isFemale(partner)); },
                &found.partners);
        }
    }
    // Birth children first, then the others, so that a child linked to the family both ways keeps
    // the plain path. On a path that isn't by blood nothing would replace a first "-M;ADOPTED"
    // with "-M" afterwards.
    for (const int family : ownFamilies) {
        const KinshipReportCache::FamilyNode info = readFamily(family);
        for (int i = 0; i < info.childCount; ++i)
            if (const auto [child, type] = childOf(info, i); type == 0)
                record(
                    child, [&]() -> const Component & { return component(Child, isFemale(child)); },
                    &found.children);
        for (int i = 0; i < info.childCount; ++i)
            if (const auto [child, type] = childOf(info, i); type != 0)
                record(
                    child,
                    [&]() -> const Component & {
                        return component(Child, isFemale(child), type == 1 ? Adopted : Step);
                    },
                    &found.children);
    }
    // The list starts with the person's own families, whose children already have an entry and
    // keep it. New here are the children of the partners' other families. The null list means that
    // they are named as step children but not walked on from, unless another step of the same
    // length reaches them.
    for (const int family : partnerFamilies) {
        const KinshipReportCache::FamilyNode info = readFamily(family);
        for (int i = 0; i < info.childCount; ++i) {
            const int child = childOf(info, i).first;
            record(
                child, [&]() -> const Component & { return component(Child, isFemale(child), Step); },
                nullptr);
        }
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
    // The headings in startTable, the bits in rowShapeOf and the switch in madeRow go by position
    // in this list, so a change of order here must be made there too.
    static const std::array<QString, 4> keys{u"showBirthDate"_s, u"showBirthPlace"_s, u"showDeathDate"_s,
                                             u"showDeathPlace"_s};
    return keys;
}

} // namespace

QString KinshipReportGenerator::startTableWithDescription(const QVariantMap &description) const
{
    return startTable(description, localizationIdentifier());
}

QString KinshipReportGenerator::startTable(const QVariantMap &description, const QString &localization)
{
    static const std::array<QString, 4> headings{
        u"_KinshipReportGenerator_HeaderBirthDate"_s, u"_KinshipReportGenerator_HeaderBirthPlace"_s,
        u"_KinshipReportGenerator_HeaderDeathDate"_s, u"_KinshipReportGenerator_HeaderDeathPlace"_s};
    const auto heading = [&](const QString &key) -> QString {
        return u"<th contentEditable>"_s + escapedHTML(KinshipReportEntry::kinshipText(key, localization)) +
               u"</th>"_s;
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
    // Name and relation are always shown, so with two of the optional columns on the headline
    // spans 4.
    int columns = 2;
    for (const QString &key : optionalColumns())
        columns += description.value(key).toBool() ? 1 : 0;
    return u"<tr><th contentEditable colspan=\""_s + QString::number(columns) + u"\">"_s +
           escapedHTML(title) + u"</th></tr>"_s;
}

// With remove, the matches are moved out and the rest closed up; without it, they are copied and
// the entries stay where they are. Key and blood relation are tested before the move, as a
// moved-from entry has no dependable path left.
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
            // The flags move along with their entries, or the flag of one relative would later be
            // read for another.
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

namespace {

// The first match in list order wins. The generic key "_KinshipReport_DistantCousins_Relative"
// begins with "_KinshipReport_DistantCousins", so relatives whose path the mapping table lacks end
// up in that section. A result of -1 means that no section takes the key.
int firstTopicOfKey(const QString &key)
{
    const QStringList &list = KinshipReportGenerator::topics();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (key.startsWith(list[i]))
            return int(i);
    return -1;
}

// As KinshipReportEntry::localizedKinshipString names the key.
QString kinshipTextOfKey(const QString &key, const QString &localizationIdentifier)
{
    const QString text = KinshipReportEntry::kinshipText(key, localizationIdentifier);
    return text == key ? u"NOT LOCALIZED: "_s + key : text;
}

} // namespace

int KinshipReportGenerator::topicOfKey(const QString &key) const
{
    auto it = m_cache->topicOfKey.constFind(key);
    if (it == m_cache->topicOfKey.cend()) {
        // Several generators may read one snapshot, so a miss is worked out here without being
        // stored.
        if (m_cache->isSnapshot) // it holds every key of the mapping table
            return firstTopicOfKey(key);
        it = m_cache->topicOfKey.insert(key, firstTopicOfKey(key));
    }
    return it.value();
}

// Sorts all entries in one pass instead of one pass per topic. Result i belongs to topics()[i] and
// keeps the order in which the walk found the relatives. Entries without a topic stay behind in
// m_entries, as do those not by blood when just blood relatives are wanted, so entryForPerson
// still finds them.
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
    // Removing the entries keeps a later call with an overlapping prefix from listing the same
    // relative twice. A topic without entries gives no headline either.
    std::vector<KinshipReportEntry> entries = findEntriesWithKeyPrefix(prefix, true);
    if (entries.empty())
        return {};
    return showHeadlineWithTitle(KinshipReportEntry::kinshipText(prefix, localizationIdentifier()),
                                 description) +
           showEntries(std::move(entries), description);
}

KinshipReportCache::Row &KinshipReportGenerator::rowOf(const Person *person) const
{
    if (m_cache->isSnapshot) {
        // Every person of a snapshot's graph has its row made.
        const auto it = m_cache->rows.find(person);
        Q_ASSERT(it != m_cache->rows.end());
        return it->second;
    }
    // Adds an empty row for a person not seen before. A look-up must not change a snapshot, which
    // is why that case has its own branch above.
    return m_cache->rows[person];
}

namespace {

// The end of the relationship cell's opening tag and the cell's text.
QString relationCell(const QString &text)
{
    QString cell = u"\">"_s;
    appendEscapedHTML(cell, text);
    return cell;
}

} // namespace

const QString &KinshipReportGenerator::relationCellOf(const KinshipReportEntry &entry) const
{
    const auto it = m_cache->relationCellOfKey.constFind(entry.kinshipKey());
    if (it != m_cache->relationCellOfKey.cend())
        return it.value();
    thread_local QString cell; // not reached: a snapshot holds every key of the mapping table
    cell = relationCell(kinshipTextOf(entry));
    return cell;
}

// The texts are kept by key alone, without the language, so one cache must serve one language. Use
// the returned reference at once: a later call may move the hash's values or overwrite the
// thread's string.
const QString &KinshipReportGenerator::kinshipTextOf(const KinshipReportEntry &entry) const
{
    const QString &key = entry.kinshipKey();
    auto it = m_cache->textOfKey.constFind(key);
    if (it == m_cache->textOfKey.cend()) {
        if (m_cache->isSnapshot) { // it holds every key of the mapping table
            thread_local QString text;
            text = kinshipTextOfKey(key, m_description.value(localizationKey()).toString());
            return text;
        }
        it = m_cache->textOfKey.insert(key, entry.localizedKinshipString());
    }
    return it.value();
}

// Packs what the optional cells depend on into one number: bits 0 to 3 for the columns and 16 for
// hiding the living. Birth date and death date with hiding give 16 + 1 + 4 = 21. By this number
// madeRow tells whether the cells it kept still fit.
KinshipReportGenerator::RowShape KinshipReportGenerator::rowShapeOf(const QVariantMap &description)
{
    RowShape shape;
    shape.hideLiving = description.value(hideLivingPersonDetailsKey()).toBool();
    shape.signature = shape.hideLiving ? 16 : 0;
    for (int i = 0; i < 4; ++i) {
        shape.columnOn[i] = description.value(optionalColumns()[i]).toBool();
        shape.signature |= shape.columnOn[i] ? 1 << i : 0;
    }
    return shape;
}

// Makes the two parts of a row separately. The name cell is made once per cache and the optional
// cells again whenever the signature changes, so a shared cache can serve descriptions with
// different columns.
const KinshipReportCache::Row &KinshipReportGenerator::madeRow(const Person *person,
                                                               const RowShape &shape) const
{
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
    if (row.cellsSignature != shape.signature) {
        QString &cells = row.cells;
        cells.clear();
        // Asked only when living persons are to be hidden, and then kept, as the answer doesn't
        // depend on the columns.
        if (shape.hideLiving && row.living < 0)
            row.living = person->isLiving() ? 1 : 0;
        const bool hidden = shape.hideLiving && row.living == 1;
        for (int i = 0; i < 4; ++i) {
            if (!shape.columnOn[i])
                continue;
            // A hidden or missing value still gets its cell, left empty; without it the cells
            // after it would slide under the wrong heading.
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
        row.cellsSignature = shape.signature;
    }
    return row;
}

QString KinshipReportGenerator::showEntries(std::vector<KinshipReportEntry> entries,
                                            const QVariantMap &description) const
{
    QString html;
    appendEntries(html, std::move(entries), description);
    return html;
}

// Sort mode 0, which a missing setting also gives, orders by birth date and 1 by full name;
// another value leaves the order the entries came in. Both sorts work on a list of keys with
// positions and rearrange the entries once at the end, so that no comparison has to read the
// model.
void KinshipReportGenerator::appendEntries(QString &html, std::vector<KinshipReportEntry> entries,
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
                // An unknown date gets the lowest possible key, so these relatives come first.
                row.birthKey = date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
                row.birthRead = true;
            }
            keys.emplace_back(row.birthKey, i);
        }
        // The sort is stable, so relatives with the same date, or with none, keep the order in
        // which they came.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<KinshipReportEntry> sorted;
        sorted.reserve(entries.size());
        for (const auto &key : keys)
            sorted.push_back(std::move(entries[key.second]));
        entries = std::move(sorted);
    } else if (sortMode == 1) {
        // A snapshot fills sortName only when its own description sorts by name. It must therefore
        // be written with that same description, as appendTableFromSnapshot does.
        std::vector<std::pair<QString, size_t>> names;
        names.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            names.emplace_back(m_cache->isSnapshot ? rowOf(entries[i].person()).sortName
                                                   : entries[i].person()->fullName(),
                               i);
        std::stable_sort(names.begin(), names.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<KinshipReportEntry> sorted;
        sorted.reserve(entries.size());
        for (const auto &name : names)
            sorted.push_back(entries[name.second]);
        entries = std::move(sorted);
    }
    if (m_cache->isSnapshot) {
        // The same row from the snapshot's pieces.
        for (const KinshipReportEntry &entry : entries) {
            const KinshipReportCache::Row &row = rowOf(entry.person());
            // The head ends inside the open style attribute, so the colour can still go in. The
            // relation cell then closes the attribute and the tag, and the tail brings the
            // optional cells.
            html += row.head;
            if (!entry.isBloodRelated())
                html += u"color:#555;"_s;
            html += relationCellOf(entry);
            html += row.tail;
        }
        return;
    }
    const RowShape shape = rowShapeOf(description);
    for (const KinshipReportEntry &entry : entries) {
        const KinshipReportCache::Row &row = madeRow(entry.person(), shape);
        html += u"<tr><td contentEditable>"_s;
        html += row.nameCell;
        html += u"</td><td contentEditable style=\""_s;
        if (!entry.isBloodRelated())
            html += u"color:#555;"_s;
        html += u"\">"_s;
        // The kept texts are in this generator's language; an entry found by another generator is
        // named in the language of that one.
        if (entry.generator() == this)
            appendEscapedHTML(html, kinshipTextOf(entry));
        else
            appendEscapedHTML(html, entry.localizedKinshipString());
        html += u"</td>"_s;
        html += row.cells;
        html += u"</tr>"_s;
    }
}

QString KinshipReportGenerator::innerGeneratePageWithDescription(const QVariantMap &description)
{
    // Must be set before the build, which reads the maximum level from it. The blood filter in
    // takeEntriesByTopic reads it as well.
    m_description = description;
    auto *person = dynamic_cast<Person *>(KeyValueCoding::fromVariant(description.value(personObjectKey())));
    // Without a start person the page is an empty string, not a table without rows.
    if (!person)
        return {};
    buildEntriesWithStartPerson(person);
    QString html;
    appendTableOfEntries(html, description);
    return html;
}

// Needs the entries of a finished build and moves out those it lists, so a second call without a
// new build would write a table without them.
void KinshipReportGenerator::appendTableOfEntries(QString &html, const QVariantMap &description)
{
    const KinshipReportCache &cache = *m_cache;
    html += cache.isSnapshot ? cache.tableStart : startTableWithDescription(description);
    const QStringList &list = topics();
    std::vector<std::vector<KinshipReportEntry>> byTopic = takeEntriesByTopic();
    for (size_t topic = 0; topic < byTopic.size(); ++topic) {
        if (byTopic[topic].empty())
            continue;
        if (cache.isSnapshot)
            html += cache.topicHeadlines[topic];
        else
            html += showHeadlineWithTitle(
                KinshipReportEntry::kinshipText(list[qsizetype(topic)], localizationIdentifier()),
                description);
        appendEntries(html, std::move(byTopic[topic]), description);
    }
    html += endTable();
}

// Looks for a number without giving one, unlike personNumber, so it can be used on a snapshot. The
// slot is checked for the very object, since another with the same key may hold it; then the hash
// has the answer. Both store the number plus one, hence the subtraction.
int KinshipReportGenerator::knownPersonNumber(const KinshipReportCache &cache, const Person *person)
{
    if (!person)
        return -1;
    const qint64 key = person->primaryKey();
    if (!cache.personOfKey.empty() && numberedKey(key) && size_t(key) < cache.personOfKey.size()) {
        const KinshipReportCache::KeySlot &slot = cache.personOfKey[size_t(key)];
        if (slot.object == person)
            return slot.number - 1;
    }
    const auto it = cache.personNumbers.constFind(person);
    return it == cache.personNumbers.cend() ? -1 : it.value() - 1;
}

bool KinshipReportGenerator::snapshotHolds(const KinshipReportCache &snapshot, const Person *person)
{
    return snapshot.isSnapshot && knownPersonNumber(snapshot, person) >= 0;
}

std::shared_ptr<const KinshipReportCache>
KinshipReportGenerator::takeSnapshot(const QVariantMap &description, const QList<Person *> &startPersons)
{
    m_description = description;
    // The snapshot serves whichever start person of its graph is asked for later, so the
    // description must not name one.
    m_description.remove(personObjectKey());
    const QString localization = m_description.value(localizationKey()).toString();
    auto snapshot = std::make_shared<KinshipReportCache>();
    snapshot->description = m_description;
    // The reading methods work on m_cache, so the new cache takes its place for the time being and
    // counts as shared. Both values are put back before returning.
    const std::shared_ptr<KinshipReportCache> previous = std::exchange(m_cache, snapshot);
    const bool previousShared = std::exchange(m_cacheShared, true);

    // The whole graph the start persons are in: a walk of any length stays inside it.
    for (Person *person : startPersons)
        personNumber(person);
    // Persons and families grow while they are gone through: reading a person numbers families,
    // and reading a family numbers its members. The loops end when neither adds anything. From
    // start person 0 with one birth family, family 0 is read at once and may add the father as 1,
    // the mother as 2 and a sister as 3, who are then read in turn.
    size_t readFamilies = 0;
    for (size_t person = 0; person < snapshot->personNodes.size(); ++person) {
        readPerson(int(person));
        // The results of these calls aren't used. They store gender and dates in the nodes, so
        // that a later walk over the snapshot has nothing left to write.
        isFemale(int(person));
        birthOf(int(person));
        for (; readFamilies < snapshot->familyNodes.size(); ++readFamilies) {
            readFamily(int(readFamilies));
            marriageOf(int(readFamilies));
        }
    }

    // Every row as showEntries makes it under this description, and every text of a key.
    const bool byName = m_description.value(sortModeKey()).toInt() == 1;
    const RowShape shape = rowShapeOf(m_description);
    snapshot->rows.reserve(snapshot->personNodes.size());
    for (const KinshipReportCache::PersonNode &node : snapshot->personNodes) {
        KinshipReportCache::Row &row = snapshot->rows[node.person];
        // The same sort key appendEntries would make, taken from the birth date already read into
        // the node.
        row.birthKey = node.birth.valid ? node.birth.value : std::numeric_limits<qint64>::min();
        row.birthRead = true;
        if (byName)
            row.sortName = node.person->fullName();
        madeRow(node.person, shape);
        // What appendEntries writes around the relationship: the snapshot keeps only these.
        row.head = u"<tr><td contentEditable>"_s + row.nameCell + u"</td><td contentEditable style=\""_s;
        row.tail = u"</td>"_s + row.cells + u"</tr>"_s;
        // Head and tail now hold this text, so the pieces are freed. The row still counts as made,
        // so madeRow would return it with empty cells; writing from a snapshot has to use head and
        // tail.
        row.nameCell = QString();
        row.cells = QString();
    }
    // An entry's key is either a value of the mapping table or the generic key, so this list
    // covers what a walk can ask for. A key shared by several paths is simply stored again with
    // the same text.
    QStringList keys = KinshipReportEntry::mappingTable().values();
    keys.append(KinshipReportEntry::genericKinshipKey());
    for (const QString &key : keys) {
        snapshot->topicOfKey.insert(key, firstTopicOfKey(key));
        snapshot->textOfKey.insert(key, kinshipTextOfKey(key, localization));
        snapshot->relationCellOfKey.insert(key, relationCell(kinshipTextOfKey(key, localization)));
    }
    snapshot->tableStart = startTable(m_description, localization);
    for (const QString &topic : topics())
        snapshot->topicHeadlines.push_back(
            showHeadlineWithTitle(KinshipReportEntry::kinshipText(topic, localization), m_description));
    // Set last, because from here on look-ups in this cache no longer insert what they miss.
    snapshot->isSnapshot = true;

    // The generator gets its former cache back, but m_description stays that of the snapshot.
    m_cache = previous;
    m_cacheShared = previousShared;
    return snapshot;
}

QString KinshipReportGenerator::tableFromSnapshot(const std::shared_ptr<const KinshipReportCache> &snapshot,
                                                  const Person *person)
{
    QString html;
    appendTableFromSnapshot(html, snapshot, person);
    return html;
}

void KinshipReportGenerator::appendTableFromSnapshot(
    QString &html, const std::shared_ptr<const KinshipReportCache> &snapshot, const Person *person)
{
    // A null or unfinished snapshot, or a person outside its graph, leaves html as it was.
    if (!snapshot || !snapshotHolds(*snapshot, person))
        return;
    // Entries and build state belong to this local generator and the marks to the thread, so calls
    // have just the snapshot in common, which they only read.
    KinshipReportGenerator generator(nullptr);
    // Read only: every read of a complete snapshot finds its answer made.
    generator.m_cache = std::const_pointer_cast<KinshipReportCache>(snapshot);
    // Counting as shared keeps the build from clearing the snapshot's graph when it ends.
    generator.m_cacheShared = true;
    generator.m_description = snapshot->description;
    generator.buildEntriesFromNumber(const_cast<Person *>(person), knownPersonNumber(*snapshot, person));
    generator.appendTableOfEntries(html, snapshot->description);
}
