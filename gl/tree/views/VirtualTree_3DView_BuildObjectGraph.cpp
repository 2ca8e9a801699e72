// The object graph: one box per person, family nodes, trees with their start boxes.

#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QDebug>

#include <algorithm>

namespace {

// The plain, case-sensitive order of the sort descriptor; a missing person (a family without a
// woman) sorts first.
bool fullNameLess(const Person *a, const Person *b)
{
    // Two missing persons compare as equal (false both ways), which keeps this a strict weak
    // ordering as std::stable_sort requires. Past this test both pointers can be followed.
    if (!a || !b)
        return !a && b;
    return a->fullName().compare(b->fullName(), Qt::CaseSensitive) < 0;
}

// The expansion of one box, interrupted wherever it would recurse: the families still to handle,
// and the boxes the current family created, to be expanded in turn.
struct Expansion {
    VirtualTree_Person *box;
    QList<Family *> familiesAsParent;
    QList<Family *> familiesAsChild;
    // The two family indexes and nextPending are the resume points: an expansion lower in the
    // stack stays untouched while the boxes above it are worked off, then goes on from here.
    qsizetype nextParentFamily = 0;
    qsizetype nextChildFamily = 0;
    std::vector<VirtualTree_Person *> pending;
    std::size_t nextPending = 0;
};

} // namespace

void VirtualTree_3DView::buildObjectGraph()
{
    qInfo().noquote() << QStringLiteral("START BUILD");
    m_startBoxes.clear();

    QList<Person *> persons;
    if (ObjectContext *context =
            m_hostSubViewController ? m_hostSubViewController->managedObjectContext() : nullptr) {
        if (const auto fetched = context->executeFetchRequest(FetchRequest(QStringLiteral("Person")))) {
            persons.reserve(fetched->size());
            for (ManagedObject *object : *fetched)
                if (auto *person = dynamic_cast<Person *>(object))
                    persons.append(person);
        } else {
            qInfo().noquote()
                << QStringLiteral("3D tree: the persons could not be fetched: %1").arg(fetched.error());
        }
    }
    // Names are composed once, not at every comparison.
    std::vector<std::pair<QString, Person *>> named;
    named.reserve(std::size_t(persons.size()));
    for (Person *person : persons)
        named.emplace_back(person->fullName(), person);
    // This order decides which person starts a tree: the first by name without a box. Being
    // stable, it leaves persons of equal name in the order they were fetched.
    std::stable_sort(named.begin(), named.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseSensitive) < 0;
    });

    m_firstBirthDate = QDateTime();
    m_lastBirthDate = QDateTime();
    for (const auto &[name, person] : named) {
        const QDateTime birth = person->birthDateAsDate();
        if (!birth.isValid())
            continue;
        // Despite its name this keeps the latest date and m_lastBirthDate the earliest: births in
        // 1900, 1950 and 1920 end with 1950 here and 1900 there. The first valid date fills both.
        if (!m_firstBirthDate.isValid() || m_firstBirthDate < birth)
            m_firstBirthDate = birth;
        if (!m_lastBirthDate.isValid() || m_lastBirthDate > birth)
            m_lastBirthDate = birth;
    }

    QSet<const Person *> used;
    used.reserve(persons.size());
    // Expanding a start box puts everyone it reaches into `used`, so a later person is skipped
    // unless no earlier tree reached them. With A linked to B and C alone, the start boxes are
    // those of A and C.
    for (const auto &[name, person] : named) {
        if (used.contains(person))
            continue;
        VirtualTree_Person *box = generatePersonBox(person, used, nullptr);
        generateSubboxesForPersonBox(box, used);
        m_startBoxes.push_back(box);
    }
    // Done last, when all boxes and both birth dates are in place. It takes handleLock() itself,
    // so the build must not run with that lock held.
    resetObjectColors();
    qInfo().noquote() << QStringLiteral("END BUILD %1 Objects").arg(m_meshObjects.size());
}

VirtualTree_Person *VirtualTree_3DView::generatePersonBox(Person *person, QSet<const Person *> &usedPersons,
                                                          VirtualTree_Person *superBox)
{
    if (!person || usedPersons.contains(person))
        return nullptr;
    // The box is held by the mesh object list from here on; the raw pointer stays valid after the
    // move because the object itself does not move.
    auto box = std::make_shared<VirtualTree_Person>(this, person, superBox);
    VirtualTree_Person *raw = box.get();
    m_meshObjects.push_back(std::move(box));
    // Marked on creation, not on expansion, so a person met again through another family before
    // their own turn gets no second box. This also ends the walk where families form a circle.
    usedPersons.insert(person);
    return raw;
}

