// Faults found in the pane framework, each kept from coming back.

#include "PaneTestSupport.h"
#include "tests/support/ScopeGuard.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PathControl.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/PathPaneContainerWindow.h"
#include "app/panes/TopLevelPaneListCategory.h"
#include "app/panes/TopLevelPaneListController.h"
#include "app/panes/TopLevelPaneListItem.h"
#include "app/panes/TopLevelPaneListOutlineView.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/UndoManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every recording pane leaves an "init" entry in the journal when made and a "destroyed" entry
// when deleted, so the difference is the number still alive. Two panes made and one deleted gives
// 2 - 1 = 1. A pane that is off screen but still waiting for its deferred delete counts as alive.
int livePanes()
{
    return int(paneJournal().count(QStringLiteral("init")) -
               paneJournal().count(QStringLiteral("destroyed")));
}

// The tests run no event loop, so objects handed to deleteLater() stay until this call. It
// delivers the pending DeferredDelete events for all receivers, which lets a test look at the
// state both before and after the retired panes go.
void deleteRetiredPanes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A chooser that goes straight on to the pane after it as soon as it is made.
class ForwardingPane final : public RecordingPane {
public:
    using RecordingPane::RecordingPane;
    // The append here is re-entrant: the container is still inside the append that is making this
    // pane. The base class runs first so that the pane is set up before the path changes under it.
    // The next description is created in the same object context as this pane's own.
    void nibDidLoad() override
    {
        RecordingPane::nibDidLoad();
        auto next = FunctionPaneDescription::create(QStringLiteral("RecordingPane"),
                                                    functionPaneDescription()->managedObjectContext());
        next->localFunctionPaneAttributes().insert(QStringLiteral("testName"), QStringLiteral("Only record"));
        pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(next);
    }
};

// A pane class that declares no meta-object of its own, in a namespace.
namespace later {
// Without its own meta-object, metaObject() on an instance reports the nearest base class that has
// one, so that name can't tell this class from its base. The namespace is there to show that the
// qualifier stays out of the preferences name.
class SourcesListPane final : public RecordingPane {
public:
    using RecordingPane::RecordingPane;
};
} // namespace later

class PaneRegressionTest : public PaneFixture {
protected:
    // The container needs the document that the base fixture provides, so the base SetUp comes
    // first. The sidebar isn't made here; sidebar() makes it on first use.
    void SetUp() override
    {
        PaneFixture::SetUp();
        // The standard defaults are shared by the whole process and can outlast it, so values left
        // by an earlier run are cleared before a sidebar is made.
        for (const char *key : {"TopLevelPaneList3", "TopLevelPaneList3DefaultItemsOpenedV2"})
            UserDefaults::standard().removeValue(QString::fromLatin1(key));
        m_window = std::make_unique<PathPaneContainerWindow>();
        m_container = std::make_unique<PathPaneContainerController>(m_document.get());
        m_window->setCentralWidget(m_container->view());
        m_window->resize(700, 420);
    }
    // Runs against the order of creation: the sidebar was built on the container, and the
    // container on the base fixture's document. Tests that have already reset the container are
    // fine, since resetting an empty pointer does nothing.
    void TearDown() override
    {
        m_sidebar.reset();
        m_container.reset();
        m_window.reset();
        PaneFixture::TearDown();
    }
    // Null when there is no current pane or when it isn't a RecordingPane, so tests check the
    // result before relying on it.
    RecordingPane *currentPane() const
    {
        return dynamic_cast<RecordingPane *>(m_container->currentPaneController());
    }
    // The moment of the first call matters. The sidebar takes its counts and texts as it is built,
    // so some tests insert objects or swap the string tables beforehand. The first call also has
    // to come while m_container is still set.
    TopLevelPaneListController &sidebar()
    {
        if (!m_sidebar) {
            m_sidebar = std::make_unique<TopLevelPaneListController>(m_container.get());
            m_sidebar->view()->resize(220, 700);
        }
        return *m_sidebar;
    }

