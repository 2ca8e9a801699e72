/*
 * Tests the object graph in memory: insertion, conversion of values, relationships, delete rules,
 * change reports, undo, object IDs and fetching. Each test gets a fresh context without a store
 * file and builds a small family tree in it. Edits collect as pending changes until
 * processPendingChanges() or the end of the event-loop turn, which sends the reports to the
 * observers; the end of the turn also closes the undo group. Tests that depend on separate groups
 * or reports therefore place these calls between their edits.
 */
#include "platform/store/ObjectContext.h"
#include "tests/support/ScopeGuard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/UndoManager.h"
#include "tests/platform/store/GenealogyModel.h"
#include "tests/platform/store/TestObject.h"

#include <QCoreApplication>

#include <optional>

namespace {

// A context without a store: everything but saving works the same.
class ObjectContextTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(genealogyModel()); }

    // Ends the event-loop turn: pending changes are processed and the undo group closes.
    static void endTurn() { QCoreApplication::processEvents(); }

    ObjectContext context{genealogyModel()};
};

TEST_F(ObjectContextTest, InsertGivesDefaultsTheRegisteredClassAndItsHook)
{
    ManagedObject *kinds = insert(context, str("Kinds"));
    ASSERT_TRUE(kinds);
    EXPECT_EQ(kinds->stringForKey(str("text")), str("none"));
    EXPECT_TRUE(kinds->boolForKey(str("flag")));
    EXPECT_EQ(kinds->integerForKey(str("small")), -7);
    EXPECT_DOUBLE_EQ(kinds->doubleForKey(str("real")), 2.5);
    EXPECT_FALSE(kinds->valueForKey(str("medium")).isValid()) << "no default reads as nil";
    EXPECT_TRUE(kinds->isInserted());
    EXPECT_EQ(dynamic_cast<TestBaseObject *>(kinds), nullptr)
        << "an entity without a class is a plain object";

    ManagedObject *person = insert(context, str("Person"));
    ManagedObject *note = insert(context, str("Note"));
    EXPECT_NE(dynamic_cast<TestPerson *>(person), nullptr);
    EXPECT_NE(dynamic_cast<TestBaseObject *>(note), nullptr)
        << "Note has no class: its parent's class serves";
    EXPECT_TRUE(person->dateForKey(str("creationDate")).isValid()) << "awakeFromInsert ran";
    EXPECT_FALSE(person->valueForKey(str("changeDate")).isValid());
    // Both entities lie below BaseObject and so share its table, which is why the note gets the
    // key right after the person's. The Kinds object inserted earlier belongs to another root.
    EXPECT_EQ(person->primaryKey() + 1, note->primaryKey()) << "one key sequence per table";
    EXPECT_EQ(context.insertedObjects(), (QList<ManagedObject *>{kinds, person, note}));
    EXPECT_TRUE(context.hasChanges());
}

// A class registered after objects were inserted makes the objects inserted from then on.
TEST_F(ObjectContextTest, InsertFollowsTheClassRegisteredLast)
{
    class Replacement final : public TestBaseObject {};
    EXPECT_NE(dynamic_cast<TestBaseObject *>(insert(context, str("Note"))), nullptr);
    // Run before the new registration, this makes the context use the old class for Note first.
    // The insertion in the block below then shows that an earlier lookup does not stick.
    EXPECT_EQ(dynamic_cast<Replacement *>(insert(context, str("Note"))), nullptr);
    ManagedObject *replaced = nullptr;
    {
        ManagedObject::registerClass<Replacement>(QStringLiteral("BaseObject"));
        // Registration holds for the whole process, so the test class has to come back even if the
        // block is left early; otherwise later tests would get Replacement objects. The guard runs
        // at the end of the block, before the last insertion.
        const ScopeGuard restore(
            [] { ManagedObject::registerClass<TestBaseObject>(QStringLiteral("BaseObject")); });
        replaced = insert(context, str("Note"));
    }
    ManagedObject *restored = insert(context, str("Note"));
    EXPECT_NE(dynamic_cast<Replacement *>(replaced), nullptr);
    EXPECT_EQ(dynamic_cast<Replacement *>(restored), nullptr);
    EXPECT_NE(dynamic_cast<TestBaseObject *>(restored), nullptr);
    EXPECT_TRUE(restored->dateForKey(str("creationDate")).isValid()) << "the class's hook ran";
}

