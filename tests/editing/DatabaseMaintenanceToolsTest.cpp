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

using namespace Qt::StringLiterals;

namespace {

using namespace DatabaseMaintenanceTools;

// Each test works on a document of its own from the base fixture. A test settles after its setup,
// runs one repair, settles again and then undoes once, so the check after the undo shows whether
// the repair was a single step.
class DatabaseMaintenanceToolsTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Parsing and the offered formats both depend on the format list, which one test below
        // overwrites, so every test starts from the standard one.
        DateParser::setStandardDateFormats();
    }

    // The event is linked to its owner before it gets its date, so the date is set on an event
    // that already belongs to a person. No type is set, as the date tests don't need one.
    PersonEvent *event(Person *owner, const QString &date)
    {
        Result<ManagedObject *> inserted = context().insertNewObject(u"PersonEvent"_s);
        EXPECT_TRUE(inserted);
        auto *created = dynamic_cast<PersonEvent *>(*inserted);
        EXPECT_TRUE(owner->addObject(u"events"_s, created).ok());
        created->setDate(date);
        return created;
    }
    // Closes the current undo group as the event loop would, so the next change is a step of its own.
    void settle()
    {
        // Pending changes are processed before the group closes, so they land in the step that is
        // ending. In the reverse order they could slip into the next step, and one undo would take
        // back too much or too little.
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
    // Rule 1 capitalises the first letter of a word and lowers the rest, 2 raises all letters and
    // 3 lowers them. Any other number, negative ones included, returns the text as it was. A tab
    // separates words like a blank and is kept, and the result can be longer than the input:
    // "Straße" has six letters, "STRASSE" seven.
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
        EXPECT_EQ(recased(QString::fromUtf8(c.text), c.rule), QString::fromUtf8(c.expected))
            << c.text << " rule " << c.rule;
}

TEST_F(DatabaseMaintenanceToolsTest, EmptyEntriesAreFoundAndDeletedAsOneUndoStep)
{
    // The first name alone keeps this person off the list, while the two created next carry no
    // data at all.
    Person *kept = person(u"Anna"_s);
    ContextOperations::createNewPerson(context());
    ContextOperations::createNewPerson(context());
    // Closes the step that created the persons. Without it the undo below would take back their
    // creation together with the deletion, and no empty entries would be left to count.
    settle();
    const QList<BaseObject *> empty = emptyEntries(context());
    ASSERT_EQ(empty.size(), 2);
    EXPECT_FALSE(empty.contains(kept));
    removeEntries(context(), empty);
    settle();
    EXPECT_TRUE(emptyEntries(context()).isEmpty());
    ASSERT_NE(context().undoManager(), nullptr);
    context().undoManager()->undo();
    // The undo has to be processed before the next search can be relied on to see the restored
    // persons. Finding both again after a single undo proves that the two deletions shared one
    // step.
    context().processPendingChanges();
    EXPECT_EQ(emptyEntries(context()).size(), 2);
}

// Fails before the fix: a marriage without date or place was offered for deletion as holding no data.
TEST_F(DatabaseMaintenanceToolsTest, EventsThatStateAFactByBeingThereAreNotEmpty)
{
    Person *anna = person(u"Anna"_s);
    Person *carl = person(u"Carl"_s);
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
    // The kind and the description decide the outcome, as the events get no date or place.
    // "_FamilyEvent_OtherEvent" shows both sides: listed as empty without a description, not
    // listed once it says "Blessing".
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.description);
        Event *event = nullptr;
        if (row.family) {
            event = dynamic_cast<Event *>(couple->createNewFamilyEvent());
            ASSERT_NE(event, nullptr);
            event->setType(FamilyEvent::eventTypeForKey(QString::fromUtf8(row.kind)));
        } else {
            event = dynamic_cast<Event *>(anna->createNewPersonEvent());
            ASSERT_NE(event, nullptr);
            event->setType(PersonEvent::eventTypeForKey(QString::fromUtf8(row.kind)));
        }
        // Reading the key back makes sure the type was really taken over. Otherwise a key that is
        // not recognised would leave the row testing some other kind of event.
        ASSERT_EQ(event->eventKey(), QString::fromUtf8(row.kind));
        event->setUserDescription(QString::fromUtf8(row.description));
        settle();
        EXPECT_EQ(emptyEntries(context()).contains(event), row.empty);
        // The event goes before the next row starts, so that the rows don't pile up events on the
        // same couple and person.
        ASSERT_TRUE(context().deleteObject(event).ok());
        settle();
    }
}

