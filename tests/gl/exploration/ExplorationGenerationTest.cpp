// The exploration view's generation on documents of our own: which relatives get cards in which
// rows with which order keys, the lines between them, the markers of relatives not shown, reuse of
// cards, and how the view follows the document (a rename updates the card only; a new child, a
// deleted person regenerate).

#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "platform/store/ObjectContext.h"
#include "tests/gl/exploration/ExplorationFixture.h"

#include <QTest>

namespace {

// Builds afresh for each test a family of eleven in three generations, large enough to have a
// second wife, a sibling and in-laws. The raw pointers are set in SetUp, and the fixture does not
// delete what they point to.
class ExplorationGeneration : public ExplorationFixture {
protected:
    void SetUp() override
    {
        ExplorationFixture::SetUp();
        // Sam with two wives, two children with Ann (born 1950 and 1948) and one with Bea; his
        // parents Fred and Mia with his sister Sue; Ann's parents Otto and Rita.
        sam = person(u"Sam"_qs, u"Stone"_qs, false);
        ann = person(u"Ann"_qs, u"Stone"_qs, true);
        bea = person(u"Bea"_qs, u"Stone"_qs, true);
        carl = person(u"Carl"_qs, u"Stone"_qs, false);
        cleo = person(u"Cleo"_qs, u"Stone"_qs, true);
        cid = person(u"Cid"_qs, u"Stone"_qs, false);
        // Carl is created and added before Cleo but born after her, so a row sorted by birth
        // differs from one in order of insertion.
        carl->setBirthDate(u"1950"_qs);
        cleo->setBirthDate(u"1948"_qs);
        fred = person(u"Fred"_qs, u"Stone"_qs, false);
        mia = person(u"Mia"_qs, u"Stone"_qs, true);
        sue = person(u"Sue"_qs, u"Stone"_qs, true);
        otto = person(u"Otto"_qs, u"Ash"_qs, false);
        rita = person(u"Rita"_qs, u"Ash"_qs, true);
        samAndAnn = family(sam, ann, {carl, cleo});
        samAndBea = family(sam, bea, {cid});
        family(fred, mia, {sam, sue});
        family(otto, rita, {ann});
        // Closes the setup's batch of changes, so that later calls in a test deal with what the
        // test itself altered.
        context().processPendingChanges();
    }
    // Only for a person who has a card: card() gives null for the others, and this does not check.
    float key(const Person *p) const { return card(p)->yPositionInRow(); }

    Person *sam, *ann, *bea, *carl, *cleo, *cid, *fred, *mia, *sue, *otto, *rita;
    Family *samAndAnn, *samAndBea;
};

TEST_F(ExplorationGeneration, TwoPartnersTheirChildrenAndTheParentsFillThreeRows)
{
    view->generateViewForPerson(sam);
    ASSERT_EQ(view->personRows().size(), 3u);
    EXPECT_EQ(view->getStartPerson(), card(sam));
    EXPECT_EQ(view->selectedPerson(), card(sam)) << "a generation selects the start card";
    EXPECT_FLOAT_EQ(key(sam), 100);
    // The wives by their family index: 100 + 3 for the first, + 50 more for the second.
    EXPECT_FLOAT_EQ(key(ann) - key(sam), 3);
    EXPECT_FLOAT_EQ(key(bea) - key(ann), 50);
    EXPECT_EQ(rowOf(sam), 1);
    EXPECT_EQ(rowOf(sue), 1) << "the start person's siblings stand in the start row";
    EXPECT_EQ(rowOf(fred), 0);
    EXPECT_EQ(rowOf(mia), 0);
    EXPECT_EQ(rowOf(carl), 2);
    // A man's parents 50 left of him, the father one depth factor (2) left of the mother.
    EXPECT_FLOAT_EQ(key(fred), 100 - 50 - 1);
    // Half of the factor goes to either side of 50, which puts Fred at 49 and Mia at 51.
    EXPECT_FLOAT_EQ(key(mia), 100 - 50 + 1);
    // The 1948 child left of the 1950 one: the couple's centre and 3 × depth(0, 1) = 12 more.
    EXPECT_FLOAT_EQ(key(cleo), 101);
    // Sam at 100 and Ann at 103 have their centre at 101.5, which truncates to 101 for Cleo; 12
    // more gives Carl 113.
    EXPECT_FLOAT_EQ(key(carl), 113);
    const QStringList children = rowNames(2);
    EXPECT_LT(children.indexOf(u"Cleo"_qs), children.indexOf(u"Carl"_qs));
    // With N off the spouse's parents are not shown, and she carries the marker.
    EXPECT_EQ(card(otto), nullptr);
    EXPECT_TRUE(card(ann)->furtherPersonsPresent());
    EXPECT_TRUE(card(sue)->furtherPersonsPresent())
        << "with Lp = 1 the sibling's parents fail the level test";
    EXPECT_FALSE(card(sam)->furtherPersonsPresent());
    // Three rows 125 apart: (i − 1.5) × 125, truncated.
    EXPECT_EQ(view->personRows()[0]->yPosition(), -187);
    // Truncation goes toward zero: row 0 is -187.5 and becomes -187, row 1 is -62.5 and becomes
    // -62.
    EXPECT_EQ(card(sam)->targetPosition().y(), -62);
    // Cards centred on x = 0, 100 apart, in key order.
    const auto &startRow = view->personRows()[1]->explorationViewPersons();
    for (std::size_t i = 1; i < startRow.size(); ++i) {
        EXPECT_LE(startRow[i - 1]->yPositionInRow(), startRow[i]->yPositionInRow());
        EXPECT_DOUBLE_EQ(startRow[i]->targetPosition().x() - startRow[i - 1]->targetPosition().x(), 100.0);
    }
}

TEST_F(ExplorationGeneration, ACoupleShownTogetherHasTwoPartnerLinesAndOneChildrenLine)
{
    view->generateViewForPerson(sam);
    int partnerLines = 0, childrenLines = 0;
    for (const auto &line : view->connectionLines()) {
        // Both must be on top, which leaves out the lines Sam shares with Bea alone and those of
        // the grandparents.
        const bool samAndAnnLine =
            line->topPersons().contains(card(sam)) && line->topPersons().contains(card(ann));
        if (!samAndAnnLine)
            continue;
        if (line->type() == ExplorationViewConnectionLine::partnerLine)
            ++partnerLines;
        else
            ++childrenLines;
    }
    EXPECT_EQ(partnerLines, 2) << "one made by each card";
    EXPECT_EQ(childrenLines, 1);
    ExplorationViewConnectionLine *children = view->findConnectionLineForTopPersons(
        {card(ann), card(sam)}, ExplorationViewConnectionLine::childrenLine);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->bottomPersons().size(), 2);
    // Cleo has neither partner nor children here, so the line from her parents is the only one she
    // is on.
    EXPECT_EQ(view->findConnectionLinesForPerson(card(cleo)),
              QList<ExplorationViewConnectionLine *>{children});
}

