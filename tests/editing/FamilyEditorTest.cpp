// The family list, the family editor with its partner, children and events views, the family
// event editor and the person editor's related families, as a user meets them in the main window
// of a document imported from the sample GEDCOM.

#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneSubViewContainerView.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/PathPaneDeferedWindowController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ButtonsOptionsWidget.h"
#include "app/ui/FloatingWidgetWindow.h"
#include "app/ui/PersonSelectionWidget.h"
#include "editing/families/EditFamilyEventPane.h"
#include "editing/families/EditFamilyEventPane_StandardInfo.h"
#include "editing/families/EditFamilyPane.h"
#include "editing/families/EditFamilyPane_Childs.h"
#include "editing/families/EditFamilyPane_FamilyEvents.h"
#include "editing/families/EditFamilyPane_PersonView.h"
#include "editing/families/FamilyListPane.h"
#include "editing/media/AddMediaController.h"
#include "editing/media/EditMediaPicturePane.h"
#include "editing/media/EditMediaURLPane.h"
#include "editing/media/MediaEditing.h"
#include "editing/persons/EditPersonPane.h"
#include "editing/persons/EditPersonPane_RelatedFamilies.h"
#include "editing/persons/PersonListPane.h"
#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaPicture.h"
#include "model/Person.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/Predicate.h"
#include "tests/editing/EditorTestHelpers.h"
#include "tests/editing/MediaTestFiles.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using EditorTest::subView;

// Finds the column by its identifier, so the checks hold whatever order the columns stand in. The
// cast is unchecked: the view's model has to be an ArrayTableModel itself, not a proxy wrapped
// round one.
QString cellText(const QAbstractItemView *view, int row, const QString &identifier)
{
    auto *model = static_cast<const ArrayTableModel *>(view->model());
    return model->index(row, model->columnForIdentifier(identifier)).data().toString();
}

using EditorTest::actionTitled;

// The pane changes of the pull-downs and rows run on the next pass of the event loop.
void settle()
{
    // Work that runs in one pass may queue more for a later one, so a single pass could return
    // half way through a pane change. The number of passes is fixed: a longer chain of queued
    // steps would not be finished when this returns.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// The fixture's helpers reach panes the way a user does, through the sidebar, the search field,
// the toolbar and a double click, and answer the pane that is then on top, or null if it is of
// another class. After a pane has been taken off the path, several tests ask for the current pane
// and its sub views again instead of keeping their earlier pointers.
class FamilyEditorTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A fatal failure in the base class ends only that function, not the set-up as a whole.
        // Without this check the lines below would go on with a window that was not brought up.
        if (HasFatalFailure())
            return;
        // Each key is given an invalid QVariant, so that what one test leaves in the preferences
        // does not reach the next. The first test, for instance, ends with the partner label style
        // set to 2, and others count on the titles Man and Woman.
        for (const char *key :
             {"EditFamilyPaneV3_openFunctionPaneNames", "EditPersonEventPaneV3_openFunctionPaneNames",
              "EditPersonPaneV6_openFunctionPaneNames", "FamilyEventsArrayControllerV5",
              "FamilyChildsArrayControllerV4", "EditFamilyPane_FamilyListPane_ArrayControllerPreferencesV2",
              "editInsertedObjects", "familyMemberLabelDisplayStyle"})
            setDefault(QString::fromUtf8(key), QVariant());
        // The tests count alerts, and some expect none. With the warning switched off, the missing
        // alert for an empty family or a removed child would prove nothing.
        setDefault(u"showRemoveItemsWarning"_s, true);
    }

    // Answers null when the sidebar item leads to a pane of another class, so callers check the
    // result before they use it.
    FamilyListPane *openFamilyList()
    {
        clickSidebarItem(u"Families"_s);
        return dynamic_cast<FamilyListPane *>(currentPane());
    }

    // The family list filtered by the text, then the first family opened by a double click.
    EditFamilyPane *openFamily(const char *filter)
    {
        FamilyListPane *list = openFamilyList();
        if (!list)
            return nullptr;
        typeInto(list->searchField(), QString::fromUtf8(filter));
        // Stops before the double click when the filter leaves nothing, as there is no row 0 then.
        // If several families match, the list's current order decides which one opens, so callers
        // pass a text that singles out the family they want.
        if (list->familyArrayController()->count() < 1)
            return nullptr;
        doubleClickRow(list->familyListTableView(), 0, 4);
        return dynamic_cast<EditFamilyPane *>(currentPane());
    }

    // Presses the toolbar's own button for the action instead of triggering the action, so the
    // button's wiring is tested too. If the toolbar has no such action nothing is clicked, and the
    // answer is whatever family editor was already on top, or null.
    EditFamilyPane *addFamily()
    {
        QToolBar *toolbar = window()->toolbar();
        for (QAction *action : toolbar->actions()) {
            if (action->objectName() == u"AddFamily"_s)
                QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
        }
        return dynamic_cast<EditFamilyPane *>(currentPane());
    }

    // Compares the whole name exactly, case included, over every person of the context. The
    // request sets no order, so when two persons share a name the caller cannot choose which one
    // comes back; the related families test therefore picks its person by relations as well.
    Person *personNamed(const char *name)
    {
        FetchRequest request(u"Person"_s);
        const auto persons = context().executeFetchRequest(request);
        // A failed fetch is read as an empty list, so it ends in null just as an unknown name
        // does.
        for (ManagedObject *object : persons ? *persons : QList<ManagedObject *>()) {
            auto *person = static_cast<Person *>(object);
            if (person->fullName() == QString::fromUtf8(name))
                return person;
        }
        return nullptr;
    }

    // Drags the data over the sub view's frame and drops it there, as the window system delivers a
    // drag from another window. Answers whether the frame accepted the drag.
    static bool dropOnto(BaseFunctionPaneContainerSubViewController *subView, QMimeData *data)
    {
        QWidget *frame = subView->view();
        const QPoint centre = frame->rect().center();
        // The event is sent, not posted, so it has been handled when sendEvent returns and its
        // accepted flag can be read at once. The data is merely lent to the event: the caller
        // keeps it and may use it for several drops.
        QDragEnterEvent enter(centre, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &enter);
        // The window system delivers no drop to a widget that refused the drag, so none is sent
        // here either. False can thus mean a refusal on entering or one at the drop itself.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(centre), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &drop);
        return drop.isAccepted();
    }
};

