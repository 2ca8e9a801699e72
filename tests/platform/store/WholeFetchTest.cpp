// A fetch of every object of an entity, which the context may answer from the objects it holds
// loaded instead of reading the rows: it answers the same objects in the same order, loaded, as
// reading every row and applying the unsaved changes would, whatever happened since the last one
// (saves, undo, refreshes, forgotten faults, another program writing to the file), and fills the
// owners' lists the rows tell.

#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/UndoManager.h"
#include "tests/platform/store/GenealogyModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>

namespace {

// Sends a request without a predicate, which is the whole fetch under test. A failed fetch is
// reported with its error text and answered as an empty list, so callers can loop over the answer
// without checking it first.
QList<ManagedObject *> fetchAll(ObjectContext &context, const char *entity)
{
    const Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(FetchRequest(str(entity)));
    EXPECT_TRUE(fetched.ok()) << fetched.error().toStdString();
    return fetched.ok() ? *fetched : QList<ManagedObject *>();
}

// The first names (events: their dates), noting any object answered as a fault or deleted.
QStringList shownNamesOf(const QList<ManagedObject *> &objects)
{
    QStringList names;
    for (const ManagedObject *object : objects) {
        // The state is noted before the names are read, since reading a value may load a fault and
        // so hide how the fetch answered it.
        QString name = object->isFault() ? str("(fault)") : QString();
        if (object->isDeleted())
            name += str("(deleted)");
        // The date has to add nothing for a person, as the expected persons are bare names such as
        // "Ann". A mark, as in "(fault)Ann", makes the comparison with such a name fail.
        names.append(name + object->stringForKey(str("firstName")) + object->stringForKey(str("date")));
    }
    return names;
}

// Turns the literals of a table row into the type the fetched names come in, so that the two can
// be compared and printed by EXPECT_EQ.
QStringList strings(const std::vector<const char *> &texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(str(text));
    return list;
}

// Looks a person up through a fetch with a predicate, so that the lookup is not itself a whole
// fetch of the persons. No match, several matches and a failed fetch are all reported and answered
// as null, so first names have to stay unique within a tree.
ManagedObject *named(ObjectContext &context, const char *name)
{
    const Result<Predicate> predicate = Predicate::parse(str("firstName == %@"), {str(name)});
    EXPECT_TRUE(predicate.ok());
    const Result<QList<ManagedObject *>> found =
        context.executeFetchRequest(FetchRequest(str("Person"), *predicate));
    EXPECT_TRUE(found.ok() && found->size() == 1) << name;
    return found.ok() && found->size() == 1 ? found->first() : nullptr;
}

// A failing ASSERT_TRUE leaves this function alone: the test is marked as failed, but the caller
// goes on with its next line. The macro also needs a function that returns void.
void saveOrFail(ObjectContext &context)
{
    const Result<void> saved = context.save();
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
}

// How the context under test stands before the change: it has fetched every person once; or it
// wrote the file itself, so it holds every object loaded without having fetched any; or it has
// just opened the file and holds nothing.
enum class Start { AfterWholeFetch, WroteTheFile, NothingLoaded };

// Runs each test once per store type listed at the end of the file. open() gives a context of that
// type, and writeTree() and start() give one on a file that already holds the tree.
class WholeFetchTest : public testing::TestWithParam<PersistentStore::Type> {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so no context is built
    // without a model.
    void SetUp() override { ASSERT_TRUE(genealogyModel()); }

    bool sqlite() const { return GetParam() == PersistentStore::Type::SQLite; }

    // Every call makes a separate context, so calling it twice with one path stands in for two
    // programs on the same file. A failure to open is reported, and the context is answered all
    // the same.
    std::unique_ptr<ObjectContext> open(const QString &file) const
    {
        auto context = std::make_unique<ObjectContext>(genealogyModel());
        const Result<void> opened = context->openStore(file, GetParam());
        EXPECT_TRUE(opened.ok()) << opened.error().toStdString();
        return context;
    }

