/*
 * Checks a Drawplane from outside: editing brackets, extent and draw offset, removal, stacking
 * order, invalidation and PNG export. The tests put simple objects on a layer and, where views
 * matter, attach a RecordingView whose counters and stored rectangles show what the layer asked
 * for. Most expected numbers follow from two rules: the optimal rectangle reaches 25 units past
 * the objects by default, and a view's zoom is a percentage, so 150 scales by 1.5.
 */
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/drawing/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Origin and size are set before the box is added, so it joins with its final extent. The returned
// pointer keeps the box alive after the layer lets go of it, which the removal tests rely on.
std::shared_ptr<GraphicsBox> planeBox(Drawplane &layer, QPointF origin, QSizeF size = {100, 100})
{
    auto object = GraphicsBaseObject::create<GraphicsBox>(&layer);
    object->setPropertyValue(u"origin"_s, origin);
    object->setPropertyValue(u"size"_s, size);
    layer.addGraphicsObject(object);
    return object;
}

// The box with order 2 is added first, so insertion order and sorted order differ and the moment
// of sorting can be seen in objects().
TEST(Drawplane, NestedEditingSortsAndSizesOnceAtTheOutermostEnd)
{
    Drawplane layer;
    RecordingView view;
    layer.addGraphicsView(&view);
    layer.sortObjectsByKey(u"properties.order"_s);
    layer.beginEditing();
    layer.beginEditing();
    // The count is taken after the set-up, so sizing caused by attaching the view does not enter
    // the comparison.
    const int sizings = view.frameSizeCalls;
    auto second = planeBox(layer, {0, 0});
    second->setPropertyValue(u"order"_s, 2);
    auto first = planeBox(layer, {200, 0});
    first->setPropertyValue(u"order"_s, 1);
    // This closes the inner bracket only. The list must still read second, first, and the view
    // must not have been sized.
    layer.endEditing();
    EXPECT_EQ(view.frameSizeCalls, sizings);
    EXPECT_EQ(layer.objects().front(), second) << "not sorted before the outermost end";
    layer.endEditing();
    EXPECT_EQ(view.frameSizeCalls, sizings + 1);
    EXPECT_EQ(layer.objects().front(), first);
    EXPECT_FALSE(layer.isEditing());
    layer.endEditing(); // unbalanced: ignored
    EXPECT_FALSE(layer.isEditing());
}

TEST(Drawplane, DrawOffsetGrowsForNegativeObjectsAndKeepsTheContentInPlace)
{
    Drawplane layer;
    RecordingView view;
    view.zoom = 150;
    layer.addGraphicsView(&view);
    auto object = planeBox(layer, {100, 100});
    object->moveObjectTo({-40, 100});
    layer.setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
    // The box starts at -40 and the margin takes the extent to -65, so 65 units are needed on x.
    // On y the extent starts at 75, which needs no offset.
    EXPECT_EQ(layer.drawOffset().x(), 65);
    EXPECT_EQ(layer.drawOffset().y(), 0);
    // The view scrolls by the offset in its own pixels, 65 * 1.5 = 97.5, rounded to 98. That
    // cancels the shift of the content on screen.
    EXPECT_EQ(view.scrolled, QPointF(std::round(65 * 1.5), 0));
    // The right edge is 60 + 25 = 85, and with the offset of 65 the width is 150 * 1.5 = 225. The
    // height is 225 * 1.5 = 337.5, rounded to 338.
    EXPECT_EQ(view.frame, QSizeF(std::round((60 + 25) * 1.5 + 65 * 1.5), std::round(225 * 1.5)));
    object->moveObjectTo({100, 100});
    layer.setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
    EXPECT_EQ(layer.drawOffset().x(), 65) << "the offset only grows here";

    // Unlike the sizing call, this moves the objects themselves, so the offset is no longer needed
    // and goes back to zero. The box lands at 25, one margin in from the corner.
    layer.moveAllObjectsToTopLeft();
    EXPECT_EQ(layer.drawOffset(), QPointF(0, 0));
    EXPECT_EQ(object->origin(), QPointF(25, 25));
    EXPECT_EQ(layer.optimalRectForAllObjects().topLeft(), QPointF(0, 0));
}