TEST_F(ExplorationGeneration, AnAdoptedChildsSegmentIsDashedAndStaysSoWhenASiblingGoes)
{
    Person *ada = person(u"Ada"_qs, u"Stone"_qs, true);
    ada->setBirthDate(u"1960"_qs);
    // The adoption is recorded on the relation that addChildToFamily returns, not on Ada, so the
    // line has to take its style from there.
    samAndAnn->addChildToFamily(ada)->setRelationType(ChildRelation::Adopted);
    Person *bob = person(u"Bob"_qs, u"Stone"_qs, false);
    bob->setBirthDate(u"1970"_qs);
    samAndAnn->addChildToFamily(bob);
    view->generateViewForPerson(sam);
    // The lookup names only Sam, who heads two families. The four bottom cards asserted below show
    // that Ann's line came back, since Bea's family has Cid alone.
    ExplorationViewConnectionLine *line =
        view->findConnectionLineForTopPersons({card(sam)}, ExplorationViewConnectionLine::childrenLine);
    ASSERT_NE(line, nullptr);
    const QList<ExplorationViewPerson *> bottoms = line->bottomPersons();
    ASSERT_EQ(bottoms.size(), 4);
    // Types and bottom persons are parallel lists: the index of a card in one finds its type in
    // the other, 1 for adopted and 0 otherwise.
    EXPECT_EQ(line->bottomPersonsLineTypes().at(bottoms.indexOf(card(ada))), 1);
    EXPECT_EQ(line->bottomPersonsLineTypes().at(bottoms.indexOf(card(carl))), 0);
    // Cleo, Carl, Ada, Bob by birth: solid, solid, dashed, solid. Carl goes: the rest keep theirs.
    line->removePerson(card(carl));
    // The types were 0, 0, 1, 0 and Carl's entry at index 1 has to go with him. Were only the card
    // removed, the dashed type would slip from Ada to Bob.
    EXPECT_EQ(line->bottomPersonsLineTypes(), (QList<int>{0, 1, 0}));
}

TEST_F(ExplorationGeneration, NoChildRowWithoutDescendantLevelsAndTheStartCardCarriesTheMarker)
{
    view->setChildsGenerationsLevel(0);
    view->generateViewForPerson(sam);
    EXPECT_EQ(card(carl), nullptr);
    // The two rows left are Sam's parents and the start row with Sam and his wives.
    EXPECT_EQ(view->personRows().size(), 2u);
    EXPECT_TRUE(card(sam)->furtherPersonsPresent());
    EXPECT_EQ(card(sue), nullptr) << "siblings come as children of the parents, below them";
    view->setChildsGenerationsLevel(1);
    view->setParentsGenerationsLevel(0);
    // Cid has no children, so with no ancestor levels he stands alone, and his marker speaks for
    // the parents left out.
    view->generateViewForPerson(cid);
    EXPECT_EQ(view->personRows().size(), 1u);
    EXPECT_EQ(card(sam), nullptr);
    EXPECT_TRUE(card(cid)->furtherPersonsPresent());
}

