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

using namespace Qt::StringLiterals;

namespace {

// Builds small documents object by object, turns criteria values into filters and checks what
// those filters and the search return. The helper found evaluates a mode's filters directly on the
// fetched objects, so the filter tests don't depend on the search at all. A second fixture derives
// from this one, fills a larger document and uses the same kind of evaluation as the yardstick for
// the search, next to lists worked out by hand. The last tests search first, then edit and search
// again. Pending changes are processed before filters are evaluated, since the tests edit objects
// right up to that point.
class SearchPredicatesTest : public DocumentFixture {
protected:
    // The date formats are set on DateParser itself, not on the document, and must be in place
    // before a test parses texts such as "3 MAR 1820" or "12.05.1849".
    void SetUp() override
    {
        DocumentFixture::SetUp();
        DateParser::setStandardDateFormats();
    }

    // Uses EXPECT because the ASSERT macros return without a value and so only compile in void
    // functions. A failed insertion is recorded and gives nullptr.
    ManagedObject *insert(const char *entity)
    {
        Result<ManagedObject *> inserted = context().insertNewObject(QString::fromUtf8(entity));
        EXPECT_TRUE(inserted);
        return inserted ? *inserted : nullptr;
    }
    // An ASSERT here leaves only this helper; the calling test is marked as failed but runs on.
    // Notes are a to-many relation, so repeated calls for one owner add up.
    void note(ManagedObject *owner, const QString &text)
    {
        ManagedObject *note = insert("Note");
        ASSERT_TRUE(note->setValueForKey(u"text"_s, text).ok());
        ASSERT_TRUE(owner->addObject(u"notes"_s, note).ok());
    }
    // Gives the person a second name beside the first and last name. It is a separate object
    // reached through "additionalNames", so it is matched by the pattern clause and not by the
    // word clause on fullName.
    void additionalName(Person *person, const QString &first, const QString &last)
    {
        ManagedObject *name = insert("AdditionalName");
        ASSERT_TRUE(name->setValueForKey(u"firstName"_s, first).ok());
        ASSERT_TRUE(name->setValueForKey(u"lastName"_s, last).ok());
        ASSERT_TRUE(person->addObject(u"additionalNames"_s, name).ok());
    }

