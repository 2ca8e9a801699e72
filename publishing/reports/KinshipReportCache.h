#pragma once
// What the kinship tables of many start persons share while the document stays unchanged, as on
// a web site run that embeds one table per person page: the links the walk read (each person and
// family once, not once per table), the facts a relative's row is sorted and hidden by, the
// pieces of its row that do not depend on the relationship, and the topic and text of each
// relationship key. Give one cache to every generator of the run (setSharedCache) and drop it
// when the run ends; every one of those generators must use the same data provider and language.
//
// A snapshot (KinshipReportGenerator::takeSnapshot) is a cache read in full on the store's
// thread: the whole graph around its start persons, every row and every text of one description.
// It is never written afterwards, so that tables are built from it on any number of threads.

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <unordered_map>
#include <utility>
#include <vector>

class Family;
class Person;

class KinshipReportCache final {
public:
    KinshipReportCache() = default;
    KinshipReportCache(const KinshipReportCache &) = delete;
    KinshipReportCache &operator=(const KinshipReportCache &) = delete;

    // A person or family by its primary key and its number in the graph plus one (0: none yet).
    struct KeySlot {
        const void *object = nullptr;
        int number = 0;
    };

    // A date as milliseconds since the epoch, read once.
    struct Instant {
        bool read = false;
        bool valid = false;
        qint64 value = 0;
    };

private:
    friend class KinshipReportGenerator;

    // The family graph as far as walks have read it, persons and families numbered in the order
    // they were met: a walk follows numbers through flat arrays and asks the store for each
    // person's and family's links once.
    struct PersonNode {
        Person *person = nullptr;
        int childLinks = 0;      // into childLinks
        int childLinkCount = -1; // -1: the links are not read yet
        int parentFamilies = 0;  // into parentFamilies
        int parentFamilyCount = 0;
        signed char female = -1; // not read yet
        Instant birth;
    };
    struct FamilyNode {
        Family *family = nullptr;
        int man = -1;
        int woman = -1;
        int children = 0;    // into familyChildren
        int childCount = -1; // -1: not read yet
        Instant marriage;
    };
    // A relative's row, but for its relationship cell; the texts are made on first use.
    struct Row {
        qint64 birthKey = 0;
        bool birthRead = false;
        signed char living = -1; // not read yet
        bool nameCellMade = false;
        int cellsSignature = -1; // the columns and the hiding the cells were made for
        QString nameCell;        // the linked name with its gender icon
        QString cells;           // the optional columns
        QString sortName;        // a snapshot's, when it sorts by name
        // A snapshot's row around the relationship (its name cell and cells left empty).
        QString head;
        QString tail;
    };

    void clear()
    {
        clearGraph();
        rows.clear();
        topicOfKey.clear();
        textOfKey.clear();
    }

    void clearGraph()
    {
        personNodes.clear();
        familyNodes.clear();
        childLinks.clear();
        parentFamilies.clear();
        familyChildren.clear();
        personOfKey.clear();
        familyOfKey.clear();
        personNumbers.clear();
        familyNumbers.clear();
        entryOfPerson.clear();
    }

    std::vector<PersonNode> personNodes;
    std::vector<FamilyNode> familyNodes;
    std::vector<std::pair<int, int>> childLinks;     // (family, relation type) of a person
    std::vector<int> parentFamilies;                 // the families of a person as a parent
    std::vector<std::pair<int, int>> familyChildren; // (person, relation type) of a family
    // The numbers by primary key, and by address for the objects these miss.
    std::vector<KeySlot> personOfKey;
    std::vector<KeySlot> familyOfKey;
    QHash<const Person *, int> personNumbers;
    QHash<const Family *, int> familyNumbers;
    // The walk's entry of each person (-2 none, -1 the start person); a build resets what it set.
    std::vector<int> entryOfPerson;
    std::unordered_map<const Person *, Row> rows;
    QHash<QString, int> topicOfKey; // the first topic the key begins with, or -1
    QHash<QString, QString> textOfKey;

    // A snapshot's own: nothing may be read of the store or added once it is made.
    bool isSnapshot = false;
    QVariantMap description; // without start person
    QString tableStart;
    std::vector<QString> topicHeadlines; // the headline row of each topic
    QHash<QString, QString> relationCellOfKey;
};