    // Persons Ann, Bob, Cid and Dan; events of Ann (two), Cid and Dan; a family of Ann and Bob.
    std::unique_ptr<ObjectContext> writeTree(const QString &file) const
    {
        auto context = open(file);
        const auto person = [&](const char *name) {
            ManagedObject *made = insert(*context, str("Person"));
            set(made, str("firstName"), str(name));
            return made;
        };
        // Links the two from the event's side; the second test reads the same link from the
        // person's side, through the list under "events".
        const auto event = [&](ManagedObject *owner, const char *date) {
            ManagedObject *made = insert(*context, str("Event"));
            set(made, str("person"), obj(owner));
            set(made, str("date"), str(date));
        };
        // Inserted in the order in which the tests expect the persons back. Four persons, four
        // events and one family make the 9 containers the table of changes starts from.
        ManagedObject *ann = person("Ann");
        event(ann, "1801");
        event(ann, "1802");
        ManagedObject *bob = person("Bob");
        ManagedObject *cid = person("Cid");
        event(cid, "1803");
        ManagedObject *dan = person("Dan");
        event(dan, "1804");
        ManagedObject *family = insert(*context, str("Family"));
        set(family, str("man"), obj(ann));
        set(family, str("woman"), obj(bob));
        const Result<void> saved = context->save();
        EXPECT_TRUE(saved.ok()) << saved.error().toStdString();
        // Pending events are handled before the undo stack is emptied, so that nothing still
        // queued for the building of the tree can add to it afterwards. An undo in a test then
        // takes back the test's own change and not the tree.
        QCoreApplication::processEvents();
        context->undoManager()->removeAllActions();
        return context;
    }

    // Writes the tree in every case. Either the writing context itself is answered, with all it
    // holds, or it is dropped and the file opened anew.
    std::unique_ptr<ObjectContext> start(Start how, const QString &file) const
    {
        std::unique_ptr<ObjectContext> written = writeTree(file);
        if (how == Start::WroteTheFile)
            return written;
        // Destroyed before the file is opened again, so that the new context knows nothing but
        // what it reads from there.
        written.reset();
        std::unique_ptr<ObjectContext> context = open(file);
        // This fetch is checked as well, so a tree that was written or read wrongly shows up
        // before a change is blamed for it.
        if (how == Start::AfterWholeFetch) {
            EXPECT_EQ(shownNamesOf(fetchAll(*context, "Person")),
                      (QStringList{str("Ann"), str("Bob"), str("Cid"), str("Dan")}));
        }
        return context;
    }