    // What the mode's filters find, as objectDescription texts per entity, in fetch order.
    QStringList found(int mode, const QVariantMap &values)
    {
        // Tests change objects and call this straight away, so the pending changes are processed
        // before anything is fetched or evaluated.
        context().processPendingChanges();
        QStringList result;
        for (const auto &[entity, filter] : SearchPredicates::filtersForMode(mode, values)) {
            // A kind for which no criterion was filled in comes with an empty filter. It
            // contributes no objects, which is different from a filter that lets everything
            // through.
            if (!filter)
                continue;
            // The filter is only a format and its arguments; this step parses it. If the format
            // does not parse, the failure message shows it.
            const std::optional<Predicate> predicate = filter->predicate();
            EXPECT_TRUE(predicate.has_value()) << qPrintable(filter->format);
            // The request carries no predicate, so it fetches all objects of the entity and the
            // filter is evaluated on them one at a time below.
            Result<QList<ManagedObject *>> all = context().executeFetchRequest(FetchRequest(entity));
            EXPECT_TRUE(all);
            for (ManagedObject *object : *all) {
                // The predicate is tested again because the EXPECT above records a failure without
                // stopping. The entity prefix lets a test on several kinds tell them apart, as in
                // "Person:Person Anna Smith".
                if (predicate && predicate->evaluate(object))
                    result.append(entity + QLatin1Char(':') +
                                  object->valueForKey(u"objectDescription"_s).toString());
            }
        }
        return result;
    }
};

// The text is split at runs of spaces: "  Anna   Smith " gives two words, hence two CONTAINS
// pieces joined by AND, and no empty word from the outer blanks.
TEST(SearchPredicatesClauses, TheWordClauseHasOnePiecePerWordAndTheWordsAsArguments)
{
    // An argument already in the list shows that the clause appends. Clauses share one argument
    // list whose order must match the order of the placeholders in the joined format.
    QVariantList arguments{u"earlier"_s};
    EXPECT_EQ(SearchPredicates::buildSearchComponentsString(u"fullName"_s, u"  Anna   Smith "_s, arguments),
              u"(fullName CONTAINS[cd] %@ AND fullName CONTAINS[cd] %@)"_s);
    EXPECT_EQ(arguments, (QVariantList{u"earlier"_s, u"Anna"_s, u"Smith"_s}));
    // Blank text has no words, so the clause is empty and the arguments stay at three. An argument
    // added without its placeholder would shift all those that follow it.
    EXPECT_TRUE(SearchPredicates::buildSearchComponentsString(u"fullName"_s, u"   "_s, arguments).isEmpty());
    EXPECT_EQ(arguments.size(), 3);
}

// Pins the exact format and argument list for a name together with a birth date range, then the
// two ways of getting no filter.
TEST(SearchPredicatesClauses, FiltersFollowTheCriteriaOrderAndKeepTypedTextAsArguments)
{
    // This test runs without the fixture, so it has to set the formats itself before "1850" can be
    // read.
    DateParser::setStandardDateFormats();
    // QVariantMap sorts by key and so puts "Persons_BirthDateRange" before "Persons_Name". The
    // expected format starts with the name, so the order must come from the criteria and not from
    // the map.
    const QVariantMap values{{u"Persons_Name"_s, QVariantList{u" Anna Smith "_s}},
                             {u"Persons_BirthDateRange"_s, QVariantList{u"1850"_s, u"not a date"_s}}};
    const auto filters = SearchPredicates::filtersForMode(SearchPredicates::Persons, values);
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters.front().first, u"Person"_s);
    ASSERT_TRUE(filters.front().second);
    // The three alternatives of the name share one outer pair of parentheses. AND binds tighter
    // than OR, so without it the date would restrict only the last alternative. The unreadable
    // "not a date" leaves no upper bound behind.
    EXPECT_EQ(filters.front().second->format,
              QString::fromUtf8(
                  "((fullName CONTAINS[cd] %@ AND fullName CONTAINS[cd] %@) OR "
                  "(ANY additionalNames.fullAdditionalName like[cd] %@) OR (ANY notes.text like[cd] %@)) AND "
                  "cached_birthDateAsDate >= %@"));
    const QVariantList &arguments = filters.front().second->arguments;
    // Two words, two patterns and one date make five arguments, one for each %@ in the format.
    ASSERT_EQ(arguments.size(), 5);
    // The words are trimmed but the pattern is not: a bare "*" is put on either side of the typed
    // " Anna Smith ", and the blanks next to the asterisks are the typed ones. Typed without them,
    // the pattern would be "*Anna Smith*".
    EXPECT_EQ(arguments.mid(0, 4),
              (QVariantList{u"Anna"_s, u"Smith"_s, u"* Anna Smith *"_s, u"* Anna Smith *"_s}));
    // The lower bound goes in as a date value equal to the parsed start of 1850, not as the typed
    // text.
    EXPECT_EQ(arguments.at(4).toDateTime(), DateParser::dateFromString(u"1850"_s));

    // No criterion: no filter at all (not everything); an unknown mode has no kinds.
    const auto empty =
        SearchPredicates::filtersForMode(SearchPredicates::All, {{u"All_Text"_s, QVariantList{u"  "_s}}});
    // All three kinds of this mode are still listed, each with an empty filter, so callers must
    // test the filter before using it.
    ASSERT_EQ(empty.size(), 3);
    for (const auto &[entity, filter] : empty)
        EXPECT_FALSE(filter) << qPrintable(entity);
    EXPECT_TRUE(SearchPredicates::filtersForMode(4, values).isEmpty());
}

// Four persons separate the ways a name can match: Anna by her full name, Berta only by her
// additional name, Carl only by his note, and Dora by a single word of the two.
TEST_F(SearchPredicatesTest, NamesMatchWordByWordWhilePatternsNeedTheWholeText)
{
    person(u"Anna"_s, u"Smith"_s, true);
    Person *maiden = person(u"Berta"_s, u"Jones"_s, true);
    additionalName(maiden, u"Anna"_s, u"Smith"_s);
    Person *noted = person(u"Carl"_s, u"Brown"_s);
    // The words stand in the order "Smith Anna" here, so the pattern for "Anna Smith" misses this
    // note while the one for "Smith Anna" finds it.
    note(noted, u"Witness: Smith Anna at the wedding"_s);
    person(u"Dora"_s, u"Smith"_s, true);

    const auto persons = [this](const char *text) {
        return found(SearchPredicates::Persons, {{u"Persons_Name"_s, QVariantList{QString::fromUtf8(text)}}});
    };
    // The full name in either order; the additional name only as one piece.
    EXPECT_EQ(persons("Anna Smith"),
              (QStringList{u"Person:Person Anna Smith"_s, u"Person:Person Berta Jones"_s}));
    // Berta drops out because her additional name reads "Anna Smith" and the pattern keeps the
    // typed order. Anna stays, since each word is looked for in her full name separately.
    EXPECT_EQ(persons("Smith Anna"),
              (QStringList{u"Person:Person Anna Smith"_s, u"Person:Person Carl Brown"_s}));
    // Ignoring case and diacritics, in the words and in the patterns.
    EXPECT_EQ(persons("ÁNNA smith"),
              (QStringList{u"Person:Person Anna Smith"_s, u"Person:Person Berta Jones"_s}));
    // "*" and "?" are wildcards in the patterns only.
    EXPECT_EQ(persons("Witness*wedding"), (QStringList{u"Person:Person Carl Brown"_s}));
    // In the word clause the asterisk is an ordinary character, so neither Anna Smith nor Dora
    // Smith contains "Sm*th". Berta's additional name and Carl's note are matched as patterns and
    // are found.
    EXPECT_EQ(persons("Sm*th"), (QStringList{u"Person:Person Berta Jones"_s, u"Person:Person Carl Brown"_s}));
}

