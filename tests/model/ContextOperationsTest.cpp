// Creators and removers of the document's entities, the standard labels of a new document, and
// object-ID strings turned back into objects.

#include "tests/support/DocumentFixture.h"

#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/Label.h"
#include "model/Person.h"
#include "model/Source.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/UndoManager.h"

#include <QColor>

namespace {

using namespace ContextOperations;

// Runs the creators, removers and ID lookups on a real document and checks both the returned
// object and what the rest of the document looks like afterwards. A test builds its objects
// through the fixture, calls the operation, then reads inverse relations, deletion marks and
// entity counts, often with nothing saved yet. Where the stored file matters, the test saves,
// drops its context and opens the same file again. A second document, Other.arbsql, supplies
// objects and IDs that the first one must refuse. Refusals arrive as a failed Result or a null
// pointer, so the tests read those.
QList<Label *> allLabels(ObjectContext &context)
{
    QList<Label *> labels;
    const Result<QList<ManagedObject *>> fetched =
        context.executeFetchRequest(FetchRequest(QStringLiteral("Label")));
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed fetch is recorded
    // here and the caller gets an empty list.
    EXPECT_TRUE(fetched.ok()) << qPrintable(fetched.error());
    if (fetched) {
        // An object of another class would be appended as null instead of being skipped. The list
        // size then still equals the number of rows, and callers check an entry for null before
        // they use it.
        for (ManagedObject *object : *fetched)
            labels.append(dynamic_cast<Label *>(object));
    }
    return labels;
}

// Counts the objects of one entity as the context sees them, unsaved ones included. A failed count
// is recorded and gives -1, which no real count can equal.
qint64 countOf(ObjectContext &context, const QString &entity)
{
    const Result<qint64> count = context.countForFetchRequest(FetchRequest(entity));
    EXPECT_TRUE(count.ok()) << qPrintable(count.error());
    return count ? *count : -1;
}

class ContextOperationsTest : public DocumentFixture {};

// Labels

TEST_F(ContextOperationsTest, NewDocumentGetsTheThreeStandardLabelsInOrder)
{
    // Nothing is saved in this test: the fetch in allLabels has to find the new labels while they
    // are still pending.
    addStandardLabels(context());

    struct Expected {
        const char *titleKey;
        QColor color;
    };
    // The array order is part of the check, since labels[i] is compared with expected[i].
    const Expected expected[] = {
        {"_Label_StandardLabels_ImportantTitle", QColor(0, 0, 255)},
        {"_Label_StandardLabels_IncompleteTitle", QColor(255, 0, 0)},
        {"_Label_StandardLabels_NoteworthyTitle", QColor(0, 255, 0)},
    };
    const QList<Label *> labels = allLabels(context());
    // Stops the test here on a wrong count, because the loop below indexes the list up to 2.
    ASSERT_EQ(labels.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].titleKey);
        ASSERT_NE(labels[i], nullptr);
        const QString key = QString::fromLatin1(expected[i].titleKey);
        // The title is the English text of the key, which the main string table must hold.
        EXPECT_NE(localizedString(key), key);
        EXPECT_EQ(labels[i]->title(), localizedString(key));
        // Comparing rgba() looks at the four 8-bit channels only. Comparing QColor objects would
        // also compare how each colour is specified.
        EXPECT_EQ(labels[i]->color().rgba(), expected[i].color.rgba());
    }
    // The loop takes its expected title from the same string table as the label, so a wrong entry
    // there would pass it. These literals pin the actual English words.
    EXPECT_EQ(labels[0]->title(), QStringLiteral("Important"));
    EXPECT_EQ(labels[1]->title(), QStringLiteral("Incomplete"));
    EXPECT_EQ(labels[2]->title(), QStringLiteral("Noteworthy"));
}

