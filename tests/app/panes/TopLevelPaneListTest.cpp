/*
 * Tests the main window's sidebar, a list of categories whose items each carry a path of pane
 * descriptions. Selecting an item hands its path to the pane container, and later changes to that
 * path are kept with the item. Badge numbers are first counted in the store and then follow the
 * change notifications of the document's context, so the tests process pending changes before they
 * read a count. Which categories are open is kept in the user defaults, which outlive a sidebar.
 * The fixture therefore clears that state first and builds a second sidebar on the same container
 * to play the next launch.
 */
#include "PaneTestSupport.h"

#include "app/panes/PathPaneContainerController.h"
#include "app/panes/TopLevelPaneListCategory.h"
#include "app/panes/TopLevelPaneListController.h"
#include "app/panes/TopLevelPaneListItem.h"
#include "app/panes/TopLevelPaneListOutlineView.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolTip>

namespace {

class TopLevelPaneListTest : public PaneFixture {
protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        // Removed before the first sidebar exists, since a category opened or closed by an earlier
        // test would otherwise change what counts as a first launch.
        for (const char *key : {"TopLevelPaneList3", "TopLevelPaneList3DefaultItemsOpenedV2"})
            UserDefaults::standard().removeValue(QString::fromLatin1(key));
        m_container = std::make_unique<PathPaneContainerController>(m_document.get());
        makeSidebar();
    }
    void TearDown() override
    {
        // Reverse order of construction: the sidebar was given a plain pointer to the container,
        // and the container one to the document that the base fixture manages.
        m_sidebar.reset();
        m_container.reset();
        PaneFixture::TearDown();
    }
    void makeSidebar()
    {
        // Destroys the old sidebar before the new one is made. The assignment alone would build
        // the second while the first still exists, leaving two on one container. Pointers to items
        // and categories taken earlier are invalid afterwards.
        m_sidebar.reset();
        m_sidebar = std::make_unique<TopLevelPaneListController>(m_container.get());
        m_sidebar->view()->resize(220, 700);
    }
    TopLevelPaneListItem *item(TopLevelPaneListCategory *category, int row) const
    {
        // A row out of range throws from at() instead of reading past the end. The category keeps
        // ownership of the item.
        return category->items().at(size_t(row)).get();
    }
    bool expanded(TopLevelPaneListCategory *category) const
    {
        // Asks the outline view, not the category's own isOpen flag, so a test can compare the
        // two.
        return m_sidebar->paneList()->isExpanded(m_sidebar->indexForItem(category));
    }

    std::unique_ptr<PathPaneContainerController> m_container;
    std::unique_ptr<TopLevelPaneListController> m_sidebar;
};

