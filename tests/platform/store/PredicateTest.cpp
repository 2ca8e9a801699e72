/*
 * Parses predicate formats, runs the results against a small set of linked persons and families,
 * and compares which objects pass, what canonical text comes back, or what error is reported. Most
 * evaluation tests are tables: a row gives a format, its arguments and the keys expected to pass,
 * and a shared helper parses the row and evaluates it on the fixture. Results are strings of keys
 * in a fixed order, so an empty string means that nobody passed. A parse gives either a predicate
 * or an error text, and the tests check which one it is before they read it. The later tests work
 * on the text itself: arguments that look like syntax, error positions, and formats that are
 * parsed again from their own output.
 */
#include "platform/store/Predicate.h"

#include "TestObject.h"
#include "tests/support/CoreTestHelpers.h"

#include <QDateTime>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using CoreTest::noon;

// Three persons with to-one and to-many values, a family and a few notes, events and labels.
struct People {
    // The objects below are linked by address, so a test builds one People in place and keeps it
    // alive while predicates walk from person to label, note, event or family.
    TestObject red, blue;
    TestObject note1, note2, note3;
    TestObject extraName;
    TestObject event1, event2, event3;
    TestObject ann, bob, cleo;
    TestObject family, familyWithoutWoman;

    // The three persons differ on purpose. ann has a value for nearly everything, bob has empty
    // lists and no label, and cleo has no age, height, bookmark flag or birth date. Changing one
    // value here can change the expected keys in many rows below.
    People()
    {
        red.set(u"title"_s, u"Red"_s);
        blue.set(u"title"_s, u"Blue"_s);
        // The accents and the ß give the folding options something to do: "emigre" and "strasse"
        // find these notes with [cd], although neither is spelled that way in the text.
        note1.set(u"text"_s, u"Émigré to Canada"_s);
        note2.set(u"text"_s, u"Lived in Straße 5"_s);
        // note3 has no text
        extraName.set(u"fullAdditionalName"_s, u"Annie Mueller"_s);
        // Types 1, 2 and 1 tell the collection modifiers apart: ann gets a mixed list (1 and 2),
        // cleo a list holding just 1, and bob an empty one. "ANY events.type == 1" therefore gives
        // ann and cleo, while ALL gives bob and cleo.
        event1.set(u"type"_s, 1);
        event2.set(u"type"_s, 2);
        event3.set(u"type"_s, 1);

        // The age is stored as int here and as qlonglong for bob, so one number in a format has to
        // compare correctly with both types.
        ann.set(u"key"_s, u"ann"_s)
            .set(u"fullName"_s, u"Anna Müller"_s)
            .set(u"lastName"_s, u"Müller"_s)
            .set(u"age"_s, 34)
            .set(u"height"_s, 1.68)
            .set(u"isBookmarked"_s, true)
            .set(u"birthDate"_s, noon(1990, 5, 1))
            .setToOne(u"label"_s, &red)
            .setToMany(u"notes"_s, {&note1, &note2})
            .setToMany(u"additionalNames"_s, {&extraName})
            .setToMany(u"events"_s, {&event1, &event2})
            .setToMany(u"familiesAsMan"_s, {})
            .setToMany(u"familiesAsWoman"_s, {&family});
        // bob's lists are set but empty, which is a different case from a key that was not set at
        // all. He has no label, so "label == nil" holds for him, and the apostrophe in his name
        // exercises quoting.
        bob.set(u"key"_s, u"bob"_s)
            .set(u"fullName"_s, u"Bob O'Brien"_s)
            .set(u"lastName"_s, u"O'Brien"_s)
            .set(u"age"_s, qlonglong(41))
            .set(u"height"_s, 1.80)
            .set(u"isBookmarked"_s, false)
            .set(u"birthDate"_s, noon(1983, 2, 10))
            .setToMany(u"notes"_s, {})
            .setToMany(u"additionalNames"_s, {})
            .setToMany(u"events"_s, {})
            .setToMany(u"familiesAsMan"_s, {&family, &familyWithoutWoman})
            .setToMany(u"familiesAsWoman"_s, {});
        // cleo has no age, height, isBookmarked or birthDate, which makes her the nil case: she
        // passes "age == nil" and "age != 34" but fails "age > -1". Her one note exists but has no
        // text.
        cleo.set(u"key"_s, u"cleo"_s)
            .set(u"fullName"_s, u"Cléo Straße"_s)
            .set(u"lastName"_s, u"Straße"_s)
            .setToOne(u"label"_s, &blue)
            .setToMany(u"notes"_s, {&note3})
            .setToMany(u"additionalNames"_s, {})
            .setToMany(u"events"_s, {&event3})
            .setToMany(u"familiesAsMan"_s, {})
            .setToMany(u"familiesAsWoman"_s, {});

        // The family closes the graph in both directions: bob reaches cleo through familiesAsMan
        // and then children, and the family reaches bob through man.
        family.setToOne(u"man"_s, &bob).setToOne(u"woman"_s, &ann).setToMany(u"children"_s, {&cleo});
        // The woman is left unset here, so a path such as woman.birthDate ends in nil. The
        // children list is set but empty and adds no element when bob's families are walked.
        familyWithoutWoman.setToOne(u"man"_s, &bob).setToMany(u"children"_s, {});
    }

