// The person list's duplicate search as a user runs it in the main window of the imported sample,
// with the sample read in a second time so that every person has a twin: the selected person's
// twin is offered in the merge sheet and merged, and the list is left with one of them.

#include "app/panes/ButtonBarButton.h"
#include "app/shell/MainWindow.h"
#include "editing/duplicates/FoundSimilarPersonsMergeSheet.h"
#include "editing/persons/PersonListPane.h"
#include "editing/persons/PersonListPaneTableView.h"
#include "gedcom/reader/GedcomImporter.h"
#include "model/Person.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/TestData.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Fixture that opens the person list and answers the merge question by itself. The answer handler
// is set through a static function and so has to be taken back after each test.
class PersonListDuplicateSearchTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A failed ASSERT in the base class returns only from its own SetUp, so this keeps the
        // sidebar click from running without a usable window.
        if (HasFatalFailure())
            return;
        // Replaces the question put to the user, so that merging does not wait for an answer. Each
        // call is counted, which lets the test check how often it was asked.
        FoundSimilarPersonsMergeSheet::setMergeQuestion([this](QWidget *) {
            ++questions;
            return FoundSimilarPersonsMergeSheet::MergeAnswer::Merge;
        });
        clickSidebarItem(u"Persons"_s);
        pane = dynamic_cast<PersonListPane *>(currentPane());
        ASSERT_NE(pane, nullptr);
    }

    void TearDown() override
    {
        // The handler captures this fixture and would outlive it, so it is removed before the
        // fixture goes.
        FoundSimilarPersonsMergeSheet::setMergeQuestion({});
        SampleDocumentWindow::TearDown();
    }

    // Fetches anew on each call, so a call after the merge sees what is left and not an earlier
    // list.
    QList<Person *> persons()
    {
        QList<Person *> found;
        const Result<QList<ManagedObject *>> fetched =
            context().executeFetchRequest(FetchRequest(u"Person"_s));
        EXPECT_TRUE(fetched.ok());
        if (fetched)
            for (ManagedObject *object : *fetched)
                found.append(static_cast<Person *>(object));
        return found;
    }

    // The visible dialog holding the merge sheet's tables.
    static QDialog *mergeSheet()
    {
        // The sheet is recognised by a table it contains, and a dialog that is merely hidden is
        // passed over.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            if (dialog && dialog->isVisible() &&
                dialog->findChild<QTableWidget *>(u"personDictionaryTableView"_s))
                return dialog;
        }
        return nullptr;
    }

    PersonListPane *pane = nullptr;
    int questions = 0;
};

TEST_F(PersonListDuplicateSearchTest, TheSelectedPersonsTwinIsOfferedAndMerged)
{
    // A person of the sample whose name no one else has, with a birth date.
    Person *chosen = nullptr;
    // Taken before the second import, while a name can still be unique.
    const QList<Person *> before = persons();
    for (Person *person : before) {
        if (!person->birthDate() || person->fullName().trimmed().isEmpty())
            continue;
        const auto sameName = std::count_if(before.begin(), before.end(), [person](Person *other) {
            return other->fullName() == person->fullName();
        });
        // The count includes the person itself, so 1 means that nobody else has the name.
        if (sameName == 1) {
            chosen = person;
            break;
        }
    }
    ASSERT_NE(chosen, nullptr);
    const QString name = chosen->fullName();
    {
        // Reading the same file into the same context gives each person a second copy. The block
        // ends the importer's life before the list is used.
        GedcomImporter importer(context(), nullptr);
        ASSERT_TRUE(importer.importFileAtPath(TestData::path(u"gedcom/gramps-sample.ged"_s)).ok());
        context().processPendingChanges();
    }

    PersonListPaneTableView *table = pane->personListTableView();
    ASSERT_NE(table, nullptr);
    // Narrows the list by last name, or by first name where there is no last name. Relatives can
    // share the last name, so the rows are still compared by full name below.
    typeInto(pane->searchField(), chosen->lastName().isEmpty() ? chosen->firstName() : chosen->lastName());
    int row = -1;
    int rowsOfName = 0;
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        if (static_cast<Person *>(pane->personArrayController()->objectAt(r))->fullName() == name) {
            ++rowsOfName;
            if (row < 0)
                row = r;
        }
    }
    ASSERT_EQ(rowsOfName, 2) << "the person and its twin";
    clickRow(table, row, 5);
    // This can be the original or its copy, as both have the same name. The pointer is kept to
    // check later which of the two survives the merge.
    Person *selected = static_cast<Person *>(pane->personArrayController()->objectAt(row));

    ButtonBarButton *button = pane->findDuplicatedToMergeButton();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QDialog *sheet = mergeSheet();
    ASSERT_NE(sheet, nullptr) << "the duplicate button opens the merge sheet";
    EXPECT_EQ(sheet->parentWidget()->window(), static_cast<QWidget *>(window()));
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(sheet));

    auto *searched = sheet->findChild<QTableWidget *>(u"personDictionaryTableView"_s);
    auto *matches = sheet->findChild<QTableWidget *>(u"foundMatchesTableView"_s);
    ASSERT_TRUE(searched && matches);
    // The list shows at least two rows at this point, so a single row here means that the search
    // went by the selection and not by the whole list.
    ASSERT_EQ(searched->rowCount(), 1) << "only the selected person is searched";
    EXPECT_EQ(searched->item(0, 0)->text(), name);
    clickRow(searched, 0);
    int twin = -1;
    for (int r = 0; r < matches->rowCount(); ++r)
        if (matches->item(r, 0)->text() == name)
            twin = r;
    ASSERT_GE(twin, 0) << "the twin is among the matches";
    clickRow(matches, twin);
    EXPECT_TRUE(WidgetTest::saveScreenshot(sheet, u"person-list-duplicate-search"_s).ok());
    auto *merge = sheet->findChild<QPushButton *>(u"mergeButton"_s);
    ASSERT_TRUE(merge && merge->isEnabled());
    QTest::mouseClick(merge, Qt::LeftButton);
    EXPECT_EQ(questions, 1);

    // The direction of the merge matters: the match is merged into the searched person, so the
    // object selected in the list must still be alive.
    EXPECT_FALSE(selected->isDeleted()) << "the searched person is kept";
    int left = 0;
    // The name was copied into a string before the merge, so the comparison does not depend on a
    // person that may have been deleted.
    for (Person *person : persons())
        left += person->fullName() == name ? 1 : 0;
    EXPECT_EQ(left, 1) << "the twin was merged into the selected person";
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"closeButton"_s), Qt::LeftButton);
    int listed = 0;
    // The store was checked above, and this checks the list itself: its rows must have gone from
    // two to one without the search being entered again.
    for (int r = 0; r < table->model()->rowCount(); ++r)
        listed +=
            static_cast<Person *>(pane->personArrayController()->objectAt(r))->fullName() == name ? 1 : 0;
    EXPECT_EQ(listed, 1) << "the list shows the merged person once";
}

} // namespace
