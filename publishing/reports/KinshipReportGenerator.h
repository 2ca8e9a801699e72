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
#include "publishing/reports/KinshipReportEntry.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <vector>

class Family;
class Person;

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
    const QSet<const Person *> &usedPersons() const { return m_usedPersons; }
    // The entry of a person, or nullptr.
    const KinshipReportEntry *entryForPerson(const Person *person) const;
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
    // Records the person with the path; the index of its entry when it is new (or has just become
    // expandable) and is to be expanded, else -1.
    int addPerson(Person *person, const KinshipReportPath &path, bool expandable = true);
    void traverseForPerson(Person *person, const KinshipReportPath &path, Found &found);

    QVariantMap m_description;
    std::vector<KinshipReportEntry> m_entries;
    std::vector<bool> m_expandable;
    QSet<const Person *> m_usedPersons;
    mutable QHash<const Person *, int> m_entryIndex;
    mutable bool m_entryIndexStale = false; // after the report took entries out
};