    // Turns a predicate into a comparable string by evaluating it on each person and joining the
    // keys of those that pass, for example "ann cleo".
    QString matching(const Predicate &predicate) const
    {
        QStringList keys;
        // This order fixes the order of keys in the expected strings: a row that expects "cleo
        // ann" would fail even if the right persons passed.
        for (const TestObject *person : {&ann, &bob, &cleo}) {
            if (predicate.evaluate(person))
                keys.append(person->valueForKey(u"key"_s).toString());
        }
        return keys.join(u' ');
    }
};

// One table entry for the evaluation tests; a row whose format has no placeholders gives an empty
// argument list.
struct Row {
    QString format;
    // Placeholders take these from left to right, so for "%K == %d" the key path comes first and
    // the number second.
    QVariantList arguments;
    QString expected; // keys of the persons that pass, in fixture order
};

// A failed parse ends this function at that row, because ASSERT_TRUE returns from the function it
// stands in, but the calling test goes on. A wrong match is merely recorded, and the following
// rows still run.
void expectRows(const People &people, const std::vector<Row> &rows)
{
    for (const Row &row : rows) {
        const Result<Predicate> predicate = Predicate::parse(row.format, row.arguments);
        // This has to come before the dereference below, since a failed result holds an error and
        // no predicate. The message prints the format, which is how a failing row is found in the
        // table.
        ASSERT_TRUE(predicate.ok()) << row.format.toStdString() << ": " << predicate.error().toStdString();
        EXPECT_EQ(people.matching(*predicate), row.expected) << row.format.toStdString();
    }
}

// [c] and [d] are independent. "MULLER" with [c] fails because ü is still not u, and "muller" with
// [d] fails because m is still not M; [cd] accepts both changes. Folding also makes ß equal to
// "ss", so "STRASSE" finds "Straße".
TEST(PredicateTest, TextOperatorsFoldCaseAndDiacriticsOnlyWhenAsked)
{
    const People people;
    // An empty or null search text is contained in every name, so those two rows return all three
    // persons. In the ordering rows a longer text sorts after its own prefix: "Bob O'Brien" is
    // greater than 'B', and with [cd] it is not less than 'b'.
    expectRows(people, {
                           {u"fullName CONTAINS[cd] %@"_s, {u"muller"_s}, u"ann"_s},
                           {u"fullName CONTAINS %@"_s, {u"müller"_s}, u""_s},
                           {u"fullName CONTAINS %@"_s, {u"Müller"_s}, u"ann"_s},
                           {u"fullName CONTAINS[c] %@"_s, {u"MÜLLER"_s}, u"ann"_s},
                           {u"fullName CONTAINS[c] %@"_s, {u"MULLER"_s}, u""_s},
                           {u"fullName CONTAINS[d] %@"_s, {u"Muller"_s}, u"ann"_s},
                           {u"fullName CONTAINS[d] %@"_s, {u"muller"_s}, u""_s},
                           {u"fullName CONTAINS[cd] %@"_s, {u"STRASSE"_s}, u"cleo"_s},
                           {u"fullName CONTAINS[cd] %@"_s, {u"ÉO"_s}, u"cleo"_s},
                           {u"fullName CONTAINS[cd] %@"_s, {QString()}, u"ann bob cleo"_s},
                           {u"fullName CONTAINS ''"_s, {}, u"ann bob cleo"_s},
                           {u"fullName BEGINSWITH[cd] %@"_s, {u"cle"_s}, u"cleo"_s},
                           {u"fullName BEGINSWITH %@"_s, {u"cle"_s}, u""_s},
                           {u"fullName ENDSWITH %@"_s, {u"Brien"_s}, u"bob"_s},
                           {u"fullName ENDSWITH[cd] %@"_s, {u"STRASSE"_s}, u"cleo"_s},
                           {u"fullName ==[c] %@"_s, {u"anna MÜLLER"_s}, u"ann"_s},
                           {u"fullName == %@"_s, {u"anna müller"_s}, u""_s},
                           {u"fullName <[cd] 'b'"_s, {}, u"ann"_s},
                           {u"fullName > 'B'"_s, {}, u"bob cleo"_s},
                       });
}

// Both operators must cover the whole text, which is why the "Bob" rows find nobody while "B*n"
// and "B.*n" find bob.
TEST(PredicateTest, LikeAndMatchesPatterns)
{
    const People people;
    expectRows(people, {
                           {u"fullName LIKE %@"_s, {u"B*n"_s}, u"bob"_s},
                           {u"fullName LIKE %@"_s, {u"A??a *"_s}, u"ann"_s},
                           {u"fullName LIKE %@"_s, {u"*"_s}, u"ann bob cleo"_s},
                           {u"fullName LIKE %@"_s, {u"b*"_s}, u""_s},
                           {u"fullName LIKE[c] %@"_s, {u"b*"_s}, u"bob"_s},
                           {u"fullName LIKE[cd] %@"_s, {u"*MULL?R"_s}, u"ann"_s},
                           {u"fullName LIKE %@"_s, {u"*o'*"_s}, u""_s},
                           {u"fullName LIKE %@"_s, {u"*O'*"_s}, u"bob"_s},
                           {u"fullName LIKE %@"_s, {u"Bob"_s}, u""_s}, // whole text, not a part
                           {u"fullName MATCHES %@"_s, {u"B.*n"_s}, u"bob"_s},
                           {u"fullName MATCHES 'Bob'"_s, {}, u""_s}, // a full match, not a search
                           {u"fullName MATCHES[c] 'bob.*'"_s, {}, u"bob"_s},
                           {u"fullName MATCHES[cd] 'cleo.*'"_s, {}, u"cleo"_s},
                           {u"fullName MATCHES '\\\\w+ \\\\w+'"_s, {}, u"ann cleo"_s},
                       });
}

