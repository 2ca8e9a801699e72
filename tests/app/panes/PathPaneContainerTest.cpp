/*
 * Drives a path of panes through its container, its path bar and its window, and checks that the
 * three agree. Tests change the list of descriptions by calls or by mouse clicks; the container
 * then makes a pane from the last description, while the bar draws a segment for each one. Results
 * are read from the segment names, the text of the recording pane, the hook journal, and counters
 * for rebuilds and bar updates. Replaced panes are deleted through deferred events, so a test that
 * counts living panes must flush those events first. A smaller suite at the end steps through
 * siblings on a container without a window.
 */
#include "PaneTestSupport.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/HelpBar.h"
#include "app/panes/PathControl.h"
#include "app/panes/PathPaneBackgroundView.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/PathPaneContainerWindow.h"
#include "app/panes/PathPaneDeferedWindowController.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <stdexcept>

namespace {

// Puts a container on an empty path into a window that is not shown yet. Tests that need real
// visibility show the window themselves.
class PathPaneContainerTest : public PaneFixture {
protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        // Set explicitly because the defaults are shared by the process, and the help bar test
        // changes this value.
        UserDefaults::standard().setValue(QStringLiteral("showHelpBars"), true);
        m_window = std::make_unique<PathPaneContainerWindow>();
        m_container = std::make_unique<PathPaneContainerController>(m_document.get());
        m_window->setCentralWidget(m_container->view());
        m_window->resize(700, 420);
    }
    void TearDown() override
    {
        // The container goes before its window, and both go before the base class flushes deferred
        // deletions and drops the document the container was built on.
        m_container.reset();
        m_window.reset();
        PaneFixture::TearDown();
    }

    // The names the path bar shows, segment by segment, after drawing.
    QStringList segmentNames()
    {
        m_container->pathControl()->repaint();
        QStringList names;
        for (const auto &d : m_container->functionPaneDescriptions())
            names << PathControl::segmentForDescription(*d, false).name;
        EXPECT_EQ(m_container->pathControl()->pathRects().size(), names.size());
        return names;
    }
    // Panes alive once the replaced ones, which go after the current event, are gone.
    static int livePanes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // With three panes appended one after the other there are three "init" and, after the
        // flush, two "destroyed" entries, which gives 1. The count is only right if the journal
        // was not cleared since the first pane was made.
        return int(paneJournal().count(QStringLiteral("init")) -
                   paneJournal().count(QStringLiteral("destroyed")));
    }
    QString currentName() const
    {
        // An empty name means that there is no current pane or that it is not a recording pane.
        auto *pane = dynamic_cast<RecordingPane *>(m_container->currentPaneController());
        return pane ? pane->recordingContent()->text() : QString();
    }
    void clickSegment(int index)
    {
        // Uses the rectangles of the last drawing, so the bar must have been repainted since the
        // path last changed.
        const QPoint at = m_container->pathControl()->pathRects().at(index).center().toPoint();
        QTest::mouseClick(m_container->pathControl(), Qt::LeftButton, {}, at);
    }

    // Declared before the container so that, should both still exist at destruction, the container
    // goes first, as in TearDown.
    std::unique_ptr<PathPaneContainerWindow> m_window;
    std::unique_ptr<PathPaneContainerController> m_container;
};

TEST_F(PathPaneContainerTest, EmptyPathShowsTheStartScreenWithoutPane)
{
    EXPECT_EQ(m_container->currentPaneController(), nullptr);
    EXPECT_EQ(m_container->backgroundView()->mode(), PathPaneBackgroundView::StartScreen);
    EXPECT_TRUE(m_container->scrollViewForCurrentPane()->isHidden());
    // Setup handed the window only the container's view, yet the window must find the controller
    // behind it.
    EXPECT_EQ(m_window->pathPaneContainerController(), m_container.get())
        << "the window learns of its container";
    EXPECT_FALSE(m_container->bottomButtonBar()->drawBlackLineAtBottom());
}

