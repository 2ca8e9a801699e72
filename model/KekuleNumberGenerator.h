#pragma once
// Ancestor (Kekule) numbering over one object context: the chosen person gets 1, the father of
// number n gets 2n and the mother 2n + 1, written into each person's `kekule` through the observed
// setter. Parent families of every relation type count, fathers' lines are walked before mothers',
// and a person reached on several paths keeps the number of the path walked last.
//
// Bad data must not hang the walk: a person already on the current path (recorded as his or her
// own ancestor) is skipped, and a number beyond the 64-bit signed range is not written (the person
// stays unnumbered by that path, and so do the ancestors above it). The walk visits each person at
// most once per generation depth, so heavy pedigree collapse stays linear in the persons.
//
// The context must outlive the generator; it is not owned. Main thread only.

#include "platform/foundation/Result.h"

#include <QtGlobal>

class Family;
class ObjectContext;
class Person;

class KekuleNumberGenerator final {
public:
    explicit KekuleNumberGenerator(ObjectContext &context);

    // Clears every number of the context. Fails, changing nothing, when the persons cannot be fetched.
    Result<void> resetKekuleNumbers();
    // Clears all numbers, gives the person 1 and numbers its ancestors.
    Result<void> generateKekuleNumberForPerson(Person *person);
    // Clears all numbers, numbers the partners as the parents of 1 (man 2, woman 3) with their
    // ancestors, then gives every child of the family 1 (children are not walked).
    Result<void> generateKekuleNumberForFamily(Family *family);
    // The man gets 2n and his ancestry, then the woman 2n + 1 and hers; clears nothing. A start
    // number below 1 is refused.
    Result<void> generateKekuleNumberForFamilyWithStartKekuleNumber(Family *family, qint64 startNumber);
    // Numbers every parent family of the person from n, in the order of familiesWithPersonAsChild;
    // clears nothing. A start number below 1 is refused.
    Result<void> traverseFamiliesForPerson(Person *person, qint64 startNumber);

private:
    class Walk;

    ObjectContext &m_context;
};
