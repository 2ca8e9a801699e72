#pragma once
// What the family editor's views do to the model, without their widgets: who may take a partner or
// child slot, new partners and children with their last names, removing a partner or children,
// the families a partner's "add partner" and "add parents" make, the family a child's jump opens,
// and a person's partner families in the order of their parsed marriage dates.

#include <QList>
#include <QString>

class ChildRelation;
class Family;
class Person;
class QMimeData;

namespace FamilyEditorActions {

// Whether the person may be put into a slot of the family: a live person of the family's document
// who is not yet its man, woman or child (nobody is both partners, or their own parent or child).
bool mayJoinFamily(const Family *family, const Person *person);

// The dragged persons ("personURIs") of the family's document that may join it, in drag order.
QList<Person *> draggedPersonsWhoMayJoin(const Family *family, const QMimeData *data);

// The partner keys of a family.
inline QString manKey()
{
    return QStringLiteral("man");
}
inline QString womanKey()
{
    return QStringLiteral("woman");
}
Person *partner(const Family *family, const QString &slotKey);

// Puts the person into the slot ("man" or "woman"); refused (false) unless mayJoinFamily.
bool setPartner(Family *family, const QString &slotKey, Person *person);
// A new person in the empty slot, a woman in the woman's slot, with the last name of the first
// child that has one; nullptr when the slot is taken or the family is gone.
Person *addNewPartner(Family *family, const QString &slotKey);
// Empties the slot. The person is deleted too when they hold no data and belong to no other
// family, so an unnamed partner who links other families stays.
void removePartner(Family *family, const QString &slotKey);

// A new partner for the person of the slot: into the family's other slot when that is empty (the
// answer is then the family itself), else a new family with the person in the same slot and the
// new partner in the other (the answer). In the man's view the new partner is a woman.
Family *addPartner(Family *family, const QString &slotKey);
// A new family with the person as its only child.
Family *addParents(Person *person);

// A new child with the man's last name, else the woman's; nullptr when the family is gone.
ChildRelation *addNewChild(Family *family);
// The person as a child of the family (biological); nullptr unless mayJoinFamily.
ChildRelation *addChild(Family *family, Person *person);
// Deletes the relations of the family (the children stay in the document).
void removeChildRelations(Family *family, const QList<ChildRelation *> &relations);
// The family a child's jump opens: the one where the child is a partner; a new one with the child
// as man or woman by gender when there is none; nullptr when there are several.
Family *familyOfChild(Person *child);

// The person's partner families by parsed marriage date ascending (undated last, in their order).
QList<Family *> partnerFamiliesByMarriageDate(const Person *person);
// The family's children by parsed birth date ascending (undated last, in their order).
QList<Person *> childrenByBirthDate(const Family *family);

} // namespace FamilyEditorActions