TEST_F(ContextOperationsTest, StandardLabelsAreNotAddedToADocumentThatHasALabel)
{
    // One label of any kind is enough to stop the standard ones. This one is neither saved nor
    // named like a standard label.
    Label *own = createNewLabel(context());
    ASSERT_NE(own, nullptr);
    own->setTitle(QStringLiteral("Mine"));
    addStandardLabels(context());
    EXPECT_EQ(countOf(context(), QStringLiteral("Label")), 1);

    // Nor twice to a new one.
    std::unique_ptr<ObjectContext> other = openDocument(QStringLiteral("Other.arbsql"));
    addStandardLabels(*other);
    // The second call must see the three labels of the first although no save lies between them;
    // otherwise the count would be 6.
    addStandardLabels(*other);
    EXPECT_EQ(countOf(*other, QStringLiteral("Label")), 3);
}

TEST_F(ContextOperationsTest, StandardLabelsSurviveSaveAndReopen)
{
    addStandardLabels(context());
    ASSERT_TRUE(context().save().ok());
    // The first context is dropped before the file is opened again, so what is read below comes
    // from the store and not from objects in memory.
    m_context.reset();
    std::unique_ptr<ObjectContext> reopened = openDocument(QStringLiteral("Document.arbsql"));
    const QList<Label *> labels = allLabels(*reopened);
    ASSERT_EQ(labels.size(), 3);
    // Checking the last label covers the order as well as the content: a changed order after
    // reopening would put another title at index 2.
    ASSERT_NE(labels[2], nullptr);
    EXPECT_EQ(labels[2]->title(), localizedString(QStringLiteral("_Label_StandardLabels_NoteworthyTitle")));
    EXPECT_EQ(labels[2]->color().rgba(), QColor(0, 255, 0).rgba());
}

// Creates two labels in a row, because the colour of a new label must differ from that of the one
// made just before it, even while both are unsaved.
TEST_F(ContextOperationsTest, NewLabelTitlesAndColoursItself)
{
    Label *first = createNewLabel(context());
    Label *second = createNewLabel(context());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->title(), localizedString(QStringLiteral("_Label_DefaultTitle")));
    // A missing table entry comes back as the key itself, which would make the check above pass
    // with an unreadable title.
    EXPECT_NE(first->title(), QStringLiteral("_Label_DefaultTitle"));
    // An invalid QColor still reports an alpha of 255, so validity has to be established before
    // the alpha is checked.
    ASSERT_TRUE(first->color().isValid());
    EXPECT_EQ(first->color().alpha(), 255);
    EXPECT_NE(first->color().rgba(), second->color().rgba());
}

TEST_F(ContextOperationsTest, LabelRefusesAnInvalidColour)
{
    Label *label = createNewLabel(context());
    ASSERT_NE(label, nullptr);
    // Kept as a plain value so that the label can be compared with its state before the refused
    // call.
    const QRgb before = label->color().rgba();
    EXPECT_FALSE(label->setColor(QColor()).ok());
    EXPECT_EQ(label->color().rgba(), before);
    // Bytes that cannot be unarchived yield an invalid colour, the same value that setColor
    // refuses above.
    EXPECT_FALSE(Label::unarchivedColor(QByteArrayLiteral("not an archive")).isValid());
}

TEST_F(ContextOperationsTest, RemoveAllLabelsDeletesThemAndUnlabelsTheirObjects)
{
    addStandardLabels(context());
    Person *anna = person(QStringLiteral("Anna"));
    const QList<Label *> labels = allLabels(context());
    ASSERT_FALSE(labels.isEmpty());
    // Gives one label an object that uses it, so the removal has a reference to clear.
    anna->setLabel(labels.first());

    ASSERT_TRUE(removeAllLabels(context()).ok());
    EXPECT_EQ(countOf(context(), QStringLiteral("Label")), 0);
    // Deleting a label empties the reference held by the person but must not spread to the person,
    // which the next check confirms.
    EXPECT_EQ(anna->label(), nullptr);
    EXPECT_FALSE(anna->isDeleted());
}

// Persons and families

TEST_F(ContextOperationsTest, NewPersonIsAPersonWithACreationDateOnly)
{
    Person *created = createNewPerson(context());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->entity()->name(), QStringLiteral("Person"));
    EXPECT_EQ(created->context(), &context());
    EXPECT_TRUE(created->creationDate().isValid());
    // Creating a person does not count as changing it, so the change date stays unset at this
    // point.
    EXPECT_FALSE(created->changeDate().isValid());
}

