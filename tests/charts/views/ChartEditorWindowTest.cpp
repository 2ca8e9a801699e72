// The chart editor in the sample document: handed a chart from a pane's Edit button or opened
// from the saved-charts list; the inspector restyling a box, Connect joining each pair once and
// refusing past the layer's limit, the zoom pop-up both ways, page frames following a landscape
// page setup, a tiled print, and the close sheet's save, discard and cancel. Also every chart of
// this issue saved, read back from the saved file and drawn as before.

#include "ChartTestSupport.h"

#include "app/panes/ButtonBarButton.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/CustomSaveSheetController.h"
#include "charts/views/AncestorChartPane.h"
#include "charts/views/ChartBox.h"
#include "charts/views/ChartEditorView.h"
#include "charts/views/ChartEditorWindowController.h"
#include "charts/views/DescendantChartPane.h"
#include "charts/views/SavedChartsPane.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsBox.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsText.h"
#include "drawing/views/GraphicsInspectorFieldEditor.h"
#include "drawing/views/GraphicsInspectorView.h"
#include "model/Family.h"
#include "model/Person.h"
#include "model/SavedChart.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentTestFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Collects the boxes in the order in which the layer holds them, leaving out lines and texts. The
// tests rely on this order, with the root box at index 0 and the children after it.
std::vector<GraphicsObjectPtr> chartBoxes(const Drawplane &layer)
{
    std::vector<GraphicsObjectPtr> boxes;
    for (const GraphicsObjectPtr &object : layer.objects()) {
        if (dynamic_cast<const ChartBox *>(object.get()))
            boxes.push_back(object);
    }
    return boxes;
}

// Counts the lines that join two objects, both those the chart brought along and those made by
// Connect; a test for new lines therefore needs the count from before.
int connectionLines(const Drawplane &layer)
{
    int n = 0;
    for (const GraphicsObjectPtr &object : layer.objects())
        n += dynamic_cast<const GraphicsConnectionLine *>(object.get()) ? 1 : 0;
    return n;
}

} // namespace

