// The maintenance pane in the main window of the imported sample: each button opens its sheet,
// which finds, shows and repairs what it is for; the changes can be undone in one step.

#include "editing/maintenance/DatabaseMaintenancePane.h"
#include "app/shell/MainWindow.h"
#include "editing/maintenance/DatabaseMaintenanceDateFormats.h"
#include "editing/maintenance/DatabaseMaintenanceEmptyEntries.h"
#include "editing/maintenance/DatabaseMaintenanceFamilyGenderSwitch.h"
#include "editing/maintenance/DatabaseMaintenanceNameFormats.h"
#include "editing/maintenance/DatabaseMaintenanceTools.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

} // namespace

// Each test starts with the sample document open and the maintenance pane showing. Tests change
// the model directly, open a tool by the name of its button's action, work the sheet's widgets
// found by name, and then read the model again.
class DatabaseMaintenancePaneTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        // The base class opens the window that the lines below click in, so it has to run first.
        SampleDocumentWindow::SetUp();
        // A failed assertion in the base class returns only from that function. Without this check
        // the set-up would go on with a window that may not be there.
        if (HasFatalFailure())
            return;
        clickSidebarItem(u"Database Maintenance"_s);
        // The cast gives null if another pane is showing, which the assertion reports before a
        // test can use the pointer.
        pane = dynamic_cast<DatabaseMaintenancePane *>(currentPane());
        ASSERT_NE(pane, nullptr);
    }

    // Clicks the pane's button and answers the sheet it opened.
    template <typename Tool> std::shared_ptr<Tool> open(const char *action)
    {
        QPushButton *button = pane->button(QString::fromUtf8(action));
        // An expectation and not an assertion, because googletest's fatal assertions need a
        // function returning void. The caller gets null and asserts on it.
        EXPECT_NE(button, nullptr) << action;
        if (!button)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        // Null if no sheet was opened or if it is of another type than the test asked for.
        auto tool = std::dynamic_pointer_cast<Tool>(pane->openedSheet());
        EXPECT_NE(tool, nullptr) << action;
        if (tool) {
            EXPECT_TRUE(tool->isOpen()) << action;
        }
        return tool;
    }
    // Buttons are the default, so only labels and tables need to name their type.
    template <typename T = QPushButton> static T *outlet(const BaseSheet &sheet, const char *name)
    {
        return sheet.outlet<T>(QString::fromUtf8(name));
    }
    // What the event loop does after the user's edits of one turn: their undo step closes.
    void endTurn()
    {
        // Pending changes are processed while the undo group is still open, and only then is the
        // group closed. What a tool does afterwards goes into a step of its own, so undo() takes
        // back the tool's work and leaves the test's preparations.
        context().processPendingChanges();
        ASSERT_NE(context().undoManager(), nullptr);
        context().undoManager()->endUndoGrouping();
    }
    void undo()
    {
        context().processPendingChanges();
        ASSERT_NE(context().undoManager(), nullptr);
        context().undoManager()->undo();
        // Processed again after the undo, so that the caller's next fetch or read meets the
        // restored state.
        context().processPendingChanges();
    }
    // The pointers belong to the context; the list only refers to them.
    QList<Person *> persons()
    {
        QList<Person *> all;
        // Held here: a loop over the dereferenced temporary would read it after it is gone.
        const Result<QList<ManagedObject *>> fetched =
            context().executeFetchRequest(FetchRequest(u"Person"_s));
        EXPECT_TRUE(fetched);
        // A failed fetch has already been reported above and gives an empty list here instead of
        // dereferencing the result. The cast relies on the request naming the Person entity.
        for (ManagedObject *object : fetched ? *fetched : QList<ManagedObject *>())
            all.append(static_cast<Person *>(object));
        return all;
    }

    // Set anew for each test and not owned here.
    DatabaseMaintenancePane *pane = nullptr;
};

TEST_F(DatabaseMaintenancePaneTest, ThePaneOffersEveryTool)
{
    EXPECT_EQ(pathTitles(), QStringList{u"Database Maintenance"_s});
    for (const char *action : {"openEmptyEntries", "openDateFormats", "openNameFormats",
                               "openFamilyGenderSwitch", "openDuplicateSearch"}) {
        QPushButton *button = pane->button(QString::fromUtf8(action));
        ASSERT_NE(button, nullptr) << action;
        EXPECT_TRUE(button->isEnabled()) << action;
        // Text keys such as _FamilyEvent_OtherEvent begin with an underscore, so a caption that
        // does would be a key shown in place of its text.
        EXPECT_FALSE(button->text().startsWith(u'_')) << action;
    }
    screenshot(u"maintenance-pane"_s);
}

