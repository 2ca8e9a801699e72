// The document window: the new document's window, the frame per file, the split, the background,
// the toolbar and its actions, closing with unsaved changes, printing and the preference window.

#include "app/shell/MainWindow.h"
#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/TopLevelPaneListCategory.h"
#include "app/panes/TopLevelPaneListController.h"
#include "app/panes/TopLevelPaneListItem.h"
#include "app/shell/MainWindowSplitView.h"
#include "app/shell/MyDocument.h"
#include "app/shell/StartupWindowController.h"
#include "auxiliary/VexPreferencePane.h"
#include "auxiliary/VexPreferenceWindowController.h"
#include "model/ContextOperations.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/ScopeGuard.h"
#include "tests/support/ShellFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfView>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace {

// A failed fetch answers -1, which no real count equals, so the caller's comparison fails instead
// of taking an error for an empty store.
qint64 count(ObjectContext &context, const char *entity)
{
    const Result<qint64> counted = context.countForFetchRequest(FetchRequest(QString::fromLatin1(entity)));
    return counted ? *counted : -1;
}

// Lists the object names in the order of the toolbar. Actions without a name, such as separators,
// are left out, so callers can compare the items alone.
QStringList toolbarItems(MainWindow *window)
{
    QStringList names;
    for (QAction *action : window->toolbar()->actions()) {
        if (!action->objectName().isEmpty())
            names.append(action->objectName());
    }
    return names;
}

// A pane that shows a label and offers it for printing.
class PrintablePane final : public BaseFunctionPaneController {
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    QString nibName() const override { return QStringLiteral("PrintablePane.nib"); }
    // Answering the content view is what makes this pane printable: the printing test relies on it
    // to see the print item become enabled.
    QWidget *viewForPrinting() const override { return contentView(); }

protected:
    QWidget *buildInterface(const QString &) override
    {
        auto *label = new QLabel(QStringLiteral("Printable pane"));
        label->setMinimumSize(300, 200);
        return label;
    }
};

} // namespace

class MainWindowTest : public ShellFixture {
protected:
    void TearDown() override
    {
        // Both values belong to the shared defaults and not to one window, so a test that left
        // them behind would change the toolbar and background that the next test starts from.
        UserDefaults::standard().removeValue(QStringLiteral("mainWindowToolbarBackground"));
        UserDefaults::standard().removeValue(MainWindow::toolbarConfigurationKey());
        ShellFixture::TearDown();
    }

    // Makes the store in the test's folder first and then opens it the way a user's file is
    // opened, with a window. A failed open is recorded but null is still returned, and the callers
    // use the pointer at once.
    MyDocument *savedDocument(const QString &name)
    {
        const QString file = path(name);
        makeCurrentStore(file, 9);
        MyDocument *document = controller().openDocumentWithContentsOfURL(file, true);
        EXPECT_NE(document, nullptr);
        return document;
    }

    // Closes the window and lets the document go.
    void closeWindowOf(MyDocument *document)
    {
        // The number of documents is taken before the close and waited for afterwards, since the
        // document may leave the list after close() has returned. The pointer is not to be used
        // after this call; callers that still need the file's path read it beforehand.
        const qsizetype before = controller().documents().size();
        document->mainWindow()->close();
        EXPECT_TRUE(WidgetTest::waitUntil([&] { return controller().documents().size() == before - 1; }));
    }
};

TEST_F(MainWindowTest, NewGivesAWindowWhoseDocumentHoldsTheThreeStandardLabels)
{
    MyDocument *document = controller().newDocument();
    ASSERT_NE(document, nullptr);
    MainWindow *window = document->mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window));
    EXPECT_EQ(count(*document->managedObjectContext(), "Label"), 3);
    // The right half of the split must be the very view of the path container, not a copy or a
    // wrapper around it.
    EXPECT_EQ(window->splitView()->paneAreaView(), window->pathPaneContainerController()->view());
    // Asked through the base class, the window must answer the same controller as when asked
    // directly.
    EXPECT_EQ(window->pathPaneContainerController(),
              static_cast<PathPaneContainerWindow *>(window)->pathPaneContainerController());
    const Result<QString> shot = WidgetTest::saveScreenshot(window, QStringLiteral("main-window-empty"));
    EXPECT_TRUE(shot) << shot.error().toStdString();
}

