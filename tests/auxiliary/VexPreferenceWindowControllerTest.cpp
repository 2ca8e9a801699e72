/*
 * Drives the preference window controller through real widgets: panes are added, the window is
 * opened, and panes are chosen by toolbar action or by identifier. Test interfaces of known sizes
 * stand in the nib registry, and a recording pane class writes its hook calls to one shared log,
 * so a test can compare both the window's geometry and the exact order of calls. The registry and
 * the log outlive a single test, while the controller is new for each one. The window and toolbar
 * exist only after a successful open().
 */
#include "auxiliary/VexPreferenceWindowController.h"
#include "auxiliary/NibRegistry.h"
#include "auxiliary/VexPreferencePane.h"

#include "tests/support/WidgetTestHelpers.h"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Every hook call of the recording panes, as "<nibName>:<hook>".
QStringList &hookLog()
{
    // Built on first use and handed out by reference, so the panes and the test bodies work on the
    // same list.
    static QStringList log;
    return log;
}

// Logs the hooks a controller calls on its panes. loadNib also calls the base class, because the
// pane would otherwise get no content view; the other two only log.
class RecordingPane final : public VexPreferencePane {
public:
    void loadNib() override
    {
        hookLog().append(nibName() + QStringLiteral(":loadNib"));
        VexPreferencePane::loadNib();
    }
    void update() override { hookLog().append(nibName() + QStringLiteral(":update")); }
    void paneWillBeRemoved() override { hookLog().append(nibName() + QStringLiteral(":paneWillBeRemoved")); }
};

struct PaneSpec {
    const char *nibName;
    QSize size;
};
// All widths and all heights differ, so every change of pane must also change the window's size.
// Tests use the index here as the pane's place in the toolbar and in panes().
const PaneSpec paneSpecs[] = {
    {"TestPaneWide.nib", QSize(520, 140)},
    {"TestPaneTall.nib", QSize(300, 360)},
    {"TestPaneSmall.nib", QSize(240, 100)},
};

class PreferenceWindowTest : public testing::Test {
protected:
    // Runs once before the first test of the suite. The registrations are static and stay for all
    // tests, so a test that replaces one has to put it back.
    static void SetUpTestSuite()
    {
        for (const PaneSpec &spec : paneSpecs) {
            const QSize size = spec.size;
            // The size is captured by value because the local variable is gone when the builder
            // runs.
            NibRegistry::registerNib(QString::fromLatin1(spec.nibName), [size](QObject *owner) {
                auto *view = new QWidget;
                // The owner has to be a pane that already knows its nibName when its interface is
                // loaded.
                view->setObjectName(qobject_cast<VexPreferencePane *>(owner)->nibName());
                view->resize(size);
                return view;
            });
        }
        VexPreferencePane::registerPaneClass(QStringLiteral("RecordingPane"),
                                             [] { return std::make_unique<RecordingPane>(); });
    }

    // The log is static, so entries of the previous test would otherwise still be in it.
    void SetUp() override { hookLog().clear(); }

    // Adds the three test panes in table order as recording panes.
    void addPanes()
    {
        for (const PaneSpec &spec : paneSpecs) {
            const QString nib = QString::fromLatin1(spec.nibName);
            // The pane name is the part before the first dot: "TestPaneWide.nib" is listed as
            // "TestPaneWide".
            m_controller.addPreferencePaneFromNibFileNamedAndPaneNameAndIconAndCustomPaneClassName(
                nib, nib.section(u'.', 0, 0), QImage(), QStringLiteral("RecordingPane"));
        }
    }

    // Reads the labels in toolbar order. Call it only after open(), since it uses the toolbar
    // without a null check.
    QStringList toolbarLabels() const
    {
        QStringList labels;
        for (QAction *action : m_controller.toolbar()->actions())
            labels.append(action->text());
        return labels;
    }

    // The widget that holds the view of the pane on show; it can be asked for only while the
    // window exists.
    QWidget *contentView() const { return m_controller.window()->centralWidget(); }