TEST_F(ObjectContextTest, RefusesUnknownAndAbstractEntitiesAndUnknownKeys)
{
    const auto unknown = context.insertNewObject(str("Dragon"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_TRUE(unknown.error().contains(str("“Dragon”"))) << unknown.error().toStdString();
    const auto abstract = context.insertNewObject(str("BaseObject"));
    ASSERT_FALSE(abstract.ok());
    EXPECT_TRUE(abstract.error().contains(str("abstract")));
    // The two refused insertions must leave no half-made object behind in the context.
    EXPECT_EQ(context.registeredObjectCount(), 0);

    ManagedObject *person = insert(context, str("Person"));
    const Result<void> bad = person->setValueForKey(str("shoeSize"), 44);
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().contains(str("“Person”")) && bad.error().contains(str("“shoeSize”")))
        << bad.error().toStdString();
    // The primitive setter skips notification and undo, but not the check that the key exists.
    EXPECT_FALSE(person->setPrimitiveValueForKey(str("shoeSize"), 44).ok());
    EXPECT_FALSE(person->addObject(str("firstName"), person).ok()) << "not a to-many key";
}

// One row of the conversion table: the attribute of Kinds to set, the value to offer and the value
// that must be read back.
struct Coercion {
    const char *key;
    QVariant input;
    QVariant stored; // invalid: refused
};

TEST_F(ObjectContextTest, ValuesAreConvertedToTheAttributeTypeOrRefused)
{
    const QDateTime moment(QDate(1850, 6, 1), QTime(12, 0), QTimeZone::utc());
    // The same input can fare differently by attribute: 40000 is refused for small and stored for
    // medium. Text may be read as a number, with spaces around it ignored, so " 12 " becomes 12,
    // but "abc" is refused. An invalid date-time is refused as well, unlike an invalid variant,
    // which means nil.
    const Coercion cases[] = {
        {"text", 42, str("42")},
        {"text", QStringList{}, {}},
        {"flag", str("yes"), true},
        {"flag", 0, false},
        {"flag", str("perhaps"), {}},
        {"small", str(" 12 "), 12},
        {"small", 40000, {}},
        {"medium", 3.0, 3},
        {"medium", str("abc"), {}},
        {"large", qint64(1) << 40, qint64(1) << 40},
        {"single", str("1.5"), 1.5f},
        {"real", 7, 7.0},
        {"moment", moment, moment},
        {"moment", str("1850"), {}},
        {"bytes", QByteArray("\0x", 2), QByteArray("\0x", 2)},
        {"bytes", 5, {}},
        // Values of the attribute's own type are stored as given.
        {"text", str("word"), str("word")},
        {"flag", true, true},
        {"small", 5, 5},
        {"medium", 40000, 40000},
        {"real", 2.25, 2.25},
        {"moment", QDateTime(), {}},
    };
    // The observed and the primitive setter convert alike.
    ManagedObject *kinds = insert(context, str("Kinds"));
    // Receives the same values as the first object, but through the primitive setter. The rows run
    // in order on both, so the value before a refused row is the one that an earlier row or the
    // default left.
    ManagedObject *quiet = insert(context, str("Kinds"));
    for (const Coercion &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        for (ManagedObject *object : {kinds, quiet}) {
            const bool observed = object == kinds;
            const QVariant before = object->valueForKey(key);
            const Result<void> done = observed ? object->setValueForKey(key, c.input)
                                               : object->setPrimitiveValueForKey(key, c.input);
            if (c.stored.isValid()) {
                EXPECT_TRUE(done.ok()) << c.key << ": " << done.error().toStdString();
                EXPECT_EQ(object->valueForKey(key), c.stored) << c.key << (observed ? "" : " (primitive)");
                // Comparing variants is not enough, since Qt treats numbers of different types as
                // equal: 3.0 equals 3. The type check makes sure that medium holds an integer
                // after it was given a double.
                EXPECT_EQ(object->valueForKey(key).metaType(), c.stored.metaType()) << c.key;
            } else {
                // Stops the test here, because the next line reads an error that a successful
                // result does not have.
                ASSERT_FALSE(done.ok()) << c.key;
                EXPECT_TRUE(done.error().contains(key)) << done.error().toStdString();
                EXPECT_EQ(object->valueForKey(key), before) << "a refused value changes nothing";
            }
        }
    }
    set(kinds, str("text"), QVariant());
    EXPECT_FALSE(kinds->valueForKey(str("text")).isValid()) << "an invalid variant sets nil";
}

TEST_F(ObjectContextTest, RelationshipSettersKeepInversesInStep)
{
    ManagedObject *john = insert(context, str("Person"));
    ManagedObject *jim = insert(context, str("Person"));
    ManagedObject *family = insert(context, str("Family"));
    ManagedObject *other = insert(context, str("Family"));

    set(family, str("man"), obj(john));
    EXPECT_EQ(john->objectsForKey(str("familiesAsMan")), QList<ManagedObject *>{family});
    set(other, str("man"), obj(john));
    // A man may have several families, so the second assignment adds to his list and leaves the
    // first family in place.
    EXPECT_EQ(john->objectsForKey(str("familiesAsMan")), (QList<ManagedObject *>{family, other}));
    set(family, str("man"), obj(jim));
    // The family has a single man. Giving it to Jim therefore has to take it out of John's list as
    // well as put it into Jim's.
    EXPECT_EQ(john->objectsForKey(str("familiesAsMan")), QList<ManagedObject *>{other});
    EXPECT_EQ(jim->objectsForKey(str("familiesAsMan")), QList<ManagedObject *>{family});

    // Setting the to-many side moves members away from their old owner.
    set(jim, str("familiesAsMan"), QVariantList{obj(other)});
    // The new list replaces the old one: the family that Jim held but that is not in the list
    // loses its man, and the other family leaves John for Jim.
    EXPECT_EQ(family->objectForKey(str("man")), nullptr);
    EXPECT_EQ(other->objectForKey(str("man")), jim);
    EXPECT_TRUE(john->objectsForKey(str("familiesAsMan")).isEmpty());

    // Many-to-many: both ends hold each other.
    ManagedObject *source = insert(context, str("Source"));
    ASSERT_TRUE(john->addObject(str("sources"), source).ok());
    ASSERT_TRUE(family->addObject(str("sources"), source).ok());
    EXPECT_EQ(source->objectsForKey(str("objects")), (QList<ManagedObject *>{john, family}));
    // Removed from the source's side although it was added from John's, which shows that either
    // end can break the link.
    ASSERT_TRUE(source->removeObject(str("objects"), john).ok());
    EXPECT_TRUE(john->objectsForKey(str("sources")).isEmpty());

    // A to-one through an inherited relationship; the target's kind is checked.
    ManagedObject *note = insert(context, str("Note"));
    set(note, str("object"), obj(family));
    EXPECT_EQ(family->objectsForKey(str("notes")), QList<ManagedObject *>{note});
    // The label is inserted into the same context, so its entity is the reason for the refusal,
    // and the message names it.
    const Result<void> wrongKind = note->setValueForKey(str("object"), obj(insert(context, str("Label"))));
    ASSERT_FALSE(wrongKind.ok());
    EXPECT_TRUE(wrongKind.error().contains(str("Label")));

    // A key-value object that is no managed object is no relationship value, alone or in a list.
    TestObject plain;
    const Result<void> notManaged = note->setValueForKey(str("object"), KeyValueCoding::toVariant(&plain));
    ASSERT_FALSE(notManaged.ok());
    EXPECT_TRUE(notManaged.error().contains(str("not an object"))) << notManaged.error().toStdString();
    // A refused value must leave the relationship as it was. The same is checked for the to-many
    // list further down, where a refusal could otherwise have dropped the old members first.
    EXPECT_EQ(note->objectForKey(str("object")), family);
    EXPECT_FALSE(
        jim->setValueForKey(str("familiesAsMan"), QVariantList{KeyValueCoding::toVariant(&plain)}).ok());
    EXPECT_EQ(jim->objectsForKey(str("familiesAsMan")), QList<ManagedObject *>{other});
    EXPECT_EQ(family->asManagedObject(), family);
    EXPECT_EQ(plain.asManagedObject(), nullptr);
    EXPECT_EQ(note->objectForKey(str("object")), family);

    // Uses the same model, so the person is of the right kind and the refusal has to come from the
    // differing context.
    ObjectContext stranger(genealogyModel());
    ManagedObject *foreign = insert(stranger, str("Person"));
    EXPECT_FALSE(family->setValueForKey(str("woman"), obj(foreign)).ok()) << "objects of another context";
    // The path starts at a list, so its result is a list too: one note leads to the family and on
    // to its man, which gives a single entry.
    EXPECT_EQ(family->valueForKeyPath(str("notes.object.man")).toList().size(), 1);
}

TEST_F(ObjectContextTest, ToManyListsAreInCreationOrderWhateverTheOrderOfAdding)
{
    ManagedObject *person = insert(context, str("Person"));
    ManagedObject *first = insert(context, str("Event"));
    ManagedObject *second = insert(context, str("Event"));
    ManagedObject *third = insert(context, str("Event"));
    set(third, str("person"), obj(person));
    set(first, str("person"), obj(person));
    ASSERT_TRUE(person->addObject(str("events"), second).ok());
    // The events were attached in the order third, first, second, once from their own side and
    // once from the person's, yet they read back in the order in which they were inserted.
    EXPECT_EQ(person->objectsForKey(str("events")), (QList<ManagedObject *>{first, second, third}));
    EXPECT_EQ(person->valueForKey(str("events")).toList().first(), obj(first));
}

TEST_F(ObjectContextTest, DeleteRulesNullifyCascadeAndDeny)
{
    ManagedObject *john = insert(context, str("Person"));
    ManagedObject *family = insert(context, str("Family"));
    ManagedObject *birth = insert(context, str("Event"));
    ManagedObject *place = insert(context, str("Coordinate"));
    ManagedObject *note = insert(context, str("Note"));
    ManagedObject *label = insert(context, str("Label"));
    set(family, str("man"), obj(john));
    set(birth, str("person"), obj(john));
    set(birth, str("coordinate"), obj(place));
    set(note, str("object"), obj(john));
    set(john, str("label"), obj(label));

    // One call runs several rules: the event and the note go with John, the coordinate goes with
    // the event, while the family and the label stay and merely lose their link to him.
    ASSERT_TRUE(context.deleteObject(john).ok());
    EXPECT_TRUE(john->isDeleted());
    EXPECT_TRUE(birth->isDeleted()) << "events cascade";
    EXPECT_TRUE(place->isDeleted()) << "the event's coordinate cascades further";
    EXPECT_TRUE(note->isDeleted()) << "notes cascade";
    EXPECT_FALSE(family->isDeleted());
    EXPECT_EQ(family->objectForKey(str("man")), nullptr) << "nullify";
    EXPECT_FALSE(label->isDeleted());
    EXPECT_TRUE(label->objectsForKey(str("objects")).isEmpty());
    EXPECT_FALSE(john->setValueForKey(str("firstName"), str("Ghost")).ok()) << "a deleted object is frozen";

    // Deny: a cited source cannot go, and the refusal changes nothing.
    ManagedObject *source = insert(context, str("Source"));
    ManagedObject *citation = insert(context, str("SourceRelation"));
    set(citation, str("source"), obj(source));
    set(citation, str("sourceContainer"), obj(family));
    // The citation holds the source through its "relations", whose rule is deny. The message has
    // to name both the relationship and the rule, and the checks after it show that neither object
    // was touched.
    const Result<void> denied = context.deleteObject(source);
    ASSERT_FALSE(denied.ok());
    EXPECT_TRUE(denied.error().contains(str("relations")) && denied.error().contains(str("deny")))
        << denied.error().toStdString();
    EXPECT_FALSE(source->isDeleted());
    EXPECT_EQ(citation->objectForKey(str("source")), source);

    // Deleting the family cascades to its citation; the deny target is then no longer held.
    ASSERT_TRUE(context.deleteObject(family).ok());
    EXPECT_TRUE(citation->isDeleted());
    // The same call that was refused above now succeeds, because the cascade removed the one
    // citation that stood in its way.
    EXPECT_TRUE(context.deleteObject(source).ok());
}

TEST_F(ObjectContextTest, CascadeReachesTheCitationsOfSubObjects)
{
    // Deleting a person cascades to its event and on to the event's citation, which lets go of the
    // source (whose own deny rule only guards deleting the source).
    ManagedObject *person = insert(context, str("Person"));
    ManagedObject *event = insert(context, str("Event"));
    ManagedObject *source = insert(context, str("Source"));
    ManagedObject *citation = insert(context, str("SourceRelation"));
    set(event, str("person"), obj(person));
    set(citation, str("sourceContainer"), obj(event));
    set(citation, str("source"), obj(source));
    ASSERT_TRUE(context.deleteObject(person).ok());
    EXPECT_TRUE(event->isDeleted() && citation->isDeleted());
    // The deleted citation must also disappear from the surviving source's list, or the source
    // would keep pointing at a deleted object.
    EXPECT_TRUE(source->objectsForKey(str("relations")).isEmpty());
}

TEST_F(ObjectContextTest, ChangeNotificationCarriesExactlyTheChangedObjects)
{
    // The same changes are recorded by two routes, a direct change observer here and the
    // notification center below, so that the two can be compared turn by turn.
    std::vector<ObjectContext::Changes> seen;
    const auto token = context.addChangeObserver([&](const ObjectContext::Changes &c) { seen.push_back(c); });
    std::vector<QVariantMap> posted;
    ScopedObserver observer(NotificationCenter::defaultCenter(),
                            ObjectContext::objectsDidChangeNotification(), &context,
                            [&](const Notification &n) { posted.push_back(n.userInfo); });

    ManagedObject *john = insert(context, str("Person"));
    ManagedObject *mary = insert(context, str("Person"));
    ManagedObject *family = insert(context, str("Family"));
    set(john, str("firstName"), str("John")); // an inserted object is reported as inserted only
    ManagedObject *fleeting = insert(context, str("Note"));
    ASSERT_TRUE(context.deleteObject(fleeting).ok()); // came and went: not reported
    context.processPendingChanges();
    // Five insertions and edits make one report. The name that John got does not show up under
    // updated, and the note that was deleted in the same turn appears in neither list.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].inserted, (QList<ManagedObject *>{john, mary, family}));
    EXPECT_TRUE(seen[0].updated.isEmpty());
    EXPECT_TRUE(seen[0].deleted.isEmpty());

    set(family, str("man"), obj(john)); // both ends of the relationship change
    // John is already changed by the relationship above, so this adds no second entry for him.
    // Mary's change in the next line is made on an object that has no other, and she must stay out
    // of the report.
    ASSERT_TRUE(john->setPrimitiveValueForKey(str("changeDate"), QDateTime::currentDateTimeUtc()).ok());
    (void)mary->setPrimitiveValueForKey(str("kekule"), 5); // primitive: no notification
    ManagedObject *note = insert(context, str("Note"));
    context.processPendingChanges();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].inserted, QList<ManagedObject *>{note});
    EXPECT_EQ(seen[1].updated, (QList<ManagedObject *>{john, family})) << "in order of their first change";
    EXPECT_TRUE(seen[1].deleted.isEmpty());

    ASSERT_TRUE(context.deleteObject(mary).ok());
    context.processPendingChanges();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[2].inserted.isEmpty());
    EXPECT_TRUE(seen[2].updated.isEmpty());
    EXPECT_EQ(seen[2].deleted, QList<ManagedObject *>{mary});

    context.processPendingChanges();
    EXPECT_EQ(seen.size(), 3u) << "nothing pending, nothing sent";

    ASSERT_EQ(posted.size(), 3u);
    const QVariantList updated = posted[1].value(str("updated")).toList();
    // Asserted before the element access below, which would be out of range on a shorter list.
    ASSERT_EQ(updated.size(), 2);
    EXPECT_EQ(KeyValueCoding::fromVariant(updated[1]), static_cast<KeyValueCoding *>(family));
    EXPECT_EQ(posted[2].value(str("deleted")).toList(), QVariantList{obj(mary)});
    // The observer refers to a local list, while the context belongs to the fixture and outlives
    // this function, so it is taken off before the list is gone.
    context.removeChangeObserver(token);
}