// Adds the steps these tests share: getting an editor from a pane, a small chart with a known
// number of boxes, answering the close sheet, and a screenshot at a fixed window size.
class ChartEditorWindowTest : public ChartWindowTest {
protected:
    // Presses the pane's Edit button and returns the editor window it adds, which is the last of
    // the document's window controllers. The result is null if that window is of another kind, so
    // callers assert it. The document owns the editor. The count is checked with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    ChartEditorWindowController *editorFromPane(BaseChartFunctionPaneController *pane)
    {
        const size_t before = document()->windowControllers().size();
        QTest::mouseClick(pane->editGraphicsButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(document()->windowControllers().size(), before + 1);
        return document()->windowControllers().empty() ? nullptr
                                                       : dynamic_cast<ChartEditorWindowController *>(
                                                             document()->windowControllers().back().get());
    }
    // Makes a couple with two children and opens their chart. The four persons give three boxes,
    // since the couple shares the root; the tests below count on that number.
    DescendantChartPane *descendantChart()
    {
        Person *a = makePerson(u"Anton"_s, u"Editor"_s, false, u"1900"_s);
        Person *b = makePerson(u"Berta"_s, u"Editor"_s, true, u"1901"_s);
        Person *c = makePerson(u"Clara"_s, u"Editor"_s, true, u"1930"_s);
        Person *d = makePerson(u"Dieter"_s, u"Editor"_s, false, u"1932"_s);
        Family *family = makeFamily(a, b, {c, d});
        return dynamic_cast<DescendantChartPane *>(
            openPane(u"DescendantChartPane"_s, u"familyObject"_s, family));
    }
    // Answers the close sheet with the button.
    static void closeWith(ChartEditorWindowController *editor,
                          QPushButton *(CustomSaveSheetController::*button)() const)
    {
        // Closing only brings up the sheet, and it takes a pass of the event loop before it is
        // there. What happens to the window is decided by the button pressed on it.
        editor->close();
        settle();
        CustomSaveSheetController *sheet = editor->saveSheet();
        ASSERT_NE(sheet, nullptr);
        // The button is given as a pointer to a member function, because the sheet it belongs to
        // does not exist until the editor has been asked to close.
        QTest::mouseClick((sheet->*button)(), Qt::LeftButton);
        settle();
    }
    // Fixes the size before the picture is taken, so that screenshots do not depend on how large
    // the window was opened. A failed write is reported but does not end the test.
    void screenshotOf(QWidget *window, const QString &name)
    {
        window->resize(1200, 800);
        settle();
        const Result<QString> written = WidgetTest::saveScreenshot(window, name);
        EXPECT_TRUE(written) << written.error().toStdString();
    }
};

// One long session in an editor whose chart has no place in the document yet: restyling a box,
// joining boxes, inserting a text, zooming, then a cancelled and a discarded close. Later steps
// use the state the earlier ones leave, so their order matters.
TEST_F(ChartEditorWindowTest, EditingAPaneChartRestylesConnectsZoomsAndDiscardsItsNewSavedChart)
{
    DescendantChartPane *pane = descendantChart();
    ASSERT_NE(pane, nullptr);
    const size_t chartObjects = pane->drawplane()->objects().size();
    // Kept to compare addresses after the Edit button has been pressed, not to be read through.
    Drawplane *before = pane->drawplane();
    ASSERT_TRUE(pane->editGraphicsButton()->isEnabled());
    // The new persons and the family have changed the document. Saving here clears that, so that
    // the checks for an unedited document below speak about the editor alone.
    ASSERT_TRUE(document()->saveDocument(nullptr));
    ChartEditorWindowController *editor = editorFromPane(pane);
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(pane->drawplane(), before) << "the pane builds itself a fresh chart";
    EXPECT_EQ(pane->drawplane()->objects().size(), chartObjects);
    EXPECT_EQ(editor->drawplane()->objects().size(), chartObjects);
    EXPECT_TRUE(savedCharts(context()).isEmpty()) << "nothing is stored before the user saves";
    EXPECT_FALSE(document()->isDocumentEdited()) << "opening the editor changes nothing";
    EXPECT_EQ(editor->savedChartTitle(), pane->chartDisplayName());
    // The flag is set for a chart that comes from a pane; one opened from the list of saved charts
    // has it unset.
    EXPECT_TRUE(editor->deletesSavedChartIfDiscarded());
    EXPECT_TRUE(editor->windowTitle().contains(document()->displayName()));
    const std::vector<GraphicsObjectPtr> boxes = chartBoxes(*editor->drawplane());
    ASSERT_EQ(boxes.size(), 3u);
    // The static cast is valid because chartBoxes let only objects of this type through.
    for (const GraphicsObjectPtr &box : boxes)
        EXPECT_EQ(static_cast<ChartBox *>(box.get())->hostPane(), nullptr) << "boxes leave their pane";
    EXPECT_FALSE(editor->toolbarAction(u"BringToFront"_s)->isEnabled());
    EXPECT_FALSE(editor->toolbarAction(u"ConnectObjects"_s)->isEnabled());

    // Click the root box and give it another fill colour in the inspector.
    ChartEditorView *view = editor->view();
    view->setScalingFactor(100);
    settle();
    // A point 40 to the right and 20 below the box's upper left corner, in the layer's
    // coordinates. It needs to lie inside the box, not at its exact middle.
    const QPointF centre = boxes[0]->origin() + QPointF(40, 20);
    // Scrolls the point into view before it is turned into view coordinates below; the conversion
    // depends on the scroll position, so the click would otherwise miss the box.
    view->focusPoint(centre);
    settle();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->viewPointFromLayerPoint(centre).toPoint());
    settle();
    ASSERT_EQ(view->selectedObjects().size(), 1u);
    EXPECT_EQ(view->selectedObjects().front(), boxes[0]);
    EXPECT_TRUE(editor->toolbarAction(u"BringToFront"_s)->isEnabled());
    GraphicsInspectorBaseFieldEditor *fill = nullptr;
    // The field editors are searched by the property they change, so their order in the inspector
    // does not matter.
    for (GraphicsInspectorBaseFieldEditor *field : editor->inspectorView()->fieldEditors()) {
        if (field->key() == u"fillColor"_s)
            fill = field;
    }
    ASSERT_NE(fill, nullptr);
    // Puts a function in the place of the colour dialog, which would wait for a user. The chooser
    // is shared by all field editors, so it is set back as soon as the click has been handled.
    GraphicsInspectorBaseFieldEditor::setColorChooser(
        [](const QColor &, QWidget *) { return QColor(230, 60, 40); });
    fill->findChild<QPushButton *>()->click();
    GraphicsInspectorBaseFieldEditor::setColorChooser({});
    EXPECT_EQ(boxes[0]->colorProperty(u"fillColor"_s), QColor(230, 60, 40));
    settle();
    screenshotOf(editor, u"chart-editor-inspector"_s);

