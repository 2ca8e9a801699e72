// The pickers of persons, sources, media and any object: their searches, the persons left out,
// what a double click commits, and the list following the document.

#include "app/ui/MediaSelectionWidget.h"
#include "app/ui/ObjectSelectionWidget.h"
#include "app/ui/PersonSelectionWidget.h"
#include "app/ui/SourceSelectionWidget.h"
#include "model/ContextOperations.h"
#include "model/Person.h"
#include "model/Source.h"
#include "platform/controllers/ArrayController.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/FloatingWidgetTestSupport.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Sorts the names, so a check depends on which objects are listed and not on the picker's own
// order. Expected lists must therefore be written in sorted order too.
QStringList shownNames(const SelectionListWidget &widget, const QString &key)
{
    QStringList names;
    for (ManagedObject *object : widget.arrayController()->arrangedObjects())
        names.append(object->valueForKey(key).toString());
    names.sort();
    return names;
}

// Gives each test four persons whose names overlap on purpose: "anna" is also part of "Hanna", and
// "Smith" differs from "Smíth" by an accent alone. A change to these names shifts the expected
// lists and the counts of 4 in the tests below.
class SelectionWidgetsTest : public FloatingWidgetFixture {
protected:
    void SetUp() override
    {
        FloatingWidgetFixture::SetUp();
        anna = person(u"Anna"_s, u"Smith"_s, true);
        hanna = person(u"Hanna"_s, u"Smíth"_s, true);
        obrien = person(u"Seán"_s, u"O'Brien"_s);
        karl = person(u"Karl"_s, u"Andersson"_s);
    }
    // Clears the field first, as keyClicks() adds to the text already there. The keys then arrive
    // one by one, as from a user. With an empty text the clearing is all that happens, which is
    // how the tests end a search.
    void type(SelectionListWidget &widget, const QString &text)
    {
        widget.searchField()->clear();
        QTest::keyClicks(widget.searchField(), text);
    }
    Person *anna = nullptr;
    Person *hanna = nullptr;
    Person *obrien = nullptr;
    Person *karl = nullptr;
};