TEST_F(ContextOperationsTest, FamilyWithoutPartnersOrChildrenIsEmpty)
{
    // Null partners are allowed and mean that the role stays empty. A null entry in the list of
    // children is refused, as a later test shows.
    const Result<Family *> created =
        createNewFamilyWithPersonAsManWomanAndChildren(context(), nullptr, nullptr, {});
    ASSERT_TRUE(created.ok()) << qPrintable(created.error());
    EXPECT_EQ((*created)->man(), nullptr);
    EXPECT_EQ((*created)->woman(), nullptr);
    EXPECT_TRUE((*created)->childRelations().isEmpty());
    // Counts in the whole document, so a relation created without being attached to the family
    // would be noticed too.
    EXPECT_EQ(countOf(context(), QStringLiteral("ChildRelation")), 0);
}

TEST_F(ContextOperationsTest, FamilyWithThreeChildrenGetsOneRelationPerChildInOrder)
{
    Person *man = person(QStringLiteral("Carl"));
    Person *woman = person(QStringLiteral("Dora"), {}, true);
    const QList<Person *> children = {person(QStringLiteral("Ann")), person(QStringLiteral("Ben")),
                                      person(QStringLiteral("Cid"))};
    // The creator takes persons and makes the ChildRelation objects itself, one between each child
    // and the family.
    const Result<Family *> created =
        createNewFamilyWithPersonAsManWomanAndChildren(context(), man, woman, children);
    ASSERT_TRUE(created.ok()) << qPrintable(created.error());
    Family *family = *created;

    EXPECT_EQ(family->man(), man);
    EXPECT_EQ(family->woman(), woman);
    // The partners were handed over only to the creator; their own family lists must be filled
    // through the inverse of man and woman.
    EXPECT_EQ(man->familiesAsMan(), QList<Family *>{family});
    EXPECT_EQ(woman->familiesAsWoman(), QList<Family *>{family});
    const QList<ChildRelation *> relations = family->childRelations();
    // Guards the indexing in the loop, which reads three relations and three children side by
    // side.
    ASSERT_EQ(relations.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(relations[i]->child(), children[i]);
        EXPECT_EQ(relations[i]->family(), family);
        // Biological is what the creator gives a relation when the caller passes persons and so
        // has no way to name a type.
        EXPECT_EQ(relations[i]->relationType(), ChildRelation::Biological);
        EXPECT_EQ(children[i]->familiesWithPersonAsChild(), QList<Family *>{family});
    }
    // Compares whole lists, so the order Ann, Ben, Cid must hold here as well as in the relations.
    EXPECT_EQ(family->allChildsInFamily(), children);
}

TEST_F(ContextOperationsTest, FamilyWithOnlyAWomanLeavesTheManUnset)
{
    Person *woman = person(QStringLiteral("Eva"), {}, true);
    const Result<Family *> created =
        createNewFamilyWithPersonAsManWomanAndChildren(context(), nullptr, woman, {});
    ASSERT_TRUE(created.ok()) << qPrintable(created.error());
    EXPECT_EQ((*created)->man(), nullptr);
    EXPECT_EQ((*created)->woman(), woman);
    // The unset man is left out of the list of parents and does not appear as a null entry.
    EXPECT_EQ((*created)->allParentsInFamily(), QList<Person *>{woman});
}

TEST_F(ContextOperationsTest, FamilyTakesGivenChildRelations)
{
    Person *child = person(QStringLiteral("Finn"));
    Family *first = family(nullptr, nullptr, {child});
    ASSERT_NE(first, nullptr);
    // value(0) gives null for an empty list, where operator[] would be out of range; the assertion
    // below then reports it.
    ChildRelation *relation = first->childRelations().value(0);
    ASSERT_NE(relation, nullptr);
    // Adopted differs from the Biological type of a newly made relation, so the last check can
    // tell a moved relation from one that was made anew.
    relation->setRelationType(ChildRelation::Adopted);

    const Result<Family *> second =
        createNewFamilyWithPersonAsManWomanAndChildRelations(context(), nullptr, nullptr, {relation});
    ASSERT_TRUE(second.ok()) << qPrintable(second.error());
    // The relation moves with its inverse kept in step.
    EXPECT_EQ(relation->family(), *second);
    EXPECT_EQ((*second)->childRelations(), QList<ChildRelation *>{relation});
    EXPECT_TRUE(first->childRelations().isEmpty());
    EXPECT_EQ(relation->relationType(), ChildRelation::Adopted);
}

