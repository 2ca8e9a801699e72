/*
 * Drives the image browser widget through Qt events and its public calls, and compares selection,
 * geometry, drags and picture loading with expected values. Host plays the model: the widget asks
 * it for IDs, titles and pictures through callbacks, and it reorders its own list on a move
 * request but merely records a removal. The fixture puts the widget into a scroll area three
 * columns wide and replaces the drag starter, so a drag ends as recorded data that a test can send
 * back as a drop. Set the data source, then reload, before addressing items by index.
 */
#include "auxiliary/VXImageBrowser.h"

#include "tests/support/WidgetTestHelpers.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A host with items "0", "1", … whose pictures are given directly or as files.
class Host {
public:
    explicit Host(int count) { reset(count); }
    void reset(int count)
    {
        m_items.clear();
        for (int i = 0; i < count; ++i)
            m_items.append(i);
    }
    VXImageBrowser::DataSource dataSource()
    {
        // The callbacks capture this, so the Host must outlive the view that holds them and must
        // not move in memory.
        VXImageBrowser::DataSource source;
        source.numberOfItems = [this] { return int(m_items.size()); };
        // The ID comes from the item's value, not its position, so it stays with the item after a
        // move: in the list 2, 3, 4, 0, 1 the item at index 3 has the ID "0".
        source.itemIDAtIndex = [this](int index) { return QString::number(m_items[index]); };
        source.imageOrPathOfItemAtIndex = [this](int index, QImage *image, QString *path) {
            // A single entry in m_paths switches the whole host to files; an item without an entry
            // then gets a null path and no picture.
            if (!m_paths.isEmpty())
                *path = m_paths.value(m_items[index]);
            else
                *image = picture(m_items[index]);
        };
        source.titleOfItemAtIndex = [this](int index) {
            return m_items[index] == 3
                       ? QStringLiteral("A rather long title of picture %1").arg(m_items[index])
                       : QStringLiteral("Picture %1").arg(m_items[index]);
        };
        // Expects ascending indexes. The destination is a gap in the list before the move, from 0
        // to the item count, where the count means the end.
        source.moveItemsAtIndexes = [this](const QList<int> &indexes, int destination) {
            moves.append({indexes, destination});
            QList<int> moved;
            for (int index : indexes)
                moved.append(m_items[index]);
            // Each removed item that stood before the destination shifts the gap down by one.
            // Moving {0, 1} to 5 gives insertAt 3, and 0, 1, 2, 3, 4, 5 becomes 2, 3, 4, 0, 1, 5.
            int insertAt = destination;
            // Removing from the back keeps the smaller indexes still to be removed valid.
            for (int i = int(indexes.size()) - 1; i >= 0; --i) {
                m_items.removeAt(indexes[i]);
                if (indexes[i] < destination)
                    --insertAt;
            }
            for (int i = 0; i < moved.size(); ++i)
                m_items.insert(insertAt + i, moved[i]);
            return true;
        };
        source.removeItemsAtIndexes = [this](const QList<int> &indexes) {
            // Records the request and leaves m_items as it is, so the item count stays the same
            // even after an accepted removal.
            removed.append(indexes);
            return allowRemove;
        };
        return source;
    }
    static QImage picture(int item)
    {
        // Odd items are landscape and even ones portrait, so both shapes occur. The modulo keeps
        // the hue below 360: item 12 gives 564 % 360 = 204.
        QImage image(item % 2 ? QSize(120, 80) : QSize(80, 120), QImage::Format_RGB32);
        image.fill(QColor::fromHsv((item * 47) % 360, 120, 220));
        QPainter painter(&image);
        painter.setPen(QPen(Qt::white, 4));
        painter.drawEllipse(image.rect().adjusted(12, 12, -12, -12));
        return image;
    }
    void usePaths(const QMap<int, QString> &paths) { m_paths = paths; }
    QList<int> items() const { return m_items; }

    QList<QPair<QList<int>, int>> moves;
    QList<QList<int>> removed;
    bool allowRemove = true;

private:
    QList<int> m_items;
    QMap<int, QString> m_paths;
};

