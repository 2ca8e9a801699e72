/*
 * Drives a canvas widget over a drawing layer with synthetic mouse and key events and checks
 * selection, geometry, undo, sizing, printing and PDF output. A shared fixture builds the layer,
 * the scroll area and the view, and turns layer coordinates into the widget pixels that the events
 * need. Events go into the view, the view changes the objects in the layer, and the tests read the
 * result back from both. Print tests write a PDF into memory, render it again and look at page
 * counts, sizes and pixels. Many expected numbers follow from earlier steps of the same test, so
 * the order of those steps matters.
 */
#include "drawing/views/GraphicsView.h"
#include "drawing/GraphicsUtilities.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsFramedTextBox.h"
#include "tests/drawing/DrawingTestSupport.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A layer shown in a canvas inside a scroll area, as a chart editor shows it.
struct Canvas {
    // Declared before the scroll area so that it is destroyed after it: the area deletes the view
    // it holds, and the view still has its layer at that moment.
    Drawplane layer;
    QScrollArea area;
    // Owned by whichever scroll area holds it, through setWidget(). After takeWidget() nobody owns
    // it until it is put into an area again.
    GraphicsView *view = nullptr;

    // Tests that count objects or rely on exact positions pass false and start from an empty
    // layer.
    explicit Canvas(bool gallery = true)
    {
        if (gallery)
            DrawingTestSupport::fillGallery(layer);
        // Sizes expected by the scroll area test start from these 900 x 700 pixels.
        area.resize(900, 700);
        view = new GraphicsView(&layer);
        area.setWidget(view);
        area.show();
    }

    // With the default size a box at (50, 50) reaches to (150, 130) and has its centre at (100,
    // 90); the click and drag points in the tests are picked from such rectangles.
    std::shared_ptr<GraphicsBox> addBox(QPointF origin, QSizeF size = {100, 80}, double rotation = 0)
    {
        auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
        box->setPropertyValue(u"origin"_s, origin);
        box->setPropertyValue(u"size"_s, size);
        box->setPropertyValue(u"rotation"_s, rotation);
        layer.addGraphicsObject(box);
        return box;
    }

    // Sets only the two ends and no position. Tests compare the line's origin with the connection
    // point of its first end, so its place has to come from the connected objects.
    std::shared_ptr<GraphicsConnectionLine> connect(const GraphicsObjectPtr &from,
                                                    const GraphicsObjectPtr &to)
    {
        auto line = GraphicsBaseObject::create<GraphicsConnectionLine>(&layer);
        line->setOriginObject(from);
        line->setDestionationObject(to);
        layer.addGraphicsObject(line);
        return line;
    }

    // Rounds to whole pixels, because mouse events take integer positions. Going through the
    // view's own conversion keeps the points right under any zoom or draw offset.
    QPoint at(QPointF layerPoint) const { return view->viewPointFromLayerPoint(layerPoint).toPoint(); }
    void click(QPointF layerPoint, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(view, Qt::LeftButton, modifiers, at(layerPoint));
    }
    // The modifiers go with the press and the release; the moves in between carry none.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(view, Qt::LeftButton, modifiers, at(from));
        // Two moves are sent, so the view sees a drag under way before it reaches its end. From
        // (80, 80) to (120, 130) the first stop is (100, 105).
        const QPointF middle = (from + to) / 2;
        QTest::mouseMove(view, at(middle));
        QTest::mouseMove(view, at(to));
        QTest::mouseRelease(view, Qt::LeftButton, modifiers, at(to));
    }
    // Grabs the area and not the view, so the picture shows the visible part of the canvas with
    // its scroll bars.
    void screenshot(const QString &name)
    {
        area.grab().save(DrawingTestSupport::screensDirectory() + u"/"_s + name);
    }
};

// Compares selections by object identity and without regard to order, so a test does not depend on
// the order in which the view lists its selected objects.
QSet<const GraphicsBaseObject *> selectionOf(const GraphicsView &view)
{
    QSet<const GraphicsBaseObject *> set;
    for (const GraphicsObjectPtr &object : view.selectedObjects())
        set.insert(object.get());
    return set;
}

