// The search filters built from criteria values, evaluated on a small document: word clauses in any
// order, the whole-text patterns of additional names and notes, date bounds restricting every
// alternative, labels, and user text that never becomes predicate syntax.

#include "../model/DocumentFixture.h"

#include "editing/search/SearchPredicates.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/Label.h"
#include "model/Person.h"
#include "model/Source.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"

#include <gtest/gtest.h>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

class SearchPredicatesTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        DateParser::setStandardDateFormats();
    }

    ManagedObject *insert(const char *entity)
    {
        Result<ManagedObject *> inserted = context().insertNewObject(str(entity));
        EXPECT_TRUE(inserted);
        return inserted ? *inserted : nullptr;
    }
    void note(ManagedObject *owner, const QString &text)
    {
        ManagedObject *note = insert("Note");
        ASSERT_TRUE(note->setValueForKey(str("text"), text).ok());
        ASSERT_TRUE(owner->addObject(str("notes"), note).ok());
    }
    void additionalName(Person *person, const QString &first, const QString &last)
    {
        ManagedObject *name = insert("AdditionalName");
        ASSERT_TRUE(name->setValueForKey(str("firstName"), first).ok());
        ASSERT_TRUE(name->setValueForKey(str("lastName"), last).ok());
        ASSERT_TRUE(person->addObject(str("additionalNames"), name).ok());
    }

    // What the mode's filters find, as objectDescription texts per entity, in fetch order.
    QStringList found(int mode, const QVariantMap &values)
    {
        context().processPendingChanges();
        QStringList result;
        for (const auto &[entity, filter] : SearchPredicates::filtersForMode(mode, values)) {
            if (!filter)
                continue;
            const std::optional<Predicate> predicate = filter->predicate();
            EXPECT_TRUE(predicate.has_value()) << qPrintable(filter->format);
            Result<QList<ManagedObject *>> all = context().executeFetchRequest(FetchRequest(entity));
            EXPECT_TRUE(all);
            for (ManagedObject *object : *all) {
                if (predicate && predicate->evaluate(object))
                    result.append(entity + QLatin1Char(':') + object->valueForKey(str("objectDescription")).toString());
            }
        }
        return result;
    }
};

TEST(SearchPredicatesClauses, TheWordClauseHasOnePiecePerWordAndTheWordsAsArguments)
{
    QVariantList arguments{str("earlier")};
    EXPECT_EQ(SearchPredicates::buildSearchComponentsString(str("fullName"), str("  Anna   Smith "), arguments),
              str("(fullName CONTAINS[cd] %@ AND fullName CONTAINS[cd] %@)"));
    EXPECT_EQ(arguments, (QVariantList{str("earlier"), str("Anna"), str("Smith")}));
    EXPECT_TRUE(SearchPredicates::buildSearchComponentsString(str("fullName"), str("   "), arguments).isEmpty());
    EXPECT_EQ(arguments.size(), 3);
}

TEST(SearchPredicatesClauses, FiltersFollowTheCriteriaOrderAndKeepTypedTextAsArguments)
{
    DateParser::setStandardDateFormats();
    const QVariantMap values{{str("Persons_Name"), QVariantList{str(" Anna Smith ")}},
                             {str("Persons_BirthDateRange"), QVariantList{str("1850"), str("not a date")}}};
    const auto filters = SearchPredicates::filtersForMode(SearchPredicates::Persons, values);
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters.front().first, str("Person"));
    ASSERT_TRUE(filters.front().second);
    EXPECT_EQ(filters.front().second->format,
              str("((fullName CONTAINS[cd] %@ AND fullName CONTAINS[cd] %@) OR "
                  "(ANY additionalNames.fullAdditionalName like[cd] %@) OR (ANY notes.text like[cd] %@)) AND "
                  "cached_birthDateAsDate >= %@"));
    const QVariantList &arguments = filters.front().second->arguments;
    ASSERT_EQ(arguments.size(), 5);
    EXPECT_EQ(arguments.mid(0, 4),
              (QVariantList{str("Anna"), str("Smith"), str("* Anna Smith *"), str("* Anna Smith *")}));
    EXPECT_EQ(arguments.at(4).toDateTime(), DateParser::dateFromString(str("1850")));

    // No criterion: no filter at all (not everything); an unknown mode has no kinds.
    const auto empty = SearchPredicates::filtersForMode(SearchPredicates::All, {{str("All_Text"), QVariantList{str("  ")}}});
    ASSERT_EQ(empty.size(), 3);
    for (const auto &[entity, filter] : empty)
        EXPECT_FALSE(filter) << qPrintable(entity);
    EXPECT_TRUE(SearchPredicates::filtersForMode(4, values).isEmpty());
}

TEST_F(SearchPredicatesTest, NamesMatchWordByWordWhilePatternsNeedTheWholeText)
{
    Person *anna = person(str("Anna"), str("Smith"), true);
    Person *maiden = person(str("Berta"), str("Jones"), true);
    additionalName(maiden, str("Anna"), str("Smith"));
    Person *noted = person(str("Carl"), str("Brown"));
    note(noted, str("Witness: Smith Anna at the wedding"));
    person(str("Dora"), str("Smith"), true);

    const auto persons = [this](const char *text) {
        return found(SearchPredicates::Persons, {{str("Persons_Name"), QVariantList{str(text)}}});
    };
    // The full name in either order; the additional name only as one piece.
    EXPECT_EQ(persons("Anna Smith"), (QStringList{str("Person:Person Anna Smith"), str("Person:Person Berta Jones")}));
    EXPECT_EQ(persons("Smith Anna"), (QStringList{str("Person:Person Anna Smith"), str("Person:Person Carl Brown")}));
    // Ignoring case and diacritics, in the words and in the patterns.
    EXPECT_EQ(persons("ÁNNA smith"), (QStringList{str("Person:Person Anna Smith"), str("Person:Person Berta Jones")}));
    // "*" and "?" are wildcards in the patterns only.
    EXPECT_EQ(persons("Witness*wedding"), (QStringList{str("Person:Person Carl Brown")}));
    EXPECT_EQ(persons("Sm*th"), (QStringList{str("Person:Person Berta Jones"), str("Person:Person Carl Brown")}));
}

