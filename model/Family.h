#pragma once
// One couple and its children: a man and a woman (either may be missing), the children through
// child relations, the family events and the cached marriage values those events write. Navigation
// between partners and children, the names a family is shown under, and its entity hooks. The
// context owns the family and everything it creates.
//
// Family events are objects of the entity "FamilyEvent", handled through key-value access until
// their own class exists.

#include "model/SourceContainer.h"

#include <QList>
#include <QSet>

#include <optional>

class ChildRelation;
class Person;

class Family final : public SourceContainer {
public:
    // The type of the marriage event ("_FamilyEvent_Marriage") in the family-event table.
    static constexpr int marriageEventType = 0;

    // Stored keys.
    Person *man() const;
    void setMan(Person *man);
    Person *woman() const;
    void setWoman(Person *woman);
    QList<ChildRelation *> childRelations() const;
    QList<ManagedObject *> events() const;
    std::optional<QString> cached_marriageDate() const;
    QDateTime cached_marriageDateAsDate() const;
    std::optional<QString> cached_marriageLocation() const;

    // Members.
    QList<Person *> allParentsInFamily() const;
    // The child of every relation in the set's order (relations without a child are skipped).
    QList<Person *> allChildsInFamily() const;
    QList<Person *> allPersonsInFamily() const;
    Person *representativePerson() const;
    Person *partnerForPerson(const Person *person) const;
    bool isChildInFamily(const Person *person) const;
    ChildRelation *childRelationForChild(const Person *person) const;
    // A new relation of the default type; nullptr when the store refuses it. Does not check
    // whether the person is a child already.
    ChildRelation *addChildToFamily(Person *person);

    // Names.
    std::optional<QString> familyLastName() const;
    QString familyName() const;
    QString stringWithAllChildNames() const;

    // Events and marriage.
    ManagedObject *createNewFamilyEvent();
    // Sets the event's type to 3 (observed, so a marriage event hands the cached values on), then
    // deletes it.
    void removeFamilyEvent(ManagedObject *event);
    ManagedObject *firstEventOfType(int type) const;
    std::optional<QString> marriageDate() const;
    QDateTime marriageDateAsDate() const;
    std::optional<QString> marriageLocation() const;
    std::optional<QString> marriagePlace() const;
    QDateTime eariestDateOfManAndWoman() const;
    QDateTime latestDateOfManAndWoman() const;

    // 0: no event has a coordinate (or no events), 1: some have, 2: all have.
    int hasEventsWithoutCoordinate() const;
    QImage hasCoordinatesImage() const;

    // Orders by object identity: negative, 0 or positive.
    int compare(const Family *other) const;

    // Entity hooks.
    QString objectDescription() const override;
    QImage objectIcon() const override;
    std::shared_ptr<FunctionPaneDescription> objectEditFunctionPaneDescription() const override;
    QString stringForSearching() const override;
    std::optional<QString> dateStringForSearching() const override;
    QImage labelImage() const override;
    bool isEmpty() const override;
    QList<Note *> allNotesWithNotesFromSubObjects() const override;
    QSet<ManagedObject *> allSourcesForObjectAndSubObjects() const override;

protected:
    std::optional<QVariant> derivedValueForKey(const QString &key) const override;
};