TEST(GraphicsView, CoordinatesAndZoom)
{
    Canvas canvas(false);
    GraphicsView &view = *canvas.view;
    EXPECT_EQ(view.scalingFactor(), 100);
    EXPECT_TRUE(view.editable());
    EXPECT_TRUE(view.neverSmallerSizeThanEnclosingScrollView());
    EXPECT_EQ(view.gridColor(), QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1));

    // At 200 % two view pixels make one layer unit, so the view point (200, 100) is the layer
    // point (100, 50).
    view.setScalingFactor(200);
    EXPECT_EQ(view.scalingFactor(), 200);
    EXPECT_EQ(view.layerPointFromViewPoint({200, 100}), QPointF(100, 50));

    // A zoom of 0, below 0 or not a number is ignored; one within 0.05 % changes nothing.
    QSignalSpy announced(&view, &GraphicsView::scalingFactorChanged);
    // Infinity belongs to the ignored values too. The zoom is checked after each value, so one
    // that got through could not be hidden by the next.
    for (const qreal bad : {0.0, -50.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        view.setScalingFactor(bad);
        EXPECT_EQ(view.scalingFactor(), 200);
    }
    // The tolerance is counted in points of the zoom value, not relative to it: 200.04 is 0.04
    // away and leaves 200 in place, while 200.06 further down is 0.06 away and is taken.
    view.setScalingFactor(200.04);
    EXPECT_EQ(view.scalingFactor(), 200);
    // The spy was created after the change to 200, so the one signal belongs to 200.04 and the
    // four bad values announced nothing.
    EXPECT_EQ(announced.count(), 1) << "the near-equal zoom is still announced";
    view.setScalingFactor(200.06);
    EXPECT_NEAR(view.scalingFactor(), 200.06, 1e-9);

    // With objects at negative coordinates the offset keeps them in view.
    view.setScalingFactor(100);
    auto box = canvas.addBox({0, 0});
    box->moveObjectTo({-100, -50});
    canvas.layer.setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
    // The drawing's top left corner lands 25 units inside the view, so the draw offset is (125,
    // 75): 100 + 25 across and 50 + 25 down.
    EXPECT_EQ(view.viewPointFromLayerPoint({-100, -50}), QPointF(25, 25));
}

TEST(GraphicsView, ScreenshotsAtThreeZooms)
{
    Canvas canvas;
    // Relies on the order in which fillGallery() adds its objects; the index has to change with
    // that order.
    canvas.view->setSelectedObjects({canvas.layer.objects()[3]}); // the rotated box
    for (const int zoom : {25, 100, 200}) {
        canvas.view->setScalingFactor(zoom);
        // Scrolls to the same layer point at each zoom, then lets pending events run so that the
        // grab shows the settled state.
        canvas.view->focusPoint({460, 60});
        QCoreApplication::processEvents();
        canvas.screenshot(u"drawing-canvas-%1.png"_s.arg(zoom));
        // The handles stay 16 screen pixels whatever the zoom: the hit square shrinks in layer units.
        const auto &rotated = canvas.layer.objects()[3];
        // The origin is the corner of the unrotated rectangle. Turning it about the centre gives
        // the corner where it is seen, which is where the handle sits.
        const QPointF corner =
            GraphicsUtilities::rotatePoint(rotated->origin(), rotated->centerPoint(), rotated->rotation());
        // Seven screen pixels into the handle along both of the box's own axes, converted to layer
        // units: 28 units at 25 %, 7 at 100 % and 3.5 at 200 %. Without the division by the zoom
        // the point would miss the handle's scaled square at some zooms.
        const QPointF inside =
            corner +
            GraphicsUtilities::rotatePoint(QPointF(7, 7), {0, 0}, rotated->rotation()) * (100.0 / zoom);
        // Handle 0 is the top left one, as in the resizing test.
        EXPECT_EQ(rotated->checkPointInHandle(inside, nullptr, canvas.view), 0) << zoom;
    }
}

TEST(GraphicsView, ClickingAndShiftClicking)
{
    Canvas canvas(false);
    GraphicsView &view = *canvas.view;
    auto a = canvas.addBox({50, 50});
    auto b = canvas.addBox({300, 50});
    // With b from (300, 50) to (400, 130) and c from (320, 70) to (420, 150), the point (310, 60)
    // meets b alone and (350, 100) meets both.
    auto c = canvas.addBox({320, 70}); // on top of b
    QSignalSpy changed(&view, &GraphicsView::selectedObjectsChanged);

    canvas.click({80, 80});
    EXPECT_EQ(selectionOf(view), QSet<const GraphicsBaseObject *>{a.get()});
    canvas.click({310, 60}, Qt::ShiftModifier);
    EXPECT_EQ(selectionOf(view), (QSet<const GraphicsBaseObject *>{a.get(), b.get()}));
    EXPECT_TRUE(view.hasMultipleSelection());
    canvas.click({80, 80}, Qt::ControlModifier);
    EXPECT_EQ(selectionOf(view), QSet<const GraphicsBaseObject *>{b.get()})
        << "a second modified click deselects";
    // An unselected object on top of a selected one: a plain click selects only the top one.
    canvas.click({350, 100});
    EXPECT_EQ(selectionOf(view), QSet<const GraphicsBaseObject *>{c.get()});
    // The second press of a double click never changes the selection.
    view.mouseDownAt(canvas.at({80, 80}), {}, 2);
    // Completes the gesture begun by the direct call above, whose last argument is the click
    // count. The point lies on a, which is not selected, so a press counted as a first click would
    // have replaced c.
    view.mouseUpAt(canvas.at({80, 80}));
    EXPECT_EQ(selectionOf(view), QSet<const GraphicsBaseObject *>{c.get()});
    // Empty canvas empties the selection.
    canvas.click({700, 500});
    EXPECT_FALSE(view.hasSelection());
    // Five steps change the selection: a, then a and b, then b, then c, then nothing. The lower
    // bound leaves room for additional announcements in between.
    EXPECT_GE(changed.count(), 5);
}

