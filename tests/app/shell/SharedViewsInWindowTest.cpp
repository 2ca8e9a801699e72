// The pieces chart and report panes share, as a user meets them in the main window of a document
// imported from the sample GEDCOM: the event and font selectors in a pane's options bubble, the
// document's page setup, printing a canvas through its own pages, the editor windows the program's
// factories make, and the program in German.

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/EventSelectorView.h"
#include "app/panes/FontSelectorView.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/ViewForPrinting.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/shell/ShellRegistry.h"
#include "app/ui/ChartOptionWidget.h"
#include "app/ui/FloatingWidgetWindow.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "drawing/views/GraphicsView.h"
#include "model/FunctionPaneDescription.h"
#include "model/SavedChart.h"
#include "model/SavedReport.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Registers a small pane of its own, opens it in the main window of an imported sample document
// and works it with real mouse clicks, then checks the widgets, the stored preferences, the
// printed PDF pages and the windows the document holds. Runners stand in for the print and page
// setup dialogs and factories for the chart and report editors; tests install them as needed and
// TearDown clears them. The pane fills a drawing whose size decides the page counts expected
// later. A second fixture starts the same window in German and looks for clipped texts.
const QString paneName = u"SelectorsPane"_s;
// The view appends _EventSelectorView to the identifier it is given, so
// SelectorsPane_EventSelector is stored under this key.
const QString eventsKey = u"SelectorsPane_EventSelector_EventSelectorView"_s;
const QString fontKey = u"SelectorsPane_baseFontData"_s;

// 40 columns by 50 rows of boxes: a drawing of about 900 by 1300 points, which tiles over two by
// two A4 pages at 100 %.
void fillWithBoxes(Drawplane &layer)
{
    layer.beginEditing();
    for (int row = 0; row < 50; ++row) {
        for (int column = 0; column < 40; ++column) {
            auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
            // The last box starts at 883 by 1250 and is 18 by 20, so the drawing ends at 901 by
            // 1270. An A4 page is 595 by 842 points, so each direction needs two. Changing the
            // spacing can change the page counts the print tests expect.
            box->setPropertyValue(u"origin"_s, QPointF(25 + column * 22, 25 + row * 25));
            box->setPropertyValue(u"size"_s, QSizeF(18, 20));
            layer.addGraphicsObject(box);
        }
    }
    layer.endEditing();
}

// A chart pane in miniature: a canvas of 2,000 boxes as its content and printable view, and an
// options bubble holding the event and the font selector.
class SelectorsPane final : public BaseOptionsAndFontsFunctionPaneController {
    Q_OBJECT
public:
    using BaseOptionsAndFontsFunctionPaneController::BaseOptionsAndFontsFunctionPaneController;
    static QString displayNameWithDescription(const FunctionPaneDescription &) { return u"Selectors"_s; }
    QString nibName() const override { return u"SelectorsPane.nib"_s; }
    // The preference keys above begin with this name, so they have to change together.
    QString nameForSavingPreferences() const override { return paneName; }
    QWidget *mainContentView() const override { return canvas; }
    // Printing and display share the one canvas, which is null until buildInterface has run.
    QWidget *viewForPrinting() const override { return canvas; }
    void eventSelectorChanged() override { ++eventChanges; }

    Drawplane layer;
    GraphicsView *canvas = nullptr;
    EventSelectorView *events = nullptr;
    FontSelectorView *fonts = nullptr;
    int eventChanges = 0;

protected:
    QWidget *buildInterface(const QString &) override
    {
        fillWithBoxes(layer);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(content);
        // Made without a parent: the scroll area takes ownership in setWidget. The drawing stays a
        // member of the pane and the canvas only points to it.
        canvas = new GraphicsView(&layer);
        scroll->setWidget(canvas);
        layout->addWidget(scroll);

        auto *options = new QWidget(content);
        options->setObjectName(u"optionsView"_s);
        options->resize(340, 460);
        auto *optionsLayout = new QVBoxLayout(options);
        events = new EventSelectorView(options);
        fonts = new FontSelectorView(this, options);
        optionsLayout->addWidget(events, 1);
        optionsLayout->addWidget(fonts);
        // A child of the content without a place in its layout, so it would show over the canvas
        // if it were not hidden until the bubble opens.
        options->hide();
        setOptionsView(options);
        setEventSelectorView(events);
        setFontSelectorView(fonts);
        return content;
    }
};

