#pragma once
// The kinship engine and the kinship report of one person.
//
// The engine walks the family graph from the start person in steps (to parents, siblings,
// partners and children, with their step, adoptive and half variants) up to "maximumLevel" steps
// and keeps, for every person reached, a shortest relationship path. The walk is breadth first:
// all persons of n steps are expanded before any of n + 1, so a path found later is never shorter
// than the one kept. Of equally long paths a blood relationship beats one by marriage, step or
// adoption, and otherwise the first found stays; within one expansion the steps
// are taken in the order parents, siblings, step and adoptive parents, partners, children,
// partners' children, and the persons found are expanded in the order parents, partners,
// children, siblings. A partner's child from another relationship is recorded but not expanded,
// unless a path of the same length through any other step reaches it too.
//
// The report is one table: the relatives grouped under topics (partners, brothers and sisters,
// children, parents, grandparents, cousins, …), each with its name, the name of the relationship
// and the optional birth and death columns. The person report and the web site's person pages
// embed it without page frame. Call buildEntriesWithStartPerson for the engine alone (set the
// description first for "maximumLevel").

#include "publishing/reports/BaseReportGenerator.h"
#include "publishing/reports/KinshipReportCache.h"
#include "publishing/reports/KinshipReportEntry.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class EntityDescription;
class Family;
class ManagedObject;
class Person;
class PropertyDescription;

class KinshipReportGenerator final : public BaseReportGenerator {
public:
    static QString maximumLevelKey() { return QStringLiteral("maximumLevel"); }
    static QString sortModeKey() { return QStringLiteral("sortMode"); }
    static QString onlyShowBloodRelatedPersonsKey() { return QStringLiteral("onlyShowBloodRelatedPersons"); }
    static QString showBirthDateKey() { return QStringLiteral("showBirthDate"); }
    static QString showBirthPlaceKey() { return QStringLiteral("showBirthPlace"); }
    static QString showDeathDateKey() { return QStringLiteral("showDeathDate"); }
    static QString showDeathPlaceKey() { return QStringLiteral("showDeathPlace"); }
    static QString hideLivingPersonDetailsKey() { return QStringLiteral("hideLivingPersonDetails"); }
    // The topics in display order; each is also the prefix of its relationship keys.
    static const QStringList &topics();

    using BaseReportGenerator::BaseReportGenerator;

    QString titleStringWithDescription(const QVariantMap &description) const override;
    QString innerGeneratePageWithDescription(const QVariantMap &description) override;

    // The engine. The description supplies "maximumLevel".
    void setDescriptionDictionary(const QVariantMap &description) { m_description = description; }
    const QVariantMap &descriptionDictionary() const { return m_description; }
    void buildEntriesWithStartPerson(Person *person);
    // In the order the persons were first reached; the start person is never among them.
    const std::vector<KinshipReportEntry> &entries() const { return m_entries; }
    // Everyone reached, the start person included.
    const QSet<const Person *> &usedPersons() const;
    // The entry of a person, or nullptr.
    const KinshipReportEntry *entryForPerson(const Person *person) const;
    // Shares what the walk and the rows read with other generators of one run over an unchanged
    // document (see KinshipReportCache); without one, each build reads afresh.
    void setSharedCache(std::shared_ptr<KinshipReportCache> cache);
    // Reads, on the store's thread, all that the tables of the start persons under the description
    // (start person aside) can need: the graph around them, with this generator's data provider
    // and language. The document must stay unchanged while the snapshot is used.
    std::shared_ptr<const KinshipReportCache> takeSnapshot(const QVariantMap &description,
                                                           const QList<Person *> &startPersons);
    // The table innerGeneratePageWithDescription makes of the person, built from the snapshot
    // alone, so on any thread; empty when the snapshot does not hold the person.
    static QString tableFromSnapshot(const std::shared_ptr<const KinshipReportCache> &snapshot,
                                     const Person *person);
    static void appendTableFromSnapshot(QString &html,
                                        const std::shared_ptr<const KinshipReportCache> &snapshot,
                                        const Person *person);
    static bool snapshotHolds(const KinshipReportCache &snapshot, const Person *person);
    // "" for a full sibling of the given parents, ";HALF" when one of them matches a biological
    // parent family of the child, ";STEP" when none does.
    static QString findBestRoleForChild(const Person *child, const Person *father, const Person *mother);