    std::unique_ptr<PathPaneContainerWindow> m_window;
    std::unique_ptr<PathPaneContainerController> m_container;
    std::unique_ptr<TopLevelPaneListController> m_sidebar;
};

// A list pane opens the editor from its own event handler: the path drops the list pane while the
// handler (and the content view's event code around it) still runs.
TEST_F(PaneRegressionTest, PaneThatOpensAnotherPaneFromItsOwnHandlerOutlivesTheHandler)
{
    // The key goes to an ordinary line edit in the same window, not to the pane. It reaches the
    // pane's hook because input in the window is offered to the current pane first.
    auto *edit = new QLineEdit(m_window.get());
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Persons")));
    RecordingPane *list = currentPane();
    ASSERT_NE(list, nullptr);
    bool aliveAfterOpening = false;
    bool contentAliveAfterOpening = false;
    // The QPointers are taken before the append because they turn null if their object is deleted
    // during it, which a raw pointer can't show. The two flags live in the test body, outside the
    // view whose survival is in question. Returning true reports the key as handled.
    list->recordingContent()->onEvent = [&, list](QEvent *event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        QPointer<QObject> self(list);
        QPointer<QWidget> content(list->contentView());
        list->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
            description(QStringLiteral("Anna")));
        aliveAfterOpening = !self.isNull();
        contentAliveAfterOpening = !content.isNull();
        return true;
    };
    // sendEvent() delivers directly, so the flags are set when it returns and no deferred delete
    // has run in between.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
    EXPECT_TRUE(aliveAfterOpening) << "the pane was destroyed inside its own handler";
    EXPECT_TRUE(contentAliveAfterOpening) << "the content view was destroyed inside its own event";
    ASSERT_NE(currentPane(), nullptr);
    EXPECT_EQ(currentPane()->recordingContent()->text(), QStringLiteral("Anna"));
    EXPECT_NE(currentPane(), list);

    // The old pane is off screen at once and gone once its call has returned.
    EXPECT_EQ(m_container->viewForCurrentPane()->findChildren<RecordingContentView *>().size(), 1);
    deleteRetiredPanes();
    EXPECT_EQ(livePanes(), 1);
}