TEST(GraphicsView, RubberBandSelectsAndReleases)
{
    Canvas canvas(false);
    GraphicsView &view = *canvas.view;
    auto a = canvas.addBox({50, 50});
    auto b = canvas.addBox({300, 50});
    auto far = canvas.addBox({600, 400});
    canvas.click({650, 450}); // far selected before the band
    // The point (500, 20) lies outside all three boxes, and the release follows at the same place,
    // so this band never gets an extent and meets nothing.
    QTest::mousePress(&view, Qt::LeftButton, Qt::ShiftModifier, canvas.at({500, 20}));
    EXPECT_TRUE(view.selectionRectActive()) << "a press on empty canvas with Shift bands too";
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::ShiftModifier, canvas.at({500, 20}));
    EXPECT_EQ(selectionOf(view), QSet<const GraphicsBaseObject *>{far.get()}) << "and keeps the selection";

    // Right to left, upwards: the band is normalised.
    QTest::mousePress(&view, Qt::LeftButton, {}, canvas.at({450, 200}));
    EXPECT_TRUE(view.selectionRectActive());
    // The band now runs from (450, 200) back to (20, 20). It covers a and b but ends well above
    // and left of the third box, which starts at (600, 400).
    QTest::mouseMove(&view, canvas.at({20, 20}));
    EXPECT_EQ(selectionOf(view), (QSet<const GraphicsBaseObject *>{a.get(), b.get()}));
    // Width and height come out positive although the drag went backwards: 450 - 20 = 430 and 200
    // - 20 = 180.
    EXPECT_EQ(view.currentSelectionRect(), QRectF(20, 20, 430, 180));
    canvas.screenshot(u"drawing-canvas-rubber-band.png"_s);
    // Shrinking the band lets go of what it no longer meets.
    QTest::mouseMove(&view, canvas.at({250, 20}));
    // The band is now 250 to 450 across. The first box ends at 150 and drops out, the second lies
    // between 300 and 400 and stays.
    EXPECT_EQ(selectionOf(view), QSet<const GraphicsBaseObject *>{b.get()});
    QTest::mouseRelease(&view, Qt::LeftButton, {}, canvas.at({250, 20}));
    EXPECT_FALSE(view.selectionRectActive());
    EXPECT_FALSE(selectionOf(view).contains(far.get())) << "a plain press emptied the selection first";
}

TEST(GraphicsView, DraggingMovesTheSelectionTogether)
{
    Canvas canvas(false);
    GraphicsView &view = *canvas.view;
    auto a = canvas.addBox({50, 50});
    auto b = canvas.addBox({300, 50});
    auto line = canvas.connect(a, b);
    // The line is selected along with both its ends on purpose: it already follows the boxes, and
    // a shift of its own on top of that would move it twice.
    view.setSelectedObjects({a, b, line});
    canvas.drag({80, 80}, {120, 130});
    // The drag covers (40, 50), which is added to each box: (50, 50) becomes (90, 100) and (300,
    // 50) becomes (340, 100).
    EXPECT_EQ(a->origin(), QPointF(90, 100));
    EXPECT_EQ(b->origin(), QPointF(340, 100));
    EXPECT_EQ(line->origin(), a->connectionPointFromPoint(b->centerPoint()))
        << "the line followed, not dragged";
    // The property serves only while the drag runs. Left behind, it would stay among the object's
    // ordinary properties.
    EXPECT_FALSE(a->properties().contains(u"originBeforeDragging"_s)) << "the drag's mark is gone";

    // Arrow keys nudge by one unit, ten with Shift.
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    // From (90, 100) the plain Right key adds 1 across and Shift with Down adds 10 down.
    EXPECT_EQ(a->origin(), QPointF(91, 110));
}