// QString stores UTF-16, so the emoji takes two code units although a reader sees one character. A
// "?" has to consume the pair as a whole.
TEST(PredicateTest, LikeCountsASurrogatePairAsOneCharacter)
{
    TestObject object;
    object.set(u"text"_s, QString::fromUtf16(u"a\U0001F600b"));
    const std::vector<std::pair<QString, bool>> patterns = {
        {u"a?b"_s, true}, {u"a??b"_s, false}, {u"*?b"_s, true}, {u"?*?*?"_s, true}, {u"????"_s, false},
    };
    for (const auto &[pattern, expected] : patterns) {
        const Result<Predicate> predicate = Predicate::parse(u"text LIKE %@"_s, {pattern});
        ASSERT_TRUE(predicate.ok());
        EXPECT_EQ(predicate->evaluate(&object), expected) << pattern.toStdString();
    }
}

// nil equals nil and differs from any value, but it has no order: "age < nil" and "birthDate >
// nil" pass for nobody, and a person without an age fails "age > -1".
TEST(PredicateTest, ComparesNumbersBooleansDatesAndNil)
{
    const People people;
    // Numbers compare by value across types, so 34 equals 34.0, and YES equals 1. A missing flag
    // is not the same as false: cleo passes "isBookmarked != 1" but fails "isBookmarked == 0". The
    // UTC row shows that dates compare as points in time, not as clock readings.
    expectRows(
        people,
        {
            {u"age > 35"_s, {}, u"bob"_s},
            {u"age >= 34"_s, {}, u"ann bob"_s},
            {u"age => 34"_s, {}, u"ann bob"_s},
            {u"age < 40"_s, {}, u"ann"_s},
            {u"age =< 34"_s, {}, u"ann"_s},
            {u"age != 34"_s, {}, u"bob cleo"_s}, // nil differs from every value
            {u"age <> 34"_s, {}, u"bob cleo"_s},
            {u"age = 34.0"_s, {}, u"ann"_s},
            {u"age > 33.5"_s, {}, u"ann bob"_s},
            {u"age > -1"_s, {}, u"ann bob"_s},
            {u"age == %@"_s, {u"34"_s}, u""_s}, // a text never equals a number
            {u"age == nil"_s, {}, u"cleo"_s},
            {u"age = NULL"_s, {}, u"cleo"_s},
            {u"age != nil"_s, {}, u"ann bob"_s},
            {u"age < nil"_s, {}, u""_s},
            {u"height > 1.7"_s, {}, u"bob"_s},
            {u"height == %f"_s, {1.68}, u"ann"_s},
            {u"age == %d"_s, {qlonglong(41)}, u"bob"_s},
            {u"age == %ld"_s, {41.0}, u"bob"_s},
            {u"isBookmarked == YES"_s, {}, u"ann"_s},
            {u"isBookmarked == 1"_s, {}, u"ann"_s},
            {u"isBookmarked != 1"_s, {}, u"bob cleo"_s},
            {u"isBookmarked == 0"_s, {}, u"bob"_s},
            {u"isBookmarked == false"_s, {}, u"bob"_s},
            {u"birthDate >= %@"_s, {noon(1985, 1, 1)}, u"ann"_s},
            {u"birthDate <= %@"_s, {noon(1985, 1, 1)}, u"bob"_s},
            {u"birthDate == %@"_s, {noon(1983, 2, 10).toUTC()}, u"bob"_s}, // the same time in another zone
            {u"birthDate > %@"_s, {QVariant()}, u""_s},
            {u"nonexistentKey == nil"_s, {}, u"ann bob cleo"_s},
        });
}

// Objects travel as arguments wrapped by KeyValueCoding::toVariant, and the tests compare them
// with to-one values, list elements and the evaluated object itself.
TEST(PredicateTest, ObjectsListsAndSelf)
{
    const People people;
    // "label == 0" finds nobody, because bob's missing label is nil and nil is not the number 0.
    // "NOT age IN" negates the whole membership test, so cleo, whose nil age is not in the list,
    // passes. Membership can be written from either side: "%@ IN events" and "events CONTAINS %@"
    // both look for an element.
    expectRows(
        people,
        {
            {u"label == %@"_s, {KeyValueCoding::toVariant(&people.red)}, u"ann"_s},
            {u"label != %@"_s, {KeyValueCoding::toVariant(&people.red)}, u"bob cleo"_s},
            {u"label == 0"_s, {}, u""_s},
            {u"label.title == 'Blue'"_s, {}, u"cleo"_s},
            {u"label IN %@"_s,
             {QVariantList{KeyValueCoding::toVariant(&people.red), KeyValueCoding::toVariant(&people.blue)}},
             u"ann cleo"_s},
            {u"label IN %@"_s, {QVariantList{}}, u""_s},
            {u"age IN %@"_s, {QVariantList{34, 99}}, u"ann"_s},
            {u"NOT age IN %@"_s, {QVariantList{34, 99}}, u"bob cleo"_s},
            {u"lastName IN[c] %@"_s, {QStringList{u"o'brien"_s, u"x"_s}}, u"bob"_s},
            {u"label == %@ AND self != %@"_s,
             {KeyValueCoding::toVariant(&people.red), KeyValueCoding::toVariant(&people.ann)},
             u""_s},
            {u"SELF == %@"_s, {KeyValueCoding::toVariant(&people.bob)}, u"bob"_s},
            {u"%@ IN events"_s, {KeyValueCoding::toVariant(&people.event2)}, u"ann"_s},
            {u"events CONTAINS %@"_s, {KeyValueCoding::toVariant(&people.event3)}, u"cleo"_s},
        });
}