// Typed quotes, operators and placeholders must be compared as plain characters. If any of them
// reached the format, these texts would break the parsing or match every person.
TEST_F(SearchPredicatesTest, UserTextIsNeverPredicateSyntax)
{
    person(u"Anna"_s, u"Smith"_s, true);
    // This name holds both kinds of quotes and a literal "%@", so the texts below can be found in
    // the data when they are taken literally.
    person(u"O'Brien \"Junior\""_s, u"%@"_s);
    const auto persons = [this](const char *text) {
        return found(SearchPredicates::Persons, {{u"Persons_Name"_s, QVariantList{QString::fromUtf8(text)}}});
    };
    // The words are "'", "OR" and "1=1". This person's name contains the first two, the second
    // inside "Junior", but not "1=1", so the AND of the words fails.
    EXPECT_TRUE(persons("' OR 1=1").isEmpty());
    EXPECT_TRUE(persons("OR 1=1").isEmpty());
    EXPECT_TRUE(persons("\" OR \"\" == \"").isEmpty());
    // The typed "%@" finds the person whose last name is just that, which shows it was passed as a
    // value and not read as another placeholder.
    EXPECT_EQ(persons("%@"), (QStringList{u"Person:Person O'Brien \"Junior\" %@"_s}));
    EXPECT_EQ(persons("\"Junior\""), (QStringList{u"Person:Person O'Brien \"Junior\" %@"_s}));
    EXPECT_TRUE(persons("%K").isEmpty());
}

// Three persons share a name and differ only in birth date, so the name matches all of them and
// the count shows what the bound does.
TEST_F(SearchPredicatesTest, DateBoundsRestrictEveryAlternativeOfTheText)
{
    Person *early = person(u"Anna"_s, u"Smith"_s, true);
    early->setBirthDate(u"3 MAR 1820"_s);
    Person *late = person(u"Anna"_s, u"Smith"_s, true);
    late->setBirthDate(u"3 MAR 1870"_s);
    person(u"Anna"_s, u"Smith"_s, true); // no birth date: fails every bound
    // The empty second field leaves the range open at the top. From 1850 on, only the birth in
    // 1870 remains: 1820 is too early and the undated person fails.
    const QVariantMap values{{u"Persons_Name"_s, QVariantList{u"anna"_s}},
                             {u"Persons_BirthDateRange"_s, QVariantList{u"1850"_s, QString()}}};
    context().processPendingChanges();
    const QStringList result = found(SearchPredicates::Persons, values);
    ASSERT_EQ(result.size(), 1);
    // A bound alone finds by date; an unreadable bound is left out, so the name alone decides.
    EXPECT_EQ(
        found(SearchPredicates::Persons, {{u"Persons_BirthDateRange"_s, QVariantList{QString(), u"1830"_s}}})
            .size(),
        1);
    // With "someday" dropped and the other field empty no date clause is left, so even the undated
    // person counts and all three are found.
    EXPECT_EQ(found(SearchPredicates::Persons,
                    {{u"Persons_Name"_s, QVariantList{u"anna"_s}},
                     {u"Persons_BirthDateRange"_s, QVariantList{u"someday"_s, QString()}}})
                  .size(),
              3);
}

