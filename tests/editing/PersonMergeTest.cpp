/*
 * Merges one person into another with DuplicateSearch::replacePerson() and checks what is left in
 * the object context. The arguments are the replaced person, the kept person and a flag: true
 * moves events, facts, names, notes and citations too, false moves family links only. The persons
 * are built by the fixture's helpers or, in the last test, imported twice from a small GEDCOM
 * file. Pending changes are usually processed before families and deleted objects are looked at.
 * Refused pairs come back as an error in the Result and leave the family as it was.
 */
#include "tests/support/DocumentFixture.h"

#include "editing/duplicates/DuplicateSearch.h"
#include "gedcom/reader/GedcomImporter.h"
#include "model/AdditionalName.h"
#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/Source.h"
#include "model/SourceRelation.h"
#include "platform/store/ObjectContext.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class PersonMergeTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The parser needs its formats before dates such as "02.02.1850" are set; the merge tests
        // check the parsed dates through birthDateAsDate() and deathDateAsDate().
        DateParser::setStandardDateFormats();
    }

    // The replaced person with something of every kind a merge moves.
    Person *fullPerson(const QString &first)
    {
        Person *p = person(first, QStringLiteral("Meyer"));
        // Setting birth and death gives the person two events, which is why the merge test later
        // counts two on the kept person. The fact is counted separately, through facts().
        p->setBirthDate(QStringLiteral("02.02.1850"));
        p->setBirthPlace(QStringLiteral("Celle"));
        p->setDeathDate(QStringLiteral("03.03.1910"));
        ManagedObject *fact = p->createNewPersonFact();
        EXPECT_TRUE(fact->setValueForKey(QStringLiteral("value"), QStringLiteral("Farmer")).ok());
        AdditionalName *name = p->addAdditionName();
        name->setLastName(QStringLiteral("Meier"));
        p->createNote()->setText(QStringLiteral("A note"));
        Source *source = ContextOperations::createNewSource(context());
        // The link to the source is an object of its own, found through the person's
        // sourceRelations(), and has to move along in a merge.
        EXPECT_TRUE(source->addObjectToSource(p).ok());
        return p;
    }
};

TEST_F(PersonMergeTest, MergeMovesEverythingAndRefreshesCachedDates)
{
    Person *kept = person(QStringLiteral("Johann"), QStringLiteral("Meyer"));
    Person *replaced = fullPerson(QStringLiteral("Johann"));
    Person *wife = person(QStringLiteral("Anna"), QStringLiteral("Voss"), true);
    Family *marriage = family(replaced, wife);
    DuplicateSearch search(context());
    // The replaced person stands in both sets before the merge; otherwise the two checks at the
    // end would hold without the search having removed anything.
    search.setPersonsArrayToSearchForDuplicates({kept, replaced});
    search.setPersonsToMatchAgainst({kept, replaced, wife});

    ASSERT_TRUE(search.replacePerson(replaced, kept, true).ok());
    context().processPendingChanges();
    EXPECT_TRUE(replaced->isDeleted());
    EXPECT_EQ(marriage->man(), kept);
    EXPECT_EQ(kept->events().size(), 2);
    EXPECT_EQ(kept->facts().size(), 1);
    ASSERT_EQ(kept->additionalNames().size(), 1);
    EXPECT_EQ(kept->additionalNames()[0]->lastName(), QStringLiteral("Meier"));
    ASSERT_EQ(kept->notes().size(), 1);
    EXPECT_EQ(kept->notes()[0]->text(), QStringLiteral("A note"));
    EXPECT_EQ(kept->sourceRelations().size(), 1);
    // The kept person had no birth of its own, so text, parsed date and place can only come from
    // the event that moved over.
    EXPECT_EQ(kept->birthDate(), QStringLiteral("02.02.1850"));
    EXPECT_TRUE(kept->birthDateAsDate().isValid());
    EXPECT_EQ(kept->birthPlace(), QStringLiteral("Celle"));
    EXPECT_TRUE(kept->deathDateAsDate().isValid());
    // Neither set meets the removed person again.
    EXPECT_FALSE(search.personsToSearchForDuplicates().contains(replaced));
    EXPECT_FALSE(search.personsToMatchAgainst()->contains(replaced));
}

TEST_F(PersonMergeTest, KeptPersonsOwnBirthStaysCached)
{
    Person *kept = person(QStringLiteral("Johann"), QStringLiteral("Meyer"));
    // Both persons have a birth, 1851 here and 1850 on the replaced one. The kept person's own
    // date has to stay the one birthDate() returns, even with a second birth moved in.
    kept->setBirthDate(QStringLiteral("01.01.1851"));
    Person *replaced = fullPerson(QStringLiteral("Johann"));
    DuplicateSearch search(context());
    ASSERT_TRUE(search.replacePerson(replaced, kept, true).ok());
    EXPECT_EQ(kept->birthDate(), QStringLiteral("01.01.1851"));
    EXPECT_TRUE(kept->deathDateAsDate().isValid()); // it had no death of its own
}