// A path through a list yields several values, and the modifier decides how their results combine.
// On an empty list ANY is false, while ALL and NONE are true, which is why bob, who has no notes
// or events, appears in the ALL and NONE rows.
TEST(PredicateTest, ToManyKeyPathsWithAndWithoutModifiers)
{
    const People people;
    // ALL with 'i' fails for cleo because her note's text is nil, and passes for ann because both
    // of her notes contain an i. A trailing @count replaces the list by one number; behind another
    // list it is taken per element, so ann's single family with one child gives 1.
    expectRows(
        people,
        {
            {u"(ANY notes.text like[cd] %@)"_s, {u"*emigre*"_s}, u"ann"_s},
            {u"ANY notes.text CONTAINS[cd] 'strasse'"_s, {}, u"ann"_s},
            {u"SOME notes.text CONTAINS[cd] 'strasse'"_s, {}, u"ann"_s},
            {u"notes.text CONTAINS[cd] 'canada'"_s, {}, u"ann"_s}, // no modifier: as ANY
            {u"notes.text == nil"_s, {}, u"cleo"_s},
            {u"ANY notes.text == nil"_s, {}, u"cleo"_s}, // an element's nil is tested, an empty list is not
            {u"ALL notes.text CONTAINS 'i'"_s, {}, u"ann bob"_s}, // bob has no notes
            {u"NONE notes.text CONTAINS[c] 'CANADA'"_s, {}, u"bob cleo"_s},
            {u"ANY events.type == 1"_s, {}, u"ann cleo"_s},
            {u"ALL events.type == 1"_s, {}, u"bob cleo"_s},
            {u"ANY missingList == nil"_s, {}, u""_s}, // nil is an empty collection
            {u"ALL missingList == 1"_s, {}, u"ann bob cleo"_s},
            {u"NONE missingList == nil"_s, {}, u"ann bob cleo"_s},
            {u"(ANY additionalNames.fullAdditionalName like[cd] %@)"_s, {u"*MUELLER*"_s}, u"ann"_s},
            {u"events.@count > 0"_s, {}, u"ann cleo"_s},
            {u"events.@count == 2"_s, {}, u"ann"_s},
            {u"events.@count > 0 OR familiesAsMan.@count > 0 OR familiesAsWoman.@count > 0"_s,
             {},
             u"ann bob cleo"_s},
            {u"familiesAsMan.@count == 2 AND familiesAsWoman.@count == 0"_s, {}, u"bob"_s},
            {u"ANY familiesAsMan.children.fullName BEGINSWITH 'Cl'"_s, {}, u"bob"_s}, // two to-many steps
            {u"ANY familiesAsWoman.children.@count == 1"_s, {}, u"ann"_s},
        });
}

// Covers how the parts of a predicate bind, and which spellings are accepted: keywords in either
// case, &&, || and ! as well as words, and both quote characters.
TEST(PredicateTest, CompoundsKeywordsAndKeyArguments)
{
    const People people;
    // NOT binds to the next comparison, not to the rest of the line. In "not fullName contains[cd]
    // 'anna' and age > 1" ann fails the first half and cleo, without an age, the second, which
    // leaves bob. Were the whole line negated, cleo would pass too. A %K argument may be a path
    // with dots or an ending @count.
    expectRows(people,
               {
                   {u"(age > 30 AND height < 1.7) OR fullName BEGINSWITH 'C'"_s, {}, u"ann cleo"_s},
                   {u"age > 30 OR age < 10 AND isBookmarked == YES"_s, {}, u"ann bob"_s}, // AND binds tighter
                   {u"(age > 30 OR age < 10) AND isBookmarked == YES"_s, {}, u"ann"_s},
                   {u"age > 30 && height > 1.7 || label == nil && age == nil"_s, {}, u"bob"_s},
                   {u"NOT (age > 35)"_s, {}, u"ann cleo"_s},
                   {u"!(age > 35)"_s, {}, u"ann cleo"_s},
                   {u"NOT NOT age > 35"_s, {}, u"bob"_s},
                   {u"not fullName contains[cd] 'anna' and age > 1"_s, {}, u"bob"_s},
                   {u"TRUEPREDICATE"_s, {}, u"ann bob cleo"_s},
                   {u"falsepredicate OR age == 41"_s, {}, u"bob"_s},
                   {u"%K CONTAINS[cd] %@"_s, {u"lastName"_s, u"mull"_s}, u"ann"_s},
                   {u"%K == %d"_s, {u"age"_s, 41}, u"bob"_s},
                   {u"%K == 1"_s, {u"events.@count"_s}, u"cleo"_s},
                   {u"%K == 'Red'"_s, {u"label.title"_s}, u"ann"_s},
                   {u"fullName == \"Bob O'Brien\""_s, {}, u"bob"_s},
                   {u"fullName == 'Bob O\\'Brien'"_s, {}, u"bob"_s},
                   {u"fullName == 'Cl\\u00e9o Stra\\u00dfe'"_s, {}, u"cleo"_s},
               });
}