TEST_F(TopLevelPaneListTest, FiveCategoriesHoldTheirFunctionsInTableOrder)
{
    const auto &categories = m_sidebar->items();
    ASSERT_EQ(categories.size(), 5u);
    QStringList identifiers;
    QList<int> sizes;
    for (const auto &category : categories) {
        identifiers << category->identifier();
        sizes << int(category->items().size());
        EXPECT_EQ(category->rowHeight(), 14);
    }
    EXPECT_EQ(identifiers,
              (QStringList{QStringLiteral("edit"), QStringLiteral("view"), QStringLiteral("report"),
                           QStringLiteral("website"), QStringLiteral("mobile")}));
    // The sizes add up to 31, the length of the list of roots below. Other tests address items by
    // row, such as row 1 of the edit category for the persons, so a new or moved item affects them
    // too.
    EXPECT_EQ(sizes, (QList<int>{7, 10, 9, 4, 1}));
    EXPECT_EQ(categories[0]->displayName(), QStringLiteral("EDIT"));

    // Root pane and title of every item, in order.
    QStringList roots;
    for (const auto &category : categories) {
        for (const auto &entry : category->items()) {
            // Fatal, because first() on the next line must not be called on an empty list. It also
            // states that every item starts with a path of one pane.
            ASSERT_EQ(entry->paneDescriptions().size(), 1);
            roots << entry->paneDescriptions().first()->functionPaneName();
            EXPECT_FALSE(entry->icon().isNull()) << qPrintable(entry->displayName());
            EXPECT_FALSE(entry->displayName().startsWith(u'_'))
                << "a title without text: " << qPrintable(entry->displayName());
            EXPECT_EQ(entry->rowHeight(), 19);
        }
    }
    // Names repeat because several functions begin with the same list pane, so it is the position
    // that identifies an item here. The attributes checked below tell such entries apart.
    EXPECT_EQ(roots, (QStringList{QStringLiteral("FamilyWizardPane"),
                                  QStringLiteral("PersonListPane"),
                                  QStringLiteral("FamilyListPane"),
                                  QStringLiteral("SourcesListPane"),
                                  QStringLiteral("MediaBrowserPane"),
                                  QStringLiteral("SearchPane"),
                                  QStringLiteral("DatabaseMaintenancePane"),
                                  QStringLiteral("VirtualTreeChartPane"),
                                  QStringLiteral("FamilyListPane"),
                                  QStringLiteral("PersonListPane"),
                                  QStringLiteral("FamilyListPane"),
                                  QStringLiteral("TimeLineChartPane"),
                                  QStringLiteral("MapChartPane"),
                                  QStringLiteral("FamilyListPane"),
                                  QStringLiteral("StatisticsChartPane"),
                                  QStringLiteral("FamilyListPane"),
                                  QStringLiteral("SavedChartsPane"),
                                  QStringLiteral("PersonListPane"),
                                  QStringLiteral("FamilyListPane"),
                                  QStringLiteral("PersonListPane"),
                                  QStringLiteral("PlacesReportPane"),
                                  QStringLiteral("EventsReportPane"),
                                  QStringLiteral("DistinctivePersonReportPane"),
                                  QStringLiteral("BirthdaysReportPane"),
                                  QStringLiteral("PersonListReportPane"),
                                  QStringLiteral("SavedReportsPane"),
                                  QStringLiteral("WebSitePane"),
                                  QStringLiteral("ARBLoginWebSitePane"),
                                  QStringLiteral("WebSitePane"),
                                  QStringLiteral("WebSitePane"),
                                  QStringLiteral("WayfarerPane")}));

    // The ancestor chart opens the family list as a chooser.
    const QVariantMap &ancestor =
        item(m_sidebar->viewCategory(), 1)->paneDescriptions().first()->localFunctionPaneAttributes();
    EXPECT_EQ(ancestor.value(QStringLiteral("followUpPaneClassName")), QStringLiteral("AncestorChartPane"));
    EXPECT_EQ(ancestor.value(QStringLiteral("hideAddRemoveButtons")), true);
    EXPECT_EQ(ancestor.value(QStringLiteral("nameForPathPane")), QStringLiteral("Ancestor Chart"));
    // Uses contains, since value() would return an invalid variant for a missing key without
    // saying that the key is absent.
    EXPECT_FALSE(ancestor.contains(QStringLiteral("editButtonToolTip")));
    const QVariantMap &disk =
        item(m_sidebar->webSiteCategory(), 0)->paneDescriptions().first()->localFunctionPaneAttributes();
    EXPECT_FALSE(disk.value(QStringLiteral("iconForPathPane")).value<QImage>().isNull());
    EXPECT_EQ(disk.value(QStringLiteral("followUpPaneClassName")), QStringLiteral("HardDiskWebSitePane"));

    // Only persons, families, sources, media, saved charts and saved reports show a badge.
    QStringList counted;
    for (const auto &category : categories)
        for (const auto &entry : category->items())
            if (entry->displayNumber() >= 0)
                counted << entry->paneDescriptions().first()->functionPaneName();
    EXPECT_EQ(counted, (QStringList{QStringLiteral("PersonListPane"), QStringLiteral("FamilyListPane"),
                                    QStringLiteral("SourcesListPane"), QStringLiteral("MediaBrowserPane"),
                                    QStringLiteral("SavedChartsPane"), QStringLiteral("SavedReportsPane")}));
}