    // The chart's own lines join the root to each child: only the children's pair is new.
    view->setSelectedObjects({boxes[2], boxes[0], boxes[1]});
    ASSERT_TRUE(editor->toolbarAction(u"ConnectObjects"_s)->isEnabled());
    const int chartLines = connectionLines(*editor->drawplane());
    editor->toolbarAction(u"ConnectObjects"_s)->trigger();
    // Three boxes make three pairs. The root is already joined to both children by the chart's
    // lines, which leaves only the pair of children.
    EXPECT_EQ(connectionLines(*editor->drawplane()), chartLines + 1);
    // Without any line, three boxes get three, the first selected the origin; again: none.
    std::vector<GraphicsObjectPtr> allLines;
    // The lines are gathered first and deleted afterwards, so the list of objects is not changed
    // while it is being walked.
    for (const GraphicsObjectPtr &object : editor->drawplane()->objects()) {
        if (dynamic_cast<const GraphicsConnectionLine *>(object.get()))
            allLines.push_back(object);
    }
    view->setSelectedObjects(allLines);
    view->deleteSelectedObjects();
    ASSERT_EQ(connectionLines(*editor->drawplane()), 0);
    view->setSelectedObjects({boxes[2], boxes[0], boxes[1]});
    editor->toolbarAction(u"ConnectObjects"_s)->trigger();
    // Without lines each pair gets one: 3 * 2 / 2 = 3.
    EXPECT_EQ(connectionLines(*editor->drawplane()), 3);
    const auto &objects = editor->drawplane()->objects();
    // New objects go to the end of the list, so the third from the end is the first line of the
    // three just made. Its ends follow the order of the selection, box 2 and then box 0, not the
    // order in the layer.
    const auto *newest = dynamic_cast<const GraphicsConnectionLine *>(objects[objects.size() - 3].get());
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->originObject(), boxes[2]);
    EXPECT_EQ(newest->destinationObject(), boxes[0]);
    editor->toolbarAction(u"ConnectObjects"_s)->trigger();
    EXPECT_EQ(connectionLines(*editor->drawplane()), 3) << "pairs already joined get no second line";
    screenshotOf(editor, u"chart-editor-connected"_s);
    // The last object is one of the new lines. Two selected objects are enough to enable the
    // command, but a line is no end to connect, so no line is made and the count returned is 0.
    view->setSelectedObjects({boxes[0], objects.back()});
    EXPECT_TRUE(editor->connectObjectsEnabled()) << "two objects, one a line";
    EXPECT_EQ(editor->connect(), 0);

    // Insert text: a new text object, not selected.
    const size_t count = editor->drawplane()->objects().size();
    editor->toolbarAction(u"InsertText"_s)->trigger();
    ASSERT_EQ(editor->drawplane()->objects().size(), count + 1);
    EXPECT_NE(dynamic_cast<GraphicsText *>(editor->drawplane()->objects().back().get()), nullptr);

    // The zoom pop-up and the canvas follow each other.
    QComboBox *zoom = editor->zoomPopUp();
    ASSERT_EQ(zoom->count(), 8);
    EXPECT_EQ(zoom->currentText(), u"100%"_s);
    zoom->setFocus();
    // The Home key picks the first entry, 25%, without the list being opened. This is the way from
    // the pop-up to the canvas; the lines below go the other way.
    QTest::keyClick(zoom, Qt::Key_Home);
    EXPECT_EQ(view->scalingFactor(), 25.0);
    view->setScalingFactor(150);
    EXPECT_EQ(zoom->currentData().toInt(), 150);

    // Cancel keeps the window; discard drops the saved chart made for this editor.
    closeWith(editor, &CustomSaveSheetController::cancelButton);
    EXPECT_TRUE(editor->isVisible());
    // The cancelled sheet must be gone, because the next close asks for a sheet again and has to
    // get a new one.
    EXPECT_EQ(editor->saveSheet(), nullptr);
    EXPECT_EQ(editor->drawplane()->objects().size(), count + 1) << "the edits stay";
    // The guarded pointer turns null when the editor is deleted. That happens some time after the
    // close, hence the repeated check at the end.
    QPointer<ChartEditorWindowController> watched(editor);
    closeWith(editor, &CustomSaveSheetController::discardButton);
    EXPECT_TRUE(savedCharts(context()).isEmpty());
    // Holds because the document was saved before the editor was opened and no step since has
    // stored anything.
    EXPECT_FALSE(document()->isDocumentEdited()) << "a discarded chart leaves no trace";
    QTRY_VERIFY(watched.isNull());
}

