// Name types of additional names and relation types of child relations, with their menus.

#include "model/AdditionalName.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/store/SortDescriptor.h"
#include "tests/model/ModelFixture.h"

using namespace Qt::StringLiterals;

namespace {

} // namespace

using AdditionalNameTest = ModelFixture;
using ChildRelationTest = ModelFixture;

// The tests set types by their stored number, so the numbers themselves are fixed here along with
// the texts. One table serves both the single lookups and the menu, which must therefore agree.
TEST_F(AdditionalNameTest, TypeTextsAndMenu)
{
    // The position in this array is the stored type number, so the order matters. Type 3 is
    // "Married Name", which the combined text below uses as its prefix.
    const char *const texts[] = {"Maiden Name",           "Artist's Name", "Other",         "Married Name",
                                 "Double-Barrelled Name", "Family Name",   "Name Variation"};
    AdditionalName *name = newPerson()->addAdditionName();
    name->setFirstName(u"Anna"_s);
    name->setLastName(u"Ost"_s);
    EXPECT_EQ(name->type(), 0) << "the model's default";
    for (int type = 0; type < 7; ++type) {
        name->setType(type);
        EXPECT_EQ(name->typeString(), std::optional<QString>(QString::fromUtf8(texts[type]))) << type;
    }
    name->setType(3);
    EXPECT_EQ(name->fullAdditionalNameWithType(), u"Married Name: Anna Ost"_s);
    EXPECT_EQ(name->valueForKey(u"fullAdditionalName"_s).toString(), u"Anna Ost"_s);
    // One past the end, negative and far out of range: the setter takes such numbers, but the text
    // is then absent. Through the key this shows as an invalid QVariant, not as an empty string.
    for (int type : {7, -1, 100}) {
        name->setType(type);
        EXPECT_FALSE(name->typeString().has_value()) << type;
        EXPECT_FALSE(name->valueForKey(u"typeString"_s).isValid()) << type;
    }

    // Each menu entry pairs the text with its type number, and the entry's position equals that
    // number.
    const QList<MenuItemData> menu = AdditionalName::menuForAdditionalNameType();
    ASSERT_EQ(menu.size(), 7);
    for (int type = 0; type < 7; ++type)
        EXPECT_EQ(menu[type], (MenuItemData{QString::fromUtf8(texts[type]), type}));
}

TEST_F(AdditionalNameTest, AnUnnamedAdditionalNameReadsAsTheUnnamedText)
{
    AdditionalName *name = newPerson()->addAdditionName();
    EXPECT_EQ(name->fullAdditionalName(), u"Unnamed Person"_s);
    // Format 2 gives a bare comma when both name parts are missing, so the unnamed text no longer
    // appears.
    setNameFormat(2);
    EXPECT_EQ(name->fullAdditionalName(), u","_s);
}

TEST_F(ChildRelationTest, RelationTypesAndMenu)
{
    Family *family = newFamily();
    ChildRelation *relation = family->addChildToFamily(newPerson());
    const char *const texts[] = {"Biological", "Adopted", "Step"};
    for (int type = 0; type < 3; ++type) {
        relation->setRelationType(type);
        EXPECT_EQ(relation->relationType(), type);
        // The typed getter and the stored "type" key must give the same number.
        EXPECT_EQ(relation->integerForKey(u"type"_s), type);
        EXPECT_EQ(relation->localizedRelationTypeString(),
                  std::optional<QString>(QString::fromUtf8(texts[type])));
    }
    // 3 is one past the last type, so there is no text for it.
    relation->setRelationType(3);
    EXPECT_FALSE(relation->localizedRelationTypeString().has_value());
    EXPECT_EQ(ChildRelation::localizationKeyForRelationType(1), u"_ChildRelationType_Adopted"_s);

    const QList<MenuItemData> menu = ChildRelation::relationTypeMenuItems();
    ASSERT_EQ(menu.size(), 3);
    for (int type = 0; type < 3; ++type)
        EXPECT_EQ(menu[type], (MenuItemData{QString::fromUtf8(texts[type]), type}));
}

TEST_F(ChildRelationTest, AClearedTypeIsBiological)
{
    ChildRelation *relation = newFamily()->addChildToFamily(newPerson());
    // The relation starts from Step so that the reset to 0 is visible. From a fresh relation the
    // check could pass without anything being cleared.
    relation->setRelationType(ChildRelation::Step);
    ASSERT_TRUE(relation->setNilValueForKey(u"type"_s).ok());
    EXPECT_TRUE(relation->valueForKey(u"type"_s).isValid()) << "0 is stored, not nil";
    EXPECT_EQ(relation->relationType(), ChildRelation::Biological);

    // Here nil arrives through the general setter as an invalid QVariant, and both the getter and
    // the derived key must still read 0.
    ASSERT_TRUE(relation->setValueForKey(u"type"_s, QVariant()).ok());
    EXPECT_EQ(relation->relationType(), 0) << "a nil type reads as 0";
    EXPECT_EQ(relation->valueForKey(u"relationType"_s).toInt(), 0);

    // Other keys are cleared as asked.
    ASSERT_TRUE(relation->setNilValueForKey(u"child"_s).ok());
    // A relationship really becomes null, unlike the type, which falls back to 0.
    EXPECT_EQ(relation->child(), nullptr);
    EXPECT_FALSE(relation->setNilValueForKey(u"noSuchKey"_s).ok());
}

TEST_F(ChildRelationTest, ChildValuesAndSortingByBirth)
{
    Family *family = newFamily();
    Person *late = newPerson();
    late->setFirstName(u"Carl"_s);
    Person *early = newPerson();
    early->setFirstName(u"Anna"_s);
    // The cached dates are written directly, so no birth or death events are needed.
    ASSERT_TRUE(
        late->setPrimitiveValueForKey(u"cached_birthDateAsDate"_s, QDateTime(QDate(1960, 1, 1), QTime(12, 0)))
            .ok());
    ASSERT_TRUE(
        early
            ->setPrimitiveValueForKey(u"cached_birthDateAsDate"_s, QDateTime(QDate(1955, 1, 1), QTime(12, 0)))
            .ok());
    ASSERT_TRUE(
        early
            ->setPrimitiveValueForKey(u"cached_deathDateAsDate"_s, QDateTime(QDate(2001, 1, 1), QTime(12, 0)))
            .ok());
    // The younger child is added first, so the order of insertion is the reverse of the order
    // expected after sorting.
    ChildRelation *first = family->addChildToFamily(late);
    ChildRelation *second = family->addChildToFamily(early);

    EXPECT_EQ(first->childFullName(), u"Carl"_s);
    EXPECT_EQ(second->childDeathDateAsDate(), QDateTime(QDate(2001, 1, 1), QTime(12, 0)));
    EXPECT_FALSE(first->childDeathDateAsDate().isValid());

    std::vector<KeyValueCoding *> relations{first, second};
    // The sort asks each relation for the key, and the relation answers with its child's date:
    // 1955 comes before 1960.
    SortDescriptor::sort(relations, {SortDescriptor(u"childBirthDateAsDate"_s)});
    EXPECT_EQ(relations, (std::vector<KeyValueCoding *>{second, first}));

    // A relation may exist without a child. Its derived values are then an empty name and an
    // invalid date.
    ChildRelation *childless = family->addChildToFamily(nullptr);
    EXPECT_EQ(childless->childFullName(), QString());
    EXPECT_FALSE(childless->childBirthDateAsDate().isValid());
}