// Takes one path through append, replace and the kinds of removal. After each change the last
// description must be the one on screen, and the rebuild counter shows whether a pane was made for
// it.
TEST_F(PathPaneContainerTest, PathOperationsKeepOneLivePaneMadeFromTheLastDescription)
{
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Persons")));
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Anna")));
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Birth")));
    EXPECT_EQ(segmentNames(),
              (QStringList{QStringLiteral("Persons"), QStringLiteral("Anna"), QStringLiteral("Birth")}));
    EXPECT_EQ(currentName(), QStringLiteral("Birth"));
    // Three panes have been made by now; the first two must be gone.
    EXPECT_EQ(livePanes(), 1);
    (void)WidgetTest::saveScreenshot(m_window.get(), QStringLiteral("path-bar"));

    // Replacing touches the last segment only; the two before it stay.
    m_container->replaceFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Death")));
    EXPECT_EQ(segmentNames(),
              (QStringList{QStringLiteral("Persons"), QStringLiteral("Anna"), QStringLiteral("Death")}));
    EXPECT_EQ(currentName(), QStringLiteral("Death"));

    EXPECT_TRUE(m_container->removeLastFunctionPane());
    EXPECT_EQ(segmentNames(), (QStringList{QStringLiteral("Persons"), QStringLiteral("Anna")}));
    EXPECT_EQ(currentName(), QStringLiteral("Anna"));

    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Family")));
    // The index names the last segment to keep, so Persons, Anna, Family becomes Persons.
    m_container->removeAllFunctionPanesToIndex(0);
    EXPECT_EQ(segmentNames(), QStringList{QStringLiteral("Persons")});
    EXPECT_EQ(currentName(), QStringLiteral("Persons"));

    const int rebuilds = m_container->rebuildCount();
    EXPECT_FALSE(m_container->removeLastFunctionPane()) << "the root is never removed";
    m_container->removeAllFunctionPanesToIndex(0);
    // Index 4 lies beyond a path of one segment and must change nothing.
    m_container->removeAllFunctionPanesToIndex(4);
    EXPECT_EQ(m_container->rebuildCount(), rebuilds) << "nothing removed, nothing rebuilt";
    EXPECT_EQ(currentName(), QStringLiteral("Persons"));
    EXPECT_EQ(livePanes(), 1);

    // Removing at an index leaves the rebuild to the caller.
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Tail")));
    const int beforeRemoval = m_container->rebuildCount();
    // Taking Persons out of Persons, Tail leaves Tail, whose pane was already on screen, so the
    // counter must stand still.
    m_container->removeFunctionPaneAtIndex(0);
    EXPECT_EQ(m_container->functionPaneDescriptions().size(), 1);
    EXPECT_EQ(m_container->rebuildCount(), beforeRemoval);
    EXPECT_EQ(currentName(), QStringLiteral("Tail"));

    // An empty list is accepted here, although removing the last pane of a path is refused, and it
    // brings back the start screen.
    m_container->setPanesWithFunctionPaneDescriptions({});
    EXPECT_EQ(m_container->currentPaneController(), nullptr);
    EXPECT_EQ(m_container->backgroundView()->mode(), PathPaneBackgroundView::StartScreen);
}

