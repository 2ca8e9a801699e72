// The 3D tree's object graph: one box per person, family nodes, trees and their start boxes, built
// from small documents made for each case, a generated tree with second marriages, and a chain
// of generations far deeper than any stack.

#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"
#include "tests/gl/TreeViewFixture.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Edits a small document through the fixture, rebuilds the view, and then reads back the graph of
// boxes and nodes it made. Expansion begins at a start box, the first person of a tree by name,
// and goes on through families. The box an expansion came from becomes the super box of those it
// creates, and generations count from the start box. What is checked is therefore mostly who was
// reached from whom, on which side of a node, and in what order. No layout runs here, so positions
// matter just in the last test.
class TreeGraph : public TreeViewFixture {
protected:
    // The graph follows the document through this call: a person added or renamed afterwards shows
    // up in the boxes after the next rebuild.
    void build() { view->rebuild(); }
    VirtualTree_Person *box(const Person *p)
    {
        // A missing box is recorded as a failure but null is still returned, and callers
        // dereference it at once. Use personBoxForPerson directly where a person may have no box.
        VirtualTree_Person *found = view->personBoxForPerson(p);
        EXPECT_TRUE(found) << p->fullName().toStdString();
        return found;
    }
    int boxCount() const
    {
        int n = 0;
        // The mesh objects are held by a common base, so the cast picks out the person boxes and
        // anything else counts as 0.
        for (const auto &object : view->meshObjects())
            n += dynamic_cast<VirtualTree_Person *>(object.get()) ? 1 : 0;
        return n;
    }
};

TEST_F(TreeGraph, AnEmptyDocumentAndALonePerson)
{
    build();
    EXPECT_EQ(boxCount(), 0);
    EXPECT_TRUE(view->nodes().empty());
    EXPECT_TRUE(view->startBoxes().empty());
    // With no birth dates in the document there is nothing to bound, which shows as an invalid
    // date.
    EXPECT_FALSE(view->firstBirthDate().isValid());

    Person *alone = person(QStringLiteral("Alone"));
    build();
    ASSERT_EQ(view->startBoxes().size(), 1u);
    EXPECT_EQ(view->startBoxes()[0]->person(), alone);
    EXPECT_EQ(view->startBoxes()[0]->generation(), 0);
    // Building the graph marks the box for alignment but does not show it yet.
    EXPECT_FALSE(view->startBoxes()[0]->visible());
    EXPECT_TRUE(view->startBoxes()[0]->shouldBeAlignedAndMadeVisible());
    EXPECT_TRUE(view->nodes().empty());
}

TEST_F(TreeGraph, ACoupleWithChildrenStartsAtTheHusband)
{
    Person *husband = person(QStringLiteral("Adam"), QStringLiteral("Meyer"));
    Person *wife = person(QStringLiteral("Berta"), QStringLiteral("Meyer"), true);
    Person *son = person(QStringLiteral("Carl"), QStringLiteral("Meyer"));
    Person *daughter = person(QStringLiteral("Dora"), QStringLiteral("Meyer"), true);
    family(husband, wife, {son, daughter});
    build();

    ASSERT_EQ(view->startBoxes().size(), 1u);
    VirtualTree_Person *start = view->startBoxes()[0];
    EXPECT_EQ(start->person(), husband) << "\"Adam Meyer\" sorts first";
    ASSERT_EQ(view->nodes().size(), 1u);
    const VirtualTree_Node &node = *view->nodes()[0];
    EXPECT_EQ(node.manBox(), start);
    EXPECT_EQ(node.womanBox(), box(wife));
    EXPECT_EQ(node.superBox(), start);
    ASSERT_EQ(node.childBoxes().size(), 2u);
    // Compared as a set, so this test does not fix the order in which son and daughter are placed.
    QSet<const Person *> children{node.childBoxes()[0]->person(), node.childBoxes()[1]->person()};
    EXPECT_EQ(children, (QSet<const Person *>{son, daughter}));
    // The super box is the box a person was reached from, not a parent: the wife hangs on the
    // husband just as the children do.
    for (const Person *p : {wife, son, daughter})
        EXPECT_EQ(box(p)->superBox(), start);
    EXPECT_EQ(box(wife)->generation(), 0);
    EXPECT_EQ(box(son)->generation(), 1);
    EXPECT_EQ(box(daughter)->generation(), 1);
    // Wife, son and daughter make 3; the sub boxes mix partner and children.
    EXPECT_EQ(start->subBoxes().size(), 3u);
    EXPECT_EQ(start->nodesAsParent().size(), 1u);
    EXPECT_EQ(box(son)->nodesAsChild().size(), 1u);
}