// The numbers rest on the sample: 15 families, one of which matches the child's name. That family
// is kept as a pointer from the first search, and the later search and the opened editor are
// compared with it, so they have to yield the very same object and not just an equal name.
TEST_F(FamilyEditorTest, TheListFiltersByPartnersAndChildrenAndOpensTheFamily)
{
    FamilyListPane *list = openFamilyList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->familyArrayController()->count(), 15) << "the sample's families";
    EXPECT_EQ(pathTitles(), QStringList{u"Families"_s});
    QHeaderView *header = list->familyListTableView()->horizontalHeader();
    // Asks the model for the header text on each call, so a changed label style is seen without
    // waiting for the header view to be painted again.
    const auto title = [&](const char *identifier) {
        const int column = list->tableModel()->columnForIdentifier(QString::fromUtf8(identifier));
        return list->tableModel()->headerData(column, Qt::Horizontal).toString();
    };
    EXPECT_EQ(title("man"), u"Man"_s);
    EXPECT_EQ(title("marriagedate"), u"Marriage"_s);
    EXPECT_FALSE(header->isHidden());

    // "Hanna" is only a child's name: her parents' family is found.
    typeInto(list->searchField(), u"Hanna"_s);
    ASSERT_EQ(list->familyArrayController()->count(), 1);
    auto *found = static_cast<Family *>(list->familyArrayController()->arrangedObjects().front());
    EXPECT_EQ(found->man()->fullName(), u"Martin Smith"_s);
    EXPECT_TRUE(found->stringWithAllChildNames().contains(u"Hanna"_s));
    settle();
    screenshot(u"family-list-filtered"_s);

    // Two words may be matched by different members: the woman and a child.
    list->searchField()->clear();
    // Each word has to be found, but not in the same name, and the lower case input still finds
    // capitalised names.
    typeInto(list->searchField(), u"jefferson ingar"_s);
    ASSERT_EQ(list->familyArrayController()->count(), 1);
    EXPECT_EQ(list->familyArrayController()->arrangedObjects().front(), found);
    list->searchField()->clear();
    // Taken as plain words this matches no family. Spliced into a filter expression, the part
    // after OR would be true for every family and the list could show all 15.
    typeInto(list->searchField(), u"Hanna OR 1=1"_s);
    EXPECT_EQ(list->familyArrayController()->count(), 0) << "the words are text, not filter syntax";
    list->searchField()->clear();
    EXPECT_EQ(list->familyArrayController()->count(), 15);

    // The partner columns are retitled while the list is open; an unknown style keeps the titles.
    setDefault(u"familyMemberLabelDisplayStyle"_s, 1);
    EXPECT_EQ(title("man"), u"Partner 1"_s);
    EXPECT_EQ(title("woman"), u"Partner 2"_s);
    // The order of the two styles matters: because 1 was set first, the unchanged title shows that
    // an unknown style leaves the present titles alone and does not fall back to Man and Woman.
    setDefault(u"familyMemberLabelDisplayStyle"_s, 2);
    EXPECT_EQ(title("woman"), u"Partner 2"_s);
    settle();
    screenshot(u"family-list"_s);

    typeInto(list->searchField(), u"Hanna"_s);
    doubleClickRow(list->familyListTableView(), 0, 4);
    auto *editor = dynamic_cast<EditFamilyPane *>(currentPane());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->familyObject(), found);
    EXPECT_EQ(pathTitles().last(), u"Family "_s + found->familyName());
}

// The filter keeps each family's folded names: renaming a partner or a child while the list is
// filtered shows or hides their families at once, as the per-word predicate over the names finds.
TEST_F(FamilyEditorTest, TheFilterFollowsRenamedChildrenAndPartners)
{
    FamilyListPane *list = openFamilyList();
    ASSERT_NE(list, nullptr);
    typeInto(list->searchField(), u"Hanna"_s);
    ASSERT_EQ(list->familyArrayController()->count(), 1);
    auto *family = static_cast<Family *>(list->familyArrayController()->arrangedObjects().front());
    Person *hanna = nullptr;
    // The filter has already established that the word occurs in this family, but it may stand in
    // any member's name, so the child who carries it is looked up here.
    for (Person *child : family->allChildsInFamily()) {
        if (child->fullName().contains(u"Hanna"_s))
            hanna = child;
    }
    ASSERT_NE(hanna, nullptr);
    ObjectContext *context = family->context();
    // The first names are kept so that both renames can be undone step by step; the last check
    // expects an empty list once the word is gone from every name again.
    const QString hannaFirstName = hanna->firstName();
    const QString manFirstName = family->man()->firstName();

    // A set, because these checks ask which families are shown and not in which order.
    const auto arranged = [&] {
        const auto &objects = list->familyArrayController()->arrangedObjects();
        return QSet<ManagedObject *>(objects.cbegin(), objects.cend());
    };
    // Asks the store the same question without going through the list, as a yardstick for its
    // filter. The word fills all three placeholders, and [cd] makes the match ignore case and
    // accents. Both results are dereferenced unchecked, so the expression has to parse and the
    // fetch has to succeed.
    const auto byPredicate = [&](const QString &word) {
        const Result<Predicate> predicate = Predicate::parse(
            QString::fromUtf8("man.fullName CONTAINS[cd] %@ OR woman.fullName CONTAINS[cd] %@ OR "
                              "stringWithAllChildNames CONTAINS[cd] %@"),
            {word, word, word});
        const Result<QList<ManagedObject *>> found =
            context->executeFetchRequest(FetchRequest(u"Family"_s, *predicate));
        return QSet<ManagedObject *>(found->cbegin(), found->cend());
    };

    list->searchField()->clear();
    // The word is typed with an accent while the names are later set without one, so the family is
    // found only if accents are folded away. The list being empty first shows that no sample name
    // holds the word.
    typeInto(list->searchField(), u"Zebulón"_s);
    EXPECT_TRUE(arranged().isEmpty());
    hanna->setFirstName(u"Zebulon"_s);
    // The list follows the rename when the context processes its pending changes. It is checked
    // straight afterwards, with no pass of the event loop between, so a delayed update would fail
    // here.
    context->processPendingChanges();
    EXPECT_EQ(arranged(), QSet<ManagedObject *>{family}) << "the renamed child's family is found";

    // Both names change in one batch: the word leaves the child and arrives at the man. The family
    // has to stay in the list, which a filter that looked at the child's change alone would get
    // wrong.
    family->man()->setFirstName(u"Zebulon"_s);
    hanna->setFirstName(hannaFirstName);
    context->processPendingChanges();
    // Membership is checked here rather than equality, because the man is also a child in his
    // parents' family and that family now matches through its children's names. The comparison
    // with the predicate then covers the whole set.
    EXPECT_TRUE(arranged().contains(family)) << "now the man's name holds the word";
    EXPECT_EQ(arranged(), byPredicate(u"Zebulón"_s));
    family->man()->setFirstName(manFirstName);
    context->processPendingChanges();
    EXPECT_TRUE(arranged().isEmpty());
}

// The steps build on each other. The filter and selection made at the start are what the return
// from the editor has to restore, and the family has to survive the cancelled removal so that it
// can be opened at all.
TEST_F(FamilyEditorTest, TheListRemovesAfterAQuestionNumbersAncestorsAndKeepsItsFilterAndSelection)
{
    FamilyListPane *list = openFamilyList();
    ASSERT_NE(list, nullptr);
    typeInto(list->searchField(), u"Hanna"_s);
    ASSERT_EQ(list->familyArrayController()->count(), 1);
    auto *family = static_cast<Family *>(list->familyArrayController()->arrangedObjects().front());
    clickRow(list->familyListTableView(), 0, 4);
    EXPECT_TRUE(list->removeButton()->isEnabled());

    // The family's ancestors are numbered from its couple: man 2, woman 3, children 1.
    ASSERT_TRUE(list->familyListTableView()->setKekuleNumber());
    // In this numbering the father of person n is 2n and the mother 2n + 1. With the children as
    // 1, the man gets 2 * 1 = 2 and the woman 2 * 1 + 1 = 3. Brothers and sisters share the number
    // 1, since they have the same ancestors.
    EXPECT_EQ(family->man()->kekule(), 2);
    EXPECT_EQ(family->woman()->kekule(), 3);
    for (Person *child : family->allChildsInFamily())
        EXPECT_EQ(child->kekule(), 1) << child->fullName().toStdString();

    // A family that holds something is removed only after the question; Cancel keeps it.
    alertAnswers = {1};
    // The answer is queued before the click because the question is asked while the click is being
    // handled. Here 1 is Cancel; the events test queues 0 to let a removal go ahead.
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    ASSERT_EQ(alertMessages.size(), 1);
    EXPECT_TRUE(alertMessages.front().contains(family->familyName()));
    EXPECT_FALSE(family->isDeleted());

    // Leaving for the editor and coming back keeps the filter and the selected family.
    doubleClickRow(list->familyListTableView(), 0, 4);
    ASSERT_NE(dynamic_cast<EditFamilyPane *>(currentPane()), nullptr);
    ASSERT_TRUE(path()->removeLastFunctionPane());
    // The pane is fetched again, as the list on top after the return need not be the object that
    // was left. That is why the filter text and the selection are worth checking: they may have
    // had to be carried over to a new pane.
    list = dynamic_cast<FamilyListPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->searchField()->text(), u"Hanna"_s);
    EXPECT_EQ(list->familyArrayController()->selectedObjects(), QList<ManagedObject *>{family});

    // An empty new family goes without a question.
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    // A new family has no names yet, so a filter left in place would hide the row that was just
    // added.
    EXPECT_TRUE(list->searchField()->text().isEmpty()) << "adding clears the filter";
    EXPECT_EQ(list->familyArrayController()->count(), 16);
    // The remove button acts on the selection, so the new family has to be the one thing selected
    // before it is pressed. The count goes from 15 to 16 and back to 15.
    ASSERT_EQ(list->familyArrayController()->selectedObjects().size(), 1);
    ManagedObject *added = list->familyArrayController()->selectedObjects().front();
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    // Still the one message from the cancelled removal above: the log is not cleared in between,
    // so an unchanged size means that no second question was asked.
    EXPECT_EQ(alertMessages.size(), 1);
    EXPECT_TRUE(added->isDeleted());
    EXPECT_EQ(list->familyArrayController()->count(), 15);
}

