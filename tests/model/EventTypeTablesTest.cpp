// The event and fact type tables: keys, unused numbers, GEDCOM tags both ways, menus.

#include "model/Event.h"
#include "model/Fact.h"
#include "model/FamilyEvent.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Checks the number, key and tag tables of person events, family events and person facts. The
// round-trip test starts from the number-to-key table and sends each key through the type, tag and
// name lookups, so the directions are compared with each other and not with a second full list.
// Alias tags, unknown input and menus have checks of their own. The tests share no state and can
// run in any order.
TEST(EventTypeTablesTest, TablesHaveTheirSizesAndTheKeysThatDecideTheCachedValues)
{
    // Both directions of a table have the same size, so no two numbers share a key. For person
    // events, the numbers 0 to 46 without the gaps 8, 31, 32, 37, 38 and 43 leave 47 - 6 = 41.
    EXPECT_EQ(PersonEvent::eventKeyDictionary()->size(), 41);
    EXPECT_EQ(PersonEvent::eventTypeDictionary()->size(), 41);
    EXPECT_EQ(FamilyEvent::eventKeyDictionary()->size(), 11);
    EXPECT_EQ(FamilyEvent::eventTypeDictionary()->size(), 11);
    EXPECT_EQ(PersonFact::factKeyDictionary()->size(), 11);
    EXPECT_EQ(PersonFact::factTypeDictionary()->size(), 11);

    EXPECT_EQ(PersonEvent::eventKeyForType(5), u"_PersonEvent_Birth");
    EXPECT_EQ(PersonEvent::eventKeyForType(14), u"_PersonEvent_Death");
    EXPECT_EQ(PersonEvent::eventKeyForType(28), u"_PersonEvent_MillitaryService");
    EXPECT_EQ(PersonEvent::eventKeyForType(46), u"_PersonEvent_FosterChild");
    EXPECT_EQ(FamilyEvent::eventKeyForType(0), u"_FamilyEvent_Marriage");
    EXPECT_EQ(FamilyEvent::eventKeyForType(2), u"_FamilyEvent_Annuled");
    EXPECT_EQ(FamilyEvent::eventKeyForType(7), u"_FamilyEvent_Sealing_Spouse_LDS");
    EXPECT_EQ(PersonFact::factKeyForType(6), u"_PersonFact_Height");
}

TEST(EventTypeTablesTest, RetiredPersonEventNumbersHaveNoKeyNameOrTag)
{
    // Six gaps inside the range, then 47 just past the highest number and -1 below the lowest. The
    // null key goes on into the tag and name lookups, which have to accept it.
    for (int type : {8, 31, 32, 37, 38, 43, 47, -1}) {
        SCOPED_TRACE(type);
        const QString key = PersonEvent::eventKeyForType(type);
        EXPECT_TRUE(key.isNull());
        EXPECT_TRUE(PersonEvent::gedcomTagForEventKey(key).isNull());
        EXPECT_TRUE(Event::localizedStringForEventKey(key).isEmpty());
    }
    EXPECT_TRUE(FamilyEvent::eventKeyForType(11).isNull());
    EXPECT_TRUE(PersonFact::factKeyForType(11).isNull());
}

TEST(EventTypeTablesTest, EveryKeyRoundTripsThroughItsTypeItsTagAndHasAName)
{
    // The lookups come in as function pointers, so one body serves three tables. ASSERT_FALSE
    // leaves just this lambda: after a missing tag the rest of that table is skipped, but the next
    // check call still runs.
    const auto check = [](const Event::KeyTable &keys, auto typeForKey, auto tagForKey, auto keyForTag,
                          auto nameForKey) {
        QSet<QString> tags;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            SCOPED_TRACE(it.value().toStdString());
            EXPECT_EQ(typeForKey(it.value()), it.key());
            const QString tag = tagForKey(it.value());
            ASSERT_FALSE(tag.isEmpty());
            EXPECT_EQ(keyForTag(tag), it.value());
            tags.insert(tag);
            EXPECT_FALSE(nameForKey(it.value()).isEmpty());
        }
        EXPECT_EQ(tags.size(), keys.size()); // no two kinds write one tag
    };
    check(*PersonEvent::eventKeyDictionary(), &PersonEvent::eventTypeForKey,
          &PersonEvent::gedcomTagForEventKey, &PersonEvent::eventKeyForGedcomTag,
          &Event::localizedStringForEventKey);
    check(*FamilyEvent::eventKeyDictionary(), &FamilyEvent::eventTypeForKey,
          &FamilyEvent::gedcomTagForEventKey, &FamilyEvent::eventKeyForGedcomTag,
          &Event::localizedStringForEventKey);
    check(*PersonFact::factKeyDictionary(), &PersonFact::factTypeForKey, &PersonFact::gedcomTagForFactKey,
          &PersonFact::factKeyForGedcomTag, &Fact::localizedStringForFactKey);

    // Two more tags are read than written: LDSB and LIVP are second tags for the kinds that write
    // BAPL and RESI, so 41 + 2 = 43.
    EXPECT_EQ(PersonEvent::eventKeyForGedcomKeyDictionary().size(), 43);
    EXPECT_EQ(PersonEvent::gedcomKeyForEventKeyDictionary().size(), 41);
    EXPECT_EQ(FamilyEvent::eventKeyForGedcomKeyDictionary().size(), 11);
}

