// The source list, the source editor and its list of citing objects as a user meets them in the
// main window of a document imported from the sample GEDCOM.

#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ObjectSelectionWidget.h"
#include "editing/persons/EditPersonEventPane.h"
#include "editing/persons/EditPersonPane.h"
#include "editing/persons/PersonListPane.h"
#include "editing/sources/EditSourcePane.h"
#include "editing/sources/EditSourcePane_ObjectsWithSource.h"
#include "editing/sources/EditSourcePane_StandardInfo.h"
#include "editing/sources/EditSourcePane_Text.h"
#include "editing/sources/SourcesListPane.h"
#include "editing/subviews/SharedSubView_Source.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/Source.h"
#include "model/SourceRelation.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/editing/EditorTestHelpers.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using EditorTest::str;
using EditorTest::subView;

// Each test starts from known defaults, walks to a pane through the sidebar and then works on it
// as a user would. The helpers read sources from the context instead of the list, so a test can
// compare what the list shows with what the document holds. They return null after recording a
// failure, so callers assert on the result before using it.
class SourcesTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A fatal assertion returns from the function it stands in and no further, so a failed
        // base setup has to be noticed here before the defaults are touched.
        if (HasFatalFailure())
            return;
        // These keys get an invalid value so that box layouts, the list's sorting and its optional
        // place column do not carry over from an earlier test. The checks of visible columns and
        // open boxes below rest on this.
        for (const char *key :
             {"EditSourcePaneV3_openFunctionPaneNames", "SourcesListPane__ArrayControllerPreferences",
              "ObjectsWithSourceArrayController", "editInsertedObjects", "SourcesListPane_showPlaceColumn"})
            setDefault(str(key), QVariant());
        // The removal test waits for a question about a cited source, and the filter test for the
        // help text in an empty list, so both are switched on whatever was stored.
        setDefault(str("showRemoveItemsWarning"), true);
        setDefault(str("showHelpTextInEmptyList"), true);
        // The tests look at the picker right after the click that opens it, without waiting for a
        // movement to end.
        setDefault(str("animateFloatingWidgets"), false);
    }

    SourcesListPane *openSourceList()
    {
        clickSidebarItem(str("Sources"));
        auto *list = dynamic_cast<SourcesListPane *>(currentPane());
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the caller stops on the null pointer.
        EXPECT_NE(list, nullptr);
        return list;
    }
    QList<Source *> sources()
    {
        QList<Source *> result;
        Result<QList<ManagedObject *>> fetched = context().executeFetchRequest(FetchRequest(str("Source")));
        // A failed fetch gives an empty list, which then shows up as a wrong count in the calling
        // test.
        if (fetched) {
            for (ManagedObject *object : *fetched)
                result.append(dynamic_cast<Source *>(object));
        }
        return result;
    }
    Source *sourceTitled(const char *title)
    {
        for (Source *source : sources()) {
            // Titles need not be unique; the first match in fetch order is returned.
            if (source->title() == str(title))
                return source;
        }
        ADD_FAILURE() << "no source " << title;
        return nullptr;
    }
    // Selects the source in the list and opens it with a double click.
    EditSourcePane *openSource(SourcesListPane *list, Source *source)
    {
        // The row comes from the controller's present arrangement, so a source hidden by a filter
        // has no row to click and counts as a failure here.
        const int row = list->sourcesArrayController()->indexOf(source);
        EXPECT_GE(row, 0);
        if (row < 0)
            return nullptr;
        doubleClickRow(list->sourcesListTableView(), row, 3);
        auto *editor = dynamic_cast<EditSourcePane *>(currentPane());
        EXPECT_NE(editor, nullptr);
        return editor;
    }
};

