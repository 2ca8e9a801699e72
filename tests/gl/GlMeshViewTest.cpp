// The mesh scene view: its camera's easing, its culling, the boxes of its objects, and what it draws,
// looked at in the pictures it reads back.

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/GLEngineModels.h"
#include "gl/engine/views/GLEngineMeshObject.h"
#include "tests/gl/GlTestScene.h"
#include "tests/gl/sandbox/SandboxScene.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

using GlTestScene::colourDistance;
using GlTestScene::luminance;

// Tests the mesh view from camera arithmetic up to finished pixels. The camera and bounding box
// tests use a bare GLEngineMeshView without a window and advance time by passing seconds to
// handle(). The scene tests show an OverlayCountingView in a host, stop its own rendering, and
// then tick and grab frames by hand so that counts are exact. Counters in the object and view
// subclasses reveal culling and overlay calls that the pictures alone could not prove.
TEST(GlMeshCamera, ItEasesTowardsItsTargetsWithoutEverPassingThem)
{
    GLEngineMeshView view;
    // The starting distance lies outside the range setTargetDistance accepts (3 to 100), so the
    // camera begins with a long approach to its target of 20.
    EXPECT_EQ(view.currentDistance(), 500.0f);
    for (int i = 0; i < 100; ++i) {
        view.handle(0.02f);
        // Checked after each tick, because an overshoot that swings back would be gone by the end
        // of the loop. The distance and y come down to their targets, x goes up to its own.
        ASSERT_GE(view.currentDistance(), 20.0f);
        ASSERT_LE(view.currentRotation().x, 35.0f);
        ASSERT_GE(view.currentRotation().y, -45.0f);
    }
    EXPECT_NEAR(view.currentDistance(), 20.0f, 0.05f);
    EXPECT_NEAR(view.currentRotation().x, 35.0f, 0.01f);
    EXPECT_NEAR(view.currentRotation().y, -45.0f, 0.01f);
}

TEST(GlMeshCamera, ALongTickLandsExactlyOnTheTargetsAndNoFocusDriftsBackToTheOrigin)
{
    GLEngineMeshView view;
    auto object = std::make_shared<GLEngineMeshObject>(&view);
    object->setPosition({10, -4, 2});
    view.focusOnMeshObject(object);
    // The 400 degrees are kept as given: the rotation below must reach 400, not a wrapped 40.
    view.setTargetRotation({-10, 400, 3});
    // One whole second in a single step. The exact comparisons need the step to stop at the
    // target; an approach that merely gets close would fail them.
    view.handle(1.0f);
    EXPECT_EQ(view.currentFocusedPoint().x, 10.0f);
    EXPECT_EQ(view.currentFocusedPoint().y, -4.0f);
    EXPECT_EQ(view.currentRotation().y, 400.0f);
    EXPECT_EQ(view.currentDistance(), 20.0f);

    // Null releases the focus, which makes the origin the new target. A tick of 0.1 leaves the
    // point part of the way, between 10 and 0, and the following long tick brings it to exactly 0.
    view.focusOnMeshObject(nullptr);
    view.handle(0.1f);
    EXPECT_LT(view.currentFocusedPoint().x, 10.0f);
    EXPECT_GT(view.currentFocusedPoint().x, 0.0f);
    view.handle(1.0f);
    EXPECT_EQ(view.currentFocusedPoint().x, 0.0f);
}

TEST(GlMeshCamera, TheTargetDistanceIsClamped)
{
    GLEngineMeshView view;
    for (const auto &[asked, stored] :
         {std::pair{1.0f, 3.0f}, std::pair{500.0f, 100.0f}, std::pair{42.0f, 42.0f}}) {
        // Clamping happens when the value is stored: 1 becomes 3, 500 becomes 100, and 42 is
        // within range and stays.
        view.setTargetDistance(asked);
        EXPECT_EQ(view.targetDistance(), stored) << asked;
    }
}

std::shared_ptr<GLEngineMeshData> boxData(GLEngineVertex from, GLEngineVertex to)
{
    auto data = std::make_shared<GLEngineMeshData>();
    data->addVertex(&from);
    data->addVertex(&to);
    // The third vertex completes a triangle. Its coordinates are taken from the other two corners,
    // so it cannot enlarge the box they span.
    data->addVertexWithXAndYAndZ(from.x, to.y, from.z);
    data->endChangingData();
    return data;
}