TEST(Drawplane, MovingEverythingToTheTopLeft)
{
    Drawplane layer;
    auto a = planeBox(layer, {300, 120});
    auto b = planeBox(layer, {500, 300});
    auto line = GraphicsBaseObject::create<GraphicsConnectionLine>(&layer);
    line->setOriginObject(a);
    line->setDestionationObject(b);
    layer.addGraphicsObject(line);
    layer.moveAllObjectsToTopLeft();
    EXPECT_EQ(a->origin(), QPointF(25, 25)) << "shifted by (-275, -95)";
    EXPECT_EQ(b->origin(), QPointF(225, 205));
    // The line's origin is worked out again from the moved boxes. If it were also shifted like a
    // box, it would come loose from its ends.
    EXPECT_EQ(line->origin(), a->connectionPointFromPoint(b->centerPoint())) << "the line followed its ends";

    // Only the negative axis moves, and only its offset is reset.
    Drawplane negative;
    auto c = planeBox(negative, {15, 65});
    c->moveObjectTo({-35, 65}); // the optimal rectangle starts at (-60, 40)
    // This sets an x offset of 60, so the reset checked below has something to undo.
    negative.setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
    negative.moveAllObjectsToTopLeft(true);
    // The box moves by 60 on x, from -35 to 25. Its y stays at 65 because the extent starts at 40
    // there, which is not negative.
    EXPECT_EQ(c->origin(), QPointF(25, 65));
    EXPECT_EQ(negative.drawOffset().x(), 0);
}

TEST(Drawplane, TheExtentFollowsWritesWithoutAFullRecount)
{
    Drawplane layer;
    auto a = planeBox(layer, {0, 0});
    auto b = planeBox(layer, {500, 500});
    // The boxes span 0 to 600 on both axes, and 25 on each side makes -25 to 625, which is 650
    // wide.
    EXPECT_EQ(layer.optimalRectForAllObjects(), QRectF(-25, -25, 650, 650));
    b->moveObjectTo({200, 100}); // the edge retreats
    // The right edge falls back to 300 + 25 and the lower one to 200 + 25. An extent that could
    // only grow would still report 650 here.
    EXPECT_EQ(layer.optimalRectForAllObjects(), QRectF(-25, -25, 350, 250));
    a->moveObjectTo({-100, 0}); // and grows
    EXPECT_EQ(layer.optimalRectForAllObjects(), QRectF(-125, -25, 450, 250));
    layer.removeGraphicsObject(a);
    // With the leftmost box gone, the remaining one alone sets the extent: 200 - 25, 100 - 25, and
    // 150 each way.
    EXPECT_EQ(layer.optimalRectForAllObjects(), QRectF(175, 75, 150, 150));
    layer.removeAllObjects();
    // An empty layer has a zero rectangle, without any margin around nothing.
    EXPECT_EQ(layer.optimalRectForAllObjects(), QRectF(0, 0, 0, 0));
}

