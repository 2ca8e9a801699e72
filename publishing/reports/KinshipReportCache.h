#pragma once
// What the kinship tables of many start persons share while the document stays unchanged, as on
// a web site run that embeds one table per person page: the links the walk read (each person and
// family once, not once per table), the facts a relative's row is sorted and hidden by, the
// pieces of its row that do not depend on the relationship, and the topic and text of each
// relationship key. Give one cache to every generator of the run (setSharedCache) and drop it
// when the run ends; every one of those generators must use the same data provider and language.

#include <QHash>
#include <QString>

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

private:
    friend class KinshipReportGenerator;

    // What the walk reads of a family: it is met from each of its members and from the children
    // of both partners.
    struct FamilyInfo {
        Person *man = nullptr;
        Person *woman = nullptr;
        std::vector<std::pair<Person *, int>> children; // with the relation type
    };
    // The families of a person, as a child (with the relation type) and as a parent.
    struct PersonInfo {
        std::vector<std::pair<Family *, int>> asChild;
        std::vector<Family *> asParent;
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
    };

    void clear()
    {
        families.clear();
        persons.clear();
        rows.clear();
        topicOfKey.clear();
        textOfKey.clear();
    }

    // Node-based: a reference to an entry stays valid while others are added.
    std::unordered_map<const Family *, FamilyInfo> families;
    std::unordered_map<const Person *, PersonInfo> persons;
    std::unordered_map<const Person *, Row> rows;
    QHash<QString, int> topicOfKey; // the first topic the key begins with, or -1
    QHash<QString, QString> textOfKey;
};