TEST(GraphicsView, ResizingByEachHandleAndRotating)
{
    Canvas canvas(false);
    GraphicsView &view = *canvas.view;
    auto box = canvas.addBox({100, 100}, {100, 80});
    // The cases build on one another: each corner is taken from the rectangle that the case before
    // left, so they cannot be reordered or run singly. Handles count 0 top left, 1 top right, 2
    // bottom left, 3 bottom right. Dragging handle 0 by (-10, -20) turns (100, 100, 120, 90) into
    // (90, 80, 130, 110), with the right edge still at 220 and the bottom at 190.
    const struct {
        // Used only to name the case in a failure message; the corner decides which handle the
        // press hits.
        int handle;
        QPointF corner;
        QPointF by;
        QRectF expected;
    } cases[] = {
        {3, {200, 180}, {20, 10}, {100, 100, 120, 90}},
        {0, {100, 100}, {-10, -20}, {90, 80, 130, 110}},
        {1, {220, 80}, {10, 0}, {90, 80, 140, 110}},
        {2, {90, 190}, {0, 10}, {90, 80, 140, 120}},
    };
    for (const auto &c : cases) {
        // Selects the box before the press, so that the press at its corner meets a handle and not
        // just the edge of an unselected object.
        view.setSelectedObjects({box});
        canvas.drag(c.corner, c.corner + c.by);
        EXPECT_EQ(QRectF(box->origin(), box->size()), c.expected) << c.handle;
    }
    // Rotating by the right-hand rotate handle: a quarter turn about the centre.
    const QPointF centre = box->centerPoint();
    // The resizing left the box at (90, 80) with 140 x 120, so the centre is (160, 140) and this
    // handle, halfway down the right edge, is at (230, 140).
    const QPointF handle(box->origin().x() + box->size().width(), centre.y());
    QTest::mousePress(&view, Qt::LeftButton, {}, canvas.at(handle));
    QTest::mouseMove(&view, canvas.at(handle + QPointF(0, 1)));
    // The pointer goes from straight right of the centre to straight below it. Since y grows
    // downwards, that is a turn of +90 degrees.
    QTest::mouseMove(&view, canvas.at(centre + QPointF(0, 90)));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, canvas.at(centre + QPointF(0, 90)));
    // The small first move stands for atan(1/70), about 0.8 degrees, so the tolerance covers a
    // turn measured from there as well as from the press.
    EXPECT_NEAR(box->rotation(), 90, 1.5);
    canvas.screenshot(u"drawing-canvas-rotated-selection.png"_s);
}

TEST(GraphicsView, DeletingAndReordering)
{
    Canvas canvas(false);
    GraphicsView &view = *canvas.view;
    auto a = canvas.addBox({50, 50});
    auto b = canvas.addBox({60, 60});
    auto c = canvas.addBox({70, 70});
    view.setSelectedObjects({a, b});
    view.sendSelectedObjectsToFront();
    // The vector runs from back to front. The two objects moved end up behind c in it and keep
    // their order towards each other.
    EXPECT_EQ(canvas.layer.objects(), (std::vector<GraphicsObjectPtr>{c, a, b}));
    view.setSelectedObjects({a, b, c});
    view.sendSelectedObjectsToBack();
    // The objects go to the back one after another, so each lands behind those moved before it,
    // and c as the last comes first in the vector.
    EXPECT_EQ(canvas.layer.objects().front(), c) << "the last selected ends at the very back";

    view.setSelectedObjects({a, c});
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(canvas.layer.objects(), (std::vector<GraphicsObjectPtr>{b}));
    EXPECT_FALSE(view.hasSelection());
    QTest::keyClick(&view, Qt::Key_Backspace); // nothing selected: nothing happens
    EXPECT_EQ(canvas.layer.objects().size(), 1u);

    // A view taken out of its scroll area and put back still hears of deleted objects.
    view.setSelectedObjects({b});
    // takeWidget() gives the view up without deleting it, so the reference stays valid until the
    // area takes it back.
    canvas.area.takeWidget();
    canvas.area.setWidget(&view);
    canvas.layer.removeGraphicsObject(b);
    EXPECT_FALSE(view.hasSelection());
}