TEST_F(TreeGraph, StartedFromAChildTheParentsStandAboveAndTheSiblingsFollowByName)
{
    Person *anton = person(QStringLiteral("Anton"), QStringLiteral("Voss"));
    Person *father = person(QStringLiteral("Paul"), QStringLiteral("Voss"));
    Person *mother = person(QStringLiteral("Rosa"), QStringLiteral("Voss"), true);
    Person *zeno = person(QStringLiteral("Zeno"), QStringLiteral("Voss"));
    Person *karl = person(QStringLiteral("Karl"), QStringLiteral("Voss"));
    // The children are given as Zeno, Anton, Karl, so the expected order Anton, Karl, Zeno cannot
    // come from the order of entry.
    family(father, mother, {zeno, anton, karl});
    build();

    ASSERT_EQ(view->startBoxes().size(), 1u);
    VirtualTree_Person *start = view->startBoxes()[0];
    EXPECT_EQ(start->person(), anton);
    ASSERT_EQ(view->nodes().size(), 1u);
    const VirtualTree_Node &node = *view->nodes()[0];
    EXPECT_EQ(node.manBox(), box(father));
    EXPECT_EQ(node.womanBox(), box(mother));
    ASSERT_EQ(node.childBoxes().size(), 3u);
    // The child that the family was reached from is the first child box; the siblings come after
    // it.
    EXPECT_EQ(node.childBoxes()[0], start);
    EXPECT_EQ(node.childBoxes()[1]->person(), karl);
    EXPECT_EQ(node.childBoxes()[2]->person(), zeno);
    // Generations are relative to the start box, so parents reached upwards get -1 and siblings
    // share its 0.
    EXPECT_EQ(box(father)->generation(), -1);
    EXPECT_EQ(box(mother)->generation(), -1);
    EXPECT_EQ(box(karl)->generation(), 0);
    // Siblings are sub boxes of the child that led to them, not of the parents, so moving the
    // start box takes them along.
    EXPECT_EQ(box(zeno)->superBox(), start);
}

TEST_F(TreeGraph, AManWithTwoWivesHasTwoNodesInTheOrderOfTheirNames)
{
    Person *man = person(QStringLiteral("Aaron"), QStringLiteral("Brandt"));
    Person *second = person(QStringLiteral("Zora"), QStringLiteral("Lange"), true);
    Person *first = person(QStringLiteral("Erna"), QStringLiteral("Koch"), true);
    Person *childOfSecond = person(QStringLiteral("Xaver"), QStringLiteral("Brandt"));
    Person *childOfFirst = person(QStringLiteral("Yvo"), QStringLiteral("Brandt"));
    // Zora's family is made first and Erna's second; the nodes are expected the other way round,
    // which tells sorting by name from order of creation.
    family(man, second, {childOfSecond});
    family(man, first, {childOfFirst});
    build();

    ASSERT_EQ(view->startBoxes().size(), 1u);
    EXPECT_EQ(view->startBoxes()[0]->person(), man);
    ASSERT_EQ(view->nodes().size(), 2u);
    EXPECT_EQ(view->nodes()[0]->womanBox()->person(), first);
    EXPECT_EQ(view->nodes()[1]->womanBox()->person(), second);
    for (const Person *p : {first, second, childOfFirst, childOfSecond})
        EXPECT_EQ(box(p)->superBox()->person(), man);
    // One box serves both marriages; the man is not duplicated for his second wife.
    EXPECT_EQ(box(man)->nodesAsParent().size(), 2u);
}

