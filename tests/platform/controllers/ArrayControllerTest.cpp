/*
 * Drives an ArrayController with changes to managed objects and checks its rows, signals and
 * selection. Objects are made or changed in an ObjectContext, processPendingChanges() passes the
 * collected changes on, and the controller filters and sorts them and reports the result as row
 * signals, which SignalLog writes down. After changing the objects themselves, a test therefore
 * calls processPendingChanges() before it looks at the rows. The long-running tests compare a
 * controller that has lived through many changes with one built afresh with the same settings;
 * both must show the same objects in the same order.
 */
#include "platform/controllers/ArrayController.h"

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "tests/platform/controllers/ControllerTestSupport.h"

#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>

#include <ctime>
#include <functional>

namespace {

class ArrayControllerTest : public ControllerTest {
protected:
    // Gives the rows as texts in their present order, by full name unless another key is named, so
    // a test can compare them with a plain list.
    static QStringList names(const ArrayController &controller, const char *key = "fullName")
    {
        QStringList result;
        for (const ManagedObject *object : controller.arrangedObjects())
            result.append(object->stringForKey(str(key)));
        return result;
    }

    static QList<SortDescriptor> byLastThenFirst()
    {
        return {SortDescriptor(str("lastName"), true, SortDescriptor::Comparison::CaseInsensitiveCompare),
                SortDescriptor(str("firstName"), true, SortDescriptor::Comparison::CaseInsensitiveCompare)};
    }