TEST_F(DatabaseMaintenancePaneTest, EmptyEntriesAreShownThenDeletedAndComeBackWithOneUndo)
{
    // Counted before the two empty persons are added; the checks after the deletion and the undo
    // refer to it.
    const int before = static_cast<int>(persons().size());
    ContextOperations::createNewPerson(context());
    ContextOperations::createNewPerson(context());
    // A generic family event without anything is empty; its kind shows as the user knows it.
    Family *someFamily = nullptr;
    // Any family will do; the loop ends up with the one found last.
    for (Person *person : persons())
        if (!person->familiesAsMan().isEmpty())
            someFamily = person->familiesAsMan().first();
    ASSERT_NE(someFamily, nullptr);
    auto *generic = dynamic_cast<Event *>(someFamily->createNewFamilyEvent());
    ASSERT_NE(generic, nullptr);
    // The event gets a type and nothing else, and is still expected among the empty entries.
    generic->setType(FamilyEvent::eventTypeForKey(u"_FamilyEvent_OtherEvent"_s));
    // Closes the creation as a step of its own. Otherwise the later undo would remove the two new
    // persons as well, and the count of before + 2 would not hold.
    endTurn();
    auto sheet = open<DatabaseMaintenanceEmptyEntries>("openEmptyEntries");
    ASSERT_NE(sheet, nullptr);
    auto *table = outlet<QTableWidget>(*sheet, "unusedEntriesTableView");
    ASSERT_NE(table, nullptr);
    const int found = table->rowCount();
    // Two persons and one event were added here; the sample may contribute empty entries of its
    // own, hence no exact number.
    ASSERT_GE(found, 3);
    EXPECT_EQ(found, sheet->unusedEntries().size());
    EXPECT_FALSE(table->item(0, 0)->text().isEmpty());
    EXPECT_FALSE(table->item(0, 1)->text().isEmpty());
    QStringList kinds;
    for (int row = 0; row < found; ++row)
        kinds.append(table->item(row, 0)->text());
    EXPECT_TRUE(kinds.contains(generic->localizedEventTypeString())) << qPrintable(kinds.join(u", "));
    // This is the name of the class, which the user should not get to see.
    EXPECT_FALSE(kinds.contains(u"FamilyEvent"_s));
    EXPECT_EQ(outlet<QLabel>(*sheet, "informativeText")->text(),
              u"%1 entries hold no data. Deleting them can be undone."_s.arg(found));
    QPushButton *remove = outlet(*sheet, "removeButton");
    ASSERT_TRUE(remove->isEnabled());
    screenshotWithSheet(sheet->sheet(), u"maintenance-empty-entries"_s);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_FALSE(sheet->isOpen());
    // Not an exact match, because persons that were already empty in the sample are deleted too
    // and can bring the count below the starting value.
    EXPECT_LE(static_cast<int>(persons().size()), before);
    undo();
    EXPECT_EQ(static_cast<int>(persons().size()), before + 2);

    // Nothing left to find after the tool ran: the remove button stays off.
    DatabaseMaintenanceTools::removeEntries(context(), DatabaseMaintenanceTools::emptyEntries(context()));
    // The entries came back with the undo and were then removed directly through the tools, so
    // this second sheet has nothing to list.
    auto again = open<DatabaseMaintenanceEmptyEntries>("openEmptyEntries");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(outlet(*again, "removeButton")->isEnabled());
    EXPECT_EQ(outlet<QLabel>(*again, "informativeText")->text(), u"No empty entries were found."_s);
    again->close();
}

