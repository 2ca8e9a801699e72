// Name composition in the five name orders, the cached full name and when it is recomputed.

#include "model/AdditionalName.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/UndoManager.h"
#include "tests/model/ModelFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Which of prefix "Dr.", first "Anna", middle "Maria", last "Berg" and suffix "Jr." are given.
enum Parts { P = 1, F = 2, M = 4, L = 8, S = 16, All = 31 };

// One row of the table: the name order, the parts given and the text expected of them.
struct NameRow {
    std::optional<int> format; // nullopt: the setting is missing
    // A sum of Parts bits. All & ~M is 31 - 4 = 27, everything but the middle name; 0 gives no
    // part at all.
    int parts;
    const char *expected;
};

// The text for a name that comes out empty. The orders with a fixed comma do not reach it through
// composing, because their result holds at least the comma.
const char *const unnamed = "Unnamed Person";

// Commas come in two kinds. The one after the last name group in orders 2 and 4 is fixed, so a
// first name alone gives ", Anna". The one before a trailing prefix in orders 3 and 4 appears only
// if there is text before it: the prefix alone gives "Dr." in order 3, but ",, Dr." in order 4,
// where the fixed comma already counts as text.
const NameRow nameRows[] = {
    // 0: P F M L S
    {0, All, "Dr. Anna Maria Berg Jr."},
    {0, All & ~P, "Anna Maria Berg Jr."},
    {0, All & ~F, "Dr. Maria Berg Jr."},
    {0, All & ~M, "Dr. Anna Berg Jr."},
    {0, All & ~L, "Dr. Anna Maria Jr."},
    {0, All & ~S, "Dr. Anna Maria Berg"},
    {0, F, "Anna"},
    {0, 0, unnamed},
    // 1: P L S F M
    {1, All, "Dr. Berg Jr. Anna Maria"},
    {1, All & ~P, "Berg Jr. Anna Maria"},
    {1, All & ~F, "Dr. Berg Jr. Maria"},
    {1, All & ~M, "Dr. Berg Jr. Anna"},
    {1, All & ~L, "Dr. Jr. Anna Maria"},
    {1, All & ~S, "Dr. Berg Anna Maria"},
    {1, 0, unnamed},
    // 2: P L S, F M (the comma is always there)
    {2, All, "Dr. Berg Jr., Anna Maria"},
    {2, All & ~P, "Berg Jr., Anna Maria"},
    {2, All & ~F, "Dr. Berg Jr., Maria"},
    {2, All & ~M, "Dr. Berg Jr., Anna"},
    {2, All & ~L, "Dr. Jr., Anna Maria"},
    {2, All & ~S, "Dr. Berg, Anna Maria"},
    {2, F, ", Anna"},
    {2, L, "Berg,"},
    {2, 0, ","},
    // 3: F M L S, P
    {3, All, "Anna Maria Berg Jr., Dr."},
    {3, All & ~P, "Anna Maria Berg Jr."},
    {3, All & ~F, "Maria Berg Jr., Dr."},
    {3, All & ~M, "Anna Berg Jr., Dr."},
    {3, All & ~L, "Anna Maria Jr., Dr."},
    {3, All & ~S, "Anna Maria Berg, Dr."},
    {3, P, "Dr."},
    {3, 0, unnamed},
    // 4: L S, F M, P
    {4, All, "Berg Jr., Anna Maria, Dr."},
    {4, All & ~P, "Berg Jr., Anna Maria"},
    {4, All & ~F, "Berg Jr., Maria, Dr."},
    {4, All & ~M, "Berg Jr., Anna, Dr."},
    {4, All & ~L, "Jr., Anna Maria, Dr."},
    {4, All & ~S, "Berg, Anna Maria, Dr."},
    {4, F, ", Anna"},
    {4, L, "Berg,"},
    {4, P, ",, Dr."},
    {4, 0, ","},
    // Any other order: nothing, so the unnamed text.
    {5, All, unnamed},
    {5, F, unnamed},
    {-1, All, unnamed},
    // No setting reads as 0.
    {std::nullopt, All, "Dr. Anna Maria Berg Jr."},
    {std::nullopt, All & ~M, "Dr. Anna Berg Jr."},
    {std::nullopt, 0, unnamed},
};

