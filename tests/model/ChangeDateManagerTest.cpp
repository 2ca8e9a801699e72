// Change-date stamping: updated entities only, nothing while suspended, and nothing (no undo step
// either) when the document recomputes every cached name after a name-format change.

#include "tests/support/DocumentFixture.h"

#include "model/ChangeDateManager.h"
#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/Label.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"

#include <QDateTime>

namespace {

// Fixture that attaches a change-date manager to the open document's context. Changes gather in
// the context until processPendingChanges() runs, and that pass is where the manager stamps
// updated objects. The tests therefore follow one pattern: settle the insertions, edit, process,
// then look at the dates.
class ChangeDateManagerTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // A fatal failure in the base SetUp() merely returns from that function, so it has to be
        // checked here before the context is used.
        if (HasFatalFailure())
            return;
        m_manager = std::make_unique<ChangeDateManager>(context());
    }
    void TearDown() override
    {
        // The manager works on the document's context, so it goes before the document does.
        m_manager.reset();
        DocumentFixture::TearDown();
    }

    // Persons whose insertion has been processed, so that later changes count as updates.
    Person *settledPerson(const QString &firstName, const QString &lastName = {})
    {
        Person *created = person(firstName, lastName);
        context().processPendingChanges();
        return created;
    }

    // Held by pointer so that a test can destroy the manager early and go on with the same
    // document.
    std::unique_ptr<ChangeDateManager> m_manager;
};

TEST_F(ChangeDateManagerTest, InsertionStampsNoChangeDateAndALaterEditDoes)
{
    Person *anna = person(QStringLiteral("Anna"));
    context().processPendingChanges();
    EXPECT_TRUE(anna->creationDate().isValid());
    EXPECT_FALSE(anna->changeDate().isValid());

    // The edit is bracketed by two clock readings, with a millisecond of slack on either side, so
    // the stamp must come from this pass.
    const QDateTime before = QDateTime::currentDateTime();
    anna->setFirstName(QStringLiteral("Anne"));
    context().processPendingChanges();
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_TRUE(anna->changeDate().isValid());
    EXPECT_GE(anna->changeDate(), before.addMSecs(-1));
    EXPECT_LE(anna->changeDate(), after.addMSecs(1));
}

TEST_F(ChangeDateManagerTest, OnlyUpdatedObjectsAreStamped)
{
    Person *edited = settledPerson(QStringLiteral("Ben"));
    Person *untouched = settledPerson(QStringLiteral("Cid"));
    // The edit and the new insertion fall into the same pass, so the manager has to tell updated
    // objects from inserted ones.
    edited->setLastName(QStringLiteral("Berg"));
    Person *inserted = person(QStringLiteral("Dan"));
    context().processPendingChanges();

    EXPECT_TRUE(edited->changeDate().isValid());
    EXPECT_FALSE(untouched->changeDate().isValid());
    EXPECT_FALSE(inserted->changeDate().isValid());
}