TEST_F(DatabaseMaintenanceToolsTest, FormatsWithDayMonthAndYearAreOffered)
{
    const QStringList formats = fullDateFormats();
    ASSERT_FALSE(formats.isEmpty());
    // The letters are case-sensitive in Qt date formats: a capital M stands for the month, a small
    // one for minutes.
    for (const QString &format : formats)
        EXPECT_TRUE(format.contains(u'd') && format.contains(u'M') && format.contains(u'y'))
            << qPrintable(format);
    // A stored list without such a format offers none.
    const QVariantList saved = DateParser::dateFormats();
    // The only stored format now has a year but neither day nor month, so nothing passes the
    // filter. The check after it is an EXPECT, which lets the test run on and put the saved list
    // back even when it fails.
    UserDefaults::standard().setValue(DateParser::dateFormatsKey(),
                                      QVariantList{QVariantMap{{DateParser::formatStringKey(), u"yyyy"_s}}});
    EXPECT_TRUE(fullDateFormats().isEmpty());
    UserDefaults::standard().setValue(DateParser::dateFormatsKey(), saved);
}

TEST_F(DatabaseMaintenanceToolsTest, DatesAreRewrittenKeepingQualifiersAndRanges)
{
    const QString format = u"dd.MM.yyyy"_s;
    struct Case {
        const char *text;
        const char *expected; // nullptr: no full date
    };
    // A text is rewritten only if every date in it has day, month and year, so a range with one
    // incomplete end is refused as a whole and not half converted. A text already in the format
    // still gives a result, equal to the input, so a caller has to compare the two to know whether
    // anything changed.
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
        const std::optional<QString> rewritten = rewrittenDateText(QString::fromUtf8(c.text), format);
        // The placeholder "(none)" makes a missing result show up as a readable mismatch in the
        // failure message.
        if (c.expected)
            EXPECT_EQ(rewritten.value_or(u"(none)"_s), QString::fromUtf8(c.expected)) << c.text;
        else
            EXPECT_FALSE(rewritten.has_value())
                << c.text << " -> " << qPrintable(rewritten.value_or(QString()));
    }
}

TEST_F(DatabaseMaintenanceToolsTest, AdjustingDatesCountsAndKeepsWhatCannotBeRead)
{
    Person *owner = person(u"Anna"_s);
    PersonEvent *other = event(owner, u"3 MAR 1850"_s);
    PersonEvent *same = event(owner, u"04.05.1860"_s);
    PersonEvent *partial = event(owner, u"1870"_s);
    PersonEvent *failed = event(owner, u"someday"_s);
    PersonEvent *qualified = event(owner, u"ABT 04.05.1860"_s);
    PersonEvent *range = event(owner, u"BET 1 JAN 1880 AND 2 FEB 1881"_s);
    settle();
    // The six events fall into four groups. Three are written: the plain date in another format,
    // the qualified one and the range. The remaining ones count once each: the date already in the
    // format, the year alone and the unreadable text.
    const DateCounts counts = adjustDateFormat(context(), u"dd.MM.yyyy"_s);
    EXPECT_EQ(counts, (DateCounts{3, 1, 1, 1}));
    EXPECT_EQ(other->date(), u"03.03.1850"_s);
    EXPECT_EQ(same->date(), u"04.05.1860"_s);
    EXPECT_EQ(partial->date(), u"1870"_s);
    EXPECT_EQ(failed->date(), u"someday"_s);
    // A qualified date is written back even when its date part had the format already.
    EXPECT_EQ(qualified->date(), u"ABT 04.05.1860"_s);
    EXPECT_EQ(range->date(), u"BET 01.01.1880 AND 02.02.1881"_s);
    // The owner's cached birth date follows a rewritten text.
    EXPECT_EQ(other->dateAsDate().date(), QDate(1850, 3, 3));
    settle();
    // One undo has to bring back both the single date and the range, so all rewritten events
    // belong to the same step.
    context().undoManager()->undo();
    context().processPendingChanges();
    EXPECT_EQ(other->date(), u"3 MAR 1850"_s);
    EXPECT_EQ(range->date(), u"BET 1 JAN 1880 AND 2 FEB 1881"_s);
    // The unreadable dates are listed for correction.
    const QList<Event *> unreadable = eventsWithUnreadableDates(context());
    // The year alone is not listed: "1870" can be read, though it is too incomplete to be
    // rewritten. Only "someday" remains.
    EXPECT_EQ(unreadable, (QList<Event *>{failed}));
}

