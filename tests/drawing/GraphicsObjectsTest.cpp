/*
 * Tests how drawing objects store their properties, work out their geometry, draw themselves and
 * come back from an archive. A test typically puts objects on its own Drawplane, changes them
 * through property writes, handle moves or rotations, and then reads the outcome from getters,
 * observer callbacks, a RecordingView or the pixels of a QImage. Geometry is in layer units with y
 * pointing down, and angles are in degrees, turning clockwise on screen about an object's centre.
 * The static run counters of the test boxes and the class registrations outlive a single test, so
 * a counter is reset just before the steps it measures.
 */
#include "drawing/GraphicsUtilities.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/DrawableRegistry.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsFramedTextBox.h"
#include "drawing/objects/GraphicsText.h"
#include "tests/drawing/DrawingTestSupport.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Geometry that went through a rotation carries rounding errors from sine and cosine, so it is
// compared within a tolerance; values that were merely stored are compared exactly with EXPECT_EQ
// elsewhere.
void expectNear(const QPointF &actual, const QPointF &expected, double tolerance = 1e-3)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << "x";
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << "y";
}

void expectNear(const QRectF &actual, const QRectF &expected, double tolerance = 1e-3)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// Writes the geometry before the box joins the layer, so hooks a test installs afterwards see only
// the test's own changes. The caller gets a shared pointer to the same object the layer was given,
// not a copy.
std::shared_ptr<GraphicsBox> box(Drawplane &layer, QPointF origin, QSizeF size, double rotation = 0)
{
    auto object = GraphicsBaseObject::create<GraphicsBox>(&layer);
    object->setPropertyValue(u"origin"_s, origin);
    object->setPropertyValue(u"size"_s, size);
    object->setPropertyValue(u"rotation"_s, rotation);
    layer.addGraphicsObject(object);
    return object;
}

// Both ends are set before the line is added, so it joins the layer already connected. The ends
// must be objects the caller has made beforehand.
std::shared_ptr<GraphicsConnectionLine> connect(Drawplane &layer, const GraphicsObjectPtr &from,
                                                const GraphicsObjectPtr &to)
{
    auto line = GraphicsBaseObject::create<GraphicsConnectionLine>(&layer);
    line->setOriginObject(from);
    line->setDestionationObject(to);
    layer.addGraphicsObject(line);
    return line;
}

TEST(GraphicsBaseObject, WritePathStoresNotifiesAndUpdatesTheViewsUnlessEditing)
{
    Drawplane layer;
    RecordingView view;
    layer.addGraphicsView(&view);
    auto object = box(layer, {0, 0}, {100, 100});
    int changed = 0;
    // Installed after the box was made, so the count starts at zero for the move below and leaves
    // out the set-up.
    layer.setDrawplaneChangedAction([&changed](GraphicsBaseObject &) { ++changed; });
    QStringList heard;
    object->addObserver(u"properties.origin"_s,
                        [&heard](GraphicsBaseObject &, const QString &path) { heard << path; });

    view.redisplayed.clear();
    // Adding the view and the box may already have asked for a frame size, so the test compares
    // with this baseline instead of an absolute count.
    const int sizings = view.frameSizeCalls;
    object->moveObjectTo({10, 20});
    EXPECT_EQ(object->origin(), QPointF(10, 20));
    EXPECT_EQ(heard, QStringList{u"properties.origin"_s});
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(view.redisplayed.size(), 2u) << "the old area and the new";
    EXPECT_EQ(view.frameSizeCalls, sizings + 1);

    // Editing holds back only the view's side: the observer and the changed action still run for
    // each write, while redraws and frame sizing wait.
    layer.beginEditing();
    view.redisplayed.clear();
    object->moveObjectTo({30, 40});
    EXPECT_EQ(heard.size(), 2);
    EXPECT_EQ(changed, 2);
    EXPECT_TRUE(view.redisplayed.empty());
    EXPECT_EQ(view.frameSizeCalls, sizings + 1);
    layer.endEditing();
    EXPECT_FALSE(view.redisplayed.empty()) << "the end of editing redraws what changed";

    // Writing no value removes the key.
    object->setPropertyValue(u"hidden"_s, QVariant());
    EXPECT_FALSE(object->properties().contains(u"hidden"_s));
    EXPECT_FALSE(object->valueForKeyPath(u"properties.hidden"_s).isValid());

    // The angle is absolute.
    object->rotateObjectBy(30);
    // The repeat is what shows it: a relative turn would end at 60, an absolute one stays at 30.
    object->rotateObjectBy(30);
    EXPECT_EQ(object->rotation(), 30);
}

TEST(GraphicsBaseObject, AnObjectWithoutALayerOnlyStoresTheValue)
{
    auto object = GraphicsBaseObject::create<GraphicsBox>();
    object->moveObjectTo({5, 5});
    EXPECT_EQ(object->pointProperty(u"origin"_s), QPointF(5, 5));
    // And an unknown handle move leaves everything as it was.
    auto plain = GraphicsBaseObject::create<GraphicsBaseObject>();
    // A plain base object has no handle 0 to move, so the call must do nothing, and the origin
    // still reads as (0, 0) although it was never written.
    plain->moveHandleAtIndex(0, {3, 3});
    EXPECT_EQ(plain->origin(), QPointF(0, 0));
}