// The counterpart of the discard: nothing enters the document until the sheet's save button is
// pressed, and then the title, the print option, the thumbnail and the edited drawing arrive
// together.
TEST_F(ChartEditorWindowTest, APaneChartComesIntoTheDocumentWhenTheEditorSavesIt)
{
    DescendantChartPane *pane = descendantChart();
    ASSERT_NE(pane, nullptr);
    ChartEditorWindowController *editor = editorFromPane(pane);
    ASSERT_NE(editor, nullptr);
    editor->printToMultiplePagesCheckbox()->click();
    EXPECT_TRUE(editor->view()->showPageFrames());
    // There is no saved chart yet that could take the option, so the editor holds on to it until
    // then.
    EXPECT_TRUE(savedCharts(context()).isEmpty()) << "the print option waits for the save";
    editor->insertText();
    // Counted after the text was inserted, so that the drawing as it was in the pane would not
    // pass the check below.
    const size_t objects = editor->drawplane()->objects().size();
    editor->close();
    settle();
    ASSERT_NE(editor->saveSheet(), nullptr);
    EXPECT_EQ(editor->saveSheet()->saveNameField()->text(), pane->chartDisplayName());
    // The field already holds the pane's name; with all of it selected the typing replaces it and
    // does not add to it.
    editor->saveSheet()->saveNameField()->selectAll();
    typeInto(editor->saveSheet()->saveNameField(), u"Editor family"_s);
    QPointer<ChartEditorWindowController> watched(editor);
    QTest::mouseClick(editor->saveSheet()->saveButton(), Qt::LeftButton);
    settle();
    const QList<SavedChart *> stored = savedCharts(context());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front()->title(), u"Editor family"_s);
    EXPECT_TRUE(stored.front()->printToMultiplePages());
    EXPECT_FALSE(stored.front()->thumbnailData().isEmpty());
    EXPECT_EQ(stored.front()->drawplane()->objects().size(), objects) << "the edited drawing is stored";
    QTRY_VERIFY(watched.isNull());

    // An empty drawing is stored without a thumbnail.
    auto *empty = dynamic_cast<ChartEditorWindowController *>(
        document()->newChartEditorForDrawplane(std::make_unique<Drawplane>(), nullptr));
    ASSERT_NE(empty, nullptr);
    // This drawing comes from no pane that could give it a name, so the name for the sheet is set
    // by hand.
    empty->setProposedTitle(u"Empty"_s);
    closeWith(empty, &CustomSaveSheetController::saveButton);
    const QList<SavedChart *> both = savedCharts(context());
    ASSERT_EQ(both.size(), 2);
    // Found by its title, so that the order in which the charts are fetched does not matter.
    const auto emptyChart = std::find_if(
        both.begin(), both.end(), [](const SavedChart *chart) { return chart->title() == u"Empty"_s; });
    ASSERT_NE(emptyChart, both.end());
    EXPECT_TRUE((*emptyChart)->thumbnailData().isEmpty());
}