TEST_F(SelectionWidgetsTest, EveryWordMustBeInTheNameInAnyOrderCaseAndAccent)
{
    PersonSelectionWidget picker(&context());
    picker.showAttachedToView(anchorView(), QSize(400, 300), 0);
    ASSERT_TRUE(picker.isOpen());
    // Words match as parts of the name, so "anna smi" finds Hanna Smíth too, while "hanna" leaves
    // Anna out. Blanks at the ends or doubled add no word, and a text of blanks filters nothing.
    // In the case with the quote, "sean" alone would match Seán, but the quote counts as a word
    // that no name holds.
    const struct {
        const char *typed;
        QStringList names;
    } cases[] = {
        {"", {u"Anna Smith"_s, u"Hanna Smíth"_s, u"Karl Andersson"_s, u"Seán O'Brien"_s}},
        {"   ", {u"Anna Smith"_s, u"Hanna Smíth"_s, u"Karl Andersson"_s, u"Seán O'Brien"_s}},
        {"smith  ANNA ", {u"Anna Smith"_s, u"Hanna Smíth"_s}},
        {"anna smi", {u"Anna Smith"_s, u"Hanna Smíth"_s}},
        {"hanna", {u"Hanna Smíth"_s}},
        {"o'brien", {u"Seán O'Brien"_s}},
        {"sean \"", {}},
        {"x", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString text = QString::fromUtf8(c.typed);
        type(picker, text);
        EXPECT_EQ(shownNames(picker, u"fullName"_s), c.names);
        QStringList byPredicate;
        // Asks the predicate directly about the same four persons, without the widget's list
        // between, so a list filtered in some other way than by the predicate would show up here.
        const Predicate predicate = picker.predicateForSearchString(text);
        for (Person *p : {anna, hanna, obrien, karl}) {
            if (predicate.evaluate(p))
                byPredicate.append(p->fullName());
        }
        byPredicate.sort();
        EXPECT_EQ(byPredicate, c.names) << "the list is what the picker's predicate keeps";
    }
}

TEST_F(SelectionWidgetsTest, PersonsLeftOutNeverAppear)
{
    PersonSelectionWidget picker(&context());
    // Set before the picker is shown. The search "anna" matches two persons, and leaving out Hanna
    // brings that down to one.
    picker.setFilteredPersons({hanna});
    picker.showAttachedToView(anchorView(), QSize(400, 300), 0);
    type(picker, u"anna"_s);
    EXPECT_EQ(shownNames(picker, u"fullName"_s), QStringList{u"Anna Smith"_s});
    // The new list replaces the earlier one instead of adding to it: Hanna comes back and Anna
    // goes, while "anna" is still in the search field.
    picker.setFilteredPersons({anna, karl});
    EXPECT_EQ(shownNames(picker, u"fullName"_s), QStringList{u"Hanna Smíth"_s}) << "applied at once";
    // With no search, the four persons less Anna and Karl remain, so the persons left out stay out
    // when the search changes.
    type(picker, QString());
    EXPECT_EQ(shownNames(picker, u"fullName"_s), (QStringList{u"Hanna Smíth"_s, u"Seán O'Brien"_s}));
}

TEST_F(SelectionWidgetsTest, ADoubleClickOnARowCommitsItAndOnNothingCommitsNothing)
{
    PersonSelectionWidget picker(&context());
    Person *committed = nullptr;
    int commits = 0;
    // Reads the selection inside the action, so the test also proves that the row is already
    // selected when the commit is reported.
    picker.setCommitAction([&] {
        ++commits;
        committed = picker.selectedPerson();
    });
    picker.showAttachedToView(anchorView(), QSize(400, 300), 0);
    type(picker, u"andersson"_s);
    QTableView *table = picker.tableView();
    ASSERT_EQ(table->model()->rowCount(), 1);
    // The single row is one row height tall, so four heights below its top is empty space in the
    // table.
    const QPoint below(40, table->rowViewportPosition(0) + 4 * table->rowHeight(0));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(commits, 0);
    const QPoint onRow = table->visualRect(table->model()->index(0, 4)).center();
    // A plain click comes first, as when a user picks the row and then double-clicks it. The count
    // of 1 afterwards covers both: together they commit once.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, onRow);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(committed, karl);
    EXPECT_FALSE(picker.isOpen());

    // The same picker is opened a second time after its commit closed it, and the table fetched
    // before is still the one in use.
    picker.showAttachedToView(anchorView(), QSize(400, 300), 0);
    type(picker, u"nobody"_s);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(commits, 1) << "an empty list commits nothing";
    QTest::keyClick(picker.searchField(), Qt::Key_Escape);
    EXPECT_FALSE(picker.isOpen());
}

TEST_F(SelectionWidgetsTest, SourcesMatchTheWholeTextOfTheirTitle)
{
    for (const char *title : {"Parish register of Västerås", "Register of the parish", "Census 1900"}) {
        auto *source = static_cast<Source *>(ContextOperations::createNewSource(context()));
        ASSERT_TRUE(source->setValueForKey(u"title"_s, QString::fromUtf8(title)).ok());
    }
    SourceSelectionWidget picker(&context());
    picker.showAttachedToView(anchorView(), QSize(400, 300), 0);
    // The typed text must occur as one run, whatever its case. "Register of the parish" holds both
    // words but not "parish reg", so it stays out.
    type(picker, u"PARISH REG"_s);
    EXPECT_EQ(shownNames(picker, u"title"_s), QStringList{u"Parish register of Västerås"_s});
    type(picker, u"VASTERAS"_s);
    EXPECT_EQ(shownNames(picker, u"title"_s), QStringList{u"Parish register of Västerås"_s});
    // Neither title contains this run: one reads "Parish register", the other has "of the" between
    // the two words.
    type(picker, u"register parish"_s);
    EXPECT_TRUE(shownNames(picker, u"title"_s).isEmpty()) << "the words in that order only";
}

TEST_F(SelectionWidgetsTest, TheObjectPickerListsTheChosenEntityAndMatchesSyntaxLiterally)
{
    ObjectSelectionWidget picker(&context());
    picker.setEntityNameToFetch(u"Person"_s);
    picker.showAttachedToView(anchorView(), QSize(400, 300), 0);
    EXPECT_EQ(picker.arrayController()->count(), 4);
    type(picker, u"o'brien"_s);
    EXPECT_EQ(picker.arrayController()->count(), 1);
    // The quote is searched for as a plain character. If it ended a string inside the predicate,
    // the rest could match everybody and the count would be 4.
    type(picker, u"\" OR 1=1"_s);
    EXPECT_EQ(picker.arrayController()->count(), 0);
    EXPECT_EQ(picker.selectedObject(), nullptr);
    type(picker, QString());
    EXPECT_EQ(picker.arrayController()->count(), 4) << "clearing shows everything again";
    // The search field is empty by now, so the drop from 4 to 0 comes from the entity alone: the
    // test has created no family.
    picker.setEntityNameToFetch(u"Family"_s);
    EXPECT_EQ(picker.arrayController()->count(), 0) << "changed at once while shown";
}

} // namespace