    // googletest makes a new fixture for each test, so every test starts with no panes and no
    // window.
    VexPreferenceWindowController m_controller;
};

TEST_F(PreferenceWindowTest, PanesAreListedInTheOrderAddedAndTheFirstIsShown)
{
    addPanes();
    m_controller.open();
    ASSERT_NE(m_controller.window(), nullptr);
    EXPECT_TRUE(m_controller.window()->isVisible());
    EXPECT_EQ(toolbarLabels(), (QStringList{QStringLiteral("TestPaneWide"), QStringLiteral("TestPaneTall"),
                                            QStringLiteral("TestPaneSmall")}));
    ASSERT_NE(m_controller.currentPane(), nullptr);
    EXPECT_EQ(m_controller.currentPane()->nibName(), QStringLiteral("TestPaneWide.nib"));
    EXPECT_TRUE(m_controller.toolbar()->actions().at(0)->isChecked());
    // The pane's view must sit directly in the central widget, not merely somewhere below it.
    EXPECT_EQ(m_controller.currentPane()->contentView()->parentWidget(), contentView());
}

// The window is never opened here, so the logged loadNib calls can only come from adding the
// panes. An unknown class name still gives a plain pane, and an unknown interface name gives a
// pane without a view.
TEST_F(PreferenceWindowTest, InterfacesAreBuiltWhenPanesAreAddedAndClassesComeByName)
{
    addPanes();
    VexPreferencePane *base = m_controller.addPreferencePaneFromNibFileNamed(
        QStringLiteral("TestPaneSmall.nib"), QStringLiteral("Base"), QImage());
    VexPreferencePane *unknown =
        m_controller.addPreferencePaneFromNibFileNamedAndPaneNameAndIconAndCustomPaneClassName(
            QStringLiteral("NoSuchInterface.nib"), QStringLiteral("Unknown"), QImage(),
            QStringLiteral("NoSuchClass"));

    // Five panes were added but three entries are expected, because the last two are not recording
    // panes and log nothing.
    EXPECT_EQ(hookLog(), (QStringList{QStringLiteral("TestPaneWide.nib:loadNib"),
                                      QStringLiteral("TestPaneTall.nib:loadNib"),
                                      QStringLiteral("TestPaneSmall.nib:loadNib")}));
    for (VexPreferencePane *pane : m_controller.panes().mid(0, 3)) {
        EXPECT_NE(dynamic_cast<RecordingPane *>(pane), nullptr);
        ASSERT_NE(pane->contentView(), nullptr);
    }
    EXPECT_EQ(dynamic_cast<RecordingPane *>(base), nullptr);
    EXPECT_NE(base->contentView(), nullptr);
    EXPECT_EQ(dynamic_cast<RecordingPane *>(unknown), nullptr);
    EXPECT_EQ(unknown->contentView(), nullptr);
    EXPECT_EQ(m_controller.paneForNibName(QStringLiteral("TestPaneTall.nib")), m_controller.panes().at(1));
    // The first of two panes with one interface name answers.
    EXPECT_EQ(m_controller.paneForNibName(QStringLiteral("TestPaneSmall.nib")), m_controller.panes().at(2));
    EXPECT_EQ(m_controller.paneForNibName(QStringLiteral("Other.nib")), nullptr);
}