TEST(GraphicsBox, BoundsOfRotatedBoxes)
{
    Drawplane layer;
    expectNear(box(layer, {0, 0}, {100, 100}, 90)->bounds(), QRectF(0, 0, 100, 100));
    // The centre (100, 50) stays put while width and height swap: 100 wide gives a left edge at
    // 100 - 50 = 50, and 200 high gives a top edge at 50 - 100 = -50. The square above maps onto
    // itself.
    expectNear(box(layer, {0, 0}, {200, 100}, 90)->bounds(), QRectF(50, -50, 100, 200));
}

TEST(GraphicsBox, HitTestsFollowTheRotation)
{
    Drawplane layer;
    auto turned = box(layer, {0, 0}, {200, 20}, 90); // a vertical bar around the centre (100, 10)
    // Turned, the bar covers x from 90 to 110 and y from -90 to 110. This point and the next lie
    // near its two ends, far outside the unrotated height of 20.
    EXPECT_TRUE(turned->checkPointInObject({100, 90}));
    EXPECT_TRUE(turned->checkPointInObject({105, -85}));
    EXPECT_FALSE(turned->checkPointInObject({20, 10})) << "inside the unrotated box, outside the turned one";
    EXPECT_EQ(layer.objectAtPoint({100, 90}), turned);
    EXPECT_EQ(layer.objectAtPoint({20, 10}), nullptr);

    // The top object wins where two overlap.
    auto top = box(layer, {90, 80}, {30, 30});
    // The new box covers (90, 80) to (120, 110) and was added last, so it lies above the bar at
    // this point.
    EXPECT_EQ(layer.objectAtPoint({100, 90}), top);

    // Handles are tested in the unrotated frame and scale with the zoom: at 200 % a handle
    // covers 8 x 8 units, at 50 % 32 x 32.
    RecordingView view;
    auto plain = box(layer, {300, 300}, {100, 100});
    view.zoom = 200;
    // Half of 8 units is 4, so a point 3.9 away from corner 0 at (300, 300) still hits, and one
    // 4.1 away misses. A miss returns -1, because 0 is a valid handle index.
    EXPECT_EQ(plain->checkPointInHandle({303.9, 303.9}, nullptr, &view), 0);
    EXPECT_EQ(plain->checkPointInHandle({304.1, 300}, nullptr, &view), -1);
    view.zoom = 50;
    QPointF offset;
    // At 50 % the handle reaches 16 units from its centre. Corner 3 is at (400, 400), so (415,
    // 415) hits it, and the offset is the handle's position minus the point: (-15, -15).
    EXPECT_EQ(plain->checkPointInHandle({415, 415}, &offset, &view), 3);
    expectNear(offset, QPointF(-15, -15));
    auto rotatedBox = box(layer, {600, 600}, {100, 100}, 90);
    view.zoom = 100;
    // Corner 1 (top right) of a box turned by 90 degrees sits at the bottom right on screen.
    EXPECT_EQ(rotatedBox->checkPointInHandle({700, 700}, nullptr, &view), 1);
    // The middle of the top edge is (650, 600). Turned by 90 degrees about the centre (650, 650)
    // it comes to (700, 650), where rotate handle 0 must answer.
    EXPECT_EQ(rotatedBox->checkPointInRotateHandle({700, 650}, nullptr, &view), 0) << "top edge, turned";
}

TEST(GraphicsBox, SlidersKeepTheTopLeftCornerOnScreen)
{
    Drawplane layer;
    auto upright = box(layer, {0, 0}, {100, 100});
    // The slider's key is written through the key path like an ordinary property, yet it has to
    // change the width in size; reading the same key gives that width back.
    upright->setValueForKeyPath(150.0, u"properties.virtualWidthForWidthSlider"_s);
    EXPECT_EQ(upright->size(), QSizeF(150, 100));
    EXPECT_EQ(upright->origin(), QPointF(0, 0));
    EXPECT_EQ(upright->valueForKeyPath(u"properties.virtualWidthForWidthSlider"_s).toDouble(), 150);

    auto turned = box(layer, {0, 0}, {100, 100}, 90);
    // Reads origin, centre and angle anew at each call, so the same lambda gives the corner before
    // and after the resize.
    const auto topLeftOnScreen = [&turned] {
        return GraphicsUtilities::rotatePoint(turned->origin(), turned->centerPoint(), turned->rotation());
    };
    const QPointF before = topLeftOnScreen();
    int sliderNotices = 0;
    turned->addObserver(u"properties.virtualWidthForWidthSlider"_s,
                        [&sliderNotices](GraphicsBaseObject &, const QString &) { ++sliderNotices; });
    turned->setValueForKeyPath(150.0, u"properties.virtualWidthForWidthSlider"_s);
    // Growing the width moves the centre the box turns about, so an unchanged origin would make
    // the corner jump. It appears at (100, 0) here; with a size of 150 x 100 that takes a centre
    // of (50, 75) and so an origin of (-25, 25).
    EXPECT_NE(turned->origin(), QPointF(0, 0));
    expectNear(topLeftOnScreen(), before);
    // At least one notice is required, not an exact number, since one slider write changes both
    // the size and the origin.
    EXPECT_GE(sliderNotices, 1);
}