TEST_F(FamilyEditorTest, TheDuplicateSearchOfFamiliesListsTheirMembersFamilyByFamily)
{
    Family *hanna = nullptr;
    Family *childless = nullptr;
    FetchRequest request(u"Family"_s);
    const Result<QList<ManagedObject *>> fetched = context().executeFetchRequest(request);
    ASSERT_TRUE(fetched);
    // The loop runs to the end, so the last childless couple it meets is the one used. Which
    // couple that is does not matter, since the expected list below is built from the same
    // pointer.
    for (ManagedObject *object : *fetched) {
        auto *family = static_cast<Family *>(object);
        if (family->stringWithAllChildNames().contains(u"Hanna"_s))
            hanna = family;
        else if (family->childRelations().isEmpty() && family->man() && family->woman())
            childless = family;
    }
    ASSERT_TRUE(hanna && childless);
    // No family of this shape is looked for in the sample, so one is made: no partners, and a
    // child who already belongs to the first family. It covers the missing partners and the
    // repeated person in one go.
    Family *onlyChildren = ContextOperations::createNewFamily(context());
    Person *child = hanna->allChildsInFamily().front();
    onlyChildren->addChildToFamily(child);
    context().processPendingChanges();

    const QList<Person *> persons =
        FamilyListPane::personsForDuplicateSearch({hanna, childless, onlyChildren});
    // The expected order is man, woman, then children, for one family after another in the order
    // they were passed. The shared child stands among the first family's children and again at the
    // very end, so the result must not be reduced to distinct persons.
    QList<Person *> expected{hanna->man(), hanna->woman()};
    expected += hanna->allChildsInFamily();
    expected += {childless->man(), childless->woman(), child};
    EXPECT_EQ(persons, expected)
        << "a family without partners gives its children; a person of two families twice";
}

// The chart's sidebar item shows the same pane class in another role. Buttons that the role lacks
// are null, not just disabled, so code that works with this pane has to test them before use; the
// menu for the selected objects is null as well.
TEST_F(FamilyEditorTest, TheChooserRoleOffersOnlyEditAndSearch)
{
    clickSidebarItem(u"Family Chart"_s);
    auto *list = dynamic_cast<FamilyListPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->addButton(), nullptr);
    EXPECT_EQ(list->removeButton(), nullptr);
    ASSERT_NE(list->editButton(), nullptr);
    EXPECT_EQ(list->menuForSelectedObjects({}), nullptr);
    EXPECT_EQ(list->familyArrayController()->count(), 15);
}

TEST_F(FamilyEditorTest, TheEditorShowsThePartnersAndRenamingTheManRetitlesIt)
{
    EditFamilyPane *editor = openFamily("Hanna");
    ASSERT_NE(editor, nullptr);
    auto *man = subView<EditFamilyPane_ManPersonView>(editor, "EditFamilyPane_ManPersonView");
    auto *woman = subView<EditFamilyPane_WomanPersonView>(editor, "EditFamilyPane_WomanPersonView");
    ASSERT_NE(man, nullptr);
    ASSERT_NE(woman, nullptr);
    ASSERT_NE(subView<EditFamilyPane_Childs>(editor, "EditFamilyPane_Childs"), nullptr);
    ASSERT_NE(subView<EditFamilyPane_FamilyEvents>(editor, "EditFamilyPane_FamilyEvents"), nullptr);
    // Page 0 of the tab view is the one with the person's fields and page 1 the one for an empty
    // place. The drag test sees it move from 1 to 0 when a person arrives and back when he or she
    // is removed.
    EXPECT_EQ(man->noPersonTabView()->currentIndex(), 0);
    EXPECT_EQ(man->fieldForKey(u"firstName"_s)->text(), u"Martin"_s);
    EXPECT_EQ(woman->fieldForKey(u"lastName"_s)->text(), u"Jefferson"_s);
    EXPECT_EQ(man->displayName(), u"Man"_s);
    EXPECT_EQ(woman->displayName(), u"Woman"_s);
    EXPECT_EQ(man->view()->height(), 284 - 4) << "fixed, inside the grid's margin";
    // Add and pick only for an empty place; the ancestor chart opens from here.
    EXPECT_FALSE(man->addButton()->isEnabled());
    EXPECT_FALSE(man->searchButton()->isEnabled());
    EXPECT_TRUE(man->removeButton()->isEnabled());
    EXPECT_TRUE(editor->buttonForPane(u"AncestorChartPane"_s)->isEnabled());
    EXPECT_TRUE(editor->buttonForPane(u"DescendantChartPane"_s)->isEnabled());
    EXPECT_TRUE(editor->buttonForPane(u"GenogramChartPane"_s)->isEnabled());
    EXPECT_EQ(editor->personForQuickNavigation(), editor->familyObject()->man());
    settle();
    screenshot(u"family-editor"_s);

    QLineEdit *firstName = man->fieldForKey(u"firstName"_s);
    // Selecting everything first makes the typing replace the old name. The new one holds an
    // ampersand and tags to show that it reaches the model and the title as typed, neither escaped
    // nor read as markup.
    firstName->selectAll();
    typeInto(firstName, u"Morten & <i>Co</i>"_s);
    // Leaving the field is what commits the edit, so the model is read after the Tab and not after
    // the typing.
    QTest::keyClick(firstName, Qt::Key_Tab);
    EXPECT_EQ(editor->familyObject()->man()->firstName(), u"Morten & <i>Co</i>"_s);
    EXPECT_EQ(pathTitles().last(), u"Family Morten & <i>Co</i> Smith / Elna Jefferson"_s);

    // Birth and death are written into the person's events.
    Person *elna = editor->familyObject()->woman();
    QLineEdit *deathDate = woman->fieldForKey(u"deathDate"_s);
    typeInto(deathDate, u"3 MAR 1870"_s);
    QTest::keyClick(deathDate, Qt::Key_Tab);
    // Read from the person and not from the field, which would show the typed text even if nothing
    // had been written to the model.
    EXPECT_EQ(elna->deathDate(), u"3 MAR 1870"_s);
    QLineEdit *deathPlace = woman->fieldForKey(u"deathPlace"_s);
    deathPlace->selectAll();
    typeInto(deathPlace, u"Lund"_s);
    QTest::keyClick(deathPlace, Qt::Key_Tab);
    EXPECT_EQ(elna->deathPlace(), u"Lund"_s);
}