TEST_F(PreferenceWindowTest, SelectingAPaneShowsItAndFitsTheWindowKeepingTopAndMiddle)
{
    addPanes();
    m_controller.open();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(m_controller.window()));
    const int toolbar = m_controller.toolbarHeight();
    EXPECT_GT(toolbar, 0);

    // The first pane is on show after opening, so this order (tall, small, wide) makes each step a
    // real change and ends where it began.
    for (const PaneSpec &spec : {paneSpecs[1], paneSpecs[2], paneSpecs[0]}) {
        const QRect before = m_controller.window()->geometry();
        const QString nib = QString::fromLatin1(spec.nibName);
        QAction *item = m_controller.toolbar()->actions().at(
            m_controller.panes().indexOf(m_controller.paneForNibName(nib)));
        item->trigger();
        // The frame is animated, so the final size has to be waited for. For the tall pane it is
        // 300 wide and 360 plus the toolbar's height high.
        ASSERT_TRUE(WidgetTest::waitUntil([&] {
            return m_controller.window()->geometry().size() ==
                   QSize(spec.size.width(), spec.size.height() + toolbar);
        })) << nib.toStdString();
        const QRect after = m_controller.window()->geometry();
        EXPECT_EQ(after.top(), before.top()) << nib.toStdString();
        // QRect::center() works in whole pixels, hence the tolerance of one.
        EXPECT_NEAR(after.center().x(), before.center().x(), 1) << nib.toStdString();
        EXPECT_TRUE(item->isChecked());

        VexPreferencePane *shown = m_controller.currentPane();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->nibName(), nib);
        // Only direct children count, so the view of the previous pane must have been taken out,
        // not just hidden or covered.
        const QList<QWidget *> inWindow = contentView()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        EXPECT_EQ(inWindow, QList<QWidget *>{shown->contentView()});
        EXPECT_TRUE(shown->contentView()->isVisible());
    }
}

// A second choice while the window still moves to the first starts from the first's end frame.
TEST_F(PreferenceWindowTest, AChoiceDuringTheResizeEndsAtTheFitOfTheLastChoice)
{
    addPanes();
    m_controller.open();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(m_controller.window()));
    const QRect start = m_controller.window()->geometry();
    m_controller.selectionChanged(QStringLiteral("TestPaneTall.nib"));
    m_controller.selectionChanged(QStringLiteral("TestPaneSmall.nib"));
    // The fit of the last choice: 240 wide, and 100 plus the toolbar's height high.
    const QSize small(paneSpecs[2].size.width(), paneSpecs[2].size.height() + m_controller.toolbarHeight());
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return m_controller.window()->geometry().size() == small; }));
    // The condition is never true, so the wait uses up its time and its result is ignored.
    WidgetTest::waitUntil([] { return false; }, 300); // any animation left would move it now
    const QRect end = m_controller.window()->geometry();
    EXPECT_EQ(end.size(), small);
    EXPECT_EQ(end.top(), start.top());
    EXPECT_NEAR(end.center().x(), start.center().x(), 1);
    EXPECT_EQ(m_controller.window()->minimumSize(), small) << "the window stays fixed in size";
}

TEST_F(PreferenceWindowTest, ChoosingThePaneOnShowRemovesAndShowsItAgain)
{
    addPanes();
    m_controller.open();
    // Adding and opening have already logged calls; clearing leaves only those of the selection
    // below.
    hookLog().clear();
    m_controller.selectionChanged(QStringLiteral("TestPaneWide.nib"));
    // The order matters: the pane is told of its removal before it is updated for the new showing.
    EXPECT_EQ(hookLog(), (QStringList{QStringLiteral("TestPaneWide.nib:paneWillBeRemoved"),
                                      QStringLiteral("TestPaneWide.nib:update")}));
    EXPECT_EQ(m_controller.currentPane(), m_controller.panes().at(0));
}