// Changes no one hears are let go all the same: an observer that comes later hears only the changes
// after it. One that a change observer adds hears the post of that very turn.
TEST_F(ObjectContextTest, ChangesNoOneHearsAreLetGoAndAnObserverAddedByAChangeObserverHearsThem)
{
    ManagedObject *unheard = insert(context, str("Person"));
    // Ends a turn while nobody listens; the insertion must be used up here and not saved for a
    // later observer.
    context.processPendingChanges();

    std::vector<QVariantMap> posted;
    std::optional<ScopedObserver> late;
    const auto token = context.addChangeObserver([&](const ObjectContext::Changes &) {
        // Creates the second observer on the first report and leaves it alone on later ones.
        // Change observers run before the notification is posted, which is why the new one still
        // hears the same turn.
        if (!late)
            late.emplace(NotificationCenter::defaultCenter(), ObjectContext::objectsDidChangeNotification(),
                         &context, [&](const Notification &n) { posted.push_back(n.userInfo); });
    });
    ManagedObject *heard = insert(context, str("Person"));
    set(unheard, str("firstName"), str("Ann"));
    context.processPendingChanges();
    ASSERT_EQ(posted.size(), 1u);
    // The first person counts as updated in this turn because its insertion belonged to the turn
    // before; the person inserted after that is the one reported as new.
    EXPECT_EQ(posted[0].value(str("inserted")).toList(), QVariantList{obj(heard)})
        << "not the unheard insertion";
    EXPECT_EQ(posted[0].value(str("updated")).toList(), QVariantList{obj(unheard)});
    context.removeChangeObserver(token);

    // With only the notification observer left, the next turn's changes reach it too.
    set(heard, str("firstName"), str("Bo"));
    context.processPendingChanges();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].value(str("updated")).toList(), QVariantList{obj(heard)});
}