TEST(Drawplane, RemovingObjects)
{
    Drawplane layer;
    RecordingView view;
    layer.addGraphicsView(&view);
    auto a = planeBox(layer, {0, 0});
    auto b = planeBox(layer, {300, 0});
    auto line = GraphicsBaseObject::create<GraphicsConnectionLine>(&layer);
    line->setOriginObject(a);
    line->setDestionationObject(b);
    layer.addGraphicsObject(line);

    std::vector<const void *> posted;
    ScopedObserver observer(NotificationCenter::defaultCenter(), u"drawplaneObjectWillBeDeleted"_s, nullptr,
                            [&posted](const Notification &n) { posted.push_back(n.object); });
    const int sizings = view.frameSizeCalls;
    view.selection.insert(a.get());
    // The connection line cannot stay without its end, so this one call takes out two objects. The
    // box is announced first, then the line, and b is the only object left.
    layer.removeGraphicsObject(a);
    EXPECT_EQ(layer.objects().size(), 1u) << "the line left with its end";
    EXPECT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted.front(), a.get());
    // The view drops the box from its selection when the layer tells it of the deletion, so no
    // pointer to a removed object is left there.
    EXPECT_FALSE(view.selection.contains(a.get()));
    EXPECT_EQ(view.frameSizeCalls, sizings + 1) << "views are sized once";
    EXPECT_EQ(a->hostDrawplane(), nullptr);

    // An object that is not in the layer changes nothing.
    auto stranger = GraphicsBaseObject::create<GraphicsBox>();
    posted.clear();
    layer.removeGraphicsObject(stranger);
    layer.sendToBack(stranger);
    layer.sendToFront(stranger);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(layer.objects().size(), 1u);

    // Removing everything posts nothing and empties the selections.
    auto c = planeBox(layer, {0, 300});
    view.selection.insert(c.get());
    layer.removeAllObjects();
    // Listeners for single deletions hear nothing of a full clear, so code that tracks objects by
    // that notification cannot rely on it here.
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(view.selection.isEmpty());
    EXPECT_TRUE(layer.objects().empty());
}

TEST(Drawplane, Reordering)
{
    Drawplane layer;
    auto a = planeBox(layer, {0, 0});
    auto b = planeBox(layer, {10, 0});
    auto c = planeBox(layer, {20, 0});
    layer.sendToBack(c);
    // The list runs from back to front, with index 0 at the very back.
    EXPECT_EQ(layer.objects(), (std::vector<GraphicsObjectPtr>{c, a, b}));
    layer.sendToFront(c);
    EXPECT_EQ(layer.objects(), (std::vector<GraphicsObjectPtr>{a, b, c}));
    layer.addGraphicsObject(a);
    EXPECT_EQ(layer.objects().size(), 3u) << "adding an object twice keeps it once";
}

// The order that single moves, one after another, leave.
std::vector<GraphicsObjectPtr> movedOneByOne(std::vector<GraphicsObjectPtr> order,
                                             const std::vector<std::pair<GraphicsObjectPtr, bool>> &moves)
{
    // This is the plain model the layer is measured against. Each move takes the object out and
    // puts it at one end, so the last one moved lies outermost: from a to h, sending c, f and b to
    // the back gives b, f, c, a, d, e, g, h.
    for (const auto &[object, toFront] : moves) {
        const auto found = std::find(order.begin(), order.end(), object);
        // An object that is not in the list is skipped, as the layer must do with a stranger.
        if (found == order.end())
            continue;
        order.erase(found);
        if (toFront)
            order.push_back(object);
        else
            order.insert(order.begin(), object);
    }
    return order;
}