TEST_F(FamilyEditorTest, ThePartnerPullDownReplacesThePaneAndTheParentsPullDownAppends)
{
    EditFamilyPane *editor = openFamily("Hanna");
    ASSERT_NE(editor, nullptr);
    Family *family = editor->familyObject();
    Person *martin = family->man();
    auto *man = subView<EditFamilyPane_ManPersonView>(editor, "EditFamilyPane_ManPersonView");
    ASSERT_NE(man, nullptr);
    // The length of the path tells the two ways of opening apart: the parents' family goes on top
    // and gives depth + 1, while moving to another partner's family puts a new pane in the place
    // of this one and leaves depth as it is.
    const int depth = int(path()->functionPaneDescriptions().size());

    // His parents' family opens on top of this one.
    QMenu *parents = man->parentsPopUp()->menu();
    ASSERT_EQ(martin->familiesWithPersonAsChild().size(), 1);
    Family *parentsFamily = martin->familiesWithPersonAsChild().front();
    EXPECT_EQ(man->parentsPopUp()->text(), u"Parents (1)"_s);
    QAction *toParents = actionTitled(parents, parentsFamily->objectDescription());
    ASSERT_NE(toParents, nullptr);
    toParents->trigger();
    settle();
    auto *top = dynamic_cast<EditFamilyPane *>(currentPane());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->familyObject(), parentsFamily);
    EXPECT_EQ(int(path()->functionPaneDescriptions().size()), depth + 1);
    ASSERT_TRUE(path()->removeLastFunctionPane());

    // With the woman's place taken, a new partner makes a new family that replaces this pane.
    editor = dynamic_cast<EditFamilyPane *>(currentPane());
    ASSERT_NE(editor, nullptr);
    // The sub view is looked up again because the path has changed twice since the first look-up,
    // once to the parents' family and once back.
    man = subView<EditFamilyPane_ManPersonView>(editor, "EditFamilyPane_ManPersonView");
    EXPECT_EQ(man->partnerPopUp()->text(), u"Partners (1)"_s);
    QMenu *partners = man->partnerPopUp()->menu();
    QAction *current = actionTitled(partners, family->woman()->fullNameWithKekule());
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->isChecked());
    EXPECT_FALSE(current->isEnabled()) << "the edited family cannot be chosen";
    QAction *add = actionTitled(partners, u"Add Partner"_s);
    ASSERT_NE(add, nullptr);
    add->trigger();
    settle();
    auto *replaced = dynamic_cast<EditFamilyPane *>(currentPane());
    ASSERT_NE(replaced, nullptr);
    // The edited family keeps its woman. The new partner goes into a separate family that shares
    // just the man with it, which is why his pull-down counts one partner before this step and two
    // after it.
    EXPECT_NE(replaced->familyObject(), family);
    EXPECT_EQ(replaced->familyObject()->man(), martin);
    ASSERT_NE(replaced->familyObject()->woman(), nullptr);
    EXPECT_TRUE(replaced->familyObject()->woman()->isFemale());
    EXPECT_EQ(int(path()->functionPaneDescriptions().size()), depth);

    // Back to Elna's family sideways, through the pull-down of the new family.
    man = subView<EditFamilyPane_ManPersonView>(replaced, "EditFamilyPane_ManPersonView");
    ASSERT_NE(man, nullptr);
    settle();
    EXPECT_EQ(man->partnerPopUp()->text(), u"Partners (2)"_s);
    QAction *toElna = actionTitled(man->partnerPopUp()->menu(), family->woman()->fullNameWithKekule());
    ASSERT_NE(toElna, nullptr);
    // The same entry was disabled further up. The lock belongs to the family being edited and not
    // to the partner, so it has moved on now that another family is open.
    EXPECT_TRUE(toElna->isEnabled());
    toElna->trigger();
    settle();
    editor = dynamic_cast<EditFamilyPane *>(currentPane());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->familyObject(), family);
    EXPECT_EQ(int(path()->functionPaneDescriptions().size()), depth);
}

TEST_F(FamilyEditorTest, APersonDraggedFromAnotherWindowFillsAnEmptyPlaceButAMemberIsRefused)
{
    EditFamilyPane *editor = addFamily();
    ASSERT_NE(editor, nullptr);
    Family *family = editor->familyObject();
    auto *man = subView<EditFamilyPane_ManPersonView>(editor, "EditFamilyPane_ManPersonView");
    auto *woman = subView<EditFamilyPane_WomanPersonView>(editor, "EditFamilyPane_WomanPersonView");
    auto *children = subView<EditFamilyPane_Childs>(editor, "EditFamilyPane_Childs");
    ASSERT_TRUE(man && woman && children);
    EXPECT_EQ(pathTitles().last(), u"Family"_s);
    EXPECT_EQ(man->noPersonTabView()->currentIndex(), 1);
    EXPECT_EQ(man->noPersonLabel()->text(), man->noPersonText());
    EXPECT_TRUE(man->addButton()->isEnabled());
    EXPECT_FALSE(man->editButton()->isEnabled());
    EXPECT_FALSE(man->partnerPopUp()->isEnabled());
    settle();
    screenshot(u"family-editor-empty"_s);

    // A person list in a window of its own, as the user opens one to drag from.
    auto description = FunctionPaneDescription::create(u"PersonListPane"_s, &context());
    description->localFunctionPaneAttributes().insert(u"followUpPaneClassName"_s, u"EditPersonPane"_s);
    document()->newPathPaneDeferedWindowForFunctionPaneDescription(description);
    ASSERT_FALSE(document()->deferedWindows().empty());
    // The window just asked for is taken as the last of the document's windows. Its list runs in
    // its own path, so the family editor in the main window stays open as the place to drop on.
    auto *persons = dynamic_cast<PersonListPane *>(
        document()->deferedWindows().back()->pathPaneContainerController()->currentPaneController());
    ASSERT_NE(persons, nullptr);
    typeInto(persons->searchField(), u"Hanna Smith"_s);
    ASSERT_EQ(persons->personArrayController()->count(), 1);
    // The drag data is owned here and serves three drops: it is accepted on the man's place, then
    // refused on the woman's place and on the children.
    std::unique_ptr<QMimeData> hanna(persons->personListTableView()->mimeDataForRows({0}));
    Person *dragged = static_cast<Person *>(persons->personArrayController()->arrangedObjects().front());

    // A woman dropped on the man's place is taken as she is; the view then reads as the woman's.
    EXPECT_TRUE(dropOnto(man, hanna.get()));
    EXPECT_EQ(family->man(), dragged);
    EXPECT_EQ(man->noPersonTabView()->currentIndex(), 0);
    EXPECT_EQ(man->displayName(), u"Woman"_s);
    // With one place filled the title holds that one name, without the slash that stands between
    // two partners.
    EXPECT_EQ(pathTitles().last(), u"Family Hanna Smith"_s);

    // The same person again, as the woman or as a child, is refused.
    EXPECT_FALSE(dropOnto(woman, hanna.get()));
    // The model is checked besides the answer of the drop, as a refusal must leave nothing behind
    // in the family.
    EXPECT_EQ(family->woman(), nullptr);
    EXPECT_FALSE(dropOnto(children, hanna.get()));
    EXPECT_TRUE(family->childRelations().isEmpty());

    // Another person becomes a child by a drop.
    persons->searchField()->clear();
    typeInto(persons->searchField(), u"Magnes"_s);
    ASSERT_EQ(persons->personArrayController()->count(), 1);
    std::unique_ptr<QMimeData> magnes(persons->personListTableView()->mimeDataForRows({0}));
    EXPECT_TRUE(dropOnto(children, magnes.get()));
    ASSERT_EQ(family->allChildsInFamily().size(), 1);
    EXPECT_EQ(family->allChildsInFamily().front()->fullName(), u"Magnes Smith"_s);
    EXPECT_EQ(children->tableView()->model()->rowCount(), 1);

    // Removing the person who holds data only empties the place.
    QTest::mouseClick(man->removeButton(), Qt::LeftButton);
    EXPECT_EQ(family->man(), nullptr);
    EXPECT_FALSE(dragged->isDeleted());
    EXPECT_EQ(man->noPersonTabView()->currentIndex(), 1);
    // A new, still empty person added and removed again is gone.
    QTest::mouseClick(woman->addButton(), Qt::LeftButton);
    Person *added = family->woman();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->isFemale());
    EXPECT_EQ(added->lastName(), u"Smith"_s) << "the child's last name";
    EXPECT_FALSE(woman->addButton()->isEnabled());
    // The last name filled in when the person was added counts as data. It is cleared so that the
    // person is truly empty and gets deleted, whereas the person removed from the man's place
    // above held data and was kept.
    added->setLastName(QString());
    QTest::mouseClick(woman->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(added->isDeleted());
}