struct TagCase {
    const char *tag;
    const char *personKey; // null: not in the person table
    const char *familyKey;
};

TEST(EventTypeTablesTest, TagsReadAsTheirKinds)
{
    // EVEN stands in both tables, so the tag alone does not settle the kind; the class that is
    // asked does. The lower-case row shows that case matters.
    const TagCase cases[] = {
        {"BIRT", "_PersonEvent_Birth", nullptr},
        {"LDSB", "_PersonEvent_LDSBaptism", nullptr},
        {"BAPL", "_PersonEvent_LDSBaptism", nullptr},
        {"LIVP", "_PersonEvent_Residence", nullptr},
        {"RESI", "_PersonEvent_Residence", nullptr},
        {"_LDI", "_PersonEvent_LDSInitiatory", nullptr},
        {"EVEN", "_PersonEvent_GenericEvent", "_FamilyEvent_OtherEvent"},
        {"MARR", nullptr, "_FamilyEvent_Marriage"},
        {"birt", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"SSN", nullptr, nullptr},
    };
    for (const TagCase &c : cases) {
        SCOPED_TRACE(c.tag);
        const QString tag = QString::fromLatin1(c.tag);
        // A null pointer becomes a null QString. Qt counts null and empty strings as equal, so
        // either passes here for a tag that is not found.
        EXPECT_EQ(PersonEvent::eventKeyForGedcomTag(tag),
                  c.personKey ? QString::fromLatin1(c.personKey) : QString());
        EXPECT_EQ(FamilyEvent::eventKeyForGedcomTag(tag),
                  c.familyKey ? QString::fromLatin1(c.familyKey) : QString());
    }
    EXPECT_EQ(PersonEvent::gedcomTagForEventKey(u"_PersonEvent_LDSBaptism"_qs), u"BAPL");
    EXPECT_EQ(PersonEvent::gedcomTagForEventKey(u"_PersonEvent_Residence"_qs), u"RESI");
    EXPECT_EQ(PersonFact::factKeyForGedcomTag(u"HEIG"_qs), u"_PersonFact_Height");
    EXPECT_TRUE(PersonFact::factKeyForGedcomTag(u"heig"_qs).isNull());
    EXPECT_TRUE(PersonFact::gedcomTagForFactKey(u"_PersonEvent_Birth"_qs).isNull());
}

TEST(EventTypeTablesTest, UnknownKeysGiveTypeZeroAndTheBasesHaveNoTables)
{
    // 0 is also the number of _FamilyEvent_Marriage, so the number alone does not tell a caller
    // whether the key was known.
    EXPECT_EQ(PersonEvent::eventTypeForKey(u"_PersonEvent_Unknown"_qs), 0);
    EXPECT_EQ(FamilyEvent::eventTypeForKey(u"_PersonEvent_Birth"_qs), 0);
    EXPECT_EQ(PersonFact::factTypeForKey(u"_PersonFact_Unknown"_qs), 0);
    // The functions are static, so the class written in the call picks the table. On the base
    // class the result is a null pointer and must not be dereferenced.
    EXPECT_EQ(Event::eventKeyDictionary(), nullptr);
    EXPECT_EQ(Event::eventTypeDictionary(), nullptr);
    EXPECT_TRUE(Event::eventKeyForGedcomTag(u"BIRT"_qs).isNull());
    EXPECT_TRUE(Event::gedcomTagForEventKey(u"_PersonEvent_Birth"_qs).isNull());
    EXPECT_EQ(Fact::factKeyDictionary(), nullptr);
    EXPECT_EQ(Fact::factTypeDictionary(), nullptr);
    EXPECT_TRUE(Fact::factKeyForGedcomTag(u"HEIG"_qs).isNull());
    EXPECT_TRUE(Fact::gedcomTagForFactKey(u"_PersonFact_Height"_qs).isNull());
}

TEST(EventTypeTablesTest, MenusListEveryKindSortedByTitleAndTaggedWithItsType)
{
    const auto checkSorted = [](const auto &items) {
        // Equal titles may follow each other. QString::compare goes by character code, not by the
        // rules of a language, so the menus have to be sorted the same way.
        for (qsizetype i = 1; i < items.size(); ++i)
            EXPECT_LE(items[i - 1].title.compare(items[i].title), 0) << items[i].title.toStdString();
    };
    const QList<EventMenuItem> person = PersonEvent::eventMenu();
    ASSERT_EQ(person.size(), 41);
    checkSorted(person);
    QSet<int> tags;
    for (const EventMenuItem &item : person) {
        // A tag swapped between two items would keep size and order intact; comparing the title
        // with the name of the tagged type finds it.
        EXPECT_EQ(item.title, Event::localizedStringForEventKey(PersonEvent::eventKeyForType(item.tag)));
        tags.insert(item.tag);
    }
    EXPECT_EQ(tags.size(), 41);

    const QList<EventMenuItem> family = FamilyEvent::eventMenu();
    ASSERT_EQ(family.size(), 11);
    checkSorted(family);

    const QList<MenuItemData> facts = PersonFact::factMenu();
    ASSERT_EQ(facts.size(), 11);
    checkSorted(facts);
    for (const MenuItemData &item : facts)
        EXPECT_EQ(item.title, Fact::localizedStringForFactKey(PersonFact::factKeyForType(item.tag)));
}

} // namespace
