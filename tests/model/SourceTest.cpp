// Sources and their citations: citing and un-citing, page and certainty, what deleting a source
// or a citing object does to the citations, emptiness, display texts and the certainty menu.

#include "ModelFixture.h"

#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Label.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/Source.h"
#include "model/SourceRelation.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/FetchRequest.h"

namespace {

using namespace ContextOperations;

class SourceTest : public ModelFixture {
protected:
    // Without a title the attribute is not touched at all, which the tests of emptiness and of
    // missing texts rely on. If the source cannot be made, the failure is recorded and nullptr
    // returned.
    Source *newSource(const QString &title = {})
    {
        Source *source = createNewSource(context());
        EXPECT_NE(source, nullptr);
        if (source && !title.isEmpty())
            source->setTitle(title);
        return source;
    }
    // A citation made directly, bypassing the duplicate check of addObjectToSource.
    SourceRelation *rawCitation(Source *source, SourceContainer *container)
    {
        auto *relation = dynamic_cast<SourceRelation *>(insert(u"SourceRelation"_qs));
        EXPECT_NE(relation, nullptr);
        if (!relation)
            return nullptr;
        // Setting these two ends by key is enough: the citation then appears in the source's
        // sourceRelations() and in the container's allSources(), as the removal test expects.
        EXPECT_TRUE(relation->setValueForKey(u"source"_qs, KeyValueCoding::toVariant(source)).ok());
        EXPECT_TRUE(
            relation->setValueForKey(u"sourceContainer"_qs, KeyValueCoding::toVariant(container)).ok());
        return relation;
    }
    // Counts objects that are not saved yet as well, since the tests call it right after citing. A
    // failed count gives -1, which matches no expected number.
    qint64 count(const QString &entity)
    {
        const Result<qint64> counted = context().countForFetchRequest(FetchRequest(entity));
        EXPECT_TRUE(counted.ok()) << counted.error().toStdString();
        return counted.ok() ? *counted : -1;
    }
};

TEST_F(SourceTest, CitingAnObjectTwiceKeepsOneCitationWithTheDefaults)
{
    Source *source = newSource(u"Parish register of St. Marien"_qs);
    Person *person = newPerson();

    const Result<SourceRelation *> first = source->addObjectToSource(person);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    SourceRelation *citation = *first;
    EXPECT_EQ(citation->source(), source);
    EXPECT_EQ(citation->sourceContainer(), person);
    EXPECT_TRUE(citation->page().isEmpty());
    // 0 is a level of its own, the first in the certainty menu, and not a mark for a missing
    // value.
    EXPECT_EQ(citation->certainty(), 0);
    EXPECT_TRUE(citation->creationDate().isValid()) << "a citation is a dated entity";
    // Only the citation was made; the person's list and the list of its sources follow from it.
    EXPECT_EQ(person->sourceRelations(), QList<ManagedObject *>{citation});
    EXPECT_EQ(person->allSources(), QList<ManagedObject *>{source});

    const Result<SourceRelation *> again = source->addObjectToSource(person);
    ASSERT_TRUE(again.ok());
    // The second call succeeds and hands back the very same object, so a caller need not ask first
    // whether the person is already cited.
    EXPECT_EQ(*again, citation);
    EXPECT_EQ(count(u"SourceRelation"_qs), 1);
    EXPECT_EQ(source->objectsCount(), u"1");

    Family *family = newFamily();
    const Result<SourceRelation *> other = source->addObjectToSource(family);
    ASSERT_TRUE(other.ok());
    EXPECT_NE(*other, citation);
    // The citations come in the order in which the objects were cited; the comparison of lists
    // depends on that order.
    EXPECT_EQ(source->sourceRelations(), (QList<SourceRelation *>{citation, *other}));
    EXPECT_EQ(source->objectsCount(), u"2");
    // objectsCount() gives the number as text for display, this key the same number as a value.
    EXPECT_EQ(source->valueForKey(u"objectsCountAsNumber"_qs).toLongLong(), 2);
}

TEST_F(SourceTest, PageAndCertaintySurviveSaveAndReopen)
{
    Source *source = newSource(u"Census 1871"_qs);
    Person *person = newPerson();
    person->setFirstName(u"Anna"_qs);
    const Result<SourceRelation *> cited = source->addObjectToSource(person);
    ASSERT_TRUE(cited.ok());
    (*cited)->setPage(u"fol. 12, no. 7"_qs);
    ASSERT_TRUE((*cited)->setCertainty(SourceRelation::FirstHand).ok());
    ASSERT_TRUE(context().save().ok());

    // The objects read below come from this second context, so it has to stay alive to the end of
    // the test. Nothing set in the first context can make the checks pass unless it was saved.
    const std::unique_ptr<ObjectContext> reopened = reopen();
    const Result<QList<ManagedObject *>> citations =
        reopened->executeFetchRequest(FetchRequest(u"SourceRelation"_qs));
    ASSERT_TRUE(citations.ok());
    ASSERT_EQ(citations->size(), 1);
    auto *citation = dynamic_cast<SourceRelation *>(citations->first());
    ASSERT_NE(citation, nullptr);
    EXPECT_EQ(citation->page(), u"fol. 12, no. 7");
    EXPECT_EQ(citation->certainty(), 3);
    ASSERT_NE(citation->source(), nullptr);
    EXPECT_EQ(citation->source()->title(), u"Census 1871");
    // sourceContainer() is typed as the common base of what can cite a source; the cast shows that
    // the stored link leads back to a Person.
    auto *citing = dynamic_cast<Person *>(citation->sourceContainer());
    ASSERT_NE(citing, nullptr);
    EXPECT_EQ(citing->firstName(), u"Anna");
    EXPECT_EQ(citation->source()->objectsCount(), u"1");
}

TEST_F(SourceTest, CertaintyAcceptsOnlyTheFourLevels)
{
    Source *source = newSource();
    const Result<SourceRelation *> cited = source->addObjectToSource(newPerson());
    ASSERT_TRUE(cited.ok());
    SourceRelation *citation = *cited;
    // Starts from 2 and not from the default 0, so that a refusal which reset the value would be
    // noticed in the loop below.
    ASSERT_TRUE(citation->setCertainty(SourceRelation::SecondHand).ok());

    // -1 and 4 lie just outside the range 0 to 3 at either end.
    for (int bad : {-1, 4, 100}) {
        EXPECT_FALSE(citation->setCertainty(bad).ok()) << bad;
        EXPECT_EQ(citation->certainty(), 2) << "a refused value changes nothing: " << bad;
    }
    for (int level : {0, 1, 2, 3}) {
        EXPECT_TRUE(citation->setCertainty(level).ok()) << level;
        EXPECT_EQ(citation->certainty(), level);
    }
    EXPECT_FALSE(citation->isEmpty()) << "a citation is never an empty entry";
}

TEST_F(SourceTest, CertaintyMenuTitlesTheLevelsInOrder)
{
    // The position in this list is the certainty level. The keys must match those of the text
    // table letter for letter, the last one included.
    const char *keys[] = {"_SourceRelation_Certainty_Unreliable", "_SourceRelation_Certainty_Questionable",
                          "_SourceRelation_Certainty_SecondHand", "_SourceRelation_Certainty_FristHand"};
    const QList<MenuItemData> menu = SourceRelation::certaintyLevelsMenu();
    ASSERT_EQ(menu.size(), 4);
    for (int value = 0; value < 4; ++value) {
        const QString key = QString::fromLatin1(keys[value]);
        // Position, tag and level are one and the same number, so a chosen item's tag can be
        // stored as the certainty directly.
        EXPECT_EQ(menu[value].tag, value);
        EXPECT_EQ(menu[value].title, localizedString(key));
        // A title equal to its key would mean that the lookup found no text.
        EXPECT_NE(menu[value].title, key) << "every level has an English text";
        EXPECT_EQ(SourceRelation::certaintyTitle(value), menu[value].title);
        EXPECT_FALSE(menu[value].isSeparator);
        EXPECT_TRUE(menu[value].isEnabled);
    }
    // Outside 0 to 3 the title is empty, so a caller gets no text instead of an error.
    EXPECT_TRUE(SourceRelation::certaintyTitle(-1).isEmpty());
    EXPECT_TRUE(SourceRelation::certaintyTitle(4).isEmpty());
}

TEST_F(SourceTest, RemovingAnObjectDeletesAllItsCitationsOfThatSourceOnly)
{
    Source *source = newSource(u"Church book"_qs);
    Source *otherSource = newSource(u"Civil register"_qs);
    Person *person = newPerson();
    Family *family = newFamily();
    // Two citations of the same person by the same source can only be set up this way, as
    // addObjectToSource would return the first one again. The other two share just the source or
    // just the person with them and must stay.
    SourceRelation *first = rawCitation(source, person);
    SourceRelation *second = rawCitation(source, person);
    SourceRelation *ofFamily = rawCitation(source, family);
    SourceRelation *ofOtherSource = rawCitation(otherSource, person);

    ASSERT_TRUE(source->removeObjectFromSource(person).ok());
    // The deletion has not been saved yet, so the pointers can still be asked for their state.
    EXPECT_TRUE(first->isDeleted());
    EXPECT_TRUE(second->isDeleted());
    EXPECT_FALSE(ofFamily->isDeleted());
    EXPECT_FALSE(ofOtherSource->isDeleted());
    EXPECT_EQ(source->sourceRelations(), QList<SourceRelation *>{ofFamily});
    EXPECT_EQ(person->allSources(), QList<ManagedObject *>{otherSource});
    EXPECT_FALSE(person->isDeleted()) << "the citing object stays";

    // An object that does not cite the source: nothing changes.
    ASSERT_TRUE(source->removeObjectFromSource(person).ok());
    EXPECT_EQ(source->sourceRelations(), QList<SourceRelation *>{ofFamily});
    // Removing an object that does not cite the source succeeds, but a null object is an error.
    EXPECT_FALSE(source->removeObjectFromSource(nullptr).ok());
    EXPECT_EQ(source->objectsCount(), u"1");
}

TEST_F(SourceTest, DeletingASourceDeletesItsCitationsAndKeepsTheCitingObjects)
{
    Source *source = newSource(u"Emigration list"_qs);
    Source *kept = newSource(u"Passenger list"_qs);
    Person *person = newPerson();
    const Result<SourceRelation *> cited = source->addObjectToSource(person);
    const Result<SourceRelation *> other = kept->addObjectToSource(person);
    ASSERT_TRUE(cited.ok() && other.ok());

    // The source takes its own citation with it; the person keeps the one that belongs to the
    // other source.
    ASSERT_TRUE(removeSource(context(), source).ok());
    EXPECT_TRUE((*cited)->isDeleted());
    EXPECT_FALSE(person->isDeleted());
    EXPECT_EQ(person->sourceRelations(), QList<ManagedObject *>{*other});
    EXPECT_EQ(person->allSources(), QList<ManagedObject *>{kept});

    ASSERT_TRUE(context().save().ok());
    const std::unique_ptr<ObjectContext> reopened = reopen();
    // Counted in the reopened document, to show that the deletion reached the store: of two
    // citations, the one of the kept source is left.
    const Result<qint64> citations = reopened->countForFetchRequest(FetchRequest(u"SourceRelation"_qs));
    ASSERT_TRUE(citations.ok());
    EXPECT_EQ(*citations, 1);
}

TEST_F(SourceTest, DeletingACitingObjectDeletesItsCitationsAndThoseOfItsEvents)
{
    Source *source = newSource(u"Birth certificate"_qs);
    Person *person = newPerson();
    Person *sibling = newPerson();
    auto *event = dynamic_cast<PersonEvent *>(person->createNewPersonEvent());
    ASSERT_NE(event, nullptr);
    const Result<SourceRelation *> ofPerson = source->addObjectToSource(person);
    // The event cites the source by itself, so this citation hangs on the event and not on the
    // person. It can only go in two steps: deleting the person deletes the event, and deleting the
    // event deletes its citation.
    const Result<SourceRelation *> ofEvent = source->addObjectToSource(event);
    const Result<SourceRelation *> ofSibling = source->addObjectToSource(sibling);
    ASSERT_TRUE(ofPerson.ok() && ofEvent.ok() && ofSibling.ok());

    ASSERT_TRUE(removePerson(context(), person).ok());
    EXPECT_TRUE((*ofPerson)->isDeleted());
    EXPECT_TRUE((*ofEvent)->isDeleted());
    EXPECT_FALSE(source->isDeleted()) << "a source outlives the objects that cite it";
    // The sibling's citation of the same source shows that the deletion goes by the citing object
    // and does not clear the source's whole list.
    EXPECT_EQ(source->sourceRelations(), QList<SourceRelation *>{*ofSibling});
    EXPECT_EQ(source->objectsCount(), u"1");

    ASSERT_TRUE(context().save().ok());
    const std::unique_ptr<ObjectContext> reopened = reopen();
    const Result<qint64> citations = reopened->countForFetchRequest(FetchRequest(u"SourceRelation"_qs));
    ASSERT_TRUE(citations.ok());
    // Three citations were made, those of the person and of the event are gone, one is left in the
    // store.
    EXPECT_EQ(*citations, 1);
}

TEST_F(SourceTest, CitingRefusesBadObjectsAndChangesNothing)
{
    Source *source = newSource(u"Land register"_qs);
    Person *deletedPerson = newPerson();
    // Deleted but not saved, so the pointer can still be passed on below as an object that is
    // marked as deleted.
    ASSERT_TRUE(removePerson(context(), deletedPerson).ok());
    // A second context with objects of its own. It must outlive the foreign person, who is asked
    // for citations after the loop.
    const std::unique_ptr<ObjectContext> otherDocument = reopen();
    Person *foreign = createNewPerson(*otherDocument);
    ASSERT_NE(foreign, nullptr);

    struct Row {
        const char *what;
        SourceContainer *object;
    };
    const Row rows[] = {
        {"nothing", nullptr}, {"a deleted person", deletedPerson}, {"a foreign person", foreign}};
    for (const Row &row : rows) {
        const Result<SourceRelation *> cited = source->addObjectToSource(row.object);
        EXPECT_FALSE(cited.ok()) << row.what;
        // A refusal must also carry a message, not just a failed state.
        EXPECT_FALSE(cited.error().isEmpty()) << row.what;
    }
    // The checks have to come before the citation is inserted: a refused call that left a
    // half-filled one behind would be counted here.
    EXPECT_EQ(count(u"SourceRelation"_qs), 0);
    EXPECT_TRUE(foreign->sourceRelations().isEmpty());

    // This person is in order, so that the deleted source is the only reason left for the refusals
    // that follow.
    Person *person = newPerson();
    ASSERT_TRUE(removeSource(context(), source).ok());
    EXPECT_FALSE(source->addObjectToSource(person).ok()) << "a deleted source";
    EXPECT_FALSE(source->removeObjectFromSource(person).ok()) << "a deleted source";
    EXPECT_EQ(count(u"SourceRelation"_qs), 0);
    EXPECT_TRUE(person->sourceRelations().isEmpty());
}

TEST_F(SourceTest, DescriptiveTextsOrTwoCitationsMakeASourceNonEmpty)
{
    Source *blank = newSource();
    EXPECT_TRUE(blank->isEmpty());
    EXPECT_TRUE(blank->valueForKey(u"isEmpty"_qs).toBool());

    // The free text does not count, nor does a single citation.
    blank->setText(u"Transcribed by the parish clerk"_qs);
    // The limit is two citations: after the first the source still counts as empty, after the
    // family's it no longer does.
    ASSERT_TRUE(blank->addObjectToSource(newPerson()).ok());
    EXPECT_TRUE(blank->isEmpty());
    ASSERT_TRUE(blank->addObjectToSource(newFamily()).ok());
    EXPECT_FALSE(blank->isEmpty()) << "two citations";

    for (const char *key : {"abbreviation", "agency", "author", "date", "place", "publication",
                            "referenceNumber", "referenceType", "title"}) {
        // A fresh source for each key, so that the one text set here decides the result alone.
        Source *source = newSource();
        ASSERT_TRUE(source->setValueForKey(QString::fromLatin1(key), u"x"_qs).ok()) << key;
        EXPECT_FALSE(source->isEmpty()) << key;
        ASSERT_TRUE(source->setValueForKey(QString::fromLatin1(key), QString()).ok()) << key;
        // The text is looked at, not whether the key was ever set, so clearing a field makes the
        // source empty again.
        EXPECT_TRUE(source->isEmpty()) << "an empty text does not count: " << key;
    }

    Source *withNote = newSource();
    Note *note = withNote->createNote();
    ASSERT_NE(note, nullptr);
    // A note is enough by itself, as is the label below; neither source has a text or a citation.
    EXPECT_FALSE(withNote->isEmpty());

    Source *withLabel = newSource();
    withLabel->setLabel(createNewLabel(context()));
    EXPECT_FALSE(withLabel->isEmpty());
}

TEST_F(SourceTest, DescriptionSearchTextsAndEditor)
{
    Source *source = newSource(u"Kirchenbuch Köln"_qs);
    const QString format = localizedString(u"_ObjectDescription_Source"_qs);
    ASSERT_NE(format, u"_ObjectDescription_Source") << "the description format has an English text";
    EXPECT_EQ(source->objectDescription(), formatString(format, u"Kirchenbuch Köln"_qs));
    EXPECT_TRUE(source->objectDescription().contains(u"Kirchenbuch Köln"));
    EXPECT_EQ(source->stringForSearching(), u"Kirchenbuch Köln");
    EXPECT_FALSE(source->objectIcon().isNull());

    Source *untitled = newSource();
    // A missing title is filled in as an empty text, so that the placeholder of the format does
    // not reach the display.
    EXPECT_EQ(untitled->objectDescription(), formatString(format, QString()));
    EXPECT_FALSE(untitled->objectDescription().contains(u"%@"));

    // No date gives no value at all, which a caller can tell apart from an empty text.
    EXPECT_EQ(source->dateStringForSearching(), std::nullopt);
    source->setDate(u"1850"_qs);
    // The date is searched as it was typed, without being parsed.
    EXPECT_EQ(source->dateStringForSearching(), std::optional<QString>(u"1850"_qs));

    const std::shared_ptr<FunctionPaneDescription> editor = source->objectEditFunctionPaneDescription();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->functionPaneName(), u"EditSourcePane");
    // The editor must work in the context of the source itself, so the addresses are compared.
    EXPECT_EQ(editor->managedObjectContext(), &context());
    // The pane receives the source wrapped in a variant under this name; unwrapping it must give
    // the same object, not a copy.
    EXPECT_EQ(KeyValueCoding::fromVariant(editor->localFunctionPaneAttributes().value(u"sourceObject"_qs)),
              source);
}