TEST(GraphicsBox, ResizingStopsAtTheFrameLimits)
{
    Drawplane layer;
    auto object = box(layer, {0, 0}, {100, 100});
    // A drag is a begin, one or more moves and an end, all with the same index. Begin gets the
    // point where the handle was grabbed.
    object->beginMoveHandleAtIndex(3, {100, 100});
    // Follows the pointer past the opposite corner. The size must stop at 10 x 10 instead of
    // turning negative, and the origin must not be pushed along.
    object->moveHandleAtIndex(3, {-50, -50});
    object->endMoveHandleAtIndex(3);
    EXPECT_EQ(object->size(), QSizeF(10, 10));
    EXPECT_EQ(object->origin(), QPointF(0, 0));

    // The corner now lies at (10, 10) after the clamped resize, so the next drag has to start
    // there.
    object->beginMoveHandleAtIndex(3, {10, 10});
    object->moveHandleAtIndex(3, {50000, 50000});
    object->endMoveHandleAtIndex(3);
    EXPECT_EQ(object->size(), QSizeF(10000, 10000));

    // Dragging corner 0 keeps corner 3 where it was, rotated or not.
    auto turned = box(layer, {0, 0}, {100, 60}, 30);
    // edgeAtIndex gives the corner in the unrotated frame; turning it about the centre gives the
    // place seen on screen, which is what must hold still.
    const QPointF fixed = GraphicsUtilities::rotatePoint(turned->edgeAtIndex(3), turned->centerPoint(), 30);
    const QPointF grabbed = GraphicsUtilities::rotatePoint(turned->edgeAtIndex(0), turned->centerPoint(), 30);
    turned->beginMoveHandleAtIndex(0, grabbed);
    turned->moveHandleAtIndex(0, grabbed - QPointF(20, 10));
    turned->endMoveHandleAtIndex(0);
    // The centre has moved with the new size, so the corner is worked out from the current
    // geometry. Had the drag changed only size and origin as for an upright box, the corner would
    // have drifted.
    expectNear(GraphicsUtilities::rotatePoint(turned->edgeAtIndex(3), turned->centerPoint(), 30), fixed,
               1e-2);
}

TEST(GraphicsBox, RotateHandlesWrapTheAngle)
{
    Drawplane layer;
    auto object = box(layer, {0, 0}, {100, 100}, 350);
    // 350 + 20 = 370 is stored as 10, while the call returns the 20 it was given, not the new
    // angle.
    EXPECT_EQ(object->rotateHandleAtIndex(0, 20), 20);
    EXPECT_NEAR(object->rotation(), 10, 1e-9);
    object->rotateObjectBy(5);
    // The other direction: 5 - 10 = -5 must wrap to 355.
    object->rotateHandleAtIndex(0, -10);
    EXPECT_NEAR(object->rotation(), 355, 1e-9);
    // A huge stored angle ends in range at once.
    object->rotateObjectBy(1.0e300);
    // Taking off 360 step by step would never finish here, since 360 is lost in the rounding of a
    // double of this size. Only the range is checked, as the remaining angle has no useful
    // meaning.
    object->rotateHandleAtIndex(0, 1);
    EXPECT_GE(object->rotation(), 0);
    EXPECT_LT(object->rotation(), 360);
}

TEST(GraphicsBox, ConnectionPointsLieOnTheOutline)
{
    Drawplane layer;
    auto object = box(layer, {0, 0}, {100, 100});
    // The ray from the given point to the centre (50, 50) crosses the right edge at (100, 50). The
    // next case comes from above and crosses the top edge at (50, 0).
    expectNear(object->connectionPointFromPoint({350, 50}), QPointF(100, 50));
    expectNear(object->connectionPointFromPoint({50, -200}), QPointF(50, 0));
    EXPECT_EQ(object->connectionPointFromPoint({60, 60}), QPointF(0, 0)) << "a point inside has none";
    object->rotateObjectBy(45);
    EXPECT_EQ(object->connectionPointFromPoint({60, 60}), QPointF(0, 0));
    // At 45 degrees a corner points straight at (400, 50). It is half a diagonal from the centre,
    // 50 times the square root of 2 or about 70.7, where an upright box would give 50.
    const QPointF onOutline = object->connectionPointFromPoint({400, 50});
    EXPECT_NEAR(GraphicsUtilities::distanceOfPoint(onOutline, {50, 50}), 50 * std::sqrt(2.0), 1e-3)
        << "a turned square meets the ray at its corner";
}

TEST(GraphicsFramedTextBox, SizeHeightToFitGrowsByTheInsets)
{
    Drawplane layer;
    auto object = GraphicsBaseObject::create<GraphicsFramedTextBox>(&layer);
    object->setPropertyValue(u"size"_s, QSizeF(150, 20));
    object->setPropertyValue(u"attributedString"_s, AttributedString::value(u"<p>one</p><p>two</p>"_s));
    object->sizeHeightToFit();
    const QSizeF first = object->size();
    // One call adds 4 to the width, 150 to 154. The insets are added on each call, so calling
    // again does not settle but gives 158, as checked below.
    EXPECT_EQ(first.width(), 154);
    EXPECT_GT(first.height(), 20);
    // The height depends on the font, so the test asks only that it has grown and is a whole
    // number.
    EXPECT_EQ(first.height(), std::trunc(first.height()));
    object->sizeHeightToFit();
    EXPECT_EQ(object->size().width(), 158);
}