    // Shows every object of the entity sorted by the order, sorted once more: the first sort of a
    // content keeps no sort keys, the second keeps them for the sorts after it.
    void showKeepingSortKeys(ArrayController &controller, const char *entity,
                             const QList<SortDescriptor> &order)
    {
        controller.setSortDescriptors(order);
        controller.setEntityContent(&context, str(entity));
        controller.setSortDescriptors(order);
    }
};

// Records the controller's row signals as text, so a test states the whole sequence it expects.
struct SignalLog {
    // The slots write into this object through the captured pointer, so the log must stay where it
    // was made for as long as the controller can signal. It hears what comes after its
    // construction; tests make it once the content is set, which keeps the first arrangement out
    // of the list.
    explicit SignalLog(ArrayController &controller)
    {
        QObject::connect(
            &controller, &ArrayController::rowsInserted, &controller,
            [this](int first, int last) { events << QStringLiteral("insert %1-%2").arg(first).arg(last); });
        QObject::connect(
            &controller, &ArrayController::rowsRemoved, &controller,
            [this](int first, int last) { events << QStringLiteral("remove %1-%2").arg(first).arg(last); });
        QObject::connect(&controller, &ArrayController::rowMoved, &controller, [this](int from, int to) {
            events << QStringLiteral("move %1>%2").arg(from).arg(to);
        });
        QObject::connect(&controller, &ArrayController::rowChanged, &controller,
                         [this](int row) { events << QStringLiteral("change %1").arg(row); });
        QObject::connect(&controller, &ArrayController::rearranged, &controller,
                         [this] { events << QStringLiteral("rearrange"); });
    }
    // Hands over the recorded signals and leaves an empty list, so each check sees what happened
    // since the one before.
    QStringList take() { return std::exchange(events, {}); }
    QStringList events;
};

TEST_F(ArrayControllerTest, EntityContentIsSortedByEveryDescriptorInTurn)
{
    // anton is created after carl and both are Adlers, so his place before carl comes from the
    // second descriptor and not from the order of creation.
    person("Anna", "Berg");
    person("carl", "Adler");
    person("Bert", "berg");
    person("anton", "Adler");
    insert(context, str("Family")); // another entity stays out
    context.processPendingChanges();

    ArrayController controller;
    controller.setSortDescriptors(byLastThenFirst());
    controller.setEntityContent(&context, str("Person"));
    EXPECT_EQ(names(controller),
              QStringList({str("anton Adler"), str("carl Adler"), str("Anna Berg"), str("Bert berg")}));
    EXPECT_EQ(controller.content().size(), 4u);

    // Without descriptors the content keeps its order of creation.
    controller.setSortDescriptors({});
    EXPECT_EQ(names(controller),
              QStringList({str("Anna Berg"), str("carl Adler"), str("Bert berg"), str("anton Adler")}));
}

TEST_F(ArrayControllerTest, SubEntitiesBelongToTheContentOfTheirParent)
{
    person("Anna", "Berg");
    insert(context, str("Family"));
    insert(context, str("Note"));
    context.processPendingChanges();
    ArrayController controller;
    controller.setEntityContent(&context, str("SourceContainer"));
    EXPECT_EQ(controller.count(), 2) << "Person and Family are source containers, Note is not";

    // An unknown entity name leaves an empty controller that can still be asked: inserting gives
    // null instead of an object.
    controller.setEntityContent(&context, str("NoSuchEntity"));
    EXPECT_EQ(controller.count(), 0);
    EXPECT_EQ(controller.insertNewObject(), nullptr);
}

TEST_F(ArrayControllerTest, SingleChangesUpdateRowByRowWithoutRearranging)
{
    ManagedObject *anna = person("Anna", "Berg");
    person("Carl", "Adler");
    ManagedObject *eva = person("Eva", "Zorn");
    context.processPendingChanges();
    ArrayController controller;
    controller.setSortDescriptors(byLastThenFirst());
    controller.setEntityContent(&context, str("Person"));
    SignalLog log(controller);

    person("Bea", "Mohr");
    context.processPendingChanges();
    // Sorted, the list is Adler, Berg, Zorn; Mohr comes between Berg and Zorn, which is row 2.
    EXPECT_EQ(log.take(), QStringList({str("insert 2-2")}));

    set(anna, str("lastName"), str("Zuber")); // Berg -> last
    context.processPendingChanges();
    // The target of a move counts the rows as they stood before it, as in Qt's beginMoveRows():
    // behind the last of four rows is 4. Once Anna has left row 1 the others close up, so she ends
    // in row 3, and the change signal names that final row.
    EXPECT_EQ(log.take(), QStringList({str("move 1>4"), str("change 3")}));
    EXPECT_EQ(names(controller),
              QStringList({str("Carl Adler"), str("Bea Mohr"), str("Eva Zorn"), str("Anna Zuber")}));

    set(eva, str("firstName"), str("Evi")); // stays in place
    context.processPendingChanges();
    EXPECT_EQ(log.take(), QStringList({str("change 2")}));

    set(anna, str("lastName"), str("Aal")); // last -> first
    context.processPendingChanges();
    // On the way up nothing closes up in front of the target, so the move and the change name the
    // same row 0.
    EXPECT_EQ(log.take(), QStringList({str("move 3>0"), str("change 0")}));

    ASSERT_TRUE(context.deleteObject(eva).ok());
    context.processPendingChanges();
    EXPECT_EQ(log.take(), QStringList({str("remove 3-3")}));
    EXPECT_EQ(names(controller), QStringList({str("Anna Aal"), str("Carl Adler"), str("Bea Mohr")}));

    // An object of another entity changes nothing here.
    insert(context, str("Note"));
    context.processPendingChanges();
    EXPECT_TRUE(log.take().isEmpty());
}

TEST_F(ArrayControllerTest, ManyChangesAtOnceRearrangeOnce)
{
    ArrayController controller;
    // The four insertions below arrive in one batch and pass the threshold of 3, so the controller
    // arranges afresh and sends one rearranged signal instead of single insertions.
    controller.setBulkChangeThreshold(3);
    controller.setSortDescriptors(byLastThenFirst());
    controller.setEntityContent(&context, str("Person"));
    SignalLog log(controller);
    for (const char *last : {"D", "C", "B", "A"})
        person("X", last);
    context.processPendingChanges();
    EXPECT_EQ(log.take(), QStringList({str("rearrange")}));
    EXPECT_EQ(names(controller, "lastName"), QStringList({str("A"), str("B"), str("C"), str("D")}));
}

TEST_F(ArrayControllerTest, FilterAndSearchFollowChangesOfTheObjects)
{
    ManagedObject *jose = person("José", "Núñez");
    ManagedObject *anna = person("Anna", "Berg");
    person("Hans", "Nunes");
    context.processPendingChanges();
    ArrayController controller;
    controller.setSortDescriptors(byLastThenFirst());
    controller.setSearchKeyPath(str("fullName"));
    controller.setEntityContent(&context, str("Person"));

    struct Case {
        const char *search;
        QStringList expected;
    };
    const Case cases[] = {
        {"jose", {str("José Núñez")}},
        {"NUN", {str("Hans Nunes"), str("José Núñez")}},
        {"ñe", {str("Hans Nunes"), str("José Núñez")}}, // diacritics ignored on both sides
        {"", {str("Anna Berg"), str("Hans Nunes"), str("José Núñez")}},
        {"zzz", {}},
    };
    // Search text and full name are both folded before they are compared: "ñe" becomes "ne", which
    // lies in "nunes" and in "nunez".
    for (const Case &c : cases) {
        controller.setSearchString(str(c.search));
        EXPECT_EQ(names(controller), c.expected) << c.search;
    }

    controller.setSearchString(str("nun"));
    SignalLog log(controller);
    set(anna, str("lastName"), str("Nunberg")); // now found
    context.processPendingChanges();
    // Nunberg sorts before Nunes and Núñez, so Anna's row is inserted at 0. José, renamed below,
    // then stands in row 2.
    EXPECT_EQ(log.take(), QStringList({str("insert 0-0")}));
    set(jose, str("lastName"), str("Perez")); // no longer found: the cached folded text was dropped
    context.processPendingChanges();
    EXPECT_EQ(log.take(), QStringList({str("remove 2-2")}));

    auto female = Predicate::parse(str("isFemale == 1"));
    ASSERT_TRUE(female.ok());
    controller.setSearchString({});
    controller.setFilterPredicate(*female);
    EXPECT_EQ(controller.count(), 0);
    set(anna, str("isFemale"), true);
    context.processPendingChanges();
    // Clearing the search and setting the filter rearrange once each, the latter down to no rows,
    // as nobody passes yet. The change to Anna then brings in a single row.
    EXPECT_EQ(log.take(), QStringList({str("rearrange"), str("rearrange"), str("insert 0-0")}));
}

TEST_F(ArrayControllerTest, SearchTermsMustAllBeFoundAndNarrowWithoutSortingAgain)
{
    person("Anna", "Berg");
    person("Bert", "Ångström");
    person("Carl", "Abt");
    person("Ann", "Bergen");
    context.processPendingChanges();
    ArrayController controller;
    controller.setSortDescriptors(byLastThenFirst());
    controller.setSearchKeyPath(str("fullName"));
    controller.setEntityContent(&context, str("Person"));
    SignalLog log(controller);

    struct Case {
        QStringList terms;
        QStringList expected;
        int rearrangements; // a change that leaves the same folded terms rearranges nothing
    };
    // (Case folding decomposes "Å", so "Ångström" sorts among the A's.)
    const Case cases[] = {
        {{str("a")}, {str("Carl Abt"), str("Bert Ångström"), str("Anna Berg"), str("Ann Bergen")}, 1},
        {{str("a"), str("berg")}, {str("Anna Berg"), str("Ann Bergen")}, 1},
        {{str("BERG"), str("A")}, {str("Anna Berg"), str("Ann Bergen")}, 0},
        {{str("ann"), str("bergen")}, {str("Ann Bergen")}, 1},
        {{str("ann")}, {str("Anna Berg"), str("Ann Bergen")}, 1},
        {{str("angst")}, {str("Bert Ångström")}, 1},
        {{str("t"), str("a"), str("b")}, {str("Carl Abt"), str("Bert Ångström")}, 1},
        {{}, {str("Carl Abt"), str("Bert Ångström"), str("Anna Berg"), str("Ann Bergen")}, 1},
    };
    // The expected counts depend on the case before: {"BERG", "A"} folds to the terms that {"a",
    // "berg"} has already set, in another order, and so costs no rearrangement. Going from {"ann",
    // "bergen"} back to {"ann"} must return Anna Berg to her place before Ann Bergen.
    for (const Case &c : cases) {
        controller.setSearchTerms(c.terms);
        const QString what = c.terms.join(u'|');
        EXPECT_EQ(names(controller), c.expected) << what.toStdString();
        EXPECT_EQ(log.take().count(str("rearrange")), c.rearrangements) << what.toStdString();
        // The search string follows the terms as they were given, even where their folded form is
        // unchanged and the rows stay as they are.
        EXPECT_EQ(controller.searchString(), c.terms.join(u' '));
    }

    // A person renamed while filtered out comes back at the place of the new name.
    controller.setSearchTerms({str("berg")});
    ManagedObject *carl = nullptr;
    // The search hides Carl at this point, so he is looked up in content(), which holds the
    // objects before filtering.
    for (ManagedObject *object : controller.content()) {
        if (object->stringForKey(str("firstName")) == str("Carl"))
            carl = object;
    }
    ASSERT_NE(carl, nullptr);
    set(carl, str("lastName"), str("Zeller"));
    context.processPendingChanges();
    controller.setSearchTerms({});
    EXPECT_EQ(names(controller),
              QStringList({str("Bert Ångström"), str("Anna Berg"), str("Ann Bergen"), str("Carl Zeller")}));
}

// Several search texts: each term must lie in one of them, as the per-word OR of CONTAINS[cd]
// joined by AND would find; a change along a searched path reaches the family.
TEST_F(ArrayControllerTest, SearchTermsOverSeveralKeyPathsMatchThePerWordPredicate)
{
    // A null partner is left unset, so families with one partner or none are searched as well.
    const auto family = [this](ManagedObject *man, ManagedObject *woman) {
        ManagedObject *made = insert(context, str("Family"));
        if (man)
            set(made, str("man"), KeyValueCoding::toVariant(man));
        if (woman)
            set(made, str("woman"), KeyValueCoding::toVariant(woman));
        return made;
    };
    ManagedObject *ann = person("Ann", "Lee");
    family(ann, person("Bo", "Kim"));
    family(person("José", "Núñez"), nullptr);
    family(nullptr, person("Lena", "Ekberg"));
    family(nullptr, nullptr);
    context.processPendingChanges();
    ArrayController controller;
    controller.setSortDescriptors({SortDescriptor(str("man.fullName"), true)});
    controller.setSearchKeyPaths({str("man.fullName"), str("woman.fullName")});
    controller.setEntityContent(&context, str("Family"));

    // Finds the families by a fetch, as the yardstick for the controller. Each term adds a
    // condition with two placeholders, hence it goes into the arguments twice: "ann" and "kim"
    // give ann, ann, kim, kim. Without terms no predicate is set and the fetch returns the
    // families unfiltered.
    const auto byPredicate = [this](const QStringList &terms) {
        QStringList conditions;
        QVariantList arguments;
        for (const QString &term : terms) {
            conditions.append(str("(man.fullName CONTAINS[cd] %@ OR woman.fullName CONTAINS[cd] %@)"));
            arguments << term << term;
        }
        FetchRequest request(str("Family"));
        if (!terms.isEmpty())
            request.setPredicate(*Predicate::parse(conditions.join(str(" AND ")), arguments));
        QSet<ManagedObject *> found;
        const Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(request);
        // ASSERT cannot be used in a lambda that returns a value; after a failed fetch the loop
        // runs over an empty list instead of reading a missing result.
        EXPECT_TRUE(fetched);
        for (ManagedObject *object : fetched ? *fetched : QList<ManagedObject *>())
            found.insert(object);
        return found;
    };
    // Ann Lee and Bo Kim are one family. If their names were joined without a gap, "leebo" would
    // be found in "ann leebo kim", although it lies in neither name.
    const QStringList cases[] = {
        {str("lee")},
        {str("ann"), str("kim")}, // one word in each partner
        {str("leebo")},           // across the two partners: nowhere
        {str("eebo")},
        {str("NUNEZ")}, // diacritics and case ignored
        {str("e")},
        {str("e"), str("berg")},
        {str("lee"), str("zzz")},
        {str("lee") + QChar(u'\0') + str("bo")}, // the text that separates the partners is no wildcard
        {},
    };
    for (const QStringList &terms : cases) {
        controller.setSearchTerms(terms);
        const auto &shown = controller.arrangedObjects();
        // Sets are compared, because the fetch asks for no order.
        const QSet<ManagedObject *> arranged(shown.cbegin(), shown.cend());
        EXPECT_EQ(arranged, byPredicate(terms)) << terms.join(u'|').toStdString();
    }

    controller.setSearchTerms({str("carl")});
    EXPECT_EQ(controller.count(), 0);
    set(ann, str("firstName"), str("Carl"));
    // The family itself was not changed, just the person it points to. The controller has to trace
    // the change back along man.fullName, a value that in turn depends on firstName.
    context.processPendingChanges();
    EXPECT_EQ(controller.count(), 1) << "the man's new name was searched";
}

TEST_F(ArrayControllerTest, RelationshipContentFollowsTheRelationshipOnly)
{
    ManagedObject *anna = person("Anna", "Berg");
    ManagedObject *carl = person("Carl", "Adler");
    ManagedObject *birth = insert(context, str("Event"));
    set(birth, str("place"), str("Bonn"));
    set(birth, str("person"), obj(anna));
    context.processPendingChanges();

    ArrayController controller;
    controller.setSortDescriptors({SortDescriptor(str("place"))});
    controller.setRelationshipContent(anna, str("events"));
    ASSERT_EQ(controller.count(), 1);
    SignalLog log(controller);

    ManagedObject *other = insert(context, str("Event"));
    set(other, str("place"), str("Aachen"));
    set(other, str("person"), obj(carl));
    context.processPendingChanges();
    EXPECT_TRUE(log.take().isEmpty()) << "another person's event";

    ManagedObject *move = insert(context, str("Event"));
    set(move, str("place"), str("Aachen"));
    context.processPendingChanges();
    // The event was created and processed without an owner first, so its row appears because of
    // the relationship and not because of the creation. Aachen sorts before Bonn, hence row 0.
    ASSERT_TRUE(anna->addObject(str("events"), move).ok());
    context.processPendingChanges();
    EXPECT_EQ(log.take(), QStringList({str("insert 0-0")}));

    // Reassigned to Carl: it leaves Anna's list.
    set(move, str("person"), obj(carl));
    context.processPendingChanges();
    EXPECT_EQ(log.take(), QStringList({str("remove 0-0")}));

    // The controller's own insert makes an event of Anna and selects it.
    ManagedObject *made = controller.insertNewObject();
    ASSERT_TRUE(made);
    // Inserting into a relationship content also ties the new object to the owner; without that it
    // would not belong to the list it was made in.
    EXPECT_EQ(made->objectForKey(str("person")), anna);
    EXPECT_EQ(controller.selectedObject(), made);
    EXPECT_EQ(controller.count(), 2);

    // Removing from the relationship keeps the object unless asked to delete it.
    ASSERT_TRUE(controller.removeObjects({made}).ok());
    EXPECT_EQ(controller.count(), 1);
    EXPECT_FALSE(made->isDeleted());
    controller.setDeletesObjectsOnRemove(true);
    ASSERT_TRUE(controller.removeObjects({birth}).ok());
    EXPECT_TRUE(birth->isDeleted());
    EXPECT_EQ(controller.count(), 0);

    // This is still Carl's event, and Anna's list is empty by now; adding it makes it her one row.
    ASSERT_TRUE(controller.addObject(other));
    EXPECT_EQ(controller.count(), 1);
    ASSERT_TRUE(context.deleteObject(anna).ok());
    context.processPendingChanges();
    EXPECT_EQ(controller.count(), 0) << "the owner went";
    // The controller lets go of the deleted owner, so callers cannot pick up a pointer to it here.
    EXPECT_EQ(controller.contentOwner(), nullptr);
}

TEST_F(ArrayControllerTest, ArrayContentKeepsItsObjectsOnly)
{
    ManagedObject *anna = person("Anna", "Berg");
    ManagedObject *carl = person("Carl", "Adler");
    person("Bert", "Cohn");
    ManagedObject *event = insert(context, str("Event"));
    context.processPendingChanges();

    ArrayController controller;
    controller.setSortDescriptors(byLastThenFirst());
    // Another entity and a repeated object are left out.
    controller.setArrayContent(&context, str("Person"), {anna, carl, anna, event});
    EXPECT_EQ(names(controller), QStringList({str("Carl Adler"), str("Anna Berg")}));

    // A later object never joins; a change is sorted in; a deletion leaves.
    person("Aaron", "Aal");
    context.processPendingChanges();
    EXPECT_EQ(controller.count(), 2);
    set(anna, str("lastName"), str("Aaberg"));
    context.processPendingChanges();
    EXPECT_EQ(names(controller), QStringList({str("Anna Aaberg"), str("Carl Adler")}));
    ASSERT_TRUE(context.deleteObject(carl).ok());
    context.processPendingChanges();
    EXPECT_EQ(names(controller), QStringList{str("Anna Aaberg")});

    // Switching to entity content gives the whole entity again.
    controller.setEntityContent(&context, str("Person"));
    // Anna, Bert and Aaron: Carl was deleted, and the two persons that the array had left out are
    // shown again.
    EXPECT_EQ(controller.count(), 3);
}

TEST_F(ArrayControllerTest, SelectionFollowsItsObjectsAndAvoidsEmptiness)
{
    ManagedObject *anna = person("Anna", "A");
    ManagedObject *bert = person("Bert", "B");
    ManagedObject *carl = person("Carl", "C");
    context.processPendingChanges();
    ArrayController controller;
    controller.setSortDescriptors({SortDescriptor(str("lastName"))});
    // Connected before the content is set, so that the first selection is counted.
    QSignalSpy selection(&controller, &ArrayController::selectionChanged);
    controller.setEntityContent(&context, str("Person"));
    EXPECT_EQ(controller.selectedObject(), anna) << "content selects its first row";
    EXPECT_EQ(selection.count(), 1);

    ASSERT_TRUE(controller.setSelectedObjects({bert}));
    EXPECT_FALSE(controller.setSelectedObjects({bert})) << "no change, no signal";
    set(bert, str("lastName"), str("Z"));
    context.processPendingChanges();
    // Renamed to Z, Bert goes behind Carl: the rows are A, C, Z and his is row 2.
    EXPECT_EQ(controller.selectionIndexes(), QList<int>({2})) << "the selection moved with its object";

    ASSERT_TRUE(context.deleteObject(bert).ok());
    context.processPendingChanges();
    // Bert stood in row 2 and two rows are left, so nothing has moved into his place and the last
    // row, Carl's, is taken.
    EXPECT_EQ(controller.selectedObject(), carl) << "the row at the lost object's place, or the last";

    controller.selectPrevious();
    EXPECT_EQ(controller.selectedObject(), anna);
    controller.selectPrevious();
    EXPECT_EQ(controller.selectedObject(), anna) << "stays at the first row";
    controller.selectNext();
    EXPECT_EQ(controller.selectedObject(), carl);

    // Index 7 lies beyond the two rows and is dropped; the valid indexes are still selected.
    ASSERT_TRUE(controller.setSelectionIndexes({0, 1, 7}));
    EXPECT_EQ(controller.selectedObjects(), QList<ManagedObject *>({anna, carl}));

    // With this on, a lost selection was replaced by another row; with it off, an empty selection
    // is accepted.
    controller.setAvoidsEmptySelection(false);
    EXPECT_TRUE(controller.setSelectedObjects({}));
    EXPECT_EQ(controller.selectedObject(), nullptr);

    // A filter drops selected objects it hides.
    controller.setAvoidsEmptySelection(true);
    ASSERT_TRUE(controller.setSelectedObjects({carl}));
    controller.setSearchKeyPath(str("fullName"));
    controller.setSearchString(str("anna"));
    // The search hides Carl, and as the selection is not to be empty, the one row that remains
    // takes over.
    EXPECT_EQ(controller.selectedObject(), anna);
}

TEST_F(ArrayControllerTest, RemovingTheSelectionDeletesObjectsOfAnEntityContent)
{
    ManagedObject *anna = person("Anna", "A");
    context.processPendingChanges();
    ArrayController controller;
    controller.setEntityContent(&context, str("Person"));
    // Anna is selected because setting the content selected its first row. For an entity content,
    // removing means deleting, without the setDeletesObjectsOnRemove() that the relationship
    // content needed. The count is right at once, with no call to processPendingChanges() in
    // between.
    ASSERT_TRUE(controller.removeSelectedObjects().ok());
    EXPECT_TRUE(anna->isDeleted());
    EXPECT_EQ(controller.count(), 0);
    // With no row left to choose, the selection is empty even though the controller avoids that
    // where it can.
    EXPECT_EQ(controller.selectedObject(), nullptr);
}

TEST_F(ArrayControllerTest, AChangeAlongASortPathMovesTheObjectsThatReachIt)
{
    ManagedObject *adam = person("Adam", "A");
    ManagedObject *bert = person("Bert", "B");
    ManagedObject *first = insert(context, str("Family"));
    ManagedObject *second = insert(context, str("Family"));
    set(first, str("man"), obj(adam));
    set(second, str("man"), obj(bert));
    context.processPendingChanges();

    ArrayController controller;
    controller.setSortDescriptors({SortDescriptor(str("man.lastName"))});
    controller.setEntityContent(&context, str("Family"));
    ASSERT_EQ(controller.indexOf(first), 0);
    SignalLog log(controller);

    set(adam, str("lastName"), str("Z"));
    context.processPendingChanges();
    // The person changed, but it is the family that moves: Adam's new last name puts the first
    // family behind the second. Target 2 counts both rows as before the move; the family ends in
    // row 1.
    EXPECT_EQ(log.take(), QStringList({str("move 0>2"), str("change 1")}));
    EXPECT_EQ(controller.indexOf(first), 1);

    // A shown path that is not a sort key still tells its row.
    controller.addObservedKeyPath(str("man.firstName"));
    set(bert, str("firstName"), str("Berta"));
    context.processPendingChanges();
    // The family of Bert stands in row 0 since the move. The first name does not affect its place,
    // so a change signal comes alone.
    EXPECT_EQ(log.take(), QStringList({str("change 0")}));
}

// After any sequence of changes the rows must be what a fresh arrangement gives.
TEST_F(ArrayControllerTest, IncrementalRowsMatchAFreshArrangement)
{
    // The fixed seed gives the same sequence in each run, so a failing step can be repeated.
    QRandomGenerator random(7);
    std::vector<ManagedObject *> people;
    // Six letters for each name give 36 full names, so within 400 steps equal names come up and
    // the short searches find something.
    const auto letter = [&random] { return QString(QChar(u'A' + random.bounded(6))); };
    // Searches that narrow, widen and replace each other, so that objects changed while filtered
    // out must come back in their sorted place.
    const QList<QStringList> searches{{},           {str("a")}, {str("a"), str("b")},
                                      {str("b a")}, {str("b")}, {str("f"), str("e")}};
    QStringList terms{str("a")};
    ArrayController controller;
    controller.setSortDescriptors(byLastThenFirst());
    controller.setSearchKeyPath(str("fullName"));
    controller.setSearchTerms(terms);
    controller.setEntityContent(&context, str("Person"));
    for (int step = 0; step < 400; ++step) {
        // 0 inserts, 1 and 2 rename, 3 deletes and 4 changes the search. With nobody there to
        // rename or delete, the step inserts.
        const int action = people.empty() ? 0 : random.bounded(5);
        if (action == 4) {
            // The terms are kept outside the loop, because the fresh controller of each step has
            // to search for the same ones. "b a" is a single term with a blank in it, which can be
            // found across first and last name, as in "B A".
            terms = searches.at(random.bounded(int(searches.size())));
            controller.setSearchTerms(terms);
        } else if (action == 0) {
            ManagedObject *object = insert(context, str("Person"));
            set(object, str("firstName"), letter());
            set(object, str("lastName"), letter());
            people.push_back(object);
        } else if (action == 3) {
            const size_t index = random.bounded(static_cast<quint32>(people.size()));
            ASSERT_TRUE(context.deleteObject(people[index]).ok());
            people.erase(people.begin() + static_cast<qsizetype>(index));
        } else {
            ManagedObject *object = people[random.bounded(static_cast<quint32>(people.size()))];
            set(object, str(action == 1 ? "firstName" : "lastName"), letter());
        }
        // Processed after each step, so the controller updates its rows change by change instead
        // of in one large batch.
        context.processPendingChanges();

        ArrayController fresh;
        fresh.setSortDescriptors(byLastThenFirst());
        fresh.setSearchKeyPath(str("fullName"));
        fresh.setSearchTerms(terms);
        fresh.setEntityContent(&context, str("Person"));
        // Both lists point into the same context, so equality means the same objects in the same
        // order, equal names included. ASSERT stops at the first step that differs, since later
        // ones could carry the same difference on.
        ASSERT_EQ(controller.arrangedObjects(), fresh.arrangedObjects()) << "after step " << step;
    }
}

// A list as large as a document's persons is sorted in parts that are merged: the order must be
// that of one sort, ties in key order, for a few numbers of parts.
TEST_F(ArrayControllerTest, ALargeContentSortsAsOneSortWould)
{
    QRandomGenerator random(11);
    // Gives one or two letters from a to e in either case, as the upper bound 3 is exclusive.
    // Ignoring case that makes 5 + 25 = 30 words and 900 pairs of names for at least 40000
    // persons, so ties are certain and their order is put to the test.
    const auto word = [&random] {
        QString text;
        for (int i = random.bounded(1, 3); i > 0; --i)
            text.append(QChar((random.bounded(2) ? u'a' : u'A') + random.bounded(5)));
        return text;
    };
    for (const int count : {40000, 70000}) {
        ObjectContext large{genealogyModel()};
        std::vector<ManagedObject *> expected;
        for (int i = 0; i < count; ++i) {
            ManagedObject *object = insert(large, str("Person"));
            set(object, str("firstName"), word());
            set(object, str("lastName"), word());
            expected.push_back(object);
        }
        large.processPendingChanges();
        // Sorting by primary key first and then stably by name leaves persons of equal names in
        // key order, which gives the expected rows without the controller's own sorting.
        std::stable_sort(
            expected.begin(), expected.end(),
            [](const ManagedObject *a, const ManagedObject *b) { return a->primaryKey() < b->primaryKey(); });
        std::stable_sort(
            expected.begin(), expected.end(), [](const ManagedObject *a, const ManagedObject *b) {
                for (const char *key : {"lastName", "firstName"}) {
                    if (const int order =
                            a->stringForKey(str(key)).compare(b->stringForKey(str(key)), Qt::CaseInsensitive))
                        return order < 0;
                }
                return false;
            });

        ArrayController controller;
        controller.setSortDescriptors(byLastThenFirst());
        controller.setEntityContent(&large, str("Person"));
        ASSERT_EQ(controller.arrangedObjects().size(), expected.size()) << count;
        EXPECT_TRUE(controller.arrangedObjects() == expected) << count << " persons";
    }
}

// A long list keeps its objects' sort keys from one whole sort to the next (sorting by another
// column and back): whatever changed in between must sort by its new values, as in a fresh list.
TEST_F(ArrayControllerTest, ALongListSortedAgainSortsChangedObjectsByTheirNewValues)
{
    QRandomGenerator random(5);
    const auto text = [&random](int length) {
        QString result;
        for (int i = 0; i < length; ++i)
            result.append(QChar((random.bounded(2) ? u'a' : u'A') + random.bounded(4)));
        return result;
    };
    std::vector<ManagedObject *> people;
    const auto add = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ManagedObject *object = insert(context, str("Person"));
            set(object, str("firstName"), text(2));
            set(object, str("lastName"), text(2));
            people.push_back(object);
        }
    };
    // Changes in parts below the bulk threshold, so that they arrive object by object.
    const auto rename = [&](size_t first, size_t count, int length) {
        // Odd positions get a new first name and even ones a new last name, so both sort orders
        // are affected. What is left after the last full thousand is processed by the loop over
        // the steps.
        for (size_t i = first; i < first + count; ++i) {
            set(people[i], str(i % 2 ? "firstName" : "lastName"), text(length));
            if ((i - first) % 1000 == 999)
                context.processPendingChanges();
        }
    };
    add(3000);
    context.processPendingChanges();

    const QList<SortDescriptor> byFirstThenLast{byLastThenFirst().at(1), byLastThenFirst().at(0)};
    ArrayController controller;
    controller.setSortDescriptors(byLastThenFirst());
    controller.setEntityContent(&context, str("Person"));
    // This is the second sort of the content, the one from which sort keys are kept, so the steps
    // below start with kept keys.
    controller.setSortDescriptors(byFirstThenLast);

    const struct {
        const char *what;
        std::function<void()> change;
    } steps[] = {
        {"nothing changed", [] {}},
        {"a few names changed", [&] { rename(100, 40, 2); }},
        {"persons deleted and added",
         [&] {
             // Deleted persons leave the vector too, since later steps rename by position in it.
             // As many are added again, which keeps the number at 3000.
             for (int i = 0; i < 30; ++i) {
                 const size_t index = random.bounded(quint32(people.size()));
                 ASSERT_TRUE(context.deleteObject(people[index]).ok());
                 people.erase(people.begin() + qsizetype(index));
             }
             add(30);
         }},
        // Long names, then most of them again: the keys of the first ones are left behind in bulk,
        // and the others must still be found.
        {"every name made long", [&] { rename(0, people.size(), 800); }},
        {"most long names changed", [&] { rename(0, people.size() - 200, 800); }},
        {"a descending order",
         [&] { controller.setSortDescriptors({SortDescriptor(str("lastName"), false)}); }},
    };
    for (const auto &step : steps) {
        // The order matters: the change reaches the controller through the processed changes, and
        // after that the sorts below may reuse the keys kept from earlier ones.
        step.change();
        context.processPendingChanges();
        for (const QList<SortDescriptor> &descriptors : {byLastThenFirst(), byFirstThenLast}) {
            controller.setSortDescriptors(descriptors);
            ArrayController fresh;
            fresh.setSortDescriptors(descriptors);
            fresh.setEntityContent(&context, str("Person"));
            ASSERT_EQ(controller.count(), fresh.count()) << step.what;
            EXPECT_TRUE(controller.arrangedObjects() == fresh.arrangedObjects()) << step.what;
        }
    }
}