TEST_F(ContextOperationsTest, FamilyCreatorsRefuseUnusablePersonsAndChangeNothing)
{
    std::unique_ptr<ObjectContext> other = openDocument(QStringLiteral("Other.arbsql"));
    Person *foreign = createNewPerson(*other);
    Person *gone = person(QStringLiteral("Gone"));
    // The removed person is not saved away, so its pointer can still be passed in below as an
    // object marked as deleted.
    ASSERT_TRUE(removePerson(context(), gone).ok());
    Person *fine = person(QStringLiteral("Fine"));
    // Lets the removal take effect before the counts are taken, so that they are a steady baseline
    // for the comparison at the end.
    context().processPendingChanges();
    const qint64 families = countOf(context(), QStringLiteral("Family"));
    const qint64 relations = countOf(context(), QStringLiteral("ChildRelation"));

    // The man, woman and children of one refused call; the name appears in the failure message
    // through SCOPED_TRACE.
    struct Case {
        const char *name;
        Person *man;
        Person *woman;
        QList<Person *> children;
    };
    // In the third case the man and the first child are usable and only the second child is
    // foreign. A creator that linked persons while still checking the rest would leave a
    // half-built family behind, so all persons must be checked before anything is created.
    const Case cases[] = {
        {"man of another document", foreign, nullptr, {}},
        {"deleted woman", nullptr, gone, {}},
        {"foreign child after a good one", fine, nullptr, {fine, foreign}},
        {"null child", nullptr, nullptr, {nullptr}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<Family *> created =
            createNewFamilyWithPersonAsManWomanAndChildren(context(), c.man, c.woman, c.children);
        EXPECT_FALSE(created.ok());
        // A refusal must also say why: an empty error text counts as a failure here.
        EXPECT_FALSE(created.error().isEmpty());
    }
    EXPECT_EQ(countOf(context(), QStringLiteral("Family")), families);
    EXPECT_EQ(countOf(context(), QStringLiteral("ChildRelation")), relations);
    // The counts alone would not show a link left on a person, so the one usable person is checked
    // for families directly.
    EXPECT_TRUE(fine->familiesWithPerson().isEmpty());
}

TEST_F(ContextOperationsTest, RemovingAPersonTakesItsChildRelationsAndLeavesItsFamilies)
{
    Person *father = person(QStringLiteral("Hal"));
    Person *child = person(QStringLiteral("Ivy"));
    // The local variable hides the fixture's family() from its own declaration onwards, so the
    // call needs this->.
    Family *family = this->family(father, nullptr, {child});
    ASSERT_NE(family, nullptr);

    // The child goes first, while the father still holds the family, to show that its relation is
    // deleted with it and leaves the family's list.
    ASSERT_TRUE(removePerson(context(), child).ok());
    EXPECT_TRUE(child->isDeleted());
    EXPECT_TRUE(family->childRelations().isEmpty());
    EXPECT_EQ(countOf(context(), QStringLiteral("ChildRelation")), 0);

    ASSERT_TRUE(removePerson(context(), father).ok());
    // By now the family has neither partners nor children and still stays: removing persons does
    // not clean up empty families.
    EXPECT_FALSE(family->isDeleted());
    EXPECT_EQ(family->man(), nullptr);
}

TEST_F(ContextOperationsTest, RemovingAFamilyTakesItsChildRelationsAndLeavesItsPersons)
{
    Person *mother = person(QStringLiteral("Jo"), {}, true);
    Person *child = person(QStringLiteral("Kai"));
    Family *family = this->family(nullptr, mother, {child});
    ASSERT_NE(family, nullptr);

    // The cascade runs from the family to its relations and ends there. The persons on both sides
    // stay and merely lose their link to the family.
    ASSERT_TRUE(removeFamily(context(), family).ok());
    EXPECT_TRUE(family->isDeleted());
    EXPECT_FALSE(mother->isDeleted());
    EXPECT_FALSE(child->isDeleted());
    EXPECT_TRUE(mother->familiesAsWoman().isEmpty());
    // Reads the far side of the deleted relation: the child must not keep a reference to it.
    EXPECT_TRUE(child->childRelations().isEmpty());
}

TEST_F(ContextOperationsTest, RemoversRefuseObjectsTheyCannotRemove)
{
    std::unique_ptr<ObjectContext> other = openDocument(QStringLiteral("Other.arbsql"));
    Person *foreign = createNewPerson(*other);
    EXPECT_FALSE(removePerson(context(), nullptr).ok());
    // The person is valid in its own document, so the refusal depends on the context it belongs
    // to, and it must remain undeleted there.
    EXPECT_FALSE(removePerson(context(), foreign).ok());
    EXPECT_FALSE(foreign->isDeleted());
    EXPECT_FALSE(removeFamily(context(), nullptr).ok());
    // A person is no source.
    Person *person = this->person(QStringLiteral("Lea"));
    // The parameter type lets a Person through, so the entity has to be checked at run time.
    EXPECT_FALSE(removeSource(context(), person).ok());
    EXPECT_FALSE(person->isDeleted());
}

TEST_F(ContextOperationsTest, SourcesAreCreatedAndRemoved)
{
    ManagedObject *source = createNewSource(context());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->entity()->name(), QStringLiteral("Source"));
    // The new source is counted before any save, and after its removal it is no longer counted,
    // again without a save.
    EXPECT_EQ(countOf(context(), QStringLiteral("Source")), 1);
    ASSERT_TRUE(removeSource(context(), source).ok());
    EXPECT_EQ(countOf(context(), QStringLiteral("Source")), 0);
}

