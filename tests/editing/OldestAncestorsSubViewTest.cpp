// The oldest ancestors in the person editor of the imported sample: generation titles and persons,
// the count after the title, and a click on an ancestor opening that ancestor's editor.

#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneLayoutGridLeafNode.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionTopicTableView.h"
#include "editing/persons/EditPersonPane.h"
#include "editing/persons/EditPersonPane_OldestAncestors.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

} // namespace

// Opens the person editor in the sample's window and hands the tests its oldest-ancestors part.
class OldestAncestorsSubViewTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked before going on.
        if (HasFatalFailure())
            return;
        setDefault(u"EditPersonPaneV6_openFunctionPaneNames"_s, QVariant());
    }
    // Returns null if the current pane's content is not a pane container, or if the container has
    // no such sub view; a dynamic_cast of null stays null. Callers must check the result before
    // using it.
    EditPersonPane_OldestAncestors *openEditorFor(Person *person)
    {
        auto description = FunctionPaneDescription::create(u"EditPersonPane"_s, &context());
        // The person has to be in the description before it is appended, as appending is what
        // brings up the pane.
        description->localFunctionPaneAttributes().insert(u"personObject"_s,
                                                          KeyValueCoding::toVariant(person));
        path()->appendFunctionPaneWithFunctionPaneDescription(description);
        // Lets queued events run before the current pane is asked for its content.
        QCoreApplication::processEvents();
        auto *container = dynamic_cast<FunctionPaneContainerView *>(currentPane()->contentView());
        return container ? dynamic_cast<EditPersonPane_OldestAncestors *>(
                               container->functionPaneSubViewControllerWithName(
                                   u"EditPersonPane_OldestAncestors"_s))
                         : nullptr;
    }
};

TEST_F(OldestAncestorsSubViewTest, ListsTheDeepestAncestorsAndOpensOneOnAClick)
{
    // The sample person with the most listed oldest ancestors.
    Result<QList<ManagedObject *>> persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
    ASSERT_TRUE(persons);
    Person *chosen = nullptr;
    // Starting at 0 with a strict comparison means that a person without listed ancestors is never
    // chosen, and that the first of several equals wins. If nobody has any, chosen stays null.
    int most = 0;
    for (ManagedObject *object : *persons) {
        auto *person = static_cast<Person *>(object);
        int listed = 0;
        // The static search needs no open editor, so its total can serve as the expected value for
        // the view: generations of 2 and 3 persons count as 5.
        for (const QList<Person *> &generation :
             EditPersonPane_OldestAncestors::findOldestAncestorsForPerson(person))
            listed += static_cast<int>(generation.size());
        if (listed > most) {
            most = listed;
            chosen = person;
        }
    }
    ASSERT_NE(chosen, nullptr);
    EditPersonPane_OldestAncestors *ancestors = openEditorFor(chosen);
    ASSERT_NE(ancestors, nullptr);
    EXPECT_EQ(ancestors->numberOfItemsForDisplayName(), most);
    const auto &rows = ancestors->tableView()->items();
    ASSERT_FALSE(rows.empty());
    auto *title = dynamic_cast<AquaSelectionTopicTableView_TopicRow *>(rows.front().get());
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->title().startsWith(u"Generation "_s)) << title->title().toStdString();
    // Titles and persons share one list of rows, so persons are told apart by their row type.
    // firstPersonRow is an index into the whole list: for a title followed by two persons it is 1.
    int personRows = 0;
    int firstPersonRow = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (dynamic_cast<AquaSelectionTopicTableView_PersonRow *>(rows[i].get())) {
            ++personRows;
            if (firstPersonRow < 0)
                firstPersonRow = static_cast<int>(i);
        }
    }
    EXPECT_EQ(personRows, most);
    // Brought to the front so that the screenshot and the click below reach this sub view.
    ancestors->layoutGridLeafNode()->makeFrontmostController(ancestors);
    screenshot(u"oldest-ancestors"_s);

    // A click on an ancestor opens that ancestor's editor; no row stays selected.
    Person *ancestor =
        static_cast<AquaSelectionTopicTableView_PersonRow *>(rows[static_cast<size_t>(firstPersonRow)].get())
            ->person();
    // The ancestor was read from the row beforehand, because the click moves on to another pane.
    clickRow(ancestors->tableView(), firstPersonRow);
    // One entry for the editor opened first and one for the ancestor's. This is an ASSERT because
    // back() needs a non-empty list.
    ASSERT_EQ(pathTitles().size(), 2);
    EXPECT_EQ(pathTitles().back(), u"Person "_s + ancestor->fullName());
    auto *editor = dynamic_cast<EditPersonPane *>(currentPane());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->personObject(), ancestor);
}

// With no ancestors there must be no rows at all, not even a generation title, and the count must
// be 0.
TEST_F(OldestAncestorsSubViewTest, APersonWithoutParentsShowsTheEmptyText)
{
    Result<QList<ManagedObject *>> persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
    // The loop does not stop at the first hit, so the last person without a parent family is used;
    // any such person would do.
    Person *parentless = nullptr;
    for (ManagedObject *object : *persons) {
        if (static_cast<Person *>(object)->familiesWithPersonAsChild().isEmpty())
            parentless = static_cast<Person *>(object);
    }
    ASSERT_NE(parentless, nullptr);
    EditPersonPane_OldestAncestors *ancestors = openEditorFor(parentless);
    ASSERT_NE(ancestors, nullptr);
    EXPECT_TRUE(ancestors->tableView()->items().empty());
    EXPECT_EQ(ancestors->numberOfItemsForDisplayName(), 0);
    EXPECT_EQ(ancestors->tableView()->emptyListInformativeString(),
              u"No ancestors without parents were found."_s);
}