// An editor window as the chart subsystem will make one: a canvas over the layer it was given.
class ChartEditorWindow final : public QWidget, public ViewForPrinting {
public:
    ChartEditorWindow(std::unique_ptr<Drawplane> layer, SavedChart *chart)
        : m_layer(std::move(layer)), savedChart(chart)
    {
        setWindowTitle(u"Chart Editor"_s);
        auto *layout = new QVBoxLayout(this);
        // Uses the member, because the parameter is empty after the move in the initialiser list.
        canvas = new GraphicsView(m_layer.get());
        auto *scroll = new QScrollArea(this);
        scroll->setWidget(canvas);
        layout->addWidget(scroll);
        resize(500, 400);
    }
    QWidget *viewForPrinting() const override { return canvas; }
    Drawplane *layer() const { return m_layer.get(); }

    std::unique_ptr<Drawplane> m_layer;
    SavedChart *savedChart;
    GraphicsView *canvas;
};

// Opens the sample document with the test pane known to the program, and offers the steps the
// tests share: opening the pane and its bubble, hitting a check box, printing into a file and
// looking for ink. Helpers that return a value use EXPECT, since a fatal ASSERT only works in
// functions returning void, so their callers test the result themselves.
class SharedViewsInWindowTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        // Registered before the window is built and removed after it has gone, so the class is
        // known for as long as a document could ask for it.
        FunctionPaneRegistry::registerClass<SelectorsPane>(paneName);
        SampleDocumentWindow::SetUp();
        // A fatal failure in the base SetUp only leaves that function; without this check the next
        // lines would run without a proper document.
        if (HasFatalFailure())
            return;
        // An invalid value means nothing stored, so each test starts from the standard events and
        // the pane's default font.
        setDefault(eventsKey, QVariant());
        setDefault(fontKey, QVariant());
        setDefault(u"animateFloatingWidgets"_s, 0);
    }
    void TearDown() override
    {
        // The factories and runners may hold references to variables of the test that has just
        // ended, so they go before anything else. The controller is reached through the document
        // and has to be used before the base class takes that down.
        ShellRegistry::setChartEditorFactory({});
        ShellRegistry::setReportEditorFactory({});
        controller().setPrintPanelRunner({});
        controller().setPageLayoutRunner({});
        SampleDocumentWindow::TearDown();
        FunctionPaneRegistry::unregisterClass(paneName);
    }
    MyDocumentController &controller() const { return *document()->documentController(); }

    SelectorsPane *openPane()
    {
        path()->appendFunctionPaneWithFunctionPaneDescription(
            FunctionPaneDescription::create(paneName, document()->managedObjectContext()));
        auto *pane = dynamic_cast<SelectorsPane *>(currentPane());
        EXPECT_NE(pane, nullptr);
        return pane;
    }
    static void openOptions(SelectorsPane *pane)
    {
        ASSERT_NE(pane->optionsButton(), nullptr);
        QTest::mouseClick(pane->optionsButton(), Qt::LeftButton);
        ASSERT_NE(pane->optionWidget(), nullptr);
        // An open bubble is not enough: the clicks that follow need the selector itself on screen.
        ASSERT_TRUE(WidgetTest::waitUntil(
            [pane] { return pane->optionWidget()->isOpen() && pane->events->isVisible(); }));
    }
    // Clicks the check box of the outline row of a group or an event key.
    static void clickBox(EventSelectorView *view, const QString &item)
    {
        QTreeWidget *outline = view->eventsOutlineView();
        QTreeWidgetItem *row = view->itemForKey(item);
        ASSERT_NE(row, nullptr) << item.toStdString();
        // The rectangle below is in viewport coordinates, so a row scrolled out of sight would be
        // clicked outside the widget.
        outline->scrollToItem(row);
        const QModelIndex index = outline->indexFromItem(row, EventSelectorView::ShowColumn);
        // The style computes where the check box lies, so the click holds in whatever style the
        // tests run with. Without HasCheckIndicator it would leave no room for a box.
        QStyleOptionViewItem option;
        option.initFrom(outline->viewport());
        option.rect = outline->visualRect(index);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            outline->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, outline);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, box.center());
    }
    static Qt::CheckState boxOf(EventSelectorView *view, const QString &item)
    {
        return view->itemForKey(item)->checkState(EventSelectorView::ShowColumn);
    }
    // Prints through the window's print command into a PDF and reads it back.
    std::unique_ptr<QPdfDocument> printToPdf(const QString &name)
    {
        const QString pdf = QDir(QDir::tempPath()).filePath(name);
        // A file of an earlier run would otherwise be read back if printing wrote nothing.
        QFile::remove(pdf);
        // Takes the place of the print dialog; true stands for an accepted one. The path is
        // captured by value because the runner stays installed after this function returns.
        controller().setPrintPanelRunner([pdf](QPrinter &printer, QWidget *) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        window()->print();
        auto read = std::make_unique<QPdfDocument>();
        EXPECT_EQ(read->load(pdf), QPdfDocument::Error::None) << pdf.toStdString();
        return read;
    }
    // Whether a page shows something dark (the boxes' borders) anywhere.
    static bool pageHasInk(QPdfDocument &pdf, int page)
    {
        // Half size is enough: an A4 page becomes about 298 by 421 pixels, of which every second
        // one in each direction is looked at.
        const QImage image =
            pdf.render(page, (pdf.pagePointSize(page) / 2).toSize()).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                // A page is rendered on a transparent ground, whose pixels read as grey 0; without
                // the alpha test an empty page would count as inked.
                if (qGray(image.pixel(x, y)) < 160 && qAlpha(image.pixel(x, y)) > 0)
                    return true;
            }
        }
        return false;
    }
};