// Fails before the fix: the "to" year was its first day, so 1850 to 1852 missed everyone born in 1852.
TEST_F(SearchPredicatesTest, TheUpperBoundTakesInTheWholePeriodItNames)
{
    // One birth date against one range, where an empty text means no bound on that side. The texts
    // go through the same parsing as typed criteria.
    struct Row {
        const char *birth;
        const char *from;
        const char *to;
        bool found;
    };
    // Rows come in pairs around the end of a year, a month and a day. "MAR 1852" takes in 30 March
    // but not 1 April, and "ABT 1849" reaches to the end of the year, so 12 May 1849 is inside.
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
    // The person is created and deleted within each round, so at most one person exists and the
    // result size can only be 1 or 0.
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.birth) + " in " + row.from + " to " + row.to);
        Person *born = person(u"Ida"_s, u"Lenz"_s, true);
        born->setBirthDate(QString::fromUtf8(row.birth));
        context().processPendingChanges();
        const QStringList result =
            found(SearchPredicates::Persons,
                  {{u"Persons_BirthDateRange"_s,
                    QVariantList{QString::fromUtf8(row.from), QString::fromUtf8(row.to)}}});
        EXPECT_EQ(result.size(), row.found ? 1 : 0);
        // Without the deletion the persons of earlier rows would be counted in the later ones.
        ASSERT_TRUE(context().deleteObject(born).ok());
        context().processPendingChanges();
    }
    // The typed text is passed along with its date because the date alone does not tell whether a
    // year, a month or a day was meant.
    const QDateTime endOf1852 =
        SearchPredicates::endOfPeriod(u"1852"_s, DateParser::dateFromString(u"1852"_s));
    EXPECT_EQ(endOf1852.date(), QDate(1852, 12, 31));
    // The end is the last millisecond of the day, so a time later on 31 December still falls
    // within the year.
    EXPECT_EQ(endOf1852.time(), QTime(23, 59, 59, 999));
}

// A full family and one with only a man. Names of either partner or of the children find the
// family, and the missing partner and children must not get in the way.
TEST_F(SearchPredicatesTest, FamiliesMatchPartnersAndTheJoinedChildNames)
{
    Person *man = person(u"Hans"_s, u"Meyer"_s);
    Person *woman = person(u"Greta"_s, u"Vogel"_s, true);
    Person *first = person(u"Otto"_s, u"Meyer"_s);
    Person *second = person(u"Lotte"_s, u"Meyer"_s, true);
    family(man, woman, {first, second});
    // Has no second partner, no children and no birth dates. It is found by "Karl" but must stay
    // out of the date range below.
    family(person(u"Karl"_s, u"Other"_s), nullptr, {});
    const auto families = [this](const char *text) {
        return found(SearchPredicates::Families,
                     {{u"Families_Name"_s, QVariantList{QString::fromUtf8(text)}}})
            .size();
    };
    EXPECT_EQ(families("greta"), 1);
    // One word in each child's name: the children's names form one text.
    EXPECT_EQ(families("Otto Lotte"), 1);
    EXPECT_EQ(families("Karl"), 1);
    EXPECT_EQ(families("Nobody"), 0);

    // In the all mode a family's range needs both partners born within it.
    man->setBirthDate(u"1 JAN 1850"_s);
    woman->setBirthDate(u"1 JAN 1852"_s);
    // Both partners' births, 1850 and 1852, lie between the start of 1849 and the end of 1853. The
    // children have no birth dates and so are not among the persons found.
    const QVariantMap range{{u"All_DateRange"_s, QVariantList{u"1849"_s, u"1853"_s}}};
    const QStringList all = found(SearchPredicates::All, range);
    // The prefix added by found separates the kinds: one family, and its two partners as persons
    // in their own right.
    EXPECT_EQ(all.filter(u"Family:"_s).size(), 1);
    EXPECT_EQ(all.filter(u"Person:"_s).size(), 2);
}

// A label counts as a criterion without any text, across all kinds in the all mode.
TEST_F(SearchPredicatesTest, ALabelAloneFindsItsObjectsAndNoLabelFindsNothing)
{
    ContextOperations::addStandardLabels(context());
    Result<QList<ManagedObject *>> labels = context().executeFetchRequest(FetchRequest(u"Label"_s));
    ASSERT_TRUE(labels);
    ASSERT_FALSE(labels->isEmpty());
    ManagedObject *label = labels->front();
    Person *marked = person(u"Marked"_s);
    marked->setLabel(label);
    person(u"Plain"_s);
    Source *source = ContextOperations::createNewSource(context());
    source->setTitle(u"Church book"_s);
    source->setLabel(label);
    // The criterion holds the label object itself, wrapped in a QVariant, rather than its title.
    const QVariantMap chosen{{u"All_Label"_s, QVariantList{KeyValueCoding::toVariant(label)}}};
    // One person and one source carry the label; the plain person does not.
    EXPECT_EQ(found(SearchPredicates::All, chosen).size(), 2);
    // A null value means that no label was chosen. It must not be read as "objects without a
    // label", or the plain person would be found.
    EXPECT_TRUE(found(SearchPredicates::All, {{u"All_Label"_s, QVariantList{QVariant()}}}).isEmpty());
    // Sources: title words, with the note pattern.
    EXPECT_EQ(found(SearchPredicates::Sources, {{u"Sources_Title"_s, QVariantList{u"book church"_s}}}).size(),
              1);
}