TEST_F(MainWindowTest, TheFrameOfASavedDocumentIsRestoredOnReopen)
{
    MyDocument *document = savedDocument(QStringLiteral("Framed.arbsql"));
    // The path is read now because the document is gone once its window has closed, and both the
    // defaults key and the reopening need it.
    const QString file = document->fileURL();
    const QRect frame(40, 50, 820, 610);
    document->mainWindow()->setGeometry(frame);
    closeWindowOf(document);
    // Looks at the stored text itself before reopening, so that a failure tells whether the
    // storing or the restoring went wrong.
    EXPECT_EQ(MyDocument::rectFromString(
                  UserDefaults::standard().string(MyDocument::windowPositionKeyForPath(file))),
              frame);

    MyDocument *reopened = controller().openDocumentWithContentsOfURL(file, true);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->mainWindow()->geometry(), frame);
    closeWindowOf(reopened);

    // The same file elsewhere has no frame of its own and opens centred.
    const QString moved = path(QStringLiteral("Moved.arbsql"));
    // The key of a frame is built from the file's path. Renaming the file leaves the entry under
    // the old path, and the new path finds none.
    ASSERT_TRUE(QFile::rename(file, moved));
    MyDocument *elsewhere = controller().openDocumentWithContentsOfURL(moved, true);
    ASSERT_NE(elsewhere, nullptr);
    const QRect centred = elsewhere->mainWindow()->geometry();
    EXPECT_NE(centred.topLeft(), frame.topLeft());
    EXPECT_EQ(centred.center(), elsewhere->mainWindow()->screen()->availableGeometry().center());
}

TEST_F(MainWindowTest, AMaximisedWindowComesBackMaximisedAndThenReturnsToItsFrame)
{
    MyDocument *document = savedDocument(QStringLiteral("Maximised.arbsql"));
    const QString file = document->fileURL();
    const QRect frame(60, 70, 800, 600);
    // The frame is set before the window is maximised, so that it is the normal geometry to which
    // the window has to return later.
    document->mainWindow()->setGeometry(frame);
    document->mainWindow()->showMaximized();
    // The change of state can arrive after showMaximized() returns. Closing before it does could
    // store the window as unmaximised.
    ASSERT_TRUE(WidgetTest::waitUntil([document] { return document->mainWindow()->isMaximized(); }));
    closeWindowOf(document);
    EXPECT_TRUE(UserDefaults::standard().boolean(MyDocument::windowMaximizedKeyForPath(file)));

    MyDocument *reopened = controller().openDocumentWithContentsOfURL(file, true);
    ASSERT_NE(reopened, nullptr);
    MainWindow *window = reopened->mainWindow();
    EXPECT_TRUE(WidgetTest::waitUntil([window] { return window->isMaximized(); }));
    // The reopened window must have kept two things: that it was maximised, and the frame beneath.
    // Leaving the maximised state brings the second to light.
    window->showNormal();
    EXPECT_TRUE(WidgetTest::waitUntil([window] { return !window->isMaximized(); }));
    EXPECT_EQ(window->geometry(), frame);
    closeWindowOf(reopened);
    // Asks whether the key exists and not whether it is true: closing the window unmaximised has
    // to remove the entry, and a stored false would fail here.
    EXPECT_FALSE(UserDefaults::standard().hasValue(MyDocument::windowMaximizedKeyForPath(file)))
        << "a window closed unmaximised opens so";
}

TEST_F(MainWindowTest, ANeverSavedDocumentStoresNoFrame)
{
    MyDocument *document = controller().newDocument();
    // The answer is queued before the close because the alert is answered while the window is
    // closing. The numbers used in these tests are 0 for save, 1 for don't save and 2 for cancel.
    alertAnswers.push_back(1); // don't save
    // Comparing the number of all entries catches a new one under whatever key it was stored; a
    // document without a path has no key the test could ask for.
    const int before = int(UserDefaults::standard().dictionaryRepresentation().size());
    closeWindowOf(document);
    EXPECT_EQ(int(UserDefaults::standard().dictionaryRepresentation().size()), before);
    EXPECT_TRUE(controller().startupWindowController()->isOpen())
        << "the start window follows the last document";
}