// Works the bar with real mouse events. The path shrinks from three segments to one, after which
// the remaining pane is opened in a second window.
TEST_F(PathPaneContainerTest, PathBarClicksWalkBackAndCloseAndDefer)
{
    for (const char *name : {"Root", "Second", "Third"})
        m_container->appendFunctionPaneWithFunctionPaneDescription(description(QString::fromLatin1(name)));
    m_window->show();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(m_window.get()));
    // Called for its repaint: the clicks below need the rectangles of all three segments.
    segmentNames();

    int rebuilds = m_container->rebuildCount();
    // Segments count from 0, so this is Third, the pane already on screen.
    clickSegment(2);
    EXPECT_EQ(m_container->rebuildCount(), rebuilds) << "the last segment is the pane already shown";
    EXPECT_EQ(m_container->functionPaneDescriptions().size(), 3);

    // A press released on another segment does not navigate.
    PathControl *bar = m_container->pathControl();
    // Press and release are sent apart so that they can land on different segments. The bar
    // remembers the pressed one, here 0, and the release on 1 must not count as a click.
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->pathRects().at(0).center().toPoint());
    EXPECT_EQ(bar->indexOfClickedPath(), 0);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->pathRects().at(1).center().toPoint());
    EXPECT_EQ(m_container->functionPaneDescriptions().size(), 3);

    clickSegment(1);
    EXPECT_EQ(segmentNames(), (QStringList{QStringLiteral("Root"), QStringLiteral("Second")}));

    // The close button at the right end removes the current pane, but never the root.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 10, 16));
    EXPECT_EQ(segmentNames(), QStringList{QStringLiteral("Root")});
    // The same spot again, now with only the root left: the click must have no effect.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 10, 16));
    EXPECT_EQ(m_container->functionPaneDescriptions().size(), 1);

    // The new-window button opens the current pane in a window of its own; this path stays.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 30, 16));
    ASSERT_EQ(m_document->deferedWindows.size(), 1u);
    PathPaneDeferedWindowController *defered = m_document->deferedWindows.front().get();
    // Comparing shared pointers compares the objects they point to by address, so an equal copy
    // would fail here.
    EXPECT_EQ(defered->pathPaneContainerController()->functionPaneDescriptions().first(),
              m_container->functionPaneDescriptions().first())
        << "the description is shared, not copied";
    // The pane's display name, followed by the name the test document gives itself.
    EXPECT_EQ(defered->window()->windowTitle(), QStringLiteral("Root - Untitled"));
    EXPECT_EQ(defered->window()->pathPaneContainerController(), defered->pathPaneContainerController());
    ASSERT_NE(defered->pathPaneContainerController()->currentPaneController(), nullptr);

    // From then on the two paths change independently.
    defered->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
        description(QStringLiteral("Chart")));
    // The other path now has two segments. Only the description was shared, not the list that
    // holds it.
    EXPECT_EQ(m_container->functionPaneDescriptions().size(), 1);
    (void)WidgetTest::saveScreenshot(defered->window(), QStringLiteral("pane-window"));
}

// Checks both layouts of the bar: a short path starts at the left edge, while a path that is too
// long is aligned to the right, so that its beginning is cut off and the current segment stays
// readable.
TEST_F(PathPaneContainerTest, PathWiderThanTheBarIsCutAndEndsBeforeTheButtons)
{
    // Narrow enough that nine segments cannot fit, yet wide enough for Root alone.
    m_window->resize(400, 300);
    m_window->show();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(m_window.get()));
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Root")));
    PathControl *bar = m_container->pathControl();
    bar->repaint();
    EXPECT_FALSE(bar->pathIsCut());
    EXPECT_DOUBLE_EQ(bar->segmentRects().first().left(), 0) << "a path that fits begins at the left edge";

    for (int i = 0; i < 8; ++i)
        m_container->appendFunctionPaneWithFunctionPaneDescription(
            description(QStringLiteral("A long segment name %1").arg(i)));
    bar->repaint();
    EXPECT_TRUE(bar->pathIsCut());
    // The last 50 pixels stay free for the buttons, which other tests click 10 and 30 pixels from
    // the right edge. In a bar 400 wide the path would end at 350.
    EXPECT_DOUBLE_EQ(bar->segmentRects().last().right(), bar->width() - 50);
    // A negative left edge means that the first segment starts outside the bar.
    EXPECT_LT(bar->segmentRects().first().left(), 0);
}