// A text of the simple form is drawn without a document; the same text with an HTML comment in it
// goes through the document. The box's pictures must not tell them apart: scaled down as in a
// chart's PNG, turned, with the text taller than the box (clipped), after the text or the size
// changed.
TEST(GraphicsFramedTextBox, SimpleTextsDrawAsTheirDocumentDoes)
{
    // Draws the same object twice into one image, first with a fixed text and size, then with
    // those under test. The first drawing is the same for all pictures with equal rotation, so a
    // difference between two of them comes from the second.
    const auto picture = [](const QString &text, QSizeF size, double rotation) {
        Drawplane layer;
        auto object = GraphicsBaseObject::create<GraphicsFramedTextBox>(&layer);
        // The fractional origin, together with the 0.9 scale, puts edges and glyphs between
        // pixels, where two ways of drawing are most likely to round differently.
        object->setPropertyValue(u"origin"_s, QPointF(20.3, 10.6));
        object->setPropertyValue(u"size"_s, QSizeF(150, 50));
        object->setPropertyValue(u"rotation"_s, rotation);
        object->setPropertyValue(u"attributedString"_s, AttributedString::value(u"<b>Anna Weber</b>"_s));
        layer.addGraphicsObject(object);
        QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(0.9, 0.9);
        // Makes the box lay out its text once, so the second drawing can show a layout that was
        // kept too long.
        layer.drawObjects(painter, QRectF(), nullptr);
        // Changed after the first drawing: the kept layout must follow.
        object->setPropertyValue(u"attributedString"_s, AttributedString::value(text));
        object->setPropertyValue(u"size"_s, size);
        layer.drawObjects(painter, QRectF(), nullptr);
        painter.end();
        return image;
    };
    // The size applies to the second drawing only; the first uses 150 x 50. Where the two differ,
    // a layout kept for the old size would show.
    const struct {
        const char *name;
        QString text;
        QSizeF size;
        double rotation;
    } cases[] = {
        {"a person", u"<b>Person 17</b><br/><i>* 1817</i>"_s, {150, 50}, 0},
        {"turned", u"<b>Person 17</b><br/><span style=\"color:#a02020\">\u271D 1901</span>"_s, {150, 50}, 20},
        {"taller than the box", u"one<br/>two<br/>three<br/>four<br/>five"_s, {150, 40}, 0},
        {"wrapped in a narrow box", u"Maria Magdalena Catharina von Hohenzollern"_s, {70, 120}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage simple = picture(c.text, c.size, c.rotation);
        // The appended comment adds nothing visible, so it changes the route the text takes and
        // not the text itself.
        const QImage throughDocument = picture(c.text + u"<!-- -->"_s, c.size, c.rotation);
        EXPECT_EQ(DrawingTestSupport::differingPixels(simple, throughDocument), 0);
        // Guards the comparison above, which would also pass if both routes drew nothing.
        EXPECT_NE(DrawingTestSupport::differingPixels(simple, picture(QString(), c.size, c.rotation)), 0)
            << "the text is drawn";
    }
}

TEST(GraphicsLine, HitTestsAndHandles)
{
    Drawplane layer;
    auto line = GraphicsBaseObject::create<GraphicsLine>(&layer);
    // The destination is relative to the origin, so this line runs from (0, 0) to (100, 0). It may
    // be written as a size or, as in the next test, as a point.
    line->setPropertyValue(u"destination"_s, QSizeF(100, 0));
    layer.addGraphicsObject(line);
    // The reach of a line with the default settings ends just short of 15 units: 14.9 hits and
    // exactly 15 does not.
    EXPECT_TRUE(line->checkPointInObject({50, 14.9}));
    EXPECT_FALSE(line->checkPointInObject({50, 15}));
    // A curve is hit along its chord, as the hit test has always measured.
    line->setPropertyValue(u"lineType"_s, 1);
    EXPECT_TRUE(line->checkPointInObject({70, -10}));
    EXPECT_FALSE(line->checkPointInObject({70, -40}));
    EXPECT_EQ(layer.objectAtPoint({50, 14}), line);

    line->setPropertyValue(u"destination"_s, QSizeF(100, 100));
    // Moving the start must leave the far end at (100, 100). As the destination is relative, it
    // shrinks to (90, 90).
    line->moveHandleAtIndex(0, {10, 10});
    EXPECT_EQ(line->origin(), QPointF(10, 10));
    EXPECT_EQ(line->destination(), QPointF(90, 90));
    // Handle 1 is the far end. Its new place (50, 20) less the origin (10, 10) gives the
    // destination (40, 10).
    line->moveHandleAtIndex(1, {50, 20});
    EXPECT_EQ(line->destination(), QPointF(40, 10));
}

TEST(GraphicsLine, PathsOfEachTypeAndTheirDrawingExtent)
{
    auto line = GraphicsBaseObject::create<GraphicsLine>();
    line->setPropertyValue(u"destination"_s, QPointF(100, 50));
    line->setPropertyValue(u"lineType"_s, 2);
    // The elbow turns at half the horizontal distance: along to x = 50, down to y = 50, then on to
    // the end.
    const QPainterPath elbow = line->linePath();
    ASSERT_EQ(elbow.elementCount(), 4);
    const QPointF expected[] = {{0, 0}, {50, 0}, {50, 50}, {100, 50}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QPointF(elbow.elementAt(i)), expected[i]);

    // The bounds leave the curve's bulge and the arrows out; the drawing extent does not.
    line->setPropertyValue(u"lineType"_s, 1);
    line->setPropertyValue(u"destination"_s, QPointF(200, 0));
    line->setPropertyValue(u"arrowEnd"_s, 2);
    // Just the straight chord from (0, 0) to (200, 0) with one unit added on each side, hence 202
    // x 2.
    EXPECT_EQ(line->bounds(), QRectF(-1, -1, 202, 2));
    const QRectF bulge = line->linePath().controlPointRect();
    EXPECT_LT(bulge.top(), -20);
    EXPECT_TRUE(line->cachedDrawingExtent().contains(bulge));
    // The extent has to reach beyond the bulge to hold the arrow as well; drawing limited to
    // bounds() would cut both off.
    EXPECT_LE(line->cachedDrawingExtent().top(), -35);
}

TEST(GraphicsConnectionLine, FollowsItsEndsAndLeavesWithThem)
{
    Drawplane layer;
    RecordingView view;
    layer.addGraphicsView(&view);
    auto left = box(layer, {0, 0}, {100, 100});
    auto right = box(layer, {300, 0}, {100, 100});
    auto line = connect(layer, left, right);
    // The centres are (50, 50) and (350, 50), so the line runs between the facing edges, from x =
    // 100 to x = 300.
    EXPECT_EQ(line->origin(), QPointF(100, 50));
    EXPECT_EQ(line->origin() + line->destination(), QPointF(300, 50));
    EXPECT_FALSE(line->isHidden());

    // Moving a box moves its line at once; a whole-layer move leaves the line to its ends.
    right->moveObjectTo({300, 200});
    expectNear(line->origin() + line->destination(), right->connectionPointFromPoint(left->centerPoint()));
    layer.moveObjectsByX(10, 0);
    EXPECT_EQ(left->origin(), QPointF(10, 0));
    // The expected start is worked out afresh from the moved boxes, so a line that was shifted
    // once more on top of following its ends would fail.
    expectNear(line->origin(), left->connectionPointFromPoint(right->centerPoint()));

    // Overlapping boxes whose centres lie inside each other hide the line; apart it shows again.
    right->moveObjectTo({40, 20});
    // The left box now has its centre at (60, 50) and the right one at (90, 70), each inside the
    // other box. From there neither has a connection point, so there is no line to draw.
    EXPECT_TRUE(line->isHidden());
    right->moveObjectTo({300, 0});
    EXPECT_FALSE(line->isHidden());

    // Replacing the origin keeps the reaction to the destination's deletion.
    auto other = box(layer, {0, 300}, {100, 100});
    line->setOriginObject(other);
    // The left box is no longer an end, so moving it must not pull the line along; its start
    // belongs to the other box now.
    left->moveObjectTo({500, 500});
    expectNear(line->origin(), other->connectionPointFromPoint(right->centerPoint()));
    view.selection.insert(line.get());
    // Removing an end takes the line out of the layer too. The test's own shared pointer keeps the
    // line alive, which is why its ends can still be read below.
    layer.removeGraphicsObject(right);
    EXPECT_FALSE(layer.containsObject(line.get()));
    EXPECT_FALSE(view.selection.contains(line.get())) << "the line left the selection with the layer";
    EXPECT_EQ(line->originObject(), other);
    EXPECT_EQ(line->destinationObject(), nullptr);
    // The left box and the other box remain; the right box and the line are gone.
    EXPECT_EQ(layer.objects().size(), 2u);
}

TEST(GraphicsText, NewTextAndMissingColour)
{
    auto text = GraphicsBaseObject::create<GraphicsText>();
    EXPECT_EQ(text->stringProperty(u"text"_s), u"New Text"_s);
    EXPECT_EQ(text->size(), QSizeF(200, 40));
    EXPECT_EQ(text->numberProperty(u"fontSize"_s), 12);
    EXPECT_EQ(text->numberProperty(u"textAlignment"_s), 1);

    // Without a font colour the text is black.
    text->setPropertyValue(u"fontColor"_s, QVariant());
    // With no shadow, dark pixels on the white image can come from the letters alone.
    text->setPropertyValue(u"shadow"_s, false);
    text->setPropertyValue(u"text"_s, u"MMMM"_s);
    QImage image(200, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    text->drawWithClipRect(painter, QRectF(), nullptr);
    painter.end();
    bool sawDark = false;
    for (int y = 0; y < image.height() && !sawDark; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Dark and nearly colourless, which allows for smoothed letter edges but would reject
            // a dark shade of a strong colour.
            if (pixel.value() < 40 && pixel.saturation() < 30) {
                sawDark = true;
                break;
            }
        }
    }
    EXPECT_TRUE(sawDark);
}

TEST(InspectorEntries, EveryEditablePropertyNamesItsEditor)
{
    const std::shared_ptr<GraphicsBaseObject> objects[] = {
        GraphicsBaseObject::create<GraphicsFramedTextBox>(), GraphicsBaseObject::create<GraphicsText>(),
        GraphicsBaseObject::create<GraphicsLine>()};
    for (const auto &object : objects) {
        for (auto it = object->userInterfaceProperties().cbegin();
             it != object->userInterfaceProperties().cend(); ++it) {
            EXPECT_TRUE(it->userEditableFromInspector) << it.key().toStdString();
            EXPECT_FALSE(it->editorClass.isEmpty()) << it.key().toStdString();
            // A Topic entry shows its title, the other editors their editorTitle, so the label to
            // check depends on the editor class.
            const QString label = it->editorClass == u"Topic"_s ? it->title : it->editorTitle;
            EXPECT_FALSE(label.isEmpty() || label.startsWith(u'_'))
                << it.key().toStdString() << " shows its key";
        }
    }
    const auto &line = objects[2]->userInterfaceProperties();
    EXPECT_FALSE(line.contains(u"rotation"_s));
    // The inspector offers two of the line types. The elbow, type 2 in the path test, can be set
    // by a property write but is not listed here.
    EXPECT_EQ(line.value(u"lineType"_s).options, (QStringList{u"Straight"_s, u"Curve"_s}));
    const auto &textBox = objects[0]->userInterfaceProperties();
    EXPECT_EQ(textBox.value(u"virtualWidthForWidthSlider"_s).maxValue, 500);
    EXPECT_EQ(textBox.value(u"roundEdges"_s).order, 20);
}

} // namespace