TEST_F(ObjectContextTest, ChangesAreProcessedAtTheEndOfTheEventLoopTurn)
{
    int notifications = 0;
    context.addChangeObserver([&](const ObjectContext::Changes &) { ++notifications; });
    insert(context, str("Person"));
    insert(context, str("Person"));
    // Nothing may be sent from within the insertions themselves. Both are then reported together
    // when the event loop runs, so the counter goes from 0 to 1 and not to 2.
    EXPECT_EQ(notifications, 0);
    endTurn();
    EXPECT_EQ(notifications, 1);
}

TEST_F(ObjectContextTest, ObserversHearTheKeyAndEveryKeyDependingOnIt)
{
    ManagedObject *person = insert(context, str("Person"));
    ManagedObject *note = insert(context, str("Note"));
    ManagedObject *label = insert(context, str("Label"));
    QStringList heard;
    // Writes each call down as entity and key, such as "Person.fullName", so that the order across
    // objects and keys can be compared as one list.
    const auto record = [&](ManagedObject *object, const QString &key) {
        heard.append(object->entity()->name() + u'.' + key);
    };
    // Three derived keys and one stored key. labelImage depends on neither name part and must stay
    // silent when the first name changes.
    for (const char *key : {"fullName", "fullNameWithKekule", "labelImage", "firstName"})
        context.addObserver(person, QString::fromLatin1(key), record);
    context.addObserver(note, str("labelImage"), record);

    set(person, str("firstName"), str("Ann"));
    // firstName itself, then the hook's cached_fullName change (fullName and its dependant), then the
    // derived keys of firstName.
    EXPECT_EQ(heard,
              (QStringList{str("Person.fullName"), str("Person.fullNameWithKekule"), str("Person.firstName"),
                           str("Person.fullName"), str("Person.fullNameWithKekule")}));
    EXPECT_EQ(person->stringForKey(str("fullName")), str("Ann"));

    heard.clear();
    set(person, str("isBookmarked"), true);
    set(note, str("label"), obj(label));
    EXPECT_EQ(heard, (QStringList{str("Person.labelImage"), str("Note.labelImage")}))
        << "the BaseObject registration holds for every entity below it";

    heard.clear();
    set(person, str("isBookmarked"), true);
    // The flag is already true, so an equal value must not reach the observers, not even through
    // the keys that depend on it.
    EXPECT_TRUE(heard.isEmpty()) << "setting the same value again is no change";

    // Code announces a derived key of another object.
    heard.clear();
    // A derived key has no setter of its own, so the pair of calls stands in for a change: the
    // first before it, the second after it, and the observers hear it once.
    note->willChangeValueForKey(str("labelImage"));
    note->didChangeValueForKey(str("labelImage"));
    EXPECT_EQ(heard, QStringList{str("Note.labelImage")});

    heard.clear();
    (void)person->setPrimitiveValueForKey(str("firstName"), str("Bea"));
    EXPECT_TRUE(heard.isEmpty()) << "primitive setters notify nobody";
    // firstName is now "Bea", but the name is built in the hook that a primitive change skips, so
    // fullName still serves the stored "Ann".
    EXPECT_EQ(person->stringForKey(str("fullName")), str("Ann")) << "nor run the hook";
}