// A document with something for every criterion: names with diacritics and "ß", unnamed persons,
// additional names, notes, dates of several forms, places, labels, families with and without
// partners and children, sources.
class SearchMatchesItsFiltersTest : public SearchPredicatesTest {
protected:
    // The base set-up must run first, because it provides the document and the date formats used
    // below. The tests of this fixture rely on the exact names, dates and places given here.
    void SetUp() override
    {
        SearchPredicatesTest::SetUp();
        ContextOperations::addStandardLabels(context());
        Result<QList<ManagedObject *>> labels = context().executeFetchRequest(FetchRequest(u"Label"_s));
        // A fatal failure in SetUp keeps the test body from running, so red and blue are set
        // whenever a test uses them.
        ASSERT_TRUE(labels && labels->size() >= 2);
        red = labels->at(0);
        blue = labels->at(1);

        Person *anna = person(u"Anna"_s, u"Smith"_s, true);
        anna->setBirthDate(u"3 MAR 1820"_s);
        anna->setBirthPlace(u"Köln"_s);
        anna->setDeathDate(u"1880"_s);
        anna->setDeathPlace(u"Bonn"_s);
        anna->setLabel(red);
        // Differs from Anna Smith only in its accents, so a search for either spelling must find
        // both, while an exact comparison of first names still tells them apart.
        Person *accented = person(u"Ánna"_s, u"Smíth"_s, true);
        // Begins just after the end of 1849 and so tests that an upper bound of 1849 stops there.
        accented->setBirthDate(u"ABT 1850"_s);
        accented->setBirthPlace(u"Koln am Rhein"_s);
        Person *berta = person(u"Berta"_s, u"Jones"_s, true);
        additionalName(berta, u"Anna"_s, u"Smith"_s);
        // Reverses the order of the additional name, so a pattern that fits the note need not fit
        // the name.
        note(berta, u"Witness: Smith Anna"_s);
        berta->setBirthDate(u"12.05.1849"_s);
        Person *carl = person(u"Carl"_s, u"Strauß"_s);
        // Found by typing "strasse", which requires "ß" to compare equal to "ss".
        note(carl, u"Lived in the Straße"_s);
        // With a second note that doesn't match, one fitting note among several has to be enough.
        note(carl, u"Second note"_s);
        carl->setDeathPlace(u"Wien"_s);
        carl->setLabel(blue);
        // A person with no name at all, for whom name clauses have nothing to compare.
        person(QString());
        Person *dora = person(u"Dora"_s, u"Smith"_s, true);
        dora->setBirthDate(u"1870"_s);
        dora->setBirthPlace(u"Köln"_s);
        Person *hans = person(u"Hans"_s, u"Meyer"_s);
        hans->setBirthDate(u"1 JAN 1815"_s);
        Person *greta = person(u"Greta"_s, u"Vogel"_s, true);
        greta->setBirthDate(u"1 JAN 1818"_s);
        Person *otto = person(u"Otto"_s, u"Meyer"_s);
        Person *lotte = person(u"Lotte"_s, u"Meyer"_s, true);
        Family *meyers = family(hans, greta, {otto, lotte});
        // Marriage date and place are held by an event object of the family, recognised by its
        // type, and not by the family itself.
        ManagedObject *marriage = meyers->createNewFamilyEvent();
        ASSERT_TRUE(marriage->setValueForKey(u"type"_s, Family::marriageEventType).ok());
        ASSERT_TRUE(marriage->setValueForKey(u"date"_s, u"1 JUN 1845"_s).ok());
        ASSERT_TRUE(marriage->setValueForKey(u"place"_s, u"Bonn"_s).ok());
        meyers->setLabel(red);
        note(meyers, u"Meyer wedding in Bonn"_s);
        // Links Anna as a child to a family with one partner, so she is both a person with her own
        // data and part of a family's child names.
        family(person(u"Karl"_s, u"Smith"_s), nullptr, {anna});

        Source *book = ContextOperations::createNewSource(context());
        book->setTitle(u"Church book of Köln"_s);
        book->setAuthor(u"Pfarrer Müller"_s);
        book->setPlace(u"Köln"_s);
        book->setReferenceNumber(u"KB-12"_s);
        book->setDate(u"1850"_s);
        book->setLabel(blue);
        note(book, u"Baptisms of Smith"_s);
        Source *census = ContextOperations::createNewSource(context());
        census->setTitle(u"Census"_s);
        census->setDate(u"1 APR 1871"_s);
        // Left without title, author or date, so source filters also meet empty values.
        ContextOperations::createNewSource(context());
        context().processPendingChanges();
    }