// The row count runs through the whole test: 4 children from the sample, 5 after adding, 6 after
// picking, and 5 again after removing the added one. The last figure is also the number of
// siblings handed to the child's editor at the end.
TEST_F(FamilyEditorTest, ChildrenAreAddedPickedReorderedOpenedAndTyped)
{
    EditFamilyPane *editor = openFamily("Hanna");
    ASSERT_NE(editor, nullptr);
    Family *family = editor->familyObject();
    auto *children = subView<EditFamilyPane_Childs>(editor, "EditFamilyPane_Childs");
    ASSERT_NE(children, nullptr);
    QAbstractItemView *table = children->tableView();
    ASSERT_EQ(table->model()->rowCount(), 4);
    EXPECT_EQ(children->numberOfItemsForDisplayName(), 4);
    EXPECT_FALSE(children->jumpToFamilyButtonView()->isEnabled());

    // Oldest first until the user sorts otherwise.
    for (int row = 1; row < 4; ++row) {
        // Neighbouring rows are compared in pairs, and equal dates pass, so children with the same
        // date may stand in either order.
        auto *before =
            static_cast<ChildRelation *>(children->arrayController()->arrangedObjects().at(row - 1));
        auto *after = static_cast<ChildRelation *>(children->arrayController()->arrangedObjects().at(row));
        EXPECT_LE(before->childBirthDateAsDate(), after->childBirthDateAsDate());
    }

    // A new child takes the family's last name and is selected.
    QTest::mouseClick(children->addButton(), Qt::LeftButton);
    ASSERT_EQ(table->model()->rowCount(), 5);
    // The rows hold relations and not persons, so the person is reached through child(). The same
    // holds wherever this test sets or reads the selection of the table.
    const QList<ManagedObject *> selected = children->selectedObjects();
    ASSERT_EQ(selected.size(), 1);
    Person *newChild = static_cast<ChildRelation *>(selected.front())->child();
    EXPECT_EQ(newChild->lastName(), u"Smith"_s);

    // Pick an existing person; the family's members are not offered.
    QTest::mouseClick(children->searchButton(), Qt::LeftButton);
    PersonSelectionWidget *picker = children->personSelectionWidget();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isOpen());
    for (Person *member : family->allPersonsInFamily())
        EXPECT_EQ(picker->arrayController()->indexOf(member), -1) << member->fullName().toStdString();
    QTest::keyClicks(picker->searchField(), u"Magnes"_s);
    ASSERT_EQ(picker->arrayController()->count(), 1);
    QTableView *pickerTable = picker->tableView();
    const QPoint centre = pickerTable->visualRect(pickerTable->model()->index(0, 4)).center();
    // The click selects the row and the double click on the same spot chooses it, which takes the
    // table from 5 rows to 6.
    QTest::mouseClick(pickerTable->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(pickerTable->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(table->model()->rowCount(), 6);
    EXPECT_TRUE(family->isChildInFamily(personNamed("Magnes Smith")));

    // Reorder by the name column, both ways.
    const int nameColumn = children->tableModel()->columnForIdentifier(u"name"_s);
    QHeaderView *header = static_cast<QTableView *>(table)->horizontalHeader();
    // The click lands ten pixels inside the column, because a press close to a section's border is
    // taken as the start of a resize and not as a request to sort.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(nameColumn) + 10, header->height() / 2));
    QStringList names;
    for (int row = 0; row < 6; ++row)
        names.append(cellText(table, row, u"name"_s));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    // The test leaves open which direction the first click gives: the names may match the sorted
    // list or, after the reversal in place, its opposite. What is fixed is that the second click
    // yields exactly the reverse of the first.
    const bool ascending = names == sorted;
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_TRUE(ascending || names == sorted) << names.join(u", "_s).toStdString();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(nameColumn) + 10, header->height() / 2));
    QStringList again;
    for (int row = 0; row < 6; ++row)
        again.append(cellText(table, row, u"name"_s));
    std::reverse(again.begin(), again.end());
    EXPECT_EQ(again, names) << "the second click turns the order round";

    // The adopted type, chosen in the row's pop-up, shows in the row.
    int magnesRow = -1;
    // The row is searched for by name, as the two sorts have moved the rows about. The start value
    // of -1 stays when the name is not found, and the check after the loop stops the test before
    // it is used as a row.
    for (int row = 0; row < 6; ++row) {
        if (cellText(table, row, u"name"_s) == u"Magnes Smith"_s)
            magnesRow = row;
    }
    ASSERT_GE(magnesRow, 0);
    EXPECT_EQ(cellText(table, magnesRow, u"type"_s), u"Biological"_s);
    const QModelIndex typeCell =
        table->model()->index(magnesRow, children->tableModel()->columnForIdentifier(u"type"_s));
    clickRow(table, magnesRow, typeCell.column());
    // A persistent editor is placed in the cell as a widget, so indexWidget can hand back the
    // combo box without a real pop-up having to be opened.
    table->openPersistentEditor(typeCell);
    auto *popUp = qobject_cast<QComboBox *>(table->indexWidget(typeCell));
    ASSERT_NE(popUp, nullptr);
    popUp->setCurrentIndex(popUp->findText(u"Adopted"_s));
    // The choice is handed back as the view does when the pop-up closes.
    Q_EMIT table->itemDelegateForColumn(typeCell.column())->commitData(popUp);
    table->closePersistentEditor(typeCell);
    EXPECT_EQ(cellText(table, magnesRow, u"type"_s), u"Adopted"_s);
    // The number in the model is checked as well as the text in the cell: Adopted is kept as 1,
    // and the table translates it.
    EXPECT_EQ(family->childRelationForChild(personNamed("Magnes Smith"))->relationType(), 1);
    settle();
    screenshot(u"family-editor-children"_s);

    // Jump to the family in which the child is a partner: Magnes is the man of one.
    clickRow(table, magnesRow, nameColumn);
    EXPECT_TRUE(children->jumpToFamilyButtonView()->isEnabled());
    const int depth = int(path()->functionPaneDescriptions().size());
    QTest::mouseClick(children->jumpToFamilyButtonView(), Qt::LeftButton);
    auto *own = dynamic_cast<EditFamilyPane *>(currentPane());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->familyObject()->man(), personNamed("Magnes Smith"));
    EXPECT_EQ(int(path()->functionPaneDescriptions().size()), depth + 1);
    ASSERT_TRUE(path()->removeLastFunctionPane());

    // Removing a child takes the relation out of the family; the person stays.
    editor = dynamic_cast<EditFamilyPane *>(currentPane());
    ASSERT_NE(editor, nullptr) << pathTitles().join(u" > "_s).toStdString();
    children = subView<EditFamilyPane_Childs>(editor, "EditFamilyPane_Childs");
    ASSERT_NE(children, nullptr);
    // The relation is found through the family and selected through the controller, since after
    // the sorting the row of the added child is not known.
    children->arrayController()->setSelectedObjects({family->childRelationForChild(newChild)});
    QTest::mouseClick(children->removeButton(), Qt::LeftButton);
    EXPECT_EQ(children->tableView()->model()->rowCount(), 5);
    EXPECT_FALSE(newChild->isDeleted());
    // The person's side is checked too: a relation that was taken out of the family's list but
    // still hung on the child would show up here.
    EXPECT_TRUE(newChild->childRelations().isEmpty());
    EXPECT_TRUE(alertMessages.isEmpty()) << "children are removed without a question";

    // A double click opens the child's editor with back and forward among the siblings. A picker
    // left open goes with the family's editor: it shows that editor's persons, which may be gone
    // before the editor itself is.
    QTest::mouseClick(children->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(children->personSelectionWidget()->isOpen());
    // The picker's window may be destroyed along with the family editor. A QPointer turns null in
    // that case, where a plain pointer would dangle, so the later check can accept both a window
    // that is gone and one that is merely hidden.
    const QPointer<QWidget> pickerWindow = children->personSelectionWidget()->widgetWindow();
    ASSERT_TRUE(pickerWindow && pickerWindow->isVisible());
    doubleClickRow(children->tableView(), 0, nameColumn);
    auto *childEditor = dynamic_cast<EditPersonPane *>(currentPane());
    ASSERT_NE(childEditor, nullptr);
    EXPECT_TRUE(!pickerWindow || !pickerWindow->isVisible());
    EXPECT_EQ(path()
                  ->functionPaneDescriptions()
                  .last()
                  ->localFunctionPaneAttributes()
                  .value(u"forwardBackwardObjectsArray"_s)
                  .toList()
                  .size(),
              5);
}

