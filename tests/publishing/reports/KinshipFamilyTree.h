#pragma once
// A family tree for the kinship tests, built in a test's context: the start person "Ego" with
// parents, a full sister, a half brother from the father's second marriage to the mother's
// sister, a step brother through the mother's second husband, a wife with a son and an adopted
// daughter, the maternal grandparents and great-grandfather, a maternal first cousin, and on the
// father's side the ancestors up to the great-great-great-grandfather with a line of cousins down
// to the fourth degree. Every person has a distinct given name.

#include "model/ChildRelation.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"

#include <QHash>
#include <QString>

#include <functional>

struct KinshipFamilyTree {
    QHash<QString, Person *> persons;

    // make(first, female) creates a person; join(man, woman, children) a family.
    KinshipFamilyTree(const std::function<Person *(const QString &, bool)> &make,
                      const std::function<Family *(Person *, Person *, const QList<Person *> &)> &join)
    {
        using namespace Qt::StringLiterals;
        const auto add = [&](const QString &name, bool female, const QString &birth = {}) {
            Person *person = make(name, female);
            if (!birth.isEmpty())
                person->setBirthDate(birth);
            persons.insert(name, person);
            return person;
        };
        const auto marry = [](Family *family, const QString &date) {
            auto *event = dynamic_cast<FamilyEvent *>(family->createNewFamilyEvent());
            event->setType(FamilyEvent::marriageType);
            event->setDate(date);
        };
        Person *ego = add(u"Ego"_s, false, u"1 JAN 1950"_s);
        Person *father = add(u"Father"_s, false, u"1 JAN 1920"_s);
        Person *mother = add(u"Mother"_s, true, u"1 JAN 1922"_s);
        Person *sister = add(u"Sister"_s, true, u"1 JAN 1952"_s);
        Person *aunt = add(u"Aunt"_s, true, u"1 JAN 1925"_s); // the mother's sister
        Person *halfBrother = add(u"HalfBrother"_s, false, u"1 JAN 1962"_s);
        Person *stepFather = add(u"StepFather"_s, false, u"1 JAN 1918"_s);
        Person *otherWoman = add(u"OtherWoman"_s, true);
        Person *stepBrother = add(u"StepBrother"_s, false, u"1 JAN 1948"_s);
        Person *wife = add(u"Wife"_s, true, u"1 JAN 1951"_s);
        Person *son = add(u"Son"_s, false, u"1 JAN 1975"_s);
        Person *adopted = add(u"AdoptedDaughter"_s, true, u"1 JAN 1978"_s);
        Person *grandson = add(u"Grandson"_s, false, u"1 JAN 2000"_s);
        Person *maternalGrandfather = add(u"MaternalGrandfather"_s, false);
        Person *maternalGrandmother = add(u"MaternalGrandmother"_s, true);
        Person *maternalGreatGrandfather = add(u"MaternalGreatGrandfather"_s, false);
        Person *maternalUncle = add(u"MaternalUncle"_s, false);
        Person *maternalCousin = add(u"MaternalCousin"_s, true);

        marry(join(father, mother, {ego, sister}), u"1 JUN 1945"_s);
        marry(join(father, aunt, {halfBrother}), u"1 JUN 1960"_s);
        join(stepFather, otherWoman, {stepBrother});
        Family *second = join(stepFather, mother, {stepBrother});
        marry(second, u"1 JUN 1955"_s);
        second->childRelationForChild(stepBrother)->setRelationType(2);
        Family *own = join(ego, wife, {son, adopted});
        own->childRelationForChild(adopted)->setRelationType(1);
        join(son, nullptr, {grandson});
        join(maternalGrandfather, maternalGrandmother, {mother, aunt, maternalUncle});
        join(maternalGreatGrandfather, nullptr, {maternalGrandfather});
        join(maternalUncle, nullptr, {maternalCousin});

        // The father's line: Ancestor1 is the grandfather, Ancestor4 the great-great-great-
        // grandfather; Ancestor<k> has a second son Branch<k> whose line goes k generations down
        // to Cousin<k>_<k>, a cousin of the k-th degree.
        Person *below = father;
        for (int k = 1; k <= 4; ++k) {
            Person *ancestor = add(u"Ancestor"_s + QString::number(k), false);
            Person *branch = add(u"Branch"_s + QString::number(k), false);
            join(ancestor, nullptr, {below, branch});
            Person *line = branch;
            for (int j = 1; j <= k; ++j) {
                Person *next = add(u"Cousin"_s + QString::number(k) + u'_' + QString::number(j), j % 2 == 0);
                join(line, nullptr, {next});
                line = next;
            }
            below = ancestor;
        }
    }

    Person *operator[](const QString &name) const { return persons.value(name); }
};