TEST_F(TreeGraph, ASingleParentIsTheWomanBoxWhenExpandedAsAParentAndTheManFromAChild)
{
    Person *father = person(QStringLiteral("Albert"), QStringLiteral("Roth"));
    Person *child = person(QStringLiteral("Bruno"), QStringLiteral("Roth"));
    // The father is entered as the family's man, yet the node's side depends on how the family is
    // reached. Code reading a node must not take the woman box for a female person.
    family(father, nullptr, {child});
    build();
    ASSERT_EQ(view->nodes().size(), 1u);
    EXPECT_EQ(view->nodes()[0]->womanBox(), box(father)) << "no partner whose isFemale is set";
    EXPECT_EQ(view->nodes()[0]->manBox(), nullptr);

    // Reached from the child ("Aaron" sorts before "Albert"), the father is the family's man.
    child->setFirstName(QStringLiteral("Aaron"));
    // The rename makes "Aaron Roth" the first name, so the same family is now entered from below
    // and the father moves to the other side.
    build();
    ASSERT_EQ(view->nodes().size(), 1u);
    EXPECT_EQ(view->startBoxes()[0]->person(), child);
    EXPECT_EQ(view->nodes()[0]->manBox(), box(father));
    EXPECT_EQ(view->nodes()[0]->womanBox(), nullptr);
    EXPECT_EQ(box(father)->generation(), -1);
}

TEST_F(TreeGraph, UnrelatedFamiliesAreTreesOfTheirOwnAndBirthDatesBoundTheColouring)
{
    // The date formats are shared by the whole process and needed to read the birth dates below;
    // formats already set are kept.
    if (DateParser::dateFormats().isEmpty())
        DateParser::setStandardDateFormats();
    Person *a = person(QStringLiteral("Dieter"), QStringLiteral("Wolf"));
    Person *b = person(QStringLiteral("Emma"), QStringLiteral("Wolf"), true);
    family(a, b);
    Person *c = person(QStringLiteral("Ben"), QStringLiteral("Hahn"));
    Person *d = person(QStringLiteral("Ute"), QStringLiteral("Hahn"), true);
    family(c, d);
    a->setBirthDate(QStringLiteral("03.04.1911"));
    d->setBirthDate(QStringLiteral("05.06.1950"));
    // This date lies between the other two and belongs to the first start box, so taking the first
    // tree's date for either bound would fail.
    c->setBirthDate(QStringLiteral("01.01.1930"));
    build();

    ASSERT_EQ(view->startBoxes().size(), 2u);
    EXPECT_EQ(view->startBoxes()[0]->person(), c) << "\"Ben Hahn\" sorts first";
    EXPECT_EQ(view->startBoxes()[1]->person(), a);
    EXPECT_EQ(view->firstBirthDate(), d->birthDateAsDate()) << "the latest";
    EXPECT_EQ(view->lastBirthDate(), a->birthDateAsDate()) << "the earliest";
}

TEST_F(TreeGraph, APersonBoxIsFoundByItsPersonAndAMissingOneAnswersNothing)
{
    Person *p = person(QStringLiteral("Found"));
    build();
    EXPECT_EQ(box(p)->person(), p);
    Person *later = person(QStringLiteral("Later"));
    // The new person exists in the document, but no rebuild has happened since, so the lookup
    // answers null.
    EXPECT_EQ(view->personBoxForPerson(later), nullptr);
}