// Shows a browser with 13 items in a scroll area. Three columns give five rows, the last holding
// item 12 alone, and outside() relies on the two free places beside it.
class ImageBrowserTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_browser->setDataSource(m_host.dataSource());
        // Takes the place of a real drag, so no drag loop runs during a test. The shared pointer
        // takes ownership of the data, which stays alive in m_drags until the fixture goes.
        m_browser->setDragStarter([this](QMimeData *data, const QImage &image, QPoint) {
            m_drags.append(std::shared_ptr<QMimeData>(data));
            m_dragImage = image;
        });
        m_area.setWidget(m_browser);
        m_area.setWidgetResizable(true);
        // Leaves the view about 520 pixels beside the scroll bar and frame: enough for three items
        // of 162 (486), too little for four (648). Five rows of 182 make 910, so a height of 420
        // forces scrolling.
        m_area.resize(520 + m_area.verticalScrollBar()->sizeHint().width() + 4, 420);
        m_area.show();
        m_browser->reloadData();
    }

    // A point of the last row past its last item.
    QPoint outside() const { return {m_browser->width() - 10, m_browser->height() - 10}; }
    // In the widget's coordinates, not the viewport's, so it also serves items that are scrolled
    // out of sight.
    QPoint centreOf(int index) const { return m_browser->rectOfItemAtIndex(index).center().toPoint(); }
    void click(int index, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(m_browser, Qt::LeftButton, modifiers, centreOf(index));
    }
    QList<int> selection() const { return m_browser->selectedIndexes(); }

    // Sends a drop of the data at the point, as a drag over the view would.
    bool drop(QMimeData *data, QPointF at)
    {
        // Enter, move and drop follow in the order Qt sends them, and a refusal at one stage ends
        // the sequence, so false can come from any of the three.
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_browser, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at.toPoint(), Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_browser, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent event(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_browser, &event);
        return event.isAccepted();
    }
    // Presses on the first selected item, moves and releases. It needs a selection that isn't
    // empty, and relies on a plain press on a selected item leaving the others selected.
    std::shared_ptr<QMimeData> dragSelection()
    {
        const QPoint from = centreOf(selection().first());
        QTest::mousePress(m_browser, Qt::LeftButton, {}, from);
        // Built by hand so that the event carries the held left button. The 12 pixels exceed Qt's
        // default start distance for drags, which is 10.
        QMouseEvent moved(QEvent::MouseMove, QPointF(from + QPoint(12, 0)),
                          m_browser->mapToGlobal(QPointF(from + QPoint(12, 0))), Qt::NoButton, Qt::LeftButton,
                          {});
        QCoreApplication::sendEvent(m_browser, &moved);
        QTest::mouseRelease(m_browser, Qt::LeftButton, {}, from + QPoint(12, 0));
        // The last drag recorded so far, which may stem from an earlier call; compare the size of
        // m_drags to tell whether this one started a drag.
        return m_drags.isEmpty() ? nullptr : m_drags.last();
    }

    // Declared before m_area and so destroyed after it: the browser, deleted by the area, never
    // outlives the host its callbacks point to.
    Host m_host{13};
    QScrollArea m_area;
    VXImageBrowser *m_browser = new VXImageBrowser; // belongs to m_area
    QList<std::shared_ptr<QMimeData>> m_drags;
    QImage m_dragImage;
};