TEST(GraphicsView, PagesFramesAndPdf)
{
    Canvas canvas;
    GraphicsView &view = *canvas.view;
    // Done before the drawing is measured, so that page tiles and the drawing start from the same
    // corner.
    canvas.layer.moveAllObjectsToTopLeft();
    PrintInfo info;
    const QRectF drawing = canvas.layer.optimalRectForAllObjects();
    // Pages a little more than half the drawing: 2 x 2 of them.
    info.pageLayout =
        QPageLayout(QPageSize(QSizeF(drawing.width() * 0.6, drawing.height() * 0.6), QPageSize::Point),
                    QPageLayout::Portrait, QMarginsF());
    // Two pages of 0.6 cover 1.2 times the drawing in each direction, while one page is too small,
    // hence the 2 x 2 grid.
    view.setPrintInfo(info);
    view.setPrintsToMultiplePages(true);
    EXPECT_EQ(view.pageGrid(), QSize(2, 2));
    // Pages are counted from 1, row by row: 1 and 2 lie on top, so page 3 starts the second row at
    // x = 0, one printable height down.
    EXPECT_EQ(view.rectForPage(3),
              QRectF(0, info.imageablePageSize().height(), info.imageablePageSize().width(),
                     info.imageablePageSize().height()));
    view.setShowPageFrames(true);
    view.setScalingFactor(50);
    QCoreApplication::processEvents();
    canvas.screenshot(u"drawing-canvas-page-frames.png"_s);
    view.setScalingFactor(100);

    // Objects dragged to negative coordinates grow the offset; the page count includes it.
    auto farLeft = canvas.addBox({0, 0});
    farLeft->moveObjectTo({-300, 0});
    canvas.layer.setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
    EXPECT_GE(view.pageGrid().width(), 3);
    // Puts the drawing back to the extent measured at the start; the four printed pages and the
    // PDF size below depend on it.
    canvas.layer.removeGraphicsObject(farLeft);
    canvas.layer.moveAllObjectsToTopLeft();

    // A zero page or a scaling of 0 gives one page.
    PrintInfo broken = info;
    // Only the copy is spoiled, so the intact settings can be put back before printing.
    broken.scalingFactor = 0;
    view.setPrintInfo(broken);
    EXPECT_EQ(view.pageCount(), 1);
    view.setPrintInfo(info);

    // The tiled print as PDF: four pages, looked at as pictures.
    QByteArray tiled;
    {
        // The block ends the writer before the buffer it writes to, and both are gone before the
        // bytes are read back.
        QBuffer buffer(&tiled);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(info.pageLayout);
        ASSERT_TRUE(view.printPages(writer));
    }
    QBuffer pdfBuffer(&tiled);
    pdfBuffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&pdfBuffer);
    // An assertion rather than an expectation, because the loop renders four pages by number.
    ASSERT_EQ(document.pageCount(), 4);
    for (int page = 0; page < 4; ++page) {
        const QSizeF points = document.pagePointSize(page);
        // One pixel per point, so the picture has the page's size in points.
        const QImage image = document.render(page, points.toSize());
        ASSERT_FALSE(image.isNull());
        image.save(DrawingTestSupport::screensDirectory() +
                   u"/drawing-tiled-print-page-%1.png"_s.arg(page + 1));
    }
    EXPECT_EQ(view.scalingFactor(), 100) << "printing restores the zoom";

    // The PDF of the whole drawing takes the print scaling for its page too.
    info.scalingFactor = 0.8;
    view.setPrintInfo(info);
    // A zoom unlike 100 shows that the page size depends on the print scaling alone: the page
    // measures 0.8 times the drawing, not 3 times, and the zoom is unchanged afterwards.
    view.setScalingFactor(300);
    const QByteArray pdf = view.pdfData();
    EXPECT_EQ(view.scalingFactor(), 300);
    // QBuffer wants a pointer to a non-const array. The buffer is opened for reading only, so the
    // constant bytes are not written to.
    QBuffer wholeBuffer(const_cast<QByteArray *>(&pdf));
    wholeBuffer.open(QIODevice::ReadOnly);
    QPdfDocument whole;
    whole.load(&wholeBuffer);
    ASSERT_EQ(whole.pageCount(), 1);
    EXPECT_NEAR(whole.pagePointSize(0).width(), drawing.width() * 0.8, 1.5);
    EXPECT_NEAR(whole.pagePointSize(0).height(), drawing.height() * 0.8, 1.5);
}

TEST(GraphicsView, UndoTakesBackMovesResizesNudgesAndDeletions)
{
    Canvas canvas(false);
    GraphicsView &view = *canvas.view;
    auto a = canvas.addBox({50, 50});
    auto b = canvas.addBox({300, 50});
    auto line = canvas.connect(a, b);
    // The objects were added through the layer and not by an edit in the view, so there is nothing
    // to take back yet.
    EXPECT_FALSE(view.canUndo());

    view.setSelectedObjects({a});
    canvas.drag({80, 80}, {120, 100});
    // Moved by (40, 20), the box of 100 x 80 now has its bottom right corner at (190, 150), where
    // the next drag takes hold.
    EXPECT_EQ(a->origin(), QPointF(90, 70));
    canvas.drag({190, 150}, {210, 160}); // a's bottom-right handle
    EXPECT_EQ(a->size(), QSizeF(120, 90));
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(a->origin(), QPointF(89, 70));
    view.setSelectedObjects({b});
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(canvas.layer.objects(), (std::vector<GraphicsObjectPtr>{a})) << "the line left with its end";

    // Each Ctrl+Z takes back one edit, newest first.
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    // The whole order is compared: both the box and the line return to their former places, not
    // just to the end of the list.
    EXPECT_EQ(canvas.layer.objects(), (std::vector<GraphicsObjectPtr>{a, b, line}));
    EXPECT_EQ(line->originObject(), a);
    EXPECT_EQ(line->destinationObject(), b);
    // Moved by code and not through the view, and put back below, so that the undo steps that
    // follow meet the positions they were recorded with.
    b->moveObjectTo({300, 200});
    // The destination is stored relative to the origin, so the sum of both is the line's end point
    // in the layer.
    EXPECT_EQ(line->origin() + line->destination(), b->connectionPointFromPoint(a->centerPoint()))
        << "the restored line follows its ends again";
    b->moveObjectTo({300, 50});
    // The remaining steps go back in turn: the nudge from 89 to 90, the resize from 120 x 90 to
    // 100 x 80, and the drag to (50, 50).
    EXPECT_TRUE(view.undo());
    EXPECT_EQ(a->origin(), QPointF(90, 70));
    EXPECT_TRUE(view.undo());
    EXPECT_EQ(a->size(), QSizeF(100, 80));
    EXPECT_TRUE(view.undo());
    EXPECT_EQ(a->origin(), QPointF(50, 50));
    EXPECT_EQ(line->origin(), a->connectionPointFromPoint(b->centerPoint()));
    // Four edits were made and four taken back; changing the selection in between did not add a
    // step.
    EXPECT_FALSE(view.undo());
}

