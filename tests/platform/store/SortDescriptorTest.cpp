/*
 * Sorts small sets of objects by one or more descriptors and compares the resulting order, written
 * as a string of tags, with the expected one. A helper owns the objects in insertion order and
 * sorts a fresh list of pointers for each call, so several descriptors can be tried on the same
 * input and ties can be checked for stability. Other tests call the comparison directly and look
 * at the sign of its result. Locale-dependent cases change the process-wide default locale through
 * a scoped guard, which must go out of scope before another locale is expected to apply.
 */
#include "platform/store/SortDescriptor.h"

#include "TestObject.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Comparison = SortDescriptor::Comparison;

// Objects with one value under "value" and a label under "tag" that names them in results.
class Objects {
public:
    // Returns the new object so that a test can chain further properties or links onto it.
    TestObject &add(const QString &tag, const QVariant &value)
    {
        m_objects.push_back(std::make_unique<TestObject>());
        m_objects.back()->set(u"tag"_s, tag).set(u"value"_s, value);
        return *m_objects.back();
    }

    // Sorting works on a temporary list of pointers. The owned objects keep their insertion order,
    // so a call is not affected by the sorts before it.
    QString sorted(const QList<SortDescriptor> &descriptors) const
    {
        std::vector<KeyValueCoding *> objects;
        for (const auto &object : m_objects)
            objects.push_back(object.get());
        SortDescriptor::sort(objects, descriptors);
        QStringList tags;
        for (const KeyValueCoding *object : objects)
            tags.append(object->valueForKey(u"tag"_s).toString());
        return tags.join(u' ');
    }

private:
    // The objects live on the heap, so the references returned by add() stay valid when the vector
    // grows and moves its pointers.
    std::vector<std::unique_ptr<TestObject>> m_objects;
};

// The input order matters: "Anna" is added before "anna", so a comparison that treats them as
// equal must leave them that way round. The nil value sits in the middle so that it has to move to
// an end.
Objects names()
{
    Objects objects;
    objects.add(u"bob"_s, u"bob"_s);
    objects.add(u"Anna"_s, u"Anna"_s);
    objects.add(u"nil"_s, QVariant());
    objects.add(u"Émile"_s, u"Émile"_s);
    objects.add(u"anna"_s, u"anna"_s);
    objects.add(u"Zed"_s, u"Zed"_s);
    return objects;
}

// Sets the default locale for one test and puts the old one back.
class DefaultLocale {
public:
    // The guard needs a named variable; a temporary would restore the old locale at the end of its
    // own statement.
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_previous); }

private:
    // A default-constructed QLocale is a copy of the current default. Members are initialised
    // before the constructor body runs, so this holds the old locale by the time setDefault()
    // replaces it.
    QLocale m_previous;
};

TEST(SortDescriptorTest, TextComparisons)
{
    const Objects objects = names();
    // Plain comparison goes by character code: A (65), Z (90), a (97), b (98), É (201). That is
    // why "Zed" comes before "anna" and "Émile" is last.
    EXPECT_EQ(objects.sorted({SortDescriptor(u"value"_s)}), u"nil Anna Zed anna bob Émile"_s);
    EXPECT_EQ(objects.sorted({SortDescriptor(u"value"_s, false)}), u"Émile bob anna Zed Anna nil"_s);
    // Equal after folding: "Anna" and "anna" keep their input order.
    EXPECT_EQ(objects.sorted({SortDescriptor(u"value"_s, true, Comparison::CaseInsensitiveCompare)}),
              u"nil Anna anna bob Émile Zed"_s);

    // Stays in force to the end of the test, so the comparisons that do not depend on a chosen
    // locale are made above it.
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    // The locale order puts lower case first when words differ in case alone, so "anna" moves
    // ahead of "Anna" against the input order; the case-insensitive form below leaves that tie
    // alone.
    EXPECT_EQ(objects.sorted({SortDescriptor(u"value"_s, true, Comparison::LocalizedCompare)}),
              u"nil anna Anna bob Émile Zed"_s);
    EXPECT_EQ(objects.sorted({SortDescriptor(u"value"_s, true, Comparison::LocalizedCaseInsensitiveCompare)}),
              u"nil Anna anna bob Émile Zed"_s);
}