// Object-ID strings

TEST_F(ContextOperationsTest, IdStringsLeadBackToExistingObjects)
{
    Person *unsaved = person(QStringLiteral("Max"));
    Family *family = this->family(unsaved, nullptr, {});
    // Neither object has been saved, yet each already has an ID string that leads back to the very
    // same pointer.
    EXPECT_EQ(objectForID(context(), idForObject(context(), unsaved)), unsaved);
    EXPECT_EQ(objectForID(context(), idForObject(context(), family)), family);
    EXPECT_EQ(idForObject(context(), unsaved), unsaved->objectIDString());
    // No object gives an empty string, and objectForID answers an empty string with null, so the
    // two agree for nothing.
    EXPECT_TRUE(idForObject(context(), nullptr).isEmpty());

    // After a save the ID stays the same, and a later opening of the file finds the object again.
    const QString id = idForObject(context(), unsaved);
    ASSERT_TRUE(context().save().ok());
    // An ID handed out before the save must stay usable, so saving may not replace it with another
    // one.
    EXPECT_EQ(idForObject(context(), unsaved), id);
    m_context.reset();
    std::unique_ptr<ObjectContext> reopened = openDocument(QStringLiteral("Document.arbsql"));
    // The reopened document builds its own objects, so the person is recognised by first name and
    // not by comparing pointers.
    auto *found = dynamic_cast<Person *>(objectForID(*reopened, id));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->firstName(), QStringLiteral("Max"));
}