TEST_F(TopLevelPaneListTest, CountsFollowInsertsAndDeletesWithoutAskingTheStore)
{
    for (int i = 0; i < 7; ++i)
        person(QStringLiteral("P%1").arg(i));
    // Changes are announced when the context processes them, so each step below does this before
    // it reads a count.
    context().processPendingChanges();
    // A fresh sidebar counts from the store, once per entity.
    makeSidebar();
    // Six queries match the six items with a badge. The figure is checked again near the end,
    // which proves that the counts in between came from notifications alone.
    EXPECT_EQ(m_sidebar->storeCountQueries(), 6);
    EXPECT_EQ(m_sidebar->personsCount(), 7);
    TopLevelPaneListItem *persons = item(m_sidebar->editCategory(), 1);
    EXPECT_EQ(persons->displayNumber(), 7);
    (void)WidgetTest::saveScreenshot(m_sidebar->view(), QStringLiteral("sidebar"));

    // Created after makeSidebar, because a spy on the earlier sidebar would have lost its sender.
    QSignalSpy changes(m_sidebar.get(), &TopLevelPaneListController::countChanged);
    Person *added = person(QStringLiteral("New"));
    context().processPendingChanges();
    EXPECT_EQ(m_sidebar->personsCount(), 8);
    EXPECT_EQ(persons->displayNumber(), 8);
    ASSERT_EQ(changes.size(), 1) << "only the persons count changed";

    // An update changes no count.
    changes.clear();
    added->setFirstName(QStringLiteral("Renamed"));
    context().processPendingChanges();
    EXPECT_TRUE(changes.isEmpty());

    // Five deletions at once lower the count by five in one step.
    const Result<QList<ManagedObject *>> all =
        context().executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    // Checked before the list is used. It holds eight persons, seven plus the added one, so the
    // five deletions stay in range and leave 8 - 5 = 3.
    ASSERT_TRUE(all.ok());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(context().deleteObject(all->at(i)).ok());
    context().processPendingChanges();
    EXPECT_EQ(m_sidebar->personsCount(), 3);
    // One signal for the whole batch, not one per deleted person.
    EXPECT_EQ(changes.size(), 1);

    // Media links count, media items without a link do not.
    ASSERT_TRUE(context().insertNewObject(QStringLiteral("MediaPicture")).ok());
    context().processPendingChanges();
    EXPECT_EQ(m_sidebar->mediaCount(), 0);
    ASSERT_TRUE(context().insertNewObject(QStringLiteral("MediaRelation")).ok());
    context().processPendingChanges();
    EXPECT_EQ(m_sidebar->mediaCount(), 1);

    // Sub-entities count for their parent's entity only where named: a saved chart is no saved report.
    ASSERT_TRUE(context().insertNewObject(QStringLiteral("SavedChart")).ok());
    context().processPendingChanges();
    EXPECT_EQ(m_sidebar->savedChartsCount(), 1);
    EXPECT_EQ(m_sidebar->savedReportsCount(), 0);
    EXPECT_EQ(m_sidebar->storeCountQueries(), 6) << "no count after the first went to the store";

    // A count never shows below 0.
    Notification stray{ObjectContext::objectsDidChangeNotification(), &context(), {}};
    stray.userInfo.insert(QStringLiteral("deleted"),
                          QVariantList{KeyValueCoding::toVariant(added), KeyValueCoding::toVariant(added),
                                       KeyValueCoding::toVariant(added), KeyValueCoding::toVariant(added)});
    m_sidebar->objectsDidChange(&stray);
    EXPECT_EQ(m_sidebar->personsCount(), 0);
    // The lookup by key has to give the same corrected number as the getter.
    EXPECT_EQ(m_sidebar->valueForKey(QStringLiteral("personsCount")), 0);
}

TEST_F(TopLevelPaneListTest, ChangesOfAnotherDocumentAreNotCounted)
{
    // A second context announces its own insert. The sidebar has to tell by the sender that it is
    // not its document, or the count would become 1.
    std::unique_ptr<ObjectContext> other = openDocument(QStringLiteral("Other.arbsql"));
    ASSERT_TRUE(other->insertNewObject(QStringLiteral("Person")).ok());
    other->processPendingChanges();
    EXPECT_EQ(m_sidebar->personsCount(), 0);
}