TEST_F(DatabaseMaintenancePaneTest, UnreadableDatesAreCorrectedAndDatesRewrittenInOneFormat)
{
    Person *owner = persons().front();
    auto *unreadable = static_cast<PersonEvent *>(owner->createNewPersonEvent());
    unreadable->setDate(u"sometime in spring"_s);
    auto *readable = static_cast<PersonEvent *>(owner->createNewPersonEvent());
    readable->setDate(u"BET 3 MAR 1850 AND 5 APR 1852"_s);
    // Keeps the two new events out of the step that is undone at the end.
    endTurn();
    auto sheet = open<DatabaseMaintenanceDateFormats>("openDateFormats");
    ASSERT_NE(sheet, nullptr);
    QComboBox *formats = sheet->newDateFormatPopup();
    ASSERT_GT(formats->count(), 0);
    // The popup offers patterns and not sample dates, so each text has to contain the letters for
    // day and month.
    for (int i = 0; i < formats->count(); ++i)
        EXPECT_TRUE(formats->itemText(i).contains(u'd') && formats->itemText(i).contains(u'M'))
            << formats->itemText(i).toStdString();
    screenshotWithSheet(sheet->sheet(), u"maintenance-date-formats"_s);

    QTest::mouseClick(outlet(*sheet, "searchNotInterpretedDatesButton"), Qt::LeftButton);
    ASSERT_NE(sheet->failedDatesDialog(), nullptr);
    EXPECT_TRUE(sheet->failedDatesDialog()->isVisible());
    QTableWidget *failed = sheet->failedDatesTable();
    // Stays at -1 if the date is not listed, which the assertion below catches before the value is
    // used as a row. Column 2 holds the date's text and column 0 the warning icon.
    int row = -1;
    for (int i = 0; i < failed->rowCount(); ++i) {
        if (failed->item(i, 2)->text() == u"sometime in spring"_s)
            row = i;
    }
    ASSERT_GE(row, 0);
    EXPECT_FALSE(failed->item(row, 0)->icon().isNull()) << "the warning shows";
    screenshotWithSheet(sheet->failedDatesDialog(), u"maintenance-failed-dates"_s);
    failed->item(row, 2)->setText(u"12 MAY 1861"_s);
    // Setting the cell's text has already written the date into the event, with no further button
    // to press.
    EXPECT_EQ(unreadable->date(), u"12 MAY 1861"_s);
    EXPECT_TRUE(failed->item(row, 0)->icon().isNull()) << "the warning goes with a readable date";
    QTest::mouseClick(sheet->failedDatesDialog()->findChild<QPushButton *>(u"closeFailedDatesDialogButton"_s),
                      Qt::LeftButton);
    EXPECT_FALSE(sheet->failedDatesDialog()->isVisible());

    formats->setCurrentIndex(formats->findText(u"dd.MM.yyyy"_s) >= 0 ? formats->findText(u"dd.MM.yyyy"_s)
                                                                     : 0);
    // Read back from the popup because the preferred pattern may be missing and the first one
    // taken instead; the expected text is then built with the pattern really chosen.
    const QString format = formats->currentText();
    // Drops earlier messages, so the comparison below sees just those of this click.
    alertMessages.clear();
    QTest::mouseClick(outlet(*sheet, "adjustDateFormatButton"), Qt::LeftButton);
    EXPECT_EQ(alertMessages, QStringList{u"Dates rewritten"_s});
    EXPECT_EQ(unreadable->date(),
              DateParser::stringFromDate(QDateTime(QDate(1861, 5, 12), QTime(12, 0)), format));
    // Only the beginning and the joining word are checked, since the two dates between them depend
    // on the chosen pattern.
    EXPECT_TRUE(readable->date().startsWith(u"BET "_s)) << readable->date().toStdString();
    EXPECT_TRUE(readable->date().contains(u" AND "_s)) << "the range keeps both ends";
    EXPECT_TRUE(sheet->isOpen()) << "the date tool stays open";
    undo();
    EXPECT_EQ(readable->date(), u"BET 3 MAR 1850 AND 5 APR 1852"_s);
    sheet->close();
}

TEST_F(DatabaseMaintenancePaneTest, NamesAreRecasedByTheChosenRules)
{
    Person *shouting = persons().front();
    shouting->setLastName(u"SHOUTING"_s);
    shouting->setFirstName(u"ANNA MARIA"_s);
    // The capital names have to be a finished step before the tool runs, because the undo below
    // must return to them and not to the sample's names.
    endTurn();
    auto sheet = open<DatabaseMaintenanceNameFormats>("openNameFormats");
    ASSERT_NE(sheet, nullptr);
    sheet->popUp(0)->setCurrentIndex(1); // first names capitalised
    sheet->popUp(1)->setCurrentIndex(1); // last names capitalised
    screenshotWithSheet(sheet->sheet(), u"maintenance-name-formats"_s);
    alertMessages.clear();
    QTest::mouseClick(outlet(*sheet, "adjustNameFormatButton"), Qt::LeftButton);
    EXPECT_EQ(alertMessages, QStringList{u"Names changed"_s});
    EXPECT_FALSE(sheet->isOpen()) << "the name tool closes after its alert";
    // Each word of a first name is treated by itself: ANNA MARIA becomes Anna Maria.
    EXPECT_EQ(shouting->fullName(), u"Anna Maria Shouting"_s);
    undo();
    EXPECT_EQ(shouting->lastName(), u"SHOUTING"_s);
}