TEST_F(ObjectContextTest, UndoRevertsAGroupedEditAndRedoReappliesIt)
{
    UndoManager *undo = context.undoManager();
    ASSERT_TRUE(undo);
    ManagedObject *john = insert(context, str("Person"));
    ManagedObject *family = insert(context, str("Family"));
    set(john, str("firstName"), str("John"));
    endTurn();
    // The insertions and the first name closed their group at the end of the turn; dropping it
    // here leaves an empty stack. The two turns below then make exactly two groups, which the undo
    // and redo calls rely on.
    undo->removeAllActions();

    // One turn: three edits, one of them with an inverse.
    set(john, str("firstName"), str("Johann"));
    set(john, str("kekule"), 1);
    set(family, str("man"), obj(john));
    endTurn();
    // Next turn: another edit.
    set(john, str("lastName"), str("Bach"));
    endTurn();

    // Takes back the last turn alone: the last name goes, while the three edits of the turn before
    // it stay.
    undo->undo();
    EXPECT_EQ(john->stringForKey(str("lastName")), QString());
    EXPECT_EQ(john->stringForKey(str("firstName")), str("Johann")) << "only the last group";
    undo->undo();
    EXPECT_EQ(john->stringForKey(str("firstName")), str("John"));
    // The hook stored this name through the observed setter, so the change was recorded in the
    // same group and is taken back with the first name.
    EXPECT_EQ(john->stringForKey(str("cached_fullName")), str("John"));
    EXPECT_FALSE(john->valueForKey(str("kekule")).isValid());
    // The edit set one side of the relationship, and undoing it must clear both.
    EXPECT_EQ(family->objectForKey(str("man")), nullptr);
    EXPECT_TRUE(john->objectsForKey(str("familiesAsMan")).isEmpty());
    EXPECT_FALSE(undo->canUndo());

    // Groups come back in the order in which they were made: first the three edits, then the last
    // name, which completes "Johann Bach".
    undo->redo();
    EXPECT_EQ(john->stringForKey(str("firstName")), str("Johann"));
    EXPECT_EQ(john->integerForKey(str("kekule")), 1);
    EXPECT_EQ(john->objectsForKey(str("familiesAsMan")), QList<ManagedObject *>{family});
    undo->redo();
    EXPECT_EQ(john->stringForKey(str("fullName")), str("Johann Bach"));
    EXPECT_FALSE(undo->canRedo());
}