TEST_F(MainWindowTest, ClosingWithUnsavedChangesAsksAndACancelKeepsTheDocument)
{
    MyDocument *document = savedDocument(QStringLiteral("Edited.arbsql"));
    ContextOperations::createNewPerson(*document->managedObjectContext());
    alertAnswers.push_back(2); // cancel
    // QWidget::close() answers false when the window refuses the close event, which is how the
    // cancel becomes visible here.
    EXPECT_FALSE(document->mainWindow()->close());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageKey, QStringLiteral("_MyDocument_UnsavedChangesMessageText"));
    EXPECT_EQ(controller().documents().size(), 1);

    alertAnswers.push_back(0); // save
    // The cancelled close has left the document and its new person in place, so this second close
    // asks again and now saves.
    const QString file = document->fileURL();
    closeWindowOf(document);
    // The count is taken from a document read afresh from the file, so it shows that the save
    // reached the disk and not merely that the person existed in memory.
    MyDocument *reopened = controller().openDocumentWithContentsOfURL(file, false);
    EXPECT_EQ(count(*reopened->managedObjectContext(), "Person"), 1);
}

TEST_F(MainWindowTest, TheSidebarKeepsItsWidthAndStopsAt250)
{
    MyDocument *document = controller().newDocument();
    MainWindow *window = document->mainWindow();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window));
    MainWindowSplitView *split = window->splitView();
    EXPECT_EQ(split->handleWidth(), MainWindowSplitView::dividerThickness);

    // 400 lies above the permitted width, so the splitter has to cut the request down to exactly
    // the maximum.
    split->setSizes({400, split->width() - 400});
    EXPECT_EQ(split->sidebarView()->width(), MainWindowSplitView::maximumSidebarWidth);

    // 180 lies below the maximum, so the limit plays no part in what follows. The widths are read
    // back instead of assumed, because the two sizes add up to the whole splitter and leave no
    // room for the divider.
    split->setSizes({180, split->width() - 180});
    const int sidebar = split->sidebarView()->width();
    const int pane = split->paneAreaView()->width();
    window->resize(window->width() + 200, window->height());
    // The layout may follow the resize a little later. The pane area must take up all 200
    // additional pixels, which leaves none for the sidebar.
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return split->paneAreaView()->width() == pane + 200; }));
    EXPECT_EQ(split->sidebarView()->width(), sidebar);
}

TEST_F(MainWindowTest, TheDividerShowsItsGripCentredWhateverTheHeight)
{
    // An even and an odd height: the middle is 150 in the first case and 350.5 in the second,
    // where the truncation of the dots' positions matters.
    for (int height : {300, 701}) {
        MainWindowSplitView split;
        split.setSidebarView(new QWidget);
        split.setPaneAreaView(new QWidget);
        split.resize(600, height);
        // A QSplitter numbers its handles by the widget to their right. Handle 0 stands before the
        // first widget and stays hidden, so the one between the two views is 1.
        QSplitterHandle *divider = split.handle(1);
        ASSERT_NE(qobject_cast<MainWindowSplitViewDivider *>(divider), nullptr);
        // The splitter is never shown, so the handle is given its size by hand before it is drawn.
        divider->resize(MainWindowSplitView::dividerThickness, height);
        const QImage image = divider->grab().toImage();
        const double middle = height / 2.0;
        // Eight dots from trunc(h/2 - 16) - 2 on, 4 apart: darker than the divider beside them.
        const QColor between = image.pixelColor(3, int(middle) + 40);
        int dots = 0;
        for (int k = 0; k < 8; ++k) {
            // The added 1 samples one row inside the dot. At height 701 the first dot is read at
            // row 333, from 334.5 truncated to 334, and the last at row 361. The colour to compare
            // with comes from row 390, below all of them.
            const int y = int(std::trunc(middle - 16 + 4 * k) - 2) + 1;
            if (image.pixelColor(3, y).lightness() < between.lightness())
                ++dots;
        }
        EXPECT_EQ(dots, 8) << height;
    }
}