TEST_F(ChangeDateManagerTest, StampingIsNeitherAChangeNorAnUndoStep)
{
    Person *edited = settledPerson(QStringLiteral("Eli"));
    edited->setFirstName(QStringLiteral("Eliza"));
    context().processPendingChanges();
    ASSERT_TRUE(edited->changeDate().isValid());
    // The stamp itself leaves nothing to process, so it cannot stamp again in a loop.
    int notifications = 0;
    // The observer is registered after the stamping pass, so it would count only a notification
    // caused by the stamp itself.
    const ScopedObserver counter(NotificationCenter::defaultCenter(),
                                 ObjectContext::objectsDidChangeNotification(), &context(),
                                 [&](const Notification &) { ++notifications; });
    context().processPendingChanges();
    EXPECT_EQ(notifications, 0);

    // Undoing the edit takes back the name; the stamp was never recorded, so no undo step is left.
    UndoManager *undo = context().undoManager();
    ASSERT_NE(undo, nullptr);
    // With the stack cleared, the change to "Elise" is the only edit left to undo. One undo must
    // return to "Eliza" and leave nothing behind; a recorded stamp would show up as something
    // more.
    undo->removeAllActions();
    edited->setFirstName(QStringLiteral("Elise"));
    context().processPendingChanges();
    undo->undo();
    EXPECT_EQ(edited->firstName(), QStringLiteral("Eliza"));
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(ChangeDateManagerTest, ObjectsOutsideTheEntityTreeAreNotStamped)
{
    Person *father = person(QStringLiteral("Finn"));
    Person *child = person(QStringLiteral("Gus"));
    Family *family = this->family(father, nullptr, {child});
    Label *label = ContextOperations::createNewLabel(context());
    ASSERT_NE(family, nullptr);
    ASSERT_NE(label, nullptr);
    child->setLabel(label);
    context().processPendingChanges();
    // Whatever date the child has by now is the baseline. The edits that follow must not move it,
    // although the child is tied to both the relation and the label.
    const QDateTime childStamp = child->changeDate();

    // A relation's type and a label's title change only those objects, which carry no dates.
    family->childRelations().value(0)->setRelationType(ChildRelation::Step);
    label->setTitle(QStringLiteral("Checked"));
    context().processPendingChanges();
    EXPECT_FALSE(family->changeDate().isValid());
    EXPECT_FALSE(father->changeDate().isValid());
    EXPECT_EQ(child->changeDate(), childStamp);
}

TEST_F(ChangeDateManagerTest, RelationshipChangeStampsTheEntitiesTheContextReportsUpdated)
{
    Person *father = settledPerson(QStringLiteral("Hal"));
    Person *other = settledPerson(QStringLiteral("Ian"));
    Family *family = this->family(nullptr, nullptr, {});
    // The family's insertion must be processed first, or setting the man would be part of an
    // insertion and not an update.
    context().processPendingChanges();

    family->setMan(father);
    context().processPendingChanges();
    // The family, whose relationship was set, must be stamped, and a person not involved must not
    // be. The father at the other end is deliberately not checked.
    EXPECT_TRUE(family->changeDate().isValid());
    EXPECT_FALSE(other->changeDate().isValid());
}

TEST_F(ChangeDateManagerTest, NothingIsStampedWhileSuspendedNorAfterwards)
{
    Person *person = settledPerson(QStringLiteral("Jan"));
    m_manager->suspendTrackingChangeDates();
    EXPECT_FALSE(m_manager->isTracking());
    person->setFirstName(QStringLiteral("Jana"));
    context().processPendingChanges();
    EXPECT_FALSE(person->changeDate().isValid());

    m_manager->resumeTrackingChangeDates();
    // Resuming does not catch up. The edit was already processed during the suspension, so this
    // pass finds nothing to stamp, and it takes a new edit to set the date.
    context().processPendingChanges();
    EXPECT_FALSE(person->changeDate().isValid());

    person->setFirstName(QStringLiteral("Janne"));
    context().processPendingChanges();
    EXPECT_TRUE(person->changeDate().isValid());
}

TEST_F(ChangeDateManagerTest, SuspendedImportKeepsTheDatesItSets)
{
    m_manager->suspendTrackingChangeDates();
    Person *imported = person(QStringLiteral("Kai"));
    // Insertion sets a creation date even while tracking is suspended, so an import has to clear
    // it before writing the dates from its file.
    imported->setChangeAndCreationDateToNull();
    const QDateTime fileDate(QDate(1999, 12, 31), QTime(12, 0));
    ASSERT_TRUE(imported->setPrimitiveValueForKey(QStringLiteral("changeDate"), fileDate).ok());
    context().processPendingChanges();
    // The person has been processed by now, so this edit is an update that would replace the
    // file's date if tracking were on.
    imported->setLastName(QStringLiteral("Kern"));
    context().processPendingChanges();
    // Tracking resumes only after the last edit has been processed, so the 1999 date survives.
    m_manager->resumeTrackingChangeDates();
    EXPECT_EQ(imported->changeDate(), fileDate);
    EXPECT_FALSE(imported->creationDate().isValid());
}

TEST_F(ChangeDateManagerTest, SuspendAndResumeDoNotNest)
{
    Person *person = settledPerson(QStringLiteral("Lea"));
    m_manager->suspendTrackingChangeDates();
    m_manager->suspendTrackingChangeDates();
    // Suspension is a state, not a count: one resume ends it after two suspends.
    m_manager->resumeTrackingChangeDates();
    EXPECT_TRUE(m_manager->isTracking());

    // Two resumes register once: a single suspend stops all stamping.
    m_manager->resumeTrackingChangeDates();
    m_manager->suspendTrackingChangeDates();
    person->setFirstName(QStringLiteral("Leah"));
    context().processPendingChanges();
    EXPECT_FALSE(person->changeDate().isValid());
}

TEST_F(ChangeDateManagerTest, ManagerStampsOnlyItsOwnContextAndStopsWhenDestroyed)
{
    // The second document goes through the same insert, edit and process steps, but no manager is
    // attached to its context.
    std::unique_ptr<ObjectContext> other = openDocument(QStringLiteral("Other.arbsql"));
    Person *elsewhere = ContextOperations::createNewPerson(*other);
    other->processPendingChanges();
    elsewhere->setFirstName(QStringLiteral("Mia"));
    other->processPendingChanges();
    EXPECT_FALSE(elsewhere->changeDate().isValid());

    Person *here = settledPerson(QStringLiteral("Ned"));
    // The person was settled while the manager existed, so the missing stamp is due to its
    // destruction and not to the edit being part of an insertion.
    m_manager.reset();
    here->setFirstName(QStringLiteral("Neda"));
    context().processPendingChanges();
    EXPECT_FALSE(here->changeDate().isValid());
}

// The document's recomputation of every cached name after a "nameFormat" change.
class NameFormatRecomputeTest : public ChangeDateManagerTest {};

TEST_F(NameFormatRecomputeTest, RecomputesEveryNameWithoutStampsOrUndoSteps)
{
    Person *ada = settledPerson(QStringLiteral("Ada"), QStringLiteral("Lovelace"));
    Person *alan = settledPerson(QStringLiteral("Alan"), QStringLiteral("Turing"));
    Person *unnamed = settledPerson({});
    ASSERT_EQ(ada->fullName(), QStringLiteral("Ada Lovelace"));
    // Drops the steps from inserting the persons, so canUndo() below speaks for the recomputation
    // alone.
    context().undoManager()->removeAllActions();

    UserDefaults::standard().setValue(QStringLiteral("nameFormat"), 4);
    // The manager is passed in so that stamping can be held back during the recomputation. Format
    // 4 turns "Ada Lovelace" into "Lovelace, Ada".
    ASSERT_TRUE(ContextOperations::updateCachedFullNamesOfAllPersons(context(), m_manager.get()).ok());

    EXPECT_EQ(ada->fullName(), QStringLiteral("Lovelace, Ada"));
    EXPECT_EQ(alan->fullName(), QStringLiteral("Turing, Alan"));
    // Format 4 writes its comma unconditionally; the person now has a cached name.
    EXPECT_EQ(unnamed->cached_fullName(), std::optional<QString>(QStringLiteral(",")));
    for (Person *person : {ada, alan, unnamed})
        EXPECT_FALSE(person->changeDate().isValid());
    EXPECT_FALSE(context().undoManager()->canUndo());
    // An empty undo stack could also mean that recording was left switched off, so this is checked
    // separately.
    EXPECT_TRUE(context().undoManager()->isUndoRegistrationEnabled());

    // Stamping and undo are back for the user's next edit.
    EXPECT_TRUE(m_manager->isTracking());
    ada->setFirstName(QStringLiteral("Augusta"));
    context().processPendingChanges();
    EXPECT_TRUE(ada->changeDate().isValid());
    EXPECT_TRUE(context().undoManager()->canUndo());
}

TEST_F(NameFormatRecomputeTest, EditMadeJustBeforeIsStillStampedAndUndoable)
{
    Person *bea = settledPerson(QStringLiteral("Bea"), QStringLiteral("Brand"));
    Person *carl = settledPerson(QStringLiteral("Carl"), QStringLiteral("Cole"));
    context().undoManager()->removeAllActions();
    bea->setFirstName(QStringLiteral("Beatrix")); // not yet processed

    UserDefaults::standard().setValue(QStringLiteral("nameFormat"), 1);
    // The pending edit must be treated as the user's own, outside the part that runs without
    // stamps and undo. Bea is therefore stamped, while Carl, whose cached name alone changed, is
    // not.
    ASSERT_TRUE(ContextOperations::updateCachedFullNamesOfAllPersons(context(), m_manager.get()).ok());
    EXPECT_TRUE(bea->changeDate().isValid());
    EXPECT_FALSE(carl->changeDate().isValid());
    EXPECT_EQ(carl->fullName(), QStringLiteral("Cole Carl"));

    // One undo takes back the name edit, and nothing from the recomputation is left on the stack.
    context().undoManager()->undo();
    EXPECT_EQ(bea->firstName(), QStringLiteral("Bea"));
    EXPECT_FALSE(context().undoManager()->canUndo());
}

TEST_F(NameFormatRecomputeTest, LeavesASuspendedManagerSuspended)
{
    Person *dora = settledPerson(QStringLiteral("Dora"), QStringLiteral("Dahl"));
    m_manager->suspendTrackingChangeDates();
    UserDefaults::standard().setValue(QStringLiteral("nameFormat"), 1);
    // The recomputation must put back the tracking state it found. Simply resuming at the end
    // would switch on a manager that its caller had suspended, for example during an import.
    ASSERT_TRUE(ContextOperations::updateCachedFullNamesOfAllPersons(context(), m_manager.get()).ok());
    EXPECT_EQ(dora->fullName(), QStringLiteral("Dahl Dora"));
    EXPECT_FALSE(m_manager->isTracking());
}

TEST_F(NameFormatRecomputeTest, WorksWithoutAManager)
{
    Person *eve = settledPerson(QStringLiteral("Eve"), QStringLiteral("Ek"));
    m_manager.reset();
    UserDefaults::standard().setValue(QStringLiteral("nameFormat"), 3);
    // The manager is optional. Undo recording is switched back on without it as well.
    ASSERT_TRUE(ContextOperations::updateCachedFullNamesOfAllPersons(context(), nullptr).ok());
    EXPECT_EQ(eve->fullName(), QStringLiteral("Eve Ek"));
    EXPECT_TRUE(context().undoManager()->isUndoRegistrationEnabled());
}

} // namespace