TEST(GraphicsView, TheCanvasFollowsItsScrollAreaWithoutAZoom)
{
    Canvas canvas(false);
    GraphicsView &view = *canvas.view;
    // Put into the scroll area, the view took its size at once: never smaller than the area.
    EXPECT_EQ(view.frameSize(), QSizeF(900 - 11, 700 - 11));
    // Much smaller than the area, so until the flag is switched off at the end the area decides
    // the view's size, except while the far box is there.
    canvas.addBox({10, 10}, {100, 50});
    canvas.layer.moveAllObjectsToTopLeft();

    // No events are processed between a resize and its check, so the view has to follow within the
    // resize itself.
    canvas.area.resize(1400, 1000);
    EXPECT_EQ(view.frameSize(), QSizeF(1400 - 11, 1000 - 11)) << "the window grew, the canvas with it";
    canvas.area.resize(600, 500);
    EXPECT_EQ(view.frameSize(), QSizeF(600 - 11, 500 - 11));
    canvas.screenshot(u"drawing-canvas-follows-window.png"_s);

    // A drawing larger than the area keeps its own size.
    canvas.layer.beginEditing();
    auto far = canvas.addBox({2000, 1500});
    canvas.layer.endEditing();
    // The far edges of the box at (2100, 1580) plus the margin of 25 give 2125 x 1605. The size is
    // read after the bracket has closed, because it is not brought up to date before.
    EXPECT_EQ(view.frameSize(), QSizeF(2000 + 100 + 25, 1500 + 80 + 25));
    canvas.layer.removeGraphicsObject(far);
    EXPECT_EQ(view.frameSize(), QSizeF(600 - 11, 500 - 11));

    // Inside an editing bracket the area's changes wait for its end.
    canvas.layer.beginEditing();
    canvas.area.resize(1000, 800);
    EXPECT_EQ(view.frameSize(), QSizeF(600 - 11, 500 - 11));
    canvas.layer.endEditing();
    EXPECT_EQ(view.frameSize(), QSizeF(1000 - 11, 800 - 11));

    // Taken out of the area the view no longer follows it; put into another, it follows that one.
    canvas.area.takeWidget();
    // The area changes while the view is out of it. The view keeps its old size here and takes up
    // this one when it returns at the end.
    canvas.area.resize(700, 600);
    EXPECT_EQ(view.frameSize(), QSizeF(1000 - 11, 800 - 11));
    QScrollArea other;
    other.resize(500, 450);
    other.show();
    other.setWidget(&view);
    EXPECT_EQ(view.frameSize(), QSizeF(500 - 11, 450 - 11));
    other.resize(800, 640);
    EXPECT_EQ(view.frameSize(), QSizeF(800 - 11, 640 - 11));
    // Takes the view out before the local area is destroyed, which would otherwise delete it along
    // with itself.
    other.takeWidget();
    canvas.area.setWidget(&view);
    EXPECT_EQ(view.frameSize(), QSizeF(700 - 11, 600 - 11));

    // Without the never-smaller flag, the drawing's own extent; and no zoom all along.
    view.setNeverSmallerSizeThanEnclosingScrollView(false);
    // Moving everything to the top left put the box at (25, 25). With its 100 x 50 and a margin of
    // 25 on the far sides, the extent is 150 x 100.
    EXPECT_EQ(view.frameSize(), QSizeF(25 + 100 + 25, 25 + 50 + 25));
    EXPECT_EQ(view.scalingFactor(), 100);
}

TEST(GraphicsView, TheLayerMakesCanvasViews)
{
    Drawplane layer;
    auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
    box->moveObjectTo({-50, 0});
    layer.addGraphicsObject(box);
    // The caller owns the new view; the layer merely lists it. That is why the reset below is
    // enough to make it go.
    std::unique_ptr<DrawplaneView> made = layer.getNewGraphicsView();
    auto *view = dynamic_cast<GraphicsView *>(made.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->drawplane(), &layer);
    EXPECT_EQ(std::count(layer.views().begin(), layer.views().end(), made.get()), 1);
    // The object itself has moved from -50 to the margin of 25, unlike a draw offset, which leaves
    // origins alone.
    EXPECT_EQ(box->origin().x(), 25) << "a new view moves objects at negative places into sight";
    made.reset();
    EXPECT_TRUE(layer.views().empty()) << "a view leaves its layer when it goes";
}

// A canvas whose subclass draws a background of its own and, for an empty drawing, a notice, as a
// chart view does: the background appears on the screen, on paper and in the PDF.
class NoticeView final : public GraphicsView {
public:
    using GraphicsView::GraphicsView;
    // Public so that the test can compare rendered pixels with the very colour that was filled.
    static inline const QColor background{255, 240, 200};