TEST_F(MainWindowTest, TheBackgroundFollowsItsSettingInEveryWindow)
{
    MyDocument *first = controller().newDocument();
    MyDocument *second = controller().newDocument();
    UserDefaults &defaults = UserDefaults::standard();
    // The plain brush is kept from before the first change, because the end of the test compares
    // both windows with it.
    const QBrush standard = first->mainWindow()->palette().brush(QPalette::Window);

    defaults.setValue(QStringLiteral("mainWindowToolbarBackground"), 1);
    // A brush without a texture answers a null image, so an image that is not null means the wood
    // is in use. The windows are open already and must follow the setting without being made anew.
    for (MyDocument *document : {first, second})
        EXPECT_FALSE(document->mainWindow()->palette().brush(QPalette::Window).textureImage().isNull());

    defaults.setValue(QStringLiteral("mainWindowToolbarBackground"), 7); // no such style: unchanged
    EXPECT_FALSE(first->mainWindow()->palette().brush(QPalette::Window).textureImage().isNull());

    defaults.setValue(QStringLiteral("mainWindowToolbarBackground"), 0);
    for (MyDocument *document : {first, second})
        EXPECT_EQ(document->mainWindow()->palette().brush(QPalette::Window), standard);
    EXPECT_FALSE(MainWindow::woodColor().textureImage().isNull());
}

TEST_F(MainWindowTest, TheToolbarOffersItsItemsAndTheUsersChoiceReachesEveryWindow)
{
    MyDocument *first = controller().newDocument();
    MyDocument *second = controller().newDocument();
    EXPECT_EQ(
        toolbarItems(first->mainWindow()),
        (QStringList{QStringLiteral("AddPerson"), QStringLiteral("AddFamily"), QStringLiteral("AddSource"),
                     QStringLiteral("QuickAccessMenu"), QStringLiteral("EditLabels"),
                     QStringLiteral("Preferences"), QStringLiteral("Print")}));
    // An identifier that the program does not know, as a stored configuration might hold, gives
    // null and not an empty item.
    EXPECT_EQ(first->mainWindow()->toolbarItemForItemIdentifier(QStringLiteral("FromAnotherVersion")),
              nullptr);

    // The choice is made on the class and not on a window. The unknown name in the middle must
    // drop out, while the other two keep the order given.
    MainWindow::setToolbarItemIdentifiers(
        {QStringLiteral("Print"), QStringLiteral("Unknown"), QStringLiteral("AddPerson")});
    for (MyDocument *document : {first, second})
        EXPECT_EQ(toolbarItems(document->mainWindow()),
                  (QStringList{QStringLiteral("Print"), QStringLiteral("AddPerson")}));
    // The print item is asked for after the toolbar has been filled anew, since the new
    // configuration brings a new item.
    ASSERT_NE(second->mainWindow()->printToolbarItem(), nullptr);
    EXPECT_FALSE(second->mainWindow()->printToolbarItem()->isEnabled()) << "a new print item starts disabled";

    // Each item's tool tip says more than its label.
    MainWindow::setToolbarItemIdentifiers({QStringLiteral("AddPerson"), QStringLiteral("AddFamily"),
                                           QStringLiteral("AddSource"), QStringLiteral("EditLabels"),
                                           QStringLiteral("Preferences"), QStringLiteral("Print")});
    // Taken after the second configuration, which names six items and leaves out the quick access
    // menu. The size is asserted so that the loop below cannot pass by finding nothing to check.
    const QList<QAction *> actions = first->mainWindow()->toolbar()->actions();
    ASSERT_EQ(toolbarItems(first->mainWindow()).size(), 6);
    for (QAction *action : actions) {
        if (action->objectName().isEmpty())
            continue;
        SCOPED_TRACE(action->objectName().toStdString());
        // The keys of texts begin with an underscore, as the alerts' message keys do. A tip that
        // begins so would be showing its key instead of the text.
        EXPECT_FALSE(action->toolTip().startsWith(u'_')) << action->toolTip().toStdString();
        // The tip must exceed the label by more than ten characters: a label of 5 needs a tip of
        // at least 16.
        EXPECT_GT(action->toolTip().size(), action->text().size() + 10) << action->toolTip().toStdString();
    }
}