TEST_F(SourcesTest, TheListFiltersByTitleWordsKeepsItsHelpTextAndAddsAndWarnsOnRemoving)
{
    SourcesListPane *list = openSourceList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(pathTitles(), QStringList{str("Sources")});
    // With no filter typed, the list must show one row for each source in the document.
    EXPECT_EQ(list->sourcesArrayController()->count(), int(sources().size()));
    // The place column is missing from the expected names because SetUp cleared the setting that
    // shows it.
    EXPECT_EQ(list->visibleColumnIdentifiers(),
              (QStringList{str("label"), str("hasMedia"), str("hasNote"), str("title")}));
    EXPECT_EQ(window()->focusWidget(), list->searchField()) << "typing filters at once";

    // Every word must occur in the title, in any case, accents aside: the titles each typed text
    // finds, written out (the sample's four and one added with an accent).
    Source *cologne = ContextOperations::createNewSource(context());
    cologne->setTitle(str("Kirchenbuch Köln, Taufen"));
    // The new source and its title are announced before typing starts, so that the list can take
    // them in before it is filtered.
    context().processPendingChanges();
    struct Case {
        const char *typed;
        QStringList titles; // sorted
    };
    // "RECORDS birth" drops "Birth Certificate", which has no "records", and keeps both other
    // birth titles although their words stand in another order. Accents are ignored on either
    // side: "bírth" finds a plain title and "koln" an accented one. The last case must be taken as
    // plain words: "or" does occur in "Records", but no title holds "%@", so nothing is found.
    const Case cases[] = {
        {"birth", {str("Birth Certificate"), str("Birth Records"), str("Birth, Death and Marriage Records")}},
        {"RECORDS birth", {str("Birth Records"), str("Birth, Death and Marriage Records")}},
        {"marriage", {str("Birth, Death and Marriage Records"), str("Marriage Certificae")}},
        {"bírth récords", {str("Birth Records"), str("Birth, Death and Marriage Records")}},
        {"koln", {str("Kirchenbuch Köln, Taufen")}},
        {"KÖLN taufen", {str("Kirchenbuch Köln, Taufen")}},
        {"death birth, marriage", {str("Birth, Death and Marriage Records")}},
        {"%@ OR 1=1", {}},
    };
    for (const Case &c : cases) {
        // Clearing first keeps the words of one case out of the next.
        list->searchField()->clear();
        typeInto(list->searchField(), str(c.typed));
        QStringList titles;
        // The arranged objects are the rows left after filtering, in the order shown.
        for (ManagedObject *source : list->sourcesArrayController()->arrangedObjects())
            titles.append(static_cast<Source *>(source)->title());
        // Sorting takes the list's own order out of the comparison. A space sorts before a comma,
        // so "Birth Records" comes before "Birth, Death and Marriage Records", as the expected
        // lists are written.
        titles.sort();
        EXPECT_EQ(titles, c.titles) << c.typed;
    }
    list->searchField()->clear();
    typeInto(list->searchField(), str("birth"));
    EXPECT_GE(list->sourcesArrayController()->count(), 2);
    QCoreApplication::processEvents(); // the window lays itself out first
    screenshot(str("source-list"));

    // A filter that matches nothing shows the list's help text.
    typeInto(list->searchField(), str("zzz"));
    // The field still held "birth" when "zzz" was typed. No title contains "zzz", so the count is
    // zero whether the text replaced the old word or followed it.
    EXPECT_EQ(list->sourcesArrayController()->count(), 0);
    EXPECT_FALSE(list->sourcesListTableView()->helpTextRect().isEmpty());

    // Adding clears the filter and selects the new source.
    const int all = int(sources().size());
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    // The filter has to go, because a new source without a title would match no typed word and
    // stay hidden.
    EXPECT_TRUE(list->searchField()->text().isEmpty());
    // The count was taken from the document before the click, so this also shows that the whole
    // list is back, not just the filtered rows.
    EXPECT_EQ(list->sourcesArrayController()->count(), all + 1);
    auto *added = dynamic_cast<Source *>(list->sourcesArrayController()->selectedObject());
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->isEmpty());

    // The new, empty source goes without a question.
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    // The warning is switched on in SetUp, so the silence comes from the source being empty and
    // uncited.
    EXPECT_TRUE(alertMessages.isEmpty());
    // The pointer is read after the removal; the test relies on the context keeping a deleted
    // object in memory for the moment.
    EXPECT_TRUE(added->isDeleted());

    // A cited source asks first, naming it; Cancel keeps it, OK takes its citations along.
    Source *marriage = sourceTitled("Marriage Certificae");
    ASSERT_NE(marriage, nullptr);
    // The citations and the citing object are fetched before the removal, since afterwards they
    // could not be reached through the source.
    const QList<SourceRelation *> citations = marriage->sourceRelations();
    ASSERT_FALSE(citations.isEmpty());
    SourceContainer *citing = citations.front()->sourceContainer();
    list->sourcesArrayController()->setSelectedObjects({marriage});
    // One answer is queued, and 1 stands for Cancel in this question. The second removal finds no
    // queued answer and goes through as OK, as the checks after it show.
    alertAnswers = {1};
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    ASSERT_EQ(alertMessages.size(), 1);
    EXPECT_TRUE(alertMessages.front().contains(str("Marriage Certificae")));
    EXPECT_FALSE(marriage->isDeleted());
    // The key is the second way to remove. It acts on the selection, which must therefore have
    // survived the cancelled question.
    QTest::keyClick(list->sourcesListTableView(), Qt::Key_Backspace);
    EXPECT_EQ(alertMessages.size(), 2);
    EXPECT_TRUE(marriage->isDeleted());
    // Deleting the source takes the relation objects with it, while the object at their other end
    // is left alone.
    EXPECT_TRUE(citations.front()->isDeleted());
    EXPECT_FALSE(citing->isDeleted()) << "the citing object stays";
}