TEST_F(TopLevelPaneListTest, BadgeFlashesOnlyForRealChanges)
{
    struct Case {
        int from;
        int to;
        const char *flash; // "", "green", "red"
    };
    // The comparisons use rgb(), which leaves out alpha, so the fading of the flash does not
    // influence them.
    const QColor green = QColor::fromRgbF(0.5f, 1, 0.5f);
    const QColor red = QColor::fromRgbF(1, 0.5f, 0.5f);
    // Going from no badge to a number is quiet, and so is setting an equal number. From 0, a rise
    // by one flashes but a jump to 5 does not, whereas the drop from 5 to 0 does. Away from zero
    // the direction picks the colour: green for 250 to 251, red for 251 to 250.
    for (const Case &c : {Case{-1, 250, ""}, Case{250, 251, "green"}, Case{251, 250, "red"},
                          Case{0, 1, "green"}, Case{0, 5, ""}, Case{5, 0, "red"}, Case{3, 3, ""}}) {
        // A new row for each case, because a flash still running would swallow the next one. The
        // check after the first number shows that setting it never flashes in these cases.
        TopLevelPaneListItem row(nullptr, nullptr);
        row.setDisplayNumber(c.from);
        ASSERT_FALSE(row.isFlashing());
        row.setDisplayNumber(c.to);
        const QString expected = QString::fromLatin1(c.flash);
        EXPECT_EQ(row.isFlashing(), !expected.isEmpty()) << c.from << " to " << c.to;
        if (!expected.isEmpty()) {
            EXPECT_EQ(row.animationColor().rgb(), (expected == QLatin1String("green") ? green : red).rgb());
        }
        EXPECT_EQ(row.displayNumber(), c.to);
    }

    // A second change during a flash only updates the number.
    TopLevelPaneListItem row(nullptr, nullptr);
    row.setDisplayNumber(10);
    row.setDisplayNumber(11);
    // On its own, 11 to 9 would flash red. The flash started by 10 to 11 is still running, so the
    // colour stays green while the number is already 9.
    row.setDisplayNumber(9);
    EXPECT_EQ(row.animationColor().rgb(), green.rgb());
    EXPECT_EQ(row.displayNumber(), 9);
    // The flash needs the event loop to run out, which this wait provides. Afterwards the alpha is
    // back at 0 and the colour is invalid, not merely transparent.
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return !row.isFlashing(); }, 3000));
    EXPECT_EQ(row.animationColorAlpha(), 0);
    EXPECT_FALSE(row.animationColor().isValid());
}

TEST_F(TopLevelPaneListTest, BadgeUsesTheLocaleGrouping)
{
    // A default constructed QLocale copies the current default. The default applies to the whole
    // process and is put back below, so other tests format numbers as before.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TopLevelPaneListItem::badgeText(12345), QStringLiteral("12,345"));
    QLocale::setDefault(previous);
}

TEST_F(TopLevelPaneListTest, EachItemKeepsItsPathAcrossSelectionChanges)
{
    // Has to exist before the first selection, which is what writes the message.
    LogCapture log;
    TopLevelPaneListItem *persons = item(m_sidebar->editCategory(), 1);
    // This item's root is a PersonListPane as well, so after the switch the pane name alone would
    // not prove anything; the path length of 1 against 2 does.
    TopLevelPaneListItem *fanChart = item(m_sidebar->viewCategory(), 2);
    m_sidebar->setSelectedItem(persons);
    EXPECT_EQ(m_sidebar->selectedItem(), persons);
    EXPECT_EQ(m_container->functionPaneDescriptions(), persons->paneDescriptions());
    EXPECT_TRUE(log.contains(QStringLiteral("No Function Pane for Pane Name PersonListPane")))
        << "an item whose pane is not built yet shows the empty content";
    // The selection sets the path even though no controller can be made for its pane, so a path
    // that is not empty does not guarantee a current controller.
    EXPECT_EQ(m_container->currentPaneController(), nullptr);

    const auto editor = description(QStringLiteral("Anna"), QStringLiteral("EditPersonPane"));
    // Appending in the container lengthens the path of the selected item, which is how the item
    // comes to have two entries below.
    m_container->appendFunctionPaneWithFunctionPaneDescription(editor);
    m_sidebar->setSelectedItem(fanChart);
    EXPECT_EQ(m_container->functionPaneDescriptions().size(), 1);
    EXPECT_EQ(m_container->functionPaneDescriptions().first()->functionPaneName(),
              QStringLiteral("PersonListPane"));
    EXPECT_EQ(persons->paneDescriptions().size(), 2) << "the item left keeps its path";

    m_sidebar->setSelectedItem(persons);
    ASSERT_EQ(m_container->functionPaneDescriptions().size(), 2);
    EXPECT_EQ(m_container->functionPaneDescriptions().last(), editor);
    // Unlike the list pane, the editor pane can be built, so the restored path also brings back a
    // controller.
    ASSERT_NE(m_container->currentPaneController(), nullptr);

    // A double click returns the current item to its root pane.
    m_sidebar->listDoubleClicked();
    EXPECT_EQ(m_container->functionPaneDescriptions().size(), 1);

    // Clearing the selection leaves an empty path; the item keeps its path for later.
    m_container->appendFunctionPaneWithFunctionPaneDescription(editor);
    // The path was extended again just before, so the item has two entries to lose. The container
    // must be emptied without writing that empty path back into the item.
    m_sidebar->setSelectedItem(nullptr);
    EXPECT_TRUE(m_container->functionPaneDescriptions().isEmpty());
    EXPECT_EQ(m_sidebar->selectedItem(), nullptr);
    EXPECT_EQ(persons->paneDescriptions().size(), 2);
}