TEST_F(FamilyEditorTest, FamilyEventsAreAMarriageThenADivorceAndOpenInTheirEditor)
{
    EditFamilyPane *editor = addFamily();
    ASSERT_NE(editor, nullptr);
    Family *family = editor->familyObject();
    auto *events = subView<EditFamilyPane_FamilyEvents>(editor, "EditFamilyPane_FamilyEvents");
    ASSERT_NE(events, nullptr);
    QTest::mouseClick(events->addButton(), Qt::LeftButton);
    QTest::mouseClick(events->addButton(), Qt::LeftButton);
    QTest::mouseClick(events->addButton(), Qt::LeftButton);
    ASSERT_EQ(events->tableView()->model()->rowCount(), 3);
    QStringList types;
    // The events are compared as sorted type names, because the order in which the family returns
    // them is not what is tested. The first click makes the marriage and each later one a divorce,
    // which sorts as Divorce, Divorce, Marriage.
    for (ManagedObject *event : family->events())
        types.append(static_cast<FamilyEvent *>(event)->localizedEventTypeString());
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (QStringList{u"Divorce"_s, u"Divorce"_s, u"Marriage"_s}));

    // The marriage opens in the family event editor, titled by its type.
    auto *marriage = static_cast<FamilyEvent *>(family->firstEventOfType(FamilyEvent::marriageType));
    marriage->setDate(u"12 MAR 1850"_s);
    // The ampersand and the letter outside ASCII have to arrive unchanged in the place field,
    // which is compared with this text further down.
    marriage->setPlace(u"Åby & Co"_s);
    context().processPendingChanges();
    events->arrayController()->setSelectedObjects({marriage});
    QTest::mouseClick(events->editButton(), Qt::LeftButton);
    auto *eventEditor = dynamic_cast<EditFamilyEventPane *>(currentPane());
    ASSERT_NE(eventEditor, nullptr);
    EXPECT_EQ(eventEditor->familyEventObject(), marriage);
    EXPECT_EQ(pathTitles().last(), u"Family Event Marriage"_s);
    // The same preference name as that of the person event editor, so the two editors share their
    // saved settings. Its key is among those reset in the set-up.
    EXPECT_EQ(eventEditor->nameForSavingPreferences(), u"EditPersonEventPaneV3"_s);
    // The reference span reaches five years to either side of the event's date: 1850 - 5 = 1845
    // and 1850 + 5 = 1855.
    EXPECT_EQ(eventEditor->referenceStartDateForHistoryAgeCalculation().date().year(), 1845);
    EXPECT_EQ(eventEditor->referenceEndDateForHistoryAgeCalculation().date().year(), 1855);
    const auto siblings = path()
                              ->functionPaneDescriptions()
                              .last()
                              ->localFunctionPaneAttributes()
                              .value(u"forwardBackwardObjectsArray"_s)
                              .toList();
    // The opened event is counted among the objects to step through: one marriage and two divorces
    // make 3.
    EXPECT_EQ(siblings.size(), 3);
    auto *info = subView<EditFamilyEventPane_StandardInfo>(eventEditor, "EditFamilyEventPane_StandardInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->view()->height(), 230 - 4) << "fixed, inside the grid's margin";
    EXPECT_EQ(info->typePopUpButton()->currentText(), u"Marriage"_s);
    EXPECT_EQ(info->placeComboBox()->currentText(), u"Åby & Co"_s);
    settle();
    screenshot(u"family-event-editor"_s);

    // Changing the type retitles the editor.
    const int engagement = info->typePopUpButton()->findText(u"Engagement"_s);
    info->typePopUpButton()->setCurrentIndex(engagement);
    // Setting the index from code does not make the combo box emit activated, which Qt keeps for a
    // choice by the user. It is emitted by hand so that the editor reacts as it would to a real
    // choice.
    Q_EMIT info->typePopUpButton()->activated(engagement);
    EXPECT_EQ(pathTitles().last(), u"Family Event Engagement"_s);
    ASSERT_TRUE(path()->removeLastFunctionPane());

    // Three selected events go after one question.
    editor = dynamic_cast<EditFamilyPane *>(currentPane());
    events = subView<EditFamilyPane_FamilyEvents>(editor, "EditFamilyPane_FamilyEvents");
    ASSERT_NE(events, nullptr);
    events->arrayController()->setSelectedObjects(family->events());
    alertAnswers = {0};
    QTest::mouseClick(events->removeButton(), Qt::LeftButton);
    EXPECT_EQ(alertMessages.size(), 1);
    EXPECT_TRUE(family->events().isEmpty());
    EXPECT_EQ(events->tableView()->model()->rowCount(), 0);
}

TEST_F(FamilyEditorTest, TheEventsMenuOffersTheCoordinateLookUpOnlyWhenASelectedEventHasAPlace)
{
    EditFamilyPane *editor = addFamily();
    ASSERT_NE(editor, nullptr);
    Family *family = editor->familyObject();
    auto *events = subView<EditFamilyPane_FamilyEvents>(editor, "EditFamilyPane_FamilyEvents");
    ASSERT_NE(events, nullptr);
    QTest::mouseClick(events->addButton(), Qt::LeftButton);
    QTest::mouseClick(events->addButton(), Qt::LeftButton);
    ASSERT_EQ(family->events().size(), 2);
    auto *marriage = static_cast<FamilyEvent *>(family->firstEventOfType(FamilyEvent::marriageType));
    ASSERT_NE(marriage, nullptr);
    marriage->setPlace(u"Åby"_s);
    context().processPendingChanges();
    // The order of the two rows is not assumed: the marriage's row is asked for, and the other
    // follows as 1 minus it, so 0 gives 1 and 1 gives 0.
    const int withPlace = events->arrayController()->indexOf(marriage);
    const int withoutPlace = 1 - withPlace;
    const QString lookUp = u"Look Up Coordinates"_s;
    EditorTest::bringToFront(events); // its tab in front of the children's
    settle();

    clickRow(events->tableView(), withoutPlace);
    QStringList menu = rightClickRow(events->tableView(), withoutPlace);
    EXPECT_TRUE(menu.contains(u"Add Family Event"_s)) << menu.join(u',').toStdString();
    EXPECT_FALSE(menu.contains(lookUp)) << "no place, nothing to look up";

    clickRow(events->tableView(), withPlace);
    menu = rightClickRow(events->tableView(), withPlace);
    EXPECT_TRUE(menu.contains(lookUp)) << menu.join(u',').toStdString();

    // One of two selected events with a place is enough.
    events->arrayController()->setSelectedObjects(family->events());
    // The click is made on the row without a place while both rows are selected. The look-up has
    // to be offered because of the selection, so a menu built from the row under the pointer alone
    // would fail here.
    menu = rightClickRow(events->tableView(), withoutPlace);
    EXPECT_TRUE(menu.contains(lookUp)) << menu.join(u',').toStdString();
}