TEST_F(SharedViewsInWindowTest, EventSelectorShowsGroupsWithMixedStateSwitchesThemAndStoresTheChoice)
{
    SelectorsPane *pane = openPane();
    ASSERT_NE(pane, nullptr);
    openOptions(pane);
    EventSelectorView *events = pane->events;
    EXPECT_EQ(events->identifier(), eventsKey);
    const QString person = EventSelectorView::personEventGroup();
    const QString family = EventSelectorView::familyEventGroup();
    EXPECT_EQ(events->itemForKey(person)->text(EventSelectorView::EventNameColumn), u"Person Events"_s);
    EXPECT_EQ(events->itemForKey(u"_PersonEvent_Birth"_s)->text(EventSelectorView::EventNameColumn),
              u"Birth"_s)
        << "event types by their names, not their keys";
    // The standard choice: birth, christening, death, marriage, divorce.
    EXPECT_EQ(events->enabledEventsIdentifiers().size(), 5);
    // Birth, christening and death are on in this group, marriage and divorce in the other, so
    // both are neither full nor empty.
    EXPECT_EQ(boxOf(events, person), Qt::PartiallyChecked);
    EXPECT_EQ(boxOf(events, family), Qt::PartiallyChecked);
    screenshotWithSheet(pane->optionWidget()->widgetWindow(), u"event-selector-mixed"_s);

    clickBox(events, person);
    EXPECT_EQ(boxOf(events, person), Qt::Checked) << "a mixed group is chosen whole";
    EXPECT_EQ(boxOf(events, u"_PersonEvent_Occupation"_s), Qt::Checked);
    // One click on a group counts as one change, however many events it switches.
    EXPECT_EQ(pane->eventChanges, 1) << "the pane hears every change";
    clickBox(events, person);
    EXPECT_EQ(boxOf(events, person), Qt::Unchecked) << "a full group is cleared";
    clickBox(events, u"_PersonEvent_Burial"_s);
    EXPECT_EQ(boxOf(events, person), Qt::PartiallyChecked);
    EXPECT_EQ(pane->eventChanges, 3);

    QTest::mouseClick(events->findChild<QPushButton *>(u"deactivateAllButton"_s), Qt::LeftButton);
    EXPECT_TRUE(events->enabledEventsIdentifiers().isEmpty());
    EXPECT_EQ(boxOf(events, family), Qt::Unchecked);
    QTest::mouseClick(events->findChild<QPushButton *>(u"activateAllButton"_s), Qt::LeftButton);
    EXPECT_EQ(boxOf(events, person), Qt::Checked);
    EXPECT_EQ(boxOf(events, family), Qt::Checked);
    // With all events on but this one, the reset has to bring back five events and cannot pass by
    // merely keeping or completing the choice.
    clickBox(events, u"_FamilyEvent_Engagement"_s);
    QTest::mouseClick(events->findChild<QPushButton *>(u"resetButton"_s), Qt::LeftButton);
    // The keys come sorted, family before person, so the order is part of the comparison.
    EXPECT_EQ(events->enabledEventsIdentifiers(),
              (QStringList{u"_FamilyEvent_Divorced"_s, u"_FamilyEvent_Marriage"_s, u"_PersonEvent_Birth"_s,
                           u"_PersonEvent_Christening"_s, u"_PersonEvent_Death"_s}))
        << "the standard choice again";
    clickBox(events, u"_PersonEvent_Death"_s);
    screenshotWithSheet(pane->optionWidget()->widgetWindow(), u"event-selector-changed"_s);

    // Another sidebar item replaces the pane; the choice is written as it goes.
    clickSidebarItem(u"Persons"_s);
    // SetUp cleared this key, so a valid value can only be the one the departing pane wrote.
    ASSERT_TRUE(WidgetTest::waitUntil([] { return UserDefaults::standard().value(eventsKey).isValid(); }));
    EXPECT_EQ(UserDefaults::standard().value(eventsKey).toStringList(),
              (QStringList{u"_FamilyEvent_Divorced"_s, u"_FamilyEvent_Marriage"_s, u"_PersonEvent_Birth"_s,
                           u"_PersonEvent_Christening"_s}));
}