// The same evaluation works on a family as on a person; the paths simply start at another kind of
// object and pass through man or woman.
TEST(PredicateTest, FamiliesTestBothPartnersAndMissingOnesFail)
{
    const People people;
    const Result<Predicate> byName = Predicate::parse(u"man.fullName CONTAINS[cd] %@"_s, {u"BRIEN"_s});
    ASSERT_TRUE(byName.ok());
    EXPECT_TRUE(byName->evaluate(&people.family));
    EXPECT_TRUE(byName->evaluate(&people.familyWithoutWoman));

    // Both partners must meet the bound: bob is born in 1983 and ann in 1990, so the full family
    // passes a limit of 1980. Without a woman, woman.birthDate is nil, an ordered comparison with
    // nil is false, and AND makes the whole result false.
    const Result<Predicate> bothBorn = Predicate::parse(u"man.birthDate >= %@ AND woman.birthDate >= %@"_s,
                                                        {noon(1980, 1, 1), noon(1980, 1, 1)});
    ASSERT_TRUE(bothBorn.ok());
    EXPECT_TRUE(bothBorn->evaluate(&people.family));
    EXPECT_FALSE(bothBorn->evaluate(&people.familyWithoutWoman)) << "an absent woman fails a date bound";

    // A null object is accepted by evaluate. Both dates are then nil, so the bounds fail, whereas
    // the nil test below succeeds for the same reason.
    EXPECT_FALSE(bothBorn->evaluate(nullptr));
    const Result<Predicate> nilTest = Predicate::parse(u"man == nil"_s);
    ASSERT_TRUE(nilTest.ok());
    EXPECT_TRUE(nilTest->evaluate(nullptr)) << "a missing object has nil for every key";
}

// The format texts the panes, pickers and tools build, with arguments of the kinds they pass.
TEST(PredicateTest, EveryFilterTheApplicationBuildsParses)
{
    const People people;
    // These three values stand for the kinds of argument used most in the list: a date, a wrapped
    // object and a text. Parsing needs a value of the right kind, not one that matches the
    // fixture.
    const QVariant date = noon(2000, 1, 1);
    const QVariant object = KeyValueCoding::toVariant(&people.red);
    const QVariant text = u"Smith"_s;
    // Many of these keys, such as startDate or mediaContainer, are not set on any fixture object.
    // The list therefore checks syntax and argument counts; which objects would pass is left to
    // the other tests.
    const std::vector<std::pair<QString, QVariantList>> formats = {
        {u"stringForSearching CONTAINS[cd] %@"_s, {text}},
        {u"isEmpty == 1"_s, {}},
        {u"(startDate<=%@ AND endDate>=%@) OR (startDate<=%@ AND endDate>=%@) OR "
         "(startDate>=%@ AND endDate<=%@)"_s,
         {date, date, date, date, date, date}},
        {u"((startDate<=%@ AND endDate>=%@) OR (startDate<=%@ AND endDate>=%@) OR (startDate>=%@ AND "
         "endDate<=%@)) AND historyCategory IN %@"_s,
         {date, date, date, date, date, date, QVariantList{object}}},
        {u"title CONTAINS[cd] %@"_s, {text}},
        {u"%@ BEGINSWITH[cd] %@"_s, {u"lastName"_s, text}},
        {u"%K BEGINSWITH[cd] %@"_s, {u"lastName"_s, text}},
        {u"(fullName CONTAINS[cd] %@ AND fullName CONTAINS[cd] %@)"_s, {text, text}},
        {u"(ANY additionalNames.fullAdditionalName like[cd] %@)"_s, {u"*Smith*"_s}},
        {u"(ANY notes.text like[cd] %@)"_s, {u"*Smith*"_s}},
        {u"cached_birthDateAsDate >= %@"_s, {date}},
        {u"cached_birthDateAsDate <= %@"_s, {date}},
        {u"man.cached_birthDateAsDate >= %@ AND woman.cached_birthDateAsDate >= %@"_s, {date, date}},
        {u"man.cached_birthDateAsDate <= %@ AND woman.cached_birthDateAsDate <= %@"_s, {date, date}},
        {u"((man.fullName CONTAINS[cd] %@) OR (woman.fullName CONTAINS[cd] %@) OR (stringWithAllChildNames "
         "CONTAINS[cd] %@) OR (ANY notes.text like[cd] %@)) AND dateAsDate >= %@ AND label == %@"_s,
         {text, text, text, u"*Smith*"_s, date, object}},
        {u"label == %@"_s, {object}},
        {u"label == %@ AND self != %@"_s, {object, object}},
        {u"label == 0"_s, {}},
        {u"historyEvent.localizedTitle CONTAINS[cd] %@"_s, {text}},
        {u"events.@count > 0 OR familiesAsMan.@count > 0 OR familiesAsWoman.@count > 0"_s, {}},
        {u"fullName CONTAINS[cd] %@"_s, {text}},
        {u"coordinate != NULL"_s, {}},
        {u"objectDescription CONTAINS[cd] %@ AND coordinate != NULL"_s, {text}},
        {u"isBookmarked != 1"_s, {}},
        {u"isBookmarked == 1"_s, {}},
        {u"name = %@"_s, {text}},
        {u"sourceContainer == %@"_s, {object}},
        {u"baseMedia == %@"_s, {object}},
        {u"mediaContainer == %@"_s, {object}},
        {u"object == %@"_s, {object}},
        {u"person == %@"_s, {object}},
        {u"place == %@ AND country == %@"_s, {text, text}},
        {u"place == %@ AND country == %@ AND coordinate!=NULL"_s, {text, text}},
        {u"place == %@ AND coordinate!=NULL"_s, {text}},
        {u"cached_birthDateAsDate != NULL"_s, {}},
        {u"cached_deathDateAsDate != NULL"_s, {}},
        {u"cached_marriageDateAsDate != NULL"_s, {}},
        {u"date != NULL"_s, {}},
        {u"kekule != NULL"_s, {}},
        {u"isFemale != 1 OR isFemale == NULL"_s, {}},
        {u"isFemale==1"_s, {}},
        {u"type == %d"_s, {3}},
    };
    // Each format is parsed, evaluated once on ann with the result ignored, and then parsed again
    // from its canonical text.
    for (const auto &[format, arguments] : formats) {
        const Result<Predicate> predicate = Predicate::parse(format, arguments);
        ASSERT_TRUE(predicate.ok()) << format.toStdString() << ": " << predicate.error().toStdString();
        // Evaluating on a person must not trip over keys it does not have.
        predicate->evaluate(&people.ann);
        // The canonical text carries its constants inline, so it is parsed without arguments.
        const Result<Predicate> again = Predicate::parse(predicate->format(), {});
        // The round trip is compared just for formats without placeholders, whose constants are
        // all literals of the predicate syntax. For the others the second parse result is not
        // examined.
        if (!format.contains(u'%')) {
            // If the second parse fails, its error text takes the place of the format, so the
            // failure output shows the parser's reason instead of a bare mismatch.
            EXPECT_EQ(again.ok() ? again->format() : again.error(), predicate->format())
                << format.toStdString();
        }
    }
}