TEST_F(PathPaneContainerTest, HooksRunInTheirOrderAndTheBottomBarIsFilledContentFirst)
{
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Root")));
    // The container is assigned before the pane is asked anything, and nibDidLoad comes only after
    // the content view is in place. The 12 is the space already taken in the bar before any button
    // was added.
    const QStringList expected{QStringLiteral("init"),
                               QStringLiteral("didAssignPathPaneContainerController"),
                               QStringLiteral("outerScrollViewForPane"),
                               QStringLiteral("buildInterface RecordingPane.nib"),
                               QStringLiteral("topBarAboveContentView"),
                               QStringLiteral("contentViewDidAddToSuperView"),
                               QStringLiteral("nibDidLoad"),
                               QStringLiteral("content.populateBottomButtonBar 12"),
                               QStringLiteral("populateBottomButtonBar")};
    EXPECT_EQ(paneJournal(), expected);
    ButtonBar *bar = m_container->bottomButtonBar();
    ASSERT_NE(bar->currentViewContainerView(), nullptr);
    const QObjectList buttons = bar->currentViewContainerView()->children();
    ASSERT_EQ(buttons.size(), 2);
    // Qt lists children in the order they were added, so index 0 is the button of the content
    // view, which is filled in before the pane's own.
    EXPECT_EQ(qobject_cast<QWidget *>(buttons[0])->property("text").toString(), QStringLiteral("Content"));
    EXPECT_TRUE(m_container->currentPaneController()->uiBindingsEnabled());

    // From here on the journal holds only what the second append causes.
    paneJournal().clear();
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Next")));
    EXPECT_EQ(paneJournal().mid(0, 2),
              (QStringList{QStringLiteral("contentWillBeRemoved"), QStringLiteral("init")}))
        << "the old pane is off screen before the new one is made";
    // The old pane is off screen but still alive, since its deletion waits for a deferred event;
    // the flush below delivers it.
    EXPECT_EQ(paneJournal().count(QStringLiteral("destroyed")), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(paneJournal().count(QStringLiteral("destroyed")), 1);
}

// The bar needs both the setting and a help text; each of the last two cases takes one of them
// away.
TEST_F(PathPaneContainerTest, HelpBarFollowsTheSettingAndTheAttribute)
{
    struct Case {
        bool showHelpBars;
        bool withText;
        bool expectBar;
    };
    for (const Case &c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        UserDefaults::standard().setValue(QStringLiteral("showHelpBars"), c.showHelpBars);
        auto d = description(QStringLiteral("Helped"));
        if (c.withText)
            d->localFunctionPaneAttributes().insert(QStringLiteral("topBarHelpString"),
                                                    QStringLiteral("Pick a person."));
        // Replaces the whole path, so each case makes a new pane after its setting was written.
        m_container->setPanesWithFunctionPaneDescriptions({d});
        // Null both when there is no top bar and when it is some other widget.
        auto *help = qobject_cast<HelpBar *>(m_container->currentPaneController()->topBar());
        EXPECT_EQ(help != nullptr, c.expectBar) << c.showHelpBars << c.withText;
        if (help) {
            EXPECT_EQ(help->helpString(), QStringLiteral("Pick a person."));
            EXPECT_EQ(help->height(), 32);
        }
    }
}

// The container has two places for a pane, one that scrolls and one that does not, and shows one
// at a time. Going from a scrolling pane to a plain one also checks that nothing of the first is
// left behind.
TEST_F(PathPaneContainerTest, OuterScrollViewAndPlainViewSwapAndBackgroundFollowsThePane)
{
    auto scrolled = description(QStringLiteral("Editor"));
    scrolled->localFunctionPaneAttributes().insert(QStringLiteral("scroll"), true);
    m_container->appendFunctionPaneWithFunctionPaneDescription(scrolled);
    EXPECT_FALSE(m_container->scrollViewForCurrentPane()->isHidden());
    EXPECT_TRUE(m_container->viewForCurrentPane()->isHidden());
    // The pane's own content view is what scrolls, with no wrapper around it.
    EXPECT_EQ(m_container->scrollViewForCurrentPane()->widget(),
              m_container->currentPaneController()->contentView());

    auto plain = description(QStringLiteral("List"));
    plain->localFunctionPaneAttributes().insert(QStringLiteral("mode"), 9);
    m_container->appendFunctionPaneWithFunctionPaneDescription(plain);
    EXPECT_TRUE(m_container->scrollViewForCurrentPane()->isHidden());
    EXPECT_FALSE(m_container->viewForCurrentPane()->isHidden());
    // Hiding the scroll view is not enough; it must also have let go of the old content view.
    EXPECT_EQ(m_container->scrollViewForCurrentPane()->widget(), nullptr);
    // The "mode" attribute travels through the pane's pathPaneBackgroundMode to the background
    // view.
    EXPECT_EQ(m_container->backgroundView()->mode(), 9);
}

TEST_F(PathPaneContainerTest, UnknownPaneNameLogsAndShowsNoPaneButKeepsTheSegment)
{
    // Must be in place before the append, because the message is written while the container looks
    // for the pane.
    LogCapture log;
    // A working pane comes first, so the test also shows that it is taken down when the next one
    // cannot be made.
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Root")));
    m_container->appendFunctionPaneWithFunctionPaneDescription(
        FunctionPaneDescription::create(QStringLiteral("NotBuiltYetPane"), &context()));
    EXPECT_TRUE(log.contains(QStringLiteral("No Function Pane for Pane Name NotBuiltYetPane")));
    EXPECT_EQ(m_container->currentPaneController(), nullptr);
    EXPECT_EQ(m_container->backgroundView()->mode(), PathPaneBackgroundView::StartScreen);
    // The path itself still grows: the description stays, and the bar draws a segment for it.
    EXPECT_EQ(m_container->functionPaneDescriptions().size(), 2);
    m_container->pathControl()->repaint();
    EXPECT_EQ(m_container->pathControl()->pathRects().size(), 2);
}

TEST_F(PathPaneContainerTest, LoadingScreenStandsWhileASlowPaneIsBuilt)
{
    // SlowPane asks whether the indicator is visible, which cannot be true in a window that is not
    // shown.
    m_window->show();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(m_window.get()));
    // The flag is static and may still be set from an earlier run.
    SlowPane::loadingScreenWasUp = false;
    m_container->appendFunctionPaneWithFunctionPaneDescription(
        description(QStringLiteral("Slow"), QStringLiteral("SlowPane")));
    EXPECT_TRUE(SlowPane::loadingScreenWasUp);
    EXPECT_EQ(m_container->progressIndicator(), nullptr) << "removed once the pane is in place";
    ASSERT_NE(m_container->currentPaneController(), nullptr);
    // SlowPane supplies no display name, so the bar falls back to a fixed text, even though the
    // description carries "Slow" under "testName".
    EXPECT_EQ(PathControl::segmentForDescription(*m_container->functionPaneDescriptions().last(), true).name,
              QStringLiteral("No Display Name has been set"));
}