TEST_F(SharedViewsInWindowTest, EventSelectorKeepsStoredChoicesAsTheyAre)
{
    struct Row {
        const char *name;
        QVariant stored;
        bool usesAll;
        int expectedCount;
    };
    // An empty list and nothing stored are different: the first row asks for all events as
    // standard, so falling back to the standard would give many and not 0.
    const Row rows[] = {
        {"an empty choice stays empty", QStringList{}, true, 0},
        {"a key the model lacks is kept",
         QStringList{u"_PersonEvent_Birth"_s, u"_PersonEvent_Teleportation"_s}, false, 2},
        {"nothing stored: the standard choice", QVariant(), false, 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UserDefaults::standard().setValue(eventsKey, row.stored);
        EventSelectorView view;
        // Has to come before the name: setting the identifier loads the choice, and at that moment
        // the flag decides what nothing stored means.
        view.setUsesAllEventsAsStandard(row.usesAll);
        view.setIdentifier(paneName + u"_EventSelector"_s);
        EXPECT_EQ(view.enabledEventsIdentifiers().size(), row.expectedCount);
        view.setUsesAllEventsAsStandard(!row.usesAll);
        EXPECT_EQ(view.enabledEventsIdentifiers().size(), row.expectedCount)
            << "after the name, the flag changes only what the standard choice means";
    }
    // Written back unchanged, the unknown key included.
    UserDefaults::standard().setValue(eventsKey, QStringList{u"_PersonEvent_Teleportation"_s});
    {
        // The block ends the view before the defaults are read, so what it writes on its way out
        // is part of the check.
        EventSelectorView view;
        view.setIdentifier(paneName + u"_EventSelector"_s);
        // The unknown key belongs to none of the listed events, so the group counts as empty
        // although the choice is not.
        EXPECT_EQ(view.checkEventIdentifiersArrayStatus(view.sortedPersonEventIdentifiers()), Qt::Unchecked);
    }
    EXPECT_EQ(UserDefaults::standard().value(eventsKey).toStringList(),
              QStringList{u"_PersonEvent_Teleportation"_s});
}

TEST_F(SharedViewsInWindowTest, FontSelectorShowsChoosesStoresAndFollowsItsOwnView)
{
    SelectorsPane *pane = openPane();
    ASSERT_NE(pane, nullptr);
    openOptions(pane);
    QLineEdit *name = pane->fonts->fontNameTextField();
    EXPECT_EQ(name->text(), u"Helvetica (10)"_s) << "no stored font: the pane's default";

    QTest::mouseClick(pane->fonts->findChild<QPushButton *>(u"openFontPanelButton"_s), Qt::LeftButton);
    QFontDialog *dialog = pane->fonts->fontDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    QFont chosen(u"DejaVu Serif"_s);
    chosen.setPointSizeF(14);
    dialog->setCurrentFont(chosen);
    const QString family = dialog->currentFont().family(); // as the dialog found it on this machine
    screenshotWithSheet(dialog, u"font-selector-dialog"_s);
    QDialogButtonBox *buttons = dialog->findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // The selector may drop the dialog some time after the click; the name and the preference are
    // read once it has.
    ASSERT_TRUE(WidgetTest::waitUntil([pane] { return !pane->fonts->fontDialog(); }));
    EXPECT_EQ(name->text(), family + u" (14)"_s);
    EXPECT_EQ(pane->normalFont().family(), family);
    // The preference is a keyed archive of a font; the list names the class expected in it.
    const Result<QVariant> stored = KeyedUnarchiver::unarchiveObjectWithData(
        UserDefaults::standard().value(fontKey).toByteArray(), {u"NSFont"_s});
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->value<QFont>().pointSizeF(), 14.0) << "stored as the pane's preference";
    screenshotWithSheet(pane->optionWidget()->widgetWindow(), u"font-selector-chosen"_s);

    // A change of another pane's view leaves this one alone; its own view's is applied.
    QWidget elsewhere;
    // The notification's object is the view whose font changed. Only a size is sent, so for the
    // pane's own canvas the family stays as chosen.
    NotificationCenter::defaultCenter().post(FontSelectorView::fontChangedForViewNotification(), &elsewhere,
                                             {{u"pointSize"_s, 30.0}});
    EXPECT_EQ(name->text(), family + u" (14)"_s);
    NotificationCenter::defaultCenter().post(FontSelectorView::fontChangedForViewNotification(), pane->canvas,
                                             {{u"pointSize"_s, 12.5}});
    EXPECT_EQ(name->text(), family + u" (12)"_s) << "the size without its fraction";

    QTest::mouseClick(pane->fonts->findChild<QPushButton *>(u"resetFontButton"_s), Qt::LeftButton);
    EXPECT_EQ(name->text(), u"Helvetica (10)"_s);
}