TEST(ImageBrowserGeometry, GridGeometryFollowsTheWidth)
{
    Host host(12);
    VXImageBrowser browser;
    browser.setDataSource(host.dataSource());
    browser.reloadData();
    VXImageBrowser *m_browser = &browser;
    Host &m_host = host;
    // Shown before resizing, because Qt holds back the resize event of a hidden widget until it is
    // shown.
    m_browser->show();
    m_browser->resize(500, 10);
    // 500 / 162 gives 3 columns. The remaining 14 pixels split into two gaps of 7, so column 1
    // starts at 162 + 7 = 169. The view sets its own height from its 4 rows, whatever height was
    // asked for.
    EXPECT_EQ(m_browser->numberOfColumns(), 3);
    EXPECT_DOUBLE_EQ(m_browser->interItemSpacing(), 7);
    EXPECT_EQ(m_browser->numberOfRows(), 4);
    EXPECT_EQ(m_browser->height(), 4 * 182);
    EXPECT_EQ(m_browser->rectOfItemAtIndex(4), QRectF(169, 182, 162, 182));
    EXPECT_EQ(m_browser->indexOfItemAtPoint(QPointF(170, 183)), 4);
    EXPECT_EQ(m_browser->indexOfItemAtPoint(QPointF(10, 4 * 182 + 5)), -1);

    m_host.reset(2);
    m_browser->reloadData();
    // Two items fill one row without spreading out: they end at 2 * 162 = 324, so x = 400 hits
    // nothing.
    EXPECT_EQ(m_browser->numberOfRows(), 1);
    EXPECT_DOUBLE_EQ(m_browser->interItemSpacing(), 0);
    EXPECT_EQ(m_browser->indexOfItemAtPoint(QPointF(400, 10)), -1);

    // Item width and image width differ by 12, and setting either one changes the other. An item
    // of 612 is wider than the view, yet one column remains.
    m_browser->setImageWidth(88);
    EXPECT_DOUBLE_EQ(m_browser->itemWidth(), 100);
    m_browser->setItemWidth(612);
    EXPECT_DOUBLE_EQ(m_browser->imageWidth(), 600);
    EXPECT_EQ(m_browser->numberOfColumns(), 1);
}

TEST(ImageBrowserLoading, TheRequestNearestTheVisibleItemsLoadsFirst)
{
    // queued holds item indexes, oldest first; first and last bound the visible items; position is
    // the expected place within queued, not an item index, and -1 stands for an empty queue.
    const struct {
        std::vector<int> queued;
        int first, last;
        int position;
    } cases[] = {
        {{}, 0, 10, -1},
        {{50, 3, 80}, 0, 10, 1},    // inside the visible items
        {{50, 3, 7, 80}, 0, 10, 2}, // among equals the newest
        {{100, 40, 12}, 20, 30, 2}, // 8 before beats 10 after
        {{0, 200, 31}, 20, 30, 2},  // just below
        {{5, 5, 5}, 100, 120, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VXImageBrowser::nextLoadPosition(c.queued, c.first, c.last), c.position);
}

TEST_F(ImageBrowserTest, TheContextMenuSelectsTheItemUnderThePointer)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Show"));
    int asked = 0;
    // The delegate is filled by position: double click, key press, context menu.
    m_browser->setDelegate({{}, {}, [&](QContextMenuEvent *) {
                                ++asked;
                                return &menu;
                            }});
    QContextMenuEvent onItem(QContextMenuEvent::Mouse, centreOf(4), m_browser->mapToGlobal(centreOf(4)));
    QCoreApplication::sendEvent(m_browser, &onItem);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_browser->indexOfItemForMenu(), 4);
    EXPECT_EQ(selection(), QList<int>{4});
    // Closes the menu from the first event before the second one asks for it again.
    menu.hide();
    QContextMenuEvent outsideItems(QContextMenuEvent::Mouse, outside(), m_browser->mapToGlobal(outside()));
    QCoreApplication::sendEvent(m_browser, &outsideItems);
    EXPECT_EQ(m_browser->indexOfItemForMenu(), VXImageBrowser::noItem);
    EXPECT_TRUE(selection().isEmpty());
    menu.hide();
}