TEST(SortDescriptorTest, LocalizedComparisonFollowsTheCurrentLocale)
{
    Objects objects;
    objects.add(u"Öberg"_s, u"Öberg"_s);
    objects.add(u"Zorn"_s, u"Zorn"_s);
    objects.add(u"Olsson"_s, u"Olsson"_s);
    // Built once, before either locale is set. The same descriptor gives two orders below, so the
    // locale is taken when values are compared and not when the descriptor is made.
    const SortDescriptor localized(u"value"_s, true, Comparison::LocalizedCompare);
    {
        const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
        // German sorts Ö with O, so "Öberg" precedes "Olsson" because b comes before l. In Swedish
        // Ö is a letter after Z, which puts "Öberg" last.
        EXPECT_EQ(objects.sorted({localized}), u"Öberg Olsson Zorn"_s);
        EXPECT_LT(localized.compareValues(u"Öberg"_s, u"Zorn"_s), 0);
    }
    {
        const DefaultLocale swedish(QLocale(QLocale::Swedish, QLocale::Sweden));
        EXPECT_EQ(objects.sorted({localized}), u"Olsson Zorn Öberg"_s);
        EXPECT_GT(localized.compareValues(u"Öberg"_s, u"Zorn"_s), 0);
    }
}

TEST(SortDescriptorTest, NumbersDatesAndMixedKinds)
{
    // The values use int, double, bool, qlonglong, float and unsigned on purpose: they must be
    // ordered by value, with true counting as 1 between 0 and 2.5.
    Objects numbers;
    numbers.add(u"three"_s, 3);
    numbers.add(u"twoAndAHalf"_s, 2.5);
    numbers.add(u"true"_s, true);
    numbers.add(u"ten"_s, qlonglong(10));
    numbers.add(u"nil"_s, QVariant());
    numbers.add(u"minusOne"_s, -1.0f);
    numbers.add(u"zero"_s, 0u);
    EXPECT_EQ(numbers.sorted({SortDescriptor(u"value"_s)}),
              u"nil minusOne zero true twoAndAHalf three ten"_s);
    EXPECT_EQ(numbers.sorted({SortDescriptor(u"value"_s, false)}),
              u"ten three twoAndAHalf true zero minusOne nil"_s);

    Objects dates;
    // Noon in Berlin on this winter day is 11:00 UTC, one hour after utcTen. The dates are ordered
    // as points in time across their zones.
    const QDateTime berlinNoon(QDate(2000, 1, 1), QTime(12, 0), QTimeZone("Europe/Berlin"));
    dates.add(u"berlinNoon"_s, berlinNoon);
    dates.add(u"utcTen"_s, QDateTime(QDate(2000, 1, 1), QTime(10, 0), QTimeZone::utc())); // 11:00 in Berlin
    dates.add(u"invalid"_s, QDateTime());                                                 // sorts as nil
    dates.add(u"earlier"_s, QDateTime(QDate(1999, 12, 31), QTime(23, 0), QTimeZone::utc()));
    EXPECT_EQ(dates.sorted({SortDescriptor(u"value"_s)}), u"invalid earlier utcTen berlinNoon"_s);

    const SortDescriptor plain(u"value"_s);
    // Values of different kinds have a fixed order: nil, numbers, texts, dates. A text is not
    // converted, so 1000 comes before "1".
    EXPECT_LT(plain.compareValues(QVariant(), 0), 0);
    EXPECT_LT(plain.compareValues(1000, u"1"_s), 0) << "numbers before texts";
    EXPECT_LT(plain.compareValues(u"z"_s, berlinNoon), 0) << "texts before dates";
    EXPECT_EQ(plain.compareValues(2, 2.0), 0);
    EXPECT_EQ(plain.compareValues(true, 1), 0);
    EXPECT_EQ(plain.compareValues(QVariant(), QVariant()), 0);
    EXPECT_GT(SortDescriptor(u"value"_s, false).compareValues(QVariant(), 0), 0)
        << "descending puts nil last";
}