TEST_F(MainWindowTest, AddingAPersonFamilyOrSourceCreatesItAndAppendsItsEditor)
{
    MyDocument *document = controller().newDocument();
    MainWindow *window = document->mainWindow();
    ObjectContext &context = *document->managedObjectContext();
    // Each row names the toolbar item to trigger, the entity whose count must rise and the pane
    // that must open.
    const struct {
        const char *item;
        const char *entity;
        const char *pane;
    } cases[] = {{"AddPerson", "Person", "EditPersonPane"},
                 {"AddFamily", "Family", "EditFamilyPane"},
                 {"AddSource", "Source", "EditSourcePane"}};
    TopLevelPaneListController *sidebar = window->topLevelPaneListController();
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(window->splitView()->sidebarView(), sidebar->view());
    // The raw pointer is borrowed from the category's smart pointer, so it holds for as long as
    // the item stays in the sidebar.
    TopLevelPaneListItem *familyList = sidebar->editCategory()->items().at(1).get();
    for (const auto &row : cases) {
        SCOPED_TRACE(row.item);
        // A selection is made anew in each round. Without it, the path of length one and the empty
        // selection at the end could be left over from the round before.
        sidebar->setSelectedItem(familyList);
        ASSERT_EQ(sidebar->selectedItem(), familyList);
        const qint64 before = count(context, row.entity);
        // findChild() sees just the actions whose parent is the toolbar. One that belongs to
        // another object but was added to the toolbar is found by the search through actions()
        // below.
        QAction *item = window->toolbar()->findChild<QAction *>(QString::fromLatin1(row.item));
        if (!item) {
            for (QAction *action : window->toolbar()->actions())
                if (action->objectName() == QLatin1String(row.item))
                    item = action;
        }
        ASSERT_NE(item, nullptr);
        item->trigger();
        // Compared with the count from before the trigger, so the check does not depend on what a
        // new document already holds.
        EXPECT_EQ(count(context, row.entity), before + 1);
        const PathPaneContainerController::Path &path =
            window->pathPaneContainerController()->functionPaneDescriptions();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(path.size(), 1) << "the editor starts a path of its own";
        EXPECT_EQ(path.last()->functionPaneName(), QString::fromLatin1(row.pane));
        EXPECT_EQ(sidebar->selectedItem(), nullptr);
    }
    // The sidebar's count is read after the context has worked off its pending changes. The rounds
    // made a family and a source too, and neither may count as a person.
    context.processPendingChanges();
    EXPECT_EQ(sidebar->personsCount(), 1);
}