TEST_F(ImageBrowserTest, MouseSelection)
{
    QSignalSpy changed(m_browser, &VXImageBrowser::selectedIndexesChanged);
    click(1);
    EXPECT_EQ(selection(), QList<int>{1});
    click(4, Qt::ControlModifier);
    EXPECT_EQ(selection(), (QList<int>{1, 4}));
    click(6, Qt::ShiftModifier); // the range from the anchor 4
    EXPECT_EQ(selection(), (QList<int>{4, 5, 6}));
    click(1, Qt::ControlModifier);
    click(5); // a plain click on a selected item keeps the selection for a drag
    EXPECT_EQ(selection(), (QList<int>{1, 4, 5, 6}));
    click(4, Qt::ControlModifier);
    EXPECT_EQ(selection(), (QList<int>{1, 5, 6}));
    // Taking the anchor itself out of the selection leaves no anchor.
    EXPECT_EQ(m_browser->anchorIndex(), -1);
    EXPECT_EQ(changed.last().first().value<QList<int>>(), (QList<int>{1, 5, 6}));
    QTest::mouseClick(m_browser, Qt::LeftButton, {}, outside());
    EXPECT_TRUE(selection().isEmpty());

    // Avoiding an empty selection keeps the last item; command-clicking an unselected one adds it.
    m_browser->setAvoidEmptySelection(true);
    click(2);
    click(2, Qt::ControlModifier);
    EXPECT_EQ(selection(), QList<int>{2});
    click(3, Qt::ControlModifier);
    EXPECT_EQ(selection(), (QList<int>{2, 3}));

    // With multiple selection off, the Control and Shift clicks below each replace the selection
    // as a plain click would.
    m_browser->setAllowsMultipleSelection(false);
    click(7, Qt::ControlModifier);
    EXPECT_EQ(selection(), QList<int>{7});
    click(9, Qt::ShiftModifier);
    EXPECT_EQ(selection(), QList<int>{9});
}

TEST_F(ImageBrowserTest, KeysMoveExtendAndDelete)
{
    int keys = 0;
    m_browser->setDelegate({{}, [&](int) { ++keys; }, {}});
    m_browser->setFocus();
    QTest::keyClick(m_browser, Qt::Key_Right); // the first key only selects the first item
    EXPECT_EQ(selection(), QList<int>{0});
    QTest::keyClick(m_browser, Qt::Key_Down);
    EXPECT_EQ(selection(), QList<int>{3});
    QTest::keyClick(m_browser, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (QList<int>{3, 4}));
    // Moves from 4, the item reached last, and not from 3: 4 - 3 columns = 1. The Shift extension
    // is dropped.
    QTest::keyClick(m_browser, Qt::Key_Up);
    EXPECT_EQ(selection(), QList<int>{1});
    QTest::keyClick(m_browser, Qt::Key_Up);
    QTest::keyClick(m_browser, Qt::Key_Left);
    QTest::keyClick(m_browser, Qt::Key_Left);
    EXPECT_EQ(selection(), QList<int>{0}); // clamped
    QTest::keyClick(m_browser, Qt::Key_A);
    // The arrow keys before this were handled by the view; the letter alone reached the delegate.
    EXPECT_EQ(keys, 1);

    // Far down: the item scrolls into view.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(m_browser, Qt::Key_Down);
    EXPECT_EQ(selection(), QList<int>{9});
    // Item 9 is in row 3, from y = 546 to 728, below what the area shows unscrolled. Its whole
    // height must lie within the viewport.
    const QRect item = m_browser->rectOfItemAtIndex(9).toAlignedRect();
    const int top = m_area.verticalScrollBar()->value();
    EXPECT_LE(top, item.top());
    EXPECT_GE(top + m_area.viewport()->height(), item.bottom());

    QTest::keyClick(m_browser, Qt::Key_Delete);
    EXPECT_TRUE(m_host.removed.isEmpty()) << "deleting is off";
    m_browser->setAllowsDeleting(true);
    QTest::keyClick(m_browser, Qt::Key_Backspace);
    // The host accepts, so the selection is cleared, and with nothing selected there is nothing to
    // delete.
    EXPECT_EQ(m_host.removed, QList<QList<int>>{QList<int>{9}});
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_FALSE(m_browser->canDelete());
}