TEST(PredicateTest, AKeyPassedWithAtSignIsAValueNotAKey)
{
    // "%@" always makes a value: the left side is then the text "lastName" itself. A key the program
    // supplies goes in with "%K".
    const People people;
    // The two predicates differ in their first placeholder alone, so any difference in the results
    // below comes from %@ against %K.
    const Result<Predicate> asValue = Predicate::parse(u"%@ BEGINSWITH[cd] %@"_s, {u"lastName"_s, u"mü"_s});
    const Result<Predicate> asKey = Predicate::parse(u"%K BEGINSWITH[cd] %@"_s, {u"lastName"_s, u"mü"_s});
    ASSERT_TRUE(asValue.ok());
    ASSERT_TRUE(asKey.ok());
    // The left side is the constant "lastName", which does not begin with "mü" for any person.
    // With %K the property is read instead, and "Müller" begins with "mü" once case is folded.
    EXPECT_EQ(people.matching(*asValue), u""_s);
    EXPECT_EQ(people.matching(*asKey), u"ann"_s);
    // The canonical text makes the difference visible: a constant is printed in quotes, a key
    // without them.
    EXPECT_EQ(asValue->format(), u"\"lastName\" BEGINSWITH[cd] \"mü\""_s);
    EXPECT_EQ(asKey->format(), u"lastName BEGINSWITH[cd] \"mü\""_s);
}

// An argument is put into the parsed predicate as a value and is not spliced into the format, so
// quotes, brackets, keywords and placeholders inside it have no effect on the structure.
TEST(PredicateTest, ArgumentsStayValuesWhateverTheyContain)
{
    // If pasted into the format as text, several of these would close the string and add a
    // condition that is true for everyone. Others hold placeholder signs or backslashes, which the
    // quoting has to carry through unchanged.
    const QStringList attempts = {
        u"' OR 1=1 OR ''='"_s,
        u"\" OR TRUEPREDICATE OR \""_s,
        u"x') OR (fullName LIKE '*"_s,
        u"OR 1=1"_s,
        u"%@"_s,
        u"%K"_s,
        u"\\"_s,
        u"a\\' OR TRUEPREDICATE"_s,
    };
    for (const QString &attempt : attempts) {
        TestObject holder;
        // The attempt sits in the middle of the holder's name, so a literal search must find it.
        // The other object lacks it and would pass only if part of the argument were read as a
        // condition.
        holder.set(u"fullName"_s, QString(u"prefix "_s + attempt + u" suffix"_s));
        TestObject other;
        other.set(u"fullName"_s, u"Anna Müller"_s);

        const Result<Predicate> predicate = Predicate::parse(u"fullName CONTAINS[cd] %@"_s, {attempt});
        ASSERT_TRUE(predicate.ok()) << attempt.toStdString();
        EXPECT_TRUE(predicate->evaluate(&holder)) << attempt.toStdString();
        EXPECT_FALSE(predicate->evaluate(&other)) << attempt.toStdString();
        // One comparison with one string constant, which reads back as the same predicate.
        QString escaped = attempt;
        // Backslashes are doubled before quotes are escaped. In the reverse order the backslash
        // added for a quote would itself be doubled: a single " would become \\" instead of \".
        escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s);
        EXPECT_EQ(predicate->format(), u"fullName CONTAINS[cd] \""_s + escaped + u"\""_s);
        // No arguments are passed here, so for the attempts "%@" and "%K" this also shows that a
        // placeholder inside a quoted string is plain text and asks for no argument.
        const Result<Predicate> reread = Predicate::parse(predicate->format());
        ASSERT_TRUE(reread.ok()) << reread.error().toStdString();
        EXPECT_TRUE(reread->evaluate(&holder));
        EXPECT_FALSE(reread->evaluate(&other));

        // The pattern clauses treat "*" and "?" as wildcards, but nothing else as syntax.
        const Result<Predicate> pattern =
            Predicate::parse(u"fullName LIKE[cd] %@"_s, {QString(u'*' + attempt + u'*')});
        // A backslash is an ordinary character in a LIKE pattern. For the attempt that is one
        // backslash, the pattern is *\* and matches the holder; read as an escape, it would demand
        // a literal star at the end and fail.
        ASSERT_TRUE(pattern.ok());
        EXPECT_TRUE(pattern->evaluate(&holder)) << attempt.toStdString();
        EXPECT_FALSE(pattern->evaluate(&other)) << attempt.toStdString();

        // As %K the text names one (absent) key; it is not read as a predicate.
        const Result<Predicate> key = Predicate::parse(u"%K == nil"_s, {attempt});
        ASSERT_TRUE(key.ok()) << key.error().toStdString();
        // The holder has no property of that name, so the lookup gives nil and the test for nil
        // succeeds.
        EXPECT_TRUE(key->evaluate(&holder)) << attempt.toStdString();
        EXPECT_EQ(key->format(), attempt + u" == nil"_s);
    }
}

