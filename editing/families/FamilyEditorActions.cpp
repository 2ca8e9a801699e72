/*
 * Reads and changes the partners and children of a family; results live in the model's context,
 * and no state is held here between calls. The changing functions test their objects with isLive,
 * create persons and families through ContextOperations, link them with the setters of Family and
 * end with process, so that pending changes are worked off before the caller goes on. Existing
 * persons pass mayJoinFamily before they get a slot or a child relation, while newly created ones
 * may be linked directly.
 */
#include "editing/families/FamilyEditorActions.h"

#include "editing/persons/PersonEditorActions.h"
#include "editing/persons/PersonURIs.h"
#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"

#include <QDebug>

#include <algorithm>

namespace {

using PersonEditorActions::isLive;

void process(const Family *family)
{
    if (family && family->context())
        family->context()->processPendingChanges();
}

// Stable order by a date, the invalid ones last.
template <typename T, typename DateOf> void sortByDate(QList<T *> &list, DateOf dateOf)
{
    std::stable_sort(list.begin(), list.end(), [&](const T *a, const T *b) {
        const QDateTime first = dateOf(a);
        const QDateTime second = dateOf(b);
        // Two undated entries compare as equal in both directions, which keeps the ordering strict
        // and leaves them in their old order. The dates none, 1900, none, 1880 come out as 1880,
        // 1900, none, none, the two undated ones in the order they had.
        if (first.isValid() != second.isValid())
            return first.isValid();
        return first.isValid() && first < second;
    });
}

} // namespace

bool FamilyEditorActions::mayJoinFamily(const Family *family, const Person *person)
{
    // Liveness comes first because the context is read from both pointers. A person from another
    // context is refused here, before a link is made.
    if (!isLive(family) || !isLive(person) || person->context() != family->context())
        return false;
    return !family->allPersonsInFamily().contains(const_cast<Person *>(person));
}

QList<Person *> FamilyEditorActions::draggedPersonsWhoMayJoin(const Family *family, const QMimeData *data)
{
    if (!isLive(family))
        return {};
    QList<Person *> persons = PersonURIs::personsFromMimeData(*family->context(), data);
    persons.removeIf([family](const Person *person) { return !mayJoinFamily(family, person); });
    return persons;
}

Person *FamilyEditorActions::partner(const Family *family, const QString &slotKey)
{
    if (!isLive(family))
        return nullptr;
    // Any key other than the woman's reads the man's slot.
    return slotKey == womanKey() ? family->woman() : family->man();
}

bool FamilyEditorActions::setPartner(Family *family, const QString &slotKey, Person *person)
{
    // An occupied slot is no obstacle: the person replaces its holder, who is not deleted here.
    // Someone already in the family is refused, even for the other slot.
    if (!mayJoinFamily(family, person))
        return false;
    if (slotKey == womanKey())
        family->setWoman(person);
    else
        family->setMan(person);
    process(family);
    return true;
}

Person *FamilyEditorActions::addNewPartner(Family *family, const QString &slotKey)
{
    // Tested before anything is created, so a taken slot leaves no stray person behind.
    if (!isLive(family) || partner(family, slotKey))
        return nullptr;
    Person *person = ContextOperations::createNewPerson(*family->context());
    if (!person)
        return nullptr;
    if (slotKey == womanKey())
        person->setIsFemale(true);
    // Children with the last names empty, Meyer and Schulz give Meyer; without a named child the
    // new person keeps the last name it was created with.
    for (const Person *child : family->allChildsInFamily()) {
        if (!child->lastName().isEmpty()) {
            person->setLastName(child->lastName());
            break;
        }
    }
    if (slotKey == womanKey())
        family->setWoman(person);
    else
        family->setMan(person);
    process(family);
    return person;
}

void FamilyEditorActions::removePartner(Family *family, const QString &slotKey)
{
    Person *person = partner(family, slotKey);
    if (!person)
        return;
    // The slot is emptied before the test below, so that this family no longer counts among the
    // person's families.
    if (slotKey == womanKey())
        family->setWoman(nullptr);
    else
        family->setMan(nullptr);
    // isEmpty does not look at families: a person without data may still link others.
    if (person->isEmpty() && person->familiesWithPerson().isEmpty()) {
        // Nothing refuses the deletion: no entity of the model has a deny rule.
        (void)ContextOperations::removePerson(*family->context(), person);
    }
    process(family);
}