    // Goes away with its files when the fixture does, hence after each test. Within one test many
    // trees lie here side by side, which is why the tests number their file names.
    QTemporaryDir m_dir;
};

// One row of the table: apply makes the change, and persons and containers tell what the whole
// fetches must answer after it, from whichever start.
struct Change {
    const char *name;
    bool sqliteOnly; // another program's writes, which the binary store never reads back
    // context: the one under test; another: opens a second context on the same file.
    std::function<void(ObjectContext &context,
                       const std::function<std::unique_ptr<ObjectContext>()> &another)>
        apply;
    // First names in the order expected; a person answered as a fault or as deleted carries a mark
    // and matches none of them.
    std::vector<const char *> persons;
    int containers; // persons, the family and the events
};

// The rows that undo call this between the change and undo(), so that whatever the context left to
// the event loop has run before the change is taken back.
void endTurn()
{
    QCoreApplication::processEvents();
}

// The rows do not build on each other, as each runs on a file of its own. The table is built at
// the first call and kept for the later ones.
const QList<Change> &changes()
{
    using Another = std::function<std::unique_ptr<ObjectContext>()>;
    // The rows capture this by value: it is a local that ends with the call, while the static
    // table and its functions live on.
    const auto rename = [](ObjectContext &context, const char *from, const char *to) {
        set(named(context, from), str("firstName"), str(to));
    };
    static const QList<Change> table{
        {"nothing", false, [](ObjectContext &, const Another &) {}, {"Ann", "Bob", "Cid", "Dan"}, 9},
        {"an unsaved insertion",
         false,
         [](ObjectContext &context, const Another &) {
             set(insert(context, str("Person")), str("firstName"), str("Eve"));
         },
         {"Ann", "Bob", "Cid", "Dan", "Eve"},
         10},
        {"a saved insertion",
         false,
         [](ObjectContext &context, const Another &) {
             set(insert(context, str("Person")), str("firstName"), str("Eve"));
             // Saved in the same turn as the insertion, without endTurn(), so the save itself has
             // to take in a change made just before it.
             saveOrFail(context);
         },
         {"Ann", "Bob", "Cid", "Dan", "Eve"},
         10},
        {"an unsaved deletion",
         false,
         [](ObjectContext &context, const Another &) {
             // Bob has no events, so he alone goes: 9 less 1 leaves 8 containers, and the family
             // stays although its woman is gone.
             ASSERT_TRUE(context.deleteObject(named(context, "Bob")).ok());
         },
         {"Ann", "Cid", "Dan"},
         8},
        {"a saved deletion",
         false,
         [](ObjectContext &context, const Another &) {
             ASSERT_TRUE(context.deleteObject(named(context, "Bob")).ok());
             // From here on the deletion is no unsaved change any more that a fetch could apply to
             // the rows; the rows themselves must lack Bob, and so must the answer from held
             // objects.
             saveOrFail(context);
         },
         {"Ann", "Cid", "Dan"},
         8},
        {"an unsaved rename",
         false,
         [rename](ObjectContext &context, const Another &) { rename(context, "Cid", "Cy"); },
         {"Ann", "Bob", "Cy", "Dan"},
         9},
        {"a saved rename",
         false,
         [rename](ObjectContext &context, const Another &) {
             rename(context, "Cid", "Cy");
             // A rename changes a value and not the set of objects, so the count stays at 9.
             saveOrFail(context);
         },
         {"Ann", "Bob", "Cy", "Dan"},
         9},
        {"an insertion undone",
         false,
         [](ObjectContext &context, const Another &) {
             set(insert(context, str("Person")), str("firstName"), str("Eve"));
             endTurn();
             // The insertion was never saved, so undoing it must leave no trace of Eve among the
             // held objects.
             context.undoManager()->undo();
         },
         {"Ann", "Bob", "Cid", "Dan"},
         9},
        {"a deletion undone",
         false,
         [](ObjectContext &context, const Another &) {
             ASSERT_TRUE(context.deleteObject(named(context, "Bob")).ok());
             endTurn();
             // Bob has to return to his second place and not to the end of the list.
             context.undoManager()->undo();
         },
         {"Ann", "Bob", "Cid", "Dan"},
         9},
        {"a saved deletion undone",
         false,
         [](ObjectContext &context, const Another &) {
             ASSERT_TRUE(context.deleteObject(named(context, "Bob")).ok());
             endTurn();
             // The save takes Bob out of the file, so after the undo he exists as an unsaved
             // change only. An answer built from the rows alone would miss him.
             saveOrFail(context);
             context.undoManager()->undo();
         },
         {"Ann", "Bob", "Cid", "Dan"},
         9},
        {"a saved deletion undone and saved",
         false,
         [](ObjectContext &context, const Another &) {
             ASSERT_TRUE(context.deleteObject(named(context, "Bob")).ok());
             endTurn();
             saveOrFail(context);
             context.undoManager()->undo();
             // Writes Bob back. He is still expected ahead of Cid, not behind Dan as a newly
             // inserted person would be.
             saveOrFail(context);
         },
         {"Ann", "Bob", "Cid", "Dan"},
         9},
        {"a saved insertion undone and saved",
         false,
         [](ObjectContext &context, const Another &) {
             set(insert(context, str("Person")), str("firstName"), str("Eve"));
             endTurn();
             saveOrFail(context);
             context.undoManager()->undo();
             // The second save removes what the first one wrote, so neither the rows nor the held
             // objects may still show Eve.
             saveOrFail(context);
         },
         {"Ann", "Bob", "Cid", "Dan"},
         9},
        {"every object refreshed",
         false,
         [](ObjectContext &context, const Another &) { context.refreshAllRegisteredObjects(); },
         {"Ann", "Bob", "Cid", "Dan"},
         9},
        {"every object refreshed, one person loaded again and three inserted",
         false,
         [](ObjectContext &context, const Another &) {
             context.refreshAllRegisteredObjects();
             // As many persons loaded as there are rows, most of the rows' objects faults.
             (void)named(context, "Cid")->stringForKey(str("lastName"));
             // Cid and the three new persons make four loaded, as many as the four rows, so a mere
             // comparison of these counts would wrongly take every row's object as loaded. Seven
             // persons and 9 + 3 = 12 containers are due.
             for (const char *name : {"Eve", "Fay", "Gus"})
                 set(insert(context, str("Person")), str("firstName"), str(name));
         },
         {"Ann", "Bob", "Cid", "Dan", "Eve", "Fay", "Gus"},
         12},
        {"the objects loaded since a mark refreshed",
         false,
         [](ObjectContext &context, const Another &) {
             context.refreshAllRegisteredObjects();
             // Taken after the refresh and before the fetch, so that the persons the fetch loads
             // count as loaded since the mark and are the ones refreshed below.
             const std::size_t mark = context.loadedObjectsMark();
             (void)fetchAll(context, "Person");
             context.refreshObjectsLoadedSince(mark);
         },
         {"Ann", "Bob", "Cid", "Dan"},
         9},
        {"the faults forgotten",
         false,
         [](ObjectContext &context, const Another &) {
             context.setKeepsForgottenObjects(true); // a forgotten object's use stops the program
             (void)fetchAll(context, "SourceContainer");
             // The fetch brings in every container and the refresh makes faults of them, so that
             // the next call finds some to forget. The check for more than 0 makes sure that the
             // row really tests this.
             context.refreshAllRegisteredObjects();
             EXPECT_GT(context.forgetSavedFaultsAfter(std::vector<qint64>(8, 0)), 0);
         },
         {"Ann", "Bob", "Cid", "Dan"},
         9},
        {"a person saved by another program",
         true,
         [](ObjectContext &, const Another &another) {
             // This context ends with the lambda, so the one under test can learn of Fay from the
             // file alone.
             std::unique_ptr<ObjectContext> other = another();
             set(insert(*other, str("Person")), str("firstName"), str("Fay"));
             saveOrFail(*other);
         },
         {"Ann", "Bob", "Cid", "Dan", "Fay"},
         10},
        {"a person deleted by another program",
         true,
         [](ObjectContext &, const Another &another) {
             std::unique_ptr<ObjectContext> other = another();
             // Dan's event of 1804 goes with him, so 9 containers become 7. The context under test
             // may still hold both loaded and has to leave them out.
             ASSERT_TRUE(other->deleteObject(named(*other, "Dan")).ok());
             saveOrFail(*other);
         },
         {"Ann", "Bob", "Cid"},
         7},
    };
    return table;
}

// Runs the 18 rows from each of the three starts, 54 runs in all; the binary store skips the two
// rows for SQLite only and makes 48.
TEST_P(WholeFetchTest, AnswersTheRowsAndTheUnsavedChangesAfterEveryKindOfChange)
{
    // Counts on across all starts, so no two runs share a file and none sees what an earlier one
    // saved.
    int made = 0;
    for (const Start how : {Start::AfterWholeFetch, Start::WroteTheFile, Start::NothingLoaded}) {
        for (const Change &change : changes()) {
            if (change.sqliteOnly && !sqlite())
                continue;
            // Adds the row and the start to every failure below, including those reported inside
            // helpers such as named(). Start 0 is AfterWholeFetch, 1 WroteTheFile and 2
            // NothingLoaded.
            SCOPED_TRACE(testing::Message() << change.name << ", start " << int(how));
            const QString file = m_dir.filePath(QStringLiteral("tree%1").arg(++made));
            std::unique_ptr<ObjectContext> context = start(how, file);
            // A second context is opened only when a row asks for it. The lambda borrows file,
            // which outlives the call.
            change.apply(*context, [&] { return open(file); });
            // The first fetch may read the rows and the second answer from what the first loaded.
            const QList<ManagedObject *> first = fetchAll(*context, "Person");
            const QStringList persons = strings(change.persons);
            EXPECT_EQ(shownNamesOf(first), persons);
            const QList<ManagedObject *> second = fetchAll(*context, "Person");
            // Compares pointers, so other objects with equal names would not pass.
            EXPECT_EQ(second, first) << "the same objects";
            EXPECT_EQ(shownNamesOf(second), persons);
            // With sub-entities: the persons, the family and the events.
            const QList<ManagedObject *> containers = fetchAll(*context, "SourceContainer");
            EXPECT_EQ(fetchAll(*context, "SourceContainer"), containers);
            EXPECT_EQ(containers.size(), change.containers)
                << shownNamesOf(containers).join(u',').toStdString();
            // Strictly rising keys also rule out an object answered twice. The loop starts at 1
            // because each object is compared with the one before it.
            for (qsizetype i = 1; i < containers.size(); ++i)
                EXPECT_LT(containers[i - 1]->primaryKey(), containers[i]->primaryKey());
        }
    }
}

// The events' to-ones tell the persons' lists; a person loaded after the events were fetched
// learns its list from the next whole fetch of the events, with the unsaved changes applied.
TEST_P(WholeFetchTest, AWholeFetchOfEventsFillsTheListsOfPersonsLoadedSince)
{
    using Step = std::function<void(ObjectContext & context)>;
    // Answers a step to run later instead of moving the event now. The step keeps copies of the
    // two pointers, which stay valid because they point to string literals.
    const auto moveEvent = [](const char *date, const char *to) {
        return [date, to](ObjectContext &context) {
            for (ManagedObject *event : fetchAll(context, "Event")) {
                if (event->stringForKey(str("date")) == str(date))
                    set(event, str("person"), obj(named(context, to)));
            }
        };
    };
    const auto deleteEvent = [](const char *date) {
        return [date](ObjectContext &context) {
            // The loop runs over the list as it was fetched, so deleting an object on the way does
            // not disturb it.
            for (ManagedObject *event : fetchAll(context, "Event")) {
                if (event->stringForKey(str("date")) == str(date)) {
                    ASSERT_TRUE(context.deleteObject(event).ok());
                }
            }
        };
    };
    struct Case {
        const char *name;
        Step change; // made before the persons are loaded
        // The dates each list must hold, in order. An event moved to Cid is not put last: 1802
        // stands before his own 1803.
        std::vector<const char *> annsEvents, cidsEvents;
    } cases[] = {
        {"nothing", [](ObjectContext &) {}, {"1801", "1802"}, {"1803"}},
        {"an event moved, unsaved", moveEvent("1802", "Cid"), {"1801"}, {"1802", "1803"}},
        {"an event moved and saved",
         [moveEvent](ObjectContext &context) {
             // moveEvent() only makes the step; the second pair of brackets runs it, so that the
             // save finds the event already moved.
             moveEvent("1802", "Cid")(context);
             saveOrFail(context);
         },
         {"1801"},
         {"1802", "1803"}},
        {"an event deleted, unsaved", deleteEvent("1801"), {"1802"}, {"1803"}},
        {"an event deleted and saved",
         [deleteEvent](ObjectContext &context) {
             deleteEvent("1801")(context);
             saveOrFail(context);
         },
         {"1802"},
         {"1803"}},
        {"an event of Cid's inserted, unsaved",
         [](ObjectContext &context) {
             ManagedObject *made = insert(context, str("Event"));
             set(made, str("date"), str("1809"));
             set(made, str("person"), obj(named(context, "Cid")));
         },
         {"1801", "1802"},
         {"1803", "1809"}},
    };
    int made = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString file = m_dir.filePath(QStringLiteral("events%1").arg(++made));
        // The writing context is dropped at once, so that the one under test starts with nothing
        // loaded.
        writeTree(file).reset();
        std::unique_ptr<ObjectContext> context = open(file);
        (void)fetchAll(*context, "Event"); // with the persons still faults: no list is filled
        test.change(*context);
        // Makes faults of the loaded objects again, so the lists have to be learnt anew. An
        // unsaved move, deletion or insertion must survive this, as the expected lists include it.
        context->refreshAllRegisteredObjects();
        (void)fetchAll(*context, "Event");
        // Loaded now, their lists not yet: the next whole fetch of events tells them.
        ManagedObject *ann = named(*context, "Ann");
        ManagedObject *cid = named(*context, "Cid");
        // Both pointers are followed below, so a missing person ends the whole test here, with the
        // cases that remain.
        ASSERT_TRUE(ann && cid);
        (void)fetchAll(*context, "Event");
        // Reads the list as it stands, without sorting, so the comparisons below check its order
        // too.
        const auto dates = [](ManagedObject *person) {
            QStringList found;
            for (const ManagedObject *event : *person->membersForKey(str("events")))
                found.append(event->stringForKey(str("date")));
            return found;
        };
        EXPECT_EQ(dates(ann), strings(test.annsEvents));
        EXPECT_EQ(dates(cid), strings(test.cidsEvents));
    }
}

// The last argument names the runs SQLite and Binary instead of numbering them. gtest wants these
// names unique and made of plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(BothStores, WholeFetchTest,
                         testing::Values(PersistentStore::Type::SQLite, PersistentStore::Type::Binary),
                         [](const testing::TestParamInfo<PersistentStore::Type> &info) {
                             return info.param == PersistentStore::Type::SQLite ? std::string("SQLite")
                                                                                : std::string("Binary");
                         });

} // namespace