// A template because Person and AdditionalName have the same five setters but are used here as
// separate types. Absent parts are set to a null text rather than skipped, so the setters run even
// for a row without parts.
template <typename T> void setParts(T *object, int parts)
{
    object->setNamePrefix(parts & P ? u"Dr."_s : QString());
    object->setFirstName(parts & F ? u"Anna"_s : QString());
    object->setNameMiddle(parts & M ? u"Maria"_s : QString());
    object->setLastName(parts & L ? u"Berg"_s : QString());
    object->setNameSuffix(parts & S ? u"Jr."_s : QString());
}

// The same parts given at once, under the order the setting holds now.
void setPartsAtOnce(Person *person, int parts)
{
    // The order is an argument of this call, so the current setting has to be read and passed on
    // for the result to match that of the single setters.
    person->setNamePartsComposedWith(parts & P ? u"Dr."_s : QString(), parts & F ? u"Anna"_s : QString(),
                                     parts & M ? u"Maria"_s : QString(), parts & L ? u"Berg"_s : QString(),
                                     parts & S ? u"Jr."_s : QString(), Person::nameFormat());
}

// Names the row in a failure message, for example "format 2, parts 27".
std::string describe(const NameRow &row)
{
    return "format " + (row.format ? std::to_string(*row.format) : std::string("missing")) + ", parts " +
           std::to_string(row.parts);
}

} // namespace

using PersonNameTest = ModelFixture;

TEST_F(PersonNameTest, ComposesEveryOrderWithEachPartAbsentInTurn)
{
    for (const NameRow &row : nameRows) {
        SCOPED_TRACE(describe(row));
        // Has to come before the parts are set, because a person's name is composed when a part is
        // edited and not when it is read.
        setNameFormat(row.format);
        Person *person = newPerson();
        setParts(person, row.parts);
        EXPECT_EQ(person->fullName(), QString::fromUtf8(row.expected));
        EXPECT_EQ(person->cached_fullName(), std::optional<QString>(QString::fromUtf8(row.expected)))
            << "the composed text, the unnamed text included, is what the cache holds";

        Person *atOnce = newPerson();
        setPartsAtOnce(atOnce, row.parts);
        // The single call and the five setters must end in the same state, first in the cached
        // name and then in the stored parts.
        EXPECT_EQ(atOnce->cached_fullName(), person->cached_fullName()) << "parts given at once";
        for (const char *key : {"namePrefix", "firstName", "nameMiddle", "lastName", "nameSuffix"}) {
            const QVariant stored = atOnce->primitiveValueForKey(QString::fromUtf8(key));
            EXPECT_EQ(stored.toString(), person->primitiveValueForKey(QString::fromUtf8(key)).toString())
                << key;
            // A null part has to be stored as no value, not as an empty text. The validity of the
            // variant shows the difference, which toString would hide.
            EXPECT_EQ(stored.isValid(), !person->stringForKey(QString::fromUtf8(key)).isNull())
                << key << ": a null part is nil";
        }

        // The same parts as an additional name must give the same text, whether asked of the
        // object itself or of the shared composing function.
        AdditionalName *name = person->addAdditionName();
        setParts(name, row.parts);
        EXPECT_EQ(name->fullAdditionalName(), QString::fromUtf8(row.expected));
        EXPECT_EQ(Person::composeNameFromPersonOrAdditionalName(name), QString::fromUtf8(row.expected));
    }
}

TEST_F(PersonNameTest, EmptyTextsCountAsAbsentParts)
{
    Person *person = newPerson();
    // An empty text must not leave its separating blank behind, which would give " Maria Berg"
    // here.
    person->setFirstName(u""_s);
    person->setNameMiddle(u"Maria"_s);
    person->setLastName(u"Berg"_s);
    EXPECT_EQ(person->fullName(), u"Maria Berg"_s) << "no double blank";
    person->setNameMiddle(u""_s);
    person->setLastName(u""_s);
    EXPECT_EQ(person->fullName(), QString::fromUtf8(unnamed));
}

TEST_F(PersonNameTest, APersonNeverNamedHasNoCachedName)
{
    // Orders 2 and 4 would compose a lone comma from nothing, and 7 is no known order. As no part
    // has been set, nothing was composed: the cache stays absent and the full name falls back to
    // the unnamed text.
    for (const std::optional<int> format :
         {std::optional<int>(0), std::optional<int>(2), std::optional<int>(4), std::optional<int>(7),
          std::optional<int>()}) {
        setNameFormat(format);
        Person *person = newPerson();
        EXPECT_FALSE(person->cached_fullName().has_value());
        EXPECT_EQ(person->fullName(), QString::fromUtf8(unnamed));
    }
}