    // What the search finds against what evaluating its filters on every object finds.
    void expectSameAsFilters(int mode, const QVariantMap &values, bool findsSome)
    {
        context().processPendingChanges();
        QList<ManagedObject *> expected;
        for (const auto &[entity, filter] : SearchPredicates::filtersForMode(mode, values)) {
            // A missing filter and one that yields no predicate are treated alike here: the kind
            // adds nothing to the expected list.
            const std::optional<Predicate> predicate = filter ? filter->predicate() : std::nullopt;
            if (!predicate)
                continue;
            Result<QList<ManagedObject *>> all = context().executeFetchRequest(FetchRequest(entity));
            ASSERT_TRUE(all);
            for (ManagedObject *object : *all)
                if (predicate->evaluate(object))
                    expected.append(object);
        }
        // Compares whole lists, so the search must return the same objects in the same order, kind
        // by kind and in fetch order within a kind, with no duplicates.
        EXPECT_EQ(SearchPredicates::search(context(), mode, values), expected);
        // Two empty lists would compare equal, so each case also states whether anything should be
        // found. That catches a filter which stopped matching.
        EXPECT_EQ(!expected.isEmpty(), findsSome) << expected.size();
    }

    // Looks the person up afresh by the current first name, so after a renaming only the new name
    // works. The comparison is exact, which keeps "Anna" and "Ánna" apart; it gives nullptr when
    // nobody has the name.
    Person *named(const char *first)
    {
        Result<QList<ManagedObject *>> all = context().executeFetchRequest(FetchRequest(u"Person"_s));
        for (ManagedObject *object : *all)
            if (static_cast<Person *>(object)->firstName() == QString::fromUtf8(first))
                return static_cast<Person *>(object);
        return nullptr;
    }

    // Both are set from the first two labels fetched. Red marks Anna and the Meyer family, blue
    // marks Carl and the church book, so a label search crosses kinds.
    ManagedObject *red = nullptr;
    ManagedObject *blue = nullptr;
};

QVariantMap criteria(const char *identifier, const QVariantList &fields)
{
    return {{QString::fromUtf8(identifier), fields}};
}

QVariantMap criteria(const char *identifier, const char *text)
{
    return criteria(identifier, QVariantList{QString::fromUtf8(text)});
}

// The order of the two fields matters: the first is the lower bound, the second the upper. An
// empty text leaves that side open.
QVariantMap range(const char *identifier, const char *from, const char *to)
{
    return criteria(identifier, QVariantList{QString::fromUtf8(from), QString::fromUtf8(to)});
}

// The first map is taken by value, so the caller's map stays unchanged. Where both hold the same
// key, the value from the second wins.
QVariantMap joined(QVariantMap values, const QVariantMap &more)
{
    values.insert(more);
    return values;
}

// Runs a table of criteria through expectSameAsFilters, with at least one case for each mode.
TEST_F(SearchMatchesItsFiltersTest, TheSearchFindsWhatItsFiltersFindInEveryMode)
{
    using SearchPredicates::All;
    using SearchPredicates::Families;
    using SearchPredicates::Persons;
    using SearchPredicates::Sources;
    const QVariant redLabel = KeyValueCoding::toVariant(red);
    // Some cases are there for what must not match. "meyer bonn" finds nothing although a note
    // holds both words, because the pattern needs them side by side. Red label with "dora" finds
    // nothing because criteria are joined by AND and Dora has no label.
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
        {Persons,
         criteria("Persons_Name", "\" "
                                  ""),
         false},
        {Persons, range("Persons_BirthDateRange", "1800", "1850"), true},
        {Persons, range("Persons_BirthDateRange", "", "1849"), true},
        {Persons, range("Persons_BirthDateRange", "12.05.1849", "12.05.1849"), true},
        {Persons, joined(criteria("Persons_Name", "smith"), range("Persons_BirthDateRange", "1840", "")),
         true},
        {Persons, criteria("Persons_BirthPlace", "köln"), true},
        {Persons, criteria("Persons_BirthPlace", "koln rhein"), true},
        {Persons, range("Persons_DeathDateRange", "1870", "1890"), true},
        {Persons, criteria("Persons_DeathPlace", "WIEN"), true},
        {Persons, criteria("Persons_Label", QVariantList{redLabel}), true},
        {Persons, joined(criteria("Persons_Label", QVariantList{redLabel}), criteria("Persons_Name", "dora")),
         false},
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
        // Prints the criteria of the failing case, since the table entries have no names of their
        // own.
        SCOPED_TRACE(QDebug::toString(c.values).toStdString());
        expectSameAsFilters(c.mode, c.values, c.findsSome);
    }
}