TEST_F(TopLevelPaneListTest, CategoryRowsCannotBeSelected)
{
    TopLevelPaneListItem *persons = item(m_sidebar->editCategory(), 1);
    // Selects an item first, so the click on the category has a selection it could wrongly replace
    // or clear.
    m_sidebar->setSelectedItem(persons);
    TopLevelPaneListOutlineView *outline = m_sidebar->paneList();
    outline->show();
    // The row rectangle and the click need a list that is shown and laid out.
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(outline));
    const QRect categoryRow = outline->visualRect(m_sidebar->indexForItem(m_sidebar->viewCategory()));
    ASSERT_TRUE(categoryRow.isValid());
    // Sent to the viewport, since that is where an item view receives the mouse and whose
    // coordinates visualRect uses.
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, categoryRow.center());
    EXPECT_EQ(m_sidebar->selectedItem(), persons);
    // The view category is open on a first launch, so a single click has to close it.
    EXPECT_FALSE(expanded(m_sidebar->viewCategory())) << "a click on a category opens or closes it";
    outline->hide();
    // The model itself must refuse the selection too, so that keyboard or program control cannot
    // get round what the click handling does.
    EXPECT_FALSE(m_sidebar->model()->flags(m_sidebar->indexForItem(m_sidebar->viewCategory())) &
                 Qt::ItemIsSelectable);
}

TEST_F(TopLevelPaneListTest, ExpandedCategoriesAreRememberedAcrossLaunches)
{
    // First launch: edit, view and report open.
    EXPECT_TRUE(expanded(m_sidebar->editCategory()));
    EXPECT_TRUE(expanded(m_sidebar->viewCategory()));
    EXPECT_TRUE(expanded(m_sidebar->reportCategory()));
    EXPECT_FALSE(expanded(m_sidebar->webSiteCategory()));
    EXPECT_FALSE(expanded(m_sidebar->mobileDevicesCategory()));
    EXPECT_TRUE(m_sidebar->viewCategory()->isOpen());
    // The arrow position runs from 0.0 for closed to 1.0 for open, with values between them during
    // an animation.
    EXPECT_EQ(m_sidebar->viewCategory()->currentArrowPosition(), 1.0);

    m_sidebar->paneList()->collapse(m_sidebar->indexForItem(m_sidebar->viewCategory()));
    // The flag changes at once while the arrow is still moving, so isOpen is the one to ask for
    // the state and the arrow position is for drawing.
    EXPECT_FALSE(m_sidebar->viewCategory()->isOpen());
    EXPECT_TRUE(m_sidebar->viewCategory()->isAnimating());
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return !m_sidebar->viewCategory()->isAnimating(); }, 2000));
    EXPECT_EQ(m_sidebar->viewCategory()->currentArrowPosition(), 0.0);
    // Opens a category that is closed by default. Together with the collapsed one this gives a
    // difference in both directions, so the restored state cannot be mistaken for the defaults.
    m_sidebar->paneList()->expand(m_sidebar->indexForItem(m_sidebar->mobileDevicesCategory()));

    // The next launch shows the same, at once.
    makeSidebar();
    // The first sidebar was destroyed before this one was built, so the state can come from the
    // stored defaults but not from the old object.
    EXPECT_TRUE(expanded(m_sidebar->editCategory()));
    EXPECT_FALSE(expanded(m_sidebar->viewCategory()));
    EXPECT_TRUE(expanded(m_sidebar->reportCategory()));
    EXPECT_TRUE(expanded(m_sidebar->mobileDevicesCategory()));
    // Restoring must set the arrow straight to its end position; going through the animated path
    // would leave it moving here.
    EXPECT_EQ(m_sidebar->viewCategory()->currentArrowPosition(), 0.0);
    EXPECT_FALSE(m_sidebar->viewCategory()->isAnimating());
}