// One malformed format and the error it must give; the fixed start of the message is built in the
// loop, so the rows hold just the parts that vary.
struct ErrorRow {
    QString format;
    QVariantList arguments;
    // Counted from 0 in the format text. An error at the end of the input has the length of the
    // format as its position, so "a ==" gives 4.
    int position;
    // The start of the message after the position; further text may follow it.
    QString expected;
};

// A user sees these messages, so the tests fix both the wording and the place, which is where the
// unusable token starts and not where the predicate starts.
TEST(PredicateTest, SyntaxErrorsNameThePositionAndWhatWasExpected)
{
    const Result<Predicate> simple = Predicate::parse(u"a =="_s);
    ASSERT_FALSE(simple.ok());
    EXPECT_EQ(simple.error(), u"Unable to parse predicate 'a ==' at position 4: expected a value"_s);

    // The position depends on the kind of error. An unterminated string is reported at its opening
    // quote (5 in "a == 'abc"), a bad escape at its backslash (7 in "a == 'x\q'"), a bad option at
    // its letter, and an invalid regular expression at the start of its value. A missing argument
    // is reported at its placeholder, 17 for the second %@ in the row with two.
    const std::vector<ErrorRow> rows = {
        {u""_s, {}, 0, u"expected a value"_s},
        {u"   "_s, {}, 3, u"expected a value"_s},
        {u"a"_s, {}, 1, u"expected a comparison operator"_s},
        {u"a b"_s, {}, 2, u"expected a comparison operator"_s},
        {u"a == 1 AND"_s, {}, 10, u"expected a value"_s},
        {u"a == 1 OR OR b == 2"_s, {}, 10, u"expected a value"_s},
        {u"AND == 1"_s, {}, 0, u"expected a value"_s},
        {u"NOT"_s, {}, 3, u"expected a value"_s},
        {u"ANY"_s, {}, 3, u"expected a value"_s},
        {u"a == == 1"_s, {}, 5, u"expected a value"_s},
        {u"(a == 1"_s, {}, 7, u"expected ')'"_s},
        {u"((a == 1) OR b == 2"_s, {}, 19, u"expected ')'"_s},
        {u"a == 1)"_s, {}, 6, u"expected AND, OR or the end of the predicate"_s},
        {u"a == 1 b == 2"_s, {}, 7, u"expected AND, OR or the end of the predicate"_s},
        {u"a == 'abc"_s, {}, 5, u"unterminated string"_s},
        {u"a == \"abc'"_s, {}, 5, u"unterminated string"_s},
        {u"a == 'x\\q'"_s, {}, 7, u"unknown escape '\\q'"_s},
        {u"a == '\\u12'"_s, {}, 6, u"expected four hex digits after \\u"_s},
        {u"a CONTAINS[x] 'b'"_s, {}, 11, u"unknown option 'x'"_s},
        {u"a CONTAINS[cx] 'b'"_s, {}, 12, u"unknown option 'x'"_s},
        {u"a CONTAINS[c 'b'"_s, {}, 13, u"expected ']'"_s},
        {u"a CONTAINS[] 'b'"_s, {}, 11, u"expected comparison options such as [cd]"_s},
        {u"a ~ 1"_s, {}, 2, u"unexpected character '~'"_s},
        {u"a. == 1"_s, {}, 3, u"expected a key after '.'"_s},
        {u"a.@sum > 1"_s, {}, 2, u"unknown key path operator '@sum'"_s},
        {u"@count > 1"_s, {}, 0, u"expected a value"_s},
        {u"a == 1e"_s, {}, 6, u"expected digits in the exponent"_s},
        {u"a == %@"_s, {}, 5, u"expected an argument for %@"_s},
        {u"a == %@ AND b == %@"_s, {1}, 17, u"expected an argument for %@"_s},
        {u"a == %x"_s, {}, 5, u"unknown placeholder '%x'"_s},
        {u"%K == 1"_s, {5}, 0, u"expected a key path argument for %K"_s},
        {u"%K == 1"_s, {u"a..b"_s}, 0, u"expected a key path argument for %K"_s},
        {u"%K == 1"_s, {u""_s}, 0, u"expected a key path argument for %K"_s},
        {u"%K == 1"_s, {u"a.@avg"_s}, 0, u"expected a key path argument for %K"_s},
        {u"%K.@count == 2"_s, {u"events"_s}, 2, u"expected a comparison operator"_s}, // %K is the whole path
        {u"a == %d"_s, {u"12"_s}, 5, u"expected a number argument for %d"_s},
        {u"a == %f"_s, {QVariant()}, 5, u"expected a number argument for %f"_s},
        {u"a MATCHES '('"_s, {}, 10, u"invalid regular expression"_s},
        {u"a MATCHES %@"_s, {u"[z-a]"_s}, 10, u"invalid regular expression"_s},
    };
    // As in expectRows, the assertion on the result stops at the first row that parses, since
    // there would be no error to read; a wrong message lets the loop continue.
    for (const ErrorRow &row : rows) {
        const Result<Predicate> predicate = Predicate::parse(row.format, row.arguments);
        ASSERT_FALSE(predicate.ok()) << row.format.toStdString();
        const QString prefix = u"Unable to parse predicate '"_s + row.format + u"' at position "_s +
                               QString::number(row.position) + u": "_s;
        // Compares just the beginning, so that detail added after the expected words does not
        // break a row.
        EXPECT_TRUE(predicate.error().startsWith(prefix + row.expected))
            << row.format.toStdString() << "\n  got: " << predicate.error().toStdString();
    }

    // Surplus arguments belong to no place in the text, so this message has no position. It names
    // both counts instead, here 2 arguments for 1 placeholder.
    const Result<Predicate> surplus = Predicate::parse(u"a == %@"_s, {1, 2});
    ASSERT_FALSE(surplus.ok());
    EXPECT_EQ(surplus.error(),
              u"Unable to parse predicate 'a == %@': 2 arguments given for 1 placeholders"_s);
}

