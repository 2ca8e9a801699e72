#include "model/KekuleNumberGenerator.h"

#include "model/Family.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/Predicate.h"

#include <QHash>
#include <QSet>

#include <bit>
#include <limits>

// The walk as specified is a depth-first pre-order walk (fathers' lines first), each visit writing
// its number, so a person reached on several paths ends with the number of the greatest path in
// that order. This walk goes the same tree in the mirrored order (mothers' lines and later families
// first) and writes only a person's first number, which is that same greatest path, once.
//
// A person already expanded at the same or a shallower generation depth is not expanded again:
// every ancestor reachable through it was then reached on a greater path of no more bits, so it
// holds its final number already. This bounds the walk on pedigree collapse and ends it on a cycle
// (a person on the current path was expanded at a shallower depth).
class KekuleNumberGenerator::Walk final {
public:
    // Marks a person as the walk's start at number n without numbering it.
    void start(Person *person, qint64 number) { m_expandedWidth.insert(person, width(number)); }

    void numberPerson(Person *person, qint64 number)
    {
        if (!m_numbered.contains(person)) {
            person->setKekule(number);
            m_numbered.insert(person);
        }
        const int bits = width(number);
        const auto expanded = m_expandedWidth.constFind(person);
        if (expanded != m_expandedWidth.cend() && *expanded <= bits)
            return;
        m_expandedWidth.insert(person, bits);
        numberParentFamilies(person, number);
    }

    void numberParentFamilies(Person *person, qint64 number)
    {
        const QList<Family *> families = person->familiesWithPersonAsChild();
        for (auto it = families.crbegin(); it != families.crend(); ++it)
            numberFamily(*it, number);
    }

    void numberFamily(Family *family, qint64 number)
    {
        // 2n and 2n + 1 leave the signed 64-bit range together.
        if (number > (std::numeric_limits<qint64>::max() - 1) / 2)
            return;
        if (Person *woman = family->woman())
            numberPerson(woman, 2 * number + 1);
        if (Person *man = family->man())
            numberPerson(man, 2 * number);
    }

private:
    static int width(qint64 number) { return std::bit_width(static_cast<quint64>(number)); }

    QSet<Person *> m_numbered;
    QHash<Person *, int> m_expandedWidth;
};

namespace {

Result<void> check(const ObjectContext &context, const ManagedObject *object, const QString &role)
{
    if (!object)
        return Error{QStringLiteral("No %1 to number from was given.").arg(role)};
    if (object->context() != &context)
        return Error{QStringLiteral("The %1 to number from belongs to another document.").arg(role)};
    if (object->isDeleted())
        return Error{QStringLiteral("The %1 to number from has been deleted.").arg(role)};
    return success();
}

} // namespace

KekuleNumberGenerator::KekuleNumberGenerator(ObjectContext &context) : m_context(context) {}

Result<void> KekuleNumberGenerator::resetKekuleNumbers()
{
    const Result<Predicate> numbered = Predicate::parse(QStringLiteral("kekule != NULL"));
    if (!numbered)
        return Error{numbered.error()};
    const Result<QList<ManagedObject *>> persons =
        m_context.executeFetchRequest(FetchRequest(QStringLiteral("Person"), *numbered));
    if (!persons)
        return Error{persons.error()};
    for (ManagedObject *object : *persons) {
        if (auto *person = dynamic_cast<Person *>(object))
            person->setKekule(std::nullopt);
    }
    return success();
}

Result<void> KekuleNumberGenerator::generateKekuleNumberForPerson(Person *person)
{
    if (const Result<void> usable = check(m_context, person, QStringLiteral("person")); !usable)
        return usable;
    if (const Result<void> reset = resetKekuleNumbers(); !reset)
        return reset;
    Walk walk;
    walk.numberPerson(person, 1);
    return success();
}

Result<void> KekuleNumberGenerator::generateKekuleNumberForFamily(Family *family)
{
    if (const Result<void> usable = check(m_context, family, QStringLiteral("family")); !usable)
        return usable;
    if (const Result<void> reset = resetKekuleNumbers(); !reset)
        return reset;
    Walk walk;
    walk.numberFamily(family, 1);
    for (Person *child : family->allChildsInFamily())
        child->setKekule(1);
    return success();
}

Result<void> KekuleNumberGenerator::generateKekuleNumberForFamilyWithStartKekuleNumber(Family *family,
                                                                                       qint64 startNumber)
{
    if (const Result<void> usable = check(m_context, family, QStringLiteral("family")); !usable)
        return usable;
    if (startNumber < 1)
        return Error{QStringLiteral("Ancestor numbers start at 1.")};
    Walk walk;
    walk.numberFamily(family, startNumber);
    return success();
}

Result<void> KekuleNumberGenerator::traverseFamiliesForPerson(Person *person, qint64 startNumber)
{
    if (const Result<void> usable = check(m_context, person, QStringLiteral("person")); !usable)
        return usable;
    if (startNumber < 1)
        return Error{QStringLiteral("Ancestor numbers start at 1.")};
    Walk walk;
    walk.start(person, startNumber);
    walk.numberParentFamilies(person, startNumber);
    return success();
}