TEST_F(MainWindowTest, PrintingFollowsTheShownPane)
{
    // The registry is shared by the whole program. The guard takes the class out again even when
    // an ASSERT leaves the test early, so that later tests do not meet it.
    FunctionPaneRegistry::registerClass<PrintablePane>(QStringLiteral("PrintablePane"));
    const ScopeGuard registration(
        [] { FunctionPaneRegistry::unregisterClass(QStringLiteral("PrintablePane")); });
    MyDocument *document = controller().newDocument();
    MainWindow *window = document->mainWindow();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window));
    window->activateWindow();
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Printing goes to a PDF file in the test's folder, so the test needs no printer and can
    // examine the result.
    printer.setOutputFileName(path(QStringLiteral("printed.pdf")));
    EXPECT_FALSE(document->printOperationWithSettings(printer)) << "nothing to print yet";
    EXPECT_FALSE(window->printToolbarItem()->isEnabled());

    // Appending the pane must enable the print item by itself, with no further call. The context
    // passed along is the document's own.
    window->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
        FunctionPaneDescription::create(QStringLiteral("PrintablePane"), document->managedObjectContext()));
    EXPECT_TRUE(window->printToolbarItem()->isEnabled());
    ASSERT_NE(document->findViewForPrinting(), nullptr);
    const Result<void> printed = document->printOperationWithSettings(printer);
    EXPECT_TRUE(printed) << printed.error().toStdString();
    QFile pdf(path(QStringLiteral("printed.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with these five characters, so an empty or foreign file fails here. What
    // the page shows is not examined.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

TEST_F(MainWindowTest, LaunchAddsThePreferencePanesInTheirOrderAndTheToolbarOpensThem)
{
    // Launched with an empty list, so no file is opened; the preference panes are there
    // afterwards.
    controller().launch({});
    QStringList nibs;
    for (VexPreferencePane *pane : controller().preferenceWindowController()->panes())
        nibs.append(pane->nibName());
    // Those of the eight that the program has, in the order of the table.
    const QStringList table{
        QStringLiteral("PreferencePaneGeneral.nib"),    QStringLiteral("PreferencePaneColors.nib"),
        QStringLiteral("PreferencePaneEventIcons.nib"), QStringLiteral("PreferencePaneDateFormats.nib"),
        QStringLiteral("PreferencePaneNameFormat.nib"), QStringLiteral("PreferencePanePDF.nib"),
        QStringLiteral("PreferencePaneAutoSave.nib"),   QStringLiteral("PreferencePaneHistory.nib"),
        QStringLiteral("VXAutoUpdatePrefPane.nib")};
    ASSERT_GE(nibs.size(), 4);
    int last = -1;
    for (const QString &nib : nibs) {
        // One comparison checks three things. indexOf() answers -1 for a name that the table
        // lacks, which is never greater than last, a repeated pane gives the same index again, and
        // a pane out of order gives a smaller one.
        const int at = int(table.indexOf(nib));
        EXPECT_GT(at, last) << nib.toStdString();
        last = at;
    }
    // The order check lets gaps in the table pass, so the panes that must be present are asked for
    // by name.
    for (const char *nib : {"PreferencePaneGeneral.nib", "PreferencePaneNameFormat.nib",
                            "PreferencePanePDF.nib", "PreferencePaneAutoSave.nib"})
        EXPECT_TRUE(nibs.contains(QString::fromLatin1(nib))) << nib;

    MyDocument *document = controller().newDocument();
    document->mainWindow()->preferences();
    ASSERT_NE(controller().preferenceWindowController()->window(), nullptr);
    EXPECT_TRUE(controller().preferenceWindowController()->window()->isVisible());
}

TEST_F(MainWindowTest, ThePreferenceWindowStaysOnTheScreenForEveryPaneAndEscapeClosesIt)
{
    controller().launch({});
    MyDocument *document = controller().newDocument();
    document->mainWindow()->preferences();
    VexPreferenceWindowController *preferences = controller().preferenceWindowController();
    QWidget *window = preferences->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window));
    const QRect screen = window->screen()->availableGeometry();
    for (VexPreferencePane *pane : preferences->panes()) {
        SCOPED_TRACE(qPrintable(pane->nibName()));
        preferences->selectionChanged(pane->nibName());
        if (!pane->contentView())
            continue;
        // The window should take its width from the pane and its height from the pane and the
        // toolbar together. The wait below allows for a resize that arrives late.
        const QSize fitted(pane->contentView()->width(),
                           pane->contentView()->height() + preferences->toolbarHeight());
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return window->size() == fitted; }));
        // A screen of 900 pixels holds the window with its title bar and a desktop panel.
        EXPECT_LE(fitted.height(), 900 - 30 - 48) << "taller than a small screen";
        const QRect frame = window->geometry();
        EXPECT_GE(frame.top(), screen.top());
        EXPECT_GE(frame.left(), screen.left());
        // A window taller than the screen cannot keep both edges on it. The top wins then, so that
        // the toolbar with the choice of panes stays in reach.
        if (frame.height() <= screen.height())
            EXPECT_LE(frame.bottom(), screen.bottom()) << "below the bottom of the screen";
        else
            EXPECT_EQ(frame.top(), screen.top()) << "taller than the screen: from its top";
    }
    // Qt matches a window's shortcuts in the active window, so it is activated first; Escape then
    // arrives whether it is handled as a shortcut or as a key press.
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << "Escape closes the preference window";
}

TEST_F(MainWindowTest, EachNewDocumentWindowOpensCascadedFromTheOthers)
{
    QList<QPoint> corners;
    // The documents stay open through the loop, so each new window has to avoid the corners of all
    // those before it, not just the last one's.
    for (int i = 0; i < 3; ++i) {
        MyDocument *document = controller().newDocument();
        ASSERT_NE(document, nullptr);
        const QPoint corner = document->mainWindow()->geometry().topLeft();
        EXPECT_FALSE(corners.contains(corner)) << "window " << i << " lies exactly on an earlier one";
        corners.append(corner);
    }
}