// Puts an editor with three siblings behind a list and uses the arrows. Each step must change the
// last segment only, and the neighbours must be worked out again for the person now shown.
TEST_F(PathPaneContainerTest, BackAndForwardStepThroughSiblingsWrappingAround)
{
    Person *anna = person(QStringLiteral("Anna"));
    Person *ben = person(QStringLiteral("Ben"));
    Person *cleo = person(QStringLiteral("Cleo"));
    const QVariantList siblings{KeyValueCoding::toVariant(anna), KeyValueCoding::toVariant(ben),
                                KeyValueCoding::toVariant(cleo)};
    auto first = anna->objectEditFunctionPaneDescription();
    first->localFunctionPaneAttributes().insert(QStringLiteral("forwardBackwardObjectsArray"), siblings);
    // Set by hand for Anna at index 0: the one before her wraps round to Cleo at index 2, and the
    // one after her is Ben at index 1.
    first->localFunctionPaneAttributes().insert(QStringLiteral("previousObject"), siblings[2]);
    first->localFunctionPaneAttributes().insert(QStringLiteral("nextObject"), siblings[1]);
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Persons")));
    m_container->appendFunctionPaneWithFunctionPaneDescription(first);
    m_container->pathControl()->repaint();
    EXPECT_FALSE(m_container->pathControl()->backButtonRect().isEmpty());

    const auto shownPerson = [this] {
        return KeyValueCoding::fromVariant(
            m_container->functionPaneDescriptions().last()->localFunctionPaneAttributes().value(
                QStringLiteral("personObject")));
    };
    m_container->didClickOnBackButton(); // back on the first opens the third
    EXPECT_EQ(shownPerson(), cleo);
    // Still Persons and one editor: stepping swaps the editor instead of adding another.
    EXPECT_EQ(m_container->functionPaneDescriptions().size(), 2);
    const QVariantMap &attributes =
        m_container->functionPaneDescriptions().last()->localFunctionPaneAttributes();
    // Around Cleo, the last of the three, next wraps to Anna and previous is Ben.
    EXPECT_EQ(KeyValueCoding::fromVariant(attributes.value(QStringLiteral("nextObject"))), anna);
    EXPECT_EQ(KeyValueCoding::fromVariant(attributes.value(QStringLiteral("previousObject"))), ben);

    m_container->didClickOnForwardButton(); // forward on the third opens the first
    EXPECT_EQ(shownPerson(), anna);
    m_container->didClickOnForwardButton();
    EXPECT_EQ(shownPerson(), ben);

    // A sibling array of one object gives no arrows and a narrower segment.
    auto single = anna->objectEditFunctionPaneDescription();
    single->localFunctionPaneAttributes().insert(QStringLiteral("forwardBackwardObjectsArray"),
                                                 QVariantList{siblings[0]});
    // Both neighbours are filled in on purpose, so that only the length of the array can be what
    // takes the arrows away.
    single->localFunctionPaneAttributes().insert(QStringLiteral("previousObject"), siblings[0]);
    single->localFunctionPaneAttributes().insert(QStringLiteral("nextObject"), siblings[0]);
    EXPECT_FALSE(PathControl::hasSiblingArrows(*single));
    m_container->replaceFunctionPaneWithFunctionPaneDescription(single);
    m_container->pathControl()->repaint();
    // An empty rectangle is how the bar shows that it drew no arrow.
    EXPECT_TRUE(m_container->pathControl()->backButtonRect().isEmpty());
}