TEST_F(FamilyEditorTest, RelatedFamiliesShowParentsAndPartnersAndAddParentsOpensTheNewFamily)
{
    Person *martin = personNamed("Martin Smith");
    ASSERT_NE(martin, nullptr);
    // The sample has two Martin Smiths; the one with parents and a wife.
    FetchRequest request(u"Person"_s);
    const Result<QList<ManagedObject *>> fetched = context().executeFetchRequest(request);
    ASSERT_TRUE(fetched);
    for (ManagedObject *object : *fetched) {
        auto *person = static_cast<Person *>(object);
        // The conditions stand in the order in which they guard each other: front() is reached
        // only when the person has a family as a partner, and the wife's name only when that
        // family has a woman.
        if (person->fullName() == u"Martin Smith"_s && person->familiesWithPersonAsChild().size() == 1 &&
            !person->familiesWithPersonAsParent().isEmpty() &&
            person->familiesWithPersonAsParent().front()->woman() &&
            person->familiesWithPersonAsParent().front()->woman()->fullName() == u"Elna Jefferson"_s)
            martin = person;
    }
    path()->appendFunctionPaneWithFunctionPaneDescription(martin->objectEditFunctionPaneDescription());
    auto *editor = dynamic_cast<EditPersonPane *>(currentPane());
    ASSERT_NE(editor, nullptr);
    auto *related = subView<EditPersonPane_RelatedFamilies>(editor, "EditPersonPane_RelatedFamilies");
    ASSERT_NE(related, nullptr);
    const auto &rows = related->relatedFamiliesTableView()->items();
    // Parents topic, his parents, add parents, partners topic, his marriage, add partner.
    ASSERT_EQ(rows.size(), 6u);
    // These are borrowed pointers: the table owns its rows. The partner's row is used again after
    // a child has been added, so the row object has to live on through that change and not be
    // replaced by a fresh one.
    auto *parentsRow = dynamic_cast<EditPersonPane_RelatedFamilies_ParentsRow *>(rows[1].get());
    auto *partnerRow = dynamic_cast<EditPersonPane_RelatedFamilies_PartnersRow *>(rows[4].get());
    ASSERT_NE(parentsRow, nullptr);
    ASSERT_NE(partnerRow, nullptr);
    EXPECT_EQ(related->addParentsRowIndex(), 2);
    EXPECT_EQ(related->addPartnerRowIndex(), 5);
    EXPECT_EQ(partnerRow->partner()->fullName(), u"Elna Jefferson"_s);
    // A row is 20 high plus 19 for each child. Four children give 20 + 76 = 96, and the fifth
    // child added below raises it to 115.
    EXPECT_EQ(partnerRow->height(), 20 + 19 * 4);
    EXPECT_TRUE(parentsRow->drawTopOverhangShadow());
    settle();
    screenshot(u"person-related-families"_s);

    // A child added elsewhere (not through this editor) makes the marriage's row taller at once,
    // so the new child is not cut off.
    auto *table = related->relatedFamiliesTableView();
    // Two heights have to agree: the one that the row works out for itself and the one that the
    // table has set. The second does not follow from the first, so the table has to learn of the
    // change, and both are checked after the child is added.
    const int before = table->rowHeight(4);
    EXPECT_EQ(before, 20 + 19 * 4);
    Person *newborn = ContextOperations::createNewPerson(context());
    newborn->setFirstName(u"Newborn"_s);
    partnerRow->family()->addChildToFamily(newborn);
    // The new child was put in directly through the model, so the editor hears of it from the
    // context alone. No pass of the event loop follows before the heights are read.
    context().processPendingChanges();
    EXPECT_EQ(partnerRow->height(), 20 + 19 * 5);
    EXPECT_EQ(table->rowHeight(4), 20 + 19 * 5) << "the row took its new height";
    settle();
    screenshot(u"person-related-families-child-added"_s);

    // A click on a topic selects nothing and opens nothing.
    const int depth = int(path()->functionPaneDescriptions().size());
    clickRow(related->relatedFamiliesTableView(), 0);
    // Clicks on rows open panes on a later pass, so the loop has to run before the test may
    // conclude that nothing was opened.
    settle();
    EXPECT_EQ(int(path()->functionPaneDescriptions().size()), depth);
    EXPECT_TRUE(related->relatedFamiliesTableView()->selectionModel()->selectedRows().isEmpty());

    // "Add parents" makes a family with him as its only child and opens it on top.
    const int families = int(martin->familiesWithPersonAsChild().size());
    clickRow(related->relatedFamiliesTableView(), related->addParentsRowIndex());
    settle();
    auto *opened = dynamic_cast<EditFamilyPane *>(currentPane());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->familyObject()->allChildsInFamily(), QList<Person *>{martin});
    EXPECT_EQ(opened->familyObject()->man(), nullptr);
    // He keeps the parents he had: the new family comes in addition, and the count goes from 1 to
    // 2.
    EXPECT_EQ(int(martin->familiesWithPersonAsChild().size()), families + 1);
    EXPECT_EQ(int(path()->functionPaneDescriptions().size()), depth + 1);
}

TEST_F(FamilyEditorTest, APersonWithoutFamiliesShowsOnlyTheAddRowsAndAddsAPartnerFamilyByGender)
{
    Person *person = nullptr;
    {
        QToolBar *toolbar = window()->toolbar();
        for (QAction *action : toolbar->actions()) {
            if (action->objectName() == u"AddPerson"_s)
                QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
        }
        auto *editor = dynamic_cast<EditPersonPane *>(currentPane());
        ASSERT_NE(editor, nullptr);
        person = editor->personObject();
    }
    // The gender decides which place the person takes in the new family, so it is set and
    // processed before the row for adding a partner is clicked.
    person->setIsFemale(true);
    context().processPendingChanges();
    auto *related = subView<EditPersonPane_RelatedFamilies>(currentPane(), "EditPersonPane_RelatedFamilies");
    ASSERT_NE(related, nullptr);
    const auto &rows = related->relatedFamiliesTableView()->items();
    // Both topics stay even without families, each followed by its add row: the parents topic at 0
    // and its add row at 1, then the partners topic at 2 and its add row at 3. With one family on
    // each side, as in the test before, the add rows stand at 2 and 5.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(related->addParentsRowIndex(), 1);
    EXPECT_EQ(related->addPartnerRowIndex(), 3);
    EXPECT_TRUE(rows[1]->drawTopOverhangShadow());
    EXPECT_TRUE(rows[3]->drawTopOverhangShadow());
    clickRow(related->relatedFamiliesTableView(), related->addPartnerRowIndex());
    settle();
    auto *opened = dynamic_cast<EditFamilyPane *>(currentPane());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->familyObject()->woman(), person) << "a woman becomes the woman";
    EXPECT_EQ(opened->familyObject()->man(), nullptr);
}