TEST(GlMeshObject, TheTranslatedBoxHoldsTheOriginAndFollowsScaleQuarterTurnsAndPosition)
{
    GLEngineMeshView view;
    GLEngineMeshObject object(&view);
    object.addMesh(std::make_unique<GLEngineMesh>(boxData({1, 1, 1}, {2, 2, 2})));
    object.setPosition({10, 0, 0});
    object.invalidateTranslatedBoundingBox();
    // The same pointer is read again after the second invalidation below, so the object must keep
    // its box in place and refresh its contents.
    const GLEngineCube *box = object.translatedBoundingBox();
    // The mesh spans 1 to 2, yet the box starts at 10 and not 11, because the object's own origin
    // belongs to it: 10 + 0 to 10 + 2.
    EXPECT_EQ(box->start.x, 10.0f);
    EXPECT_EQ(box->start.y, 0.0f);
    EXPECT_EQ(box->end.x, 12.0f);
    EXPECT_EQ(box->end.z, 2.0f);

    // Scale applies before rotation. The other way round, the factor 2 would stretch the turned
    // box along x, giving x from −4 to 0 and y from 0 to 2 instead.
    object.setScale({2, 1, 1});
    object.setRotation({0, 0, 90});
    object.invalidateTranslatedBoundingBox();
    // (0, 0, 0)..(4, 2, 2) turned a quarter about z: x from −2 to 0, y from 0 to 4.
    EXPECT_NEAR(box->start.x, 10.0f - 2.0f, 1e-5f);
    EXPECT_NEAR(box->end.x, 10.0f, 1e-5f);
    EXPECT_NEAR(box->end.y, 4.0f, 1e-5f);
}

// An object that counts its ticks and its draws.
class CountingObject final : public GLEngineMeshObject {
public:
    using GLEngineMeshObject::GLEngineMeshObject;
    // Counts without calling the base class, so a tick has no other effect on these objects.
    void handle(float) override { ++handles; }
    void draw() override
    {
        // The base class still draws, so the object shows up in the picture as well as in the
        // count.
        ++draws;
        GLEngineMeshObject::draw();
    }
    int handles = 0;
    int draws = 0;
};

// Both overlays feed one counter and draw nothing, so they leave no marks in the pictures compared
// below.
class OverlayCountingView final : public SandboxView {
public:
    void draw2DOverlay() override { ++overlays; }
    void draw3DOverlay() override { ++overlays; }
    int overlays = 0;
};

class GlMeshScene : public testing::Test {
protected:
    void SetUp() override
    {
        m_view = new OverlayCountingView;
        m_view->setTargetRotation({0, 0, 0});
        m_view->setTargetDistance(3.0f);
        m_host = GlTestScene::showInHost(m_view, {320, 240});
        m_view->stopRendering(); // only the ticks of the test
        // Brings the camera to the targets set above, so that frames do not depend on how far it
        // had eased.
        m_view->settleCamera();
    }
    std::shared_ptr<CountingObject> addCountingSphere(GLEngineVertex position)
    {
        auto object = std::make_shared<CountingObject>(m_view);
        object->addMesh(std::make_unique<GLEngineMesh>(m_view->model(QStringLiteral("Sphere"))));
        object->setPosition(position);
        object->setScale({2, 2, 2});
        // Comes after position and scale, so that the box is worked out from the final placement.
        object->invalidateTranslatedBoundingBox();
        m_view->addMeshObject(object);
        return object;
    }
    QImage frame() { return m_view->grabFramebuffer(); }

    OverlayCountingView *m_view = nullptr;
    std::unique_ptr<QWidget> m_host;
};

TEST_F(GlMeshScene, TheSphereIsLitInTheCentreOverTheBackgroundGradient)
{
    addCountingSphere({0, 0, 0});
    const QImage picture = frame();
    GlTestScene::savePicture(picture, QStringLiteral("gl-mesh-sphere"));
    const int w = picture.width(), h = picture.height();
    const QColor top = m_view->backgroundStartColor(), bottom = m_view->backgroundEndColor();
    // With nearly equal colours the corner checks below would also pass for an upside-down
    // gradient.
    ASSERT_GT(colourDistance(top, bottom), 20) << "the gradient's colours must differ to be told apart";
    EXPECT_LE(colourDistance(picture.pixelColor(0, 0), top), 3);
    EXPECT_LE(colourDistance(picture.pixelColor(w - 1, 0), top), 3);
    EXPECT_LE(colourDistance(picture.pixelColor(0, h - 1), bottom), 3);
    EXPECT_LE(colourDistance(picture.pixelColor(w - 1, h - 1), bottom), 3);
    const QColor centre = picture.pixelColor(w / 2, h / 2);
    EXPECT_GT(luminance(centre), 150);
    EXPECT_GT(colourDistance(centre, picture.pixelColor(w / 2, 1)), 100);
    // The overlays ran, on screen.
    EXPECT_GT(m_view->overlays, 0);
}