TEST_F(SourcesTest, TheEditorIsTitledByTheSourceAndEditsItsFieldsAndText)
{
    SourcesListPane *list = openSourceList();
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    auto *source = dynamic_cast<Source *>(list->sourcesArrayController()->selectedObject());
    ASSERT_NE(source, nullptr);
    // Adding left the new source selected, so the edit button has something to open without a
    // click in the list.
    QTest::mouseClick(list->editButton(), Qt::LeftButton);
    auto *editor = dynamic_cast<EditSourcePane *>(currentPane());
    ASSERT_NE(editor, nullptr);
    // A source without a title is called by the bare word "Source"; once it has a title, the title
    // follows that word.
    EXPECT_EQ(pathTitles(), (QStringList{str("Sources"), str("Source")}));

    // The layout: no citations box; the change date can be opened; the fields cannot be closed.
    EXPECT_FALSE(editor->availableSubViewNames().contains(str("SharedSubView_Source")));
    // Available boxes are those the pane can show and open ones those it shows now, so the change
    // date must be in the first list and missing from the second.
    EXPECT_TRUE(editor->availableSubViewNames().contains(str("SharedSubView_ChangeDate")));
    EXPECT_FALSE(editor->openSubViewNames().contains(str("SharedSubView_ChangeDate")));
    for (const char *name : {"EditSourcePane_StandardInfo", "EditSourcePane_Text", "SharedSubView_Note",
                             "SharedSubView_Label", "EditSourcePane_ObjectsWithSource"})
        EXPECT_TRUE(editor->openSubViewNames().contains(str(name))) << name;
    auto *info = subView<EditSourcePane_StandardInfo>(editor, "EditSourcePane_StandardInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->classCanClose());

    // Typing the title retitles the pane.
    typeInto(info->fieldForKey(str("title")), str("Parish register & <b>Tax</b> roll"));
    // Return commits the field; the model is read straight afterwards.
    QTest::keyClick(info->fieldForKey(str("title")), Qt::Key_Return);
    EXPECT_EQ(source->title(), str("Parish register & <b>Tax</b> roll"));
    // The ampersand and the tags must come through as typed. A title treated as markup, or escaped
    // on its way to the path, would differ here.
    EXPECT_EQ(pathTitles().last(), str("Source Parish register & <b>Tax</b> roll"));
    typeInto(info->fieldForKey(str("author")), str("Parish of Gladsax"));
    QTest::keyClick(info->fieldForKey(str("author")), Qt::Key_Return);
    EXPECT_EQ(source->author(), str("Parish of Gladsax"));

    // The text, saved with Ctrl+S without leaving the view, is there when the editor opens again.
    auto *text = subView<EditSourcePane_Text>(editor, "EditSourcePane_Text");
    ASSERT_NE(text, nullptr);
    typeInto(text->textView(), str("Line one"));
    QTest::keyClick(text->textView(), Qt::Key_Return);
    typeInto(text->textView(), str("Line two"));
    // In the text view Return adds a line instead of committing, so saving needs its own key.
    QTest::keyClick(text->textView(), Qt::Key_S, Qt::ControlModifier);
    // This is checked while the view still has the focus, so the text cannot have been stored by
    // leaving the view.
    EXPECT_EQ(source->text(), str("Line one\nLine two"));
    QCoreApplication::processEvents(); // the window lays itself out first
    screenshot(str("source-editor"));
    // Index 0 is the source list at the start of the path; going there leaves the editor.
    path()->didClickPathAtIndex(0);
    ASSERT_NE(dynamic_cast<SourcesListPane *>(currentPane()), nullptr);
    // The editor and its text box are looked up afresh, because the pointers from before belong to
    // the pane that was left.
    editor = openSource(dynamic_cast<SourcesListPane *>(currentPane()), source);
    ASSERT_NE(editor, nullptr);
    text = subView<EditSourcePane_Text>(editor, "EditSourcePane_Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textView()->toPlainText(), str("Line one\nLine two"));
}

TEST_F(SourcesTest, ObjectsAreAddedUnderCitedByRemovedAndOpened)
{
    SourcesListPane *list = openSourceList();
    ASSERT_NE(list, nullptr);
    Source *source = sourceTitled("Birth Certificate");
    ASSERT_NE(source, nullptr);
    EditSourcePane *editor = openSource(list, source);
    ASSERT_NE(editor, nullptr);
    auto *citedBy = subView<EditSourcePane_ObjectsWithSource>(editor, "EditSourcePane_ObjectsWithSource");
    ASSERT_NE(citedBy, nullptr);
    const int before = citedBy->arrayController()->count();
    // The box shows one row for each citation of the source. This count is the base for the checks
    // that follow.
    EXPECT_EQ(before, int(source->sourceRelations().size()));
    // Nothing is selected yet, so there is nothing for the remove and edit buttons to act on.
    EXPECT_FALSE(citedBy->removeButton()->isEnabled());
    EXPECT_FALSE(citedBy->editButton()->isEnabled());

    // A family found in the picker by a partner's name.
    Result<QList<ManagedObject *>> families = context().executeFetchRequest(FetchRequest(str("Family")));
    ASSERT_TRUE(families && !families->isEmpty());
    Family *family = nullptr;
    // The loop does not stop at the first match, so with several such families the last one is
    // used. A family may lack a man, hence the test before his name is read.
    for (ManagedObject *object : *families) {
        auto *candidate = dynamic_cast<Family *>(object);
        if (candidate->man() && candidate->man()->fullName() == str("John Hjalmar Smith"))
            family = candidate;
    }
    ASSERT_NE(family, nullptr);
    // The click opens the picker; the citation is made later, by the double click on a row in it.
    QTest::mouseClick(citedBy->addButton(), Qt::LeftButton);
    ObjectSelectionWidget *picker = citedBy->objectSelectionWidget();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isOpen());
    typeInto(picker->searchField(), str("hjalmar"));
    // The row is read after the search text is typed, since filtering moves the rows.
    const int pickerRow = picker->arrayController()->indexOf(family);
    ASSERT_GE(pickerRow, 0);
    doubleClickRow(picker->tableView(), pickerRow, 1);
    // This holds as long as the family did not cite the source before; otherwise the count would
    // stay the same.
    ASSERT_EQ(citedBy->arrayController()->count(), before + 1);
    auto *citation = dynamic_cast<SourceRelation *>(citedBy->arrayController()->selectedObject());
    ASSERT_NE(citation, nullptr);
    // The new relation must join the chosen family to the source being edited.
    EXPECT_EQ(citation->sourceContainer(), family);
    EXPECT_EQ(citation->source(), source);
    EXPECT_TRUE(citedBy->removeButton()->isEnabled());
    QCoreApplication::processEvents(); // the window lays itself out first
    screenshot(str("source-editor-cited-by"));

    // The same family again adds no row and selects its citation.
    citedBy->arrayController()->setSelectedObjects({});
    QTest::mouseClick(citedBy->addButton(), Qt::LeftButton);
    ASSERT_TRUE(picker->isOpen());
    doubleClickRow(picker->tableView(), picker->arrayController()->indexOf(family), 1);
    EXPECT_EQ(citedBy->arrayController()->count(), before + 1);
    // The same relation object is expected, not an equal new one.
    EXPECT_EQ(citedBy->arrayController()->selectedObject(), citation);

    // A citing event opens in its own editor.
    SourceRelation *eventCitation = nullptr;
    // Not every citing object is an event, so the relations are searched for one whose container
    // is. The last match is used, and the step is skipped when there is none.
    for (SourceRelation *relation : source->sourceRelations()) {
        if (dynamic_cast<PersonEvent *>(relation->sourceContainer()))
            eventCitation = relation;
    }
    if (eventCitation) {
        doubleClickRow(citedBy->tableView(), citedBy->arrayController()->indexOf(eventCitation), 2);
        auto *eventEditor = dynamic_cast<EditPersonEventPane *>(currentPane());
        ASSERT_NE(eventEditor, nullptr);
        // The cast to the common base lets both sides be compared as pointers to the same type.
        EXPECT_EQ(static_cast<SourceContainer *>(eventEditor->personEventObject()),
                  eventCitation->sourceContainer());
        // The path is now list, source, event, so index 1 leads back to the source editor.
        path()->didClickPathAtIndex(1);
        editor = dynamic_cast<EditSourcePane *>(currentPane());
        ASSERT_NE(editor, nullptr);
        // The box is fetched again from the pane now shown, as the earlier pointer may belong to a
        // pane that has been replaced.
        citedBy = subView<EditSourcePane_ObjectsWithSource>(editor, "EditSourcePane_ObjectsWithSource");
        ASSERT_NE(citedBy, nullptr);
    }

    // Removing the selected citations leaves the family and the source.
    citedBy->arrayController()->setSelectedObjects({citation});
    QTest::mouseClick(citedBy->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(citation->isDeleted());
    EXPECT_FALSE(family->isDeleted());
    EXPECT_FALSE(source->isDeleted());
    // The count is back where it began, so the one citation went and the others stayed.
    EXPECT_EQ(citedBy->arrayController()->count(), before);
    // The removal warning is on, so this shows that it does not apply to citations.
    EXPECT_TRUE(alertMessages.isEmpty()) << "the citations go without a question";
}

TEST_F(SourcesTest, DeletingASourceClosesItsEditorInAnotherSidebarItemsPath)
{
    // Persons > Edwin > the source of a new citation.
    clickSidebarItem(str("Persons"));
    auto *persons = dynamic_cast<PersonListPane *>(currentPane());
    ASSERT_NE(persons, nullptr);
    typeInto(persons->searchField(), str("Edwin Michael Smith"));
    // Row 0 is the first person left by the typed name.
    doubleClickRow(persons->personListTableView(), 0, 5);
    auto *personEditor = dynamic_cast<EditPersonPane *>(currentPane());
    ASSERT_NE(personEditor, nullptr);
    auto *citations = subView<SharedSubView_Source>(personEditor, "SharedSubView_Source");
    ASSERT_NE(citations, nullptr);
    // Boxes can lie stacked behind one another; the clicks need this one in front.
    EditorTest::bringToFront(citations);
    QTest::mouseClick(citations->addButton(), Qt::LeftButton);
    // Adding makes a citation with a new source and leaves it selected, so the edit button opens
    // that source.
    QTest::mouseClick(citations->editButton(), Qt::LeftButton);
    auto *sourceEditor = dynamic_cast<EditSourcePane *>(currentPane());
    ASSERT_NE(sourceEditor, nullptr);
    Source *source = sourceEditor->sourceObject();
    // The three steps are the persons list, the person and the source.
    ASSERT_EQ(pathTitles().size(), 3);

    // In the source list the new source is removed (it is cited: the question is answered OK).
    SourcesListPane *list = openSourceList();
    ASSERT_NE(list, nullptr);
    list->sourcesArrayController()->setSelectedObjects({source});
    // No answer is queued, so the question goes through as OK. The source's editor belongs to the
    // persons item, which is not the one shown at this moment.
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(source->isDeleted());

    // Back in the persons item the path ends at the person again.
    clickSidebarItem(str("Persons"));
    // The path may be shortened only after the item is shown again. In that case the test waits
    // for the path's signal, and a wait that times out fails it. No events run between this check
    // and the spy, so the signal cannot slip past unseen.
    if (dynamic_cast<EditSourcePane *>(currentPane())) {
        QSignalSpy pathChanged(path(), &PathPaneContainerController::pathChanged);
        ASSERT_TRUE(pathChanged.wait());
    }
    EXPECT_EQ(pathTitles().size(), 2) << pathTitles().join(u'>').toStdString();
    EXPECT_NE(dynamic_cast<EditPersonPane *>(currentPane()), nullptr);
}
