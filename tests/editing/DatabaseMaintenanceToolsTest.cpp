// The maintenance repairs on a small document: empty entries, date rewriting (qualifiers and ranges
// kept), name cases, switched partners; each change is one undo step.

#include "tests/support/DocumentFixture.h"

#include "editing/maintenance/DatabaseMaintenanceTools.h"
#include "model/BaseObject.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"

#include <gtest/gtest.h>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

using namespace DatabaseMaintenanceTools;

class DatabaseMaintenanceToolsTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        DateParser::setStandardDateFormats();
    }

    PersonEvent *event(Person *owner, const QString &date)
    {
        Result<ManagedObject *> inserted = context().insertNewObject(str("PersonEvent"));
        EXPECT_TRUE(inserted);
        auto *created = dynamic_cast<PersonEvent *>(*inserted);
        EXPECT_TRUE(owner->addObject(str("events"), created).ok());
        created->setDate(date);
        return created;
    }
    // Closes the current undo group as the event loop would, so the next change is a step of its own.
    void settle()
    {
        context().processPendingChanges();
        if (UndoManager *undo = context().undoManager())
            undo->endUndoGrouping();
    }
};

TEST(DatabaseMaintenanceCase, RulesRecaseEveryWord)
{
    struct Case {
        const char *text;
        int rule;
        const char *expected;
    };
    const Case cases[] = {
        {"MÜLLER", 1, "Müller"},
        {"van der BERG", 1, "Van Der Berg"},
        {"o'brien-smith", 1, "O'brien-smith"}, // words are separated by blanks only
        {"anna\tmaria", 1, "Anna\tMaria"},
        {"Straße", 2, "STRASSE"},
        {"ÉMILE", 3, "émile"},
        {"Mixed", 0, "Mixed"},
        {"Mixed", -1, "Mixed"},
        {"Mixed", 7, "Mixed"},
        {"", 1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(recased(str(c.text), c.rule), str(c.expected)) << c.text << " rule " << c.rule;
}

TEST_F(DatabaseMaintenanceToolsTest, EmptyEntriesAreFoundAndDeletedAsOneUndoStep)
{
    Person *kept = person(str("Anna"));
    ContextOperations::createNewPerson(context());
    ContextOperations::createNewPerson(context());
    settle();
    const QList<BaseObject *> empty = emptyEntries(context());
    ASSERT_EQ(empty.size(), 2);
    EXPECT_FALSE(empty.contains(kept));
    removeEntries(context(), empty);
    settle();
    EXPECT_TRUE(emptyEntries(context()).isEmpty());
    ASSERT_NE(context().undoManager(), nullptr);
    context().undoManager()->undo();
    context().processPendingChanges();
    EXPECT_EQ(emptyEntries(context()).size(), 2);
}

// Fails before the fix: a marriage without date or place was offered for deletion as holding no data.
TEST_F(DatabaseMaintenanceToolsTest, EventsThatStateAFactByBeingThereAreNotEmpty)
{
    Person *anna = person(str("Anna"));
    Person *carl = person(str("Carl"));
    Family *couple = family(carl, anna);
    struct Row {
        const char *kind;
        bool family;
        const char *description;
        bool empty;
    };
    const Row rows[] = {
        {"_FamilyEvent_Marriage", true, "", false},
        {"_FamilyEvent_Divorced", true, "", false},
        {"_PersonEvent_Death", false, "", false},
        {"_PersonEvent_Burial", false, "", false},
        // Only the generic kinds say nothing by being there, unless they are described.
        {"_FamilyEvent_OtherEvent", true, "", true},
        {"_FamilyEvent_OtherEvent", true, "Blessing", false},
        {"_PersonEvent_GenericEvent", false, "", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.description);
        Event *event = nullptr;
        if (row.family) {
            event = dynamic_cast<Event *>(couple->createNewFamilyEvent());
            ASSERT_NE(event, nullptr);
            event->setType(FamilyEvent::eventTypeForKey(str(row.kind)));
        } else {
            event = dynamic_cast<Event *>(anna->createNewPersonEvent());
            ASSERT_NE(event, nullptr);
            event->setType(PersonEvent::eventTypeForKey(str(row.kind)));
        }
        ASSERT_EQ(event->eventKey(), str(row.kind));
        event->setUserDescription(str(row.description));
        settle();
        EXPECT_EQ(emptyEntries(context()).contains(event), row.empty);
        ASSERT_TRUE(context().deleteObject(event).ok());
        settle();
    }
}

TEST_F(DatabaseMaintenanceToolsTest, FormatsWithDayMonthAndYearAreOffered)
{
    const QStringList formats = fullDateFormats();
    ASSERT_FALSE(formats.isEmpty());
    for (const QString &format : formats)
        EXPECT_TRUE(format.contains(u'd') && format.contains(u'M') && format.contains(u'y'))
            << qPrintable(format);
    // A stored list without such a format offers none.
    const QVariantList saved = DateParser::dateFormats();
    UserDefaults::standard().setValue(
        DateParser::dateFormatsKey(),
        QVariantList{QVariantMap{{DateParser::formatStringKey(), str("yyyy")}}});
    EXPECT_TRUE(fullDateFormats().isEmpty());
    UserDefaults::standard().setValue(DateParser::dateFormatsKey(), saved);
}

TEST_F(DatabaseMaintenanceToolsTest, DatesAreRewrittenKeepingQualifiersAndRanges)
{
    const QString format = str("dd.MM.yyyy");
    struct Case {
        const char *text;
        const char *expected; // nullptr: no full date
    };
    const Case cases[] = {
        {"3 MAR 1850", "03.03.1850"},
        {"03.03.1850", "03.03.1850"},
        {"ABT 3 MAR 1850", "ABT 03.03.1850"},
        {"BET 3 MAR 1850 AND 5 APR 1852", "BET 03.03.1850 AND 05.04.1852"},
        {"FROM 1 JAN 1900 TO 31 DEC 1910", "FROM 01.01.1900 TO 31.12.1910"},
        {"BET 1850 AND 3 MAR 1852", nullptr}, // one end is a year alone
        {"1850", nullptr},
        {"someday", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<QString> rewritten = rewrittenDateText(str(c.text), format);
        if (c.expected)
            EXPECT_EQ(rewritten.value_or(str("(none)")), str(c.expected)) << c.text;
        else
            EXPECT_FALSE(rewritten.has_value())
                << c.text << " -> " << qPrintable(rewritten.value_or(QString()));
    }
}

TEST_F(DatabaseMaintenanceToolsTest, AdjustingDatesCountsAndKeepsWhatCannotBeRead)
{
    Person *owner = person(str("Anna"));
    PersonEvent *other = event(owner, str("3 MAR 1850"));
    PersonEvent *same = event(owner, str("04.05.1860"));
    PersonEvent *partial = event(owner, str("1870"));
    PersonEvent *failed = event(owner, str("someday"));
    PersonEvent *qualified = event(owner, str("ABT 04.05.1860"));
    PersonEvent *range = event(owner, str("BET 1 JAN 1880 AND 2 FEB 1881"));
    settle();
    const DateCounts counts = adjustDateFormat(context(), str("dd.MM.yyyy"));
    EXPECT_EQ(counts, (DateCounts{3, 1, 1, 1}));
    EXPECT_EQ(other->date(), str("03.03.1850"));
    EXPECT_EQ(same->date(), str("04.05.1860"));
    EXPECT_EQ(partial->date(), str("1870"));
    EXPECT_EQ(failed->date(), str("someday"));
    // A qualified date is written back even when its date part had the format already.
    EXPECT_EQ(qualified->date(), str("ABT 04.05.1860"));
    EXPECT_EQ(range->date(), str("BET 01.01.1880 AND 02.02.1881"));
    // The owner's cached birth date follows a rewritten text.
    EXPECT_EQ(other->dateAsDate().date(), QDate(1850, 3, 3));
    settle();
    context().undoManager()->undo();
    context().processPendingChanges();
    EXPECT_EQ(other->date(), str("3 MAR 1850"));
    EXPECT_EQ(range->date(), str("BET 1 JAN 1880 AND 2 FEB 1881"));
    // The unreadable dates are listed for correction.
    const QList<Event *> unreadable = eventsWithUnreadableDates(context());
    EXPECT_EQ(unreadable, (QList<Event *>{failed}));
}

TEST_F(DatabaseMaintenanceToolsTest, NamesChangeByRuleAndCountPerObject)
{
    Person *shouting = person(str("ANNA"), str("SMITH"));
    Person *fine = person(str("Berta"), str("Jones"));
    Person *unnamed = ContextOperations::createNewPerson(context());
    Result<ManagedObject *> name = context().insertNewObject(str("AdditionalName"));
    ASSERT_TRUE(name);
    ASSERT_TRUE((*name)->setValueForKey(str("lastName"), str("MEYER")).ok());
    ASSERT_TRUE(fine->addObject(str("additionalNames"), *name).ok());
    settle();
    const NameCounts counts = adjustNameFormat(context(), {1, 1, 0, 0, 0});
    EXPECT_EQ(counts, (NameCounts{2, 2}));
    EXPECT_EQ(shouting->firstName(), str("Anna"));
    EXPECT_EQ(shouting->lastName(), str("Smith"));
    EXPECT_EQ((*name)->valueForKey(str("lastName")).toString(), str("Meyer"));
    // An empty part stays empty.
    EXPECT_TRUE(unnamed->valueForKey(str("firstName")).isNull());
    EXPECT_EQ(shouting->fullName(), str("Anna Smith"));
    settle();
    context().undoManager()->undo();
    context().processPendingChanges();
    EXPECT_EQ(shouting->lastName(), str("SMITH"));
}

TEST_F(DatabaseMaintenanceToolsTest, OnlyFamiliesWithBothPartnersSwitchedAreSwapped)
{
    Person *femaleMan = person(str("Anna"), {}, true);
    Person *maleWoman = person(str("Bert"));
    Family *switched = family(femaleMan, maleWoman);
    family(person(str("Cora"), {}, true), nullptr);                      // one partner only
    family(person(str("Dina"), {}, true), person(str("Eva"), {}, true)); // same sex
    family(person(str("Fritz")), person(str("Gerda"), {}, true));        // as it should be
    settle();
    const QList<Family *> found = genderSwitchedFamilies(context());
    ASSERT_EQ(found, (QList<Family *>{switched}));
    switchFamilies(context(), found);
    settle();
    EXPECT_EQ(switched->man(), maleWoman);
    EXPECT_EQ(switched->woman(), femaleMan);
    EXPECT_TRUE(femaleMan->isFemale());
    EXPECT_TRUE(genderSwitchedFamilies(context()).isEmpty());
    context().undoManager()->undo();
    context().processPendingChanges();
    EXPECT_EQ(switched->man(), femaleMan);
}

} // namespace