// Checks that Connect works out the number of lines before it makes any: too many are refused as a
// whole with a message, while a smaller selection in the same editor still goes through.
TEST_F(ChartEditorWindowTest, ConnectRefusesMoreLinesThanTheLayerCanHold)
{
    auto layer = std::make_unique<Drawplane>();
    std::vector<GraphicsObjectPtr> boxes;
    // 450 boxes would need 101,025 lines.
    for (int i = 0; i < 450; ++i) {
        // The boxes are made for this layer, which moves into the editor below. Moving the owning
        // pointer leaves the layer at its address, so the boxes in the vector remain those of the
        // editor's drawing.
        auto box = GraphicsBaseObject::create<GraphicsBox>(layer.get());
        // Lays the boxes out in rows of 30 at steps of 10: box 31 stands at (10, 10).
        box->moveObjectTo(QPointF(10 * (i % 30), 10 * (i / 30)));
        layer->addGraphicsObject(box);
        boxes.push_back(box);
    }
    auto *chart = dynamic_cast<SavedChart *>(*context().insertNewObject(u"SavedChart"_s));
    auto *editor = dynamic_cast<ChartEditorWindowController *>(
        document()->newChartEditorForDrawplane(std::move(layer), chart));
    ASSERT_NE(editor, nullptr);
    editor->view()->setSelectedObjects(boxes);
    EXPECT_EQ(editor->connect(), 0);
    // Still the 450 boxes and nothing else: a refusal leaves no part of the lines behind.
    EXPECT_EQ(editor->drawplane()->objects().size(), 450u);
    ASSERT_EQ(alertMessages.size(), 1);
    EXPECT_EQ(alertMessages.front(), u"The objects were not connected."_s);

    editor->view()->setSelectedObjects({boxes.begin(), boxes.begin() + 100});
    // 100 * 99 / 2 pairs are 4950 lines. The second call finds all of them joined and adds none.
    EXPECT_EQ(editor->connect(), 4950);
    EXPECT_EQ(editor->connect(), 0);
}

// Turns on the page frames, changes the document's page setup under the open editor and prints
// with it. The frames on the canvas and the pages in the file must come from the same division of
// the drawing.
TEST_F(ChartEditorWindowTest, PageFramesFollowALandscapeSetupAndATiledPrintGivesThosePages)
{
    AncestorChartPane *pane = openChart(u"personObject"_s, personWithAncestors());
    ASSERT_NE(pane, nullptr);
    ChartEditorWindowController *editor = editorFromPane(pane);
    ASSERT_NE(editor, nullptr);
    ChartEditorView *view = editor->view();
    EXPECT_FALSE(view->showPageFrames());
    editor->toolbarAction(u"PrintOptions"_s)->trigger();
    settle();
    ASSERT_TRUE(editor->printOptionsWindow()->isVisible());
    editor->printToMultiplePagesCheckbox()->click();
    EXPECT_TRUE(view->showPageFrames());
    EXPECT_EQ(editor->horizontalPagination(), ViewForPrinting::ClipPagination);
    QTest::mouseClick(editor->printOptionsWindow()->findChild<QPushButton *>(u"closePrintOptionsButton"_s),
                      Qt::LeftButton);
    settle();
    EXPECT_FALSE(editor->printOptionsWindow()->isVisible());

    // The zoom is set before the first grid is read, so that both grids are taken at the same
    // scale and only the page setup differs.
    view->setScalingFactor(50);
    const QSize portrait = view->pageGrid();
    // Works on a copy of the print settings; the document and its editor learn of the change when
    // it is set again.
    PrintInfo landscape = document()->printInfo();
    landscape.pageLayout.setOrientation(QPageLayout::Landscape);
    document()->setPrintInfo(landscape);
    ASSERT_TRUE(view->printInfo());
    EXPECT_EQ(view->printInfo()->pageLayout.orientation(), QPageLayout::Landscape);
    EXPECT_NE(view->pageGrid(), portrait) << "the frames are laid out anew";
    screenshotOf(editor, u"chart-editor-landscape-page-frames"_s);

    // The tiled print has as many pages as the frames show.
    QTemporaryDir folder;
    const QString file = folder.filePath(u"tiled.pdf"_s);
    int frames = 0;
    {
        // The writer has a block of its own: it is destroyed at the closing brace, so the file is
        // complete before it is read below.
        QPdfWriter writer(file);
        // The layout has to be set before the first page is painted, and it is the view's own, so
        // that a printed page covers as much as a frame.
        writer.setPageLayout(view->printInfo()->pageLayout);
        view->beginPrintingOperation();
        // The page count is taken between the begin and the end of the printing operation, with
        // the pages laid out as they are printed.
        frames = view->pageCount();
        ASSERT_TRUE(view->printPages(writer));
        view->endPrintingOperation();
    }
    // With a single page the comparison below would not show any tiling.
    EXPECT_GT(frames, 1);
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(file), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), frames);
}