TEST_F(FamilyEditorTest, APartnersPictureButtonAddsMediaToThePersonInTheSlotAndOpensWhatIsNoPicture)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    QStringList chosen;
    // Stands in for the file dialog. The list is captured by reference, so the test settles what
    // the user would pick by filling it just before the picture is added.
    MediaEditing::setFileChooser([&chosen](const MediaEditing::FileRequest &) { return chosen; });
    // A failed ASSERT returns from the test at once, so the reset is tied to the scope. Otherwise
    // the chooser would outlive the test and hold a reference to a list that no longer exists.
    // Declared after the list, the guard runs before the list is destroyed.
    const auto restore = qScopeGuard([] { MediaEditing::setFileChooser({}); });

    EditFamilyPane *editor = openFamily("Hanna");
    ASSERT_NE(editor, nullptr);
    auto *man = subView<EditFamilyPane_ManPersonView>(editor, "EditFamilyPane_ManPersonView");
    auto *woman = subView<EditFamilyPane_WomanPersonView>(editor, "EditFamilyPane_WomanPersonView");
    ASSERT_NE(man, nullptr);
    ASSERT_NE(woman, nullptr);
    Person *martin = editor->familyObject()->man();
    ASSERT_EQ(martin->mediaCountOfClass<MediaPicture>(), 0);
    EXPECT_EQ(man->personPictureButton()->toolTip(),
              localizedString(u"_EditFamilyPane_PersonView_PictureButtonToolTipAddPicture"_s));

    // No picture yet: the click offers the ways of adding, and a picture added there shows in the
    // button without leaving the family.
    QTest::mouseClick(man->personPictureButton(), Qt::LeftButton);
    AddMediaController *adder = man->addMediaController();
    ASSERT_NE(adder, nullptr);
    ASSERT_NE(adder->createWidget(), nullptr);
    EXPECT_TRUE(adder->createWidget()->isOpen());
    chosen = {MediaTestFiles::writeJpeg(files.filePath(u"Martin.jpg"_s), Qt::darkGreen)};
    adder->addPicture();
    settle();
    EXPECT_EQ(martin->mediaCountOfClass<MediaPicture>(), 1);
    // Adding a picture leaves the user in the family, unlike the web link below, whose editor is
    // opened straight away.
    EXPECT_EQ(currentPane(), editor);
    EXPECT_EQ(man->personPictureCountLabel()->text(), u"One picture"_s);
    EXPECT_EQ(man->personPictureButton()->toolTip(),
              localizedString(u"_EditFamilyPane_PersonView_PictureButtonToolTipShowPicture"_s));
    screenshot(u"family-editor-partner-picture"_s);

    // With a picture the click opens it, for that person.
    QTest::mouseClick(man->personPictureButton(), Qt::LeftButton);
    settle();
    auto *pictureEditor = dynamic_cast<EditMediaPicturePane *>(currentPane());
    ASSERT_NE(pictureEditor, nullptr);
    // The picture editor learns whose picture it shows from this attribute of its description. It
    // is compared as an object, which ties the editor to this very person and not to a name.
    EXPECT_EQ(
        KeyValueCoding::fromVariant(
            pictureEditor->functionPaneDescription()->localFunctionPaneAttributes().value(u"personObject"_s)),
        martin);
    ASSERT_TRUE(path()->removeLastFunctionPane());
    settle();

    // A web link added for the woman is no picture: its editor opens to be filled in, and it belongs
    // to her, not to the man whose panel was opened before.
    Person *elna = editor->familyObject()->woman();
    QTest::mouseClick(woman->personPictureButton(), Qt::LeftButton);
    ASSERT_NE(woman->addMediaController(), nullptr);
    woman->addMediaController()->addURL();
    settle();
    EXPECT_NE(dynamic_cast<EditMediaURLPane *>(currentPane()), nullptr);
    // One item each: the picture for the man and the link for the woman. Had the link gone to the
    // panel opened first, the counts would be 0 and 2.
    EXPECT_EQ(elna->allMedia().size(), 1);
    EXPECT_EQ(martin->allMedia().size(), 1);
}

TEST_F(FamilyEditorTest, ARightClickInTheFamilyListActsOnTheRowUnderThePointer)
{
    FamilyListPane *list = openFamilyList();
    ASSERT_NE(list, nullptr);
    QAbstractItemView *table = list->familyListTableView();
    ArrayController *families = list->familyArrayController();
    ASSERT_GE(families->count(), 8);
    // The rows jump up and down so that no click lands on the row selected before it. Row 7 is the
    // highest used, hence the check for at least 8 families.
    for (const int row : {4, 0, 7}) {
        const QStringList menu = rightClickRow(table, row, 4);
        EXPECT_EQ(families->selectionIndexes(), QList<int>{row}) << row;
        EXPECT_FALSE(menu.isEmpty());
    }
    clickRow(table, 2, 4);
    // The click with Control adds row 5 to the selected row 2, which gives a selection with a gap.
    // The right clicks that follow then fall once inside it, where it stays, and once on row 3
    // between the two, where it is replaced.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table->visualRect(table->model()->index(5, 4)).center());
    ASSERT_EQ(families->selectionIndexes(), (QList<int>{2, 5}));
    rightClickRow(table, 5, 4);
    EXPECT_EQ(families->selectionIndexes(), (QList<int>{2, 5})) << "a right click in the selection keeps it";
    rightClickRow(table, 3, 4);
    EXPECT_EQ(families->selectionIndexes(), QList<int>{3});
}

TEST_F(FamilyEditorTest, ThePickerOfTheManListsMenFirstAndThatOfTheWomanWomenFirst)
{
    EditFamilyPane *editor = addFamily();
    ASSERT_NE(editor, nullptr);
    // A sort order kept from earlier use of the picker is cleared, so that both pickers start from
    // the same state.
    setDefault(PersonSelectionWidget::sortOrderKey(), QVariant());
    // Copies the persons in the order shown, so that the grouped list can still be compared after
    // the picker has been rearranged.
    const auto rows = [](ArrayController *persons) {
        QList<Person *> shown;
        for (int row = 0; row < persons->count(); ++row)
            shown.append(dynamic_cast<Person *>(persons->objectAt(row)));
        return shown;
    };
    for (const char *slot : {"EditFamilyPane_ManPersonView", "EditFamilyPane_WomanPersonView"}) {
        SCOPED_TRACE(slot);
        // The view is fetched as the base class that both places share, so one loop can test the
        // two.
        auto *view = subView<EditFamilyPane_PersonView>(editor, slot);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->searchButton()->isEnabled()) << "an empty place can be picked";
        QTest::mouseClick(view->searchButton(), Qt::LeftButton);
        PersonSelectionWidget *picker = view->personSelectionWidget();
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(picker->isOpen());
        const bool womenFirst = QByteArray(slot).contains("Woman");
        ArrayController *persons = picker->arrayController();
        const QList<Person *> grouped = rows(persons);
        if (!womenFirst) {
            EXPECT_TRUE(WidgetTest::saveScreenshot(picker->tableView()->window(), u"family-man-picker"_s));
        }

        // Those of the slot's gender come first, each group in the user's order; nobody is left
        // out for a gender.
        picker->setGenderListedFirst(std::nullopt);
        // With the grouping switched off the picker shows the user's own order, which serves as
        // the raw material for the expected list.
        QList<Person *> expected = rows(persons);
        // A stable partition moves the slot's gender to the front and keeps the order inside both
        // groups. With women A and C and men B and D in the order A, B, C, D, the man's picker
        // should show B, D, A, C.
        std::stable_partition(expected.begin(), expected.end(), [womenFirst](const Person *person) {
            return person->isFemale() == womenFirst;
        });
        EXPECT_EQ(grouped, expected);
        ASSERT_GT(grouped.size(), 2);
        EXPECT_EQ(grouped.front()->isFemale(), womenFirst);
        // Front and back being of different genders shows that both groups have members; with one
        // gender alone, the comparison above would pass without testing any grouping.
        EXPECT_NE(grouped.back()->isFemale(), womenFirst) << "the other gender is listed too";
        // The grouping is no order of the user's: it is not what the picker keeps.
        for (const SortDescriptor &descriptor : persons->sortDescriptors())
            EXPECT_NE(descriptor.keyPath(), u"isFemale"_s);
        picker->close();
    }
}