TEST(SortDescriptorTest, SeveralDescriptorsKeyPathsAndStability)
{
    // Last name case-insensitively, then birth date: the web-site person index order.
    Objects people;
    // The empty value gives the object a nil under "value", which these descriptors do not look
    // at; the properties that matter are chained on.
    people.add(u"smithYoung"_s, {}).set(u"lastName"_s, u"smith"_s).set(u"birth"_s, 1990);
    people.add(u"SmithOld"_s, {}).set(u"lastName"_s, u"Smith"_s).set(u"birth"_s, 1950);
    people.add(u"adams"_s, {}).set(u"lastName"_s, u"Adams"_s).set(u"birth"_s, 2000);
    people.add(u"smithUnknown"_s, {}).set(u"lastName"_s, u"SMITH"_s);
    // The three spellings of Smith tie on the first descriptor, so the birth year decides among
    // them, and the missing year sorts first as nil.
    EXPECT_EQ(people.sorted({SortDescriptor(u"lastName"_s, true, Comparison::CaseInsensitiveCompare),
                             SortDescriptor(u"birth"_s)}),
              u"adams smithUnknown SmithOld smithYoung"_s);
    // Direction belongs to the single descriptor: the years now run backwards and the missing one
    // goes last, but adams still leads by name.
    EXPECT_EQ(people.sorted({SortDescriptor(u"lastName"_s, true, Comparison::CaseInsensitiveCompare),
                             SortDescriptor(u"birth"_s, false)}),
              u"adams smithYoung SmithOld smithUnknown"_s);
    EXPECT_EQ(people.sorted({}), u"smithYoung SmithOld adams smithUnknown"_s) << "no descriptors, no change";

    // A key path through a to-one; a missing woman sorts first.
    TestObject ann, zoe;
    ann.set(u"fullName"_s, u"Ann"_s);
    zoe.set(u"fullName"_s, u"Zoe"_s);
    Objects families;
    families.add(u"zoe"_s, {}).setToOne(u"woman"_s, &zoe);
    families.add(u"none"_s, {});
    families.add(u"ann"_s, {}).setToOne(u"woman"_s, &ann);
    EXPECT_EQ(families.sorted({SortDescriptor(u"woman.fullName"_s)}), u"none ann zoe"_s);

    // Many ties keep their input order.
    Objects ties;
    QStringList expectedFirst, expectedSecond;
    // The values alternate between 0 and 1, which leaves two groups of 100 equal objects. A short
    // list might keep its order by chance even under an unstable sort; a list of this size makes
    // that unlikely.
    for (int i = 0; i < 200; ++i) {
        const QString tag = QString::number(i);
        ties.add(tag, i % 2);
        (i % 2 ? expectedSecond : expectedFirst).append(tag);
    }
    // The even tags must come first and the odd ones after them, both in rising order.
    EXPECT_EQ(ties.sorted({SortDescriptor(u"value"_s)}), (expectedFirst + expectedSecond).join(u' '));
}

TEST(SortDescriptorTest, CompareLooksUpBothObjects)
{
    TestObject a, b;
    a.set(u"name"_s, u"Adams"_s);
    b.set(u"name"_s, u"baker"_s);
    const SortDescriptor ascending(u"name"_s);
    const SortDescriptor descending(u"name"_s, false);
    const SortDescriptor caseless(u"name"_s, true, Comparison::CaseInsensitiveCompare);
    // 'A' (65) is less than 'b' (98), so the plain comparison is negative; swapping the objects or
    // the direction flips the sign.
    EXPECT_LT(ascending.compare(&a, &b), 0);
    EXPECT_GT(ascending.compare(&b, &a), 0);
    EXPECT_EQ(ascending.compare(&a, &a), 0);
    EXPECT_GT(descending.compare(&a, &b), 0);
    EXPECT_LT(ascending.compare(nullptr, &a), 0) << "a missing object has nil";
    // The value is changed after earlier comparisons, so the next ones must read it again. "Adams"
    // is now greater than "ADAMS", because d (100) follows D (68), while the case-insensitive
    // descriptor sees them as equal.
    b.set(u"name"_s, u"ADAMS"_s);
    EXPECT_GT(ascending.compare(&a, &b), 0);
    EXPECT_EQ(caseless.compare(&a, &b), 0);
    EXPECT_EQ(ascending.keyPath(), u"name"_s);
    EXPECT_FALSE(descending.ascending());
    EXPECT_EQ(caseless.comparison(), Comparison::CaseInsensitiveCompare);
}

} // namespace