// The kept keys of objects sorted by another object's value go when that object changes.
TEST_F(ArrayControllerTest, ALongListSortedAgainFollowsChangesAlongItsSortPaths)
{
    std::vector<ManagedObject *> men;
    for (int i = 0; i < 2500; ++i) {
        // The 2500 men share the 50 last names "0" to "49", so 50 families are equal for each name
        // and their order among themselves is compared too.
        ManagedObject *man = person("M", qPrintable(QString::number(i % 50)));
        set(insert(context, str("Family")), str("man"), obj(man));
        men.push_back(man);
    }
    context.processPendingChanges();
    const QList<SortDescriptor> byMan{SortDescriptor(str("man.lastName"))};
    ArrayController controller;
    showKeepingSortKeys(controller, "Family", byMan);
    // Every seventh man from the start gets a new last name: the one at 7 goes from "7" to "1".
    // The families themselves are untouched, so their kept keys have to be dropped because of the
    // men.
    for (int i = 0; i < 40; ++i)
        set(men[size_t(i * 7)], str("lastName"), QString::number(i));
    context.processPendingChanges();
    // Sorts by another column and then back, so that the second call could pick up keys kept for
    // man.lastName.
    controller.setSortDescriptors({SortDescriptor(str("creationDate")), byMan.front()});
    controller.setSortDescriptors(byMan);

    ArrayController fresh;
    fresh.setSortDescriptors(byMan);
    fresh.setEntityContent(&context, str("Family"));
    EXPECT_TRUE(controller.arrangedObjects() == fresh.arrangedObjects());
}