namespace {

// A box whose defaults follow what it was made with, as a chart box's follow its pane's theme.
class ThemedBox final : public GraphicsFramedBox {
public:
    static inline int standardPropertiesRuns = 0;
    explicit ThemedBox(int theme = 0) : m_theme(theme) {}

protected:
    // Has to run on a finished object: called from a base constructor, this override would not be
    // reached and m_theme would not be set yet.
    void addStandardProperties() override
    {
        GraphicsFramedBox::addStandardProperties();
        ++standardPropertiesRuns;
        m_properties.insert(u"fillColor"_s, m_theme == 2 ? QColor(Qt::white) : QColor(200, 220, 255));
        // Theme 2 leaves the key out altogether instead of storing an empty value, so contains()
        // tells the two themes apart.
        if (m_theme != 2)
            m_properties.insert(u"blendColor"_s, QColor(Qt::black));
        InspectorEntry theme = InspectorEntry::editor(u"PopUp"_s, u"_Theme"_s, 40);
        // The number of options follows the theme: theme 0 gives one, theme 2 all three.
        theme.options = QStringList{u"colour"_s, u"grey"_s, u"black and white"_s}.mid(0, m_theme + 1);
        m_userInterfaceProperties.insert(u"theme"_s, theme);
    }

private:
    int m_theme;
};

// The same defaults whatever the object: declared so, made once.
class PlainBox final : public GraphicsFramedBox {
public:
    static inline int standardPropertiesRuns = 0;

protected:
    void addStandardProperties() override
    {
        GraphicsFramedBox::addStandardProperties();
        ++standardPropertiesRuns;
        m_properties.insert(u"markedAsDead"_s, 0);
    }
};

// A box with frame limits of its own: the size sliders take them.
class LargeBox final : public GraphicsFramedBox {
public:
    // The base's defaults take the slider minimums from this override, so the width slider starts
    // at 40 and the height slider at 30.
    QSizeF minimumFrameSize() const override { return {40, 30}; }

protected:
    void addStandardProperties() override
    {
        GraphicsFramedBox::addStandardProperties();
        m_properties.insert(u"markedAsDead"_s, 1);
    }
};

std::shared_ptr<ThemedBox> themedBox(Drawplane &layer, int theme)
{
    auto object = GraphicsBaseObject::create<ThemedBox>(&layer, theme);
    layer.addGraphicsObject(object);
    return object;
}

} // namespace

