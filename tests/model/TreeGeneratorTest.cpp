/*
 * Runs the tree generator on document contexts and checks what it promises: the same tree for the
 * same seed, the exact number of persons, families linked over generations, a clean undo state,
 * scattered places and the refusal of a negative count. A tree refers to persons and families that
 * live in the context it was generated into, so that context must stay alive while the tree is
 * read. Tests that need several trees, or an untouched document, take a new context for each run.
 */
#include "tests/model/ModelFixture.h"

#include "model/Coordinate.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QPair>
#include <QSet>
#include <QStringList>

namespace {

// Name, birth and death of every person, in creation order.
QStringList treeLines(const TreeGenerator::Tree &tree)
{
    QStringList lines;
    for (const Person *person : tree.persons)
        lines.append(person->fullName() + u'|' + person->birthDate().value_or(QString()) + u'|' +
                     person->deathDate().value_or(QString()));
    return lines;
}

class TreeGeneratorTest : public ModelFixture {
protected:
    // A further context on its own file, so trees of several runs do not mix.
    std::unique_ptr<ObjectContext> newContext()
    {
        // Counting m_files up before use gives Tree1, Tree2 and so on, so that no two contexts of
        // a test share a file.
        auto created = std::make_unique<ObjectContext>(documentModel());
        const Result<void> opened =
            created->openStore(m_folder.filePath(QStringLiteral("Tree%1.arbsql").arg(++m_files)));
        EXPECT_TRUE(opened.ok()) << opened.error().toStdString();
        return created;
    }

    TreeGenerator::Tree generate(ObjectContext &context, int persons, std::uint32_t seed)
    {
        // A failure is recorded and an empty tree returned, so the caller goes on without touching
        // a missing result.
        Result<TreeGenerator::Tree> tree = TreeGenerator::generate(context, {persons, seed});
        EXPECT_TRUE(tree.ok()) << tree.error().toStdString();
        return tree.ok() ? *tree : TreeGenerator::Tree{};
    }

private:
    // The folder goes with the fixture, after the contexts, which are local to the tests and so
    // closed by then.
    QTemporaryDir m_folder;
    int m_files = 0;
};

TEST_F(TreeGeneratorTest, SameSeedGivesSameNamesAndDates)
{
    const QStringList first = treeLines(generate(context(), 500, 7));
    auto second = newContext();
    const QStringList again = treeLines(generate(*second, 500, 7));
    EXPECT_EQ(first, again);
    auto third = newContext();
    EXPECT_NE(first, treeLines(generate(*third, 500, 8)));
    ASSERT_FALSE(first.isEmpty());
    // A line reads name, birth, death, and a missing date leaves its field empty, so field 1 is
    // the birth date.
    EXPECT_FALSE(first.front().split(u'|').at(1).isEmpty()) << "every person has a birth date";
}

TEST_F(TreeGeneratorTest, CreatesExactlyTheCountInFamiliesOverGenerations)
{
    // The small counts are the edges where there are hardly enough persons for a family; the
    // checks of the shape need the 1000.
    for (const int count : {0, 1, 2, 3, 1000}) {
        SCOPED_TRACE(count);
        auto context = newContext();
        const TreeGenerator::Tree tree = generate(*context, count, 3);
        EXPECT_EQ(tree.persons.size(), count);
        for (Person *person : tree.persons) {
            // Roots are the persons without parents in the tree; anyone else must be a child in
            // some family.
            if (!tree.roots.contains(person)) {
                EXPECT_FALSE(person->familiesWithPersonAsChild().isEmpty())
                    << person->fullName().toStdString();
            }
        }
        if (count == 1000) {
            EXPECT_LT(tree.roots.size(), count / 10);
            // Grandchildren exist: some child's parent is itself a child.
            bool deep = false;
            for (Family *family : tree.families) {
                // Only the man's side is looked at, and a family may lack him; one man who is
                // himself a child proves the third generation.
                const Person *man = family->man();
                deep = deep || (man && !man->familiesWithPersonAsChild().isEmpty());
            }
            EXPECT_TRUE(deep);
            int married = 0;
            for (Family *family : tree.families)
                married += family->marriageDate().has_value() ? 1 : 0;
            EXPECT_EQ(married, tree.families.size());
        }
    }
}

TEST_F(TreeGeneratorTest, LeavesNothingToUndoAndUndoWorkingAfterwards)
{
    auto context = newContext();
    generate(*context, 50, 2);
    UndoManager *undo = context->undoManager();
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->canUndo());
    // Registration must be on again after the run, or later edits could not be undone.
    EXPECT_TRUE(undo->isUndoRegistrationEnabled());
}

TEST_F(TreeGeneratorTest, WorldPlacesScatterTheCoordinatesOverTheGlobe)
{
    TreeGenerator::Options options;
    options.persons = 2000;
    options.worldPlaces = 500;
    ASSERT_TRUE(TreeGenerator::generate(context(), options).ok());
    QSet<QPair<double, double>> positions;
    int north = 0, south = 0, west = 0, east = 0;
    const auto events = context().executeFetchRequest(FetchRequest(QStringLiteral("Event")));
    ASSERT_TRUE(events);
    for (ManagedObject *object : *events) {
        const auto *coordinate = static_cast<const Coordinate *>(static_cast<Event *>(object)->coordinate());
        // Events without a place have no coordinate and are left out.
        if (!coordinate)
            continue;
        positions.insert({coordinate->latitude(), coordinate->longitude()});
        (coordinate->latitude() > 0 ? north : south) += 1;
        (coordinate->longitude() > 0 ? east : west) += 1;
    }
    EXPECT_GT(positions.size(), 300);
    EXPECT_LE(positions.size(), 500);
    // The sides count events while positions counts distinct places: with 400 places, each half of
    // the globe needs more than 100 events.
    for (const int side : {north, south, west, east})
        EXPECT_GT(side, int(positions.size()) / 4);
}

TEST_F(TreeGeneratorTest, RefusesANegativeCount)
{
    EXPECT_FALSE(TreeGenerator::generate(context(), {-1, 1}).ok());
}

} // namespace