TEST_F(SharedViewsInWindowTest, AChangeWithoutAStoredFontStartsFromTheSystemFontOfTwelve)
{
    SelectorsPane *pane = openPane();
    ASSERT_NE(pane, nullptr);
    // The application's own default family. The change brings no size, so the 12 comes from the
    // font it starts from and not from the 10 of the pane's default.
    const QString family = QFont().family();
    NotificationCenter::defaultCenter().post(FontSelectorView::fontChangedForViewNotification(), pane->canvas,
                                             {{u"family"_s, QString()}});
    EXPECT_EQ(pane->fonts->fontNameTextField()->text(), family + u" (12)"_s);
}

TEST_F(SharedViewsInWindowTest, PageSetupIsStoredAndAnnounced)
{
    int announced = 0;
    ScopedObserver observer(NotificationCenter::defaultCenter(), MyDocument::printInfoChangedNotification(),
                            nullptr, [&announced](const Notification &note) {
                                // The change is announced without a sender, so observers cannot
                                // filter it by document.
                                EXPECT_EQ(note.object, nullptr);
                                ++announced;
                            });
    bool accept = false;
    controller().setPageLayoutRunner([&accept](QPrinter &printer, QWidget *) {
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4)
            << "the dialog starts from the page setup";
        // Changed in both runs, also in the cancelled one, which shows that the printer's layout
        // is taken over only when the runner returns true.
        printer.setPageOrientation(QPageLayout::Landscape);
        return accept;
    });
    document()->runPageLayout(window());
    EXPECT_EQ(announced, 0) << "a cancelled dialog changes nothing";
    EXPECT_EQ(document()->printInfo().pageLayout.orientation(), QPageLayout::Portrait);
    accept = true;
    document()->runPageLayout(window());
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(document()->printInfo().pageLayout.orientation(), QPageLayout::Landscape);
}