TEST_F(ImageBrowserTest, AModifierKeyAloneIsNoKeyPressOfTheView)
{
    int keys = 0;
    m_browser->setDelegate({{}, [&](int) { ++keys; }, {}});
    for (Qt::Key modifier : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta})
        QTest::keyClick(m_browser, modifier);
    // An arrow key would have selected the first item here, so an empty selection shows that the
    // modifiers were ignored.
    EXPECT_TRUE(selection().isEmpty());
    click(2);
    for (Qt::Key modifier : {Qt::Key_Shift, Qt::Key_Control})
        QTest::keyClick(m_browser, modifier);
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(selection(), QList<int>{2});
}

TEST_F(ImageBrowserTest, ADoubleClickReachesTheDelegateOnlyOnAnItem)
{
    QList<int> doubleClicked;
    m_browser->setDelegate({[&](int index) { doubleClicked.append(index); }, {}, {}});
    QTest::mouseDClick(m_browser, Qt::LeftButton, {}, centreOf(5));
    QTest::mouseDClick(m_browser, Qt::LeftButton, {}, outside());
    EXPECT_EQ(doubleClicked, QList<int>{5});
}

TEST_F(ImageBrowserTest, ADragWritesOncePerMouseDownAndADropMovesExactlyTheDraggedItems)
{
    m_browser->setAllowsReordering(true);
    click(0);
    click(1, Qt::ControlModifier);
    std::shared_ptr<QMimeData> data = dragSelection();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(m_drags.size(), 1);
    EXPECT_TRUE(data->hasFormat(VXImageBrowser::internalDragType()));
    EXPECT_FALSE(m_dragImage.isNull());

    // Onto the marker before item 5: the two items stand at 3 and 4 afterwards.
    const QPointF beforeFive = m_browser->rectOfItemAtIndex(5).topLeft() + QPointF(-2, 40);
    QDragEnterEvent over(beforeFive.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_browser, &over);
    EXPECT_TRUE(m_browser->showsDragDestination());
    EXPECT_EQ(m_browser->currentDragDestinationIndex(), 5);
    EXPECT_TRUE(
        WidgetTest::saveScreenshot(&m_area, QStringLiteral("image-browser-selection-drop-marker")).ok());
    ASSERT_TRUE(drop(data.get(), beforeFive));
    EXPECT_FALSE(m_browser->showsDragDestination());
    EXPECT_EQ(m_host.moves.last(), (QPair<QList<int>, int>{{0, 1}, 5}));
    EXPECT_EQ(m_host.items().mid(0, 6), (QList<int>{2, 3, 4, 0, 1, 5}));
    EXPECT_EQ(selection(), (QList<int>{3, 4}));

    // After the last item: the moved items end the list and stay selected.
    data = dragSelection();
    ASSERT_NE(data, nullptr);
    const QRectF last = m_browser->rectOfItemAtIndex(12);
    // Two pixels inside the right edge of item 12: the far half of an item means the place after
    // it, here 13. Removing the two dragged items first brings the insertion down to 11.
    ASSERT_TRUE(drop(data.get(), last.center() + QPointF(last.width() / 2 - 2, 0)));
    EXPECT_EQ(m_host.moves.last().second, 13);
    EXPECT_EQ(m_host.items().mid(11), (QList<int>{0, 1}));
    EXPECT_EQ(selection(), (QList<int>{11, 12}));

    // Without reordering nothing is written, so no drag starts.
    m_browser->setAllowsReordering(false);
    const int drags = int(m_drags.size());
    // No new drag is recorded, so dragSelection() hands back the previous one; the count below
    // shows that nothing was added.
    EXPECT_EQ(dragSelection(), m_drags.isEmpty() ? nullptr : m_drags.last());
    EXPECT_EQ(m_drags.size(), drags);
}