TEST_F(SourceTest, DateTextIsParsedOnDemand)
{
    // The formats are set without any parser object, so they are set here first, to keep the
    // result from depending on what ran before.
    DateParser::setStandardDateFormats();
    Source *source = newSource();
    EXPECT_FALSE(source->dateAsDate().isValid()) << "no date";

    source->setDate(u"12.03.1850"_qs);
    const QDateTime parsed = source->dateAsDate();
    // The day comes first: 12.03. is the 12th of March, not the 3rd of December. A date without a
    // time is placed at noon.
    EXPECT_EQ(parsed, QDateTime(QDate(1850, 3, 12), QTime(12, 0)));
    EXPECT_EQ(source->valueForKey(u"dateAsDate"_qs).toDateTime(), parsed);

    source->setDate(u"some winter"_qs);
    EXPECT_FALSE(source->dateAsDate().isValid());
    // Asks the variant itself: one that holds an invalid date would still be valid as a variant,
    // so this tells nil from an unreadable date.
    EXPECT_FALSE(source->valueForKey(u"dateAsDate"_qs).isValid()) << "nil through key-value access";
}

TEST_F(SourceTest, ClearingAKeyStoresNilAndCertaintyZero)
{
    Source *source = newSource(u"Address book 1900"_qs);
    ASSERT_TRUE(source->setNilValueForKey(u"title"_qs).ok());
    // An invalid variant means that there is no value, as opposed to a stored empty text.
    EXPECT_FALSE(source->primitiveValueForKey(u"title"_qs).isValid());

    // The document's sources keep no certainty of their own: a clear refusal, nothing changed.
    source->setTitle(u"Address book 1900"_qs);
    EXPECT_FALSE(source->setNilValueForKey(u"certainty"_qs).ok());
    EXPECT_EQ(source->title(), u"Address book 1900");

    // A model whose sources carry a certainty (as older documents did) gets the number 0.
    const Result<std::shared_ptr<ObjectModel>> model = ObjectModel::fromJson(
        R"({"name": "OldSources", "entities": [{"name": "Source", "class": "Source", "attributes": [
            {"name": "title", "type": "string"}, {"name": "certainty", "type": "integer16", "default": 2}]}]})",
        u"OldSources"_qs);
    ASSERT_TRUE(model.ok()) << model.error().toStdString();
    // A context with a model of its own, apart from the fixture's document. No store is opened for
    // it; the object is only inserted and read in memory.
    ObjectContext old(*model);
    const Result<ManagedObject *> inserted = old.insertNewObject(u"Source"_qs);
    ASSERT_TRUE(inserted.ok()) << inserted.error().toStdString();
    auto *oldSource = dynamic_cast<Source *>(*inserted);
    ASSERT_NE(oldSource, nullptr);
    // The default is 2, so the 0 expected after clearing cannot be mistaken for an untouched
    // value.
    ASSERT_EQ(oldSource->integerForKey(u"certainty"_qs), 2);
    ASSERT_TRUE(oldSource->setNilValueForKey(u"certainty"_qs).ok());
    const QVariant certainty = oldSource->primitiveValueForKey(u"certainty"_qs);
    // Has to be checked beside the number: toInt() of an invalid variant is 0 too, so the next
    // line alone would also pass for nil.
    EXPECT_TRUE(certainty.isValid());
    EXPECT_EQ(certainty.toInt(), 0);
}

} // namespace