TEST_F(ObjectContextTest, UndoingADeletionOrAnInsertionRestoresTheGraph)
{
    UndoManager *undo = context.undoManager();
    ManagedObject *john = insert(context, str("Person"));
    ManagedObject *event = insert(context, str("Event"));
    set(event, str("person"), obj(john));
    // Closes the group of the insertions, so that undoing the deletion below does not undo them as
    // well.
    endTurn();

    ASSERT_TRUE(context.deleteObject(john).ok());
    endTurn();
    ASSERT_TRUE(event->isDeleted());
    undo->undo();
    EXPECT_FALSE(john->isDeleted());
    EXPECT_FALSE(event->isDeleted());
    // The same pointers are used after the undo, so the restored objects must be the old instances
    // and not copies. The event that went by cascade comes back too, with both ends of its link.
    EXPECT_EQ(event->objectForKey(str("person")), john);
    EXPECT_EQ(john->objectsForKey(str("events")), QList<ManagedObject *>{event});

    // Clears what the first half left, so that the next undo concerns the note alone.
    undo->removeAllActions();
    ManagedObject *late = insert(context, str("Note"));
    set(late, str("object"), obj(john));
    endTurn();
    undo->undo();
    // Undoing an insertion works like a deletion: the note is marked deleted, leaves John's list
    // and no longer counts as inserted.
    EXPECT_TRUE(late->isDeleted());
    EXPECT_TRUE(john->objectsForKey(str("notes")).isEmpty());
    EXPECT_FALSE(context.insertedObjects().contains(late));
}