TEST(GraphicsBaseObject, StandardPropertiesArePerObjectUnlessTheClassDeclaresThemStateFree)
{
    Drawplane layer;
    ThemedBox::standardPropertiesRuns = 0;
    auto colour = themedBox(layer, 0);
    auto blackAndWhite = themedBox(layer, 2);
    EXPECT_EQ(ThemedBox::standardPropertiesRuns, 2) << "each object makes its own";
    EXPECT_EQ(colour->colorProperty(u"fillColor"_s), QColor(200, 220, 255));
    EXPECT_EQ(blackAndWhite->colorProperty(u"fillColor"_s), QColor(Qt::white));
    EXPECT_TRUE(colour->properties().contains(u"blendColor"_s));
    EXPECT_FALSE(blackAndWhite->properties().contains(u"blendColor"_s));
    EXPECT_EQ(colour->userInterfaceProperties().value(u"theme"_s).options.size(), 1);
    EXPECT_EQ(blackAndWhite->userInterfaceProperties().value(u"theme"_s).options.size(), 3);
    EXPECT_FALSE(colour->hasStateFreeStandardProperties());

    // A default the object dropped is stored as removed, by the object's own defaults: read back
    // into an object of the same theme, it stays removed.
    colour->setPropertyValue(u"blendColor"_s, QVariant());
    // The factory takes no arguments and makes theme 0 whatever theme an object was saved with, so
    // a different theme's colours can come only from the stored values.
    DrawableRegistry::registerClass(u"ThemedBox"_s, [] { return std::make_shared<ThemedBox>(0); });
    Drawplane read;
    ASSERT_TRUE(read.readObjectsFromData(layer.data()).ok());
    ASSERT_EQ(read.objects().size(), 2u);
    EXPECT_FALSE(read.objects()[0]->properties().contains(u"blendColor"_s));
    EXPECT_EQ(read.objects()[1]->colorProperty(u"fillColor"_s), QColor(Qt::white)) << "the stored value wins";

    // The library's part of the defaults is shared between such objects only where it is the
    // same: a box with other frame limits gets sliders of its own.
    auto large = GraphicsBaseObject::create<LargeBox>(&layer);
    EXPECT_EQ(large->userInterfaceProperties().value(u"virtualWidthForWidthSlider"_s).minValue, 40);
    EXPECT_EQ(large->userInterfaceProperties().value(u"virtualHeightForHeightSlider"_s).minValue, 30);
    // An ordinary box made after the large one still has the minimum of 10, and the large box made
    // next has 30 again, so neither kind takes over the other's sliders.
    EXPECT_EQ(themedBox(layer, 0)->userInterfaceProperties().value(u"virtualWidthForWidthSlider"_s).minValue,
              10);
    EXPECT_EQ(GraphicsBaseObject::create<LargeBox>(&layer)
                  ->userInterfaceProperties()
                  .value(u"virtualHeightForHeightSlider"_s)
                  .minValue,
              30);
    EXPECT_EQ(large->properties().value(u"borderWidth"_s),
              GraphicsBaseObject::create<GraphicsFramedBox>()->properties().value(u"borderWidth"_s));

    // Declared state-free, the class makes its defaults once for all its objects.
    GraphicsBaseObject::declareStateFreeStandardProperties<PlainBox>();
    // Reset after the declaration, so only runs caused by making the five boxes are counted.
    PlainBox::standardPropertiesRuns = 0;
    for (int i = 0; i < 5; ++i)
        layer.addGraphicsObject(GraphicsBaseObject::create<PlainBox>(&layer));
    EXPECT_EQ(PlainBox::standardPropertiesRuns, 1);
    EXPECT_TRUE(layer.objects().back()->hasStateFreeStandardProperties());
    // The fallback of -1 differs from the default of 0, so a box that never received its defaults
    // would be noticed.
    EXPECT_EQ(layer.objects().back()->numberProperty(u"markedAsDead"_s, -1), 0);
}