TEST_F(DatabaseMaintenanceToolsTest, NamesChangeByRuleAndCountPerObject)
{
    Person *shouting = person(u"ANNA"_s, u"SMITH"_s);
    Person *fine = person(u"Berta"_s, u"Jones"_s);
    Person *unnamed = ContextOperations::createNewPerson(context());
    Result<ManagedObject *> name = context().insertNewObject(u"AdditionalName"_s);
    ASSERT_TRUE(name);
    ASSERT_TRUE((*name)->setValueForKey(u"lastName"_s, u"MEYER"_s).ok());
    ASSERT_TRUE(fine->addObject(u"additionalNames"_s, *name).ok());
    settle();
    // Five rules are passed, one for each part of a name; the zeros leave their parts alone. Of
    // the four objects set up here, Anna Smith changes in two parts but counts once, and the
    // additional name counts apart from Berta, who owns it. Berta's own name and the unnamed
    // person need no change.
    const NameCounts counts = adjustNameFormat(context(), {1, 1, 0, 0, 0});
    EXPECT_EQ(counts, (NameCounts{2, 2}));
    EXPECT_EQ(shouting->firstName(), u"Anna"_s);
    EXPECT_EQ(shouting->lastName(), u"Smith"_s);
    EXPECT_EQ((*name)->valueForKey(u"lastName"_s).toString(), u"Meyer"_s);
    // An empty part stays empty.
    EXPECT_TRUE(unnamed->valueForKey(u"firstName"_s).isNull());
    // The full name has to follow its changed parts and must not keep the old spelling.
    EXPECT_EQ(shouting->fullName(), u"Anna Smith"_s);
    settle();
    context().undoManager()->undo();
    context().processPendingChanges();
    EXPECT_EQ(shouting->lastName(), u"SMITH"_s);
}

TEST_F(DatabaseMaintenanceToolsTest, OnlyFamiliesWithBothPartnersSwitchedAreSwapped)
{
    // The third argument makes a person female, and the family helper takes the man's place first.
    // This couple therefore stands the wrong way round on both sides.
    Person *femaleMan = person(u"Anna"_s, {}, true);
    Person *maleWoman = person(u"Bert"_s);
    Family *switched = family(femaleMan, maleWoman);
    family(person(u"Cora"_s, {}, true), nullptr);                    // one partner only
    family(person(u"Dina"_s, {}, true), person(u"Eva"_s, {}, true)); // same sex
    family(person(u"Fritz"_s), person(u"Gerda"_s, {}, true));        // as it should be
    settle();
    const QList<Family *> found = genderSwitchedFamilies(context());
    ASSERT_EQ(found, (QList<Family *>{switched}));
    // The swap exchanges the two places in the family and leaves the persons as they are, so Anna
    // is still female afterwards. The family then no longer qualifies, and a second run would find
    // nothing to do.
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
