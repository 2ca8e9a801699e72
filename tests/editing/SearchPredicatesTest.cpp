// The search filters built from criteria values, evaluated on a small document: word clauses in any
// order, the whole-text patterns of additional names and notes, date bounds restricting every
// alternative, labels, and user text that never becomes predicate syntax; and the search itself,
// which must find exactly what its filters find, also after the document changed.

#include "tests/support/DocumentFixture.h"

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

#include <QDebug>

#include <functional>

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

// Fails before the fix: the "to" year was its first day, so 1850 to 1852 missed everyone born in 1852.
TEST_F(SearchPredicatesTest, TheUpperBoundTakesInTheWholePeriodItNames)
{
    struct Row {
        const char *birth;
        const char *from;
        const char *to;
        bool found;
    };
    const Row rows[] = {
        {"3 MAR 1852", "1850", "1852", true},
        {"31 DEC 1852", "1850", "1852", true},
        {"1 JAN 1853", "1850", "1852", false},
        {"1852", "1850", "1852", true},
        {"30 MAR 1852", "", "MAR 1852", true},
        {"1 APR 1852", "", "MAR 1852", false},
        {"12.05.1849", "", "12.05.1849", true},
        {"13.05.1849", "", "12.05.1849", false},
        {"12 MAY 1849", "", "ABT 1849", true},
        // The lower bound stays the period's start.
        {"31 DEC 1849", "1850", "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.birth) + " in " + row.from + " to " + row.to);
        Person *born = person(str("Ida"), str("Lenz"), true);
        born->setBirthDate(str(row.birth));
        context().processPendingChanges();
        const QStringList result =
            found(SearchPredicates::Persons,
                  {{str("Persons_BirthDateRange"), QVariantList{str(row.from), str(row.to)}}});
        EXPECT_EQ(result.size(), row.found ? 1 : 0);
        ASSERT_TRUE(context().deleteObject(born).ok());
        context().processPendingChanges();
    }
    const QDateTime endOf1852 =
        SearchPredicates::endOfPeriod(str("1852"), DateParser::dateFromString(str("1852")));
    EXPECT_EQ(endOf1852.date(), QDate(1852, 12, 31));
    EXPECT_EQ(endOf1852.time(), QTime(23, 59, 59, 999));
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

// A document with something for every criterion: names with diacritics and "ß", unnamed persons,
// additional names, notes, dates of several forms, places, labels, families with and without
// partners and children, sources.
class SearchMatchesItsFiltersTest : public SearchPredicatesTest {
protected:
    void SetUp() override
    {
        SearchPredicatesTest::SetUp();
        ContextOperations::addStandardLabels(context());
        Result<QList<ManagedObject *>> labels = context().executeFetchRequest(FetchRequest(str("Label")));
        ASSERT_TRUE(labels && labels->size() >= 2);
        red = labels->at(0);
        blue = labels->at(1);

        Person *anna = person(str("Anna"), str("Smith"), true);
        anna->setBirthDate(str("3 MAR 1820"));
        anna->setBirthPlace(str("Köln"));
        anna->setDeathDate(str("1880"));
        anna->setDeathPlace(str("Bonn"));
        anna->setLabel(red);
        Person *accented = person(str("Ánna"), str("Smíth"), true);
        accented->setBirthDate(str("ABT 1850"));
        accented->setBirthPlace(str("Koln am Rhein"));
        Person *berta = person(str("Berta"), str("Jones"), true);
        additionalName(berta, str("Anna"), str("Smith"));
        note(berta, str("Witness: Smith Anna"));
        berta->setBirthDate(str("12.05.1849"));
        Person *carl = person(str("Carl"), str("Strauß"));
        note(carl, str("Lived in the Straße"));
        note(carl, str("Second note"));
        carl->setDeathPlace(str("Wien"));
        carl->setLabel(blue);
        person(QString());
        Person *dora = person(str("Dora"), str("Smith"), true);
        dora->setBirthDate(str("1870"));
        dora->setBirthPlace(str("Köln"));
        Person *hans = person(str("Hans"), str("Meyer"));
        hans->setBirthDate(str("1 JAN 1815"));
        Person *greta = person(str("Greta"), str("Vogel"), true);
        greta->setBirthDate(str("1 JAN 1818"));
        Person *otto = person(str("Otto"), str("Meyer"));
        Person *lotte = person(str("Lotte"), str("Meyer"), true);
        Family *meyers = family(hans, greta, {otto, lotte});
        ManagedObject *marriage = meyers->createNewFamilyEvent();
        ASSERT_TRUE(marriage->setValueForKey(str("type"), Family::marriageEventType).ok());
        ASSERT_TRUE(marriage->setValueForKey(str("date"), str("1 JUN 1845")).ok());
        ASSERT_TRUE(marriage->setValueForKey(str("place"), str("Bonn")).ok());
        meyers->setLabel(red);
        note(meyers, str("Meyer wedding in Bonn"));
        family(person(str("Karl"), str("Smith")), nullptr, {anna});

        Source *book = ContextOperations::createNewSource(context());
        book->setTitle(str("Church book of Köln"));
        book->setAuthor(str("Pfarrer Müller"));
        book->setPlace(str("Köln"));
        book->setReferenceNumber(str("KB-12"));
        book->setDate(str("1850"));
        book->setLabel(blue);
        note(book, str("Baptisms of Smith"));
        Source *census = ContextOperations::createNewSource(context());
        census->setTitle(str("Census"));
        census->setDate(str("1 APR 1871"));
        ContextOperations::createNewSource(context());
        context().processPendingChanges();
    }

    // What the search finds against what evaluating its filters on every object finds.
    void expectSameAsFilters(int mode, const QVariantMap &values, bool findsSome)
    {
        context().processPendingChanges();
        QList<ManagedObject *> expected;
        for (const auto &[entity, filter] : SearchPredicates::filtersForMode(mode, values)) {
            const std::optional<Predicate> predicate = filter ? filter->predicate() : std::nullopt;
            if (!predicate)
                continue;
            Result<QList<ManagedObject *>> all = context().executeFetchRequest(FetchRequest(entity));
            ASSERT_TRUE(all);
            for (ManagedObject *object : *all)
                if (predicate->evaluate(object))
                    expected.append(object);
        }
        EXPECT_EQ(SearchPredicates::search(context(), mode, values), expected);
        EXPECT_EQ(!expected.isEmpty(), findsSome) << expected.size();
    }

    Person *named(const char *first)
    {
        Result<QList<ManagedObject *>> all = context().executeFetchRequest(FetchRequest(str("Person")));
        for (ManagedObject *object : *all)
            if (static_cast<Person *>(object)->firstName() == str(first))
                return static_cast<Person *>(object);
        return nullptr;
    }

    ManagedObject *red = nullptr;
    ManagedObject *blue = nullptr;
};

QVariantMap criteria(const char *identifier, const QVariantList &fields)
{
    return {{str(identifier), fields}};
}

QVariantMap criteria(const char *identifier, const char *text)
{
    return criteria(identifier, QVariantList{str(text)});
}

QVariantMap range(const char *identifier, const char *from, const char *to)
{
    return criteria(identifier, QVariantList{str(from), str(to)});
}

QVariantMap joined(QVariantMap values, const QVariantMap &more)
{
    values.insert(more);
    return values;
}

TEST_F(SearchMatchesItsFiltersTest, TheSearchFindsWhatItsFiltersFindInEveryMode)
{
    using SearchPredicates::All;
    using SearchPredicates::Families;
    using SearchPredicates::Persons;
    using SearchPredicates::Sources;
    const QVariant redLabel = KeyValueCoding::toVariant(red);
    const struct {
        int mode;
        QVariantMap values;
        bool findsSome;
    } cases[] = {
        {Persons, criteria("Persons_Name", "anna"), true},
        {Persons, criteria("Persons_Name", "SMITH anna"), true},
        {Persons, criteria("Persons_Name", "ánna smíth"), true},
        {Persons, criteria("Persons_Name", "strasse"), true},
        {Persons, criteria("Persons_Name", "Witness*Anna"), true},
        {Persons, criteria("Persons_Name", "Sm?th"), true},
        {Persons, criteria("Persons_Name", "nobody"), false},
        {Persons, criteria("Persons_Name", "   "), false},
        {Persons, criteria("Persons_Name", "\" """), false},
        {Persons, range("Persons_BirthDateRange", "1800", "1850"), true},
        {Persons, range("Persons_BirthDateRange", "", "1849"), true},
        {Persons, range("Persons_BirthDateRange", "12.05.1849", "12.05.1849"), true},
        {Persons, joined(criteria("Persons_Name", "smith"), range("Persons_BirthDateRange", "1840", "")), true},
        {Persons, criteria("Persons_BirthPlace", "köln"), true},
        {Persons, criteria("Persons_BirthPlace", "koln rhein"), true},
        {Persons, range("Persons_DeathDateRange", "1870", "1890"), true},
        {Persons, criteria("Persons_DeathPlace", "WIEN"), true},
        {Persons, criteria("Persons_Label", QVariantList{redLabel}), true},
        {Persons, joined(criteria("Persons_Label", QVariantList{redLabel}), criteria("Persons_Name", "dora")), false},
        {Persons, criteria("Persons_Label", QVariantList{QVariant()}), false},
        {All, criteria("All_Text", "smith"), true},
        {All, criteria("All_Text", "meyer hans"), true},
        {All, criteria("All_Text", "meyer bonn"), false},
        {All, criteria("All_Text", "köln"), true},
        {All, range("All_DateRange", "1810", "1820"), true},
        {All, joined(criteria("All_Text", "a"), range("All_DateRange", "1845", "1860")), true},
        {All, criteria("All_Label", QVariantList{redLabel}), true},
        {Families, criteria("Families_Name", "otto lotte"), true},
        {Families, criteria("Families_Name", "greta"), true},
        {Families, criteria("Families_Name", "wedding"), true},
        {Families, range("Families_MarriageDateRange", "1840", "1850"), true},
        {Families, criteria("Families_MarriagePlace", "bonn"), true},
        {Families, criteria("Families_Label", QVariantList{redLabel}), true},
        {Sources, criteria("Sources_Title", "book"), true},
        {Sources, criteria("Sources_Title", "Baptisms*"), true},
        {Sources, criteria("Sources_ReferenceNumber", "kb-12"), true},
        {Sources, criteria("Sources_Author", "muller"), true},
        {Sources, criteria("Sources_Place", "KÖLN"), true},
        {Sources, range("Sources_DateRange", "1860", "1880"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QDebug::toString(c.values).toStdString());
        expectSameAsFilters(c.mode, c.values, c.findsSome);
    }
}

TEST_F(SearchMatchesItsFiltersTest, ASearchAfterAnEditFindsWhatTheEditedDocumentHolds)
{
    const QVariantMap smith = criteria("Persons_Name", "smith");
    const QVariantMap born = range("Persons_BirthDateRange", "1860", "1900");
    const QVariantMap families = criteria("Families_Name", "lotte");
    const QVariantMap titles = criteria("Sources_Title", "census");
    // Search once so that whatever the search keeps is there, then change what it read.
    for (const QVariantMap &values : {smith, born})
        SearchPredicates::search(context(), SearchPredicates::Persons, values);
    SearchPredicates::search(context(), SearchPredicates::Families, families);
    SearchPredicates::search(context(), SearchPredicates::Sources, titles);
    named("Dora")->setLastName(str("Klein"));
    named("Hans")->setBirthDate(str("1865"));
    named("Lotte")->setFirstName(str("Charlotte"));
    note(named("Greta"), str("née Smith"));
    ASSERT_TRUE(context().deleteObject(named("Karl")).ok());
    Result<QList<ManagedObject *>> sources = context().executeFetchRequest(FetchRequest(str("Source")));
    for (ManagedObject *source : *sources)
        if (static_cast<Source *>(source)->title() == str("Census"))
            static_cast<Source *>(source)->setTitle(str("Tax list"));

    expectSameAsFilters(SearchPredicates::Persons, smith, true);
    expectSameAsFilters(SearchPredicates::Persons, born, true);
    expectSameAsFilters(SearchPredicates::Families, families, true);
    expectSameAsFilters(SearchPredicates::Sources, titles, false);
    // The edits show: Dora is no Smith any more, Greta's note makes her one, Hans moved into the range.
    const QList<ManagedObject *> smiths = SearchPredicates::search(context(), SearchPredicates::Persons, smith);
    EXPECT_FALSE(smiths.contains(named("Dora")));
    EXPECT_TRUE(smiths.contains(named("Greta")));
    EXPECT_TRUE(SearchPredicates::search(context(), SearchPredicates::Persons, born).contains(named("Hans")));
}

// Edits that only change objects (no person comes or goes) leave the search's lists in place, so
// what it keeps of the edited persons alone must follow, round after round.
TEST_F(SearchMatchesItsFiltersTest, ASearchAfterEditsOfSomePersonsOnlyFindsWhatTheyNowHold)
{
    const QVariantMap smith = criteria("Persons_Name", "smith");
    const QVariantMap smithBornLate = joined(smith, range("Persons_BirthDateRange", "1860", "1900"));
    const QVariantMap diedLate = range("Persons_DeathDateRange", "1870", "1890");
    const QVariantMap anyText = joined(criteria("All_Text", "a"), range("All_DateRange", "1810", "1900"));
    const struct {
        const char *what;
        std::function<void()> edit;
        const char *first;
        const QVariantMap *values;
        bool found;
        bool findsSome;
    } rounds[] = {
        {"renamed away", [this] { named("Dora")->setLastName(str("Klein")); }, "Dora", &smith, false, true},
        {"renamed back", [this] { named("Dora")->setLastName(str("Smith")); }, "Dora", &smith, true, true},
        {"born earlier", [this] { named("Dora")->setBirthDate(str("1 JAN 1859")); }, "Dora", &smithBornLate, false, false},
        {"born on the bound", [this] { named("Dora")->setBirthDate(str("1 JAN 1860")); }, "Dora", &smithBornLate, true, true},
        {"birth date removed", [this] { named("Dora")->setBirthDate(QString()); }, "Dora", &smithBornLate, false, false},
        {"died later", [this] { named("Anna")->setDeathDate(str("1895")); }, "Anna", &diedLate, false, false},
        {"renamed into the text", [this] { named("Hans")->setFirstName(str("Haakon")); }, "Haakon", &anyText, true, true},
        {"renamed out of the text", [this] { named("Haakon")->setFirstName(str("Ingo")); }, "Ingo", &anyText, false, true},
    };
    for (const QVariantMap *values : {&smith, &smithBornLate, &diedLate, &anyText})
        SearchPredicates::search(context(), values == &anyText ? SearchPredicates::All : SearchPredicates::Persons,
                                 *values);
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.what);
        round.edit();
        const int mode = round.values == &anyText ? SearchPredicates::All : SearchPredicates::Persons;
        expectSameAsFilters(mode, *round.values, round.findsSome);
        EXPECT_EQ(SearchPredicates::search(context(), mode, *round.values).contains(named(round.first)), round.found);
    }
}

} // namespace