TEST(Drawplane, ManyObjectsGoToTheBackOrTheFrontAsSingleMovesWouldLeaveThem)
{
    Drawplane layer;
    std::vector<GraphicsObjectPtr> boxes;
    for (int i = 0; i < 8; ++i)
        boxes.push_back(planeBox(layer, {i * 10.0, 0}));
    const auto [a, b, c, d, e, f, g, h] =
        std::tuple{boxes[0], boxes[1], boxes[2], boxes[3], boxes[4], boxes[5], boxes[6], boxes[7]};
    const GraphicsObjectPtr stranger = GraphicsBaseObject::create<GraphicsBox>();
    struct Case {
        const char *name;
        std::vector<std::pair<GraphicsObjectPtr, bool>> moves; // true: to the front
    };
    // The cases cover repeated objects, where the last mention counts, and objects sent both ways.
    // From a fresh order, "mixed" would leave a, h at the back and d, g at the front.
    const Case cases[] = {
        {"three to the back", {{c, false}, {f, false}, {b, false}}},
        {"three to the front", {{c, true}, {a, true}, {h, true}}},
        {"one twice", {{c, false}, {d, false}, {c, false}}},
        {"back, then front", {{e, false}, {b, false}, {e, true}}},
        {"mixed", {{a, true}, {h, false}, {d, true}, {a, false}, {g, true}}},
        {"one not in the layer", {{stranger, false}, {g, false}}},
    };
    // Here c is the case and hides the box of that name. The layer is not reset between cases, so
    // each starts from the order the previous one left.
    for (const Case &c : cases) {
        const std::vector<GraphicsObjectPtr> start = layer.objects();
        const std::vector<GraphicsObjectPtr> expected = movedOneByOne(start, c.moves);

        // In one call per direction, where the moves go one way.
        const bool oneWay = std::all_of(c.moves.begin(), c.moves.end(), [&](const auto &move) {
            return move.second == c.moves.front().second;
        });
        // The calls that take a list move everything in one direction, so cases that mix
        // directions are tried only in the bracket below.
        if (oneWay) {
            std::vector<GraphicsObjectPtr> objects;
            for (const auto &move : c.moves)
                objects.push_back(move.first);
            if (c.moves.front().second)
                layer.sendToFront(objects);
            else
                layer.sendToBack(objects);
            EXPECT_EQ(layer.objects(), expected) << c.name << ", in one call";
        }

        // Single moves inside an editing bracket, made together when the order is read.
        const std::vector<GraphicsObjectPtr> before = layer.objects();
        // A one-way case has already been applied once by now, so the expectation is worked out
        // anew from the current order.
        const std::vector<GraphicsObjectPtr> expectedAgain = movedOneByOne(before, c.moves);
        layer.beginEditing();
        for (const auto &[object, toFront] : c.moves) {
            if (toFront)
                layer.sendToFront(object);
            else
                layer.sendToBack(object);
        }
        EXPECT_EQ(layer.objects(), expectedAgain) << c.name << ", inside editing";
        layer.endEditing();
        // Each object's layerIndex has to agree with its position again once the bracket is
        // closed, or lookups by index would name the wrong object.
        for (size_t i = 0; i < layer.objects().size(); ++i)
            EXPECT_EQ(layer.objects()[i]->layerIndex(), i) << c.name;
    }

    // Added while moves to the front wait, an object still lands above them; one added after
    // moves to the back, on top.
    layer.beginEditing();
    const std::vector<GraphicsObjectPtr> before = layer.objects();
    layer.sendToFront(before.front());
    layer.sendToBack(before.back());
    auto late = planeBox(layer, {0, 100});
    EXPECT_EQ(layer.objects().back(), late);
    EXPECT_EQ(layer.objects().front(), before.back());
    // The order is now the old last box, the six middle ones, the old first box and then late, so
    // the old first box is second from the top.
    EXPECT_EQ(layer.objects()[layer.objects().size() - 2], before.front());
    // Removing an object while moves wait removes that one only.
    layer.sendToBack(before[3]);
    // The waiting move of before[3] has to survive this removal. The vector still owns before[2],
    // so its pointer can be used for the check afterwards.
    layer.removeGraphicsObject(before[2]);
    layer.endEditing();
    EXPECT_EQ(layer.objects().front(), before[3]);
    EXPECT_FALSE(layer.containsObject(before[2].get()));
    // Eight boxes plus late, less the one removed, make eight again.
    EXPECT_EQ(layer.objects().size(), before.size());
}