TEST_F(PreferenceWindowTest, AnUnknownIdentifierLeavesTheWindowEmpty)
{
    addPanes();
    m_controller.open();
    m_controller.selectionChanged(QStringLiteral("Missing.nib"));
    EXPECT_EQ(m_controller.currentPane(), nullptr);
    EXPECT_TRUE(contentView()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
    for (QAction *item : m_controller.toolbar()->actions())
        EXPECT_FALSE(item->isChecked()) << "an item stays marked over the empty window";
    // The empty state must not be final: a toolbar choice brings a pane back and marks its item
    // again.
    m_controller.toolbar()->actions().at(1)->trigger();
    EXPECT_EQ(m_controller.currentPane(), m_controller.panes().at(1));
    EXPECT_TRUE(m_controller.toolbar()->actions().at(1)->isChecked());
}

TEST_F(PreferenceWindowTest, ClosingKeepsThePaneAndReopeningUpdatesItWithoutRebuilding)
{
    addPanes();
    m_controller.open();
    m_controller.selectionChanged(QStringLiteral("TestPaneTall.nib"));
    // Both pointers are kept to show by identity that reopening uses the same window and the same
    // view.
    QMainWindow *window = m_controller.window();
    QWidget *view = m_controller.currentPane()->contentView();
    hookLog().clear();

    window->close();
    EXPECT_FALSE(window->isVisible());
    // Closing calls the removal hook although the view stays in the window, so a pane gets that
    // call without losing its parent.
    EXPECT_EQ(hookLog(), QStringList{QStringLiteral("TestPaneTall.nib:paneWillBeRemoved")});
    EXPECT_EQ(view->parentWidget(), contentView());

    hookLog().clear();
    m_controller.open();
    EXPECT_EQ(m_controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(m_controller.currentPane()->nibName(), QStringLiteral("TestPaneTall.nib"));
    EXPECT_EQ(m_controller.currentPane()->contentView(), view);
    // A loadNib entry here would mean that the interface was built a second time.
    EXPECT_EQ(hookLog(), QStringList{QStringLiteral("TestPaneTall.nib:update")});
    EXPECT_EQ(m_controller.toolbar()->actions().size(), 3);
}

TEST_F(PreferenceWindowTest, APaneAddedAfterOpeningJoinsTheToolbarAtTheEnd)
{
    m_controller.addPreferencePaneFromNibFileNamed(QStringLiteral("TestPaneWide.nib"),
                                                   QStringLiteral("First"), QImage());
    m_controller.open();
    // There is no second open(): adding the pane must itself extend the toolbar already on screen.
    m_controller.addPreferencePaneFromNibFileNamed(QStringLiteral("TestPaneTall.nib"),
                                                   QStringLiteral("Second"), QImage());
    EXPECT_EQ(toolbarLabels(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
}

TEST_F(PreferenceWindowTest, OpeningWithoutPanesShowsAnEmptyToolbarAndNoPane)
{
    m_controller.open();
    ASSERT_NE(m_controller.window(), nullptr);
    EXPECT_TRUE(m_controller.window()->isVisible());
    EXPECT_TRUE(m_controller.toolbar()->actions().isEmpty());
    EXPECT_EQ(m_controller.currentPane(), nullptr);
}

TEST_F(PreferenceWindowTest, AWindowThatCannotBeBuiltShowsNothingAndIsTriedAgain)
{
    const QString windowNib = QStringLiteral("PreferenceWindow.nib");
    // The registry is shared by the whole process, so the real builder is kept and registered
    // again below; later tests need it to open a window.
    const NibRegistry::Builder libraryBuilder = NibRegistry::builderForNib(windowNib);
    ASSERT_TRUE(libraryBuilder);
    // Up to the restoring call only EXPECT checks are used, because a failed ASSERT would return
    // early and leave this null builder in place.
    NibRegistry::registerNib(windowNib, [](QObject *) { return nullptr; });
    addPanes();
    m_controller.open();
    EXPECT_EQ(m_controller.window(), nullptr);
    EXPECT_EQ(m_controller.currentPane(), nullptr);

    NibRegistry::registerNib(windowNib, libraryBuilder);
    m_controller.open();
    ASSERT_NE(m_controller.window(), nullptr);
    // The failed opening chose no pane, so the successful one still begins with the first.
    EXPECT_EQ(m_controller.currentPane(), m_controller.panes().at(0));
}

TEST_F(PreferenceWindowTest, TheToolbarCannotBeHidden)
{
    addPanes();
    m_controller.open();
    // QMainWindow's context menu offers this action for hiding a toolbar, so both the action and
    // the menu must be out of reach.
    EXPECT_FALSE(m_controller.toolbar()->toggleViewAction()->isVisible());
    EXPECT_EQ(m_controller.window()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(m_controller.toolbar()->isMovable());
}

TEST_F(PreferenceWindowTest, ToolbarItemsComeFromThePanesInTheOrderAdded)
{
    addPanes();
    const QStringList nibs{QStringLiteral("TestPaneWide.nib"), QStringLiteral("TestPaneTall.nib"),
                           QStringLiteral("TestPaneSmall.nib")};
    // The three lists are asked for before open(), so they must come from the panes and not from
    // toolbar actions.
    EXPECT_EQ(m_controller.toolbarAllowedItemIdentifiers(), nibs);
    EXPECT_EQ(m_controller.toolbarDefaultItemIdentifiers(), nibs);
    EXPECT_EQ(m_controller.toolbarSelectableItemIdentifiers(), nibs);

    QObject owner;
    EXPECT_EQ(m_controller.toolbarItemForItemIdentifier(QStringLiteral("Missing.nib"), &owner), nullptr);
    m_controller.open();
    // The item belongs to the owner passed in and is not the toolbar's own action, yet triggering
    // it must select the pane too.
    QAction *item = m_controller.toolbarItemForItemIdentifier(nibs.at(2), &owner);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("TestPaneSmall"));
    EXPECT_EQ(item->parent(), &owner);
    item->trigger();
    EXPECT_EQ(m_controller.currentPane(), m_controller.panes().at(2));
}

// Something else deleting the window (and the toolbar with it) leaves the controller usable: the
// next opening builds them again.
TEST_F(PreferenceWindowTest, AWindowDeletedElsewhereIsBuiltAgainAtTheNextOpening)
{
    addPanes();
    m_controller.open();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(m_controller.window()));
    m_controller.selectionChanged(QStringLiteral("TestPaneTall.nib")); // starts the frame animation
    // The animation started above may still be running, so it must cope with its window going
    // away.
    delete m_controller.window();
    EXPECT_EQ(m_controller.window(), nullptr);
    EXPECT_EQ(m_controller.toolbar(), nullptr);

    m_controller.selectionChanged(QStringLiteral("TestPaneSmall.nib")); // no window: nothing to show
    m_controller.open();
    ASSERT_NE(m_controller.window(), nullptr);
    // Three again, not six: the rebuilt toolbar lists each pane once.
    EXPECT_EQ(m_controller.toolbar()->actions().size(), 3);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(m_controller.window()));
    m_controller.selectionChanged(QStringLiteral("TestPaneSmall.nib"));
    const QSize small(paneSpecs[2].size.width(), paneSpecs[2].size.height() + m_controller.toolbarHeight());
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return m_controller.window()->geometry().size() == small; }));
}

// A pane's four values are also reachable by key, for code that only knows their names.
TEST_F(PreferenceWindowTest, PaneValuesAreReadAndWrittenByKey)
{
    VexPreferencePane pane;
    EXPECT_TRUE(pane.paneName().isNull());
    EXPECT_TRUE(pane.nibName().isNull());
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    auto *view = new QWidget;
    // setProperty() returns true only for a property declared in the class; an undeclared name
    // would be stored as a dynamic property and return false.
    EXPECT_TRUE(pane.setProperty("paneName", QStringLiteral("General")));
    EXPECT_TRUE(pane.setProperty("nibName", QStringLiteral("TestPaneWide.nib")));
    EXPECT_TRUE(pane.setProperty("icon", icon));
    EXPECT_TRUE(pane.setProperty("contentView", QVariant::fromValue(view)));
    EXPECT_EQ(pane.paneName(), QStringLiteral("General"));
    EXPECT_EQ(pane.property("nibName").toString(), QStringLiteral("TestPaneWide.nib"));
    EXPECT_EQ(pane.property("icon").value<QImage>(), icon);
    EXPECT_EQ(pane.property("contentView").value<QWidget *>(), view);
}

} // namespace