TEST_F(PersonNameTest, ClearedPartsUnderTheCommaOrdersLeaveAComma)
{
    setNameFormat(2);
    Person *person = newPerson();
    person->setFirstName(u"Anna"_s);
    EXPECT_EQ(person->fullName(), u", Anna"_s);
    // Unlike a person who was not named at all, this one goes through composing again, so the
    // fixed comma of order 2 is what remains.
    person->setFirstName(QString());
    EXPECT_EQ(person->fullName(), u","_s);
}

TEST_F(PersonNameTest, CachedNameIsCurrentBeforeObserversHear)
{
    Person *person = newPerson();
    person->setFirstName(u"Anna"_s);
    person->setLastName(u"Berg"_s);

    // Entries have the form key=name, with the cached name as it was at the moment the observer
    // was called. A stale cache would therefore show up as "Anna Berg".
    QStringList seen;
    for (const char *key : {"firstName", "fullName", "cached_fullName", "fullNameWithKekule"}) {
        // The list is captured by reference and has to outlive the observed edits; the person is
        // captured as a plain pointer.
        context().addObserver(person, QString::fromUtf8(key),
                              [&, person](ManagedObject *, const QString &changed) {
                                  seen.append(changed + u'=' + person->cached_fullName().value_or(QString()));
                              });
    }
    person->setFirstName(u"Berta"_s);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(seen.isEmpty());
    for (const QString &entry : seen)
        EXPECT_TRUE(entry.endsWith(u"=Berta Berg")) << entry.toStdString();
    EXPECT_TRUE(seen.contains(u"firstName=Berta Berg"_s));
    // The composed names were not set directly, yet their observers must hear of an edit to one of
    // their parts.
    EXPECT_TRUE(seen.contains(u"fullName=Berta Berg"_s));
    EXPECT_TRUE(seen.contains(u"fullNameWithKekule=Berta Berg"_s));
}

TEST_F(PersonNameTest, PartsGivenAtOnceAreHeardAsOneChangeWithTheCachedNameCurrent)
{
    // Deliberately not the order passed below. Under 1 the name would read "Berg Anna", so the
    // result shows which of the two was used.
    setNameFormat(1);
    Person *person = newPerson();
    QStringList seen;
    for (const char *key : {"firstName", "lastName", "fullName", "cached_fullName"}) {
        context().addObserver(person, QString::fromUtf8(key),
                              [&, person](ManagedObject *, const QString &changed) {
                                  seen.append(changed + u'=' + person->cached_fullName().value_or(QString()));
                              });
    }
    // The order is the one passed, not the setting's; an empty part is kept as an empty text.
    person->setNamePartsComposedWith(QString(), u"Anna"_s, u""_s, u"Berg"_s, QString(), 0);
    EXPECT_EQ(person->fullName(), u"Anna Berg"_s);
    EXPECT_TRUE(seen.contains(u"firstName=Anna Berg"_s));
    EXPECT_TRUE(seen.contains(u"fullName=Anna Berg"_s));
    EXPECT_TRUE(seen.contains(u"cached_fullName=Anna Berg"_s));
    EXPECT_FALSE(seen.contains(u"lastName=Anna Berg"_s)) << "one announcement, of firstName";
    // Five parts change but firstName is announced once, and the observer of lastName hears
    // nothing. Code that needs to know of such a change should watch firstName or the composed
    // name.
    EXPECT_EQ(seen.count(u"firstName=Anna Berg"_s), 1);
    // A null part is stored as no value, while the empty middle name below stays an empty text.
    // Neither adds anything to the composed name.
    EXPECT_FALSE(person->primitiveValueForKey(u"namePrefix"_s).isValid());
    EXPECT_EQ(person->primitiveValueForKey(u"nameMiddle"_s), QVariant(u""_s));

    // A later edit composes under the setting again.
    person->setNameMiddle(u"Maria"_s);
    // The order passed earlier is not remembered: this edit uses setting 1, which puts the last
    // name first.
    EXPECT_EQ(person->fullName(), u"Berg Anna Maria"_s);
}