// Local times are ordered by the moment they name, which the time zone decides: a sort after the
// zone changed orders by the new one, also when it could reuse its keys.
TEST_F(ArrayControllerTest, ASortAfterTheTimeZoneChangedOrdersByTheNewZone)
{
    const QByteArray zone = qgetenv("TZ");
    // Changing the variable is not enough: tzset() makes the C library read it again.
    const auto setZone = [](const QByteArray &name) {
        qputenv("TZ", name);
        tzset();
    };
    setZone("Europe/Berlin");
    // These dates run from 1990 into 1995, well before the two of 2030 that are compared below;
    // they make the list long without coming between those two.
    for (int i = 0; i < 2100; ++i)
        set(person("P", "Q"), str("creationDate"),
            QDateTime(QDate(1990, 1, 1).addDays(i), QTime(8, 0), QTimeZone::utc()));
    ManagedObject *utc = person("U", "U");
    set(utc, str("creationDate"), QDateTime(QDate(2030, 1, 1), QTime(11, 30), QTimeZone::utc()));
    ManagedObject *local = person("L", "L");
    set(local, str("creationDate"), QDateTime(QDate(2030, 1, 1), QTime(12, 0))); // 11:00 UTC in Berlin
    context.processPendingChanges();

    const QList<SortDescriptor> byDate{SortDescriptor(str("creationDate"))};
    ArrayController controller;
    showKeepingSortKeys(controller, "Person", byDate);
    // In January 12:00 in Berlin is 11:00 UTC, half an hour before the other person's 11:30 UTC.
    EXPECT_LT(controller.indexOf(local), controller.indexOf(utc));

    setZone("UTC");
    controller.setSortDescriptors(byDate);
    // Read as UTC, the same local time is 12:00 and comes after 11:30. No object changed, so keys
    // kept from the Berlin sort would still give the old order.
    EXPECT_GT(controller.indexOf(local), controller.indexOf(utc));
    setZone(zone);
}

} // namespace