namespace {

// How far apart the lightest and the darkest pixel of the row across the image's middle are, in
// lightness from 0 to 255: text drawn there makes it large.
int lightestAndDarkestSpread(const QImage &image)
{
    // The limits start the wrong way round so that the first pixel sets both. An image without
    // width skips the loop and gives -255, which fails a check for a minimum spread.
    int low = 255;
    int high = 0;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        const int lightness = image.pixelColor(x, y).lightness();
        low = std::min(low, lightness);
        high = std::max(high, lightness);
    }
    return high - low;
}

} // namespace

TEST_F(MainWindowTest, TheWoodBackgroundKeepsTheToolbarReadableAndADisabledItemLooksDisabled)
{
    // Set before the window exists, so this covers a window that is built with the wood, not one
    // that changes over to it.
    UserDefaults::standard().setValue(QStringLiteral("mainWindowToolbarBackground"), 1);
    MyDocument *document = controller().newDocument();
    MainWindow *window = document->mainWindow();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window));
    QToolBar *toolbar = window->toolbar();
    ASSERT_NE(toolbar, nullptr);

    // The bar itself is wood-coloured, not black: a strip right of the last item.
    const QImage bar = toolbar->grab().toImage();
    // Sampled 4 pixels in from the right edge at half height, where the toolbar's own background
    // shows as long as the items do not fill its whole width.
    const QColor empty = bar.pixelColor(bar.width() - 4, bar.height() / 2);
    EXPECT_GT(empty.lightness(), 80) << "the toolbar turned dark: " << qPrintable(empty.name());

    // Every enabled item's label stands out from the wood.
    MainWindowPrintToolbarItem *print = window->printToolbarItem();
    ASSERT_NE(print, nullptr);
    // The comparison at the end needs a print item that starts out disabled. With no pane open
    // there is nothing to print, so it does.
    ASSERT_FALSE(print->isEnabled());
    QToolButton *printButton = qobject_cast<QToolButton *>(toolbar->widgetForAction(print));
    ASSERT_NE(printButton, nullptr);
    for (QAction *action : toolbar->actions()) {
        // The cast gives null for whatever is not a tool button, such as the widget of a
        // separator, and the loop passes over it.
        auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(action));
        if (!button || !action->isEnabled() || action->text().isEmpty())
            continue;
        SCOPED_TRACE(qPrintable(action->text()));
        const QImage shot = button->grab().toImage();
        // The text stands beneath the icon, so the lowest quarter holds the label alone. Of a
        // button 60 pixels high, rows 45 to 59 are kept, and the spread is then measured across
        // row 52.
        const QImage label = shot.copy(0, shot.height() * 3 / 4, shot.width(), shot.height() / 4);
        EXPECT_GT(lightestAndDarkestSpread(label), 60) << "the label does not stand out";
    }
    // Disabled, the print item draws fainter than it does enabled.
    const QImage disabled = printButton->grab().toImage();
    // The disabled picture has been taken already. It is an image of its own, so enabling the item
    // does not change it.
    print->setReallyEnabled(true);
    print->setEnabled(true);
    const QImage enabled = printButton->grab().toImage();
    EXPECT_NE(disabled, enabled) << "a disabled item looks enabled";
    const auto labelOf = [](const QImage &shot) {
        return shot.copy(0, shot.height() * 3 / 4, shot.width(), shot.height() / 4);
    };
    // A mere difference would also hold if the disabled label stood out more, so the direction is
    // checked as well.
    EXPECT_LT(lightestAndDarkestSpread(labelOf(disabled)), lightestAndDarkestSpread(labelOf(enabled)));
    EXPECT_TRUE(WidgetTest::saveScreenshot(window, QStringLiteral("main-window-wood")).ok());
}