TEST_F(ImageBrowserTest, ForeignDragsGoToTheDraggingDelegate)
{
    QMimeData foreign;
    foreign.setText(QStringLiteral("from elsewhere"));
    EXPECT_FALSE(drop(&foreign, centreOf(2))) << "no dragging delegate";
    QStringList calls;
    // Filled by position: entered, updated, exited, perform. A completed drop ends with perform,
    // without a call to exited.
    m_browser->setDraggingDelegate(VXImageBrowser::DraggingDelegate{
        [&](QDragMoveEvent *) {
            calls.append(QStringLiteral("entered"));
            return Qt::CopyAction;
        },
        [&](QDragMoveEvent *) {
            calls.append(QStringLiteral("updated"));
            return Qt::CopyAction;
        },
        [&] { calls.append(QStringLiteral("exited")); },
        [&](QDropEvent *event) {
            calls.append(QStringLiteral("perform:") + event->mimeData()->text());
            return true;
        }});
    EXPECT_TRUE(drop(&foreign, centreOf(2)));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("entered"), QStringLiteral("updated"),
                                  QStringLiteral("perform:from elsewhere")}));

    // Internal data from another view counts as foreign and, with only that type, is refused.
    QMimeData otherView;
    otherView.setData(VXImageBrowser::internalDragType(), "x");
    EXPECT_FALSE(drop(&otherView, centreOf(2)));
    EXPECT_TRUE(m_host.moves.isEmpty());
}

TEST_F(ImageBrowserTest, PicturesFromFilesLoadInTheBackgroundAsThumbnails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QMap<int, QString> paths;
    for (int i = 0; i < 12; ++i) {
        const QString path = dir.filePath(QStringLiteral("%1.png").arg(i));
        // scaled() ignores the aspect ratio by default, so each file is 600 by 400, well above the
        // thumbnail limit of 150 checked below.
        ASSERT_TRUE(Host::picture(i).scaled(600, 400).save(path));
        paths.insert(i, path);
    }
    paths.insert(7, dir.filePath(QStringLiteral("missing.png")));
    m_host.usePaths(paths);
    // The item IDs are the same as before, so pictures cached during SetUp would otherwise be
    // returned instead of the files being read.
    m_browser->flushCache();
    QSignalSpy loaded(m_browser, &VXImageBrowser::imageLoaded);
    EXPECT_TRUE(m_browser->imageAtIndex(0).isNull()); // queued
    EXPECT_TRUE(m_browser->isLoadingItem(QStringLiteral("0")));
    // Painting requests the visible pictures. Item 7 is not asked for by name before the wait
    // below, but its row starts at y = 364, inside the visible part.
    m_browser->repaint();
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return m_browser->imageWithID(QStringLiteral("0")).has_value(); }));
    const QImage thumbnail = *m_browser->imageWithID(QStringLiteral("0"));
    EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 150);
    EXPECT_FALSE(m_browser->isLoadingItem(QStringLiteral("0")));
    EXPECT_EQ(m_browser->imageAtIndex(0), thumbnail);
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return m_browser->imageWithID(QStringLiteral("7")).has_value(); }));
    // An empty optional means nothing is cached yet, while a null image in it records a load that
    // failed.
    EXPECT_TRUE(m_browser->imageWithID(QStringLiteral("7"))->isNull()) << "unreadable: the placeholder stays";

    // Without lazy loading the file is read at once; a null image removes a cache entry.
    m_browser->cacheImage(QImage(), QStringLiteral("1"));
    EXPECT_FALSE(m_browser->imageWithID(QStringLiteral("1")).has_value());
    m_browser->setLazyImageLoading(false);
    EXPECT_FALSE(m_browser->imageAtIndex(1).isNull());
    m_browser->stopLoading();
    EXPECT_EQ(m_browser->pendingLoadCount(), 0);
}

TEST_F(ImageBrowserTest, SelectionOperations)
{
    m_browser->selectAll();
    EXPECT_EQ(selection().size(), 13);
    m_browser->setSelectedIndexes({2, 5, 9});
    // The limit is included: 5 and 9 move up by 2, while 2 stays.
    m_browser->shiftSelectedIndexesHigherThan(5, 2);
    EXPECT_EQ(selection(), (QList<int>{2, 7, 11}));
    m_browser->setAllowsMultipleSelection(false);
    m_browser->selectAll(); // all the same
    EXPECT_EQ(selection().size(), 13);
    m_browser->clearSelection();
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_EQ(m_browser->property("selectedIndexes").value<QList<int>>(), QList<int>());
}

} // namespace