TEST_F(ExplorationGeneration, AGenerationAroundAShownPersonReusesItsCardsAndTheyGlideOn)
{
    view->generateViewForPerson(sam);
    // The card pointers are kept to compare identity afterwards: equal pointers mean the card was
    // reused, not replaced by a new one for the same person.
    ExplorationViewPerson *samCard = card(sam);
    ExplorationViewPerson *carlCard = card(carl);
    // Half a second of ticks comes first, so the position compared below was reached by gliding
    // and not just set by the generation.
    tick(0.1f, 5);
    const QPointF before = carlCard->currentPosition();
    view->generateViewForPerson(carl);
    EXPECT_EQ(card(sam), samCard);
    EXPECT_EQ(card(carl), carlCard);
    EXPECT_EQ(view->getStartPerson(), carlCard);
    EXPECT_EQ(carlCard->currentPosition(), before) << "a reused card starts where it was";
    EXPECT_EQ(rowOf(carl), 1);
    EXPECT_EQ(rowOf(sam), 0) << "the father moved up a row";
    EXPECT_EQ(rowOf(bea), 0) << "the partners of the start person's ancestors are walked like them";
    EXPECT_EQ(rowOf(cid), 1) << "and so are their children";
    // Fred and Otto are two generations above Carl, one more than the ancestor level reaches.
    EXPECT_EQ(card(fred), nullptr);
    EXPECT_EQ(card(otto), nullptr);
    // A null person is a valid argument and empties the view: rows, lines and start card all go.
    view->generateViewForPerson(nullptr);
    EXPECT_TRUE(view->personRows().empty());
    EXPECT_TRUE(view->connectionLines().empty());
    EXPECT_EQ(view->getStartPerson(), nullptr);
}

TEST_F(ExplorationGeneration, RelativesOffTheDirectLinesShowWhenAskedFor)
{
    view->setShowNonDirectlyRelatedPersons(true);
    view->setParentsGenerationsLevel(1);
    view->generateViewForPerson(sam);
    EXPECT_NE(card(otto), nullptr) << "the spouse's parents";
    EXPECT_NE(card(rita), nullptr);
    // Ann's key is 103, so Otto is expected at 152. This mirrors Sam's side, where the parents
    // stand to the left.
    EXPECT_FLOAT_EQ(key(otto), key(ann) + 50 - 1) << "a woman's parents 50 right of her";
}

TEST_F(ExplorationGeneration, ARenameUpdatesTheCardWithoutANewGenerationAndANewChildRegenerates)
{
    // Attaching the context is what lets the view follow the document; the tests that only
    // generate do without it.
    view->setManagedObjectContext(&context());
    view->generateViewForPerson(sam);
    const int generations = view->generationCount();
    ExplorationViewPerson *carlCard = card(carl);
    // QImage is a value, so this copy keeps the old picture when the card renders its name again.
    const QImage name = carlCard->nameString()->renderedImage();
    carl->setFirstName(u"Carlo"_qs);
    context().processPendingChanges();
    // Lets queued work run before the count is compared, so a regeneration that was merely
    // postponed would be noticed.
    QCoreApplication::processEvents();
    EXPECT_NE(carlCard->nameString()->renderedImage(), name) << "the name was made again";
    EXPECT_EQ(card(carl), carlCard);
    EXPECT_EQ(view->generationCount(), generations) << "a person's own change regenerates nothing";

    Person *dan = person(u"Dan"_qs, u"Stone"_qs, false);
    samAndAnn->addChildToFamily(dan);
    context().processPendingChanges();
    // The new generation need not have happened when processPendingChanges returns, so this keeps
    // the event loop running until the count rises.
    QTRY_VERIFY(view->generationCount() > generations);
    EXPECT_EQ(rowOf(dan), 2);
    EXPECT_EQ(view->getStartPerson()->person(), sam);
}

TEST_F(ExplorationGeneration, ACardOfADeletedPersonDisappearsAndADeletedStartPersonClearsTheView)
{
    view->setManagedObjectContext(&context());
    view->generateViewForPerson(sam);
    ASSERT_NE(card(sue), nullptr);
    ASSERT_TRUE(ContextOperations::removePerson(context(), sue).ok());
    context().processPendingChanges();
    QTRY_COMPARE(card(sue), nullptr);
    EXPECT_EQ(view->getStartPerson()->person(), sam);

    // Carl is selected before he is deleted, so the selection has to move to another card and must
    // not stay on his.
    view->setSelectedPerson(card(carl));
    ASSERT_TRUE(ContextOperations::removePerson(context(), carl).ok());
    context().processPendingChanges();
    QTRY_COMPARE(card(carl), nullptr);
    EXPECT_NE(view->selectedPerson(), nullptr) << "a generation with selection on selects the start card";

    ASSERT_TRUE(ContextOperations::removePerson(context(), sam).ok());
    context().processPendingChanges();
    // Ann, Bea and others are still in the document, yet the view empties: it does not pick a new
    // start person by itself.
    QTRY_VERIFY(view->personRows().empty());
    EXPECT_EQ(view->getStartPerson(), nullptr);
    EXPECT_EQ(card(sam), nullptr);
}

} // namespace