// Opens one stored chart in the three ways the list offers: a double click, the Edit button and
// the context menu. The first two editors are discarded and the last is saved, with the stored
// bytes and the title compared in between.
TEST_F(ChartEditorWindowTest, AChartOpenedFromTheListIsSavedOrKeptAndOpeningChangesNothing)
{
    AncestorChartPane *pane = openChart(u"personObject"_s, personWithAncestors());
    ASSERT_NE(pane, nullptr);
    SavedChart *chart = pane->saveChanges(u"Stored chart"_s);
    ASSERT_NE(chart, nullptr);
    // The stored bytes as they are before any editing, to compare with after the discard.
    const QByteArray stored = chart->drawplaneData();
    ASSERT_TRUE(document()->saveDocument(nullptr));
    EXPECT_FALSE(document()->isDocumentEdited());

    clickSidebarItem(u"Saved Charts"_s);
    auto *list = dynamic_cast<SavedChartsPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    doubleClickRow(list->savedChartsTableView(), 0);
    settle();
    ASSERT_FALSE(document()->windowControllers().empty());
    auto *editor = dynamic_cast<ChartEditorWindowController *>(document()->windowControllers().back().get());
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->deletesSavedChartIfDiscarded());
    EXPECT_FALSE(document()->isDocumentEdited()) << "opening the editor changes nothing";
    // The second double click on the same row has to lead to the window already open, so the
    // number of windows must not grow.
    const size_t windows = document()->windowControllers().size();
    doubleClickRow(list->savedChartsTableView(), 0);
    settle();
    EXPECT_EQ(document()->windowControllers().size(), windows) << "one editor per saved chart";
    editor->insertText();
    // This chart already exists in the document, so the option is written through at the click. It
    // is therefore not taken back by the discard, unlike the inserted text.
    editor->printToMultiplePagesCheckbox()->click();
    EXPECT_TRUE(chart->printToMultiplePages()) << "the print option is written at once";
    closeWith(editor, &CustomSaveSheetController::discardButton);
    ASSERT_EQ(savedCharts(context()).size(), 1);
    EXPECT_EQ(chart->drawplaneData(), stored) << "a discard keeps the stored chart as it was";
    EXPECT_TRUE(chart->printToMultiplePages()) << "but not the print option";
    settle();

    // The Edit button opens the same chart; so does the context menu's Edit item.
    ASSERT_TRUE(list->editButton()->isEnabled());
    QTest::mouseClick(list->editButton(), Qt::LeftButton);
    settle();
    editor = ChartEditorWindowController::editorForSavedChart(chart);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->view()->showPageFrames()) << "the stored print option shows its frames";
    closeWith(editor, &CustomSaveSheetController::discardButton);
    // The closed editor must no longer be found, or the menu item below would only lead back to
    // it.
    EXPECT_EQ(ChartEditorWindowController::editorForSavedChart(chart), nullptr);
    QMenu *menu = list->menuForSelectedObjects({chart});
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(1)->text(), u"Edit Chart"_s);
    menu->actions().at(1)->trigger();
    settle();
    editor = ChartEditorWindowController::editorForSavedChart(chart);
    ASSERT_NE(editor, nullptr);
    editor->insertText();
    editor->close();
    settle();
    ASSERT_NE(editor->saveSheet(), nullptr);
    EXPECT_EQ(editor->saveSheet()->saveNameField()->text(), u"Stored chart"_s);
    editor->saveSheet()->saveNameField()->selectAll();
    typeInto(editor->saveSheet()->saveNameField(), u"Edited chart"_s);
    QTest::mouseClick(editor->saveSheet()->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(chart->title(), u"Edited chart"_s);
    // Reads the stored bytes into a plane of its own, so that the check concerns what was saved
    // and not a drawing still held in memory.
    Drawplane read;
    ASSERT_TRUE(read.readObjectsFromData(chart->drawplaneData()));
    // One object more than the pane's chart: the text from the last editor. The text of the
    // discarded one is not among them.
    EXPECT_EQ(read.objects().size(), pane->drawplane()->objects().size() + 1)
        << "the inserted text is stored";
}