TEST_F(TopLevelPaneListTest, SidebarColourChangeRepaints)
{
    // Kept as a starting value and compared with "greater", so the number of earlier repaints does
    // not matter.
    const int before = m_sidebar->paneList()->backgroundRepaints();
    // The colour is stored as an archive, not as a plain colour value. The counter is read right
    // after this call, so the sidebar must react within it.
    UserDefaults::standard().setValue(
        QStringLiteral("functionsListBackgroundColor"),
        KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(QColor(Qt::yellow))));
    EXPECT_GT(m_sidebar->paneList()->backgroundRepaints(), before);
    EXPECT_EQ(TopLevelPaneListOutlineView::functionsListBackgroundColor().rgb(), QColor(Qt::yellow).rgb());
    // The defaults are shared by the whole process, so the yellow would otherwise reach the tests
    // that follow.
    UserDefaults::standard().removeValue(QStringLiteral("functionsListBackgroundColor"));
}

TEST_F(TopLevelPaneListTest, MainWindowLayoutShowsTitlesACutRowHasAsToolTip)
{
    // Makes just four persons, numbered 0, 4000, 8000 and 12000.
    for (int i = 0; i < 12345; i += 4000)
        person(QStringLiteral("P%1").arg(i));
    context().processPendingChanges();
    QSplitter splitter;
    // addWidget makes the splitter the parent of both views, which is undone at the end of the
    // test.
    splitter.addWidget(m_sidebar->view());
    splitter.addWidget(m_container->view());
    splitter.resize(900, 560);
    splitter.setSizes({220, 680});
    m_sidebar->setSelectedItem(item(m_sidebar->editCategory(), 1));
    m_container->appendFunctionPaneWithFunctionPaneDescription(
        description(QStringLiteral("Anna"), QStringLiteral("EditPersonPane")));
    EXPECT_TRUE(WidgetTest::showAndWaitExposed(&splitter));
    EXPECT_TRUE(m_container->view()->isVisible());
    EXPECT_LT(m_sidebar->view()->width(), m_container->view()->width()) << "the sidebar is the narrow side";

    // Every item's tool tip starts with its whole title, then says what the function does; hovering
    // one that the narrow sidebar cuts shows it.
    TopLevelPaneListOutlineView *list = m_sidebar->paneList();
    const TopLevelPaneListItem *maintenance = nullptr;
    for (const auto &category : m_sidebar->items()) {
        for (const auto &entry : category->items()) {
            const QModelIndex index = m_sidebar->indexForItem(entry.get());
            const QString tip = list->model()->data(index, Qt::ToolTipRole).toString();
            EXPECT_TRUE(tip.startsWith(entry->displayName() + u'\n')) << tip.toStdString();
            // More than the title plus 10 means the line break and at least ten characters of
            // description, so a title repeated alone would fail.
            EXPECT_GT(tip.size(), entry->displayName().size() + 10) << tip.toStdString();
            if (entry->displayName() == QStringLiteral("Database Maintenance"))
                maintenance = entry.get();
        }
    }
    ASSERT_NE(maintenance, nullptr);
    const QModelIndex index = m_sidebar->indexForItem(maintenance);
    // Scrolling comes before the rectangle is taken, because it moves the rows and the row may
    // start below the visible part. The check that follows confirms that the point lies inside the
    // viewport.
    list->scrollTo(index);
    const QPoint where = list->visualRect(index).center();
    ASSERT_TRUE(list->viewport()->rect().contains(where));
    // The event carries the point in viewport coordinates for finding the row and in screen
    // coordinates for placing the tip. It is sent directly, so it has been handled when the text
    // is read below.
    QHelpEvent hover(QEvent::ToolTip, where, list->viewport()->mapToGlobal(where));
    QApplication::sendEvent(list->viewport(), &hover);
    EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("Database Maintenance\n")))
        << QToolTip::text().toStdString();
    const Result<QString> saved = WidgetTest::saveScreenshot(&splitter, QStringLiteral("sidebar"));
    EXPECT_TRUE(saved.ok());
    // The tool tip is shared by the application and would stay up after the test.
    QToolTip::hideText();
    splitter.hide();
    // Takes both views back before the splitter is destroyed at the end of this function. As its
    // children they would be deleted with it, while the two controllers are torn down later and
    // still refer to them.
    m_sidebar->view()->setParent(nullptr);
    m_container->view()->setParent(nullptr);
}

} // namespace