// Expected results worked out by hand from the document above, not by the search's own rules:
// persons by first name, families by the man's first name, sources by title.
TEST_F(SearchMatchesItsFiltersTest, TheSearchFindsTheObjectsWorkedOutByHand)
{
    using SearchPredicates::Families;
    using SearchPredicates::Persons;
    using SearchPredicates::Sources;
    // Gives each object a short readable name. Whatever is neither a person nor a family is taken
    // to have a title, which holds for the sources searched here.
    const auto describe = [](ManagedObject *object) -> QString {
        if (auto *person = dynamic_cast<Person *>(object))
            return person->firstName();
        if (auto *family = dynamic_cast<Family *>(object))
            return u"family of "_s + (family->man() ? family->man()->firstName() : QString());
        return object->valueForKey(u"title"_s).toString();
    };
    // "smith" from 1840 on shows the working: Ánna, Berta and Dora have dates in the range, Berta
    // matching by her additional name; Anna was born in 1820 and Karl has no birth date, so both
    // drop out.
    const struct {
        int mode;
        QVariantMap values;
        QStringList expected; // in any order
    } cases[] = {
        // In the full names ignoring case and accents, in the additional name, in a note.
        {Persons,
         criteria("Persons_Name", "smith"),
         {u"Anna"_s, u"Ánna"_s, u"Berta"_s, u"Dora"_s, u"Karl"_s}},
        // Accents typed that the names lack, and lacking those they have.
        {Persons, criteria("Persons_Name", "ánna smíth"), {u"Anna"_s, u"Ánna"_s, u"Berta"_s}},
        // 1849 as an upper bound takes in the whole year; "ABT 1850" lies beyond.
        {Persons,
         range("Persons_BirthDateRange", "1800", "1849"),
         {u"Anna"_s, u"Berta"_s, u"Hans"_s, u"Greta"_s}},
        {Persons, criteria("Persons_BirthPlace", "köln"), {u"Anna"_s, u"Ánna"_s, u"Dora"_s}},
        {Persons, criteria("Persons_DeathPlace", "WIEN"), {u"Carl"_s}},
        {Persons, criteria("Persons_Label", QVariantList{KeyValueCoding::toVariant(red)}), {u"Anna"_s}},
        {Persons,
         joined(criteria("Persons_Name", "smith"), range("Persons_BirthDateRange", "1840", "")),
         {u"Ánna"_s, u"Berta"_s, u"Dora"_s}},
        {Families, criteria("Families_Name", "otto lotte"), {u"family of Hans"_s}},
        {Families, criteria("Families_MarriagePlace", "bonn"), {u"family of Hans"_s}},
        {Sources, criteria("Sources_Author", "muller"), {u"Church book of Köln"_s}},
        {Sources, criteria("Sources_Place", "KÖLN"), {u"Church book of Köln"_s}},
        {Sources, range("Sources_DateRange", "1860", "1880"), {u"Census"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QDebug::toString(c.values).toStdString());
        context().processPendingChanges();
        QStringList found;
        for (ManagedObject *object : SearchPredicates::search(context(), c.mode, c.values))
            found.append(describe(object));
        // Sorting both lists makes the order irrelevant, while a missing, extra or repeated object
        // still shows.
        found.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(found, expected);
    }
}

// The first searches give the search a chance to keep what it read. The edits then change names,
// dates, notes and titles and remove a person, and results based on the old state would fail
// below.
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
    named("Dora")->setLastName(u"Klein"_s);
    named("Hans")->setBirthDate(u"1865"_s);
    // The new name still contains "lotte", so the Meyer family must be found again through its
    // changed child.
    named("Lotte")->setFirstName(u"Charlotte"_s);
    // Here the person's own fields stay the same and only a new related object makes the match.
    note(named("Greta"), u"née Smith"_s);
    ASSERT_TRUE(context().deleteObject(named("Karl")).ok());
    Result<QList<ManagedObject *>> sources = context().executeFetchRequest(FetchRequest(u"Source"_s));
    for (ManagedObject *source : *sources)
        if (static_cast<Source *>(source)->title() == u"Census"_s)
            static_cast<Source *>(source)->setTitle(u"Tax list"_s);

    expectSameAsFilters(SearchPredicates::Persons, smith, true);
    expectSameAsFilters(SearchPredicates::Persons, born, true);
    expectSameAsFilters(SearchPredicates::Families, families, true);
    // No title contains "census" after the renaming, so this search must now come back empty.
    expectSameAsFilters(SearchPredicates::Sources, titles, false);
    // The edits show: Dora is no Smith any more, Greta's note makes her one, Hans moved into the range.
    const QList<ManagedObject *> smiths =
        SearchPredicates::search(context(), SearchPredicates::Persons, smith);
    EXPECT_FALSE(smiths.contains(named("Dora")));
    EXPECT_TRUE(smiths.contains(named("Greta")));
    EXPECT_TRUE(SearchPredicates::search(context(), SearchPredicates::Persons, born).contains(named("Hans")));
}

