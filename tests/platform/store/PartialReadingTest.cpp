// Reading a document a part at a time: every object of a kind as a fault, the objects of a key
// range, the objects pointing into one with the lists they make up, and letting go of what was read
// since a mark. The SQLite store answers through its indexes, the binary store through the base's
// reading of every row: both answer the same.

#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"
#include "tests/platform/store/GenealogyModel.h"

#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

QList<ManagedObject *> ok(const Result<QList<ManagedObject *>> &answer)
{
    EXPECT_TRUE(answer.ok()) << answer.error().toStdString();
    return answer.ok() ? *answer : QList<ManagedObject *>();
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
        m_file = m_dir.filePath(GetParam() == PersistentStore::Type::SQLite ? str("tree.arbsql") : str("tree.arb"));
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
    EXPECT_EQ(containers.size(), 4 + 1 + 6 - 1 - 1) << "persons, the family, events; Dan and his event deleted";
    for (qsizetype i = 1; i < containers.size(); ++i)
        EXPECT_LT(containers[i - 1]->primaryKey(), containers[i]->primaryKey());

    const Result<QList<ManagedObject *>> unknown = context->fetchFaults(str("Nothing"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_TRUE(unknown.error().contains(str("Nothing")));
}

TEST_P(PartialReadingTest, AKeyRangeLoadsItsObjectsAndWhatPointsIntoItFillsTheListsOfItsOwners)
{
    auto context = open();
    const QList<ManagedObject *> persons = ok(context->fetchFaults(str("Person")));
    ASSERT_EQ(persons.size(), 4);
    ManagedObject *bob = persons[1];
    ManagedObject *cid = persons[2];
    ManagedObject *dan = persons[3];

    const EntityDescription *personEntity = genealogyModel()->entity(str("Person"));
    const QList<ManagedObject *> middle =
        ok(context->fetchObjectsInKeyRange(personEntity, bob->primaryKey(), cid->primaryKey()));
    EXPECT_EQ(middle, (QList<ManagedObject *>{bob, cid}));
    EXPECT_FALSE(bob->isFault());
    EXPECT_FALSE(cid->isFault());
    EXPECT_TRUE(dan->isFault()) << "outside the range";

    // Unsaved: Cid's birth moves to Bob, and Cid gets a new event.
    ManagedObject *cidsBirth = ok(context->executeFetchRequest(
                                      FetchRequest(str("Event"), *Predicate::parse(str("date == '1803'")))))
                                   .value(0);
    ASSERT_TRUE(cidsBirth);
    set(cidsBirth, str("person"), obj(bob));
    ManagedObject *christening = insert(*context, str("Event"));
    set(christening, str("date"), str("1805"));
    set(christening, str("person"), obj(cid));

    const QList<ManagedObject *> events =
        ok(context->fetchObjectsPointingIntoKeyRange(relationship("Event", "person"), bob->primaryKey(), cid->primaryKey()));
    EXPECT_EQ(namesOf(events), QStringList{str("1803")}) << "as the store holds them";
    if (GetParam() == PersistentStore::Type::SQLite) {
        // Whatever is read from the file from now on finds no events: the lists filled keep theirs.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(m_file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const QString sql = str("DELETE FROM ZBASEOBJECT WHERE Z_ENT = %1")
                                .arg(genealogyModel()->entity(str("Event"))->number());
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(db);
    }
    EXPECT_EQ(bob->objectsForKey(str("events")), QList<ManagedObject *>{cidsBirth});
    EXPECT_EQ(cid->objectsForKey(str("events")), QList<ManagedObject *>{christening});

    const Result<QList<ManagedObject *>> toMany =
        context->fetchObjectsPointingIntoKeyRange(relationship("Person", "events"), 1, 100);
    EXPECT_FALSE(toMany.ok());
}

TEST_P(PartialReadingTest, OwnersOutsideTheRangeKeepTheirListsAndAFamilyRangeReadsItsEvents)
{
    auto context = open();
    const QList<ManagedObject *> persons = ok(context->fetchFaults(str("Person")));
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
    auto context = open();
    const QList<ManagedObject *> persons = ok(context->fetchFaults(str("Person")));
    ASSERT_EQ(persons.size(), 4);
    (void)persons[0]->stringForKey(str("firstName"));
    const std::size_t mark = context->loadedObjectsMark();
    ok(context->fetchObjectsInKeyRange(genealogyModel()->entity(str("Person")), persons[1]->primaryKey(),
                                       persons[3]->primaryKey()));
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

INSTANTIATE_TEST_SUITE_P(Stores, PartialReadingTest,
                         testing::Values(PersistentStore::Type::SQLite, PersistentStore::Type::Binary),
                         [](const testing::TestParamInfo<PersistentStore::Type> &info) {
                             return info.param == PersistentStore::Type::SQLite ? "SQLite" : "Binary";
                         });

} // namespace