TEST_F(DatabaseMaintenancePaneTest, SwitchedPartnersAreSwapped)
{
    Person *femaleMan = ContextOperations::createNewPerson(context());
    femaleMan->setFirstName(u"Switched"_s);
    femaleMan->setIsFemale(true);
    Person *maleWoman = ContextOperations::createNewPerson(context());
    maleWoman->setFirstName(u"Partner"_s);
    // The female person is passed in the man's place and the male one in the woman's, which is the
    // mix-up the tool looks for.
    Result<Family *> family = ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(
        context(), femaleMan, maleWoman, {});
    ASSERT_TRUE(family);
    // This test undoes nothing, so the changes only need to be processed and no undo step has to
    // be closed.
    context().processPendingChanges();
    auto sheet = open<DatabaseMaintenanceFamilyGenderSwitch>("openFamilyGenderSwitch");
    ASSERT_NE(sheet, nullptr);
    // The exact comparison also shows that the sample brings no such family of its own.
    ASSERT_EQ(sheet->genderSwitchedFamilies(), QList<Family *>{*family});
    EXPECT_EQ(outlet<QLabel>(*sheet, "explanationText")->text(),
              u"One family has a female man and a male woman. Swap its partners?"_s);
    screenshotWithSheet(sheet->sheet(), u"maintenance-gender-switch"_s);
    QTest::mouseClick(outlet(*sheet, "switchButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_EQ((*family)->man(), maleWoman);
    EXPECT_EQ((*family)->woman(), femaleMan);
}

TEST_F(DatabaseMaintenancePaneTest, TheGenderSwitchSaysHowManyFamiliesItFound)
{
    // The cases must stay in ascending order: families are added from one to the next and not
    // removed.
    const struct {
        int families;
        QString explanation;
    } cases[] = {
        {0, u"No family with switched partners was found."_s},
        {1, u"One family has a female man and a male woman. Swap its partners?"_s},
        {2, u"2 families have a female man and a male woman. Swap their partners?"_s},
    };
    // Counts across all cases, so each round creates only what is missing: none, then one, then
    // one more to make two.
    int made = 0;
    for (const auto &entry : cases) {
        // Adds the number of families to the messages of failures in this round, including those
        // inside open().
        SCOPED_TRACE(entry.families);
        for (; made < entry.families; ++made) {
            Person *femaleMan = ContextOperations::createNewPerson(context());
            femaleMan->setIsFemale(true);
            Person *maleWoman = ContextOperations::createNewPerson(context());
            ASSERT_TRUE(ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(
                context(), femaleMan, maleWoman, {}));
        }
        context().processPendingChanges();
        auto sheet = open<DatabaseMaintenanceFamilyGenderSwitch>("openFamilyGenderSwitch");
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(outlet<QLabel>(*sheet, "explanationText")->text(), entry.explanation);
        // With nothing to swap the button stays off.
        EXPECT_EQ(outlet(*sheet, "switchButton")->isEnabled(), entry.families > 0);
        // Closed without switching, so the families made so far still count in the next round.
        sheet->close();
    }
}

TEST_F(DatabaseMaintenancePaneTest, TheDuplicateSearchOpensOverTheWholeDocument)
{
    QTest::mouseClick(pane->button(u"openDuplicateSearch"_s), Qt::LeftButton);
    // Taken as the base class, which is enough to look up the table by its name; open() would need
    // the sheet's own type.
    std::shared_ptr<BaseSheet> sheet = pane->openedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isOpen());
    EXPECT_NE(sheet->outlet<QTableWidget>(u"personDictionaryTableView"_s), nullptr);
    screenshotWithSheet(sheet->sheet(), u"maintenance-duplicate-search"_s);
    sheet->close();
}