TEST_F(PersonNameTest, CachedNameKeepsItsOrderUntilRecomputedWhileAdditionalNamesFollowAtOnce)
{
    Person *person = newPerson();
    person->setFirstName(u"Anna"_s);
    person->setLastName(u"Berg"_s);
    AdditionalName *name = person->addAdditionName();
    name->setFirstName(u"Anna"_s);
    name->setLastName(u"Ost"_s);

    // Changes the setting behind names that are already composed, which is what separates the
    // cached name from the computed one.
    setNameFormat(4);
    EXPECT_EQ(person->fullName(), u"Anna Berg"_s) << "nothing recomputes the cache but a name edit";
    // An additional name keeps no cached text; it is composed when read and so follows the new
    // order at once.
    EXPECT_EQ(name->fullAdditionalName(), u"Ost, Anna"_s);
    // The search text joins the cached name with the additional names, so for a while it can mix
    // two orders.
    EXPECT_EQ(person->stringForSearching(), u"Anna Berg Ost, Anna"_s);

    // After a change of the order this call has to be made for a person, or the old order stays
    // until the next edit of a name part.
    person->updateCachedFullName();
    EXPECT_EQ(person->fullName(), u"Berg, Anna"_s);
    person->setNameMiddle(u"Eva"_s);
    EXPECT_EQ(person->fullName(), u"Berg, Anna Eva"_s);
}

TEST_F(PersonNameTest, UndoingANameEditRestoresTheCachedName)
{
    Person *person = newPerson();
    person->setFirstName(u"Anna"_s);
    // Ends the undo group, so that the two edits become separate steps. Without it a single undo
    // would take back both names.
    endTurn();
    person->setFirstName(u"Berta"_s);
    endTurn();
    ASSERT_TRUE(context().undoManager()->canUndo());
    context().undoManager()->undo();
    EXPECT_EQ(person->firstName(), u"Anna"_s);
    // The cached name has to return together with the part it was composed from, in undo and in
    // redo alike.
    EXPECT_EQ(person->fullName(), u"Anna"_s);
    context().undoManager()->redo();
    EXPECT_EQ(person->fullName(), u"Berta"_s);
}

TEST_F(PersonNameTest, NameVariantsWithKekuleAndBirthDate)
{
    Person *person = newPerson();
    person->setFirstName(u"Anna"_s);
    EXPECT_EQ(person->fullNameWithKekule(), u"Anna"_s) << "no number";
    // 0 must be told apart from "no number", so the value is optional and not tested for being
    // nonzero.
    person->setKekule(0);
    EXPECT_EQ(person->fullNameWithKekule(), u"Anna (Kekule: 0)"_s) << "0 is a number";
    person->setKekule(5);
    EXPECT_EQ(person->valueForKey(u"fullNameWithKekule"_s).toString(), u"Anna (Kekule: 5)"_s);
    // The largest 64-bit value would be cut or turn negative if the number passed through a
    // narrower type on its way into the text.
    person->setKekule(std::numeric_limits<qint64>::max());
    EXPECT_EQ(person->fullNameWithKekule(), u"Anna (Kekule: 9223372036854775807)"_s);
    person->setKekule(std::nullopt);
    EXPECT_FALSE(person->kekule().has_value());

    EXPECT_EQ(person->fullNameWithBirthDateIfAvailable(), u"Anna"_s);
    // Writes the cached birth text directly, without creating a birth event. The text appears in
    // the brackets exactly as stored.
    ASSERT_TRUE(person->setPrimitiveValueForKey(u"cached_birthDate"_s, u"12 MAR 1901"_s).ok());
    EXPECT_EQ(person->fullNameWithBirthDateIfAvailable(), u"Anna (12 MAR 1901)"_s);

    // The name holds markup characters on purpose. The text with the icon is rich text, so they
    // have to be escaped or the name would be read as tags.
    person->setFirstName(u"<b>Anna</b> & Co"_s);
    const QString withIcon = person->fullNameWithGenderIcon();
    EXPECT_TRUE(withIcon.startsWith(u"<img src=\"data:image/png;base64,"_s)) << withIcon.toStdString();
    EXPECT_TRUE(withIcon.endsWith(u"\"/> &lt;b&gt;Anna&lt;/b&gt; &amp; Co"_s))
        << "the name is escaped rich text";
}