TEST(Drawplane, InvalidationAndOffsetsPerView)
{
    Drawplane layer;
    RecordingView full;
    RecordingView zoomed;
    zoomed.zoom = 200;
    layer.addGraphicsView(&full);
    layer.addGraphicsView(&zoomed);
    full.redisplayed.clear();
    zoomed.redisplayed.clear();
    layer.invalidateRectOnViews(QRectF(10, 20, 30, 40));
    ASSERT_EQ(full.redisplayed.size(), 1u);
    ASSERT_EQ(zoomed.redisplayed.size(), 1u);
    // The rectangle is widened by 32 layer units on each side before scaling, so at zoom 200 the
    // border becomes 64 pixels.
    EXPECT_EQ(full.redisplayed[0], QRectF(10 - 32, 20 - 32, 30 + 64, 40 + 64));
    EXPECT_EQ(zoomed.redisplayed[0], QRectF(20 - 64, 40 - 64, 60 + 128, 80 + 128));

    Drawplane shifted;
    RecordingView onePointFive;
    onePointFive.zoom = 150;
    auto object = planeBox(shifted, {100, 100});
    object->moveObjectTo({14.8, 22}); // the optimal rectangle starts at (-10.2, -3)
    shifted.setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
    // 14.8 - 25 has no exact binary form, so the offsets are compared with a tolerance.
    ASSERT_NEAR(shifted.drawOffset().x(), 10.2, 1e-9);
    ASSERT_NEAR(shifted.drawOffset().y(), 3, 1e-9);
    // The offset is raised to whole pixels of the view and divided back: 10.2 * 1.5 = 15.3 becomes
    // 16, and 3 * 1.5 = 4.5 becomes 5.
    const QPointF rounded = shifted.drawOffsetForGraphicsView(&onePointFive);
    EXPECT_NEAR(rounded.x(), 16 / 1.5, 1e-9);
    EXPECT_NEAR(rounded.y(), 5 / 1.5, 1e-9);
}

TEST(Drawplane, PngImageSizes)
{
    Drawplane empty;
    EXPECT_TRUE(empty.pngImage().isNull());
    EXPECT_TRUE(empty.pngData().isEmpty());

    Drawplane wide;
    // The margins add 50 each way, so the optimal rectangle comes to exactly 8192 by 1024. The
    // picture is then halved on both axes, which keeps its proportions.
    planeBox(wide, {0, 0}, {8192 - 50, 1024 - 50});
    EXPECT_EQ(wide.optimalRectForAllObjects().size(), QSizeF(8192, 1024));
    const QImage scaled = wide.pngImage();
    EXPECT_EQ(scaled.size(), QSize(4096, 512));

    Drawplane small;
    auto framed = GraphicsBaseObject::create<GraphicsFramedBox>(&small);
    framed->setPropertyValue(u"size"_s, QSizeF(300, 200));
    framed->setPropertyValue(u"shadow"_s, false);
    small.addGraphicsObject(framed);
    EXPECT_EQ(small.pngImage().size(), QSize(350, 250)) << "the optimal rectangle at factor 1";
    // Without a margin the border's reach past the bounds still stays in the picture.
    small.setOptimalRectForAllObjectsMargin(0);
    // With no margin, 32 units beyond the box's 300 by 200 remain in each dimension.
    EXPECT_EQ(small.pngImage().size(), QSize(332, 232));
    const QByteArray png = small.pngData();
    EXPECT_TRUE(png.startsWith("\x89PNG"));
}

// The PNG holds the image exactly, translucent shadows and all.
TEST(Drawplane, PngDataDecodesToTheImage)
{
    Drawplane layer;
    DrawingTestSupport::fillGallery(layer);
    const QImage image = layer.pngImage();
    ASSERT_FALSE(image.isNull());
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(layer.pngData(), "PNG"));
    // The sizes are settled first, because differingPixels would pass over rows or columns that
    // only one image has.
    ASSERT_EQ(decoded.size(), image.size());
    EXPECT_EQ(DrawingTestSupport::differingPixels(decoded, image), 0);
    // Counts partly transparent pixels, since an image with none would pass the comparison without
    // showing that such alpha values survive.
    qsizetype translucent = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            translucent += qAlpha(image.pixel(x, y)) > 0 && qAlpha(image.pixel(x, y)) < 255 ? 1 : 0;
    }
    EXPECT_GT(translucent, 0) << "the gallery has shadows to keep";
}

} // namespace