TEST_F(ObjectContextTest, UndoRegistrationCanBeSwitchedOff)
{
    UndoManager *undo = context.undoManager();
    undo->disableUndoRegistration();
    ManagedObject *john = insert(context, str("Person"));
    set(john, str("firstName"), str("John"));
    // Brings the pending changes to an end while registration is still off, so that the end of the
    // turn below has nothing from these edits to record.
    context.processPendingChanges();
    undo->enableUndoRegistration();
    endTurn();
    EXPECT_FALSE(undo->canUndo());

    context.setUndoManager(nullptr);
    set(john, str("firstName"), str("Jon"));
    EXPECT_EQ(john->stringForKey(str("firstName")), str("Jon")) << "a context without undo works";
}

TEST_F(ObjectContextTest, ObjectIDsRoundTripThroughTheirURIStrings)
{
    ManagedObject *john = insert(context, str("Person"));
    const QString uri = john->objectIDString();
    // The form is scheme, store identifier, entity name and "p" with the key, so the person with
    // key 1 ends in "/Person/p1".
    EXPECT_EQ(uri, str("x-arbobject://") + context.storeIdentifier() + str("/Person/p") +
                       QString::number(john->primaryKey()));
    EXPECT_EQ(context.objectForURIString(uri), john);
    EXPECT_EQ(context.objectWithID(john->objectID()), john);
    EXPECT_EQ(context.objectForURIString(uri.toLower()), nullptr) << "entity names are case-sensitive";

    const QString store = context.storeIdentifier();
    // Apart from the empty and the nonsense string, each entry departs from a good URI in one
    // place: an unknown entity, a key that no object has, a missing "p" before the key, and
    // another scheme.
    for (const QString &bad : QStringList{
             QString(), str("nonsense"), str("x-arbobject://") + store + str("/Dragon/p1"),
             str("x-arbobject://") + store + str("/Person/p999"),
             str("x-arbobject://") + store + str("/Person/1"), str("http://") + store + str("/Person/p1")}) {
        EXPECT_EQ(context.objectForURIString(bad), nullptr) << bad.toStdString();
    }
    ObjectContext other(genealogyModel());
    // The other context gets a person too, so a lookup that ignored the store part of the URI
    // would have something to find.
    insert(other, str("Person"));
    EXPECT_EQ(other.objectForURIString(uri), nullptr) << "a URI of another store";
}