TEST_F(PersonMergeTest, ReplaceMovesOnlyFamilyLinks)
{
    Person *kept = person(QStringLiteral("Johann"), QStringLiteral("Meyer"));
    Person *replaced = fullPerson(QStringLiteral("Johann"));
    Person *wife = person(QStringLiteral("Anna"), QStringLiteral("Voss"), true);
    Family *marriage = family(replaced, wife);
    DuplicateSearch search(context());
    ASSERT_TRUE(search.replacePerson(replaced, kept, false).ok());
    context().processPendingChanges();
    EXPECT_EQ(marriage->man(), kept);
    EXPECT_TRUE(kept->events().isEmpty());
    EXPECT_TRUE(kept->facts().isEmpty());
    EXPECT_TRUE(kept->notes().isEmpty());
    EXPECT_TRUE(kept->sourceRelations().isEmpty());
    // birthDate() is an optional. Without a birth event it holds no value at all, which is not the
    // same as an empty text.
    EXPECT_FALSE(kept->birthDate().has_value());
}

TEST_F(PersonMergeTest, ChildRelationsMoveOrGoWhenTheKeptPersonIsAlreadyAChild)
{
    Person *father = person(QStringLiteral("Karl"), QStringLiteral("Koch"));
    Person *mother = person(QStringLiteral("Emma"), QStringLiteral("Koch"), true);
    Person *kept = person(QStringLiteral("Paul"), QStringLiteral("Koch"));
    Person *replaced = person(QStringLiteral("Paul"), QStringLiteral("Koch"));
    // Both persons are children of the same family, so simply moving the link would list the kept
    // one twice. One of the two child relations has to go.
    Family *parents = family(father, mother, {kept, replaced});
    Person *otherFather = person(QStringLiteral("Otto"), QStringLiteral("Lange"));
    Person *adopted = person(QStringLiteral("Hans"), QStringLiteral("Lange"));
    Family *adoptive = family(otherFather, nullptr, {adopted});
    // Type 1 is set by hand so that the check at the end can show that the relation keeps its type
    // when its child is exchanged.
    adoptive->childRelations()[0]->setRelationType(1);
    Person *adoptedTwin = person(QStringLiteral("Hans"), QStringLiteral("Lange"));

    DuplicateSearch search(context());
    ASSERT_TRUE(search.replacePerson(replaced, kept, true).ok());
    context().processPendingChanges();
    EXPECT_EQ(parents->allChildsInFamily(), QList<Person *>{kept});
    // The relations are counted as well as the children, since a leftover relation without a child
    // might not show in the list of persons.
    EXPECT_EQ(parents->childRelations().size(), 1);

    ASSERT_TRUE(search.replacePerson(adopted, adoptedTwin, true).ok());
    context().processPendingChanges();
    ASSERT_EQ(adoptive->childRelations().size(), 1);
    EXPECT_EQ(adoptive->childRelations()[0]->child(), adoptedTwin);
    EXPECT_EQ(adoptive->childRelations()[0]->relationType(), 1);
}

TEST_F(PersonMergeTest, RefusesPairsThatWouldBeTheirOwnRelatives)
{
    Person *grandfather = person(QStringLiteral("Georg"), QStringLiteral("Wolf"));
    Person *father = person(QStringLiteral("Georg"), QStringLiteral("Wolf"));
    Person *son = person(QStringLiteral("Georg"), QStringLiteral("Wolf"));
    Person *wife = person(QStringLiteral("Anna"), QStringLiteral("Wolf"), true);
    // Three generations: grandfather, father, son. All three have the same name, so they look like
    // duplicates and only their kinship speaks against a merge.
    family(grandfather, nullptr, {father});
    Family *couple = family(father, wife, {son});
    struct Case {
        const char *name;
        Person *replaced, *kept;
    };
    // Parent, grandparent and partner pairs are tried in both directions because the two arguments
    // have different roles. The same person twice and a null person must be refused with an error
    // as well.
    const Case cases[] = {
        {"parent into child", father, son},
        {"child into parent", son, father},
        {"grandparent into grandchild", grandfather, son},
        {"grandchild into grandparent", son, grandfather},
        {"partners", wife, father},
        {"partners the other way", father, wife},
        {"the same person", son, son},
        {"nobody", nullptr, son},
    };
    // All cases run on the same family, so a merge that wrongly went through would also spoil the
    // cases after it. The search object is new each time and carries nothing over.
    for (const Case &c : cases) {
        DuplicateSearch search(context());
        const Result<void> merged = search.replacePerson(c.replaced, c.kept, true);
        EXPECT_FALSE(merged.ok()) << c.name;
        EXPECT_FALSE(merged.error().isEmpty()) << c.name;
        EXPECT_FALSE(merged.error().startsWith(QLatin1Char('_'))) << c.name << ": a key instead of a text";
    }
    context().processPendingChanges();
    for (Person *p : {grandfather, father, son, wife})
        EXPECT_FALSE(p->isDeleted());
    // After eight refusals the couple must still have the same partners and child; a refusal may
    // not leave half a merge behind.
    EXPECT_EQ(couple->man(), father);
    EXPECT_EQ(couple->woman(), wife);
    EXPECT_EQ(couple->allChildsInFamily(), QList<Person *>{son});
}

} // namespace