TEST(GraphicsBaseObject, ARotationIsAnnouncedToObserversOfTheOrigin)
{
    Drawplane layer;
    auto a = box(layer, {0, 0}, {100, 40});
    auto b = box(layer, {300, 0}, {100, 40});
    QStringList heard;
    a->addObserver(u"properties.origin"_s,
                   [&heard](GraphicsBaseObject &, const QString &path) { heard << path; });
    a->addObserver(u"properties.size"_s,
                   [&heard](GraphicsBaseObject &, const QString &path) { heard << path; });
    // The stored origin does not change, but connection points do, so observers of the origin are
    // told. The size observer stays silent, which is why the list holds a single path.
    a->rotateObjectBy(90);
    EXPECT_EQ(heard, QStringList{u"properties.origin"_s}) << "told under the key path it observes";
    heard.clear();
    a->setPropertyValue(u"size"_s, QSizeF(80, 40));
    EXPECT_EQ(heard, QStringList{u"properties.size"_s});

    // A connection line observes only its ends' origins, and still follows a turned end.
    auto line = connect(layer, a, b);
    const QPointF before = line->origin();
    // At 90 degrees the 100 x 40 box is 40 wide on screen, so the line starts at 50 + 20 = 70.
    // Turned back to 0 it must start at 100.
    a->rotateObjectBy(0);
    EXPECT_NE(line->origin(), before);
    expectNear(line->origin(), a->connectionPointFromPoint(b->centerPoint()));
}

TEST(GraphicsBaseObject, HandlesAreDrawnSourceAtop)
{
    // A selected box's handles show only over what is drawn beneath them: on a transparent
    // picture, selecting the box changes pixels on the box, and none beside it.
    const auto picture = [](bool selected) {
        Drawplane layer;
        RecordingView view;
        auto object = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
        object->setPropertyValue(u"origin"_s, QPointF(20, 20));
        object->setPropertyValue(u"size"_s, QSizeF(60, 60));
        // A shadow would colour pixels beside the box, and handles could then show there too.
        object->setPropertyValue(u"shadow"_s, false);
        layer.addGraphicsObject(object);
        if (selected)
            view.selection.insert(object.get());
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        object->drawWithClipRect(painter, {}, &view);
        painter.end();
        return image;
    };
    const QImage plain = picture(false);
    const QImage selected = picture(true);
    int onTheBox = 0;
    int besideIt = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Changed pixels are sorted by the unselected picture: where that has some opacity the
            // box was drawn, elsewhere the image was still clear.
            if (plain.pixel(x, y) == selected.pixel(x, y))
                continue;
            (qAlpha(plain.pixel(x, y)) > 0 ? onTheBox : besideIt) += 1;
        }
    }
    EXPECT_GT(onTheBox, 20) << "the handles show on the box";
    EXPECT_EQ(besideIt, 0) << "and nowhere the box left clear";
}

namespace {

// The same defaults, made for each object or shared by all with only their differences beside
// them: both must behave alike in every read, write and archive.
template <bool Shared> class DefaultsBox final : public GraphicsFramedBox {
public:
    // Sharing is requested in the constructor, before the defaults are filled in. The two variants
    // differ in this and in their archive name.
    DefaultsBox()
    {
        if constexpr (Shared)
            keepDefaultsShared();
    }
    // The own name goes first and the base's names follow. Without a name for each variant, the
    // archive could not bring back the right one.
    QStringList archiveClasses() const override
    {
        QStringList classes = GraphicsFramedBox::archiveClasses();
        classes.prepend(Shared ? u"SharedDefaultsBox"_s : u"OwnDefaultsBox"_s);
        return classes;
    }
    // Asks whether both dictionaries still rest on the same shared defaults, which equal values
    // alone would not prove.
    bool sharesDefaultsWith(const DefaultsBox &other) const
    {
        return m_properties.isSharedWith(other.m_properties);
    }

protected:
    void addStandardProperties() override
    {
        // The key is the type of this very instantiation, so the two variants do not share one
        // entry. If the part is already taken, the function returns without inserting anything
        // again.
        const StandardPropertiesPart part(*this, typeid(DefaultsBox));
        if (part.taken())
            return;
        GraphicsFramedBox::addStandardProperties();
        m_properties.insert(u"markedAsDead"_s, 0);
    }
};
using OwnDefaultsBox = DefaultsBox<false>;
using SharedDefaultsBox = DefaultsBox<true>;

} // namespace