TEST_F(ContextOperationsTest, IdStringsOfDeletedObjectsLeadNowhere)
{
    Person *pending = person(QStringLiteral("Ned"));
    Person *saved = person(QStringLiteral("Ola"));
    Person *keeper = person(QStringLiteral("Pia"));
    ASSERT_TRUE(context().save().ok());
    // The IDs are taken while the objects still exist and kept as strings, so they outlive both
    // the deletions and the context.
    const QString pendingId = idForObject(context(), pending);
    const QString savedId = idForObject(context(), saved);
    const QString keeperId = idForObject(context(), keeper);

    ASSERT_TRUE(removePerson(context(), pending).ok());
    EXPECT_EQ(objectForID(context(), pendingId), nullptr) << "deleted, not saved";
    // The save that follows writes both deletions, the earlier one of pending included. That is
    // why both IDs are expected to fail after reopening.
    ASSERT_TRUE(removePerson(context(), saved).ok());
    ASSERT_TRUE(context().save().ok());
    EXPECT_EQ(objectForID(context(), savedId), nullptr) << "deleted and saved";

    // A later opening of the file knows the IDs only as rows, which are gone.
    m_context.reset();
    std::unique_ptr<ObjectContext> reopened = openDocument(QStringLiteral("Document.arbsql"));
    EXPECT_EQ(objectForID(*reopened, savedId), nullptr);
    EXPECT_EQ(objectForID(*reopened, pendingId), nullptr);
    // Nor does a row of another entity under the key.
    EXPECT_EQ(objectForID(*reopened,
                          QString(keeperId).replace(QStringLiteral("/Person/"), QStringLiteral("/Family/"))),
              nullptr);
    EXPECT_EQ(objectForID(*reopened,
                          QString(keeperId).replace(QStringLiteral("/Person/"), QStringLiteral("/Note/"))),
              nullptr);
    // The keeper's row is still there, so the null results above come from the changed entity name
    // and not from a key that is missing.
    auto *keeperAgain = dynamic_cast<Person *>(objectForID(*reopened, keeperId));
    ASSERT_NE(keeperAgain, nullptr);
    EXPECT_EQ(keeperAgain->firstName(), QStringLiteral("Pia"));
}

TEST_F(ContextOperationsTest, DeletedObjectComesBackWithUndo)
{
    Person *person = this->person(QStringLiteral("Quin"));
    const QString id = idForObject(context(), person);
    context().processPendingChanges();
    ASSERT_NE(context().undoManager(), nullptr);
    // Empties the undo stack after the creation has been processed, so that the single undo()
    // below reverts the removal and cannot reach the creation.
    context().undoManager()->removeAllActions();
    ASSERT_TRUE(removePerson(context(), person).ok());
    EXPECT_EQ(objectForID(context(), id), nullptr);
    context().undoManager()->undo();
    // Undo revives the same object in memory, so the pointer held since before the removal is
    // valid for the ID again.
    EXPECT_EQ(objectForID(context(), id), person);
}

TEST_F(ContextOperationsTest, IdStringsOfOtherDocumentsAndOtherTextsLeadNowhere)
{
    Person *here = person(QStringLiteral("Rae"));
    ASSERT_TRUE(context().save().ok());
    const QString id = idForObject(context(), here);
    std::unique_ptr<ObjectContext> other = openDocument(QStringLiteral("Other.arbsql"));
    Person *there = createNewPerson(*other);
    ASSERT_NE(there, nullptr);
    ASSERT_TRUE(other->save().ok());
    // The same entity and key in both files: only the store identifier tells them apart.
    ASSERT_EQ(there->primaryKey(), here->primaryKey());

    // Each variant changes one part of a working ID, so a null result can be traced to that part.
    QString wrongEntity = id;
    wrongEntity.replace(QStringLiteral("/Person/"), QStringLiteral("/Family/"));
    QString unknownKey = id;
    // The key is the part after "/p": for key 1, "/p1" becomes "/p999999", which is well formed
    // but belongs to no row.
    unknownKey.replace(QStringLiteral("/p%1").arg(here->primaryKey()), QStringLiteral("/p999999"));
    QString notANumber = id;
    notANumber.replace(QStringLiteral("/p%1").arg(here->primaryKey()), QStringLiteral("/pabc"));

    struct Case {
        const char *name;
        QString id;
    };
    // The last case cuts the ID before its final slash, which leaves the store and the entity but
    // no key.
    const Case cases[] = {
        {"empty", QString()},
        {"of another document", idForObject(*other, there)},
        {"plain text", QStringLiteral("Rae")},
        {"another scheme", QStringLiteral("https://example.org/Person/p1")},
        {"unknown entity", QString(id).replace(QStringLiteral("/Person/"), QStringLiteral("/Nobody/"))},
        {"entity the key is not of", wrongEntity},
        {"key never given out", unknownKey},
        {"key not a number", notANumber},
        {"cut short", id.left(id.lastIndexOf(u'/'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(objectForID(context(), c.id), nullptr);
    }
    // The untouched ID still resolves, which shows that the failed lookups above were due to the
    // texts.
    EXPECT_EQ(objectForID(context(), id), here);
}

} // namespace