TEST_F(TreeGraph, AGeneratedTreeWithSecondMarriagesHasEachPersonOnceAndEachFamilyAtMostOnce)
{
    TreeGenerator::Options options;
    options.persons = 600;
    options.secondMarriages = true;
    // A fixed seed goes with the thresholds below, which ask for more than a few remarriages
    // instead of an exact number.
    options.seed = 7;
    const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(context(), options);
    ASSERT_TRUE(tree) << tree.error().toStdString();
    int remarried = 0;
    for (const Person *p : tree->persons)
        remarried += p->familiesWithPersonAsParent().size() > 1 ? 1 : 0;
    // Without enough remarried people the checks on shared boxes further down would prove little,
    // so the test ends here.
    ASSERT_GT(remarried, 5) << "the generator's second marriages";

    build();
    // Together with the check for duplicates below, an equal count means that nobody is left out:
    // 600 boxes for 600 different people.
    EXPECT_EQ(boxCount(), int(tree->persons.size()));
    QSet<const Person *> boxed;
    for (const auto &object : view->meshObjects())
        if (auto *b = dynamic_cast<VirtualTree_Person *>(object.get())) {
            EXPECT_FALSE(boxed.contains(b->person()));
            boxed.insert(b->person());
        }
    // Every node has a parent; its couple and children are one family of the document, seen once.
    QSet<const Family *> families;
    int bothPartnersOnce = 0;
    for (const auto &node : view->nodes()) {
        ASSERT_TRUE(node->manBox() || node->womanBox());
        // One side may be empty, so the search for the family starts from whichever partner is
        // there.
        const Person *parent = node->manBox() ? node->manBox()->person() : node->womanBox()->person();
        const Family *family = nullptr;
        for (const Family *f : parent->familiesWithPersonAsParent()) {
            // An empty side matches anything, and a filled one may match either the man or the
            // woman, because a lone father can stand in the woman box.
            const bool couple = (!node->manBox() || f->man() == node->manBox()->person() ||
                                 f->woman() == node->manBox()->person()) &&
                                (!node->womanBox() || f->woman() == node->womanBox()->person() ||
                                 f->man() == node->womanBox()->person());
            // Holds for a node without children too, since all_of is true on an empty range; the
            // next condition deals with that case.
            const bool children =
                std::all_of(node->childBoxes().begin(), node->childBoxes().end(),
                            [&](auto *c) { return f->allChildsInFamily().contains(c->person()); });
            // A childless node needs both partners to count, otherwise a lone parent would match
            // any of that person's families.
            if (couple && children && (!node->childBoxes().empty() || (node->manBox() && node->womanBox())))
                family = f;
        }
        ASSERT_TRUE(family) << "a node that is no family";
        // A family can be reached from either partner or from a child, so a second node for it
        // would mean that the expansion entered it again.
        EXPECT_FALSE(families.contains(family)) << "a family twice";
        families.insert(family);
        bothPartnersOnce += node->manBox() && node->womanBox() ? 1 : 0;
    }
    // A remarried person appears in the nodes of both marriages, as the same box.
    int remarriedBoxes = 0;
    for (const Person *p : tree->persons)
        if (p->familiesWithPersonAsParent().size() > 1 && box(p)->nodesAsParent().size() > 1)
            ++remarriedBoxes;
    EXPECT_GT(remarriedBoxes, 0);
    EXPECT_GT(bothPartnersOnce, 0);
}

TEST_F(TreeGraph, AChainOfTenThousandGenerationsBuildsWithoutOverflowingTheStack)
{
    // Each a single father's only child: the expansion goes ten thousand families deep.
    const int length = 10000;
    std::vector<Person *> chain;
    // "A0" sorts before every "B" name, so the chain is entered at its top and runs downwards
    // through all generations.
    chain.push_back(person(QStringLiteral("A0")));
    for (int i = 1; i < length; ++i) {
        Person *child = ContextOperations::createNewPerson(context());
        child->setFirstName(QStringLiteral("B%1").arg(i));
        // Each link is checked, because a missing family would split the chain into two trees and
        // make the depth meaningless.
        auto made = ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(context(), chain.back(),
                                                                                      nullptr, {child});
        ASSERT_TRUE(made);
        chain.push_back(child);
    }
    build();
    EXPECT_EQ(boxCount(), length);
    ASSERT_EQ(view->startBoxes().size(), 1u);
    EXPECT_EQ(view->startBoxes()[0]->person(), chain.front());
    // One node joins each parent to the child, so 10000 people give 9999 nodes, and the last
    // person is in generation 9999.
    EXPECT_EQ(view->nodes().size(), std::size_t(length - 1));
    EXPECT_EQ(box(chain.back())->generation(), length - 1);

    // The walks over a sub tree are no deeper than the build.
    const GLEngineVertex step{1.0f, 0.0f, 0.0f};
    // Moving the start box has to carry the last box along through 9999 levels of sub boxes.
    view->startBoxes()[0]->moveObjectsAndSubBoxesBy(&step);
    EXPECT_EQ(box(chain.back())->targetPosition()->x, 1.0f);
    const GLEngineCube extent = view->measureSizeOfBoxAndAllSubBoxes(view->startBoxes()[0]);
    // No layout has run, so the boxes share one x. After the step that is 1, and half a box width
    // of 0.5 on either side gives 0.5 to 1.5.
    EXPECT_EQ(extent.start.x, 0.5f);
    EXPECT_EQ(extent.end.x, 1.5f);
}

} // namespace