// Removes a chart while its editor holds an unsaved change. The editor has to go with the chart
// and must not bring it back by saving on its way out.
TEST_F(ChartEditorWindowTest, RemovingAChartClosesItsEditorWithoutStoringItAgain)
{
    AncestorChartPane *pane = openChart(u"personObject"_s, personWithAncestors());
    ASSERT_NE(pane, nullptr);
    SavedChart *chart = pane->saveChanges(u"Doomed chart"_s);
    ASSERT_NE(chart, nullptr);
    clickSidebarItem(u"Saved Charts"_s);
    auto *list = dynamic_cast<SavedChartsPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    doubleClickRow(list->savedChartsTableView(), 0);
    settle();
    QPointer<ChartEditorWindowController> editor(ChartEditorWindowController::editorForSavedChart(chart));
    ASSERT_FALSE(editor.isNull());
    editor->insertText();
    // The remove button works on the selection, so the row is clicked first.
    clickRow(list->savedChartsTableView(), 0);
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    settle();
    // Checked twice: here after the removal, and again once the editor is really gone, since that
    // is when a late save would show.
    EXPECT_TRUE(savedCharts(context()).isEmpty());
    QTRY_VERIFY(editor.isNull());
    EXPECT_TRUE(savedCharts(context()).isEmpty()) << "the closing editor stores nothing";
}

// Saves three kinds of chart in the document, opens the file a second time and compares the
// drawings pixel by pixel. A property that a box or line does not write or read back would show as
// a difference.
TEST_F(ChartEditorWindowTest, EveryNewChartIsSavedAndDrawnPixelForPixelFromTheSavedFile)
{
    Family *family = familyWithChildrenAndAncestors();
    ASSERT_NE(family, nullptr);
    // The pane to open, the key of its start object and the object itself. The pane's name also
    // serves as the title of the saved chart.
    struct Case {
        QString pane;
        QString key;
        ManagedObject *object;
    };
    const Case cases[] = {
        {u"DescendantChartPane"_s, u"familyObject"_s, family},
        {u"GenogramChartPane"_s, u"familyObject"_s, family},
        {u"FanChartPane"_s, u"personObject"_s, personWithAncestors()},
    };
    QHash<QString, QImage> drawn;
    for (const Case &c : cases) {
        BaseChartFunctionPaneController *pane = openPane(c.pane, c.key, c.object);
        ASSERT_NE(pane, nullptr);
        ASSERT_FALSE(pane->drawplane()->objects().empty()) << c.pane.toStdString();
        // The title is what links a chart read back to the picture kept here, so it has to differ
        // from case to case.
        ASSERT_NE(pane->saveChanges(c.pane), nullptr);
        drawn.insert(c.pane, pane->drawplane()->pngImage());
    }
    ASSERT_TRUE(document()->saveDocument(nullptr));
    // A second context on the saved file, so that the charts are read from disk and not taken from
    // the objects the open document still holds.
    std::unique_ptr<ObjectContext> reopened = DocumentTestFixture::openStoreAtPath(document()->fileURL());
    ASSERT_NE(reopened, nullptr);
    const QList<SavedChart *> stored = savedCharts(*reopened);
    ASSERT_EQ(stored.size(), 3);
    for (SavedChart *chart : stored) {
        const QImage readBack = chart->drawplane()->pngImage();
        const QImage expected = drawn.value(chart->title());
        ASSERT_FALSE(readBack.isNull()) << chart->title().toStdString();
        EXPECT_EQ(readBack.size(), expected.size()) << chart->title().toStdString();
        // Both pictures are brought to one format, so that only the pixels are compared and not
        // the way they are stored.
        const QImage a = readBack.convertToFormat(QImage::Format_ARGB32);
        const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
        int differing = 0;
        // Runs over the area both pictures share. The size check above does not end the test, and
        // reading a pixel outside the smaller picture would be invalid.
        for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
            for (int x = 0; x < std::min(a.width(), b.width()); ++x)
                differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << chart->title().toStdString() << " draws as the pane did";
    }
}

// Closes the document's window while an editor still has its sheet open. The document must not
// wait for an answer to that sheet, and both have to be deleted.
TEST_F(ChartEditorWindowTest, ClosingTheDocumentNeverWaitsForAnEditorThatAsksFirst)
{
    DescendantChartPane *pane = descendantChart();
    ASSERT_NE(pane, nullptr);
    QPointer<ChartEditorWindowController> editor(editorFromPane(pane));
    ASSERT_FALSE(editor.isNull());
    editor->close();
    settle();
    ASSERT_NE(editor->saveSheet(), nullptr) << "the editor asks for a name";
    // Taken before the close: afterwards the document is gone, and only the guarded pointers can
    // still be asked about it.
    QPointer<MyDocument> closing(document());
    controllerAlertAnswers.push_back(1); // the document's own question: do not save
    window()->close();
    QTRY_VERIFY(closing.isNull());
    EXPECT_TRUE(editor.isNull()) << "the editor went with its document";
}
