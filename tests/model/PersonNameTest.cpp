// Name composition in the five name orders, the cached full name and when it is recomputed.

#include "model/AdditionalName.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/UndoManager.h"
#include "tests/model/ModelFixture.h"

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// Which of prefix "Dr.", first "Anna", middle "Maria", last "Berg" and suffix "Jr." are given.
enum Parts { P = 1, F = 2, M = 4, L = 8, S = 16, All = 31 };

struct NameRow {
    std::optional<int> format; // nullopt: the setting is missing
    int parts;
    const char *expected;
};

const char *const unnamed = "Unnamed Person";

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

template <typename T> void setParts(T *object, int parts)
{
    object->setNamePrefix(parts & P ? str("Dr.") : QString());
    object->setFirstName(parts & F ? str("Anna") : QString());
    object->setNameMiddle(parts & M ? str("Maria") : QString());
    object->setLastName(parts & L ? str("Berg") : QString());
    object->setNameSuffix(parts & S ? str("Jr.") : QString());
}

// The same parts given at once, under the order the setting holds now.
void setPartsAtOnce(Person *person, int parts)
{
    person->setNamePartsComposedWith(parts & P ? str("Dr.") : QString(), parts & F ? str("Anna") : QString(),
                                     parts & M ? str("Maria") : QString(), parts & L ? str("Berg") : QString(),
                                     parts & S ? str("Jr.") : QString(), Person::nameFormat());
}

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
        setNameFormat(row.format);
        Person *person = newPerson();
        setParts(person, row.parts);
        EXPECT_EQ(person->fullName(), str(row.expected));
        EXPECT_EQ(person->cached_fullName(), std::optional<QString>(str(row.expected)))
            << "the composed text, the unnamed text included, is what the cache holds";

        Person *atOnce = newPerson();
        setPartsAtOnce(atOnce, row.parts);
        EXPECT_EQ(atOnce->cached_fullName(), person->cached_fullName()) << "parts given at once";
        for (const char *key : {"namePrefix", "firstName", "nameMiddle", "lastName", "nameSuffix"}) {
            const QVariant stored = atOnce->primitiveValueForKey(str(key));
            EXPECT_EQ(stored.toString(), person->primitiveValueForKey(str(key)).toString()) << key;
            EXPECT_EQ(stored.isValid(), !person->stringForKey(str(key)).isNull()) << key << ": a null part is nil";
        }

        AdditionalName *name = person->addAdditionName();
        setParts(name, row.parts);
        EXPECT_EQ(name->fullAdditionalName(), str(row.expected));
        EXPECT_EQ(Person::composeNameFromPersonOrAdditionalName(name), str(row.expected));
    }
}

TEST_F(PersonNameTest, EmptyTextsCountAsAbsentParts)
{
    Person *person = newPerson();
    person->setFirstName(str(""));
    person->setNameMiddle(str("Maria"));
    person->setLastName(str("Berg"));
    EXPECT_EQ(person->fullName(), str("Maria Berg")) << "no double blank";
    person->setNameMiddle(str(""));
    person->setLastName(str(""));
    EXPECT_EQ(person->fullName(), str(unnamed));
}

TEST_F(PersonNameTest, APersonNeverNamedHasNoCachedName)
{
    for (const std::optional<int> format :
         {std::optional<int>(0), std::optional<int>(2), std::optional<int>(4), std::optional<int>(7),
          std::optional<int>()}) {
        setNameFormat(format);
        Person *person = newPerson();
        EXPECT_FALSE(person->cached_fullName().has_value());
        EXPECT_EQ(person->fullName(), str(unnamed));
    }
}

TEST_F(PersonNameTest, ClearedPartsUnderTheCommaOrdersLeaveAComma)
{
    setNameFormat(2);
    Person *person = newPerson();
    person->setFirstName(str("Anna"));
    EXPECT_EQ(person->fullName(), str(", Anna"));
    person->setFirstName(QString());
    EXPECT_EQ(person->fullName(), str(","));
}

TEST_F(PersonNameTest, CachedNameIsCurrentBeforeObserversHear)
{
    Person *person = newPerson();
    person->setFirstName(str("Anna"));
    person->setLastName(str("Berg"));

    QStringList seen;
    for (const char *key : {"firstName", "fullName", "cached_fullName", "fullNameWithKekule"}) {
        context().addObserver(person, str(key), [&, person](ManagedObject *, const QString &changed) {
            seen.append(changed + u'=' + person->cached_fullName().value_or(QString()));
        });
    }
    person->setFirstName(str("Berta"));
    ASSERT_FALSE(seen.isEmpty());
    for (const QString &entry : seen)
        EXPECT_TRUE(entry.endsWith(u"=Berta Berg")) << entry.toStdString();
    EXPECT_TRUE(seen.contains(str("firstName=Berta Berg")));
    EXPECT_TRUE(seen.contains(str("fullName=Berta Berg")));
    EXPECT_TRUE(seen.contains(str("fullNameWithKekule=Berta Berg")));
}