// A pane does not survive when another is opened on top of it, but its description does. State
// that should outlast the pane therefore belongs in the attributes.
TEST_F(PathPaneContainerTest, AttributeWrittenByAPaneIsThereWhenThePaneIsMadeAgain)
{
    auto root = description(QStringLiteral("List"));
    m_container->appendFunctionPaneWithFunctionPaneDescription(root);
    // Written through the pane, but it lands in the description that the path holds as well.
    m_container->currentPaneController()->functionPaneDescription()->localFunctionPaneAttributes().insert(
        QStringLiteral("searchString"), QStringLiteral("Mei"));
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Editor")));
    // Makes a new pane for the first segment; the old one was given up when Editor was appended.
    m_container->removeLastFunctionPane();
    EXPECT_EQ(
        m_container->currentPaneController()->functionPaneDescription()->localFunctionPaneAttributes().value(
            QStringLiteral("searchString")),
        QStringLiteral("Mei"));
}

// Lets a test offer an event the way the application does, so that what escapes can be caught.
class ExposedWindow final : public PathPaneContainerWindow {
public:
    using PathPaneContainerWindow::eventFilter;
};

// Covers the possible outcomes of offering an event to the content view: handled, passed on, a
// standard exception, and an exception of another type.
TEST_F(PathPaneContainerTest, EventsReachThePaneFirstAndExceptionsAreDropped)
{
    // A child of the window and not of the pane, so the content view can only see its events
    // because the window offers them there first.
    auto *edit = new QLineEdit(m_window.get());
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Root")));
    auto *pane = dynamic_cast<RecordingPane *>(m_container->currentPaneController());
    ASSERT_NE(pane, nullptr);

    pane->recordingContent()->onEvent = [](QEvent *event) { return event->type() == QEvent::KeyPress; };
    QKeyEvent handled(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // Delivered before the call returns, so the result can be checked at once and the event can
    // live on the stack.
    QApplication::sendEvent(edit, &handled);
    EXPECT_TRUE(edit->text().isEmpty()) << "an event the content view handles never reaches the widget";
    EXPECT_EQ(pane->recordingContent()->eventsOffered, 1);

    pane->recordingContent()->onEvent = [](QEvent *) { return false; };
    QKeyEvent passed(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(edit, &passed);
    // The first key left nothing behind, so the text is just this letter.
    EXPECT_EQ(edit->text(), QStringLiteral("b"));

    LogCapture log;
    pane->recordingContent()->onEvent = [](QEvent *) -> bool { throw std::runtime_error("broken pane"); };
    QKeyEvent thrown(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    QApplication::sendEvent(edit, &thrown);
    // The text after the colon is the exception's own message.
    EXPECT_TRUE(log.contains(QStringLiteral("EXCEPTION IN SEND EVENT: broken pane")));
    EXPECT_EQ(edit->text(), QStringLiteral("b")) << "the event is dropped";

    // Exceptions of other kinds are not ours to swallow.
    ExposedWindow other;
    // Declared after its window, so it is destroyed before it, in the same order as in the
    // fixture.
    PathPaneContainerController otherContainer(m_document.get());
    other.setCentralWidget(otherContainer.view());
    otherContainer.appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Other")));
    auto *otherPane = dynamic_cast<RecordingPane *>(otherContainer.currentPaneController());
    // An int does not derive from std::exception, so it must pass through the filter unchanged.
    otherPane->recordingContent()->onEvent = [](QEvent *) -> bool { throw 42; };
    QKeyEvent foreign(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
    // The filter is called directly, not through Qt's event delivery, so the exception reaches the
    // test.
    EXPECT_THROW(other.eventFilter(otherPane->contentView(), &foreign), int);
}

// A recording pane names its person as the object to observe and "firstName" as the key. A change
// to that key must make the bar update without a change to the path.
TEST_F(PathPaneContainerTest, EditingTheObservedObjectRetitlesItsSegment)
{
    Person *anna = person(QStringLiteral("Anna"));
    m_container->appendFunctionPaneWithFunctionPaneDescription(anna->objectEditFunctionPaneDescription());
    EXPECT_EQ(segmentNames(), QStringList{QStringLiteral("Anna")});
    // Compared with a difference, since building the path has already caused updates.
    const int before = m_container->pathControl()->updateRequests();
    anna->setFirstName(QStringLiteral("Annabel"));
    EXPECT_GT(m_container->pathControl()->updateRequests(), before);
    EXPECT_EQ(segmentNames(), QStringList{QStringLiteral("Annabel")});

    // Once the pane is gone its object is no longer observed.
    m_container->setPanesWithFunctionPaneDescriptions({description(QStringLiteral("Other"))});
    // Read after the path was replaced, so the updates caused by the replacement itself are not
    // counted.
    const int after = m_container->pathControl()->updateRequests();
    anna->setFirstName(QStringLiteral("Ann"));
    EXPECT_EQ(m_container->pathControl()->updateRequests(), after);
}

// A main window that records what the path tells its print item.
class PrintingWindow final : public PathPaneContainerWindow {
public:
    // Keeps the whole sequence instead of the latest state, so a test can see a change from on to
    // off.
    void setPrintingEnabled(bool enabled) override { printing << enabled; }
    QList<bool> printing;
};

TEST_F(PathPaneContainerTest, PrintItemFollowsThePrintableView)
{
    // Uses a window and container of its own, because the fixture's window does not record these
    // calls.
    PrintingWindow window;
    PathPaneContainerController container(m_document.get());
    window.setCentralWidget(container.view());
    container.appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Printable")));
    // No pane can be made for this name, so there is nothing to print and the item must be
    // switched off.
    container.appendFunctionPaneWithFunctionPaneDescription(
        FunctionPaneDescription::create(QStringLiteral("NotBuiltYetPane"), &context()));
    ASSERT_GE(window.printing.size(), 2);
    // Only the last two entries are compared; calls made earlier, while the window was being set
    // up, are left open.
    EXPECT_EQ(window.printing.mid(window.printing.size() - 2), (QList<bool>{true, false}));
}

// The window answers printing questions and the close command on behalf of its container, so the
// answers must change with the pane on screen and must also work when there is none.
TEST_F(PathPaneContainerTest, CloseCurrentPaneCommandAndPrintingAnswers)
{
    EXPECT_EQ(m_window->viewForPrinting(), nullptr);
    // The answer without a pane; once a pane is there, its own choice is asked for, as the
    // vertical check below shows.
    EXPECT_EQ(m_window->horizontalPagination(), BaseFunctionPaneController::AutoPagination);
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Root")));
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Child")));
    // Recording panes offer their content view for printing.
    EXPECT_EQ(m_window->viewForPrinting(), m_container->currentPaneController()->contentView());
    EXPECT_EQ(m_window->verticalPagination(), BaseFunctionPaneController::FitPagination);
    m_window->closeCurrentPane();
    EXPECT_EQ(m_container->functionPaneDescriptions().size(), 1);
    m_window->closeCurrentPane(); // refused with a beep
    EXPECT_EQ(m_container->functionPaneDescriptions().size(), 1);
}

} // namespace

namespace {

// Needs only the document and the context from the fixture; the container in it is never put into
// a window.
class SiblingSteppingTest : public PaneFixture {};

TEST_F(SiblingSteppingTest, BackAndForwardStepCyclicallyThroughTheSiblings)
{
    PathPaneContainerController container(m_document.get());
    Person *anna = person(QStringLiteral("Anna"));
    Person *bert = person(QStringLiteral("Bert"));
    Person *cora = person(QStringLiteral("Cora"));
    const QVariantList siblings{KeyValueCoding::toVariant(anna), KeyValueCoding::toVariant(bert),
                                KeyValueCoding::toVariant(cora)};
    std::shared_ptr<FunctionPaneDescription> first = anna->objectEditFunctionPaneDescription();
    ASSERT_NE(first, nullptr);
    // The starting point of the table below: Anna is shown, with Bert after her and Cora before
    // her by wrapping round.
    first->localFunctionPaneAttributes().insert(QStringLiteral("forwardBackwardObjectsArray"), siblings);
    first->localFunctionPaneAttributes().insert(QStringLiteral("nextObject"), siblings[1]);
    first->localFunctionPaneAttributes().insert(QStringLiteral("previousObject"), siblings[2]);
    LogCapture log; // the editors are not built here
    container.appendFunctionPaneWithFunctionPaneDescription(first);

    // Looks up the last description on every call, so it follows the path as the steps change it.
    const auto shown = [&](const char *key) {
        return KeyValueCoding::fromVariant(
            container.functionPaneDescriptions().last()->localFunctionPaneAttributes().value(
                QString::fromLatin1(key)));
    };
    struct Step {
        bool forward;
        Person *object;
        Person *next;
        Person *previous;
    };
    // Each row starts where the one before it ended, so the order matters. Three steps forward go
    // from Anna once round to Anna again; two steps back then reach Cora and Bert.
    const Step steps[] = {{true, bert, cora, anna},
                          {true, cora, anna, bert}, // past the last comes the first
                          {true, anna, bert, cora},
                          {false, cora, anna, bert}, // before the first comes the last
                          {false, bert, cora, anna}};
    for (const Step &step : steps) {
        if (step.forward)
            container.didClickOnForwardButton();
        else
            container.didClickOnBackButton();
        EXPECT_EQ(container.functionPaneDescriptions().size(), 1) << "the editor is replaced, not stacked";
        EXPECT_EQ(shown("personObject"), step.object);
        // The neighbours must be right after every step, since the next step depends on them.
        EXPECT_EQ(shown("nextObject"), step.next);
        EXPECT_EQ(shown("previousObject"), step.previous);
    }
}

} // namespace