    // The table's pieces.
    QString startTableWithDescription(const QVariantMap &description) const;
    static QString endTable() { return QStringLiteral("</table>"); }
    QString showHeadlineWithTitle(const QString &title, const QVariantMap &description) const;
    // The entries whose key begins with the prefix (blood relatives only when the description
    // asks); with remove, those taken leave the entries.
    std::vector<KinshipReportEntry> findEntriesWithKeyPrefix(const QString &prefix, bool remove);
    QString showAllEntriesWithTopicPrefix(const QString &prefix, const QVariantMap &description);
    QString showEntries(std::vector<KinshipReportEntry> entries, const QVariantMap &description) const;

private:
    struct Found {
        std::vector<int> parents, partners, children, siblings;
    };
    // Records the person (its number in the cache's graph, -1 for none) one step (made by step()
    // only when needed) beyond the path; its entry goes to the expand list when it is new or has
    // just become expandable (no list: a dead end).
    template <typename Step>
    void addPerson(int person, const KinshipReportPath &path, bool pathIsBlood, Step &&step,
                   std::vector<int> *expandList);
    void traverseForPerson(int person, const KinshipReportPath &path, bool pathIsBlood, Found &found);
    // The numbers of the graph (-1 for nullptr), and the nodes with their links read.
    int personNumber(Person *person) const;
    // The number of a person the graph holds, or -1; reads nothing and adds nothing.
    static int knownPersonNumber(const KinshipReportCache &cache, const Person *person);
    void buildEntriesFromNumber(Person *person, int start);
    void appendTableOfEntries(QString &html, const QVariantMap &description);
    void appendEntries(QString &html, std::vector<KinshipReportEntry> entries,
                       const QVariantMap &description) const;
    // The birth of a person and the marriage of a family as instants, or nothing when unknown.
    std::optional<qint64> birthOf(int person) const;
    std::optional<qint64> marriageOf(int family) const;
    int familyNumber(Family *family) const;
    KinshipReportCache::PersonNode readPerson(int person) const;
    KinshipReportCache::FamilyNode readFamily(int family) const;
    bool isFemale(int person) const;
    // The sibling qualifier (a Qualifier of the walk) from the child's biological parent families.
    int siblingQualifier(int child, int father, int mother) const;
    void addFamiliesAsParent(int person, std::vector<int> &families) const;
    // The entries of every topic, in the topics' order, taken out as showAllEntriesWithTopicPrefix
    // takes them one topic after the other.
    std::vector<std::vector<KinshipReportEntry>> takeEntriesByTopic();
    int topicOfKey(const QString &key) const;
    const QString &kinshipTextOf(const KinshipReportEntry &entry) const;
    // A snapshot's '">' and escaped text of the entry's relationship.
    const QString &relationCellOf(const KinshipReportEntry &entry) const;
    KinshipReportCache::Row &rowOf(const Person *person) const;
    // The optional columns and the hiding of a description, and the person's row made for them.
    struct RowShape {
        bool hideLiving = false;
        bool columnOn[4] = {};
        int signature = 0;
    };
    static RowShape rowShapeOf(const QVariantMap &description);
    static QString startTable(const QVariantMap &description, const QString &localization);
    const KinshipReportCache::Row &madeRow(const Person *person, const RowShape &shape) const;

    // A stored key the walk reads of every link, its property looked up by name once per entity
    // instead of once per read.
    struct StoredKey {
        QString name;
        const EntityDescription *entity = nullptr;
        const PropertyDescription *property = nullptr;
    };
    static ManagedObject *storedObject(const ManagedObject *object, StoredKey &key);
    mutable StoredKey m_childKey{QStringLiteral("child")};
    mutable StoredKey m_familyKey{QStringLiteral("family")};
    mutable StoredKey m_manKey{QStringLiteral("man")};
    mutable StoredKey m_womanKey{QStringLiteral("woman")};
    mutable StoredKey m_relationTypeKey{QStringLiteral("type")};
    static int relationTypeOf(const ManagedObject *relation, StoredKey &key);
    mutable StoredKey m_isFemaleKey{QStringLiteral("isFemale")};
    // The object as T, or nullptr; objects of one entity are of one class, so the type is checked
    // once per entity instead of once per object.
    template <typename T> T *as(ManagedObject *object) const;
    // The members of a stored to-many key that are of the class, read in place: the walk reads
    // every person and family of a large tree, and copying each list cost more than the walk.
    template <typename T, typename Visit>
    void forEachMember(const ManagedObject *object, const QString &key, Visit &&visit) const;
    mutable const EntityDescription *m_personEntity = nullptr;
    mutable const EntityDescription *m_familyEntity = nullptr;
    mutable const EntityDescription *m_childRelationEntity = nullptr;

    QVariantMap m_description;
    std::vector<KinshipReportEntry> m_entries;
    std::vector<bool> m_expandable;
    std::vector<bool> m_blood;       // per entry: whether its path is a blood relationship
    std::vector<int> m_entryPersons; // per entry during a build: its person's number
    // The walk's entry of each person (-2 none, -1 the start person): the cache's own, or, over a
    // snapshot, the building thread's.
    std::vector<int> *m_marks = nullptr;
    mutable std::optional<QSet<const Person *>> m_usedPersons; // made from the index when asked
    mutable QHash<const Person *, int> m_entryIndex;           // the start person under -1
    mutable bool m_entryIndexStale = false;                    // after the report took entries out
    // What the walk and the rows read of the store: for one build only unless shared.
    std::shared_ptr<KinshipReportCache> m_cache = std::make_shared<KinshipReportCache>();
    bool m_cacheShared = false;
};