Family *FamilyEditorActions::addPartner(Family *family, const QString &slotKey)
{
    if (!isLive(family))
        return nullptr;
    const bool inManSlot = slotKey != womanKey();
    const QString otherKey = inManSlot ? womanKey() : manKey();
    ObjectContext &context = *family->context();
    Person *newPartner = ContextOperations::createNewPerson(context);
    if (!newPartner)
        return nullptr;
    if (inManSlot)
        newPartner->setIsFemale(true);
    // An empty other slot is filled in place, and the caller can tell by getting the same family
    // back. For the man's slot the new woman goes into the woman's slot.
    if (!partner(family, otherKey)) {
        (void)setPartner(family, otherKey, newPartner); // a new person may always join
        return family;
    }
    Family *created = ContextOperations::createNewFamily(context);
    if (!created)
        return nullptr;
    context.processPendingChanges();
    Person *own = partner(family, slotKey);
    if (inManSlot) {
        created->setMan(own);
        created->setWoman(newPartner);
    } else {
        created->setWoman(own);
        created->setMan(newPartner);
    }
    process(created);
    return created;
}

Family *FamilyEditorActions::addParents(Person *person)
{
    if (!isLive(person))
        return nullptr;
    Family *family = ContextOperations::createNewFamily(*person->context());
    if (!family)
        return nullptr;
    person->context()->processPendingChanges();
    family->addChildToFamily(person);
    process(family);
    return family;
}

ChildRelation *FamilyEditorActions::addNewChild(Family *family)
{
    if (!isLive(family))
        return nullptr;
    Person *child = ContextOperations::createNewPerson(*family->context());
    if (!child)
        return nullptr;
    // The man's presence decides, not his name: a man without a last name gives the child an empty
    // one, even beside a named woman.
    if (const Person *man = family->man())
        child->setLastName(man->lastName());
    else if (const Person *woman = family->woman())
        child->setLastName(woman->lastName());
    ChildRelation *relation = family->addChildToFamily(child);
    process(family);
    return relation;
}

ChildRelation *FamilyEditorActions::addChild(Family *family, Person *person)
{
    if (!mayJoinFamily(family, person))
        return nullptr;
    ChildRelation *relation = family->addChildToFamily(person);
    process(family);
    return relation;
}

void FamilyEditorActions::removeChildRelations(Family *family, const QList<ChildRelation *> &relations)
{
    if (!isLive(family))
        return;
    for (ChildRelation *relation : relations) {
        // A relation left without its family would be an orphan in the store.
        if (isLive(relation) && relation->family() == family) {
            // Nothing refuses the deletion: no entity of the model has a deny rule.
            (void)family->context()->deleteObject(relation);
        }
    }
    process(family);
}

Family *FamilyEditorActions::familyOfChild(Person *child)
{
    if (!isLive(child))
        return nullptr;
    const QList<Family *> families = child->familiesWithPersonAsParent();
    if (families.size() == 1)
        return families.front();
    if (families.size() > 1) {
        qWarning() << "More than one parents entered!";
        return nullptr;
    }
    // Reached when the child has no partner family, so this call changes the model; a second call
    // for the same child finds the family made here.
    Family *family = ContextOperations::createNewFamily(*child->context());
    if (!family)
        return nullptr;
    child->context()->processPendingChanges();
    if (child->isFemale())
        family->setWoman(child);
    else
        family->setMan(child);
    process(family);
    return family;
}

QList<Family *> FamilyEditorActions::partnerFamiliesByMarriageDate(const Person *person)
{
    if (!isLive(person))
        return {};
    // The list is the function's own, so sorting it leaves the order kept by the person untouched.
    QList<Family *> families = person->familiesWithPersonAsParent();
    sortByDate(families, [](const Family *family) { return family->marriageDateAsDate(); });
    return families;
}

QList<Person *> FamilyEditorActions::childrenByBirthDate(const Family *family)
{
    if (!isLive(family))
        return {};
    QList<Person *> children = family->allChildsInFamily();
    sortByDate(children, [](const Person *child) { return child->birthDateAsDate(); });
    return children;
}