// The list pane's edit button in the bottom bar opens the editor: the bar is refilled while the
// button's click is still being delivered.
TEST_F(PaneRegressionTest, BottomBarButtonThatOpensAnotherPaneOutlivesItsClick)
{
    // The window has to be on screen, or the later check that the old button is no longer visible
    // would hold even if the bar had kept it.
    m_window->show();
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Persons")));
    ButtonBar *bar = m_container->bottomButtonBar();
    ASSERT_NE(bar->currentViewContainerView(), nullptr);
    auto *edit = bar->currentViewContainerView()->findChild<QPushButton *>();
    ASSERT_NE(edit, nullptr);
    QPointer<QPushButton> button(edit);
    QPointer<QObject> list(m_container->currentPaneController());
    bool buttonAliveAfterOpening = false;
    bool paneAliveAfterOpening = false;
    // The append runs inside the click signal, while QPushButton's own mouse code is still on the
    // stack. Deleting the button at this point would leave that code working on freed memory.
    QObject::connect(edit, &QPushButton::clicked, [&] {
        m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Anna")));
        buttonAliveAfterOpening = !button.isNull();
        paneAliveAfterOpening = !list.isNull();
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_TRUE(buttonAliveAfterOpening) << "the clicked button was deleted inside its own click";
    EXPECT_TRUE(paneAliveAfterOpening);
    EXPECT_EQ(currentPane()->recordingContent()->text(), QStringLiteral("Anna"));
    EXPECT_FALSE(button->isVisible()) << "the old buttons leave the bar at once";
    deleteRetiredPanes();
    EXPECT_TRUE(button.isNull());
    EXPECT_TRUE(list.isNull());
    // Two is what one pane puts in the bar. Buttons left over from the list pane would raise the
    // number.
    EXPECT_EQ(bar->currentViewContainerView()->findChildren<QPushButton *>().size(), 2);
}

// The sidebar may give a container its path before the window asks for the container's view.
TEST_F(PaneRegressionTest, ContainerGivenAPathBeforeItsViewStillDropsTheBottomLine)
{
    // This container is separate from the fixture's and has had no view() call yet. The path is
    // set first, so the settings normally made along with the view must hold in this order too.
    PathPaneContainerController early(m_document.get());
    early.setPanesWithFunctionPaneDescriptions({description(QStringLiteral("Persons"))});
    ASSERT_NE(early.view(), nullptr);
    EXPECT_FALSE(early.bottomButtonBar()->drawBlackLineAtBottom());
    ASSERT_NE(early.currentPaneController(), nullptr);
    EXPECT_EQ(early.pathControl()->functionPaneDescriptions().size(), 1);
}

// The first pane is retired by the second append and waits for its deferred delete, while the
// second is current. Destroying the container must delete the current one directly, giving 2 - 1 =
// 1 alive, and the flush then brings it to 0.
TEST_F(PaneRegressionTest, ClosingTheContainerDestroysItsPaneAtOnce)
{
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Persons")));
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Anna")));
    m_container.reset();
    EXPECT_EQ(livePanes(), 1) << "only the replaced pane waits for the event loop";
    deleteRetiredPanes();
    EXPECT_EQ(livePanes(), 0);
}

// The outer append makes the chooser, whose nibDidLoad() appends a second description before the
// outer call returns. When the outer call resumes, it must not put the chooser on screen over the
// newer pane.
TEST_F(PaneRegressionTest, PathChangedWhileItsPaneIsBeingMadeShowsTheLastDescription)
{
    FunctionPaneRegistry::registerClass<ForwardingPane>(QStringLiteral("ForwardingPane"));
    // The registry is shared between tests, and a failed ASSERT leaves the test body early. The
    // guard takes the class out again on either way out.
    const ScopeGuard registration(
        [] { FunctionPaneRegistry::unregisterClass(QStringLiteral("ForwardingPane")); });
    m_container->appendFunctionPaneWithFunctionPaneDescription(
        description(QStringLiteral("Chooser"), QStringLiteral("ForwardingPane")));
    ASSERT_EQ(m_container->functionPaneDescriptions().size(), 2);
    ASSERT_NE(currentPane(), nullptr);
    EXPECT_EQ(currentPane()->functionPaneDescription(), m_container->functionPaneDescriptions().last());
    EXPECT_EQ(currentPane()->recordingContent()->text(), QStringLiteral("Only record"));
    EXPECT_EQ(m_container->viewForCurrentPane()->findChildren<RecordingContentView *>().size(), 1)
        << "one pane on screen";
    EXPECT_EQ(m_container->pathControl()->functionPaneDescriptions().size(), 2);
    EXPECT_EQ(livePanes(), 2) << "the chooser, off screen, waits for the event loop";
    deleteRetiredPanes();
    EXPECT_EQ(livePanes(), 1);
}

TEST_F(PaneRegressionTest, PreferencesOfAPaneClassWithoutItsOwnMetaObjectUseItsOwnName)
{
    UserDefaults &defaults = UserDefaults::standard();
    // Both keys are cleared first, so that a value found later can only come from the write below.
    // The stored key is the preferences name, an underscore and the key passed in, here
    // SourcesListPane_columnWidth.
    defaults.removeValue(QStringLiteral("SourcesListPane_columnWidth"));
    defaults.removeValue(QStringLiteral("RecordingPane_columnWidth"));
    later::SourcesListPane pane(description(QStringLiteral("Sources")));
    EXPECT_EQ(pane.nameForSavingPreferences(), QStringLiteral("SourcesListPane"));
    pane.setValueForKey(140, QStringLiteral("columnWidth"));
    EXPECT_EQ(defaults.value(QStringLiteral("SourcesListPane_columnWidth")), 140);
    EXPECT_FALSE(defaults.hasValue(QStringLiteral("RecordingPane_columnWidth")))
        << "another class's settings were written";
    defaults.removeValue(QStringLiteral("SourcesListPane_columnWidth"));
}

// Objects inserted before the sidebar is made and announced after it took its first count.
TEST_F(PaneRegressionTest, InsertsPendingWhenTheSidebarCountsAreNotCountedTwice)
{
    for (int i = 0; i < 3; ++i)
        person(QStringLiteral("P%1").arg(i));
    // The sidebar is made here, and its first count already includes the three unannounced
    // inserts. The announcement that follows names the same three objects; adding them blindly
    // would give 6.
    EXPECT_EQ(sidebar().personsCount(), 3);
    context().processPendingChanges();
    EXPECT_EQ(sidebar().personsCount(), 3);
}

TEST_F(PaneRegressionTest, CountsFollowUndoRedoAndDeletesOfUnsavedObjects)
{
    if (!context().undoManager())
        context().setUndoManager(std::make_unique<UndoManager>());
    UndoManager *undo = context().undoManager();
    // Grouping by event relies on a running event loop. With it off, the explicit group around
    // Anna's insert is exactly what one undo() takes back.
    undo->setGroupsByEvent(false);
    EXPECT_EQ(sidebar().personsCount(), 0);

    undo->beginUndoGrouping();
    Person *anna = person(QStringLiteral("Anna"));
    undo->endUndoGrouping();
    context().processPendingChanges();
    EXPECT_EQ(sidebar().personsCount(), 1);

    undo->undo();
    context().processPendingChanges();
    EXPECT_EQ(sidebar().personsCount(), 0);
    undo->redo();
    context().processPendingChanges();
    EXPECT_EQ(sidebar().personsCount(), 1);

    // Inserted and deleted before anyone was told: no change at all.
    Person *passing = person(QStringLiteral("Passing"));
    // The insert and the delete fall between two processPendingChanges() calls and cancel out, so
    // the count stays at 1 and must not drop to 0.
    ASSERT_TRUE(context().deleteObject(passing).ok());
    context().processPendingChanges();
    EXPECT_EQ(sidebar().personsCount(), 1);

    // Announced, never saved, then deleted.
    const Result<QList<ManagedObject *>> all =
        context().executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    // The person is fetched afresh rather than reached through anna, so the test doesn't depend on
    // that pointer still naming the live object after undo and redo. A size of 1 also shows that
    // the passing person is gone from the store's view.
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 1);
    ASSERT_TRUE(context().deleteObject(all->first()).ok());
    context().processPendingChanges();
    EXPECT_EQ(sidebar().personsCount(), 0);
    (void)anna;
}

// Class names in the table are names, not texts: a string table entry of the same spelling must not
// turn the chooser's follow-up pane into another class.
TEST_F(PaneRegressionTest, FollowUpPaneClassNamesAreNotLocalised)
{
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    ASSERT_TRUE(QDir(resources.path()).mkpath(QStringLiteral("strings")));
    QFile strings(resources.filePath(QStringLiteral("strings/Localizable.strings")));
    ASSERT_TRUE(strings.open(QIODevice::WriteOnly));
    // The first two keys are spelled like class names and would turn into "Edit a person" and "Fan
    // chart" if looked up. The third is a real text key, there to prove that this table was in
    // use.
    strings.write("\"EditPersonPane\" = \"Edit a person\";\n\"FanChartPane\" = \"Fan chart\";\n"
                  "\"_FanChartPane_NameForPathPane\" = \"Choose a person\";\n");
    strings.close();
    const QString previous = Resources::resourceDirectory();
    Resources::setResourceDirectory(resources.path());
    // Cached strings would hide the new table, so the cache is emptied after the switch. The
    // sidebar is then built while the table is in force, and the second clearing keeps these texts
    // away from later tests.
    clearLocalizedStringCache();
    sidebar();
    Resources::setResourceDirectory(previous);
    clearLocalizedStringCache();

    const QVariantMap &persons =
        sidebar().editCategory()->items().at(1)->paneDescriptions().first()->localFunctionPaneAttributes();
    EXPECT_EQ(persons.value(QStringLiteral("followUpPaneClassName")).toString(),
              QStringLiteral("EditPersonPane"));
    const QVariantMap &fan =
        sidebar().viewCategory()->items().at(2)->paneDescriptions().first()->localFunctionPaneAttributes();
    EXPECT_EQ(fan.value(QStringLiteral("followUpPaneClassName")).toString(), QStringLiteral("FanChartPane"));
    EXPECT_EQ(fan.value(QStringLiteral("nameForPathPane")).toString(), QStringLiteral("Choose a person"))
        << "texts are still localised";
}

// The sidebar may outlive the path container it was made for (windows tear down in any order).
TEST_F(PaneRegressionTest, SidebarThatOutlivesItsPathContainerDoesNotReachIt)
{
    // The items belong to the sidebar's category, so these plain pointers stay valid after the
    // container is gone. Fetching them here also makes the sidebar while the container still
    // exists.
    TopLevelPaneListItem *persons = sidebar().editCategory()->items().at(1).get();
    TopLevelPaneListItem *families = sidebar().editCategory()->items().at(2).get();
    sidebar().setSelectedItem(persons);
    m_container.reset();
    deleteRetiredPanes();
    // Selecting, double-clicking and clearing the selection are three ways in which the sidebar
    // could try to use its container. With the container gone, the accessor has to return null
    // rather than a stale pointer.
    sidebar().setSelectedItem(families);
    sidebar().listDoubleClicked();
    sidebar().setSelectedItem(nullptr);
    EXPECT_EQ(sidebar().pathPaneContainerController(), nullptr);
}

// Qt sends the same ActivationChange event when a window gains and when it loses activation, so
// one event stands for both cases. The counter is compared with its earlier value because setting
// up the bar may already have asked for updates.
TEST_F(PaneRegressionTest, PathBarRedrawsWhenItsWindowBecomesOrStopsBeingKey)
{
    PathControl *bar = m_container->pathControl();
    const int before = bar->updateRequests();
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(bar, &activation);
    EXPECT_EQ(bar->updateRequests(), before + 1);
}

// Every input event is offered to the pane once: not twice when it travels up to a parent, and not
// skipped when the next event happens to reuse the last one's memory.
TEST_F(PaneRegressionTest, EachInputEventIsOfferedToThePaneExactlyOnce)
{
    auto *edit = new QLineEdit(m_window.get());
    m_container->appendFunctionPaneWithFunctionPaneDescription(description(QStringLiteral("Root")));
    RecordingContentView *content = currentPane()->recordingContent();
    QList<QEvent::Type> offered;
    // Returning false declines the event, so it goes on to the line edit; the text "aa" proves
    // that it got there.
    content->onEvent = [&offered](QEvent *event) {
        offered << event->type();
        return false;
    };
    // Two equal letters make the second pair of events look just like the first. Each letter gives
    // a press and a release, so four entries are expected: fewer would mean a skipped event, more
    // a repeated one.
    QTest::keyClicks(edit, QStringLiteral("aa"));
    EXPECT_EQ(edit->text(), QStringLiteral("aa"));
    EXPECT_EQ(offered, (QList<QEvent::Type>{QEvent::KeyPress, QEvent::KeyRelease, QEvent::KeyPress,
                                            QEvent::KeyRelease}));

    // A label ignores the click, which then travels up to its parents.
    offered.clear();
    m_window->show();
    QTest::mousePress(content, Qt::LeftButton, {}, QPoint(5, 5));
    // Showing the window can bring other events, so just the presses are counted. The release
    // afterwards completes the click and leaves no button held down.
    EXPECT_EQ(offered.count(QEvent::MouseButtonPress), 1);
    QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(5, 5));
}

} // namespace