void VirtualTree_3DView::generateSubboxesForPersonBox(VirtualTree_Person *box,
                                                      QSet<const Person *> &usedPersons)
{
    if (!box)
        return;
    const auto begin = [](VirtualTree_Person *b) {
        Expansion e{b, b->person()->familiesWithPersonAsParent(), b->person()->familiesWithPersonAsChild()};
        std::vector<std::pair<QString, Family *>> keyed;
        keyed.reserve(std::size_t(e.familiesAsParent.size()));
        for (Family *family : e.familiesAsParent)
            keyed.emplace_back(family->woman() ? family->woman()->fullName() : QString(), family);
        // A family without a woman sorts first, as a missing key does.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
            // Tested before the names because a missing woman and a woman with an empty name have
            // equal keys; only this tells them apart.
            const bool aMissing = !a.second->woman(), bMissing = !b.second->woman();
            if (aMissing != bMissing)
                return aMissing;
            return a.first.compare(b.first, Qt::CaseSensitive) < 0;
        });
        e.familiesAsParent.clear();
        for (const auto &[key, family] : keyed)
            e.familiesAsParent.append(family);
        return e;
    };

    // Depth first as the families reach, on a stack of our own.
    std::vector<Expansion> stack;
    stack.push_back(begin(box));
    while (!stack.empty()) {
        Expansion &top = stack.back();
        // Boxes created by the last family go first, so their whole reach is explored before this
        // box's next family is opened.
        if (top.nextPending < top.pending.size()) {
            VirtualTree_Person *next = top.pending[top.nextPending++];
            // Pushing may reallocate the stack and leave `top` dangling, so the next pass has to
            // fetch it again.
            stack.push_back(begin(next));
            continue;
        }
        top.pending.clear();
        top.nextPending = 0;
        VirtualTree_Person *b = top.box;
        Person *p = b->person();

        if (top.nextParentFamily < top.familiesAsParent.size()) {
            Family *family = top.familiesAsParent[top.nextParentFamily++];
            Person *partner = family->partnerForPerson(p);
            VirtualTree_Person *partnerBox = generatePersonBox(partner, usedPersons, b);
            if (partnerBox)
                partnerBox->setGeneration(b->generation());
            std::vector<VirtualTree_Person *> children;
            // All children get their boxes before any of them is expanded, so they join this
            // family's node instead of being claimed by a deeper one. With b at generation 2 the
            // partner gets 2 and the children 3.
            for (Person *child : family->allChildsInFamily()) {
                if (VirtualTree_Person *childBox = generatePersonBox(child, usedPersons, b)) {
                    childBox->setGeneration(b->generation() + 1);
                    children.push_back(childBox);
                }
            }
            // Nobody new means no node. This is the usual case when the partner is expanded later
            // and meets the same family from the other side.
            if (!partnerBox && children.empty())
                continue;
            VirtualTree_Node *node = addNode(std::make_unique<VirtualTree_Node>(this));
            node->setSuperBox(b);
            b->addNodeAsParent(node);
            if (partner && partner->isFemale()) {
                node->setManBox(b);
                if (partnerBox)
                    node->setWomanBox(partnerBox);
            } else {
                node->setWomanBox(b);
                if (partnerBox)
                    node->setManBox(partnerBox);
            }
            if (partnerBox)
                partnerBox->addNodeAsParent(node);
            for (VirtualTree_Person *child : children) {
                node->addChildBox(child);
                child->addNodeAsChild(node);
            }
            if (partnerBox)
                top.pending.push_back(partnerBox);
            // Queued behind the partner, so the partner's other families are explored before the
            // children's own.
            top.pending.insert(top.pending.end(), children.begin(), children.end());
            continue;
        }

        // Reached only once every family of the box as a parent is done and its boxes expanded.
        if (top.nextChildFamily < top.familiesAsChild.size()) {
            Family *family = top.familiesAsChild[top.nextChildFamily++];
            Person *man = family->man();
            Person *woman = family->woman();
            if (!man && !woman)
                continue;
            // The super box is the one the walk came from, not an ancestor: parents found from
            // their child have that child's box as super box.
            VirtualTree_Person *manBox = generatePersonBox(man, usedPersons, b);
            VirtualTree_Person *womanBox = generatePersonBox(woman, usedPersons, b);
            // When the box was itself created as a child of this family, its parents already have
            // boxes, and the walk does not turn back up here.
            if (!manBox && !womanBox)
                continue;
            VirtualTree_Node *node = addNode(std::make_unique<VirtualTree_Node>(this));
            node->setSuperBox(b);
            for (VirtualTree_Person *parent : {manBox, womanBox}) {
                if (!parent)
                    continue;
                (parent == manBox ? node->setManBox(parent) : node->setWomanBox(parent));
                parent->addNodeAsParent(node);
                // Parents lie one step above: from generation 2 they get 1, and from 0 they get
                // -1, so generations can be negative.
                parent->setGeneration(b->generation() - 1);
            }
            // Added ahead of the siblings, so the box the walk came from stays the node's first
            // child whatever its name; only the others follow in name order.
            node->addChildBox(b);
            b->addNodeAsChild(node);
            QList<Person *> siblings = family->allChildsInFamily();
            std::stable_sort(siblings.begin(), siblings.end(), fullNameLess);
            std::vector<VirtualTree_Person *> siblingBoxes;
            for (Person *sibling : siblings) {
                if (sibling == p)
                    continue;
                if (VirtualTree_Person *siblingBox = generatePersonBox(sibling, usedPersons, b)) {
                    node->addChildBox(siblingBox);
                    siblingBox->addNodeAsChild(node);
                    siblingBox->setGeneration(b->generation());
                    siblingBoxes.push_back(siblingBox);
                }
            }
            if (manBox)
                top.pending.push_back(manBox);
            if (womanBox)
                top.pending.push_back(womanBox);
            // The siblings are linked already, so when the parents are expanded first and meet
            // this family again, they find no one new in it.
            top.pending.insert(top.pending.end(), siblingBoxes.begin(), siblingBoxes.end());
            continue;
        }
        stack.pop_back();
    }
}