TEST(GraphicsBaseObject, AnObjectThatKeepsItsDefaultsSharedReadsWritesAndArchivesAsAnyOther)
{
    DrawableRegistry::registerClass<SharedDefaultsBox>(u"SharedDefaultsBox"_s);
    Drawplane ownLayer;
    Drawplane sharedLayer;
    auto own = GraphicsBaseObject::create<OwnDefaultsBox>(&ownLayer);
    auto shared = GraphicsBaseObject::create<SharedDefaultsBox>(&sharedLayer);
    // Never written to, so it shows whether a write to its neighbour leaks through the shared
    // defaults.
    auto other = GraphicsBaseObject::create<SharedDefaultsBox>(&sharedLayer);
    ownLayer.addGraphicsObject(own);
    sharedLayer.addGraphicsObject(shared);
    sharedLayer.addGraphicsObject(other);

    struct Write {
        const char *what;
        QString key;
        QVariant value;
    };
    // The rows run in order on the same two objects, and later ones build on earlier ones:
    // markedAsDead goes from 0 to 1 and back, and blendColor is added before it is removed.
    // Reordering them changes what is tested.
    const Write writes[] = {
        {"a new place", u"origin"_s, QPointF(40, 30)},
        {"a new size", u"size"_s, QSizeF(120, 45)},
        {"a key without a default", u"blendColor"_s, QColor(Qt::red)},
        {"the default's own value", u"markedAsDead"_s, 0},
        {"a default's value of another kind", u"borderWidth"_s, 1},
        {"a default removed", u"shadow"_s, QVariant()},
        {"a changed default", u"markedAsDead"_s, 1},
        {"a changed default back to its value", u"markedAsDead"_s, 0},
        {"a key without a default removed", u"blendColor"_s, QVariant()},
        {"a removed key that was never there", u"caption"_s, QVariant()},
    };
    for (const Write &write : writes) {
        own->setPropertyValue(write.key, write.value);
        shared->setPropertyValue(write.key, write.value);
        EXPECT_EQ(shared->properties(), own->properties()) << write.what;
        EXPECT_EQ(shared->propertyValue(write.key), own->propertyValue(write.key)) << write.what;
        // QVariant can find an integer and a double equal, so the stored type is compared
        // separately from the value.
        EXPECT_EQ(shared->propertyValue(write.key).metaType(), own->propertyValue(write.key).metaType())
            << write.what;
        EXPECT_EQ(shared->valueForKeyPath(GraphicsBaseObject::keyPathForProperty(write.key)),
                  own->valueForKeyPath(GraphicsBaseObject::keyPathForProperty(write.key)))
            << write.what;
    }
    EXPECT_EQ(shared->origin(), QPointF(40, 30));
    EXPECT_EQ(shared->size(), QSizeF(120, 45));
    EXPECT_FALSE(shared->boolProperty(u"shadow"_s, false)) << "the removed default stays removed";
    EXPECT_TRUE(shared->sharesDefaultsWith(*other)) << "writes leave the shared defaults alone";
    EXPECT_EQ(other->properties(), GraphicsBaseObject::create<OwnDefaultsBox>()->properties())
        << "and the other objects' values";

    // Read back, the object has the values an ordinary one has read back (of the same kinds),
    // the removed default still removed, and shares its defaults again.
    DrawableRegistry::registerClass<OwnDefaultsBox>(u"OwnDefaultsBox"_s);
    Drawplane ownRead;
    Drawplane read;
    // The ordinary box makes the same round trip and serves as the reference, so a change of type
    // made by archiving counts alike for both.
    ASSERT_TRUE(ownRead.readObjectsFromData(ownLayer.data()).ok());
    ASSERT_TRUE(read.readObjectsFromData(sharedLayer.data()).ok());
    ASSERT_EQ(ownRead.objects().size(), 1u);
    ASSERT_EQ(read.objects().size(), 2u);
    auto *readBack = dynamic_cast<SharedDefaultsBox *>(read.objects()[0].get());
    ASSERT_NE(readBack, nullptr);
    const PropertyDictionary expected = ownRead.objects()[0]->properties();
    const PropertyDictionary actual = readBack->properties();
    // An equal number of keys, together with the match for each expected key in the loop, rules
    // out extra entries in the object read back.
    EXPECT_EQ(actual.keys().size(), expected.keys().size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        EXPECT_EQ(actual.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(actual.value(it.key()).metaType(), it.value().metaType()) << it.key().toStdString();
    }
    EXPECT_FALSE(actual.contains(u"shadow"_s));
    // The box read back lives in another layer than this one, so the sharing is not tied to a
    // layer.
    EXPECT_TRUE(readBack->sharesDefaultsWith(*other));
    EXPECT_EQ(read.objects()[1]->properties(), other->properties());
    EXPECT_EQ(read.data(), sharedLayer.data()) << "saved again, the same archive";
}