// Edits that only change objects (no person comes or goes) leave the search's lists in place, so
// what it keeps of the edited persons alone must follow, round after round.
TEST_F(SearchMatchesItsFiltersTest, ASearchAfterEditsOfSomePersonsOnlyFindsWhatTheyNowHold)
{
    // These maps are also told apart by address further down, so the rounds must point at these
    // very objects and not at copies.
    const QVariantMap smith = criteria("Persons_Name", "smith");
    const QVariantMap smithBornLate = joined(smith, range("Persons_BirthDateRange", "1860", "1900"));
    const QVariantMap diedLate = range("Persons_DeathDateRange", "1870", "1890");
    const QVariantMap anyText = joined(criteria("All_Text", "a"), range("All_DateRange", "1810", "1900"));
    // The rounds build on one another: Dora is renamed back to Smith before her birth date is
    // changed. The name in first is the one valid after the edit. The flag found concerns that
    // person alone, findsSome the whole result.
    const struct {
        const char *what;
        std::function<void()> edit;
        const char *first;
        const QVariantMap *values;
        bool found;
        bool findsSome;
    } rounds[] = {
        {"renamed away", [this] { named("Dora")->setLastName(u"Klein"_s); }, "Dora", &smith, false, true},
        {"renamed back", [this] { named("Dora")->setLastName(u"Smith"_s); }, "Dora", &smith, true, true},
        {"born earlier", [this] { named("Dora")->setBirthDate(u"1 JAN 1859"_s); }, "Dora", &smithBornLate,
         false, false},
        {"born on the bound", [this] { named("Dora")->setBirthDate(u"1 JAN 1860"_s); }, "Dora",
         &smithBornLate, true, true},
        {"birth date removed", [this] { named("Dora")->setBirthDate(QString()); }, "Dora", &smithBornLate,
         false, false},
        {"died later", [this] { named("Anna")->setDeathDate(u"1895"_s); }, "Anna", &diedLate, false, false},
        {"renamed into the text", [this] { named("Hans")->setFirstName(u"Haakon"_s); }, "Haakon", &anyText,
         true, true},
        {"renamed out of the text", [this] { named("Haakon")->setFirstName(u"Ingo"_s); }, "Ingo", &anyText,
         false, true},
    };
    // All four searches run once before the first edit, each in the mode its rounds will use, so
    // later rounds meet whatever was kept from the unedited document.
    for (const QVariantMap *values : {&smith, &smithBornLate, &diedLate, &anyText})
        SearchPredicates::search(
            context(), values == &anyText ? SearchPredicates::All : SearchPredicates::Persons, *values);
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.what);
        // The edits look persons up when they run and not when the table is built, which matters
        // because "Haakon" exists only after the round before.
        round.edit();
        const int mode = round.values == &anyText ? SearchPredicates::All : SearchPredicates::Persons;
        expectSameAsFilters(mode, *round.values, round.findsSome);
        // Checked after expectSameAsFilters, which has processed the pending edit. Moving Dora to
        // 1 JAN 1859 empties the result, as she was the only Smith born from 1860 on, and 1 JAN
        // 1860 brings her back because the bound is inclusive.
        EXPECT_EQ(SearchPredicates::search(context(), mode, *round.values).contains(named(round.first)),
                  round.found);
    }
}

} // namespace