TEST_F(SearchPredicatesTest, UserTextIsNeverPredicateSyntax)
{
    person(str("Anna"), str("Smith"), true);
    person(str("O'Brien \"Junior\""), str("%@"));
    const auto persons = [this](const char *text) {
        return found(SearchPredicates::Persons, {{str("Persons_Name"), QVariantList{str(text)}}});
    };
    EXPECT_TRUE(persons("' OR 1=1").isEmpty());
    EXPECT_TRUE(persons("OR 1=1").isEmpty());
    EXPECT_TRUE(persons("\" OR \"\" == \"").isEmpty());
    EXPECT_EQ(persons("%@"), (QStringList{str("Person:Person O'Brien \"Junior\" %@")}));
    EXPECT_EQ(persons("\"Junior\""), (QStringList{str("Person:Person O'Brien \"Junior\" %@")}));
    EXPECT_TRUE(persons("%K").isEmpty());
}

TEST_F(SearchPredicatesTest, DateBoundsRestrictEveryAlternativeOfTheText)
{
    Person *early = person(str("Anna"), str("Smith"), true);
    early->setBirthDate(str("3 MAR 1820"));
    Person *late = person(str("Anna"), str("Smith"), true);
    late->setBirthDate(str("3 MAR 1870"));
    person(str("Anna"), str("Smith"), true); // no birth date: fails every bound
    const QVariantMap values{{str("Persons_Name"), QVariantList{str("anna")}},
                             {str("Persons_BirthDateRange"), QVariantList{str("1850"), QString()}}};
    context().processPendingChanges();
    const QStringList result = found(SearchPredicates::Persons, values);
    ASSERT_EQ(result.size(), 1);
    // A bound alone finds by date; an unreadable bound is left out, so the name alone decides.
    EXPECT_EQ(found(SearchPredicates::Persons, {{str("Persons_BirthDateRange"), QVariantList{QString(), str("1830")}}}).size(), 1);
    EXPECT_EQ(found(SearchPredicates::Persons, {{str("Persons_Name"), QVariantList{str("anna")}},
                                                {str("Persons_BirthDateRange"), QVariantList{str("someday"), QString()}}})
                  .size(),
              3);
}

TEST_F(SearchPredicatesTest, FamiliesMatchPartnersAndTheJoinedChildNames)
{
    Person *man = person(str("Hans"), str("Meyer"));
    Person *woman = person(str("Greta"), str("Vogel"), true);
    Person *first = person(str("Otto"), str("Meyer"));
    Person *second = person(str("Lotte"), str("Meyer"), true);
    family(man, woman, {first, second});
    family(person(str("Karl"), str("Other")), nullptr, {});
    const auto families = [this](const char *text) {
        return found(SearchPredicates::Families, {{str("Families_Name"), QVariantList{str(text)}}}).size();
    };
    EXPECT_EQ(families("greta"), 1);
    // One word in each child's name: the children's names form one text.
    EXPECT_EQ(families("Otto Lotte"), 1);
    EXPECT_EQ(families("Karl"), 1);
    EXPECT_EQ(families("Nobody"), 0);

    // In the all mode a family's range needs both partners born within it.
    man->setBirthDate(str("1 JAN 1850"));
    woman->setBirthDate(str("1 JAN 1852"));
    const QVariantMap range{{str("All_DateRange"), QVariantList{str("1849"), str("1853")}}};
    const QStringList all = found(SearchPredicates::All, range);
    EXPECT_EQ(all.filter(str("Family:")).size(), 1);
    EXPECT_EQ(all.filter(str("Person:")).size(), 2);
}

TEST_F(SearchPredicatesTest, ALabelAloneFindsItsObjectsAndNoLabelFindsNothing)
{
    ContextOperations::addStandardLabels(context());
    Result<QList<ManagedObject *>> labels = context().executeFetchRequest(FetchRequest(str("Label")));
    ASSERT_TRUE(labels);
    ASSERT_FALSE(labels->isEmpty());
    ManagedObject *label = labels->front();
    Person *marked = person(str("Marked"));
    marked->setLabel(label);
    person(str("Plain"));
    Source *source = ContextOperations::createNewSource(context());
    source->setTitle(str("Church book"));
    source->setLabel(label);
    const QVariantMap chosen{{str("All_Label"), QVariantList{KeyValueCoding::toVariant(label)}}};
    EXPECT_EQ(found(SearchPredicates::All, chosen).size(), 2);
    EXPECT_TRUE(found(SearchPredicates::All, {{str("All_Label"), QVariantList{QVariant()}}}).isEmpty());
    // Sources: title words, with the note pattern.
    EXPECT_EQ(found(SearchPredicates::Sources, {{str("Sources_Title"), QVariantList{str("book church")}}}).size(), 1);
}

} // namespace