TEST_F(PersonNameTest, PartsGivenAtOnceAreHeardAsOneChangeWithTheCachedNameCurrent)
{
    setNameFormat(1);
    Person *person = newPerson();
    QStringList seen;
    for (const char *key : {"firstName", "lastName", "fullName", "cached_fullName"}) {
        context().addObserver(person, str(key), [&, person](ManagedObject *, const QString &changed) {
            seen.append(changed + u'=' + person->cached_fullName().value_or(QString()));
        });
    }
    // The order is the one passed, not the setting's; an empty part is kept as an empty text.
    person->setNamePartsComposedWith(QString(), str("Anna"), str(""), str("Berg"), QString(), 0);
    EXPECT_EQ(person->fullName(), str("Anna Berg"));
    EXPECT_TRUE(seen.contains(str("firstName=Anna Berg")));
    EXPECT_TRUE(seen.contains(str("fullName=Anna Berg")));
    EXPECT_TRUE(seen.contains(str("cached_fullName=Anna Berg")));
    EXPECT_FALSE(seen.contains(str("lastName=Anna Berg"))) << "one announcement, of firstName";
    EXPECT_EQ(seen.count(str("firstName=Anna Berg")), 1);
    EXPECT_FALSE(person->primitiveValueForKey(str("namePrefix")).isValid());
    EXPECT_EQ(person->primitiveValueForKey(str("nameMiddle")), QVariant(str("")));

    // A later edit composes under the setting again.
    person->setNameMiddle(str("Maria"));
    EXPECT_EQ(person->fullName(), str("Berg Anna Maria"));
}

TEST_F(PersonNameTest, CachedNameKeepsItsOrderUntilRecomputedWhileAdditionalNamesFollowAtOnce)
{
    Person *person = newPerson();
    person->setFirstName(str("Anna"));
    person->setLastName(str("Berg"));
    AdditionalName *name = person->addAdditionName();
    name->setFirstName(str("Anna"));
    name->setLastName(str("Ost"));

    setNameFormat(4);
    EXPECT_EQ(person->fullName(), str("Anna Berg")) << "nothing recomputes the cache but a name edit";
    EXPECT_EQ(name->fullAdditionalName(), str("Ost, Anna"));
    EXPECT_EQ(person->stringForSearching(), str("Anna Berg Ost, Anna"));

    person->updateCachedFullName();
    EXPECT_EQ(person->fullName(), str("Berg, Anna"));
    person->setNameMiddle(str("Eva"));
    EXPECT_EQ(person->fullName(), str("Berg, Anna Eva"));
}

TEST_F(PersonNameTest, UndoingANameEditRestoresTheCachedName)
{
    Person *person = newPerson();
    person->setFirstName(str("Anna"));
    endTurn();
    person->setFirstName(str("Berta"));
    endTurn();
    ASSERT_TRUE(context().undoManager()->canUndo());
    context().undoManager()->undo();
    EXPECT_EQ(person->firstName(), str("Anna"));
    EXPECT_EQ(person->fullName(), str("Anna"));
    context().undoManager()->redo();
    EXPECT_EQ(person->fullName(), str("Berta"));
}

TEST_F(PersonNameTest, NameVariantsWithKekuleAndBirthDate)
{
    Person *person = newPerson();
    person->setFirstName(str("Anna"));
    EXPECT_EQ(person->fullNameWithKekule(), str("Anna")) << "no number";
    person->setKekule(0);
    EXPECT_EQ(person->fullNameWithKekule(), str("Anna (Kekule: 0)")) << "0 is a number";
    person->setKekule(5);
    EXPECT_EQ(person->valueForKey(str("fullNameWithKekule")).toString(), str("Anna (Kekule: 5)"));
    person->setKekule(std::numeric_limits<qint64>::max());
    EXPECT_EQ(person->fullNameWithKekule(), str("Anna (Kekule: 9223372036854775807)"));
    person->setKekule(std::nullopt);
    EXPECT_FALSE(person->kekule().has_value());

    EXPECT_EQ(person->fullNameWithBirthDateIfAvailable(), str("Anna"));
    ASSERT_TRUE(person->setPrimitiveValueForKey(str("cached_birthDate"), str("12 MAR 1901")).ok());
    EXPECT_EQ(person->fullNameWithBirthDateIfAvailable(), str("Anna (12 MAR 1901)"));

    person->setFirstName(str("<b>Anna</b> & Co"));
    const QString withIcon = person->fullNameWithGenderIcon();
    EXPECT_TRUE(withIcon.startsWith(str("<img src=\"data:image/png;base64,"))) << withIcon.toStdString();
    EXPECT_TRUE(withIcon.endsWith(str("\"/> &lt;b&gt;Anna&lt;/b&gt; &amp; Co")))
        << "the name is escaped rich text";
}