TEST_F(SharedViewsInWindowTest, ACanvasPrintsItsOwnTiledPagesAtItsPageSetupNotAtItsZoom)
{
    SelectorsPane *pane = openPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->layer.objects().size(), 2000u);
    pane->canvas->setPrintsToMultiplePages(true);
    // Zoom in percent. At 50 the drawing would measure about 450 by 635 points and fit one A4
    // page, so four pages prove that the zoom is left out of the print.
    pane->canvas->setScalingFactor(50);
    screenshot(u"canvas-pane-to-print"_s);

    std::unique_ptr<QPdfDocument> pdf = printToPdf(u"arborly-canvas-tiles.pdf"_s);
    ASSERT_EQ(pdf->pageCount(), 4) << "two by two pages of the drawing at 100 %";
    for (int page = 0; page < 4; ++page) {
        const QSizeF size = pdf->pagePointSize(page);
        EXPECT_NEAR(size.width(), 595, 1) << "A4, the document's page setup";
        EXPECT_NEAR(size.height(), 842, 1);
        EXPECT_TRUE(pageHasInk(*pdf, page)) << "page " << page;
    }
    EXPECT_DOUBLE_EQ(pane->canvas->scalingFactor(), 50) << "the screen zoom comes back";

    // A landscape page setup given to the canvas: wider pages, still four.
    PrintInfo landscape = document()->printInfo();
    landscape.pageLayout.setOrientation(QPageLayout::Landscape);
    // A fraction here, where the canvas zoom is in percent. 901 by 1270 becomes about 315 by 445,
    // which fits a landscape page of 842 by 595.
    landscape.scalingFactor = 0.35;
    pane->canvas->setPrintInfo(landscape);
    pdf = printToPdf(u"arborly-canvas-landscape.pdf"_s);
    ASSERT_EQ(pdf->pageCount(), 1) << "at 35 % the drawing fits one landscape page";
    EXPECT_NEAR(pdf->pagePointSize(0).width(), 842, 1);
}

TEST_F(SharedViewsInWindowTest, EditorWindowsComeFromTheInstalledFactoriesAndPrintTheirCanvas)
{
    Result<ManagedObject *> insertedChart = context().insertNewObject(u"SavedChart"_s);
    Result<ManagedObject *> insertedReport = context().insertNewObject(u"SavedReport"_s);
    ASSERT_TRUE(insertedChart && insertedReport);
    auto *chart = dynamic_cast<SavedChart *>(*insertedChart);
    auto *report = dynamic_cast<SavedReport *>(*insertedReport);
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(report, nullptr);
    // The program installs its own editors; without them there are none.
    ShellRegistry::setChartEditorFactory({});
    ShellRegistry::setReportEditorFactory({});
    EXPECT_EQ(document()->newChartEditorForDrawplane(std::make_unique<Drawplane>(), chart), nullptr)
        << "no factory installed: no editor";
    EXPECT_EQ(document()->newReportEditorForHTMLString(u"<p>x</p>"_s, report), nullptr);

    PaneDocument *askedBy = nullptr;
    ShellRegistry::setChartEditorFactory([&askedBy](PaneDocument &owner, std::unique_ptr<Drawplane> layer,
                                                    SavedChart *saved) -> std::unique_ptr<QWidget> {
        askedBy = &owner;
        return std::make_unique<ChartEditorWindow>(std::move(layer), saved);
    });
    QString htmlGiven;
    ShellRegistry::setReportEditorFactory(
        [&htmlGiven](PaneDocument &, const QString &html, SavedReport *) -> std::unique_ptr<QWidget> {
            htmlGiven = html;
            return std::make_unique<QLabel>(html);
        });

    auto layer = std::make_unique<Drawplane>();
    fillWithBoxes(*layer);
    // Kept for the comparison below, because the unique pointer is empty once the layer is moved
    // into the call.
    Drawplane *given = layer.get();
    auto *editor =
        dynamic_cast<ChartEditorWindow *>(document()->newChartEditorForDrawplane(std::move(layer), chart));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(askedBy, document());
    EXPECT_EQ(editor->layer(), given) << "the editor took the layer over";
    EXPECT_EQ(editor->savedChart, chart);
    EXPECT_TRUE(editor->isVisible());
    ASSERT_EQ(document()->windowControllers().size(), 1u);

    QWidget *reportEditor = document()->newReportEditorForHTMLString(u"<h1>Bericht</h1>"_s, report);
    ASSERT_NE(reportEditor, nullptr);
    EXPECT_EQ(htmlGiven, u"<h1>Bericht</h1>"_s);
    EXPECT_EQ(document()->windowControllers().size(), 2u);

    // The chart editor as the key window: the document prints its canvas, tiled.
    editor->canvas->setPrintsToMultiplePages(true);
    editor->activateWindow();
    // Activation depends on the window system and may come later; the document picks the view to
    // print from the active window.
    ASSERT_TRUE(WidgetTest::waitUntil([editor] { return QApplication::activeWindow() == editor; }));
    EXPECT_EQ(document()->findViewForPrinting(), editor->canvas);
    // Sent through the main window's print command although the editor is active, so the document
    // has to find the editor's canvas. The same boxes give the same four pages.
    std::unique_ptr<QPdfDocument> pdf = printToPdf(u"arborly-editor.pdf"_s);
    EXPECT_EQ(pdf->pageCount(), 4);

    document()->removeWindowController(reportEditor);
    ASSERT_TRUE(WidgetTest::waitUntil([this] { return document()->windowControllers().size() == 1; }));
    EXPECT_EQ(document()->windowControllers().front().get(), editor);
}