// Fails before the fix: the same file added twice, then the person merged with its copy, left two
// identical births, two identical citations and notes, and the copy's family with no one else.
TEST_F(PersonMergeTest, AMergeKeepsOneOfEachIdenticalPartAndNoEmptyFamily)
{
    // There are two citations on different levels: the one with page 12 belongs to the birth, the
    // one with page 4 to the person. They are counted separately below.
    const QByteArray gedcom = "0 HEAD\n1 CHAR UTF-8\n"
                              "0 @S1@ SOUR\n1 TITL Parish register\n"
                              "0 @I1@ INDI\n1 NAME Anna /Voss/\n1 SEX F\n"
                              "1 BIRT\n2 DATE 3 MAR 1850\n2 PLAC Celle\n2 SOUR @S1@\n3 PAGE 12\n"
                              "1 SOUR @S1@\n2 PAGE 4\n2 QUAY 2\n1 NOTE Born in the mill\n"
                              "1 DEAT\n2 DATE 1910\n"
                              "0 TRLR\n";
    const QString path = documentPath(QStringLiteral("Twice.ged"));
    {
        // The inner block closes the file at its end, which writes out the buffered data before
        // the importer opens the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gedcom);
    }
    QList<Person *> copies;
    // Each run has its own importer with its own mapping, so @I1@ leads to a different person each
    // time although the text is the same.
    for (int run = 0; run < 2; ++run) {
        GedcomImporter importer(context(), nullptr);
        importer.setOpenWarningSheetAfterImport(false);
        ASSERT_TRUE(importer.importFileAtPath(path).ok());
        copies.append(dynamic_cast<Person *>(importer.personsMapping().value(QStringLiteral("@I1@"))));
    }
    Person *kept = copies[0];
    Person *replaced = copies[1];
    ASSERT_TRUE(kept && replaced && kept != replaced);
    // The copy's own family with nothing else in it, as a partial file leaves one; and a birth of
    // the kept person that differs stays beside the identical one.
    Family *alone = family(nullptr, nullptr, {replaced});
    auto *baptism = dynamic_cast<PersonEvent *>(kept->createNewPersonEvent());
    ASSERT_NE(baptism, nullptr);
    baptism->setType(PersonEvent::eventTypeForKey(QStringLiteral("_PersonEvent_Baptism")));
    baptism->setDate(QStringLiteral("5 MAR 1850"));
    context().processPendingChanges();

    DuplicateSearch search(context());
    ASSERT_TRUE(search.replacePerson(replaced, kept, true).ok());
    context().processPendingChanges();

    QStringList events;
    // Each event becomes one line of key and date, and the lines are sorted because the order of
    // the events is not what is tested. The kept person has three events and the copy two; the
    // copy's birth and death are identical to existing ones, so three remain.
    for (ManagedObject *object : kept->events())
        events.append(dynamic_cast<Event *>(object)->eventKey() + u' ' +
                      dynamic_cast<Event *>(object)->date());
    events.sort();
    EXPECT_EQ(events, (QStringList{QStringLiteral("_PersonEvent_Baptism 5 MAR 1850"),
                                   QStringLiteral("_PersonEvent_Birth 3 MAR 1850"),
                                   QStringLiteral("_PersonEvent_Death 1910")}));
    // Each copy brought one citation of its own, so 1 instead of 2 shows that the identical one
    // was dropped. The birth's citation is not part of this count.
    EXPECT_EQ(kept->sourceRelations().size(), 1);
    EXPECT_EQ(kept->notes().size(), 1);
    const auto *birth = dynamic_cast<Event *>(kept->firstEventOfType(PersonEvent::birthType));
    ASSERT_NE(birth, nullptr);
    EXPECT_EQ(birth->sourceRelations().size(), 1) << "the birth's citation once";
    // This family had no partners and the replaced person as its only child. Moving the kept
    // person into it would keep a family that says nothing, so it has to be deleted.
    EXPECT_TRUE(alone->isDeleted());
    EXPECT_EQ(kept->birthDate(), QStringLiteral("3 MAR 1850"));

    // Parts that differ are all kept.
    Person *other = person(QStringLiteral("Anna"), QStringLiteral("Voss"), true);
    other->createNote()->setText(QStringLiteral("Another note"));
    // This note has a different text, so it is added to the one already there: 1 + 1 = 2.
    ASSERT_TRUE(search.replacePerson(other, kept, true).ok());
    EXPECT_EQ(kept->notes().size(), 2);
}