TEST_F(MainWindowTest, TheQuickStartGuideIsAPdfOfSeveralPagesThatTheHelpMenuAndTheStartWindowOpen)
{
    const QString guide = MyDocumentController::quickStartGuidePath();
    ASSERT_FALSE(guide.isEmpty()) << "the build makes the guide";
    EXPECT_TRUE(guide.endsWith(QStringLiteral("/Arborly Quick Start Guide.pdf")));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(guide), QPdfDocument::Error::None);
    ASSERT_GE(pdf.pageCount(), 3);
    // The text of all the pages is joined, so a topic is found on whichever page it stands.
    QString text;
    for (int page = 0; page < pdf.pageCount(); ++page)
        text += pdf.getAllText(page).text();
    for (const char *topic : {"Arborly Quick Start Guide", "Starting a tree", "Importing a GEDCOM file",
                              "The sidebar", "The path of panes"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(topic))) << topic;

    QList<QUrl> opened;
    // The opener stands in for the desktop: it records the address and answers true for opened. It
    // holds a reference to the local list, so that list has to outlive any call the controller
    // makes to it.
    controller().setUrlOpener([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    bool desktopHasPdfViewer = true;
    // The variable is captured by reference, so changing it further down changes the answer
    // without setting the check again.
    controller().setPdfViewerCheck([&desktopHasPdfViewer] { return desktopHasPdfViewer; });
    MyDocument *document = controller().newDocument();
    QAction *help = nullptr;
    // The action is looked for by its visible text among all the window's actions, so renaming the
    // menu item breaks this search.
    for (QAction *action : document->mainWindow()->findChildren<QAction *>()) {
        if (action->text() == QStringLiteral("Quick Start Guide"))
            help = action;
    }
    ASSERT_NE(help, nullptr) << "Help ▸ Quick Start Guide";
    help->trigger();
    // The path is compared as a URL built by fromLocalFile(), because the guide's name contains
    // spaces and a URL put together by hand might differ.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(guide)});

    controller().startupWindowController()->open(nullptr);
    auto *button = controller().startupWindowController()->window()->findChild<QPushButton *>(
        QStringLiteral("_StartupWindow_QuickStartGuideButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    // The button must take the same way as the menu and add a second address to the list.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(alerts.isEmpty());

    // While the desktop accepts the file, the program must not open a window of its own beside it.
    EXPECT_EQ(controller().quickStartGuideWindow(), nullptr);

    // Where the desktop names no program for PDF files, or cannot open the file, the guide shows in
    // a window of the program's own, with the file's place above it; nothing goes to the desktop.
    const auto expectOwnWindow = [&guide, this] {
        // An ASSERT that fails in here leaves the lambda but not the test, so the code after a
        // call checks for itself the pointers it needs.
        QWidget *window = controller().quickStartGuideWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        auto *place = window->findChild<QLabel *>(QStringLiteral("guidePlace"));
        ASSERT_NE(place, nullptr);
        EXPECT_TRUE(place->text().contains(QDir::toNativeSeparators(guide))) << place->text().toStdString();
        auto *view = window->findChild<QPdfView *>();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->document(), nullptr);
        EXPECT_GE(view->document()->pageCount(), 3);
        EXPECT_TRUE(alerts.isEmpty());
    };
    desktopHasPdfViewer = false;
    help->trigger();
    // The count stays at 2: without a viewer, the opener is not even tried.
    EXPECT_EQ(opened.size(), 2);
    expectOwnWindow();
    // The view draws its pages in the background: the shot waits for the first dark pixels.
    auto *pdfView = controller().quickStartGuideWindow()->findChild<QPdfView *>();
    ASSERT_NE(pdfView, nullptr);
    EXPECT_TRUE(WidgetTest::waitUntilDrawn(pdfView->viewport(), 5000));
    EXPECT_TRUE(WidgetTest::saveScreenshot(controller().quickStartGuideWindow(),
                                           QStringLiteral("quick-start-guide-own-window"))
                    .ok());
    controller().quickStartGuideWindow()->close();
    // Closing schedules the window's deletion for later, and no event loop runs here to carry it
    // out. Sending the deferred deletes by hand does so, and the null that follows proves that the
    // next call builds a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller().quickStartGuideWindow(), nullptr);

    desktopHasPdfViewer = true;
    // The other way to the program's own window: a viewer is named, but opening fails. The answer
    // false has to lead to the same window, again without an alert.
    controller().setUrlOpener([](const QUrl &) { return false; });
    controller().openQuickstartGuide();
    expectOwnWindow();
}