    // The base class draws first; the other way round its background would cover the notice.
    void drawRect(QPainter &painter, const QRectF &rect) override
    {
        GraphicsView::drawRect(painter, rect);
        if (drawplane()->objects().empty()) {
            painter.setPen(Qt::black);
            painter.drawText(QRectF(QPointF(0, 0), QWidget::size()), Qt::AlignCenter, u"Not enough data"_s);
        }
    }

protected:
    void drawBackgroundWithClipRect(QPainter &painter, const QRectF &rect) override
    {
        painter.fillRect(rect, background);
    }
    // Draws nothing, so that no grid line can cross the pixels compared with the plain background.
    void drawGridWithClipRect(QPainter &, const QRectF &) override {}
};

// Pages count from 0 here. For a page the document does not have the result is a null image and
// the point size stays untouched, so callers check the image first.
QImage renderedPage(const QByteArray &pdf, int page, QSize *pointSize = nullptr)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.pageCount() <= page)
        return {};
    const QSizeF points = document.pagePointSize(page);
    if (pointSize)
        *pointSize = points.toSize();
    return document.render(page, points.toSize());
}

TEST(GraphicsView, ASubclassDrawsItsBackgroundOnScreenOnPaperAndInThePdf)
{
    Drawplane layer;
    QScrollArea area;
    area.resize(500, 400);
    auto *view = new NoticeView(&layer);
    area.setWidget(view);
    area.show();
    auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
    box->setPropertyValue(u"origin"_s, QPointF(40, 40));
    box->setPropertyValue(u"size"_s, QSizeF(200, 100));
    // A plain fill without blend, reflection or shadow keeps the pixels on the box near this
    // colour and those beside it pure background.
    box->setPropertyValue(u"fillColor"_s, QColor(30, 60, 160));
    box->setPropertyValue(u"blendColor"_s, QVariant());
    box->setPropertyValue(u"showReflection"_s, false);
    box->setPropertyValue(u"shadow"_s, false);
    layer.addGraphicsObject(box);

    // A pixel beside the box (in the margin) is the background, a pixel on the box is the box.
    const auto expectBackgroundAndBox = [&](const QImage &image, QPoint margin, QPoint onBox,
                                            const char *where) {
        // An assertion inside the lambda leaves only the lambda; the test itself goes on with its
        // next check.
        ASSERT_FALSE(image.isNull()) << where;
        EXPECT_EQ(QColor(image.pixel(margin)), NoticeView::background) << where;
        const QColor box(image.pixel(onBox));
        // The fill has blue 160 and red 30, the background red 255. The loose limits allow for
        // small colour shifts in rendering and still tell the two apart.
        EXPECT_GT(box.blue(), 120) << where;
        EXPECT_LT(box.red(), 80) << where;
    };
    QCoreApplication::processEvents();
    expectBackgroundAndBox(view->grab().toImage(), {10, 10}, {140, 90}, "on screen");
    area.grab().save(DrawingTestSupport::screensDirectory() + u"/drawing-canvas-subclass-background.png"_s);

    // The PDF of the drawing: its optimal rectangle, from (15, 15) in the view.
    QSize points;
    const QImage pdf = renderedPage(view->pdfData(), 0, &points);
    // The box of 200 x 100 with a margin of 25 on each side.
    EXPECT_EQ(points, QSize(250, 150));
    // View points shift by the rectangle's corner at (15, 15): the box's centre at (140, 90)
    // becomes (125, 75) in the PDF.
    expectBackgroundAndBox(pdf, {5, 5}, {125, 75}, "in the PDF");
    pdf.save(DrawingTestSupport::screensDirectory() + u"/drawing-pdf-subclass-background.png"_s);

    // Printed on one page.
    QByteArray printed;
    {
        // The page of 400 x 300 points holds the whole drawing and has no margins, so the box's
        // centre is looked for at (140, 90) as on the screen.
        QBuffer buffer(&printed);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(400, 300), QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
        ASSERT_TRUE(view->printPages(writer));
    }
    expectBackgroundAndBox(renderedPage(printed, 0), {20, 20}, {140, 90}, "on paper");

    // The empty drawing shows the notice.
    layer.removeAllObjects();
    QCoreApplication::processEvents();
    const QImage empty = view->grab().toImage();
    // The background's grey value is about 239, so a pixel below 100 can only come from the black
    // text. The search ends at the first one found.
    bool dark = false;
    for (int y = 0; y < empty.height() && !dark; ++y) {
        for (int x = 0; x < empty.width() && !dark; ++x)
            dark = qGray(empty.pixel(x, y)) < 100;
    }
    EXPECT_TRUE(dark) << "the notice's text";
    area.grab().save(DrawingTestSupport::screensDirectory() + u"/drawing-canvas-subclass-notice.png"_s);
}