TEST_F(GlMeshScene, ObjectsBehindTheCameraBeyondTheFarPlaneOrInvisibleAreNotDrawnButStillTick)
{
    // The reference picture, taken before any object exists.
    const QImage empty = frame();
    // The camera sits at z = 3 looking down −z; the far plane is 400 away.
    auto behind = addCountingSphere({0, 0, 10});
    // 503 from the camera, past the far plane at 400.
    auto beyond = addCountingSphere({0, 0, -500});
    // Stands at the centre of the view, so its visibility flag alone can keep it from being drawn.
    auto hidden = addCountingSphere({0, 0, 0});
    hidden->setVisible(false);
    // The view's own rendering is stopped, so these two calls are the two ticks the objects must
    // count.
    m_view->timerFired();
    m_view->timerFired();
    const QImage picture = frame();
    for (const auto &object : {behind, beyond, hidden}) {
        EXPECT_EQ(object->draws, 0);
        EXPECT_EQ(object->handles, 2);
    }
    EXPECT_EQ(picture, empty) << "the background must show unchanged";

    // The counter-check: a visible sphere at the hidden one's place is drawn once in one frame, so
    // the zeros above are not due to a scene that draws nothing.
    auto seen = addCountingSphere({0, 0, 0});
    frame();
    EXPECT_EQ(seen->draws, 1);
}

TEST_F(GlMeshScene, ThePointsOfTheSceneProjectToWhereTheyAreDrawn)
{
    addCountingSphere({0, 0, 0});
    frame();
    const GLEngineVertex centre = m_view->screenCoordinatesForVertex({0, 0, 0});
    // The middle of the 320 by 240 view.
    EXPECT_NEAR(centre.x, 160.0f, 0.5f);
    EXPECT_NEAR(centre.y, 120.0f, 0.5f);
    // A depth strictly between 0 and 1 lies between the near and far planes.
    EXPECT_GT(centre.z, 0.0f);
    EXPECT_LT(centre.z, 1.0f);
    const GLEngineVertex up = m_view->screenCoordinatesForVertex({0, 1, 0});
    EXPECT_GT(up.y, centre.y); // from the lower-left corner
}

TEST_F(GlMeshScene, AnImageShowsTheSceneAloneOnATransparentBackground)
{
    addCountingSphere({0, 0, 0});
    // Frames drawn while the view was being shown may already have counted overlays.
    m_view->overlays = 0;
    const QImage image = m_view->imageWithSize({200, 150});
    ASSERT_EQ(image.size(), QSize(200, 150));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(199, 149).alpha(), 0);
    EXPECT_EQ(image.pixelColor(100, 75).alpha(), 255);
    EXPECT_EQ(m_view->overlays, 0);
    // The flag must be down again after the image, or later frames on screen would be taken for
    // image drawing.
    EXPECT_FALSE(m_view->isCurrentlyDrawingToImage());
}

// Every model, lit from the right, is brighter where its surface turns to the right: at the right
// end of every horizontal run of its pixels (the surface's right outline, at a hole's edge too) than
// at the left end. That holds only when its faces and normals point outwards.
TEST_F(GlMeshScene, EveryModelIsBrighterOnItsLightSide)
{
    m_view->setLightDirection({1.0f, 0.0f, 0.3f});
    m_view->setTargetRotation({10, 20, 0});
    m_view->settleCamera();
    const QStringList names = GLEngineModels::names();
    QImage sheet(200 * int(names.size()), 200, QImage::Format_RGBA8888);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        // Loops over a copy, since removing objects changes the list that is being walked.
        for (const auto &object : std::vector(m_view->meshObjects()))
            m_view->removeMeshObject(object);
        m_view->addModel(names[i], {0, 0, 0}, {0.9f, 0.9f, 0.9f, 1.0f}, 2.0f);
        const QImage image = m_view->imageWithSize({200, 200});
        painter.drawImage(200 * i, 0, image);
        double left = 0, right = 0;
        int runs = 0;
        auto lit = [&](int x, int y) { return luminance(image.pixelColor(x, y)); };
        for (int y = 0; y < 200; ++y) {
            // Has no step of its own: the body moves x on by one over background, or to the end of
            // the run it has just measured.
            for (int x = 0; x < 200;) {
                if (image.pixelColor(x, y).alpha() != 255) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < 200 && image.pixelColor(end, y).alpha() == 255)
                    ++end;
                // Two samples at either end, leaving out the outermost pixel. For a run of 6 from
                // 10, end is 16 and the samples are 11, 12 and 14, 13. With 5 pixels, pixel 12
                // would count for both sides.
                if (end - x >= 6) { // past the outline's smoothed pixel
                    left += lit(x + 1, y) + lit(x + 2, y);
                    right += lit(end - 2, y) + lit(end - 3, y);
                    ++runs;
                }
                x = end;
            }
        }
        // Enough runs for a meaningful average, and a guard for the division by runs below.
        ASSERT_GT(runs, 20);
        // A run adds two samples per side, so dividing by 2 * runs gives the mean luminance of a
        // side.
        EXPECT_GT(right / (2 * runs), left / (2 * runs) + 30);
    }
    // Painting has to be finished before the sheet is saved.
    painter.end();
    GlTestScene::savePicture(sheet, QStringLiteral("gl-models-lit-from-the-right"));
}

} // namespace