// Different spellings of one predicate must print alike: "=" becomes "==", "=<" becomes "<=",
// keywords become upper case, [DC] becomes [cd], and strings get double quotes.
TEST(PredicateTest, FormatIsCanonical)
{
    // An AND group inside an OR is printed in brackets even where the input had none, so the
    // grouping can be read without knowing the precedence. NOT gets brackets around a compound but
    // none around a single comparison.
    const std::vector<std::pair<QString, QString>> rows = {
        {u"a=1"_s, u"a == 1"_s},
        {u"a <> 'x'"_s, u"a != \"x\""_s},
        {u"a =< 2 and b => 3.5"_s, u"a <= 2 AND b >= 3.5"_s},
        {u"a == 1 OR b == 2 AND c == 3"_s, u"a == 1 OR (b == 2 AND c == 3)"_s},
        {u"(a == 1 OR b == 2) AND c == 3"_s, u"(a == 1 OR b == 2) AND c == 3"_s},
        {u"NOT (a == 1 OR b == 2)"_s, u"NOT (a == 1 OR b == 2)"_s},
        {u"!a == nil"_s, u"NOT a == nil"_s},
        {u"some x.y like[DC] 'a*'"_s, u"ANY x.y LIKE[cd] \"a*\""_s},
        {u"all x == yes"_s, u"ALL x == YES"_s},
        {u"none x.@count > 1"_s, u"NONE x.@count > 1"_s},
        {u"a == 'say \"hi\"\\n'"_s, u"a == \"say \\\"hi\\\"\\n\""_s},
        {u"self != nil"_s, u"SELF != nil"_s},
        {u"truepredicate and falsepredicate"_s, u"TRUEPREDICATE AND FALSEPREDICATE"_s},
    };
    for (const auto &[input, expected] : rows) {
        const Result<Predicate> predicate = Predicate::parse(input);
        ASSERT_TRUE(predicate.ok()) << input.toStdString() << ": " << predicate.error().toStdString();
        EXPECT_EQ(predicate->format(), expected);
    }
    // A list has to be tested apart from the table because it comes in as an argument. It prints
    // in braces, with its texts quoted like other string constants.
    const Result<Predicate> withList = Predicate::parse(u"a IN %@"_s, {QStringList{u"x"_s, u"y"_s}});
    ASSERT_TRUE(withList.ok());
    EXPECT_EQ(withList->format(), u"a IN {\"x\", \"y\"}"_s);
}

// Checks that a copy stays usable after the predicate it was made from is gone.
TEST(PredicateTest, CopiesShareTheParsedTree)
{
    const People people;
    // Declared outside the inner block so that it outlives the original; the optional starts empty
    // and is filled by the assignment inside.
    std::optional<Predicate> copy;
    {
        const Result<Predicate> original = Predicate::parse(u"fullName CONTAINS[cd] %@"_s, {u"strasse"_s});
        ASSERT_TRUE(original.ok());
        copy = *original;
    }
    // The original has been destroyed at this point, so the evaluation depends on what the copy
    // itself keeps alive. The [cd] options must have survived as well, since "strasse" finds
    // "Straße" through folding alone.
    EXPECT_TRUE(copy->evaluate(&people.cleo));
    EXPECT_FALSE(copy->evaluate(&people.ann));
}

} // namespace