// A canvas of 2,000 objects printed tiled at a page layout: four A4 pages, each holding its quarter
// of the drawing, and the view back at its zoom afterwards.
TEST(GraphicsView, TwoThousandObjectsPrintOnFourTiledPages)
{
    Canvas canvas(false);
    GraphicsView &view = *canvas.view;
    // Brackets the insertions, so the view brings its size up to date once at the end and not for
    // each of the 2,000 boxes.
    canvas.layer.beginEditing();
    for (int i = 0; i < 2000; ++i) {
        auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&canvas.layer);
        // Fifty columns 18 apart and forty rows 32 apart; i / 50 is an integer division. The last
        // box starts at (882, 1248), so the boxes span 896 x 1272 units.
        box->setPropertyValue(u"origin"_s, QPointF((i % 50) * 18.0, (i / 50) * 32.0));
        box->setPropertyValue(u"size"_s, QSizeF(14, 24));
        box->setPropertyValue(u"fillColor"_s, QColor(40, 80, 160));
        box->setPropertyValue(u"blendColor"_s, QVariant());
        box->setPropertyValue(u"showReflection"_s, false);
        box->setPropertyValue(u"shadow"_s, false);
        canvas.layer.addGraphicsObject(box);
    }
    canvas.layer.endEditing();
    canvas.layer.moveAllObjectsToTopLeft();
    ASSERT_EQ(canvas.layer.objects().size(), 2000u);

    PrintInfo info;
    info.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36),
                                  QPageLayout::Point);
    view.setPrintInfo(info);
    view.setPrintsToMultiplePages(true);
    EXPECT_EQ(view.horizontalPaginationForPrinting(), GraphicsView::Pagination::Clip);
    EXPECT_EQ(view.verticalPaginationForPrinting(), GraphicsView::Pagination::Clip);
    // Differs from the 100 % used for printing, so a zoom that was not restored would show.
    view.setScalingFactor(150);
    const bool neverSmaller = view.neverSmallerSizeThanEnclosingScrollView();

    // As the document's print command does it: the bracket around printing the pages.
    QByteArray pdf;
    view.beginPrintingOperation();
    EXPECT_EQ(view.scalingFactor(), 100);
    // A4 is about 595 x 842 points and leaves about 523 x 770 inside the margins. The drawing,
    // under 950 x 1330 with its own margins, needs two pages each way.
    EXPECT_EQ(view.pageCount(), 4);
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(view.printInfo()->pageLayout);
        ASSERT_TRUE(view.printPages(writer));
    }
    // The nested call must not end the outer operation early; the zoom of 150 returns only with
    // endPrintingOperation().
    EXPECT_EQ(view.scalingFactor(), 100) << "printPages() inside the bracket keeps it";
    view.endPrintingOperation();
    EXPECT_EQ(view.scalingFactor(), 150);
    EXPECT_EQ(view.neverSmallerSizeThanEnclosingScrollView(), neverSmaller);

    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    ASSERT_EQ(document.pageCount(), 4);
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    const QSizeF printable = info.imageablePageSize();
    // Drawing units per page: the boxes whose corner falls in each tile, counted from the layout.
    const auto boxesOnPage = [&](int page) {
        // The loop counts pages from 0 as QPdfDocument does, while rectForPage() starts at 1.
        const QRectF tile = view.rectForPage(page + 1);
        int count = 0;
        for (const GraphicsObjectPtr &object : canvas.layer.objects())
            count += tile.contains(object->origin() + QPointF(1, 1));
        return count;
    };
    for (int page = 0; page < 4; ++page) {
        EXPECT_NEAR(document.pagePointSize(page).width(), a4.width(), 1) << page;
        EXPECT_NEAR(document.pagePointSize(page).height(), a4.height(), 1) << page;
        const QImage image = document.render(page, document.pagePointSize(page).toSize());
        ASSERT_FALSE(image.isNull());
        image.save(DrawingTestSupport::screensDirectory() +
                   u"/drawing-2000-objects-page-%1.png"_s.arg(page + 1));
        // Ink only inside the printable area, and on every page as much as its boxes call for.
        qsizetype inked = 0;
        qsizetype outside = 0;
        // The printable area begins at the 36 point margins. The test below widens it by one
        // pixel, so that anti-aliased ink on its border does not count as outside.
        const QRectF area(36, 36, printable.width(), printable.height());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Paper is left transparent where nothing was drawn.
                const QRgb pixel = image.pixel(x, y);
                // Transparent and almost white pixels count as paper.
                if (qAlpha(pixel) == 0 || qGray(pixel) > 250)
                    continue;
                (area.adjusted(-1, -1, 1, 1).contains(QPointF(x, y)) ? inked : outside) += 1;
            }
        }
        EXPECT_EQ(outside, 0) << page;
        // Also keeps the division below from dividing by zero. A full box has 14 x 24 = 336 pixels
        // at one pixel per point, and 60 % of that, about 202 per box, must be there.
        ASSERT_GT(boxesOnPage(page), 0) << page;
        // Each box prints about 14 x 24 points of ink; anti-aliased edges vary.
        EXPECT_GT(double(inked) / boxesOnPage(page), 14 * 24 * 0.6) << page;
    }
}

} // namespace