TEST_F(ObjectContextTest, FetchesInMemoryWithPredicatesOnDerivedKeysAndSorting)
{
    for (const char *name : {"Carl", "anna", "Bert", "Anton"}) {
        ManagedObject *person = insert(context, str("Person"));
        set(person, str("firstName"), QString::fromLatin1(name));
    }
    insert(context, str("Family"));
    // fullName is a derived key, so the predicate must ask the object through its valueForKey()
    // and cannot rely on stored attributes alone. The [c] ignores case, which lets both "anna" and
    // "Anton" match the prefix "a".
    FetchRequest request(str("Person"), *Predicate::parse(str("fullName BEGINSWITH[c] %@"), {str("a")}));
    request.setSortDescriptors(
        {SortDescriptor(str("fullName"), true, SortDescriptor::Comparison::CaseInsensitiveCompare)});
    const auto found = context.executeFetchRequest(request);
    ASSERT_TRUE(found.ok()) << found.error().toStdString();
    QStringList names;
    for (ManagedObject *person : *found)
        names.append(person->stringForKey(str("firstName")));
    // Ignoring case, "anna" comes before "Anton" because n precedes t. A comparison by character
    // code would put the capital A first and reverse the two.
    EXPECT_EQ(names, (QStringList{str("anna"), str("Anton")}));

    FetchRequest containers(str("SourceContainer"));
    containers.setFetchLimit(3);
    // SourceContainer is the common parent of the four persons and the one family, so a fetch for
    // it covers 4 + 1 = 5 objects. The limit cuts the fetched list to 3; the count below uses a
    // request without one.
    EXPECT_EQ(context.executeFetchRequest(containers)->size(), 3);
    EXPECT_EQ(*context.countForFetchRequest(FetchRequest(str("SourceContainer"))), 5);
    const auto unknown = context.executeFetchRequest(FetchRequest(str("Dragon")));
    ASSERT_FALSE(unknown.ok());
    EXPECT_TRUE(unknown.error().contains(str("Dragon")));
}

} // namespace