// Starts the same window with German as the running language and checks it for texts that no
// longer fit.
class GermanInterfaceTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        // Has to come before the window is built, which takes its texts while it is made, and is
        // reset only after the window has gone.
        setRunningLocalization(u"de"_s);
        SampleDocumentWindow::SetUp();
    }
    void TearDown() override
    {
        SampleDocumentWindow::TearDown();
        setRunningLocalization({});
    }
    // Buttons and labels of one line narrower than their text: clipped.
    static QStringList clippedTexts(QWidget *root)
    {
        QStringList clipped;
        for (QPushButton *button : root->findChildren<QPushButton *>()) {
            if (button->isVisible() && !button->text().isEmpty() &&
                button->width() < button->minimumSizeHint().width())
                clipped.append(button->text());
        }
        for (QLabel *label : root->findChildren<QLabel *>()) {
            // Wrapped labels may be narrower than their text, and rich text would be measured with
            // its markup, so both are left out.
            if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty() &&
                label->textFormat() != Qt::RichText &&
                label->width() < label->fontMetrics().horizontalAdvance(label->text()))
                clipped.append(label->text());
        }
        return clipped;
    }
};

TEST_F(GermanInterfaceTest, SidebarAndPersonEditorSpeakGermanWithoutClipping)
{
    EXPECT_EQ(runningLocalization(), u"de"_s);
    EXPECT_EQ(availableLocalizations(), (QStringList{u"en"_s, u"de"_s}));
    EXPECT_EQ(localizationDisplayName(u"de"_s), u"Deutsch"_s);
    EXPECT_EQ(localizationDisplayName(u"en"_s), u"Englisch"_s);
    clickSidebarItem(u"Personen"_s);
    ASSERT_NE(currentPane(), nullptr);
    EXPECT_EQ(pathTitles().last(), u"Personen"_s);
    screenshot(u"german-person-list"_s);
    EXPECT_EQ(clippedTexts(window()), QStringList());

    // The toolbar's Add Person, in German, opens the person editor on a new person.
    QAction *add = nullptr;
    // Found by its German text, so a missing translation fails here and not only in the titles.
    for (QAction *action : window()->toolbar()->actions()) {
        if (action->text() == u"Person hinzufügen"_s)
            add = action;
    }
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(window()->toolbar()->widgetForAction(add), Qt::LeftButton);
    ASSERT_TRUE(WidgetTest::waitUntil([this] { return pathTitles().last().startsWith(u"Person "_s); }))
        << pathTitles().join(u" > "_s).toStdString();
    // The title joins the kind and the name; a new person has no name yet and gets the German
    // placeholder.
    EXPECT_EQ(pathTitles().last(), u"Person Unbenannte Person"_s);
    // Lets pending layout and show events run, so that visibility and widths are settled when they
    // are read.
    QCoreApplication::processEvents();
    QStringList texts;
    for (QLabel *label : window()->findChildren<QLabel *>()) {
        if (label->isVisible())
            texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains(u"Vorname"_s)) << texts.join(u" | "_s).toStdString();
    EXPECT_TRUE(texts.contains(u"Nachname"_s));
    screenshot(u"german-person-editor"_s);
    EXPECT_EQ(clippedTexts(window()), QStringList());
}

} // namespace

#include "SharedViewsInWindowTest.moc"
