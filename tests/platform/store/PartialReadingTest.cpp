// Reading a document a part at a time: every object of a kind as a fault, the objects of a key
// range, the objects pointing into one with the lists they make up (or those lists alone), the
// lists of a part's reads filled at its end, and letting go of what was read since a mark. The
// SQLite store answers through its indexes, the binary store through the base's reading of every
// row: both answer the same.

#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"
#include "tests/platform/store/GenealogyModel.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <array>

namespace {

QList<ManagedObject *> ok(const Result<QList<ManagedObject *>> &answer)
{
    EXPECT_TRUE(answer.ok()) << answer.error().toStdString();
    return answer.ok() ? *answer : QList<ManagedObject *>();
}

std::vector<qint64> keysOf(const QList<ManagedObject *> &objects)
{
    std::vector<qint64> keys;
    for (const ManagedObject *object : objects)
        keys.push_back(object->primaryKey());
    return keys;
}

QStringList namesOf(const QList<ManagedObject *> &objects)
{
    QStringList names;
    for (const ManagedObject *object : objects)
        names.append(object->stringForKey(str("firstName")) + object->stringForKey(str("date")));
    return names;
}

class PartialReadingTest : public testing::TestWithParam<PersistentStore::Type> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(genealogyModel());
        m_file = m_dir.filePath(GetParam() == PersistentStore::Type::SQLite ? str("tree.arbsql")
                                                                            : str("tree.arb"));
        writeTree();
    }

    std::unique_ptr<ObjectContext> open() const
    {
        auto context = std::make_unique<ObjectContext>(genealogyModel());
        const Result<void> opened = context->openStore(m_file, GetParam());
        EXPECT_TRUE(opened.ok()) << opened.error().toStdString();
        return context;
    }

    // Persons Ann, Bob, Cid and Dan in key order with their events between them; a family of Ann
    // and Bob with its own event; a citation of Cid's event.
    void writeTree() const
    {
        auto context = open();
        const auto person = [&](const char *name) {
            ManagedObject *made = insert(*context, str("Person"));
            set(made, str("firstName"), str(name));
            return made;
        };
        const auto event = [&](ManagedObject *owner, const char *ownerKey, const char *date) {
            ManagedObject *made = insert(*context, str("Event"));
            set(made, str(ownerKey), obj(owner));
            set(made, str("date"), str(date));
            return made;
        };
        ManagedObject *ann = person("Ann");
        event(ann, "person", "1801");
        event(ann, "person", "1802");
        ManagedObject *bob = person("Bob");
        ManagedObject *cid = person("Cid");
        ManagedObject *cidsBirth = event(cid, "person", "1803");
        ManagedObject *dan = person("Dan");
        event(dan, "person", "1804");
        ManagedObject *family = insert(*context, str("Family"));
        set(family, str("man"), obj(ann));
        set(family, str("woman"), obj(bob));
        event(family, "family", "1820");
        ManagedObject *source = insert(*context, str("Source"));
        ManagedObject *citation = insert(*context, str("SourceRelation"));
        set(citation, str("source"), obj(source));
        set(citation, str("sourceContainer"), obj(cidsBirth));
        const Result<void> saved = context->save();
        ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    }

    // The context with its persons as faults, in key order: Ann, Bob, Cid and Dan.
    struct Opened {
        std::unique_ptr<ObjectContext> context;
        QList<ManagedObject *> persons;
    };
    Opened openWithPersons() const
    {
        std::unique_ptr<ObjectContext> context = open();
        QList<ManagedObject *> persons = ok(context->fetchFaults(str("Person")));
        return {std::move(context), persons};
    }
    // The document's persons in key order: Ann, Bob, Cid and Dan.
    static std::array<ManagedObject *, 4> fourPersons(const QList<ManagedObject *> &persons)
    {
        return {persons[0], persons[1], persons[2], persons[3]};
    }
    static const EntityDescription *personEntity() { return genealogyModel()->entity(str("Person")); }

    // Unsaved: Cid's birth moves to Bob, and Cid gets a new event; answers both (the birth nullptr
    // when it is missing).
    static std::pair<ManagedObject *, ManagedObject *>
    moveCidsBirthToBob(ObjectContext &context, ManagedObject *bob, ManagedObject *cid)
    {
        ManagedObject *cidsBirth = ok(context.executeFetchRequest(FetchRequest(
                                          str("Event"), *Predicate::parse(str("date == '1803'")))))
                                       .value(0);
        if (!cidsBirth)
            return {};
        set(cidsBirth, str("person"), obj(bob));
        ManagedObject *christening = insert(context, str("Event"));
        set(christening, str("date"), str("1805"));
        set(christening, str("person"), obj(cid));
        return {cidsBirth, christening};
    }

    // Deletes the rows of the SQLite file that match the condition behind the context's back (the
    // binary store is left alone): what is read from the file from then on lacks them.
    void deleteStoredRows(const QString &condition) const
    {
        if (GetParam() != PersistentStore::Type::SQLite)
            return;
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(m_file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        const QString sql = str("DELETE FROM ZBASEOBJECT WHERE ") + condition;
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(db);
    }
    static QString everyEvent()
    {
        return str("Z_ENT = %1").arg(genealogyModel()->entity(str("Event"))->number());
    }

    static const RelationshipDescription *relationship(const char *entity, const char *key)
    {
        return genealogyModel()->entity(str(entity))->relationship(str(key));
    }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST_P(PartialReadingTest, EveryObjectOfAKindComesAsAFaultInKeyOrderWithTheUnsavedOnes)
{
    auto context = open();
    ManagedObject *bob = ok(context->fetchFaults(str("Person"))).value(1);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->stringForKey(str("firstName")), str("Bob"));
    ManagedObject *eve = insert(*context, str("Person"));
    set(eve, str("firstName"), str("Eve"));

    const QList<ManagedObject *> persons = ok(context->fetchFaults(str("Person")));
    ASSERT_EQ(persons.size(), 5);
    EXPECT_EQ(persons[1], bob) << "the registered object";
    EXPECT_FALSE(bob->isFault()) << "left as it was";
    EXPECT_EQ(persons[4], eve);
    for (const int i : {0, 2, 3})
        EXPECT_TRUE(persons[i]->isFault()) << i;
    EXPECT_EQ(namesOf(persons), (QStringList{str("Ann"), str("Bob"), str("Cid"), str("Dan"), str("Eve")}));

    // Sub-entities come too, and a deletion goes.
    ASSERT_TRUE(context->deleteObject(persons[3]).ok());
    const QList<ManagedObject *> containers = ok(context->fetchFaults(str("SourceContainer")));
    EXPECT_EQ(containers.size(), 4 + 1 + 6 - 1 - 1)
        << "persons, the family, events; Dan and his event deleted";
    for (qsizetype i = 1; i < containers.size(); ++i)
        EXPECT_LT(containers[i - 1]->primaryKey(), containers[i]->primaryKey());

    const Result<QList<ManagedObject *>> unknown = context->fetchFaults(str("Nothing"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_TRUE(unknown.error().contains(str("Nothing")));
}

TEST_P(PartialReadingTest, AKeyRangeLoadsItsObjectsAndWhatPointsIntoItFillsTheListsOfItsOwners)
{
    auto [context, persons] = openWithPersons();
    ASSERT_EQ(persons.size(), 4);
    const auto [ann, bob, cid, dan] = fourPersons(persons);

    const QList<ManagedObject *> middle =
        ok(context->fetchObjectsInKeyRange(personEntity(), bob->primaryKey(), cid->primaryKey()));
    EXPECT_EQ(middle, (QList<ManagedObject *>{bob, cid}));
    EXPECT_FALSE(bob->isFault());
    EXPECT_FALSE(cid->isFault());
    EXPECT_TRUE(dan->isFault()) << "outside the range";

    // Unsaved: Cid's birth moves to Bob, and Cid gets a new event.
    const auto [cidsBirth, christening] = moveCidsBirthToBob(*context, bob, cid);
    ASSERT_TRUE(cidsBirth);

    const QList<ManagedObject *> events = ok(context->fetchObjectsPointingIntoKeyRange(
        relationship("Event", "person"), bob->primaryKey(), cid->primaryKey()));
    EXPECT_EQ(namesOf(events), QStringList{str("1803")}) << "as the store holds them";
    // Whatever is read from the file from now on finds no events: the lists filled keep theirs.
    deleteStoredRows(everyEvent());
    EXPECT_EQ(bob->objectsForKey(str("events")), QList<ManagedObject *>{cidsBirth});
    EXPECT_EQ(cid->objectsForKey(str("events")), QList<ManagedObject *>{christening});

    const Result<QList<ManagedObject *>> toMany =
        context->fetchObjectsPointingIntoKeyRange(relationship("Person", "events"), 1, 100);
    EXPECT_FALSE(toMany.ok());
}

TEST_P(PartialReadingTest, OwnersOutsideTheRangeKeepTheirListsAndAFamilyRangeReadsItsEvents)
{
    auto [context, persons] = openWithPersons();
    ASSERT_EQ(persons.size(), 4);
    for (ManagedObject *person : persons)
        (void)person->stringForKey(str("firstName"));
    ok(context->fetchObjectsPointingIntoKeyRange(relationship("Event", "person"), persons[2]->primaryKey(),
                                                 persons[3]->primaryKey()));
    EXPECT_EQ(namesOf(persons[0]->objectsForKey(str("events"))), (QStringList{str("1801"), str("1802")}));
    EXPECT_TRUE(persons[1]->objectsForKey(str("events")).isEmpty());
    EXPECT_EQ(namesOf(persons[3]->objectsForKey(str("events"))), QStringList{str("1804")});

    const QList<ManagedObject *> families = ok(context->fetchFaults(str("Family")));
    ASSERT_EQ(families.size(), 1);
    const qint64 key = families[0]->primaryKey();
    ok(context->fetchObjectsInKeyRange(genealogyModel()->entity(str("Family")), key, key));
    const QList<ManagedObject *> familyEvents =
        ok(context->fetchObjectsPointingIntoKeyRange(relationship("Event", "family"), key, key));
    EXPECT_EQ(namesOf(familyEvents), QStringList{str("1820")});
    EXPECT_EQ(families[0]->objectsForKey(str("events")), familyEvents);
    EXPECT_EQ(families[0]->objectForKey(str("man")), persons[0]);
}

TEST_P(PartialReadingTest, RefreshingWhatWasLoadedSinceAMarkLeavesWhatCameBeforeAndWhatChanged)
{
    auto [context, persons] = openWithPersons();
    ASSERT_EQ(persons.size(), 4);
    (void)persons[0]->stringForKey(str("firstName"));
    const std::size_t mark = context->loadedObjectsMark();
    ok(context->fetchObjectsInKeyRange(personEntity(), persons[1]->primaryKey(), persons[3]->primaryKey()));
    set(persons[2], str("lastName"), str("Changed"));

    context->refreshObjectsLoadedSince(mark);
    EXPECT_FALSE(persons[0]->isFault()) << "loaded before the mark";
    EXPECT_TRUE(persons[1]->isFault());
    EXPECT_FALSE(persons[2]->isFault()) << "unsaved changes stay";
    EXPECT_TRUE(persons[3]->isFault());
    EXPECT_EQ(persons[3]->stringForKey(str("firstName")), str("Dan")) << "loads again when touched";
    EXPECT_EQ(persons[2]->stringForKey(str("lastName")), str("Changed"));

    context->refreshAllRegisteredObjects();
    EXPECT_TRUE(persons[0]->isFault());
    EXPECT_FALSE(persons[2]->isFault());
}

// Reads planned ahead answer what the calls would answer without them: once per row (a range asked
// again is read from the file), ranges outside the plan from the file, unsaved changes applied.
TEST_P(PartialReadingTest, ReadsPlannedAheadAnswerAsTheFileWouldWithTheUnsavedChanges)
{
    auto [context, persons] = openWithPersons();
    ASSERT_EQ(persons.size(), 4);
    const auto [ann, bob, cid, dan] = fourPersons(persons);
    const auto [cidsBirth, christening] = moveCidsBirthToBob(*context, bob, cid);
    ASSERT_TRUE(cidsBirth);

    const RelationshipDescription *eventOfPerson = relationship("Event", "person");
    const RelationshipDescription *citationOfContainer = relationship("SourceRelation", "sourceContainer");
    // One run from Bob to Dan. The citations of the events read (of Bob, Cid and Dan as they are
    // stored) come with them.
    const std::vector<qint64> keys{bob->primaryKey(), cid->primaryKey(), dan->primaryKey()};
    const qint64 gap = dan->primaryKey() - bob->primaryKey();
    context->readAhead({{personEntity(), nullptr, keys, {}, gap},
                        {eventOfPerson->entity(), eventOfPerson, keys, {}, gap},
                        {citationOfContainer->entity(), citationOfContainer, {}, {1}, gap}});

    EXPECT_EQ(
        namesOf(ok(context->fetchObjectsInKeyRange(personEntity(), bob->primaryKey(), cid->primaryKey()))),
        (QStringList{str("Bob"), str("Cid")}));
    EXPECT_EQ(namesOf(ok(context->fetchObjectsPointingIntoKeyRange(eventOfPerson, bob->primaryKey(),
                                                                   cid->primaryKey()))),
              QStringList{str("1803")})
        << "as the store holds them";
    EXPECT_EQ(bob->objectsForKey(str("events")), QList<ManagedObject *>{cidsBirth});
    EXPECT_EQ(cid->objectsForKey(str("events")), QList<ManagedObject *>{christening});
    const QList<ManagedObject *> citations = ok(context->fetchObjectsPointingIntoKeyRange(
        citationOfContainer, cidsBirth->primaryKey(), cidsBirth->primaryKey()));
    ASSERT_EQ(citations.size(), 1);
    EXPECT_EQ(cidsBirth->objectsForKey(str("sourceRelations")), citations);
    EXPECT_NE(citations[0]->objectForKey(str("source")), nullptr);

    // Dan from the plan, let go, and asked again: his row was handed out before.
    const std::size_t mark = context->loadedObjectsMark();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(namesOf(ok(
                      context->fetchObjectsInKeyRange(personEntity(), dan->primaryKey(), dan->primaryKey()))),
                  QStringList{str("Dan")})
            << round;
        context->refreshObjectsLoadedSince(mark);
        ASSERT_TRUE(dan->isFault());
    }
    EXPECT_EQ(namesOf(ok(context->fetchObjectsInKeyRange(personEntity(), persons[0]->primaryKey(),
                                                         dan->primaryKey()))),
              (QStringList{str("Ann"), str("Bob"), str("Cid"), str("Dan")}))
        << "a range wider than the plan's";
}

// The SQLite store reads a plan on a thread of its own: what the file holds when the plan is read.
// Dropping the plan, or saving, sends later calls to the file again.
TEST_P(PartialReadingTest, RowsReadAheadAnswerLaterCallsUntilThePlanIsDroppedOrASaveChangesTheFile)
{
    auto [context, persons] = openWithPersons();
    ASSERT_EQ(persons.size(), 4);
    const RelationshipDescription *eventOfPerson = relationship("Event", "person");
    const auto eventsOf = [&](ManagedObject *person) {
        return namesOf(ok(context->fetchObjectsPointingIntoKeyRange(eventOfPerson, person->primaryKey(),
                                                                    person->primaryKey())));
    };
    // The reads of a plan run side by side; the person's read takes keys from the events' read
    // (none of them a person's) only so that it starts after it: asking for it waits for both.
    const auto planAndWait = [&](ManagedObject *person) {
        context->readAhead({{eventOfPerson->entity(), eventOfPerson, {person->primaryKey()}, {}, 0},
                            {personEntity(), nullptr, {person->primaryKey()}, {0}, 0}});
        EXPECT_EQ(
            ok(context->fetchObjectsInKeyRange(personEntity(), person->primaryKey(), person->primaryKey())),
            QList<ManagedObject *>{person});
    };
    const bool sqlite = GetParam() == PersistentStore::Type::SQLite;
    const auto deleteStoredEventsOf = [&](ManagedObject *person) {
        deleteStoredRows(everyEvent() + str(" AND ZPERSON = %1").arg(person->primaryKey()));
    };

    planAndWait(persons[0]);
    deleteStoredEventsOf(persons[0]);
    EXPECT_EQ(eventsOf(persons[0]), (QStringList{str("1801"), str("1802")})) << "read before the deletion";

    planAndWait(persons[3]);
    context->readAhead({});
    deleteStoredEventsOf(persons[3]);
    EXPECT_EQ(eventsOf(persons[3]), sqlite ? QStringList() : QStringList{str("1804")}) << "from the file";

    planAndWait(persons[2]);
    ManagedObject *burial = insert(*context, str("Event"));
    set(burial, str("date"), str("1806"));
    set(burial, str("person"), obj(persons[2]));
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(eventsOf(persons[2]), (QStringList{str("1803"), str("1806")})) << "the saved event too";
}

// Reads by keys go by runs of near keys, but take only the rows of the keys, and fill the lists only
// of the owners asked for.
TEST_P(PartialReadingTest, ReadsByKeysTakeOnlyTheRowsOfTheirKeysFromTheirRuns)
{
    auto [context, persons] = openWithPersons();
    ASSERT_EQ(persons.size(), 4);
    const auto [ann, bob, cid, dan] = fourPersons(persons);
    const qint64 gap = dan->primaryKey() - ann->primaryKey();
    EXPECT_EQ(ok(context->fetchObjectsWithKeys(personEntity(), {dan->primaryKey(), ann->primaryKey()}, gap)),
              (QList<ManagedObject *>{ann, dan}));
    EXPECT_TRUE(persons[1]->isFault());
    EXPECT_TRUE(cid->isFault());
    ok(context->fetchObjectsInKeyRange(personEntity(), cid->primaryKey(), cid->primaryKey()));

    const QList<ManagedObject *> events = ok(context->fetchObjectsPointingIntoKeys(
        relationship("Event", "person"), {ann->primaryKey(), dan->primaryKey()}, gap));
    EXPECT_EQ(namesOf(events), (QStringList{str("1801"), str("1802"), str("1804")}));
    EXPECT_EQ(namesOf(ann->objectsForKey(str("events"))), (QStringList{str("1801"), str("1802")}));
    EXPECT_EQ(namesOf(dan->objectsForKey(str("events"))), QStringList{str("1804")});
    EXPECT_EQ(namesOf(cid->objectsForKey(str("events"))), QStringList{str("1803")})
        << "not asked for: read as before";
}

// A part's reads leave their lists to its end, which fills them from the rows those reads found:
// overlapping reads give each member once, unsaved changes are applied, and a list asked for in
// between is read as before.
TEST_P(PartialReadingTest, ListsOfAPartAreFilledAtItsEndAsTheReadsFoundThemWithTheUnsavedChanges)
{
    auto [context, persons] = openWithPersons();
    ASSERT_EQ(persons.size(), 4);
    const auto [ann, bob, cid, dan] = fourPersons(persons);
    ok(context->fetchObjectsInKeyRange(personEntity(), ann->primaryKey(), dan->primaryKey()));
    const auto [cidsBirth, christening] = moveCidsBirthToBob(*context, bob, cid);
    ASSERT_TRUE(cidsBirth);
    const RelationshipDescription *eventOfPerson = relationship("Event", "person");

    context->beginReadingPart();
    context->beginReadingPart(); // nested: the outer end counts
    EXPECT_EQ(namesOf(ok(context->fetchObjectsPointingIntoKeyRange(eventOfPerson, ann->primaryKey(),
                                                                   bob->primaryKey()))),
              (QStringList{str("1801"), str("1802")}));
    EXPECT_EQ(namesOf(ok(context->fetchObjectsPointingIntoKeyRange(eventOfPerson, bob->primaryKey(),
                                                                   dan->primaryKey()))),
              (QStringList{str("1803"), str("1804")}));
    // Read again over part of the same owners: from the file, the same rows.
    EXPECT_EQ(namesOf(ok(context->fetchObjectsPointingIntoKeyRange(eventOfPerson, cid->primaryKey(),
                                                                   dan->primaryKey()))),
              (QStringList{str("1803"), str("1804")}));
    context->endReadingPart();
    const QList<ManagedObject *> dansEvents = dan->objectsForKey(str("events")); // asked for before the end
    EXPECT_EQ(namesOf(dansEvents), QStringList{str("1804")});
    // From here on the file has no events: the lists come from the rows read.
    deleteStoredRows(everyEvent());
    context->endReadingPart();

    EXPECT_EQ(namesOf(ann->objectsForKey(str("events"))), (QStringList{str("1801"), str("1802")}));
    EXPECT_EQ(bob->objectsForKey(str("events")), QList<ManagedObject *>{cidsBirth});
    EXPECT_EQ(cid->objectsForKey(str("events")), QList<ManagedObject *>{christening});
    EXPECT_EQ(dan->objectsForKey(str("events")), dansEvents) << "left as it was";
    context->endReadingPart(); // one too many does nothing
}

// Each list of a part only for the owners its own reads covered: the reads of other lists reach
// further.
TEST_P(PartialReadingTest, APartFillsAListOnlyForTheOwnersItsReadsCovered)
{
    auto [context, persons] = openWithPersons();
    ASSERT_EQ(persons.size(), 4);
    const auto [ann, bob, cid, dan] = fourPersons(persons);
    ok(context->fetchObjectsInKeyRange(personEntity(), ann->primaryKey(), dan->primaryKey()));
    context->beginReadingPart();
    ok(context->fetchObjectsPointingIntoKeyRange(relationship("Event", "person"), ann->primaryKey(),
                                                 ann->primaryKey()));
    EXPECT_TRUE(
        context->fetchObjectsPointingIntoKeys(relationship("Family", "man"), keysOf(persons), 1, true).ok());
    context->endReadingPart();
    EXPECT_EQ(namesOf(ann->objectsForKey(str("events"))), (QStringList{str("1801"), str("1802")}));
    EXPECT_EQ(namesOf(dan->objectsForKey(str("events"))), QStringList{str("1804")}) << "read from the file";
    EXPECT_EQ(ann->objectsForKey(str("familiesAsMan")).size(), 1);
}

// The lists alone: their members stay faults, a loaded member stays as it is, and the lists know
// the unsaved changes.
TEST_P(PartialReadingTest, ListsAloneLeaveTheirMembersAsTheyWere)
{
    auto [context, persons] = openWithPersons();
    ASSERT_EQ(persons.size(), 4);
    const auto [ann, bob, cid, dan] = fourPersons(persons);
    ok(context->fetchObjectsInKeyRange(personEntity(), ann->primaryKey(), dan->primaryKey()));
    const RelationshipDescription *manOf = relationship("Family", "man");
    const RelationshipDescription *womanOf = relationship("Family", "woman");

    for (const bool inPart : {false, true}) {
        SCOPED_TRACE(inPart ? "in a part" : "alone");
        context->refreshAllRegisteredObjects();
        ok(context->fetchObjectsInKeyRange(personEntity(), ann->primaryKey(), dan->primaryKey()));
        if (inPart)
            context->beginReadingPart();
        for (const RelationshipDescription *toOne : {manOf, womanOf}) {
            EXPECT_TRUE(ok(context->fetchObjectsPointingIntoKeys(toOne, keysOf(persons), 0, true)).isEmpty());
        }
        if (inPart)
            context->endReadingPart();
        const QList<ManagedObject *> asMan = ann->objectsForKey(str("familiesAsMan"));
        ASSERT_EQ(asMan.size(), 1);
        EXPECT_TRUE(asMan[0]->isFault());
        EXPECT_EQ(persons[1]->objectsForKey(str("familiesAsWoman")), asMan);
        EXPECT_TRUE(dan->objectsForKey(str("familiesAsMan")).isEmpty());
    }

    // Stored: the family's man is Dan, and Cid has a second family; unsaved: those go to Bob and Ann.
    ManagedObject *family = ann->objectsForKey(str("familiesAsMan")).value(0);
    ASSERT_TRUE(family);
    set(family, str("man"), obj(dan));
    ManagedObject *second = insert(*context, str("Family"));
    set(second, str("man"), obj(persons[2]));
    ASSERT_TRUE(context->save().ok());
    context->refreshAllRegisteredObjects();
    ok(context->fetchObjectsInKeyRange(personEntity(), ann->primaryKey(), dan->primaryKey()));
    set(second, str("man"), obj(ann));
    set(family, str("man"), obj(persons[1]));
    EXPECT_FALSE(family->isFault());
    ASSERT_TRUE(context->fetchObjectsPointingIntoKeys(manOf, keysOf(persons), 1, true).ok());
    EXPECT_FALSE(family->isFault()) << "a loaded member stays loaded";
    EXPECT_EQ(ann->objectsForKey(str("familiesAsMan")), QList<ManagedObject *>{second});
    EXPECT_EQ(persons[1]->objectsForKey(str("familiesAsMan")), QList<ManagedObject *>{family});
    EXPECT_TRUE(persons[2]->objectsForKey(str("familiesAsMan")).isEmpty());
    EXPECT_TRUE(dan->objectsForKey(str("familiesAsMan")).isEmpty());

    for (const RelationshipDescription *wrong :
         {relationship("Person", "events"), relationship("Event", "coordinate")})
        EXPECT_FALSE(context->fetchObjectsPointingIntoKeys(wrong, {1, 100}, 256, true).ok())
            << wrong->name().toStdString();
}

// A save in the middle of a part: the lists the part read before it are read from the file again.
TEST_P(PartialReadingTest, ASaveInThePartLeavesItsListsToTheFile)
{
    auto [context, persons] = openWithPersons();
    ASSERT_EQ(persons.size(), 4);
    ManagedObject *ann = persons[0];
    ok(context->fetchObjectsInKeyRange(personEntity(), ann->primaryKey(), ann->primaryKey()));
    context->beginReadingPart();
    ok(context->fetchObjectsPointingIntoKeyRange(relationship("Event", "person"), ann->primaryKey(),
                                                 ann->primaryKey()));
    ManagedObject *burial = insert(*context, str("Event"));
    set(burial, str("date"), str("1809"));
    set(burial, str("person"), obj(ann));
    ASSERT_TRUE(context->save().ok());
    context->endReadingPart();
    EXPECT_EQ(namesOf(ann->objectsForKey(str("events"))),
              (QStringList{str("1801"), str("1802"), str("1809")}));
}

// Plans one after the other overlap where their keys interleave: a range whose rows the earlier
// plan handed out already comes from the later plan that holds them still.
TEST_P(PartialReadingTest, ARangeHandedOutByOnePlanIsAnsweredByTheNextOneThatHoldsIt)
{
    auto [context, persons] = openWithPersons();
    ASSERT_EQ(persons.size(), 4);
    const auto [ann, bob, cid, dan] = fourPersons(persons);
    const RelationshipDescription *eventOfPerson = relationship("Event", "person");
    const qint64 gap = dan->primaryKey() - ann->primaryKey();
    const std::size_t mark = context->loadedObjectsMark();
    std::vector<qint64> all;
    for (const ManagedObject *person : persons)
        all.push_back(person->primaryKey());
    context->readAhead({{personEntity(), nullptr, all, {}, gap}});
    EXPECT_EQ(ok(context->fetchObjectsInKeyRange(personEntity(), ann->primaryKey(), dan->primaryKey())),
              persons);
    context->refreshObjectsLoadedSince(mark);

    // The events wait for the persons read before them.
    context->readAhead({{personEntity(), nullptr, {cid->primaryKey(), dan->primaryKey()}, {}, gap},
                        {eventOfPerson->entity(), eventOfPerson, {}, {0}, gap}});
    EXPECT_EQ(namesOf(ok(context->fetchObjectsPointingIntoKeyRange(eventOfPerson, cid->primaryKey(),
                                                                   dan->primaryKey()))),
              (QStringList{str("1803"), str("1804")}));
    deleteStoredRows(str("Z_PK IN (%1, %2)").arg(cid->primaryKey()).arg(dan->primaryKey()));
    EXPECT_EQ(
        namesOf(ok(context->fetchObjectsInKeyRange(personEntity(), cid->primaryKey(), dan->primaryKey()))),
        (QStringList{str("Cid"), str("Dan")}))
        << "as the later plan read them";
}

TEST(KeyRuns, SplitWhereNeighboursLieFartherApartThanTheWidestGap)
{
    using Runs = std::vector<std::pair<qint64, qint64>>;
    const struct {
        std::vector<qint64> keys;
        qint64 widestGap;
        Runs runs;
    } cases[] = {
        {{}, 4, {}},
        {{0, -3}, 4, {}},
        {{7}, 0, {{7, 7}}},
        {{9, 1, 5, 5, 3}, 2, {{1, 5}, {9, 9}}},
        {{1, 5}, 4, {{1, 5}}},
        {{1, 6}, 4, {{1, 1}, {6, 6}}},
        {{1, 2, 3, 10, 11, 30}, 6, {{1, 3}, {10, 11}, {30, 30}}},
        {{1, 2, 3, 10, 11, 30}, 7, {{1, 11}, {30, 30}}},
        {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 1, {{1, 10}}},
        {{4, 1, 2, 9, 3, 20, 5, 6}, 1, {{1, 6}, {9, 9}, {20, 20}}},
    };
    for (const auto &each : cases)
        EXPECT_EQ(keyRuns(each.keys, each.widestGap), each.runs) << testing::PrintToString(each.keys);
}

INSTANTIATE_TEST_SUITE_P(Stores, PartialReadingTest,
                         testing::Values(PersistentStore::Type::SQLite, PersistentStore::Type::Binary),
                         [](const testing::TestParamInfo<PersistentStore::Type> &info) {
                             return info.param == PersistentStore::Type::SQLite ? "SQLite" : "Binary";
                         });

} // namespace
